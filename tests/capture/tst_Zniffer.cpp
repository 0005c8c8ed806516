/*
 * Tests the TZniffer capture engine against a scripted fake packet driver. init points
 * TFakeDrivers at the fake, gives it three listed adapters and empties the shared frame log.
 * cleanup then checks after every test that no adapter or packet object is still open. Each test
 * builds an engine with MakeEngine and usually runs SelectAdapter, then Start, then Stop. Receive
 * buffers are queued on the fake and reach OnFrame on the engine's reader thread, so the test
 * thread waits for them with QTRY macros, which also run its event loop. Failures are forced by
 * naming driver calls in the fake's Failing list.
 */
#include "capture/Zniffer.h"
#include "tests/capture/FakeDriverFixture.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace {

// Frames as OnFrame saw them, filled on the reader thread.
struct TFrameLog
{
    // Guards all four vectors, because the handler appends on the reader thread while the test
    // thread calls Count or reads the log.
    std::mutex Lock;
    // The four vectors run in parallel: entry i of each describes the i-th call of the handler.
    std::vector<QByteArray> Frames;
    std::vector<uint16_t> Lengths;
    std::vector<uint32_t> Captured;
    std::vector<Qt::HANDLE> Threads;

    TFrameEvent Handler()
    {
        // The lambda captures this, so the log must outlive any engine that holds the handler; as
        // a member of the test object it does.
        return [this](const uint8_t *Frame, uint16_t Length, uint32_t CapturedBytes) {
            std::lock_guard Guard(Lock);
            // Copies CapturedBytes bytes, not Length: Length is the reported wire length and can
            // exceed what is present (100 reported, 68 captured).
            Frames.emplace_back(reinterpret_cast<const char *>(Frame), qsizetype(CapturedBytes));
            Lengths.push_back(Length);
            Captured.push_back(CapturedBytes);
            // Recording the thread id lets a test check that every call comes from one thread and
            // that it is not the test thread.
            Threads.push_back(QThread::currentThreadId());
        };
    }
    size_t Count()
    {
        std::lock_guard Guard(Lock);
        return Frames.size();
    }
};

// Paired by position with Descriptions: entry i of each is adapter i, and adapter indexes in the
// tests refer to this order.
const QStringList Names{"eth0", "eth1", "wlan0"};
const QStringList Descriptions{"eth0: Intel I211", "eth1: Realtek RTL8111", "wlan0: Wireless"};

} // namespace

class tst_Zniffer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Creation and the adapter lists.
    void creationListsAdapters();
    void creationKeepsListingError();
    void defaultAdapter_data();
    void defaultAdapter();
    void selectedAdapterTexts();

    // Selection.
    void selectAdapter_data();
    void selectAdapter();
    void selectAdapterByDescription_data();
    void selectAdapterByDescription();

    // Starting and stopping.
    void startRefuses_data();
    void startRefuses();
    void startFailureKeepsOpenText();
    void startOpensPromiscuousWithTimeout();
    void stopWhileIdle();
    void stopEndsReaderAndReleasesAdapter();
    void destructionStopsCapture();

    // The frame path.
    void framesReachOnFrameInOrderOnTheReaderThread();
    void snapLengthLimitsCapturedBytes_data();
    void snapLengthLimitsCapturedBytes();
    void failingReadsNeitherSpinNorEndTheReader();
    void exceptionInOnFrameEndsReader();
    void stopBeforeEndNotificationRan();

    // Queries and sending.
    void queriesBeforeStart();
    void queriesWhileCapturing();

private:
    std::unique_ptr<TZniffer> MakeEngine(bool WithHandler = true);

    TFakeDrivers FDrivers;
    TFakeDriverState *FFake = nullptr;
    TFrameLog FLog;
};

