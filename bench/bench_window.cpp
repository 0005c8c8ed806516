// The main window under a flood, over a veth pair between two network
// namespaces: zorv17-sim answers every request with 1,000 devices while the
// window runs periodic discovery every 200 ms, and a sender floods the
// window's adapter with counted-only frames (our EtherType, addressed to it,
// a foreign magic) as fast as it can. Prints how late a 50 ms UI timer fires,
// how many queued calls reach the window, the memory over the run, and
// whether the receive counter is exact.
//
//   sudo build/bin/bench_window [SECONDS]     (default 60)
//
// Needs root for the namespaces; says so and exits otherwise.
#include "app/ActionList.h"
#include "app/Settings.h"
#include "app/fMain.h"
#include "capture/Zniffer.h"
#include "discovery/DiscoveryFrames.h"
#include "persist/LmStatus.h"
#include "platform/Application.h"
#include "tests/support/NetnsPair.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int SimulatedDevices = 1000;
constexpr int PollingMs = 200;
constexpr int ProbeMs = 50;
constexpr int FloodBatch = 64;

// Counts the queued calls that reach the window.
class TCountingApplication : public TApplication
{
public:
    using TApplication::TApplication;
    bool notify(QObject *Receiver, QEvent *Event) override
    {
        if (Event->type() == QEvent::MetaCall && Receiver == Window)
            ++QueuedCalls;
        return TApplication::notify(Receiver, Event);
    }
    QObject *Window = nullptr;
    long long QueuedCalls = 0;
};

