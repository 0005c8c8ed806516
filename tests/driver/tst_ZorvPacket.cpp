// The packet driver over a real veth pair between two network namespaces.

#include "driver/AdapterList.h"
#include "driver/ZorvPacket.h"
#include "tests/support/NetnsPair.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <errno.h>
#include <memory>
#include <netinet/in.h>
#include <thread>

namespace {

struct TAdapterCloser
{
    void operator()(ZorvAdapter *Adapter) const { PacketCloseAdapter(Adapter); }
};
using TAdapterPtr = std::unique_ptr<ZorvAdapter, TAdapterCloser>;

// Frees packets from PacketAllocatePacket; packets on the stack are only initialised, never freed.
struct TPacketFreer
{
    void operator()(ZorvPacketObject *Packet) const { PacketFreePacket(Packet); }
};
using TPacketPtr = std::unique_ptr<ZorvPacketObject, TPacketFreer>;

// One frame as a receive reports it: captured and wire lengths, the timestamp's seconds and the
// captured bytes.
struct TRecord
{
    quint32 Captured = 0;
    quint32 Wire = 0;
    quint32 Seconds = 0;
    QByteArray Frame;
};

// A unicast destination that is neither side of the pair, for the filter tests.
const QByteArray OtherStation = QByteArray::fromHex("02000000a0b1");
const QByteArray Broadcast = QByteArray::fromHex("ffffffffffff");

// Destination, source, EtherType 0x0313, then Length - 14 payload bytes that
// start with Tag and count up from there.
QByteArray MakeFrame(const QByteArray &Destination, const QByteArray &Source, int Length, quint8 Tag = 0)
{
    // Payload bytes wrap after 0xff because char keeps only the low byte, and a Length below 14
    // still yields the whole 14-byte header.
    QByteArray Frame = Destination + Source + QByteArray::fromHex("0313");
    for (int I = 0; Frame.size() < Length; ++I)
        Frame.append(char(Tag + I));
    return Frame;
}

// Taken by value because PacketInitPacket writes through a non-const pointer; returns whether the
// driver accepted the frame.
bool Send(ZorvAdapter *Adapter, QByteArray Frame)
{
    ZorvPacketObject Packet{};
    PacketInitPacket(&Packet, Frame.data(), uint32_t(Frame.size()));
    return PacketSendPacket(Adapter, &Packet, 1) != 0;
}

// Walks the records of one receive; fails the test on a record that breaks
// the layout or the alignment, or on a walk that does not end exactly at the
// byte count.
bool ParseRecords(const QByteArray &Buffer, quint32 Bytes, QList<TRecord> &Records)
{
    quint32 At = 0;
    while (At < Bytes) {
        if (At % 4 != 0 || At + ZORV_RECORD_HEADER_SIZE > Bytes)
            return false;
        ZorvRecordHeader Header;
        memcpy(&Header, Buffer.constData() + At, sizeof Header);
        // Captured may fall short of Wire under a snap length but never exceed it, and the payload
        // must end within Bytes.
        if (Header.HeaderLength != ZORV_RECORD_HEADER_SIZE || Header.CapturedLength > Header.WireLength
            || At + Header.HeaderLength + Header.CapturedLength > Bytes)
            return false;
        Records.append({Header.CapturedLength, Header.WireLength, Header.TimestampSeconds,
                        Buffer.mid(At + Header.HeaderLength, Header.CapturedLength)});
        // The next record starts at the 4-byte boundary after this one; the last record's padding
        // must fit too, since a walk past Bytes fails the final check.
        At = (At + Header.HeaderLength + Header.CapturedLength + 3) & ~3u;
    }
    // An empty receive, Bytes 0, passes with no records.
    return At == Bytes;
}

} // namespace