void tst_Zniffer::init()
{
    // Use yields the fake's state, or null if the driver is not available; QVERIFY then ends init
    // and the test is skipped as failed.
    FFake = FDrivers.Use(FAKE_DRIVER);
    QVERIFY(FFake);
    // Every test starts from these three adapters unless it scripts its own list before making an
    // engine.
    FFake->Edit([](TFakeScript &S) { S.AdapterNames = AdapterNameBytes(Names, Descriptions, false); });
    // FLog is one object shared by all tests, so it is emptied under its lock before each one.
    std::lock_guard Guard(FLog.Lock);
    FLog.Frames.clear();
    FLog.Lengths.clear();
    FLog.Captured.clear();
    FLog.Threads.clear();
}

// Runs after every test function and every data row, so each test must Stop or destroy its engine
// before returning.
void tst_Zniffer::cleanup()
{
    // Every test leaves the driver as it found it: no adapter open, no packet object.
    const auto Live = FFake->Read([](const TFakeScript &S) { return std::make_pair(S.OpenAdapters, S.LivePackets); });
    QCOMPARE(Live, std::make_pair(0, 0));
}

// With WithHandler false, OnFrame stays empty and Start refuses with the missing-callback text.
std::unique_ptr<TZniffer> tst_Zniffer::MakeEngine(bool WithHandler)
{
    auto Engine = std::make_unique<TZniffer>();
    if (WithHandler)
        Engine->OnFrame = FLog.Handler();
    return Engine;
}

void tst_Zniffer::creationListsAdapters()
{
    auto Engine = MakeEngine();
    QCOMPARE(Engine->AdapterNames(), Names);
    QCOMPARE(Engine->AdapterDescriptions(), Descriptions);
    QCOMPARE(Engine->AdapterIndex(), -1);
    QVERIFY(!Engine->Active());
    QCOMPARE(Engine->LastError(), QString());
    QCOMPARE(Engine->LastSystemError(), 0);
}

// Adapters are listed only in the constructor: the failure text stays and the list stays empty
// even after the driver recovers.
void tst_Zniffer::creationKeepsListingError()
{
    FFake->Edit([](TFakeScript &S) { S.Failing = {"PacketGetAdapterNames"}; });
    auto Engine = MakeEngine();
    QCOMPARE(Engine->LastError(), QStringLiteral("Failed to get adaptor names"));
    QVERIFY(Engine->AdapterNames().isEmpty());
    QCOMPARE(Engine->DefaultAdapterName(), QString());
    QCOMPARE(Engine->DefaultAdapterDescription(), QString());

    // Listed once only: a driver that recovers later changes nothing.
    FFake->Edit([](TFakeScript &S) { S.Failing.clear(); });
    // Index 0 is beyond an empty list, so the selection stays at -1.
    Engine->SelectAdapter(0);
    QCOMPARE(Engine->AdapterIndex(), -1);
    QVERIFY(Engine->AdapterNames().isEmpty());
}

// The default adapter is the first listed entry, paired with the description at the same position,
// or an empty text when there is none.
void tst_Zniffer::defaultAdapter_data()
{
    QTest::addColumn<QStringList>("ListedNames");
    QTest::addColumn<QStringList>("ListedDescriptions");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Description");
    QTest::newRow("first listed") << Names << Descriptions << "eth0" << "eth0: Intel I211";
    QTest::newRow("found without regard to case")
        << QStringList{"ETH0", "eth1"} << QStringList{"first", "second"} << "ETH0" << "first";
    QTest::newRow("no description for it") << Names << QStringList() << "eth0" << "";
    QTest::newRow("no adapters") << QStringList() << QStringList() << "" << "";
}

// Scripts the listing before the engine exists, because the constructor is what reads it; asking
// for the default must not select anything.
void tst_Zniffer::defaultAdapter()
{
    QFETCH(QStringList, ListedNames);
    QFETCH(QStringList, ListedDescriptions);
    QFETCH(QString, Name);
    QFETCH(QString, Description);
    FFake->Edit([&](TFakeScript &S) { S.AdapterNames = AdapterNameBytes(ListedNames, ListedDescriptions, false); });
    auto Engine = MakeEngine();
    QCOMPARE(Engine->DefaultAdapterName(), Name);
    QCOMPARE(Engine->DefaultAdapterDescription(), Description);
    QCOMPARE(Engine->AdapterIndex(), -1);
}

