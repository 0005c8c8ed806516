/*
 * Tests the capture layer's open, read, close and adapter queries against a scripted fake packet
 * driver loaded through the real loader. Before each test, init binds the full fake variant and
 * shortens its read timeout. A test then scripts the driver's answers with Edit or QueueReceive,
 * calls the capture function, and checks both the result and what the driver saw, read back
 * through Read. Read tests pass a TDelivered as the callback's user data so that record positions
 * can be checked as offsets into the handle's buffer. Tests that switch the OS family through
 * SetOsFamilyTest set it back to nullptr before they return.
 */
#include "capture/Packet32.h"
#include "capture/Pcap.h"
#include "tests/capture/FakeDriverFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {

// What one CaptureRead handed to its callback: positions relative to the buffer.
struct TDelivered
{
    // Buffer is the base that every offset is measured from; SpanEnd is the number of valid bytes,
    // counted from Buffer.
    TDelivered(const uint8_t *Buffer, uint32_t SpanEnd)
        : Buffer(Buffer)
        , SpanEnd(SpanEnd)
    {
    }

    // The handle's receive buffer, which CaptureRead hands records from.
    const uint8_t *Buffer;
    // The end of the bytes the driver reported for this receive; a test may move it between reads,
    // as readFailureLeavesHandleUsable does.
    uint32_t SpanEnd;
    // One offset per callback, in delivery order; these lists are never cleared here, so a copied
    // TDelivered keeps extending them.
    std::vector<ptrdiff_t> Headers;
    std::vector<ptrdiff_t> Frames;
    // Read from the record header with BpfCapturedLength, not taken from what the test queued.
    std::vector<uint32_t> Captured;
    // Sticky: once any frame ends past SpanEnd it stays true for all later callbacks.
    bool OutsideSpan = false;

    // Matches the callback signature CaptureRead takes; UserData is the TDelivered the test passed
    // to the read.
    static void Collect(void *UserData, const uint8_t *Header, const uint8_t *Frame)
    {
        auto *Self = static_cast<TDelivered *>(UserData);
        Self->Headers.push_back(Header - Self->Buffer);
        Self->Frames.push_back(Frame - Self->Buffer);
        const uint32_t Captured = BpfCapturedLength(Header);
        Self->Captured.push_back(Captured);
        // Compares the frame's end with the span's end: for example, a frame at offset 18 with 60
        // captured bytes ends at 78, which is inside a span of 80.
        if (Frame + Captured > Self->Buffer + Self->SpanEnd)
            Self->OutsideSpan = true;
    }
};

// Packs four octets in the order given, so the first octet lands at the lowest address, which is
// how net info entries are filled below.
QByteArray NetInfoAddress(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    const char Bytes[4] = {char(A), char(B), char(C), char(D)};
    return QByteArray(Bytes, 4);
}

} // namespace

class tst_Pcap : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this before every test function, so each test starts on the full fake driver.
    void init();

    // Reading: the record walk.
    void readDeliversRecordsAndResumesAfterMaxFrames();
    void readStepsByWordAlignedRecordLength();
    void readTimeoutDeliversNothing();
    void readStopsAtCorruptRecord_data();
    void readStopsAtCorruptRecord();
    void readNeverWalksPastTheBuffer();
    void readFailureLeavesHandleUsable();

    // Opening and closing.
    void openRunsTheStepsInOrder();
    void openLinkType_data();
    void openLinkType();
    void openFailureReleasesWhatWasAcquired_data();
    void openFailureReleasesWhatWasAcquired();
    void openWithoutSnapLenEntryKeepsRequestedSnapLen();
    void openCutsLongNamesAtCharacterBoundary();
    void closeReleasesEverything();

    // Driver binding.
    void missingDriverFailsEveryOperationAndIsRetried();
    void driverWithoutRequiredEntryIsNotBound();

    // Adapter lists and queries.
    void isOldNtDriver_data();
    void isOldNtDriver();
    void adapterList_data();
    void adapterList();
    void adapterListErrors();
    void defaultAdapter_data();
    void defaultAdapter();
    void adapterAddresses_data();
    void adapterAddresses();
    void adapterAddressesErrors();
    void adapterMAC();

private:
    // Opens "eth0" with snap length 1514 in promiscuous mode; on failure it logs the error text
    // and returns null, so the caller's QVERIFY fails.
    std::unique_ptr<TCaptureHandle> OpenFake();

    // Owns the loaded fake driver variants; Use binds one and returns the state of that library
    // instance.
    TFakeDrivers FDrivers;
    // Points into the bound library instance; it is reassigned whenever a test binds another
    // variant.
    TFakeDriverState *FFake = nullptr;
};

void tst_Pcap::init()
{
    FFake = FDrivers.Use(FAKE_DRIVER);
    // A null state means the fake library could not be bound, so the test stops here.
    QVERIFY(FFake);
    // Receives in these tests never wait long for records that will not come.
    FFake->Edit([](TFakeScript &S) { S.ReadTimeout = 10; });
}

// Error is only logged; callers only check that the handle is non-null.
std::unique_ptr<TCaptureHandle> tst_Pcap::OpenFake()
{
    QString Error;
    auto Handle = CaptureOpen(QStringLiteral("eth0"), 1514, true, Error);
    if (!Handle)
        qWarning("open failed: %s", qPrintable(Error));
    return Handle;
}

