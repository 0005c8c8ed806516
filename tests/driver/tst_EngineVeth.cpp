// The capture engine on the real driver over a veth pair: the application's
// side (B) runs TZniffer, the device's side (A) uses the driver directly.

#include "capture/Zniffer.h"
#include "discovery/DiscoveryFrames.h"
#include "discovery/RowLines.h"
#include "driver/ZorvPacket.h"
#include "tests/support/NetnsPair.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Copies the first six bytes; Bytes must hold at least six, as the addresses from NetnsPair::Mac
// do.
TMACAddress ToMac(const QByteArray &Bytes)
{
    TMACAddress Mac{};
    std::memcpy(Mac.data(), Bytes.constData(), Mac.size());
    return Mac;
}

// Lets unique_ptr close the adapter with PacketCloseAdapter whenever the fixture resets it.
struct TAdapterCloser
{
    void operator()(ZorvAdapter *Adapter) const { PacketCloseAdapter(Adapter); }
};

const TMACAddress OtherStation = {0x02, 0x00, 0x00, 0x00, 0xa0, 0xb1};
const TMACAddress DeviceOne = {0x02, 0x5a, 0x4f, 0x00, 0x00, 0x01};
const TMACAddress DeviceTwo = {0x02, 0x5a, 0x4f, 0x00, 0x00, 0x02};
// 192.168.17.5 as an address word: first octet in the lowest byte.
constexpr uint32_t DeviceIP = 0x0511A8C0;

} // namespace

class TestEngineVeth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void adapterOfTheNamespace();
    void requestArrivesUnchanged();
    void repliesReachTheTable_data();
    void repliesReachTheTable();

private:
    // The frames the device's side receives within TimeoutMs, up to Wanted.
    QList<QByteArray> DeviceReceives(int Wanted, int TimeoutMs);
    bool DeviceSends(QByteArray Frame);
    QList<TMACAddress> TableMACs();

    std::unique_ptr<NetnsPair> FNet;
    std::unique_ptr<TZniffer> FEngine;
    std::unique_ptr<ZorvAdapter, TAdapterCloser> FDevice;
    std::mutex FLock; // the table is entered from the reader thread
    // Filled by OnFrame on the engine's reader thread and read by the test thread, so every access
    // goes under FLock.
    TRowLines FRows;
};

#define REQUIRE_NET()                                                                                                  \
    do {                                                                                                               \
        if (!FNet->IsReady())                                                                                          \
            QSKIP(qPrintable(QStringLiteral("no veth pair: ") + FNet->ErrorText()));                                   \
    } while (false)

void TestEngineVeth::initTestCase()
{
    FNet = std::make_unique<NetnsPair>();
}

void TestEngineVeth::cleanupTestCase()
{
    FNet.reset();
}

// Opens the device side in namespace A, promiscuous with a 50 ms read timeout, then builds the
// engine in namespace B on its first adapter; every frame CheckFrame decodes against B's own
// address is added to FRows under the lock. Without the veth pair it does nothing and each test
// skips through REQUIRE_NET.
void TestEngineVeth::init()
{
    if (!FNet->IsReady())
        return;
    {
        const NetnsPair::Scope Inside = FNet->Enter(NetnsPair::A);
        FDevice.reset(PacketOpenAdapter("veth0"));
        QVERIFY(FDevice);
        QVERIFY(PacketSetHwFilter(FDevice.get(), NDIS_PACKET_TYPE_PROMISCUOUS));
        QVERIFY(PacketSetReadTimeout(FDevice.get(), 50));
    }
    // The engine lists the adapters of the namespace it is made in, and its
    // adapter stays there.
    const NetnsPair::Scope Inside = FNet->Enter(NetnsPair::B);
    FEngine = std::make_unique<TZniffer>();
    FEngine->SelectAdapter(0);
    const TMACAddress Own = ToMac(FNet->Mac(NetnsPair::B));
    FEngine->OnFrame = [this, Own](const uint8_t *Frame, uint16_t Length, uint32_t Captured) {
        TDiscoveryReply Reply;
        if (CheckFrame(Frame, Captured, Length, Own, &Reply) == TFrameCheck::Decoded) {
            std::lock_guard<std::mutex> Lock(FLock);
            FRows.AddOrUpdate(Reply.MAC, Reply.VersionText(), Reply.IP);
        }
    };
    QVERIFY2(FEngine->Start(68, 100), qPrintable(FEngine->LastError()));
}

// Engine and device are released before the table is cleared under the lock.
void TestEngineVeth::cleanup()
{
    FEngine.reset();
    FDevice.reset();
    std::lock_guard<std::mutex> Lock(FLock);
    FRows.Clear();
}

QList<QByteArray> TestEngineVeth::DeviceReceives(int Wanted, int TimeoutMs)
{
    QByteArray Buffer(256000, '\0');
    ZorvPacketObject Packet{};
    PacketInitPacket(&Packet, Buffer.data(), uint32_t(Buffer.size()));
    QList<QByteArray> Frames;
    QElapsedTimer Clock;
    Clock.start();
    // A receive can return several records and all of them are kept, so more than Wanted frames
    // may come back.
    while (Frames.size() < Wanted && Clock.elapsed() < TimeoutMs && PacketReceivePacket(FDevice.get(), &Packet, 1)) {
        for (uint32_t At = 0; At + ZORV_RECORD_HEADER_SIZE <= Packet.BytesReceived;) {
            ZorvRecordHeader Header;
            std::memcpy(&Header, Buffer.constData() + At, sizeof Header);
            Frames.append(Buffer.mid(At + Header.HeaderLength, Header.CapturedLength));
            // Records start on 4-byte boundaries: an end offset of 81 makes the next start at 84,
            // while 84 stays 84.
            At = (At + Header.HeaderLength + Header.CapturedLength + 3) & ~3u;
        }
    }
    return Frames;
}

