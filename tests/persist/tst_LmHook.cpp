/*
 * Tests window hooks that let several handlers see a widget's events before and after the widget
 * itself. SetWinControl attaches a hook to a widget, and hooks on the same widget share one
 * TControlHook record kept in a global hook list. The record's Subclassed state shows whether it
 * is currently intercepting events. Some changes, such as moving a hook or recreating a native
 * window, take effect only when the events posted to the hook list are sent. ProcessHookList sends
 * them, and cleanup repeats it after every test. TProbeWidget and MakeHook log every step into
 * FLog, so each test can compare the exact order of calls.
 */
#include "persist/LmHook.h"

#include "platform/AppError.h"
#include "platform/Application.h"
#include "platform/FormResource.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Registered once at start-up, so probe events cannot be mistaken for any event Qt sends itself.
const QEvent::Type ProbeEvent = QEvent::Type(QEvent::registerEventType());

// A widget that logs the probe events its own event() receives.
class TProbeWidget : public QWidget
{
public:
    using QWidget::destroy;

    explicit TProbeWidget(QStringList *Log, QWidget *Parent = nullptr)
        : QWidget(Parent)
        , FLog(Log)
    {
    }

protected:
    bool event(QEvent *Event) override
    {
        // Besides the probe, the widget logs and consumes a quit event and a WinIdChange that
        // arrives while it has no native window id. Returning true keeps QWidget from handling
        // these further.
        if (Event->type() == ProbeEvent || Event->type() == QEvent::Quit
            || (Event->type() == QEvent::WinIdChange && internalWinId() == 0)) {
            FLog->append(QStringLiteral("widget"));
            // resultOfHandlersWhenHandled checks that the after phase sees this true as
            // Msg.Result.
            return true;
        }
        return QWidget::event(Event);
    }

private:
    // Not owned. It points at the test's FLog, which outlives every widget a test function makes.
    QStringList *FLog;
};

// A hook whose handlers log "<name>:before" / "<name>:after" for the probe,
// quit and window-gone events, and set Handled in the phases asked for.
std::unique_ptr<TLmWindowHook> MakeHook(const QString &Name, QStringList *Log, QWidget *Control,
                                        bool HandleBefore = false, bool HandleAfter = false)
{
    auto Hook = std::make_unique<TLmWindowHook>();
    // Only probe, quit and WinIdChange events are logged, so show, resize or paint events do not
    // disturb the expected logs.
    const auto Logged = [](const TMessage &Msg) {
        const QEvent::Type Type = Msg.Event->type();
        return Type == ProbeEvent || Type == QEvent::Quit || Type == QEvent::WinIdChange;
    };
    // The [=] capture copies Name, Log, the flags and Logged into each handler, so the handlers
    // keep working after MakeHook returns.
    Hook->BeforeMessage = [=](QObject *Sender, TMessage &Msg, bool &Handled) {
        if (!Logged(Msg))
            return;
        Log->append(Name + QStringLiteral(":before"));
        // Handled is set only for logged events; for any other event the handler leaves it as it
        // came in.
        Handled = HandleBefore;
    };
    Hook->AfterMessage = [=](QObject *Sender, TMessage &Msg, bool &Handled) {
        if (!Logged(Msg))
            return;
        Log->append(Name + QStringLiteral(":after"));
        Handled = HandleAfter;
    };
    // For an active hook this attaches it to Control's shared record at once; the tests read
    // ControlHook straight after MakeHook.
    Hook->SetWinControl(Control);
    return Hook;
}

void SendProbe(QWidget *Widget)
{
    QEvent Event(ProbeEvent);
    QCoreApplication::sendEvent(Widget, &Event);
}

void ProcessHookList()
{
    // Global(false) returns null when no hook list exists, so this does nothing before the first
    // hook. Otherwise it delivers the events posted to the list, which finish deferred
    // re-attaching and releasing of records.
    if (THookList *List = THookList::Global(false))
        QCoreApplication::sendPostedEvents(List);
}

} // namespace

class tst_LmHook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dispatchOrder_data();
    void dispatchOrder();
    void resultOfHandlersWhenHandled();
    void windowGoneAlwaysReachesWidget();
    void quitSkipsBeforePhase();
    void reattachedAfterWindowRecreated();
    void inactiveHookSeesNothing();
    void freeingControlDetaches();
    void movingHookReleasesOldRecordLater();
    void destroyedHookLeavesRecordListed();
    void laterFilterKeepsWorking();
    void handlerErrorGoesToApplication();
    void formResource_data();
    void formResource();