// One receive holds five records whose captured lengths are 60 to 64. A limit of 3 delivers the
// first three and keeps the rest in the handle. The next read hands out the other two without a
// second receive. A third read, with nothing queued, waits out the 10 ms timeout and gets 0 bytes.
void tst_Pcap::readDeliversRecordsAndResumesAfterMaxFrames()
{
    auto Handle = OpenFake();
    QVERIFY(Handle);
    TRecordBuilder Records;
    for (uint8_t I = 0; I < 5; ++I)
        Records.Add(60 + I, 60 + I, I);
    FFake->QueueReceive(Records.Bytes());

    // The span is the whole receive, so every frame must end within those 416 bytes.
    TDelivered First{Handle->Buffer.get(), uint32_t(Records.Bytes().size())};
    QCOMPARE(CaptureRead(Handle.get(), 3, &TDelivered::Collect, &First), 3);
    QCOMPARE(First.Captured, (std::vector<uint32_t>{60, 61, 62}));
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.ReceiveCalls; }), 1);

    // The rest of the same receive, without asking the driver again.
    TDelivered Rest = First;
    Rest.Captured.clear();
    QCOMPARE(CaptureRead(Handle.get(), 3, &TDelivered::Collect, &Rest), 2);
    QCOMPARE(Rest.Captured, (std::vector<uint32_t>{63, 64}));
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.ReceiveCalls; }), 1);
    // Zero left over is what makes the next read ask the driver again.
    QCOMPARE(Handle->Remaining, 0);

    // Everything delivered: the next read receives anew.
    TDelivered Next{Handle->Buffer.get(), 0};
    QCOMPARE(CaptureRead(Handle.get(), 3, &TDelivered::Collect, &Next), 0);
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.ReceiveCalls; }), 2);
    QVERIFY(!First.OutsideSpan && !Rest.OutsideSpan);
    CaptureClose(Handle);
}

// With an 18-byte header, the first record is 18+60 = 78 bytes, padded to 80. The second is 18+30
// = 48 bytes, already a multiple of 4. So the walk must step by the header length from the record
// plus the captured length, rounded up to 4. It must not use the wire length, which is 40, or a
// fixed 20-byte header. Frames sit 18 bytes past their headers, at 18 and 98.
void tst_Pcap::readStepsByWordAlignedRecordLength()
{
    auto Handle = OpenFake();
    QVERIFY(Handle);
    const std::vector<uint8_t> Bytes = TRecordBuilder().Add(60, 60, 0, 18).Add(30, 40, 0, 18).Bytes();
    QCOMPARE(Bytes.size(), size_t(80 + 48));
    FFake->QueueReceive(Bytes);

    TDelivered Delivered{Handle->Buffer.get(), uint32_t(Bytes.size())};
    // With a limit of 0, both records in the receive are delivered.
    QCOMPARE(CaptureRead(Handle.get(), 0, &TDelivered::Collect, &Delivered), 2);
    QCOMPARE(Delivered.Headers, (std::vector<ptrdiff_t>{0, 80}));
    QCOMPARE(Delivered.Frames, (std::vector<ptrdiff_t>{18, 98}));
    CaptureClose(Handle);
}

// With no receive queued, the fake waits the 10 ms read timeout and answers 0 bytes. The read must
// deliver nothing and keep nothing over.
void tst_Pcap::readTimeoutDeliversNothing()
{
    auto Handle = OpenFake();
    QVERIFY(Handle);
    TDelivered Delivered{Handle->Buffer.get(), 0};
    QCOMPARE(CaptureRead(Handle.get(), 0, &TDelivered::Collect, &Delivered), 0);
    QVERIFY(Delivered.Headers.empty());
    QCOMPARE(Handle->Remaining, 0);
    CaptureClose(Handle);
}

// Each row is a bad record and how many bytes short of its end the driver's count falls. The
// record walk must stop at the bad record and deliver only the sound record before it.
void tst_Pcap::readStopsAtCorruptRecord_data()
{
    QTest::addColumn<std::vector<uint8_t>>("Bad");
    // A driver that reports fewer bytes than it wrote.
    QTest::addColumn<int>("Cut");

    // Every bad record carries a 20-byte header and 64 frame bytes, 84 bytes in all, whatever its
    // header claims.
    const std::vector<uint8_t> Frame(64, 0xAB);
    auto Record = [&](uint32_t Captured, uint16_t HeaderLength) {
        std::vector<uint8_t> Bytes = RecordHeader(Captured, Captured, HeaderLength);
        Bytes.insert(Bytes.end(), Frame.begin(), Frame.end());
        return Bytes;
    };
    // Header length 10 is shorter than the 18 bytes that hold the captured, wire and header length
    // fields.
    QTest::newRow("header length below its fields") << Record(10, 10) << 0;
    QTest::newRow("header length zero") << Record(10, 0) << 0;
    QTest::newRow("header length beyond the span") << Record(4, 4000) << 0;
    // With Cut 0 the span ends exactly at the 64th frame byte, so claiming 65 captured bytes runs
    // one byte past it.
    QTest::newRow("captured length beyond the span") << Record(65, 20) << 0;
    // Adding this captured length to any offset wraps a 32-bit sum, so a walk that checks only the
    // sum would be fooled.
    QTest::newRow("captured length at the 32-bit limit") << Record(0xFFFFFFFFu, 20) << 0;
    // The span ends 10 bytes before the frame's end: 144 - 10 = 134, while the frame runs to 144.
    QTest::newRow("span ends inside the frame") << Record(64, 20) << 10;
    // The span is 144 - 76 = 68 bytes, leaving only 8 bytes of the bad record's 20-byte header
    // inside it.
    QTest::newRow("span ends inside the header") << Record(8, 20) << 76;
}