class TestZorvPacket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void adapterList();
    void defaultRouteAdapterComesFirst();
    void openFailures_data();
    void openFailures();
    void openPermission_data();
    void openPermission();
    void queries();

    void frameArrivesUnchanged_data();
    void frameArrivesUnchanged();
    void snapLength();
    void recordsResumeAfterFullBuffer();
    void readTimeout_data();
    void readTimeout();
    void hardwareFilter_data();
    void hardwareFilter();
    void sendAndQueryWhileReceiving();

    void pciDeviceName_data();
    void pciDeviceName();

private:
    // Opens the side's interface from inside its namespace, sets the hardware filter and driver
    // buffer size, and returns null if any step fails.
    TAdapterPtr Open(NetnsPair::Side Side, uint32_t Filter = NDIS_PACKET_TYPE_PROMISCUOUS, int Buffer = 1000000);
    // Receives until Wanted records arrived or TimeoutMs passed; every receive
    // uses a buffer of BufferBytes.
    QList<TRecord> Collect(ZorvAdapter *Adapter, int Wanted, int TimeoutMs, int BufferBytes = 256000);
    // Set by Collect when a receive fails or its records do not parse; tests check it after
    // Collect.
    bool CollectionBroken = false;

    std::unique_ptr<NetnsPair> FNet;
};

#define REQUIRE_NET()                                                                                                  \
    do {                                                                                                               \
        if (!FNet->IsReady())                                                                                          \
            QSKIP(qPrintable(QStringLiteral("no veth pair: ") + FNet->ErrorText()));                                   \
    } while (false)

void TestZorvPacket::initTestCase()
{
    FNet = std::make_unique<NetnsPair>();
}

void TestZorvPacket::cleanupTestCase()
{
    FNet.reset();
}

TAdapterPtr TestZorvPacket::Open(NetnsPair::Side Side, uint32_t Filter, int Buffer)
{
    // The socket stays in the namespace it was created in.
    const NetnsPair::Scope Inside = FNet->Enter(Side);
    TAdapterPtr Adapter(PacketOpenAdapter(FNet->Interface(Side).toLatin1().constData()));
    if (!Adapter)
        return Adapter;
    if (!PacketSetHwFilter(Adapter.get(), Filter) || !PacketSetBuff(Adapter.get(), Buffer))
        Adapter.reset();
    return Adapter;
}

// The 50 ms read timeout lets the elapsed-time check run even when nothing arrives; since a
// receive can add several records, more than Wanted may come back.
QList<TRecord> TestZorvPacket::Collect(ZorvAdapter *Adapter, int Wanted, int TimeoutMs, int BufferBytes)
{
    CollectionBroken = false;
    QByteArray Buffer(BufferBytes, '\0');
    TPacketPtr Packet(PacketAllocatePacket());
    PacketInitPacket(Packet.get(), Buffer.data(), uint32_t(Buffer.size()));
    PacketSetReadTimeout(Adapter, 50);
    QList<TRecord> Records;
    QElapsedTimer Clock;
    Clock.start();
    while (Records.size() < Wanted && Clock.elapsed() < TimeoutMs) {
        if (!PacketReceivePacket(Adapter, Packet.get(), 1) || !ParseRecords(Buffer, Packet->BytesReceived, Records)) {
            CollectionBroken = true;
            break;
        }
    }
    return Records;
}

// A 3-byte buffer must fail with ENOBUFS and write back in Size the larger size it needs.
void TestZorvPacket::adapterList()
{
    REQUIRE_NET();
    const NetnsPair::Scope Inside = FNet->Enter(NetnsPair::A);
    uint32_t Size = 3;
    char Small[3];
    QVERIFY(!PacketGetAdapterNames(Small, &Size));
    QCOMPARE(PacketGetLastSystemError(), ENOBUFS);
    QVERIFY(Size > 3);

    // Exactly the size asked for is enough.
    QByteArray Buffer(int(Size), '\x7f');
    QVERIFY(PacketGetAdapterNames(Buffer.data(), &Size));
    QCOMPARE(PacketGetLastSystemError(), 0);
    QCOMPARE(Size, uint32_t(Buffer.size()));
    const QList<QByteArray> Parts = Buffer.split('\0');
    // names, "", descriptions, "", and the empty piece after the last NUL
    QCOMPARE(Parts, QList<QByteArray>({"veth0", "", "veth0: Virtual Ethernet", "", ""}));
}

