#pragma once

#include <QEvent>
#include <QPoint>
#include <QRect>

class QWidget;

// How a window's placement and tracking limits look on Qt, in the terms the
// placement section of the INI file is written in.
//
//   notion                        | here
//   ------------------------------+---------------------------------------------
//   normal position rectangle     | the widget's normalGeometry(): left, top,
//                                 |   right = left + width, bottom = top + height,
//                                 |   without the window frame
//   show command                  | 1 normal, 2 minimised, 3 maximised (from
//                                 |   windowState()); 0 when hidden on reading
//   minimised and maximised       | kept with the widget and reported back as
//     positions                   |   set; the window manager places minimised
//                                 |   and maximised windows, so they change nothing
//   frame metrics (SM_CXFRAME..)  | the widget's frame thickness (geometry() inside
//                                 |   frameGeometry()); 0 for a frameless window
//   screen size, pixels per inch  | primary screen's size, the window's screen's
//                                 |   logical dots per inch
//   tracking limits asked of the  | TGetMinMaxInfoEvent sent to the widget; the
//     window (WM_GETMINMAXINFO)   |   answer becomes its minimum and maximum size
//   position of a window          | not settable on Wayland: only the size is applied
struct TWindowPlacement
{
    int Flags = 0;
    int ShowCmd = 1;
    QPoint MinPosition{-1, -1};
    QPoint MaxPosition{-1, -1};
    // Left, top, right and bottom.
    QRect NormalPosition;
};

enum TShowCommand { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

TWindowPlacement GetWindowPlacement(const QWidget *Window);
// Applies the normal rectangle (its size only where windows cannot be placed)
// and keeps the two positions with the window. The show command and the flags
// are not applied: every caller hands back the ones it read from the window.
void SetWindowPlacement(QWidget *Window, const TWindowPlacement &Placement);

// Whether clients may place their windows (not on Wayland).
bool CanPlaceWindows();

// The frame thickness of the window, horizontal and vertical; (0, 0) frameless.
QPoint WindowFrameMetrics(const QWidget *Window);

// The logical pixels per inch of the window's screen, rounded.
int ScreenPixelsPerInch(const QWidget *Window);

struct TMinMaxInfo
{
    QPoint ptReserved;
    QPoint ptMaxSize;
    QPoint ptMaxPosition;
    QPoint ptMinTrackSize;
    QPoint ptMaxTrackSize;
};

// The question for a window's tracking limits. Handlers change Info and set the
// event's answer; the asker applies the track sizes.
class TGetMinMaxInfoEvent : public QEvent
{
public:
    explicit TGetMinMaxInfoEvent(const TMinMaxInfo &Info);
    static Type EventType();

    TMinMaxInfo Info;
};

// Sends the question to the window, starting from its designed limits, and makes
// the answer's track sizes its minimum and maximum size.
void QueryWindowLimits(QWidget *Window, QSize DesignedMin, QSize DesignedMax);