void tst_Pcap::readStopsAtCorruptRecord()
{
    QFETCH(std::vector<uint8_t>, Bad);
    QFETCH(int, Cut);
    auto Handle = OpenFake();
    QVERIFY(Handle);

    // One sound record, then the bad one, then a sound one that must not be reached.
    std::vector<uint8_t> Bytes = TRecordBuilder().Add(40, 40).AddRaw(Bad).Add(40, 40).Bytes();
    // The receive is 60 + 84 + 60 = 204 bytes. Taking off the last record's 60 bytes and Cut gives
    // 144 - Cut. With Cut 0 that is 144, which ends exactly at the end of the bad record.
    const uint32_t Reported = uint32_t(Bytes.size()) - uint32_t(Cut) - 60;
    Bytes.resize(Reported);
    FFake->QueueReceive(Bytes);

    TDelivered Delivered{Handle->Buffer.get(), Reported};
    // Exactly one delivery at offset 0 shows the walk stopped at the bad record, not skipped past
    // it.
    QCOMPARE(CaptureRead(Handle.get(), 0, &TDelivered::Collect, &Delivered), 1);
    QCOMPARE(Delivered.Headers, (std::vector<ptrdiff_t>{0}));
    QVERIFY(!Delivered.OutsideSpan);
    // The bytes after the bad record are dropped, not kept for a later read.
    QCOMPARE(Handle->Remaining, 0);
    CaptureClose(Handle);
}

// The buffer is filled to its last byte with 256 records of 20+980 = 1000 bytes, 256000 in all,
// while the driver reports 300000. All 256 records must be delivered and no frame may end past the
// buffer.
void tst_Pcap::readNeverWalksPastTheBuffer()
{
    auto Handle = OpenFake();
    QVERIFY(Handle);
    // The buffer filled to its last byte with 1000-byte records, while the driver
    // claims more than the buffer holds.
    TRecordBuilder Records;
    for (int I = 0; I < 256; ++I)
        Records.Add(980, 980, uint8_t(I));
    // Ties the record count to the handle's buffer size, 256000 as openRunsTheStepsInOrder also
    // checks.
    QCOMPARE(Records.Bytes().size(), size_t(Handle->BufferSize));
    FFake->Edit([&](TFakeScript &S) {
        S.Receives.push_back(Records.Bytes());
        S.BytesReceivedOverride = 300000;
    });

    TDelivered Delivered{Handle->Buffer.get(), uint32_t(Handle->BufferSize)};
    QCOMPARE(CaptureRead(Handle.get(), 0, &TDelivered::Collect, &Delivered), 256);
    QVERIFY(!Delivered.OutsideSpan);
    CaptureClose(Handle);
}

// A failed receive makes the read return -1 with error text but leaves the handle open for the
// next read. A later read with the driver unbound fails too, with the load error.
void tst_Pcap::readFailureLeavesHandleUsable()
{
    auto Handle = OpenFake();
    QVERIFY(Handle);
    FFake->Edit([](TFakeScript &S) { S.Failing = {"PacketReceivePacket"}; });
    TDelivered Delivered{Handle->Buffer.get(), 0};
    QCOMPARE(CaptureRead(Handle.get(), 0, &TDelivered::Collect, &Delivered), -1);
    // The expected text must match CaptureRead's message character for character.
    QCOMPARE(Handle->ErrorText, QStringLiteral("Read Error: PacketRecievePacket failed"));

    FFake->Edit([](TFakeScript &S) {
        S.Failing.clear();
        S.Receives.push_back(TRecordBuilder().Add(60, 60).Bytes());
    });
    // One record of a 20-byte header and 60 frame bytes is 80 bytes.
    Delivered.SpanEnd = 80;
    QCOMPARE(CaptureRead(Handle.get(), 0, &TDelivered::Collect, &Delivered), 1);

    // Without the driver the read fails too, and says why.
    FDrivers.Use("/nonexistent/libzorvpacket.so");
    QCOMPARE(CaptureRead(Handle.get(), 0, &TDelivered::Collect, &Delivered), -1);
    QCOMPARE(Handle->ErrorText, QStringLiteral("Cannot load packet.dll"));
    // Points the loader back at the fake so that CaptureClose can release the adapter. The count
    // is then read from the state FFake still points at.
    SetPacketDriverPath(FAKE_DRIVER);
    CaptureClose(Handle);
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.OpenAdapters; }), 0);
}