void TestZorvPacket::defaultRouteAdapterComesFirst()
{
    REQUIRE_NET();
    // GIVEN two more Ethernet-type interfaces, created after veth0
    const QString Ns = FNet->Namespace(NetnsPair::A);
    // Runs ip -n with namespace A's name, so the commands act there without entering it; true on
    // exit code 0.
    auto Ip = [&Ns](const QStringList &Arguments) {
        return QProcess::execute(QStringLiteral("ip"), QStringList{QStringLiteral("-n"), Ns} + Arguments) == 0;
    };
    QVERIFY(Ip({"link", "add", "side0", "type", "veth", "peer", "name", "side1"}));
    // Keeps the list up to the first double NUL, which ends the names before the descriptions:
    // "veth0\0side1\0side0\0\0..." splits into three names.
    auto Names = [this] {
        const NetnsPair::Scope Inside = FNet->Enter(NetnsPair::A);
        QByteArray Buffer(4096, '\0');
        uint32_t Size = uint32_t(Buffer.size());
        const bool Ok = PacketGetAdapterNames(Buffer.data(), &Size);
        return Ok ? Buffer.left(Buffer.indexOf(QByteArray(2, '\0'))).split('\0') : QList<QByteArray>();
    };
    const QList<QByteArray> Plain = Names();
    // WHEN the default route leads through the first of them
    const bool Routed = Ip({"link", "set", "side1", "up"}) && Ip({"link", "set", "side0", "up"})
        && Ip({"route", "add", "default", "dev", "side0"});
    const QList<QByteArray> WithRoute = Names();
    // Deleting side0 also removes its peer and the route, and runs before QVERIFY so a failed
    // setup leaves nothing behind.
    Ip({"link", "delete", "side0"});
    QVERIFY(Routed);
    // THEN it moves to the front; otherwise the interface order stands
    QCOMPARE(Plain, QList<QByteArray>({"veth0", "side1", "side0"})); // the kernel makes the peer first
    QCOMPARE(WithRoute, QList<QByteArray>({"side0", "veth0", "side1"}));
}

// Every name must fail with ENODEV, including the loopback interface, which exists but is not
// taken as an adapter.
void TestZorvPacket::openFailures_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("unknown interface") << QByteArray("nosuch0") << ENODEV;
    QTest::newRow("loopback is no adapter") << QByteArray("lo") << ENODEV;
    QTest::newRow("empty name") << QByteArray("") << ENODEV;
    QTest::newRow("name too long") << QByteArray("veth0-and-far-too-long") << ENODEV;
}

void TestZorvPacket::openFailures()
{
    REQUIRE_NET();
    QFETCH(QByteArray, name);
    QFETCH(int, error);
    const NetnsPair::Scope Inside = FNet->Enter(NetnsPair::A);
    QVERIFY(!PacketOpenAdapter(name.constData()));
    QCOMPARE(PacketGetLastSystemError(), error);
    // The next successful call clears it.
    TAdapterPtr Good(PacketOpenAdapter("veth0"));
    QVERIFY(Good);
    QCOMPARE(PacketGetLastSystemError(), 0);
}

void TestZorvPacket::openPermission_data()
{
    QTest::addColumn<QStringList>("capshArguments");
    QTest::addColumn<int>("error");
    QTest::newRow("all capabilities") << QStringList() << 0;
    QTest::newRow("without CAP_NET_RAW") << QStringList{"--drop=cap_net_raw"} << EPERM;
}