// Names and descriptions come back cut to 255 characters: a 300-character text yields its first
// 255.
void tst_Zniffer::selectedAdapterTexts()
{
    const QString Long(300, QLatin1Char('d'));
    FFake->Edit([&](TFakeScript &S) {
        S.AdapterNames = AdapterNameBytes({"eth0", QString(300, QLatin1Char('n'))}, {Long}, false);
    });
    auto Engine = MakeEngine();
    QCOMPARE(Engine->SelectedAdapterName(), QString());
    QCOMPARE(Engine->SelectedAdapterDescription(), QString());
    Engine->SelectAdapter(0);
    QCOMPARE(Engine->SelectedAdapterName(), QStringLiteral("eth0"));
    QCOMPARE(Engine->SelectedAdapterDescription(), Long.left(255));
    // The second adapter has no description.
    Engine->SelectAdapter(1);
    QCOMPARE(Engine->SelectedAdapterName(), QString(255, QLatin1Char('n')));
    QCOMPARE(Engine->SelectedAdapterDescription(), QString());
}

// Each row starts capturing on adapter 0 and then selects Index. Index 5 lies beyond the three
// adapters and is ignored, so capture goes on. Selecting 0 again changes nothing. Index 2 or any
// negative value changes the selection and ends capture; every negative becomes -1.
void tst_Zniffer::selectAdapter_data()
{
    QTest::addColumn<int>("Index");
    QTest::addColumn<int>("ExpectedIndex");
    QTest::addColumn<bool>("StillCapturing");
    QTest::newRow("beyond the list") << 5 << 0 << true;
    QTest::newRow("the one selected") << 0 << 0 << true;
    QTest::newRow("another one") << 2 << 2 << false;
    QTest::newRow("none") << -1 << -1 << false;
    QTest::newRow("any negative is none") << -7 << -1 << false;
}

void tst_Zniffer::selectAdapter()
{
    QFETCH(int, Index);
    QFETCH(int, ExpectedIndex);
    QFETCH(bool, StillCapturing);
    auto Engine = MakeEngine();
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(68, 10));

    Engine->SelectAdapter(Index);
    QCOMPARE(Engine->AdapterIndex(), ExpectedIndex);
    QCOMPARE(Engine->Active(), StillCapturing);
    // The fake's open-adapter count shows that ending capture through a selection also closes the
    // adapter.
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.OpenAdapters; }), StillCapturing ? 1 : 0);
    // Stop returns true whether or not capture is still running.
    QVERIFY(Engine->Stop());
}

// Descriptions are matched without regard to case. A text naming the adapter already selected
// leaves capture running, and a text matching nothing selects none.
void tst_Zniffer::selectAdapterByDescription_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<int>("ExpectedIndex");
    QTest::addColumn<bool>("StillCapturing");
    QTest::newRow("the one selected") << "eth0: Intel I211" << 0 << true;
    QTest::newRow("listed in other case") << "WLAN0: wireless" << 2 << false;
    QTest::newRow("not listed") << "eth9: Nothing" << -1 << false;
    // Another text that leads to the selected adapter again: nothing changes.
    QTest::newRow("selected one in other case") << "ETH0: INTEL I211" << 0 << true;
}

void tst_Zniffer::selectAdapterByDescription()
{
    QFETCH(QString, Text);
    QFETCH(int, ExpectedIndex);
    QFETCH(bool, StillCapturing);
    auto Engine = MakeEngine();
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(68, 10));

    Engine->SelectAdapterByDescription(Text);
    QCOMPARE(Engine->AdapterIndex(), ExpectedIndex);
    QCOMPARE(Engine->Active(), StillCapturing);
    QVERIFY(Engine->Stop());
}

// The last row has no handler and no adapter, yet it gets the handler text, which shows that the
// handler is checked first, then the selection, then whether capture is already active.
void tst_Zniffer::startRefuses_data()
{
    QTest::addColumn<bool>("WithHandler");
    QTest::addColumn<int>("Index");
    QTest::addColumn<bool>("StartFirst");
    QTest::addColumn<QString>("Text");
    QTest::newRow("no frame handler") << false << 0 << false << "No Packet Read Callback function assigned";
    QTest::newRow("no adapter selected") << true << -1 << false << "Not select adapter";
    QTest::newRow("already capturing") << true << 0 << true << "Snooping already activated";
    // The checks run in this order.
    QTest::newRow("no handler and no adapter") << false << -1 << false << "No Packet Read Callback function assigned";
}