// Asks for snap length 68 while the driver reports 96 in force, so the handle must take the
// driver's value. On success, Error and SystemError are left as they were.
void tst_Pcap::openRunsTheStepsInOrder()
{
    FFake->Edit([](TFakeScript &S) { S.SnapLenInForce = 96; });
    QString Error = QStringLiteral("untouched");
    int SystemError = -7;
    auto Handle = CaptureOpen(QStringLiteral("eth1"), 68, true, Error, &SystemError);
    QVERIFY(Handle);
    QCOMPARE(Error, QStringLiteral("untouched"));
    QCOMPARE(SystemError, -7);
    QCOMPARE(Handle->SnapLen, 96);
    QCOMPARE(Handle->BufferSize, 256000);
    QCOMPARE(Handle->Remaining, 0);
    QVERIFY(Handle->Adapter);
    QVERIFY(Handle->Packet);

    const TFakeScript Seen = FFake->Read([](const TFakeScript &S) { return S; });
    // The exact order of driver calls for a successful open; receives are not recorded in Calls.
    QCOMPARE(Seen.Calls, (std::vector<std::string>{"PacketOpenAdapter", "PacketSetHwFilter", "PacketGetNetType",
                                                   "PacketSetSnapLen", "PacketAllocatePacket", "PacketInitPacket",
                                                   "PacketSetBuff"}));
    QCOMPARE(Seen.LastOpenName, std::string("eth1"));
    // Promiscuous opening must set filter 0x20; the second open below expects 0x01 for directed
    // mode.
    QCOMPARE(Seen.LastFilter, uint32_t(0x20));
    QCOMPARE(Seen.LastSnapLen, 68);
    // The packet object is initialised with the handle's buffer size, while PacketSetBuff gets the
    // larger 1000000-byte driver buffer.
    QCOMPARE(Seen.LastInitLength, uint32_t(256000));
    QCOMPARE(Seen.LastBuff, 1000000);
    CaptureClose(Handle);

    // Directed mode when not promiscuous.
    Handle = CaptureOpen(QStringLiteral("eth1"), 68, false, Error);
    QVERIFY(Handle);
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.LastFilter; }), uint32_t(0x01));
    CaptureClose(Handle);
}

// The link type follows the medium's low byte and, for medium 0, the speed. At medium 0, 100
// Mbit/s gives 100, 10 Mbit/s gives 1, and any other speed, 0 included, gives 101. Medium 3 gives
// 101 and medium 1 gives 1. 0x300 keeps only its low byte, 0, so it behaves as medium 0 at 100
// Mbit/s.
void tst_Pcap::openLinkType_data()
{
    QTest::addColumn<uint32_t>("Medium");
    QTest::addColumn<uint32_t>("Speed");
    QTest::addColumn<int>("LinkType");
    QTest::newRow("Ethernet 100 Mbit/s") << 0u << 100000000u << 100;
    QTest::newRow("Ethernet 10 Mbit/s") << 0u << 10000000u << 1;
    QTest::newRow("Ethernet 1 Gbit/s") << 0u << 1000000000u << 101;
    QTest::newRow("Ethernet speed unknown") << 0u << 0u << 101;
    QTest::newRow("WAN") << 3u << 100000000u << 101;
    QTest::newRow("other medium") << 1u << 100000000u << 1;
    QTest::newRow("only the medium's low byte counts") << 0x300u << 100000000u << 100;
}

void tst_Pcap::openLinkType()
{
    QFETCH(uint32_t, Medium);
    QFETCH(uint32_t, Speed);
    QFETCH(int, LinkType);
    FFake->Edit([&](TFakeScript &S) { S.NetType = ZorvNetType{Medium, Speed}; });
    auto Handle = OpenFake();
    QVERIFY(Handle);
    QCOMPARE(Handle->LinkType, LinkType);
    CaptureClose(Handle);
}

// Each row names the entry point that fails, the open mode, the expected error text, and the last
// calls the driver must see. What was acquired is released in reverse order. A failed open closes
// nothing, and a failed PacketSetBuff frees the packet before closing the adapter.
void tst_Pcap::openFailureReleasesWhatWasAcquired_data()
{
    QTest::addColumn<QString>("Failing");
    QTest::addColumn<bool>("Promiscuous");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<std::vector<std::string>>("Tail");

    using Calls = std::vector<std::string>;
    QTest::newRow("open") << "PacketOpenAdapter" << true << "Cannot Open Adapter \"eth0\""
                          << Calls{"PacketOpenAdapter"};
    QTest::newRow("promiscuous filter") << "PacketSetHwFilter" << true
                                        << "Cannot set Device Filter to Promiscuous mode"
                                        << Calls{"PacketSetHwFilter", "PacketCloseAdapter"};
    QTest::newRow("directed filter") << "PacketSetHwFilter" << false << "Cannot set Device Filter to Directed mode"
                                     << Calls{"PacketSetHwFilter", "PacketCloseAdapter"};
    QTest::newRow("net type") << "PacketGetNetType" << true << "Cannot determine network type and speed"
                              << Calls{"PacketGetNetType", "PacketCloseAdapter"};
    QTest::newRow("packet object") << "PacketAllocatePacket" << true << "Cannot allocate Global Packet Object"
                                   << Calls{"PacketAllocatePacket", "PacketCloseAdapter"};
    QTest::newRow("driver buffer") << "PacketSetBuff" << true << "Not enough memory to allocate Driver buffer"
                                   << Calls{"PacketSetBuff", "PacketFreePacket", "PacketCloseAdapter"};
}

