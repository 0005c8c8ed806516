// The discovery road of the command-line programs over the scripted driver:
// what is sent, what is counted, what enters the table and what is reported.
#include "capture/Zniffer.h"
#include "tests/capture/FakeDriverFixture.h"
#include "tools/DiscoverySession.h"

#include <QTest>

#include <arpa/inet.h>
#include <cstring>

namespace {

const TMACAddress Own = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const TMACAddress Device = {0x00, 0x50, 0xC2, 0x11, 0x22, 0x33};

// Gives the raw bytes of one ZorvIfAddress holding only an IPv4 address. Every other field is
// zeroed.
std::vector<uint8_t> NetInfo(const char *Address)
{
    ZorvIfAddress Entry{};
    auto *In = reinterpret_cast<sockaddr_in *>(&Entry.IPAddress);
    In->sin_family = AF_INET;
    inet_pton(AF_INET, Address, &In->sin_addr);
    const auto *Bytes = reinterpret_cast<const uint8_t *>(&Entry);
    return {Bytes, Bytes + sizeof Entry};
}

// A reply frame of ReplyFrameSize bytes, filled by BuildReply.
std::vector<uint8_t> Reply(const TMACAddress &To, const TMACAddress &From, uint32_t Ip, std::string_view Version)
{
    std::vector<uint8_t> Frame(ReplyFrameSize);
    BuildReply(To, From, Ip, Version, Frame.data(), Frame.size());
    return Frame;
}

// Records of the given frames, each captured whole.
std::vector<uint8_t> Records(const std::vector<std::vector<uint8_t>> &Frames)
{
    // Pads each frame to a multiple of 4: a 23-byte frame gets 1 zero byte, a 24-byte frame gets
    // none.
    TRecordBuilder Builder;
    for (const auto &Frame : Frames)
        Builder.AddRaw(RecordHeader(uint32_t(Frame.size()), uint32_t(Frame.size()), 20))
            .AddRaw(Frame)
            .AddRaw(std::vector<uint8_t>((4 - Frame.size() % 4) % 4, 0));
    return Builder.Bytes();
}

// One OnEvent call, kept so the order of events can be checked afterwards.
struct TEvent {
    TDeviceEvent Event;
    TDeviceRecord Device;
};

} // namespace

class tst_DiscoverySession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestAsTheWindowSendsIt();
    void countsWhatTheRulesCount();
    void eventsInOrder();
    void openFails_data();
    void openFails();

private:
    TFakeDrivers FDrivers;
    // Points into FDrivers for the current test only. cleanup resets it.
    TFakeDriverState *FDriver = nullptr;
};

void tst_DiscoverySession::init()
{
    // Selects the scripted driver, and QVERIFY ends the test if it cannot be had.
    FDriver = FDrivers.Use(FAKE_DRIVER);
    QVERIFY(FDriver);
    FDriver->Edit([](TFakeScript &S) {
        // Two adapters, each with a name and a description. Open is given a description below and
        // must resolve it to "fake1".
        S.AdapterNames = AdapterNameBytes({QStringLiteral("fake0"), QStringLiteral("fake1")},
                                          {QStringLiteral("fake0: Fake"), QStringLiteral("fake1: Other")}, false);
        std::memcpy(S.Mac, Own.data(), 6);
        S.NetInfo = NetInfo("192.168.1.10");
        S.NetInfoCount = 1;
    });
}

void tst_DiscoverySession::cleanup()
{
    FDriver = nullptr;
}

void tst_DiscoverySession::requestAsTheWindowSendsIt()
{
    TZniffer Engine;
    TDiscoverySession Session(Engine);
    QVERIFY(Session.Open(QStringLiteral("fake1: Other")));
    QCOMPARE(Engine.SelectedAdapterName(), QStringLiteral("fake1"));
    // The snap length and read timeout that opening must hand to the driver.
    QCOMPARE(FDriver->Read([](const TFakeScript &S) { return S.LastSnapLen; }), 68);
    QCOMPARE(FDriver->Read([](const TFakeScript &S) { return S.ReadTimeout; }), 100);

    QVERIFY(Session.SendRequest());
    QCOMPARE(Session.Tx(), 1);
    const auto Sent = FDriver->Read([](const TFakeScript &S) { return S.Sent; });
    QCOMPARE(Sent.size(), size_t(1));
    const std::vector<uint8_t> Expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1A, 0x2B, 0x3C, 0x4D,
                                           0x5E, 0x03, 0x13, 0x5C, 0xFA, 0x01, 0x00, 0xC0, 0xA8, 0x01, 0x0A};
    QCOMPARE(Sent[0], Expected);

    // A refused send is not counted.
    FDriver->Edit([](TFakeScript &S) { S.Failing.insert("PacketSendPacket"); });
    // With the send function failing, SendRequest returns false and Tx keeps its earlier value.
    QVERIFY(!Session.SendRequest());
    QCOMPARE(Session.Tx(), 1);
}

