// zorv17-discover: finds ZORV-17 devices on one interface and prints them.
#include "capture/Zniffer.h"
#include "tools/CaptureSetup.h"
#include "tools/DiscoverySession.h"
#include "tools/QuitSignals.h"
#include "tools/TextEscape.h"
#include "tools/ToolMain.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The table ages its rows on this tick, as the window does.
constexpr int AgeingTickMs = 300;

int ListInterfaces(const TZniffer &Engine)
{
    if (Engine.AdapterNames().isEmpty() && !Engine.LastError().isEmpty()) {
        PrintErr(Engine.LastError());
        return ExitCaptureFailed;
    }
    const QString Default = Engine.DefaultAdapterName();
    QStringList Lines;
    for (int i = 0; i < Engine.AdapterNames().size(); ++i) {
        const QString &Name = Engine.AdapterNames().at(i);
        // Names and descriptions come from the system, which allows control
        // characters in interface names.
        const QString Line = QString::fromStdString(EscapeUtf8(Name.toStdString())) + QLatin1Char('\t')
                             + QString::fromStdString(EscapeUtf8(Engine.AdapterDescriptions().value(i).toStdString()))
                             + QLatin1Char('\n');
        if (Name == Default)
            Lines.prepend(Line);
        else
            Lines.append(Line);
    }
    PrintOut(Lines.join(QString()).toStdString());
    return ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorv17-discover"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));

    TDiscoverOptions Options;
    QString Message;
    if (const auto Status = FinishParse(ParseDiscoverOptions(App.arguments(), Options, Message), Message))
        return *Status;

    TZniffer Engine;
    const QString ListError = Engine.LastError();
    if (Options.ListInterfaces)
        return ListInterfaces(Engine);

    TDiscoverySession Session(Engine);
    if (Options.Watch) {
        PrintOut(FormatEventHeader(Options.Format));
        Session.OnEvent = [&Options](TDeviceEvent Event, const TDeviceRecord &Device) {
            PrintOut(FormatEvent(Event, Device, Options.Format));
        };
    }
    if (!Session.Open(Options.Interface)) {
        PrintErr(CaptureFailureText(Engine, ListError, Options.Interface, QCoreApplication::applicationFilePath()));
        return ExitCaptureFailed;
    }

    TQuitSignals Quit([] { QCoreApplication::quit(); });
    int RequestsLeft = Options.Count;
    QTimer Requests;
    const auto SendOne = [&] {
        if (!Session.SendRequest())
            PrintErr(QStringLiteral("request not sent on %1").arg(Engine.SelectedAdapterName()));
        if (!Options.Watch && --RequestsLeft == 0) {
            Requests.stop();
            QTimer::singleShot(Options.TimeoutMs, &App, &QCoreApplication::quit);
        }
    };
    QObject::connect(&Requests, &QTimer::timeout, &Session, SendOne);
    QTimer Ageing;
    // A coarse timer may fire early, and 31 early ticks would drop a device
    // noticeably before its time.
    Ageing.setTimerType(Qt::PreciseTimer);
    if (Options.Watch) {
        QObject::connect(&Ageing, &QTimer::timeout, &Session, [&Session] { Session.Tick(); });
        Ageing.start(AgeingTickMs);
    }
    // The first request goes out as soon as the event loop runs, the next
    // ones every interval.
    Requests.start(Options.IntervalMs);
    QTimer::singleShot(0, &Session, SendOne);
    App.exec();

    Session.Close();
    if (!Options.Watch)
        PrintOut(FormatDevices(Session.Devices(), Options.Format));
    PrintErr(QStringLiteral("Tx - %1, Rx - %2").arg(Session.Tx()).arg(Session.Rx()));
    return ExitOk;
}