private:
    QStringList FLog;
    QStringList FErrors;
};

void tst_LmHook::init()
{
    // Any warning at all fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    FLog.clear();
    FErrors.clear();
    // Errors thrown by hook handlers reach the application's error handler, and collecting them
    // here lets handlerErrorGoesToApplication check the message.
    TApplication::Instance()->SetErrorHandler([this](const QString &Message) { FErrors << Message; });
}

void tst_LmHook::cleanup()
{
    // Delivers deferred releases so that records left by one test do not carry into the next.
    ProcessHookList();
}

void tst_LmHook::dispatchOrder_data()
{
    QTest::addColumn<bool>("firstHandlesBefore");
    QTest::addColumn<bool>("secondHandlesBefore");
    QTest::addColumn<bool>("secondHandlesAfter");
    QTest::addColumn<QStringList>("expected");

    // The hook attached later (second) runs first in both phases. A before-handler that sets
    // Handled stops the rest, the widget included. An after-handler that sets Handled stops the
    // after phases of earlier hooks. For example, in "earlier hook handles before", second:before
    // runs, then first:before sets Handled, so the widget and both after phases are skipped.
    QTest::newRow("nobody handles")
        << false << false << false
        << QStringList{"second:before", "first:before", "widget", "second:after", "first:after"};
    QTest::newRow("later hook handles before")
        << false << true << false << QStringList{"second:before"};
    QTest::newRow("earlier hook handles before")
        << true << false << false << QStringList{"second:before", "first:before"};
    QTest::newRow("later hook handles after")
        << false << false << true
        << QStringList{"second:before", "first:before", "widget", "second:after"};
}

void tst_LmHook::dispatchOrder()
{
    QFETCH(bool, firstHandlesBefore);
    QFETCH(bool, secondHandlesBefore);
    QFETCH(bool, secondHandlesAfter);
    QFETCH(QStringList, expected);

    TProbeWidget widget(&FLog);
    auto first = MakeHook("first", &FLog, &widget, firstHandlesBefore);
    auto second = MakeHook("second", &FLog, &widget, secondHandlesBefore, secondHandlesAfter);
    // Both hooks watch the same widget, so they share one record.
    QCOMPARE(first->ControlHook(), second->ControlHook());

    SendProbe(&widget);
    QCOMPARE(FLog, expected);
}

void tst_LmHook::resultOfHandlersWhenHandled()
{
    TProbeWidget widget(&FLog);
    auto hook = MakeHook("h", &FLog, &widget);
    // The after phase sees the widget's answer.
    bool seen = false;
    // This replaces the logging after-handler. Msg.Result holds the widget's answer, which is true
    // because TProbeWidget::event returns true for the probe.
    hook->AfterMessage = [&seen](QObject *, TMessage &Msg, bool &) {
        if (Msg.Event->type() == ProbeEvent)
            seen = Msg.Result;
    };
    SendProbe(&widget);
    QVERIFY(seen);

    // A before-handler answers for the widget through the accepted flag.
    hook->BeforeMessage = [](QObject *, TMessage &Msg, bool &Handled) {
        if (Msg.Event->type() == ProbeEvent) {
            // Ignoring the event is how a before-handler answers in the widget's place; the sender
            // then sees isAccepted as false.
            Msg.Event->ignore();
            Handled = true;
        }
    };
    FLog.clear();
    seen = false;
    QEvent probe(ProbeEvent);
    QCoreApplication::sendEvent(&widget, &probe);
    QVERIFY(!probe.isAccepted());
    // The widget never ran, so nothing was logged. Handled in the before phase also skipped the
    // after phase, so seen stays false.
    QVERIFY(FLog.isEmpty());
    QVERIFY(!seen);
}

void tst_LmHook::windowGoneAlwaysReachesWidget()
{
    // GIVEN a shown window watched by two hooks whose later one handles before
    TProbeWidget widget(&FLog);
    // Showing creates the native window that destroy below removes.
    widget.show();
    QVERIFY(widget.internalWinId() != 0);
    auto first = MakeHook("first", &FLog, &widget);
    // The later hook sets Handled in both phases. Even so, the widget still gets the window-gone
    // event, while the earlier hook's before and after phases are both skipped.
    auto second = MakeHook("second", &FLog, &widget, true, true);
    TControlHook *record = first->ControlHook();

    // WHEN its native window goes
    widget.destroy();

    // THEN the widget got it, only the later hook ran its after phase, and the
    // record stepped out until the event queue runs
    QCOMPARE(FLog, (QStringList{"second:before", "widget", "second:after"}));
    // Once the native window is gone, the record stops intercepting until the posted re-attach is
    // delivered.
    QVERIFY(!record->Subclassed());
    ProcessHookList();
    QVERIFY(record->Subclassed());
}