void TestZorvPacket::openPermission()
{
    REQUIRE_NET();
    QFETCH(QStringList, capshArguments);
    QFETCH(int, error);
    // The probe runs in the namespace of the thread that starts it, as root
    // but with the capabilities capsh leaves it; its exit code is the error.
    const NetnsPair::Scope Inside = FNet->Enter(NetnsPair::A);
    QProcess Probe;
    // capsh drops the given capabilities and runs the shell command with $0 and $1 set to the
    // probe's path and "veth0"; exec makes the probe's exit code, its error number, the process's.
    Probe.start(QStringLiteral("capsh"), capshArguments + QStringList{"--", "-c", R"(exec "$0" "$1")", ZORV_OPEN_PROBE, "veth0"});
    // A failed start is taken as capsh being absent, so the test skips instead of failing.
    if (!Probe.waitForStarted(10000))
        QSKIP("capsh (libcap2-bin) is not installed");
    QVERIFY(Probe.waitForFinished(10000));
    QCOMPARE(Probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Probe.exitCode(), error);
}

void TestZorvPacket::queries()
{
    REQUIRE_NET();
    TAdapterPtr B = Open(NetnsPair::B);
    QVERIFY(B);

    // MAC: a zeroed 21-byte request block, as callers hand it
    QByteArray Block(21, '\0');
    // The answer is read back from offset 8 of the block, six bytes long.
    auto *Request = reinterpret_cast<ZorvOidData *>(Block.data());
    Request->Oid = OID_802_3_CURRENT_ADDRESS;
    Request->Length = 6;
    QVERIFY(PacketRequest(B.get(), 0, Request));
    QCOMPARE(Block.mid(8, 6), FNet->Mac(NetnsPair::B));
    QVERIFY(!PacketRequest(B.get(), 1, Request));
    QCOMPARE(PacketGetLastSystemError(), EOPNOTSUPP);

    // Medium and speed: veth says 10 Gbit/s, which 32 bits of bit/s cannot hold.
    ZorvNetType Type{99, 0};
    QVERIFY(PacketGetNetType(B.get(), &Type));
    QCOMPARE(Type.Medium, uint32_t(NDIS_MEDIUM_802_3));
    QCOMPARE(Type.LinkSpeed, UINT32_MAX);

    // IPv4 addresses: the entry's blocks hold the address at bytes 4-7.
    const NetnsPair::Scope Inside = FNet->Enter(NetnsPair::B);
    ZorvIfAddress Entries[10];
    int Count = 10;
    QVERIFY(PacketGetNetInfoEx("veth1", Entries, &Count));
    QCOMPARE(Count, 1);
    auto Word = [](const sockaddr_storage &Block) {
        return QByteArray(reinterpret_cast<const char *>(&Block) + 4, 4);
    };
    QCOMPARE(Word(Entries[0].IPAddress), QByteArray::fromHex("0ae71102"));
    QCOMPARE(Word(Entries[0].SubnetMask), QByteArray::fromHex("ffffff00"));
    QCOMPARE(Word(Entries[0].Broadcast), QByteArray::fromHex("0ae711ff"));
    // Room for 0 entries still succeeds and reports 0 rather than failing.
    Count = 0;
    QVERIFY(PacketGetNetInfoEx("veth1", Entries, &Count));
    QCOMPARE(Count, 0);
    Count = 10;
    QVERIFY(!PacketGetNetInfoEx("nosuch0", Entries, &Count));
    QCOMPARE(PacketGetLastSystemError(), ENODEV);
}

void TestZorvPacket::frameArrivesUnchanged_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("toBroadcast");
    QTest::addColumn<int>("driverBuffer");
    // 0x0313 lies below 0x0600: the kernel files it as 802.2, and it must
    // still come through, 22 bytes and no padding.
    QTest::newRow("22-byte request, broadcast") << 22 << true << 1000000;
    QTest::newRow("60 bytes, unicast") << 60 << false << 1000000;
    QTest::newRow("1514 bytes, unicast") << 1514 << false << 1000000;
    QTest::newRow("22 bytes, 4 MB driver buffer") << 22 << true << 4000000;
}

