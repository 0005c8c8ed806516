// zorv17-sim: simulated ZORV-17 devices answering discovery requests.
#include "capture/Zniffer.h"
#include "tools/CaptureSetup.h"
#include "tools/QuitSignals.h"
#include "tools/Simulator.h"
#include "tools/ToolMain.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorv17-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));

    TSimOptions Options;
    QString Message;
    if (const auto Status = FinishParse(ParseSimOptions(App.arguments(), Options, Message), Message))
        return *Status;

    TZniffer Engine;
    // Taken right after construction, before an interface is selected, and handed to
    // CaptureFailureText together with the engine's state after a failed Open.
    const QString ListError = Engine.LastError();
    TSimulator Simulator(Engine, Options);
    // Called from Answer on the main thread, once per request, after every device's reply has been
    // tried.
    Simulator.OnAnswered = [](const TDiscoveryRequest &Request, int Sent, int Failed) {
        QString Line = QStringLiteral("request from %1 (%2): %3 replies sent")
                           .arg(QString::fromStdString(MACToStr(Request.Requester)),
                                QString::fromStdString(IPToStr(Request.IP)))
                           .arg(Sent);
        if (Failed)
            Line += QStringLiteral(", %1 refused").arg(Failed);
        PrintOut((Line + QLatin1Char('\n')).toStdString());
    };
    if (!Simulator.Open()) {
        PrintErr(CaptureFailureText(Engine, ListError, Options.Interface, QCoreApplication::applicationFilePath()));
        return ExitCaptureFailed;
    }
    // Status goes to stderr, so stdout holds only the per-request lines.
    PrintErr(QStringLiteral("simulating %1 device(s) on %2").arg(Options.Devices).arg(Engine.SelectedAdapterName()));

    // Made after Open succeeded, so an interrupt only quits the event loop and Close below still
    // runs.
    TQuitSignals Quit([] { QCoreApplication::quit(); });
    // A duration of 0 sets no end timer, and the run lasts until a signal; DurationS is at most
    // 86400, so the product stays within int.
    if (Options.DurationS > 0)
        QTimer::singleShot(Options.DurationS * 1000, &App, &QCoreApplication::quit);
    App.exec();
    Simulator.Close();
    // Reported only when at least one request was dropped.
    if (Simulator.Overflows())
        PrintErr(QStringLiteral("%1 request(s) dropped: too many at once").arg(Simulator.Overflows()));
    return ExitOk;
}
