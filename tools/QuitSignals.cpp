/*
 * Turns SIGINT and SIGTERM into a call on the main thread through a pipe. The handler writes the
 * signal number as one byte, a QSocketNotifier on the read end calls Drain from the event loop,
 * and Drain empties the pipe before calling OnQuit.
 */
#include "tools/QuitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// At file scope because a signal handler gets no object; -1 marks the pipe closed, which the
// destructor checks.
int SignalPipe[2] = {-1, -1};

void SignalHandler(int Signal)
{
    // Saved and restored because write may change errno under code the signal interrupted.
    const int Saved = errno;
    const char Byte = char(Signal);
    // Nothing to do when the pipe is full: a quit is already pending.
    [[maybe_unused]] const ssize_t Written = write(SignalPipe[1], &Byte, 1);
    errno = Saved;
}

} // namespace

TQuitSignals::TQuitSignals(std::function<void()> OnQuit, QObject *Parent)
    : QObject(Parent)
    , FOnQuit(std::move(OnQuit))
{
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TQuitSignals::Drain);
    struct sigaction Action = {};
    Action.sa_handler = SignalHandler;
    sigemptyset(&Action.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal resume instead of failing with
    // EINTR.
    Action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
}

TQuitSignals::~TQuitSignals()
{
    if (SignalPipe[0] < 0)
        return;
    // Default actions come back before the pipe is closed, so a later signal is not written to a
    // closed descriptor.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    delete FNotifier;
    close(SignalPipe[0]);
    close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
}

void TQuitSignals::Drain()
{
    char Bytes[16];
    ssize_t Count;
    // The non-blocking read loop ends once the pipe is empty, keeping the last signal number that
    // arrived.
    while ((Count = read(SignalPipe[0], Bytes, sizeof Bytes)) > 0)
        FReceived = Bytes[Count - 1];
    if (FReceived && FOnQuit)
        FOnQuit();
}