void tst_Pcap::openFailureReleasesWhatWasAcquired()
{
    QFETCH(QString, Failing);
    QFETCH(bool, Promiscuous);
    QFETCH(QString, Text);
    QFETCH(std::vector<std::string>, Tail);
    FFake->Edit([&](TFakeScript &S) {
        // Only the named entry point fails; every earlier step of the open succeeds.
        S.Failing = {Failing.toStdString()};
        S.SystemError = EPERM;
    });

    QString Error;
    int SystemError = 0;
    auto Handle = CaptureOpen(QStringLiteral("eth0"), 68, Promiscuous, Error, &SystemError);
    QVERIFY(!Handle);
    QCOMPARE(Error, Text);
    // Taken at the failing call, before the release calls clear it.
    QCOMPARE(SystemError, EPERM);

    const TFakeScript Seen = FFake->Read([](const TFakeScript &S) { return S; });
    // Both counts at 0 show that each adapter and packet the failed open acquired was released.
    QCOMPARE(Seen.OpenAdapters, 0);
    QCOMPARE(Seen.LivePackets, 0);
    // Checked first so that taking the last Tail.size() calls never starts before the beginning of
    // Calls.
    QVERIFY(Seen.Calls.size() >= Tail.size());
    QCOMPARE(std::vector<std::string>(Seen.Calls.end() - ptrdiff_t(Tail.size()), Seen.Calls.end()), Tail);
}

// The minimal variant lacks the optional entry points. Without the snap length call, the handle
// keeps the 68 that was asked for.
void tst_Pcap::openWithoutSnapLenEntryKeepsRequestedSnapLen()
{
    FFake = FDrivers.Use(FAKE_DRIVER_MINIMAL);
    QVERIFY(FFake);
    QString Error;
    int SystemError = 0;
    auto Handle = CaptureOpen(QStringLiteral("eth0"), 68, true, Error, &SystemError);
    QVERIFY(Handle);
    QCOMPARE(Handle->SnapLen, 68);
    CaptureClose(Handle);

    // Nor does it tell a system error.
    FFake->Edit([](TFakeScript &S) {
        S.Failing = {"PacketOpenAdapter"};
        S.SystemError = EPERM;
    });
    QVERIFY(!CaptureOpen(QStringLiteral("eth0"), 68, true, Error, &SystemError));
    // Although the script sets EPERM, SystemError stays 0 with this variant.
    QCOMPARE(SystemError, 0);
}

void tst_Pcap::openCutsLongNamesAtCharacterBoundary()
{
    // 2046 ASCII bytes and a two-byte character: the character does not fit whole.
    const QString Name = QString(2046, QLatin1Char('a')) + QChar(0x0436);
    QString Error;
    auto Handle = CaptureOpen(Name, 68, true, Error);
    QVERIFY(Handle);
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.LastOpenName; }), std::string(2046, 'a'));
    CaptureClose(Handle);

    // 2045 bytes plus the two-byte character make 2047 bytes, which fit, so the name reaches the
    // driver whole. The 2048-byte name above loses the whole character rather than half of it.
    const QString Fits = QString(2045, QLatin1Char('a')) + QChar(0x0436);
    Handle = CaptureOpen(Fits, 68, true, Error);
    QVERIFY(Handle);
    QCOMPARE(QString::fromStdString(FFake->Read([](const TFakeScript &S) { return S.LastOpenName; })), Fits);
    CaptureClose(Handle);
}

// CaptureClose takes the handle by reference and leaves it null, and the driver's counts drop to
// 0.
void tst_Pcap::closeReleasesEverything()
{
    auto Handle = OpenFake();
    QVERIFY(Handle);
    CaptureClose(Handle);
    QVERIFY(!Handle);
    const TFakeScript Seen = FFake->Read([](const TFakeScript &S) { return S; });
    QCOMPARE(Seen.OpenAdapters, 0);
    QCOMPARE(Seen.LivePackets, 0);

    // Closing nothing does nothing.
    const size_t CallsBefore = Seen.Calls.size();
    // Closing a null handle must add no driver calls.
    CaptureClose(Handle);
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.Calls.size(); }), CallsBefore);
}

// The driver path points into an empty temporary directory. Binding fails, and every operation
// must report the load error and give an empty or zero result. Copying the fake library into place
// afterwards makes the next operation bind it, so a failed load is retried rather than remembered.
void tst_Pcap::missingDriverFailsEveryOperationAndIsRetried()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("libzorvpacket.so"));
    SetPacketDriverPath(Path.toStdString());

    const QString Missing = QStringLiteral("Cannot load packet.dll");
    QVERIFY(!LoadPacketDriver());
    QString Error;
    QVERIFY(!CaptureOpen(QStringLiteral("eth0"), 68, true, Error));
    QCOMPARE(Error, Missing);

    QStringList Names{QStringLiteral("stale")};
    QStringList Descriptions;
    Error.clear();
    QCOMPARE(CaptureAdapterList(&Names, &Descriptions, Error), 0);
    QCOMPARE(Error, Missing);

    Error.clear();
    QCOMPARE(CaptureDefaultAdapter(Error), QString());
    QCOMPARE(Error, Missing);

    IPAddrArray Addresses, Netmasks, Broadcasts;
    Error.clear();
    QCOMPARE(CaptureAdapterAddresses(QStringLiteral("eth0"), Addresses, Netmasks, Broadcasts, Error), 0);
    QCOMPARE(Error, Missing);

    uint8_t Mac[6] = {1, 2, 3, 4, 5, 6};
    Error.clear();
    // Even with a null handle, the MAC buffer is zeroed when the driver cannot be loaded.
    CaptureAdapterMAC(nullptr, Error, Mac);
    QCOMPARE(Error, Missing);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(Mac), 6), QByteArray(6, '\0'));
    QVERIFY(!IsOldNtDriver());

    // The library appears: the next operation binds it.
    QVERIFY(QFile::copy(QStringLiteral(FAKE_DRIVER), Path));
    // Error was left holding the load error, so the empty text here shows the retried bind
    // succeeded.
    QCOMPARE(CaptureAdapterList(&Names, &Descriptions, Error), 0);
    QCOMPARE(Error, QString());
    QVERIFY(LoadPacketDriver());
}