void tst_Zniffer::startRefuses()
{
    QFETCH(bool, WithHandler);
    QFETCH(int, Index);
    QFETCH(bool, StartFirst);
    QFETCH(QString, Text);
    auto Engine = MakeEngine(WithHandler);
    Engine->SelectAdapter(Index);
    if (StartFirst)
        QVERIFY(Engine->Start(68, 10));
    // A refused Start must open nothing, so the open count is taken before the attempt and
    // compared after it.
    const int OpenBefore = FFake->Read([](const TFakeScript &S) { return S.OpenAdapters; });

    QVERIFY(!Engine->Start(68, 10));
    QCOMPARE(Engine->LastError(), Text);
    QCOMPARE(Engine->Active(), StartFirst);
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.OpenAdapters; }), OpenBefore);
    QVERIFY(Engine->Stop());
}

void tst_Zniffer::startFailureKeepsOpenText()
{
    // The failing open also sets the system error the fake reports, so LastSystemError can be
    // checked against EPERM.
    FFake->Edit([](TFakeScript &S) {
        S.Failing = {"PacketOpenAdapter"};
        S.SystemError = EPERM;
    });
    auto Engine = MakeEngine();
    Engine->SelectAdapter(1);
    QVERIFY(!Engine->Start(68, 10));
    // The error text quotes the selected adapter's name, here that of adapter 1.
    QCOMPARE(Engine->LastError(), QStringLiteral("Cannot Open Adapter \"eth1\""));
    QCOMPARE(Engine->LastSystemError(), EPERM);
    QVERIFY(!Engine->Active());
    QCOMPARE(Engine->AdapterIndex(), 1);

    // Nothing is left behind: the next Start opens afresh and clears both.
    FFake->Edit([](TFakeScript &S) { S.Failing.clear(); });
    // A successful Start clears both the text and the system error left by the failed one.
    QVERIFY(Engine->Start(68, 10));
    QCOMPARE(Engine->LastError(), QString());
    QCOMPARE(Engine->LastSystemError(), 0);
    QVERIFY(Engine->Stop());
}

void tst_Zniffer::startOpensPromiscuousWithTimeout()
{
    auto Engine = MakeEngine();
    Engine->SelectAdapter(2);
    QVERIFY(Engine->Start(68, 37));
    QVERIFY(Engine->Active());
    // Copies the whole script under the fake's lock so that every field read below comes from one
    // moment.
    const TFakeScript Seen = FFake->Read([](const TFakeScript &S) { return S; });
    QCOMPARE(Seen.LastOpenName, std::string("wlan0"));
    // The filter word the engine sets when it opens the adapter is compared with a fixed value.
    QCOMPARE(Seen.LastFilter, uint32_t(0x20));
    QCOMPARE(Seen.LastSnapLen, 68);
    // Start(68, 37) passes 68 as the snap length and 37 as the read timeout straight to the
    // driver.
    QCOMPARE(Seen.ReadTimeout, 37);
    QVERIFY(Engine->Stop());
}

void tst_Zniffer::stopWhileIdle()
{
    auto Engine = MakeEngine(false);
    Engine->SelectAdapter(0);
    QVERIFY(!Engine->Start(68, 10)); // leaves a text behind
    QVERIFY(!Engine->LastError().isEmpty());
    // Stop while nothing runs still succeeds and clears the text left by the refused Start.
    QVERIFY(Engine->Stop());
    QCOMPARE(Engine->LastError(), QString());
    QVERIFY(!Engine->Active());
}