void tst_DiscoverySession::countsWhatTheRulesCount()
{
    TZniffer Engine;
    TDiscoverySession Session(Engine);
    QVERIFY(Session.Open(QStringLiteral("fake0")));

    std::vector<uint8_t> Short = Reply(Own, Device, 0, "x");
    // A reply cut to 23 bytes. It is counted in Rx but adds no device.
    Short.resize(23);
    uint8_t Buffer[WorkBufferSize];
    // A request frame received back, which must not count as a reply.
    const uint32_t RequestLength = BuildRequest(Device, 0, Buffer);
    const std::vector<uint8_t> Request(Buffer, Buffer + RequestLength);
    FDriver->QueueReceive(Records({
        Reply(Own, Device, 0x1401A8C0, "V1.2"),                      // counted, decoded
        Reply({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F}, Device, 1, "X"), // to another adapter
        Short,                                                       // counted only
        Request,                                                     // a broadcast
        Reply(Own, Device, 0x1401A8C0, "V1.2"),                      // counted, same device
    }));

    // Waits, processing events, until the three frames addressed to Own have been counted: two
    // full replies and the short one.
    QTRY_COMPARE(Session.Rx(), 3);
    const std::vector<TDeviceRecord> Devices = Session.Devices();
    // The repeated reply from the same MAC updates the single entry and adds no second one.
    QCOMPARE(Devices.size(), size_t(1));
    QCOMPARE(Devices[0].MAC, Device);
    QCOMPARE(QString::fromStdString(IPToStr(Devices[0].IP)), QStringLiteral("192.168.1.20"));
    QVERIFY(Devices[0].HasIP);
    QCOMPARE(Devices[0].Version, std::string("V1.2"));
    // Receiving never changes the send counter.
    QCOMPARE(Session.Tx(), 0);
}

void tst_DiscoverySession::eventsInOrder()
{
    TZniffer Engine;
    TDiscoverySession Session(Engine);
    std::vector<TEvent> Events;
    Session.OnEvent = [&Events](TDeviceEvent Event, const TDeviceRecord &Record) {
        Events.push_back({Event, Record});
    };
    QVERIFY(Session.Open(QStringLiteral("fake0")));
    const TMACAddress Second = {0x00, 0x50, 0xC2, 0x11, 0x22, 0x34};

    // Two new MACs, so two Added events in arrival order.
    FDriver->QueueReceive(Records({Reply(Own, Device, 1, "A"), Reply(Own, Second, 2, "B")}));
    QTRY_COMPARE(Events.size(), size_t(2));
    // The same MAC with a new version gives Changed rather than Added.
    FDriver->QueueReceive(Records({Reply(Own, Device, 1, "A2")}));
    QTRY_COMPARE(Events.size(), size_t(3));
    // The second device keeps answering, the first falls silent.
    for (int Tick = 1; Tick <= TRowLines::MaxAge + 1; ++Tick) {
        // Every tenth tick the second device answers. Waiting for Rx to rise makes sure its reply
        // has been handled before Tick ages the table. The first device gets no reply and is
        // dropped within MaxAge + 1 ticks.
        if (Tick % 10 == 0) {
            const int Rx = Session.Rx();
            FDriver->QueueReceive(Records({Reply(Own, Second, 2, "B")}));
            QTRY_COMPARE(Session.Rx(), Rx + 1);
        }
        Session.Tick();
    }

    // Exactly four events, because the answering device is never dropped.
    QCOMPARE(Events.size(), size_t(4));
    QCOMPARE(Events[0].Event, TDeviceEvent::Added);
    QCOMPARE(Events[0].Device.MAC, Device);
    QCOMPARE(Events[1].Event, TDeviceEvent::Added);
    QCOMPARE(Events[1].Device.MAC, Second);
    QCOMPARE(Events[2].Event, TDeviceEvent::Changed);
    QCOMPARE(Events[2].Device.Version, std::string("A2"));
    QCOMPARE(Events[3].Event, TDeviceEvent::Dropped);
    QCOMPARE(Events[3].Device.MAC, Device);
    // Only the device that kept answering is still in the table.
    QCOMPARE(Session.Count(), 1);
}

void tst_DiscoverySession::openFails_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("systemError");

    // An unknown adapter with no scripted failure, so the expected system error is 0.
    QTest::newRow("no such adapter") << "nosuch0" << "" << 0;
    // The driver refuses to open with EPERM, and that code must come back through LastSystemError.
    QTest::newRow("open refused") << "fake0" << "PacketOpenAdapter" << int(EPERM);
}

void tst_DiscoverySession::openFails()
{
    QFETCH(QString, interface);
    QFETCH(QString, failing);
    QFETCH(int, systemError);

    // Only edits the script when the row names a function to fail.
    if (!failing.isEmpty())
        FDriver->Edit([&](TFakeScript &S) {
            S.Failing.insert(failing.toStdString());
            S.SystemError = systemError;
        });
    TZniffer Engine;
    TDiscoverySession Session(Engine);
    QVERIFY(!Session.Open(interface));
    QVERIFY(!Engine.Active());
    QVERIFY(!Engine.LastError().isEmpty());
    QCOMPARE(Engine.LastSystemError(), systemError);
    // After a failed Open, sending is refused and nothing is counted.
    QVERIFY(!Session.SendRequest());
    QCOMPARE(Session.Tx(), 0);
}

// QCoreApplication supplies the event loop that QTRY_COMPARE spins while frames are delivered.
QTEST_GUILESS_MAIN(tst_DiscoverySession)
#include "tst_DiscoverySession.moc"
