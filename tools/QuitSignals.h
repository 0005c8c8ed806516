// SIGINT and SIGTERM end a command-line program cleanly: the signal handler
// only writes a byte to a pipe, and the event loop turns that byte into a
// call of OnQuit on the main thread, where capture can be stopped in order.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class TQuitSignals : public QObject
{
    Q_OBJECT

public:
    // One instance per program, made on the main thread.
    explicit TQuitSignals(std::function<void()> OnQuit, QObject *Parent = nullptr);
    ~TQuitSignals() override;

    // The number of the signal that arrived, 0 while none did.
    int Received() const { return FReceived; }

private:
    void Drain();

    std::function<void()> FOnQuit;
    QSocketNotifier *FNotifier = nullptr;
    int FReceived = 0;
};
