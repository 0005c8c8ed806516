// Wakes the main thread from the capture reader thread without blocking and
// without allocating: Wake() writes to an eventfd, the main thread's event
// loop sees it readable and calls OnWake once for any number of wakes since
// the last call. Unlike a queued call, nothing is allocated per wake, and a
// thread sanitizer sees the hand-over (it follows fds, not Qt's internals).
#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class QSocketNotifier;

class TWakeup : public QObject
{
    Q_OBJECT

public:
    // Made on the thread that is to run OnWake.
    explicit TWakeup(std::function<void()> OnWake, QObject *Parent = nullptr);
    ~TWakeup() override;

    // Any thread. Wakes coalesce until OnWake runs.
    void Wake();

private:
    void Woken();

    std::function<void()> FOnWake;
    int FFd = -1;
    QSocketNotifier *FNotifier = nullptr;
    std::atomic<bool> FPending{false};
};