// The variant lacks a required entry point. Use still returns its state, but the loader refuses to
// bind it, and operations report the load error.
void tst_Pcap::driverWithoutRequiredEntryIsNotBound()
{
    QVERIFY(FDrivers.Use(FAKE_DRIVER_NOSEND));
    QVERIFY(!LoadPacketDriver());
    QString Error;
    QStringList Names, Descriptions;
    QCOMPARE(CaptureAdapterList(&Names, &Descriptions, Error), 0);
    QCOMPARE(Error, QStringLiteral("Cannot load packet.dll"));
}

// A version counts as old only on the NT family and only for 2.x or 3.0 with more text after it. A
// bare "3.0" is too short to tell and reads as not old.
void tst_Pcap::isOldNtDriver_data()
{
    QTest::addColumn<QString>("Version");
    QTest::addColumn<bool>("NtFamily");
    QTest::addColumn<bool>("Old");
    QTest::newRow("2.x on NT") << "2.0.2" << true << true;
    QTest::newRow("3.0 on NT") << "3.0 alpha" << true << true;
    QTest::newRow("3.1 on NT") << "3.1.0" << true << false;
    QTest::newRow("4.x on NT") << "4.1.0" << true << false;
    QTest::newRow("too short to tell") << "3.0" << true << false;
    QTest::newRow("2.x elsewhere") << "2.0.2" << false << false;
}

void tst_Pcap::isOldNtDriver()
{
    QFETCH(QString, Version);
    QFETCH(bool, NtFamily);
    QFETCH(bool, Old);
    FFake->Edit([&](TFakeScript &S) { S.Version = Version.toStdString(); });
    // Before the family test is set, this system never counts as old, whatever the version.
    QVERIFY(!IsOldNtDriver()); // this system is not of that family
    SetOsFamilyTest(NtFamily ? &AlwaysNtFamily : nullptr);
    QCOMPARE(IsOldNtDriver(), Old);
    SetOsFamilyTest(nullptr);
}

// AdapterNameBytes builds the driver's name buffer; its last argument selects UTF-16 names. With
// version 3.0.1, the OS family switch alone decides whether the names are read as UTF-16. Names
// and descriptions are trimmed, leading control bytes included. Descriptions are capped at the
// number of names.
void tst_Pcap::adapterList_data()
{
    QTest::addColumn<std::vector<uint8_t>>("Buffer");
    QTest::addColumn<bool>("OldDriver");
    QTest::addColumn<QStringList>("Names");
    QTest::addColumn<QStringList>("Descriptions");

    const QStringList Two{"eth0", "wlan0"};
    const QStringList TwoDescriptions{"eth0: Intel I211", "wlan0: Wireless"};
    QTest::newRow("8-bit") << AdapterNameBytes(Two, TwoDescriptions, false) << false << Two << TwoDescriptions;
    QTest::newRow("UTF-16 names of the old driver")
        << AdapterNameBytes(Two, TwoDescriptions, true) << true << Two << TwoDescriptions;
    QTest::newRow("trimmed at both ends")
        << AdapterNameBytes({" eth0\t", "\x01wlan0  "}, {"  eth0: Intel I211\r\n", "wlan0: Wireless "}, false)
        << false << Two << TwoDescriptions;
    QTest::newRow("fewer descriptions than names")
        << AdapterNameBytes(Two, {"eth0: Intel I211"}, false) << false << Two << QStringList{"eth0: Intel I211"};
    QTest::newRow("more descriptions than names")
        << AdapterNameBytes({"eth0"}, TwoDescriptions, false) << false << QStringList{"eth0"}
        << QStringList{"eth0: Intel I211"};
    QTest::newRow("UTF-8 text") << AdapterNameBytes({"eth0"}, {"eth0: Сетевая карта"}, false) << false
                                << QStringList{"eth0"} << QStringList{"eth0: Сетевая карта"};
    QTest::newRow("no adapters") << AdapterNameBytes({}, {}, false) << false << QStringList() << QStringList();
    // A name without a terminator runs to the buffer's end and no further.
    QTest::newRow("unterminated") << std::vector<uint8_t>(4096, 'a') << false << QStringList{QString(4096, 'a')}
                                  << QStringList();
    // 4096 bytes of 'a' read as UTF-16 give 2048 code units of 0x6161, and nothing past the
    // buffer's end.
    QTest::newRow("unterminated UTF-16") << std::vector<uint8_t>(4096, 'a') << true
                                         << QStringList{QString(2048, QChar(0x6161))} << QStringList();
}

