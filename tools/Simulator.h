// A segment of simulated ZORV-17 devices: listens on one adapter and answers
// every discovery request with one reply per device.
//
// Threads: the simulator lives on the main thread, which sends the replies.
// The engine's reader thread only recognises requests and hands them over
// through a queue that never blocks it; one wake per burst brings the main
// thread to them.
#pragma once

#include "discovery/DiscoveryFrames.h"
#include "tools/SpscQueue.h"
#include "tools/ToolOptions.h"
#include "tools/Wakeup.h"

#include <QObject>

#include <atomic>
#include <functional>

class TZniffer;

class TSimulator : public QObject
{
    Q_OBJECT

public:
    // The engine must outlive the simulator.
    TSimulator(TZniffer &Engine, const TSimOptions &Options, QObject *Parent = nullptr);
    ~TSimulator() override;

    // Starts listening; false with the engine's error in the engine.
    bool Open();
    void Close();

    // After each request answered: the request, replies sent, replies the
    // engine refused.
    std::function<void(const TDiscoveryRequest &Request, int Sent, int Failed)> OnAnswered;
    // Requests dropped because the main thread fell that far behind.
    int Overflows() const { return FOverflows.load(std::memory_order_relaxed); }

private:
    void FrameReceived(const uint8_t *Frame, uint16_t Length, uint32_t Captured);
    void TakeRequests();
    void Answer(const TDiscoveryRequest &Request);

    TZniffer &FEngine;
    TSimOptions FOptions;
    TSpscQueue<TDiscoveryRequest, 256> FRequests;
    TWakeup FWakeup;
    std::atomic<int> FOverflows{0};
};