void TestZorvPacket::frameArrivesUnchanged()
{
    REQUIRE_NET();
    QFETCH(int, length);
    QFETCH(bool, toBroadcast);
    QFETCH(int, driverBuffer);
    TAdapterPtr A = Open(NetnsPair::A);
    TAdapterPtr B = Open(NetnsPair::B, NDIS_PACKET_TYPE_PROMISCUOUS, driverBuffer);
    QVERIFY(A && B);
    const QByteArray Frame = MakeFrame(toBroadcast ? Broadcast : FNet->Mac(NetnsPair::B), FNet->Mac(NetnsPair::A), length, 7);
    // Taken before sending; the record's seconds must lie within 2 s of it.
    const qint64 Now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(Send(A.get(), Frame));

    const QList<TRecord> Records = Collect(B.get(), 1, 3000);
    QVERIFY(!CollectionBroken);
    QCOMPARE(Records.size(), 1);
    QCOMPARE(Records[0].Wire, quint32(length));
    QCOMPARE(Records[0].Captured, quint32(length));
    QCOMPARE(Records[0].Frame, Frame);
    QVERIFY(qAbs(qint64(Records[0].Seconds) - Now) <= 2);

    // What an adapter sends does not come back to it.
    QVERIFY(Collect(A.get(), 1, 200).isEmpty());
}

void TestZorvPacket::snapLength()
{
    REQUIRE_NET();
    TAdapterPtr A = Open(NetnsPair::A);
    TAdapterPtr B = Open(NetnsPair::B);
    QVERIFY(A && B);
    // Must return 68, so the 100-byte frame below is captured as its first 68 bytes while its wire
    // length stays 100.
    QCOMPARE(PacketSetSnapLen(B.get(), 68), 68);
    const QByteArray Frame = MakeFrame(FNet->Mac(NetnsPair::B), FNet->Mac(NetnsPair::A), 100);
    QVERIFY(Send(A.get(), Frame));
    const QList<TRecord> Records = Collect(B.get(), 1, 3000);
    QVERIFY(!CollectionBroken);
    QCOMPARE(Records.size(), 1);
    QCOMPARE(Records[0].Captured, 68u);
    QCOMPARE(Records[0].Wire, 100u);
    QCOMPARE(Records[0].Frame, Frame.left(68));
}

void TestZorvPacket::recordsResumeAfterFullBuffer()
{
    REQUIRE_NET();
    TAdapterPtr A = Open(NetnsPair::A);
    TAdapterPtr B = Open(NetnsPair::B);
    QVERIFY(A && B);
    // GIVEN five frames of odd lengths, so every record needs padding
    const QList<int> Lengths{61, 63, 65, 67, 69};
    QList<QByteArray> Sent;
    for (int I = 0; I < Lengths.size(); ++I) {
        Sent.append(MakeFrame(FNet->Mac(NetnsPair::B), FNet->Mac(NetnsPair::A), Lengths[I], quint8(I * 16)));
        QVERIFY(Send(A.get(), Sent.last()));
    }
    // WHEN each receive has room for two records only (84 + 84 bytes; the
    // third needs 88 more)
    const int Room = 2 * ((ZORV_RECORD_HEADER_SIZE + 67 + 3) & ~3);
    QByteArray Buffer(Room, '\0');
    TPacketPtr Packet(PacketAllocatePacket());
    PacketInitPacket(Packet.get(), Buffer.data(), uint32_t(Buffer.size()));
    PacketSetReadTimeout(B.get(), 50);
    QList<TRecord> Records;
    QList<int> PerReceive;
    // At most 60 receives of up to 50 ms; five records at no more than two per receive need at
    // least three receives that bring records, which the last check requires.
    for (int I = 0; I < 60 && Records.size() < Sent.size(); ++I) {
        QVERIFY(PacketReceivePacket(B.get(), Packet.get(), 1));
        QVERIFY(Packet->BytesReceived <= uint32_t(Room));
        const qsizetype Before = Records.size();
        QVERIFY(ParseRecords(Buffer, Packet->BytesReceived, Records));
        if (Records.size() > Before)
            PerReceive.append(int(Records.size() - Before));
    }
    // THEN nothing is lost or reordered, and no receive overfills
    QCOMPARE(Records.size(), Sent.size());
    for (int I = 0; I < Sent.size(); ++I)
        QCOMPARE(Records[I].Frame, Sent[I]);
    for (int N : PerReceive)
        QVERIFY(N <= 2);
    QVERIFY(PerReceive.size() >= 3);
}