void tst_LmHook::quitSkipsBeforePhase()
{
    TProbeWidget widget(&FLog);
    auto hook = MakeHook("h", &FLog, &widget, true);
    // A quit event skips the before phase, so a hook that handles before cannot keep it from the
    // widget.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(&widget, &quit);
    QCOMPARE(FLog, (QStringList{"widget", "h:after"}));
}

void tst_LmHook::reattachedAfterWindowRecreated()
{
    TProbeWidget widget(&FLog);
    widget.show();
    auto hook = MakeHook("h", &FLog, &widget);
    TControlHook *record = hook->ControlHook();

    // Changing the window flags makes a new native window.
    widget.setWindowFlags(widget.windowFlags() | Qt::WindowStaysOnTopHint);
    widget.show();
    // The new native window is not watched yet, so the probe reaches only the widget.
    QVERIFY(!record->Subclassed());
    FLog.clear();
    SendProbe(&widget);
    QCOMPARE(FLog, QStringList{"widget"});

    ProcessHookList();
    QVERIFY(record->Subclassed());
    FLog.clear();
    SendProbe(&widget);
    QCOMPARE(FLog, (QStringList{"h:before", "widget", "h:after"}));
    // Re-attaching reuses the same record rather than making a new one.
    QCOMPARE(hook->ControlHook(), record);
}

void tst_LmHook::inactiveHookSeesNothing()
{
    TProbeWidget widget(&FLog);
    auto hook = MakeHook("h", &FLog, &widget);
    TControlHook *record = hook->ControlHook();
    QVERIFY(record->Subclassed());

    // Deactivating detaches the hook from its record but keeps the watched widget, so
    // SetActive(true) attaches again to the same record.
    hook->SetActive(false);
    QVERIFY(!hook->ControlHook());
    QVERIFY(!record->Subclassed());
    QCOMPARE(hook->WinControl(), &widget);
    SendProbe(&widget);
    QCOMPARE(FLog, QStringList{"widget"});

    hook->SetActive(true);
    QCOMPARE(hook->ControlHook(), record);
    FLog.clear();
    SendProbe(&widget);
    QCOMPARE(FLog, (QStringList{"h:before", "widget", "h:after"}));
}

void tst_LmHook::freeingControlDetaches()
{
    auto widget = std::make_unique<TProbeWidget>(&FLog);
    auto hook = MakeHook("h", &FLog, widget.get());
    // Deleting the widget clears both WinControl and ControlHook, but the hook stays active, so
    // the next SetWinControl attaches at once.
    widget.reset();
    QVERIFY(!hook->WinControl());
    QVERIFY(!hook->ControlHook());
    QVERIFY(hook->Active());

    TProbeWidget other(&FLog);
    hook->SetWinControl(&other);
    QVERIFY(hook->ControlHook());
    FLog.clear();
    SendProbe(&other);
    QCOMPARE(FLog, (QStringList{"h:before", "widget", "h:after"}));
}

void tst_LmHook::movingHookReleasesOldRecordLater()
{
    TProbeWidget a(&FLog);
    TProbeWidget b(&FLog);
    auto hook = MakeHook("h", &FLog, &a);
    auto keeper = MakeHook("keeper", &FLog, &b);
    // Pending list work is delivered first, so count holds only settled records.
    ProcessHookList();
    THookList *list = THookList::Global(false);
    QVERIFY(list);
    QPointer<TControlHook> oldRecord = hook->ControlHook();
    const int count = list->Count();

    // Moving the hook to b joins keeper's record. a's record, now without hooks, is released only
    // when the list's posted events run.
    hook->SetWinControl(&b);
    QCOMPARE(hook->ControlHook(), keeper->ControlHook());
    // Still listed: the release waits for the event queue.
    QVERIFY(oldRecord);
    QVERIFY(list->Contains(oldRecord));
    QCOMPARE(list->Count(), count);

    ProcessHookList();
    QVERIFY(!oldRecord);
    // After the queue runs, a's record is deleted (the QPointer reads null), the list is one
    // shorter, and no record is found for a.
    QCOMPARE(list->Count(), count - 1);
    QVERIFY(!list->FindForControl(&a));
}

