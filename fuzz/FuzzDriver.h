// The scripted driver of the capture tests, set up once for a fuzz target.
#pragma once

#include "tests/capture/FakeDriverFixture.h"

#include <cstdlib>

inline TFakeDriverState &FuzzDriver()
{
    static TFakeDrivers Drivers;
    static TFakeDriverState *State = Drivers.Use(FAKE_DRIVER);
    if (!State)
        std::abort();
    return *State;
}

// Loading the driver once before the first input keeps its one-time
// allocations out of the leak check of that input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzDriver();
    return 0;
}

// The driver logs every call; a fuzz run makes millions of them.
inline void ForgetCalls(TFakeDriverState &State)
{
    State.Edit([](TFakeScript &Script) { Script.Calls.clear(); });
}

inline bool NtFamily = false;
inline bool NtFamilyTest()
{
    return NtFamily;
}