void tst_Zniffer::stopEndsReaderAndReleasesAdapter()
{
    auto Engine = MakeEngine();
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(68, 10));
    // The reader is really reading.
    QTRY_VERIFY_WITH_TIMEOUT(FFake->Read([](const TFakeScript &S) { return S.ReceiveCalls; }) >= 2, 5000);

    QVERIFY(Engine->Stop());
    QVERIFY(!Engine->Active());
    QCOMPARE(Engine->LastError(), QString());
    const TFakeScript AfterStop = FFake->Read([](const TFakeScript &S) { return S; });
    QCOMPARE(AfterStop.OpenAdapters, 0);
    // Once Stop returned, nobody reads any more.
    QTest::qWait(50);
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.ReceiveCalls; }), AfterStop.ReceiveCalls);

    // And capture can start again.
    QVERIFY(Engine->Start(68, 10));
    QVERIFY(Engine->Stop());
}

void tst_Zniffer::destructionStopsCapture()
{
    auto Engine = MakeEngine();
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(68, 10));
    // Destroying the engine during capture must release the adapter just as Stop does.
    Engine.reset();
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.OpenAdapters; }), 0);
}

void tst_Zniffer::framesReachOnFrameInOrderOnTheReaderThread()
{
    auto Engine = MakeEngine();
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(1514, 10));

    // Three receives of several records; frame n starts with byte n.
    uint8_t Next = 0;
    // Three receives of four records each give twelve frames; Next counts across both loops, so
    // the frames start with bytes 0 to 11.
    for (int Receive = 0; Receive < 3; ++Receive) {
        TRecordBuilder Records;
        for (int I = 0; I < 4; ++I, ++Next)
            Records.Add(60, 60, Next);
        FFake->QueueReceive(Records.Bytes());
    }
    // QTRY polls and runs events for up to five seconds until all twelve frames have been logged.
    QTRY_COMPARE_WITH_TIMEOUT(FLog.Count(), size_t(12), 5000);
    QVERIFY(Engine->Stop());

    // The lock is still taken, so that the read follows the rules of the handler even though the
    // reader has stopped.
    std::lock_guard Guard(FLog.Lock);
    for (size_t I = 0; I < FLog.Frames.size(); ++I) {
        QCOMPARE(uint8_t(FLog.Frames[I].at(0)), uint8_t(I));
        QCOMPARE(FLog.Lengths[I], uint16_t(60));
        // Each frame must come from a thread other than the test thread, and always from the same
        // one.
        QVERIFY(FLog.Threads[I] != QThread::currentThreadId());
        QCOMPARE(FLog.Threads[I], FLog.Threads.front());
    }
}

void tst_Zniffer::snapLengthLimitsCapturedBytes_data()
{
    QTest::addColumn<uint32_t>("Wire");
    QTest::addColumn<uint32_t>("Captured");
    QTest::addColumn<uint16_t>("Length");
    // The engine reports the wire length as 16 bits and caps captured bytes at the snap length.
    // Wire 0x10040 keeps only its low bits, 0x40, while the captured count stays 68.
    QTest::newRow("100-byte frame, snap length 68") << 100u << 68u << uint16_t(100);
    QTest::newRow("short frame whole") << 60u << 60u << uint16_t(60);
    QTest::newRow("wire length beyond 16 bits") << 0x10040u << 68u << uint16_t(0x40);
}

void tst_Zniffer::snapLengthLimitsCapturedBytes()
{
    QFETCH(uint32_t, Wire);
    QFETCH(uint32_t, Captured);
    QFETCH(uint16_t, Length);
    auto Engine = MakeEngine();
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(68, 10));
    FFake->QueueReceive(TRecordBuilder().Add(Captured, Wire, 0x10).Bytes());
    QTRY_COMPARE_WITH_TIMEOUT(FLog.Count(), size_t(1), 5000);
    QVERIFY(Engine->Stop());

    std::lock_guard Guard(FLog.Lock);
    QCOMPARE(FLog.Lengths.front(), Length);
    QCOMPARE(FLog.Captured.front(), Captured);
    QCOMPARE(FLog.Frames.front().size(), qsizetype(Captured));
    // The builder fills a record with bytes counting up from its start value, so with 68 captured
    // bytes the last one is 0x10 + 67 = 0x53.
    QCOMPARE(uint8_t(FLog.Frames.front().back()), uint8_t(0x10 + Captured - 1));
}