void tst_Pcap::adapterList()
{
    QFETCH(std::vector<uint8_t>, Buffer);
    QFETCH(bool, OldDriver);
    QFETCH(QStringList, Names);
    QFETCH(QStringList, Descriptions);
    FFake->Edit([&](TFakeScript &S) {
        S.AdapterNames = Buffer;
        S.Version = "3.0.1";
    });
    SetOsFamilyTest(OldDriver ? &AlwaysNtFamily : nullptr);

    // Stale entries and stale text must be replaced on success, not added to.
    QStringList GotNames{QStringLiteral("stale")};
    QStringList GotDescriptions{QStringLiteral("stale")};
    QString Error = QStringLiteral("stale");
    QCOMPARE(CaptureAdapterList(&GotNames, &GotDescriptions, Error), int(Names.size()));
    QCOMPARE(Error, QString());
    QCOMPARE(GotNames, Names);
    QCOMPARE(GotDescriptions, Descriptions);
    // The list is always fetched with a 4096-byte buffer, which is also why the unterminated rows
    // are 4096 bytes long.
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.LastAdapterNamesSize; }), uint32_t(4096));
    SetOsFamilyTest(nullptr);
}

// A null list gives 0 and its own text before the driver is asked. A failing driver gives 0 and
// empties both lists.
void tst_Pcap::adapterListErrors()
{
    QString Error;
    QStringList Names{QStringLiteral("stale")};
    QCOMPARE(CaptureAdapterList(&Names, nullptr, Error), 0);
    QCOMPARE(Error, QStringLiteral("String List not intialised"));
    QCOMPARE(CaptureAdapterList(nullptr, &Names, Error), 0);
    QCOMPARE(Error, QStringLiteral("String List not intialised"));

    FFake->Edit([](TFakeScript &S) {
        S.AdapterNames = AdapterNameBytes({"eth0"}, {"eth0: Intel"}, false);
        S.Failing = {"PacketGetAdapterNames"};
    });
    QStringList Descriptions{QStringLiteral("stale")};
    QCOMPARE(CaptureAdapterList(&Names, &Descriptions, Error), 0);
    QCOMPARE(Error, QStringLiteral("Failed to get adaptor names"));
    QVERIFY(Names.isEmpty());
    QVERIFY(Descriptions.isEmpty());
}

// The default adapter is the first name, cut at its first blank when the names are 8-bit and left
// whole in UTF-16. With version 2.0.0, the OS family switch picks the form. No adapters or a
// failing driver give an empty name, and Error is left untouched in every row.
void tst_Pcap::defaultAdapter_data()
{
    QTest::addColumn<std::vector<uint8_t>>("Buffer");
    QTest::addColumn<bool>("OldDriver");
    QTest::addColumn<bool>("Fails");
    QTest::addColumn<QString>("Name");

    QTest::newRow("first name") << AdapterNameBytes({"eth0", "wlan0"}, {}, false) << false << false << "eth0";
    QTest::newRow("cut at a blank") << AdapterNameBytes({"eth0 extra", "wlan0"}, {}, false) << false << false
                                    << "eth0";
    QTest::newRow("UTF-16 name, not cut") << AdapterNameBytes({"eth0 extra"}, {}, true) << true << false
                                          << "eth0 extra";
    QTest::newRow("no adapters") << AdapterNameBytes({}, {}, false) << false << false << "";
    QTest::newRow("driver fails") << AdapterNameBytes({"eth0"}, {}, false) << false << true << "";
}

void tst_Pcap::defaultAdapter()
{
    QFETCH(std::vector<uint8_t>, Buffer);
    QFETCH(bool, OldDriver);
    QFETCH(bool, Fails);
    QFETCH(QString, Name);
    FFake->Edit([&](TFakeScript &S) {
        S.AdapterNames = Buffer;
        S.Version = "2.0.0";
        if (Fails)
            S.Failing = {"PacketGetAdapterNames"};
    });
    SetOsFamilyTest(OldDriver ? &AlwaysNtFamily : nullptr);
    QString Error = QStringLiteral("untouched");
    QCOMPARE(CaptureDefaultAdapter(Error), Name);
    QCOMPARE(Error, QStringLiteral("untouched"));
    // The default adapter is fetched with a 1024-byte buffer, unlike the list's 4096.
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.LastAdapterNamesSize; }), uint32_t(1024));
    SetOsFamilyTest(nullptr);
}

// Count is what the driver reports; the result is capped at the room for 10 entries, and a
// negative count gives 0. The old driver on the NT family packs 48-byte entries instead of 384.
void tst_Pcap::adapterAddresses_data()
{
    QTest::addColumn<bool>("OldDriver");
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("Expected");
    QTest::newRow("one entry") << false << 1 << 1;
    QTest::newRow("three entries") << false << 3 << 3;
    QTest::newRow("old driver's 48-byte entries") << true << 3 << 3;
    QTest::newRow("no entries") << false << 0 << 0;
    QTest::newRow("more than there is room for") << false << 12 << 10;
    QTest::newRow("negative count") << false << -1 << 0;
}