void tst_LmHook::destroyedHookLeavesRecordListed()
{
    TProbeWidget widget(&FLog);
    auto hook = MakeHook("h", &FLog, &widget);
    QPointer<TControlHook> record = hook->ControlHook();
    // Destroying the only hook does not delete its record. The record stays listed, without hooks
    // and not intercepting, unlike the record left behind by moving a hook.
    hook.reset();
    ProcessHookList();
    QVERIFY(record);
    QVERIFY(record->Hooks().empty());
    QVERIFY(!record->Subclassed());

    // A new hook for the same widget reuses it.
    auto again = MakeHook("again", &FLog, &widget);
    QCOMPARE(again->ControlHook(), record.data());
}

void tst_LmHook::laterFilterKeepsWorking()
{
    // Counts probe events reaching a filter that is installed on the widget after the hook is
    // attached.
    class TCounter : public QObject
    {
    public:
        int Count = 0;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            Count += Event->type() == ProbeEvent;
            return false;
        }
    } counter;

    TProbeWidget widget(&FLog);
    auto hook = MakeHook("h", &FLog, &widget);
    widget.installEventFilter(&counter);
    SendProbe(&widget);
    hook->SetActive(false);
    SendProbe(&widget);
    // The filter sees both probes, with the hook attached and after it is deactivated, so hooking
    // does not bypass filters installed later.
    QCOMPARE(counter.Count, 2);
    QCOMPARE(FLog, (QStringList{"h:before", "widget", "h:after", "widget"}));
}

void tst_LmHook::handlerErrorGoesToApplication()
{
    TProbeWidget widget(&FLog);
    auto first = MakeHook("first", &FLog, &widget);
    auto second = MakeHook("second", &FLog, &widget);
    // The later hook's before-handler throws. Its message goes to the application handler, and
    // dispatch goes on: the earlier before phase, the widget and both after phases still run.
    second->BeforeMessage = [](QObject *, TMessage &Msg, bool &) {
        if (Msg.Event->type() == ProbeEvent)
            throw EAppError(QStringLiteral("handler failed"));
    };
    SendProbe(&widget);
    QCOMPARE(FErrors, QStringList{"handler failed"});
    QCOMPARE(FLog, (QStringList{"first:before", "widget", "second:after", "first:after"}));
}

void tst_LmHook::formResource_data()
{
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QString>("watched");

    // IsForm makes the hook watch the form it belongs to, and WinControl names a control on the
    // form. With Active false and neither set, nothing is watched.
    QTest::newRow("own form") << R"({"IsForm": true})" << "fMain";
    QTest::newRow("control") << R"({"WinControl": "panel"})" << "panel";
    QTest::newRow("nothing") << R"({"Active": false})" << "";
}

void tst_LmHook::formResource()
{
    QFETCH(QString, properties);
    QFETCH(QString, watched);

    // Registration lets the form reader create TLmWindowHook components from their class name.
    TFormClasses::Register<TLmWindowHook>();
    // %1 takes the row's properties object, so every row reads the same form with different hook
    // properties.
    const QJsonObject document = TFormReader::Parse(QStringLiteral(R"({
        "class": "QWidget", "name": "fMain",
        "components": [{"class": "QWidget", "name": "panel"},
                       {"class": "TLmWindowHook", "name": "hook", "properties": %1}]})")
                                                        .arg(properties)
                                                        .toUtf8());
    QWidget form;
    TFormReader::ReadInto(&form, document);
    auto *hook = FindComponent<TLmWindowHook>(&form, "hook");
    QCOMPARE(hook->WinControl() ? hook->WinControl()->objectName() : QString(), watched);
    // A record exists exactly when the hook is active and watches a control.
    QCOMPARE(hook->ControlHook() != nullptr, hook->Active() && !watched.isEmpty());

    // Written back, the hook keeps exactly what it was read from.
    const QJsonArray components = TFormWriter::Write(&form)["components"].toArray();
    // The hook is the second component, after panel. Its written properties must equal the row's
    // input, so writing adds no defaults.
    QCOMPARE(components.at(1)["properties"].toObject(), QJsonDocument::fromJson(properties.toUtf8()).object());
}

int main(int argc, char **argv)
{
    // This test needs no known screen, so it runs under the plain application object.
    TApplication app(argc, argv);
    tst_LmHook test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LmHook.moc"
