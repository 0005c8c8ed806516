#include "app/Timer.h"

TTimer::TTimer(QObject *Parent)
    : QObject(Parent)
{
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer();
    });
    Update();
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Update();
}

void TTimer::SetInterval(int Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    Update();
}

void TTimer::Update()
{
    // Like every change of a running timer, this starts the period afresh.
    if (FEnabled && FInterval > 0)
        FTimer.start(FInterval);
    else
        FTimer.stop();
}