void tst_Pcap::adapterAddresses()
{
    QFETCH(bool, OldDriver);
    QFETCH(int, Count);
    QFETCH(int, Expected);

    // Entry i: address 10.0.i.1, netmask 255.255.255.i, broadcast 10.0.i.255.
    const int EntrySize = OldDriver ? 48 : 384;
    // Each entry holds three equal blocks: address, netmask and broadcast, each 4 bytes into its
    // block. That is 16-byte blocks for the old driver and 128-byte blocks otherwise.
    const int BlockSize = EntrySize / 3;
    // 3840 bytes is room for 10 entries of the larger 384-byte size.
    QByteArray Entries(3840, '\0');
    for (int I = 0; I < 10; ++I) {
        const uint8_t N = uint8_t(I);
        Entries.replace(I * EntrySize + 4, 4, NetInfoAddress(10, 0, N, 1));
        Entries.replace(I * EntrySize + BlockSize + 4, 4, NetInfoAddress(255, 255, 255, N));
        Entries.replace(I * EntrySize + 2 * BlockSize + 4, 4, NetInfoAddress(10, 0, N, 255));
    }
    FFake->Edit([&](TFakeScript &S) {
        S.NetInfo.assign(Entries.begin(), Entries.end());
        S.NetInfoCount = Count;
        S.Version = "2.0.0";
    });
    SetOsFamilyTest(OldDriver ? &AlwaysNtFamily : nullptr);

    // The arrays start with stale values, which must be replaced so that each ends with exactly
    // Expected entries.
    IPAddrArray Addresses{7, 7}, Netmasks, Broadcasts;
    QString Error = QStringLiteral("stale");
    QCOMPARE(CaptureAdapterAddresses(QStringLiteral("eth3"), Addresses, Netmasks, Broadcasts, Error), Expected);
    QCOMPARE(Error, QString());
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.LastNetInfoName; }), std::string("eth3"));
    QCOMPARE(Addresses.size(), size_t(Expected));
    QCOMPARE(Netmasks.size(), size_t(Expected));
    QCOMPARE(Broadcasts.size(), size_t(Expected));
    for (int I = 0; I < Expected; ++I) {
        // First octet in the lowest byte.
        QCOMPARE(Addresses[size_t(I)], 0x0100000Au | uint32_t(I) << 16);
        QCOMPARE(Netmasks[size_t(I)], 0x00FFFFFFu | uint32_t(I) << 24);
        QCOMPARE(Broadcasts[size_t(I)], 0xFF00000Au | uint32_t(I) << 16);
    }
    SetOsFamilyTest(nullptr);
}

// A failing query gives 0 and the error text. A driver without the query gives 0, clears Error and
// leaves the arrays as they were.
void tst_Pcap::adapterAddressesErrors()
{
    FFake->Edit([](TFakeScript &S) { S.Failing = {"PacketGetNetInfoEx"}; });
    IPAddrArray Addresses{7}, Netmasks{7}, Broadcasts{7};
    QString Error;
    QCOMPARE(CaptureAdapterAddresses(QStringLiteral("eth0"), Addresses, Netmasks, Broadcasts, Error), 0);
    QCOMPARE(Error, QStringLiteral("Failed to get adaptor names"));

    // A driver without the address query: nothing, no text, arrays untouched.
    QVERIFY(FDrivers.Use(FAKE_DRIVER_MINIMAL));
    Error = QStringLiteral("stale");
    QCOMPARE(CaptureAdapterAddresses(QStringLiteral("eth0"), Addresses, Netmasks, Broadcasts, Error), 0);
    QCOMPARE(Error, QString());
    QCOMPARE(Addresses, IPAddrArray{7});
    QCOMPARE(Broadcasts, IPAddrArray{7});
}

// The MAC is fetched with a query request, not a set (LastRequestSet 0), for OID 0x01010102 with a
// 6-byte length. When the request fails, the buffer is zeroed and the error text is set.
void tst_Pcap::adapterMAC()
{
    auto Handle = OpenFake();
    QVERIFY(Handle);
    const uint8_t Expected[6] = {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC};
    FFake->Edit([&](TFakeScript &S) { std::memcpy(S.Mac, Expected, 6); });

    uint8_t Mac[6] = {};
    QString Error = QStringLiteral("stale");
    CaptureAdapterMAC(Handle.get(), Error, Mac);
    QCOMPARE(Error, QString());
    QCOMPARE(QByteArray(reinterpret_cast<char *>(Mac), 6), QByteArray(reinterpret_cast<const char *>(Expected), 6));
    const TFakeScript Seen = FFake->Read([](const TFakeScript &S) { return S; });
    QCOMPARE(Seen.LastOid, uint32_t(0x01010102));
    QCOMPARE(Seen.LastOidLength, uint32_t(6));
    QCOMPARE(Seen.LastRequestSet, 0);

    FFake->Edit([](TFakeScript &S) { S.Failing = {"PacketRequest"}; });
    CaptureAdapterMAC(Handle.get(), Error, Mac);
    QCOMPARE(Error, QStringLiteral("Failed to get adaptor MAC"));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(Mac), 6), QByteArray(6, '\0'));
    CaptureClose(Handle);
}

// Runs each private slot as a test under a QCoreApplication. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_Pcap)
#include "tst_Pcap.moc"