void tst_Zniffer::failingReadsNeitherSpinNorEndTheReader()
{
    // Every receive fails at once, so the reader's pace rests only on its own waiting.
    FFake->Edit([](TFakeScript &S) { S.Failing = {"PacketReceivePacket"}; });
    auto Engine = MakeEngine();
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(68, 50));

    // GIVEN a driver whose receive fails at once, WHEN 300 ms pass, THEN the reader
    // has tried again about once per read timeout, not thousands of times.
    QTest::qWait(300);
    const int Tries = FFake->Read([](const TFakeScript &S) { return S.ReceiveCalls; });
    // With a 50 ms read timeout, 300 ms allow about six tries; the bounds 2 to 20 leave room for
    // scheduling.
    QVERIFY2(Tries >= 2 && Tries <= 20, qPrintable(QString::number(Tries)));
    QVERIFY(Engine->Active());

    // The driver recovers: frames flow again without a restart.
    FFake->Edit([](TFakeScript &S) {
        // Clearing the failure and queuing a record in one Edit lets the reader find both at its
        // next try.
        S.Failing.clear();
        S.Receives.push_back(TRecordBuilder().Add(60, 60).Bytes());
    });
    QTRY_COMPARE_WITH_TIMEOUT(FLog.Count(), size_t(1), 5000);
    QVERIFY(Engine->Stop());
}

void tst_Zniffer::exceptionInOnFrameEndsReader()
{
    auto Engine = MakeEngine();
    std::atomic<int> Calls{0};
    // The handler throws on its first call; Calls stays at 1, which shows the second record is
    // never delivered.
    Engine->OnFrame = [&Calls](const uint8_t *, uint16_t, uint32_t) {
        ++Calls;
        throw std::runtime_error("handler failed");
    };
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(68, 10));
    FFake->QueueReceive(TRecordBuilder().Add(60, 60).Add(60, 60).Bytes());

    // The reader ends at the first frame; the end notification arrives on this thread.
    QTRY_VERIFY_WITH_TIMEOUT(!Engine->Active(), 5000);
    QCOMPARE(Calls.load(), 1);
    // The adapter is still held: a Start now is refused.
    QVERIFY(!Engine->Start(68, 10));
    QCOMPARE(Engine->LastError(), QStringLiteral("Snooping already activated"));

    // Stop releases what the ended reader left behind, and capture works again.
    QVERIFY(Engine->Stop());
    QCOMPARE(Engine->LastError(), QString());
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.OpenAdapters; }), 0);
    Engine->OnFrame = FLog.Handler();
    QVERIFY(Engine->Start(68, 10));
    FFake->QueueReceive(TRecordBuilder().Add(60, 60).Bytes());
    QTRY_COMPARE_WITH_TIMEOUT(FLog.Count(), size_t(1), 5000);
    QVERIFY(Engine->Stop());
}

// Checks that an end notification from a reader Stop has already dealt with cannot end a later
// capture.
void tst_Zniffer::stopBeforeEndNotificationRan()
{
    auto Engine = MakeEngine();
    std::atomic<bool> Thrown{false};
    Engine->OnFrame = [&Thrown](const uint8_t *, uint16_t, uint32_t) {
        Thrown = true;
        throw std::runtime_error("handler failed");
    };
    Engine->SelectAdapter(0);
    QVERIFY(Engine->Start(68, 10));
    FFake->QueueReceive(TRecordBuilder().Add(60, 60).Bytes());
    // Wait without running this thread's events: the end notification stays queued.
    for (int I = 0; I < 500 && !Thrown; ++I)
        QThread::msleep(10);
    QVERIFY(Thrown);
    QVERIFY(Engine->Active());

    QVERIFY(Engine->Stop());
    QVERIFY(!Engine->Active());

    // A new capture starts before the old notification is delivered; that stale
    // notification must not mark the new capture as ended.
    Engine->OnFrame = FLog.Handler();
    QVERIFY(Engine->Start(68, 10));
    // Delivers the stale notification; the new capture must stay active and go on delivering
    // frames.
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QVERIFY(Engine->Active());
    FFake->QueueReceive(TRecordBuilder().Add(60, 60).Bytes());
    QTRY_COMPARE_WITH_TIMEOUT(FLog.Count(), size_t(1), 5000);
    QVERIFY(Engine->Stop());
}

