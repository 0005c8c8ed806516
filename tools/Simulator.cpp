/*
 * Answers discovery requests for a set of simulated devices. The reader thread runs FrameReceived,
 * which only checks a frame with CheckRequest and pushes the request into a 256-slot queue; a full
 * queue counts an overflow instead of blocking. The wake runs TakeRequests on the main thread,
 * which drains the queue and answers each request at once or after DelayMs, sending one reply per
 * device with retries.
 */
#include "tools/Simulator.h"

#include "capture/Zniffer.h"
#include "tools/CaptureSetup.h"

#include <QTimer>

#include <thread>

namespace {

// A send the kernel refuses for want of buffer space is tried again this
// many times, a little later each time, before the reply is given up.
constexpr int SendAttempts = 50;

} // namespace

TSimulator::TSimulator(TZniffer &Engine, const TSimOptions &Options, QObject *Parent)
    : QObject(Parent)
    , FEngine(Engine)
    , FOptions(Options)
    , FWakeup([this] { TakeRequests(); })
{
}

TSimulator::~TSimulator()
{
    Close();
}

bool TSimulator::Open()
{
    SelectInterface(FEngine, FOptions.Interface);
    FEngine.OnFrame = [this](const uint8_t *Frame, uint16_t Length, uint32_t Captured) {
        FrameReceived(Frame, Length, Captured);
    };
    // Open's result is Start's; on failure the error stays in the engine.
    return FEngine.Start(DiscoverySnapLen, DiscoveryReadTimeoutMs);
}

void TSimulator::Close()
{
    FEngine.Stop();
}

void TSimulator::FrameReceived(const uint8_t *Frame, uint16_t Length, uint32_t Captured)
{
    TDiscoveryRequest Request;
    if (!CheckRequest(Frame, Captured, Length, &Request))
        return;
    if (!FRequests.Push(Request)) {
        FOverflows.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The wake follows the push, so TakeRequests finds the request when it runs.
    FWakeup.Wake();
}

void TSimulator::TakeRequests()
{
    TDiscoveryRequest Request;
    // Drains everything queued, so one wake serves a whole burst.
    while (FRequests.Pop(Request)) {
        if (FOptions.DelayMs > 0)
            QTimer::singleShot(FOptions.DelayMs, this, [this, Request] { Answer(Request); });
        else
            Answer(Request);
    }
}

void TSimulator::Answer(const TDiscoveryRequest &Request)
{
    // A delayed answer whose timer fires after Close sends nothing and does not call OnAnswered.
    if (!FEngine.Active())
        return;
    int Sent = 0;
    int Failed = 0;
    uint8_t Frame[WorkBufferSize];
    for (int i = 0; i < FOptions.Devices; ++i) {
        const uint32_t Size = BuildReply(Request.Requester, SimulatedMAC(FOptions.FirstMac, i),
                                         SimulatedIP(FOptions.FirstIp, i), FOptions.Version, Frame,
                                         sizeof Frame);
        bool Done = FEngine.SendFrame(Frame, int(Size));
        // Attempt n sleeps 100·n µs, so 49 retries wait up to 1225·100 µs = 122.5 ms in total for
        // one reply, on the main thread.
        for (int Attempt = 1; !Done && Attempt < SendAttempts; ++Attempt) {
            std::this_thread::sleep_for(std::chrono::microseconds(100 * Attempt));
            Done = FEngine.SendFrame(Frame, int(Size));
        }
        // Each device counts once, in Sent or in Failed.
        ++(Done ? Sent : Failed);
    }
    if (OnAnswered)
        OnAnswered(Request, Sent, Failed);
}