long ResidentKiB()
{
    QFile Status(QStringLiteral("/proc/self/status"));
    if (!Status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &Line : Status.readAll().split('\n')) {
        if (Line.startsWith("VmRSS:"))
            return Line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void RunFor(int Ms)
{
    QEventLoop Loop;
    QTimer::singleShot(Ms, &Loop, &QEventLoop::quit);
    Loop.exec();
}

double Percentile(std::vector<double> Values, double P)
{
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    const size_t At = std::min(Values.size() - 1, size_t(P * double(Values.size() - 1) + 0.5));
    return Values[At];
}

// Sends counted-only frames on side B's interface as fast as the socket takes
// them, until Stop is set.
void Flood(const NetnsPair &Net, const QByteArray &Target, std::atomic<bool> &Stop, std::atomic<long long> &Sent,
           std::atomic<int> &Error)
{
    NetnsPair::Scope InB = Net.Enter(NetnsPair::B);
    const int Socket = socket(AF_PACKET, SOCK_RAW, 0);
    const unsigned Index = if_nametoindex(qPrintable(Net.Interface(NetnsPair::B)));
    if (Socket < 0 || Index == 0) {
        Error = errno;
        return;
    }
    sockaddr_ll Address{};
    Address.sll_family = AF_PACKET;
    Address.sll_ifindex = int(Index);
    Address.sll_halen = ETH_ALEN;
    std::memcpy(Address.sll_addr, Target.constData(), 6);

    uint8_t Frame[ReplyFrameSize] = {};
    std::memcpy(Frame, Target.constData(), 6);
    const uint8_t Source[6] = {0x02, 0x46, 0x4C, 0x4F, 0x4F, 0x44};
    std::memcpy(Frame + 6, Source, 6);
    Frame[12] = 0x03;
    Frame[13] = 0x13;
    Frame[14] = 0xAD; // not the magic: counted, never decoded
    Frame[15] = 0xDE;

    iovec Vector{Frame, sizeof Frame};
    mmsghdr Messages[FloodBatch] = {};
    for (mmsghdr &Message : Messages) {
        Message.msg_hdr.msg_name = &Address;
        Message.msg_hdr.msg_namelen = sizeof Address;
        Message.msg_hdr.msg_iov = &Vector;
        Message.msg_hdr.msg_iovlen = 1;
    }
    while (!Stop.load(std::memory_order_relaxed)) {
        const int Done = sendmmsg(Socket, Messages, FloodBatch, 0);
        if (Done > 0)
            Sent.fetch_add(Done, std::memory_order_relaxed);
        else
            std::this_thread::yield();
    }
    close(Socket);
}

} // namespace

int main(int argc, char **argv)
{
    const int Seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TCountingApplication App(argc, argv);
    NetnsPair Net(true);
    if (!Net.IsReady()) {
        std::printf("bench_window: skipped: %s\n", qPrintable(Net.ErrorText()));
        return 0;
    }
    // The window lives on side A: its adapters are listed and its capture
    // socket opened in this thread's namespace.
    NetnsPair::Scope InA = Net.Enter(NetnsPair::A);

    QProcess Simulator;
    Simulator.setProcessChannelMode(QProcess::MergedChannels);
    Simulator.start(QStringLiteral("ip"),
                    Net.ExecArguments(NetnsPair::B, {QCoreApplication::applicationDirPath() + QStringLiteral("/zorv17-sim"),
                                                     QStringLiteral("-i"), Net.Interface(NetnsPair::B),
                                                     QStringLiteral("-n"), QString::number(SimulatedDevices)}));
    QElapsedTimer Wait;
    Wait.start();
    while (!Simulator.peek(4096).contains("simulating") && Wait.elapsed() < 5000)
        Simulator.waitForReadyRead(100);

    QTemporaryDir Dir;
    IniPath = Dir.filePath(QStringLiteral("zorv17mac.ini"));
    {
        TZniffer Lister;
        const int Index = Lister.AdapterNames().indexOf(Net.Interface(NetnsPair::A));
        if (Index < 0) {
            std::printf("bench_window: %s is not listed\n", qPrintable(Net.Interface(NetnsPair::A)));
            return 1;
        }
        Settings = {Lister.AdapterDescriptions().at(Index), PollingMs};
    }
    RegisterMainFormClasses();
    QStringList Errors;
    TfMain::ShowMessage = [&Errors](QWidget *, const QString &Text) { Errors.append(Text); };
    QPointer<TfMain> Window = new TfMain;
    App.Window = Window;
    Window->show();

    // An independent count of the frames the window must count, taken at the
    // engine before the window sees them.
    const QByteArray Own = Net.Mac(NetnsPair::A);
    TMACAddress OwnMac;
    std::memcpy(OwnMac.data(), Own.constData(), 6);
    std::atomic<long long> Delivered{0};
    const TFrameEvent WindowFrame = Engine->OnFrame;
    Engine->OnFrame = [&Delivered, OwnMac, WindowFrame](const uint8_t *Frame, uint16_t Length, uint32_t Captured) {
        if (CheckFrame(Frame, Captured, Length, OwnMac, nullptr) != TFrameCheck::Ignored)
            Delivered.fetch_add(1, std::memory_order_relaxed);
        WindowFrame(Frame, Length, Captured);
    };

    // "Автопроверка": a request every 200 ms, 1,000 replies to each.
    Window->findChild<TAction *>(QStringLiteral("act"))->trigger();
    if (!Engine->Active()) {
        std::printf("bench_window: capture did not start: %s\n", qPrintable(Errors.join(QLatin1Char(' '))));
        return 1;
    }

    std::atomic<bool> StopFlood{false};
    std::atomic<long long> Sent{0};
    std::atomic<int> FloodError{0};
    std::thread Flooder(Flood, std::cref(Net), Own, std::ref(StopFlood), std::ref(Sent), std::ref(FloodError));

    // The probe: a 50 ms timer on the UI thread, and how late each tick is.
    std::vector<double> Lateness;
    QElapsedTimer Clock;
    Clock.start();
    qint64 LastTick = -1;
    QTimer Probe;
    Probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Probe, &QTimer::timeout, [&] {
        const qint64 Now = Clock.nsecsElapsed();
        if (LastTick >= 0)
            Lateness.push_back(std::max(0.0, double(Now - LastTick) / 1e6 - ProbeMs));
        LastTick = Now;
    });
    Probe.start(ProbeMs);

    std::vector<long> Memory;
    QTimer Sampler;
    QObject::connect(&Sampler, &QTimer::timeout, [&Memory] { Memory.push_back(ResidentKiB()); });
    Sampler.start(1000);

    const long long CallsBefore = App.QueuedCalls;
    RunFor(Seconds * 1000);
    const double Elapsed = double(Clock.nsecsElapsed()) / 1e9;
    const long long Calls = App.QueuedCalls - CallsBefore;
    Probe.stop();
    Sampler.stop();

    // Let the segment fall quiet, then let the window catch up.
    StopFlood = true;
    Flooder.join();
    Window->findChild<TAction *>(QStringLiteral("act"))->trigger();
    RunFor(1500);
    const long long Counted = Delivered.load();
    const int Rx = Window->RxCount();
    const QString Shown = Window->findChild<TExStatusBar *>(QStringLiteral("esb"))->PanelText(2);
    const QString Expected = QStringLiteral("Tx - %1, Rx - %2").arg(Window->TxCount()).arg(Rx);
    const int Rows = Window->RowCount();
    Window->findChild<TAction *>(QStringLiteral("acn"))->trigger();
    delete Window.data();
    Simulator.terminate();
    Simulator.waitForFinished(5000);

    const long Start = Memory.size() > 5 ? Memory[5] : (Memory.empty() ? 0 : Memory.front());
    const long End = Memory.empty() ? 0 : Memory.back();
    const long Peak = Memory.empty() ? 0 : *std::max_element(Memory.begin(), Memory.end());

    std::printf("window under flood: %.1f s, %d simulated devices answering every %d ms, counted-only flood\n",
                Elapsed, SimulatedDevices, PollingMs);
    if (FloodError)
        std::printf("  flood sender failed: %s\n", std::strerror(FloodError));
    std::printf("  flood frames sent:            %lld (%.0f/s)\n", Sent.load(), double(Sent.load()) / Elapsed);
    std::printf("  frames counted by the window: %d (%.0f/s); counted at the engine: %lld -> %s\n", Rx,
                double(Rx) / Elapsed, Counted, Counted == Rx ? "exact" : "MISMATCH");
    std::printf("  status bar: \"%s\" -> %s\n", qPrintable(Shown), Shown == Expected ? "up to date" : "STALE");
    std::printf("  device rows: %d of %d\n", Rows, SimulatedDevices);
    std::printf("  50 ms UI timer, lateness over %zu ticks: median %.2f ms, p99 %.2f ms, worst %.2f ms "
                "(target p99 < 50 ms)\n",
                Lateness.size(), Percentile(Lateness, 0.5), Percentile(Lateness, 0.99),
                Lateness.empty() ? 0.0 : *std::max_element(Lateness.begin(), Lateness.end()));
    std::printf("  queued calls to the window: %lld (%.0f/s) for %.0f counted frames/s\n", Calls,
                double(Calls) / Elapsed, double(Rx) / Elapsed);
    std::printf("  resident memory: %.1f MiB after 5 s, %.1f MiB at the end, %.1f MiB peak\n", Start / 1024.0,
                End / 1024.0, Peak / 1024.0);
    if (!Errors.isEmpty())
        std::printf("  errors shown: %s\n", qPrintable(Errors.join(QStringLiteral("; "))));
    return 0;
}