// The fake holds a MAC and address data, yet without a running capture the queries give zeros,
// send nothing and leave LastError untouched.
void tst_Zniffer::queriesBeforeStart()
{
    FFake->Edit([](TFakeScript &S) {
        S.Mac[0] = 0x02;
        S.NetInfoCount = 1;
        S.NetInfo.assign(384, 1);
    });
    auto Engine = MakeEngine(false);
    Engine->SelectAdapter(0);
    QVERIFY(!Engine->Start(68, 10));
    const QString Before = Engine->LastError();

    // Filled with 9s so that the zeroing by GetAdapterMAC is visible.
    uint8_t Mac[6] = {9, 9, 9, 9, 9, 9};
    Engine->GetAdapterMAC(Mac);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(Mac), 6), QByteArray(6, '\0'));
    QCOMPARE(Engine->GetAdapterIP(), 0u);
    const uint8_t Frame[22] = {};
    QVERIFY(!Engine->SendFrame(Frame, sizeof(Frame)));
    QCOMPARE(Engine->LastError(), Before);
    QVERIFY(FFake->Read([](const TFakeScript &S) { return S.Sent.empty(); }));
}

void tst_Zniffer::queriesWhileCapturing()
{
    const uint8_t Expected[6] = {0x00, 0x1B, 0x21, 0x01, 0x02, 0x03};
    std::vector<uint8_t> NetInfo(3840, 0);
    const uint8_t Address[4] = {192, 168, 7, 20};
    std::memcpy(NetInfo.data() + 4, Address, 4);
    FFake->Edit([&](TFakeScript &S) {
        std::memcpy(S.Mac, Expected, 6);
        S.NetInfo = NetInfo;
        S.NetInfoCount = 1;
    });
    auto Engine = MakeEngine();
    Engine->SelectAdapter(1);
    QVERIFY(Engine->Start(68, 10));

    uint8_t Mac[6] = {};
    Engine->GetAdapterMAC(Mac);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(Mac), 6), QByteArray(reinterpret_cast<const char *>(Expected), 6));
    QCOMPARE(Engine->GetAdapterIP(), 0x1407A8C0u);
    // The address data is asked for by the name of the selected adapter, eth1.
    QCOMPARE(FFake->Read([](const TFakeScript &S) { return S.LastNetInfoName; }), std::string("eth1"));

    uint8_t Frame[22];
    for (uint8_t I = 0; I < sizeof(Frame); ++I)
        Frame[I] = I;
    QVERIFY(Engine->SendFrame(Frame, sizeof(Frame)));
    const auto Sent = FFake->Read([](const TFakeScript &S) { return S.Sent; });
    QCOMPARE(Sent.size(), size_t(1));
    QCOMPARE(Sent.front(), std::vector<uint8_t>(Frame, Frame + sizeof(Frame)));

    // Failures come back through the result or LastError.
    FFake->Edit([](TFakeScript &S) { S.Failing = {"PacketSendPacket", "PacketRequest", "PacketGetNetInfoEx"}; });
    QVERIFY(!Engine->SendFrame(Frame, sizeof(Frame)));
    Engine->GetAdapterMAC(Mac);
    QCOMPARE(Engine->LastError(), QStringLiteral("Failed to get adaptor MAC"));
    QCOMPARE(Engine->GetAdapterIP(), 0u);
    QCOMPARE(Engine->LastError(), QStringLiteral("Failed to get adaptor names"));
    // A failure to allocate the packet object also makes SendFrame return false.
    FFake->Edit([](TFakeScript &S) { S.Failing = {"PacketAllocatePacket"}; });
    QVERIFY(!Engine->SendFrame(Frame, sizeof(Frame)));
    QVERIFY(Engine->Stop());
}

QTEST_GUILESS_MAIN(tst_Zniffer)
#include "tst_Zniffer.moc"
