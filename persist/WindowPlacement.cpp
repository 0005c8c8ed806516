/*
 * Translates between a QWidget's Qt geometry and state and the placement record and tracking
 * limits of the INI placement section. GetWindowPlacement derives the show command from
 * windowState() and the rectangle from normalGeometry(). SetWindowPlacement applies only the
 * normal rectangle, briefly leaving a maximised, minimised or full-screen state to do so. The
 * minimised and maximised positions are kept as dynamic properties of the widget from one set to
 * the next get. QueryWindowLimits sends a TGetMinMaxInfoEvent to the widget and turns the answer
 * into its minimum and maximum size.
 */
#include "persist/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

// Where the two positions live between a set and the next get.
constexpr char MinPositionProperty[] = "_zorv_WindowMinPosition";
constexpr char MaxPositionProperty[] = "_zorv_WindowMaxPosition";

// Gives (-1, -1) when the property was never set, the same value as TWindowPlacement's defaults.
QPoint StoredPoint(const QWidget *Window, const char *Name)
{
    const QVariant Value = Window->property(Name);
    return Value.isValid() ? Value.toPoint() : QPoint(-1, -1);
}

} // namespace

TWindowPlacement GetWindowPlacement(const QWidget *Window)
{
    TWindowPlacement Placement;
    const Qt::WindowStates State = Window->windowState();
    if (State & Qt::WindowMinimized)
        Placement.ShowCmd = SW_SHOWMINIMIZED;
    else if (State & Qt::WindowMaximized)
        Placement.ShowCmd = SW_SHOWMAXIMIZED;
    else
        Placement.ShowCmd = SW_SHOWNORMAL;
    Placement.MinPosition = StoredPoint(Window, MinPositionProperty);
    Placement.MaxPosition = StoredPoint(Window, MaxPositionProperty);
    const QRect Normal = Window->normalGeometry();
    // Right and bottom are left plus width and top plus height. A normal geometry at (10, 20) of
    // 300×200 becomes (10, 20)–(310, 220), and SetWindowPlacement's right minus left gives 300
    // back.
    Placement.NormalPosition = QRect(QPoint(Normal.left(), Normal.top()),
                                     QPoint(Normal.left() + Normal.width(), Normal.top() + Normal.height()));
    return Placement;
}

void SetWindowPlacement(QWidget *Window, const TWindowPlacement &Placement)
{
    Window->setProperty(MinPositionProperty, Placement.MinPosition);
    Window->setProperty(MaxPositionProperty, Placement.MaxPosition);

    const QRect &R = Placement.NormalPosition;
    const QRect Geometry(R.left(), R.top(), R.right() - R.left(), R.bottom() - R.top());
    // Handing back the rectangle just read returns here, so the window's state is not toggled for
    // nothing.
    if (Geometry == Window->normalGeometry())
        return;
    // Qt keeps no separate normal rectangle it lets us set: step out of a
    // maximised or minimised state, place the window, and step back.
    const Qt::WindowStates State = Window->windowState();
    // A hidden window is placed without leaving its state.
    const bool Special = Window->isVisible()
        && (State & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (Special)
        Window->setWindowState(Qt::WindowNoState);
    // Where windows cannot be placed, the stored left and top are dropped and only the size is
    // applied.
    if (CanPlaceWindows())
        Window->setGeometry(Geometry);
    else
        Window->resize(Geometry.size());
    if (Special)
        Window->setWindowState(State);
}

bool CanPlaceWindows()
{
    // On Wayland the compositor places windows; a client cannot.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QPoint WindowFrameMetrics(const QWidget *Window)
{
    if (Window->windowFlags() & Qt::FramelessWindowHint)
        return {0, 0};
    const QRect Inner = Window->geometry();
    const QRect Outer = Window->frameGeometry();
    // Left gap and bottom gap; the top gap also holds the title bar. Example: frame left 100 and
    // client left 108, frame bottom 610 and client bottom 602, gives (8, 8).
    return {Inner.left() - Outer.left(), Outer.bottom() - Inner.bottom()};
}

int ScreenPixelsPerInch(const QWidget *Window)
{
    const QScreen *Screen = Window ? Window->screen() : QGuiApplication::primaryScreen();
    return Screen ? int(std::lround(Screen->logicalDotsPerInch())) : 96;
}

TGetMinMaxInfoEvent::TGetMinMaxInfoEvent(const TMinMaxInfo &Info)
    : QEvent(EventType())
    , Info(Info)
{
}

QEvent::Type TGetMinMaxInfoEvent::EventType()
{
    // Registered once, on the first call; every event of this kind shares the number.
    static const Type Registered = Type(QEvent::registerEventType());
    return Registered;
}

void QueryWindowLimits(QWidget *Window, QSize DesignedMin, QSize DesignedMax)
{
    TMinMaxInfo Info;
    const QScreen *Screen = Window->screen();
    // Without a screen the maximum size is QSize()'s (-1, -1).
    const QSize Available = Screen ? Screen->availableSize() : QSize();
    Info.ptMaxSize = QPoint(Available.width(), Available.height());
    Info.ptMaxPosition = StoredPoint(Window, MaxPositionProperty);
    Info.ptMinTrackSize = QPoint(DesignedMin.width(), DesignedMin.height());
    Info.ptMaxTrackSize = QPoint(DesignedMax.width(), DesignedMax.height());

    TGetMinMaxInfoEvent Event(Info);
    QCoreApplication::sendEvent(Window, &Event);
    const TMinMaxInfo &Answer = Event.Info;
    // A negative answer becomes 0, and a maximum larger than QWIDGETSIZE_MAX becomes
    // QWIDGETSIZE_MAX.
    Window->setMinimumSize(qMax(0, Answer.ptMinTrackSize.x()), qMax(0, Answer.ptMinTrackSize.y()));
    Window->setMaximumSize(qBound(0, Answer.ptMaxTrackSize.x(), QWIDGETSIZE_MAX),
                           qBound(0, Answer.ptMaxTrackSize.y(), QWIDGETSIZE_MAX));
}
