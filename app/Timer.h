// A form's timer: ticks every Interval milliseconds while Enabled.
//
// Unlike a bare QTimer, being enabled and ticking are two things: an interval
// of 0 or less (a period a user wrote into the INI file by hand) leaves the
// timer enabled but silent, instead of ticking on every pass of the event
// loop. Both properties can be declared in a form.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class TTimer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)

public:
    Q_INVOKABLE explicit TTimer(QObject *Parent = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int Interval() const { return FInterval; }
    void SetInterval(int Value);
    // Whether a tick is scheduled: enabled with a positive interval.
    bool IsTicking() const { return FTimer.isActive(); }

    std::function<void()> OnTimer;

private:
    void Update();

    QTimer FTimer;
    bool FEnabled = true;
    int FInterval = 1000;
};