// Taken by value because PacketInitPacket needs a writable pointer to the bytes.
bool TestEngineVeth::DeviceSends(QByteArray Frame)
{
    ZorvPacketObject Packet{};
    PacketInitPacket(&Packet, Frame.data(), uint32_t(Frame.size()));
    return PacketSendPacket(FDevice.get(), &Packet, 1) != 0;
}

// Copies under the lock so QTRY_COMPARE can poll it while the reader thread adds rows.
QList<TMACAddress> TestEngineVeth::TableMACs()
{
    std::lock_guard<std::mutex> Lock(FLock);
    QList<TMACAddress> Macs;
    for (int I = 0; I < FRows.Count(); ++I)
        Macs.append(FRows.Rows(I)->MAC);
    return Macs;
}

void TestEngineVeth::adapterOfTheNamespace()
{
    REQUIRE_NET();
    QCOMPARE(FEngine->AdapterNames(), QStringList{"veth1"});
    QCOMPARE(FEngine->AdapterDescriptions(), QStringList{"veth1: Virtual Ethernet"});
    const NetnsPair::Scope Inside = FNet->Enter(NetnsPair::B);
    QCOMPARE(FEngine->DefaultAdapterName(), QStringLiteral("veth1"));
    uint8_t Mac[6];
    FEngine->GetAdapterMAC(Mac);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(Mac), 6), FNet->Mac(NetnsPair::B));
    QCOMPARE(FEngine->GetAdapterIP(), 0x0211E70Au); // 10.231.17.2
}

// A request built for B's own address and sent by the engine must reach A byte for byte and decode
// back to the same requester and address.
void TestEngineVeth::requestArrivesUnchanged()
{
    REQUIRE_NET();
    uint8_t Request[WorkBufferSize] = {};
    const uint32_t Length = BuildRequest(ToMac(FNet->Mac(NetnsPair::B)), 0x0211E70A, Request);
    QVERIFY(FEngine->SendFrame(Request, int(Length)));
    const QList<QByteArray> Frames = DeviceReceives(1, 3000);
    QCOMPARE(Frames.size(), 1);
    QCOMPARE(Frames[0], QByteArray(reinterpret_cast<const char *>(Request), int(Length)));
    TDiscoveryRequest Seen;
    QVERIFY(CheckRequest(reinterpret_cast<const uint8_t *>(Frames[0].constData()), uint32_t(Frames[0].size()),
                         uint16_t(Frames[0].size()), &Seen));
    QVERIFY(Seen.Requester == ToMac(FNet->Mac(NetnsPair::B)));
    QCOMPARE(Seen.IP, 0x0211E70Au);
}

void TestEngineVeth::repliesReachTheTable_data()
{
    QTest::addColumn<bool>("toUs");
    QTest::newRow("reply addressed to us") << true;
    QTest::newRow("reply addressed to another station") << false;
}

void TestEngineVeth::repliesReachTheTable()
{
    REQUIRE_NET();
    QFETCH(bool, toUs);
    const TMACAddress Own = ToMac(FNet->Mac(NetnsPair::B));
    uint8_t Reply[WorkBufferSize];
    // GIVEN device one's reply, to us or to another station, then device
    // two's reply to us, which ends the wait
    const uint32_t First = BuildReply(toUs ? Own : OtherStation, DeviceOne, DeviceIP, "ZV-1.2", Reply, sizeof Reply);
    QVERIFY(DeviceSends(QByteArray(reinterpret_cast<const char *>(Reply), int(First))));
    // Sent with NoIPAddress, so the last row must report HasIP false.
    const uint32_t Second = BuildReply(Own, DeviceTwo, NoIPAddress, "ZV-2.0", Reply, sizeof Reply);
    QVERIFY(DeviceSends(QByteArray(reinterpret_cast<const char *>(Reply), int(Second))));
    // THEN the table holds the devices that answered us, in answer order
    const QList<TMACAddress> Expected = toUs ? QList<TMACAddress>{DeviceOne, DeviceTwo} : QList<TMACAddress>{DeviceTwo};
    QTRY_COMPARE_WITH_TIMEOUT(TableMACs(), Expected, 3000);
    // Held for the rest of the test so the reads below cannot race the reader thread.
    std::lock_guard<std::mutex> Lock(FLock);
    const PRowLine Last = FRows.Rows(FRows.Count() - 1);
    QCOMPARE(Last->VersionText(), std::string_view("ZV-2.0"));
    QVERIFY(!Last->HasIP);
    if (toUs) {
        QCOMPARE(FRows.Rows(0)->IP, DeviceIP);
        QCOMPARE(FRows.Rows(0)->VersionText(), std::string_view("ZV-1.2"));
    }
}

QTEST_GUILESS_MAIN(TestEngineVeth)
#include "tst_EngineVeth.moc"
