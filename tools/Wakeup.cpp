#include "tools/Wakeup.h"

#include <QSocketNotifier>

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

TWakeup::TWakeup(std::function<void()> OnWake, QObject *Parent)
    : QObject(Parent)
    , FOnWake(std::move(OnWake))
    , FFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    Q_ASSERT(FFd >= 0);
    if (FFd < 0)
        return;
    FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TWakeup::Woken);
}

TWakeup::~TWakeup()
{
    delete FNotifier;
    if (FFd >= 0)
        close(FFd);
}

void TWakeup::Wake()
{
    if (FFd < 0 || FPending.exchange(true, std::memory_order_acq_rel))
        return;
    const uint64_t One = 1;
    // Never blocks: the counter cannot come near overflowing.
    [[maybe_unused]] const ssize_t Written = write(FFd, &One, sizeof One);
}

void TWakeup::Woken()
{
    uint64_t Count;
    [[maybe_unused]] const ssize_t Read = read(FFd, &Count, sizeof Count);
    // Cleared before the work, so a wake during the work is not lost.
    FPending.store(false, std::memory_order_release);
    if (FOnWake)
        FOnWake();
}
