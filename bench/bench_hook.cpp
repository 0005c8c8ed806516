// Prints the cost of one event sent to a widget with no hook, with hooks whose
// handlers do nothing, and after the last hook was removed again, as time per
// event and as a ratio to the unhooked widget, measured in one run. Runs on the
// offscreen platform.

#include "persist/LmHook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QEvent::Type ProbeEvent = QEvent::Type(QEvent::registerEventType());
constexpr int Events = 1000000;

double NanosecondsPerEvent(QWidget &Widget)
{
    QEvent Event(ProbeEvent);
    QElapsedTimer Timer;
    Timer.start();
    for (int I = 0; I < Events; ++I)
        QCoreApplication::sendEvent(&Widget, &Event);
    return double(Timer.nsecsElapsed()) / Events;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    QWidget Widget;

    NanosecondsPerEvent(Widget); // warm-up
    const double Plain = NanosecondsPerEvent(Widget);
    std::printf("%-28s %8.1f ns/event  x%.2f\n", "no hook", Plain, 1.0);

    std::vector<std::unique_ptr<TLmWindowHook>> Hooks;
    for (int Count : {1, 3}) {
        while (int(Hooks.size()) < Count) {
            auto Hook = std::make_unique<TLmWindowHook>();
            Hook->BeforeMessage = [](QObject *, TMessage &, bool &) {};
            Hook->AfterMessage = [](QObject *, TMessage &, bool &) {};
            Hook->SetWinControl(&Widget);
            Hooks.push_back(std::move(Hook));
        }
        const double Hooked = NanosecondsPerEvent(Widget);
        char Label[32];
        std::snprintf(Label, sizeof Label, "%d hook%s", Count, Count == 1 ? "" : "s");
        std::printf("%-28s %8.1f ns/event  x%.2f\n", Label, Hooked, Hooked / Plain);
    }

    Hooks.clear();
    const double Removed = NanosecondsPerEvent(Widget);
    std::printf("%-28s %8.1f ns/event  x%.2f\n", "all hooks removed", Removed, Removed / Plain);
    return 0;
}