void TestZorvPacket::readTimeout_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("50 ms") << 50;
    QTest::newRow("300 ms") << 300;
}

void TestZorvPacket::readTimeout()
{
    REQUIRE_NET();
    QFETCH(int, timeoutMs);
    TAdapterPtr B = Open(NetnsPair::B);
    QVERIFY(B);
    QByteArray Buffer(256000, '\0');
    TPacketPtr Packet(PacketAllocatePacket());
    PacketInitPacket(Packet.get(), Buffer.data(), uint32_t(Buffer.size()));
    // Preset to a nonzero value so the check below shows a timed-out receive writes 0.
    Packet->BytesReceived = 12345;
    QVERIFY(PacketSetReadTimeout(B.get(), timeoutMs));
    QElapsedTimer Clock;
    Clock.start();
    QVERIFY(PacketReceivePacket(B.get(), Packet.get(), 1));
    const qint64 Elapsed = Clock.elapsed();
    QCOMPARE(Packet->BytesReceived, 0u);
    // The wait must last about the timeout: no more than 2 ms short and under 250 ms over.
    QVERIFY2(Elapsed >= timeoutMs - 2 && Elapsed < timeoutMs + 250, qPrintable(QString::number(Elapsed)));
}

void TestZorvPacket::hardwareFilter_data()
{
    QTest::addColumn<uint>("filter");
    QTest::addColumn<bool>("seesOtherStation");
    QTest::newRow("promiscuous") << uint(NDIS_PACKET_TYPE_PROMISCUOUS) << true;
    QTest::newRow("directed") << uint(NDIS_PACKET_TYPE_DIRECTED) << false;
}

void TestZorvPacket::hardwareFilter()
{
    REQUIRE_NET();
    QFETCH(uint, filter);
    QFETCH(bool, seesOtherStation);
    TAdapterPtr A = Open(NetnsPair::A);
    TAdapterPtr B = Open(NetnsPair::B, filter);
    QVERIFY(A && B);
    // A frame for a station that is not B, then one for B itself that ends
    // the wait.
    const QByteArray ForOther = MakeFrame(OtherStation, FNet->Mac(NetnsPair::A), 60, 1);
    const QByteArray ForB = MakeFrame(FNet->Mac(NetnsPair::B), FNet->Mac(NetnsPair::A), 60, 2);
    QVERIFY(Send(A.get(), ForOther));
    QVERIFY(Send(A.get(), ForB));
    QList<QByteArray> Frames;
    // Waits for two frames only when the filter should let the first through; with directed, B's
    // own frame alone ends the wait.
    for (const TRecord &Record : Collect(B.get(), seesOtherStation ? 2 : 1, 3000))
        Frames.append(Record.Frame);
    QVERIFY(!CollectionBroken);
    QCOMPARE(Frames, seesOtherStation ? QList<QByteArray>({ForOther, ForB}) : QList<QByteArray>({ForB}));
}

