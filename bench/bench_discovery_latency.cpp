// From the request leaving the engine to N simulated devices standing in the
// device table, over a veth pair between two network namespaces: zorv17-sim
// answers in one, the discovery road of zorv17-discover runs in the other.
// For N = 1, 100, 1,000 and 10,000: median and worst of 20 rounds, and how
// many devices were missed. Needs root.
#include "capture/Zniffer.h"
#include "tests/support/NetnsPair.h"
#include "tools/DiscoverySession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 20;

struct TResult {
    std::vector<double> Milliseconds; // rounds in which every device arrived
    int Missed = 0;                   // devices absent at a round's deadline, summed
};

// Runs the event loop until Done() or the deadline.
template <typename TDone>
bool WaitFor(TDone Done, int Milliseconds)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!Done()) {
        if (Timer.elapsed() > Milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

TResult Measure(TDiscoverySession &Session, int Devices)
{
    TResult Result;
    const int Deadline = 2000 + Devices / 5;
    for (int Round = 0; Round < Rounds; ++Round) {
        Session.Clear();
        if (!Session.SendRequest()) {
            std::fprintf(stderr, "request not sent\n");
            Result.Missed += Devices;
            continue;
        }
        const bool All = WaitFor([&] { return Session.Count() >= Devices; }, Deadline);
        if (All) {
            const std::chrono::duration<double, std::milli> Latency = Session.LastAdded() - Session.LastSent();
            Result.Milliseconds.push_back(Latency.count());
        } else {
            Result.Missed += Devices - Session.Count();
        }
        // Replies still on their way belong to this round, not the next.
        WaitFor([] { return false; }, 50);
    }
    return Result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    NetnsPair Net(false);
    if (!Net.IsReady()) {
        std::fprintf(stderr, "bench_discovery_latency: %s\n", qPrintable(Net.ErrorText()));
        return 1;
    }
    // This thread, and the engine's reader with it, lives in namespace A.
    const NetnsPair::Scope InA = Net.Enter(NetnsPair::A);
    if (!InA.IsEntered()) {
        std::fprintf(stderr, "bench_discovery_latency: cannot enter %s\n", qPrintable(Net.Namespace(NetnsPair::A)));
        return 1;
    }
    TZniffer Engine;
    TDiscoverySession Session(Engine);
    if (!Session.Open(Net.Interface(NetnsPair::A))) {
        std::fprintf(stderr, "bench_discovery_latency: %s\n", qPrintable(Engine.LastError()));
        return 1;
    }

    const QString Simulator = QCoreApplication::applicationDirPath() + QStringLiteral("/zorv17-sim");
    std::printf("request sent -> N devices in the table, veth pair, %d rounds each\n", Rounds);
    std::printf("%8s %12s %12s %8s %8s\n", "N", "median ms", "worst ms", "rounds", "missed");
    for (const int Devices : {1, 100, 1000, 10000}) {
        QProcess Sim;
        Sim.setProcessChannelMode(QProcess::MergedChannels);
        Sim.start(QStringLiteral("ip"), Net.ExecArguments(NetnsPair::B, {Simulator, QStringLiteral("-i"),
                                                                         Net.Interface(NetnsPair::B), QStringLiteral("-n"),
                                                                         QString::number(Devices)}));
        if (!Sim.waitForStarted(5000)
            || !WaitFor([&] { return Sim.readAll().contains("simulating") || Sim.state() == QProcess::NotRunning; },
                        5000)
            || Sim.state() != QProcess::Running) {
            std::fprintf(stderr, "bench_discovery_latency: zorv17-sim did not start\n");
            return 1;
        }
        TResult Result = Measure(Session, Devices);
        Sim.terminate();
        Sim.waitForFinished(5000);

        std::sort(Result.Milliseconds.begin(), Result.Milliseconds.end());
        const size_t Complete = Result.Milliseconds.size();
        const double Median = Complete ? Result.Milliseconds[Complete / 2] : 0;
        const double Worst = Complete ? Result.Milliseconds.back() : 0;
        std::printf("%8d %12.3f %12.3f %5zu/%-2d %8d\n", Devices, Median, Worst, Complete, Rounds, Result.Missed);
        std::fflush(stdout);
    }
    return 0;
}
