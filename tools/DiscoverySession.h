// One discovery road, as the main window runs it, for programs without a
// window: the capture engine on one adapter, requests built by the frame
// rules, replies checked on the reader thread and entered into a device table.
//
// Threads: the session lives on the main thread. The engine's reader thread
// runs FrameReceived, which takes FLock for the check and the table update and
// never waits for the main thread. One lock guards the table and the own MAC
// address; the receive counter is atomic. Changes of the table are handed to
// the main thread as events, coalesced into one wake.
#pragma once

#include "discovery/RowLines.h"
#include "tools/DeviceOutput.h"
#include "tools/Wakeup.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

class TZniffer;

class TDiscoverySession : public QObject
{
    Q_OBJECT

public:
    // The engine must outlive the session.
    explicit TDiscoverySession(TZniffer &Engine, QObject *Parent = nullptr);
    // Stops capture before the table goes.
    ~TDiscoverySession() override;

    // Selects the interface and starts capture; false with the engine's error
    // in the engine (see CaptureFailureText).
    bool Open(const QString &Interface);
    // Stops capture and hands over the events still pending.
    void Close();

    // Broadcasts one request; counted in Tx when the engine sent it.
    bool SendRequest();
    // The ageing tick of the table.
    void Tick();

    std::vector<TDeviceRecord> Devices() const;
    int Count() const;
    int Tx() const { return FTx; }
    int Rx() const { return FRx.load(std::memory_order_relaxed); }
    // When the last request was handed to the engine and when the last new
    // row was entered (for latency measurements).
    std::chrono::steady_clock::time_point LastSent() const { return FLastSent; }
    std::chrono::steady_clock::time_point LastAdded() const;
    void Clear();

    // Called on the main thread for every change of the table, in order.
    // Assign before Open; unassigned, no events are kept.
    std::function<void(TDeviceEvent Event, const TDeviceRecord &Device)> OnEvent;

private:
    void FrameReceived(const uint8_t *Frame, uint16_t Length, uint32_t Captured);
    void RowChanged(PRowLine Row, int Action);
    void DeliverEvents();

    TZniffer &FEngine;
    mutable std::mutex FLock;
    // Guarded by FLock:
    TRowLines FRows;
    TMACAddress FOwnMAC{};
    bool FOwnKnown = false;
    std::vector<std::pair<TDeviceEvent, TDeviceRecord>> FEvents;
    std::chrono::steady_clock::time_point FLastAdded;
    // Main thread only:
    bool FKeepEvents = false;
    int FTx = 0;
    std::chrono::steady_clock::time_point FLastSent;
    std::atomic<int> FRx{0};
    TWakeup FWakeup;
};