void TestZorvPacket::sendAndQueryWhileReceiving()
{
    REQUIRE_NET();
    TAdapterPtr A = Open(NetnsPair::A);
    TAdapterPtr B = Open(NetnsPair::B);
    QVERIFY(A && B);
    // GIVEN a reader waiting on B for the frame that ends the test
    const QByteArray Last = MakeFrame(FNet->Mac(NetnsPair::B), FNet->Mac(NetnsPair::A), 60, 0xee);
    std::atomic<bool> GotLast{false};
    std::atomic<bool> ReadFailed{false};
    // The reader has its own stack packet and buffer and a 1 s timeout, makes at most 20 receives
    // and stops once Last is seen; its results come back through atomics checked after join.
    std::thread Reader([&] {
        QByteArray Buffer(256000, '\0');
        ZorvPacketObject Packet{};
        PacketInitPacket(&Packet, Buffer.data(), uint32_t(Buffer.size()));
        PacketSetReadTimeout(B.get(), 1000);
        for (int I = 0; I < 20 && !GotLast; ++I) {
            QList<TRecord> Records;
            if (!PacketReceivePacket(B.get(), &Packet, 1) || !ParseRecords(Buffer, Packet.BytesReceived, Records))
                ReadFailed = true;
            for (const TRecord &Record : Records)
                GotLast = GotLast || Record.Frame == Last;
        }
    });
    // WHEN the main thread sends and queries on B meanwhile
    const int Rounds = 50;
    int Sent = 0, MacsRight = 0;
    for (int I = 0; I < Rounds; ++I) {
        // The bool results add as 0 or 1, so Sent and MacsRight count the successes.
        Sent += Send(B.get(), MakeFrame(FNet->Mac(NetnsPair::A), FNet->Mac(NetnsPair::B), 60, quint8(I)));
        QByteArray Block(21, '\0');
        auto *Request = reinterpret_cast<ZorvOidData *>(Block.data());
        Request->Oid = OID_802_3_CURRENT_ADDRESS;
        Request->Length = 6;
        MacsRight += PacketRequest(B.get(), 0, Request) && Block.mid(8, 6) == FNet->Mac(NetnsPair::B);
    }
    // All 50 frames from B must reach A before Last is sent to release the reader.
    const QList<TRecord> AtA = Collect(A.get(), Rounds, 3000);
    QVERIFY(Send(A.get(), Last));
    Reader.join();
    // THEN every call did its work and the reader got the frame
    QCOMPARE(Sent, Rounds);
    QCOMPARE(MacsRight, Rounds);
    QCOMPARE(AtA.size(), Rounds);
    QVERIFY(!ReadFailed);
    QVERIFY(GotLast);
}

void TestZorvPacket::pciDeviceName_data()
{
    QTest::addColumn<uint>("vendor");
    QTest::addColumn<uint>("device");
    QTest::addColumn<QString>("name");
    QTest::newRow("listed device") << 0x1a2bu << 0x0042u << "Example Networks EX-42 Gigabit Adapter";
    QTest::newRow("second vendor's device") << 0x1a2cu << 0x0042u << "Other Silicon Fast Ethernet";
    QTest::newRow("vendor only") << 0x1a2bu << 0x0099u << "Example Networks";
    QTest::newRow("subsystem ids are no device") << 0x1a2bu << 0x7777u << "Example Networks";
    QTest::newRow("unknown vendor") << 0x9999u << 0x0042u << "";
    QTest::newRow("class list is no vendor list") << 0x0200u << 0x0000u << "";
}

// Vendor lines start at column 0, device lines with one tab, subsystem lines with two. A match
// must give vendor and device names joined, an unknown device the vendor alone, and an unknown
// vendor or an id that only follows the "C" class section an empty string.
void TestZorvPacket::pciDeviceName()
{
    QFETCH(uint, vendor);
    QFETCH(uint, device);
    QFETCH(QString, name);
    QTemporaryFile Ids;
    QVERIFY(Ids.open());
    Ids.write("# test database\n"
              "1a2b  Example Networks\n"
              "\t0042  EX-42 Gigabit Adapter\n"
              "\t\t7777 0001  Subsystem board\n"
              "\t0043  EX-43\n"
              "1a2c  Other Silicon\n"
              "\t0042  Fast Ethernet\n"
              "C 02  Network controller\n"
              "\t00  Ethernet controller\n"
              "0200  Not a vendor\n");
    Ids.close();
    QCOMPARE(QString::fromStdString(PciDeviceName(Ids.fileName().toLocal8Bit().constData(), vendor, device)), name);
    // A missing database file gives an empty name, not an error.
    QVERIFY(PciDeviceName("/nonexistent/pci.ids", 0x1a2b, 0x0042).empty());
}

QTEST_GUILESS_MAIN(TestZorvPacket)
#include "tst_ZorvPacket.moc"
