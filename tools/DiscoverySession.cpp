/*
 * Runs one discovery session for a command-line program. Open points the engine's frame callback
 * at FrameReceived, which checks each frame on the reader thread under FLock and enters decoded
 * replies into FRows. FRows reports each change through RowChanged, which queues an event and
 * wakes the main thread; DeliverEvents then swaps the queue out under the lock and calls OnEvent
 * outside it. Close, Tick and Clear each end with DeliverEvents, so events queued by their own
 * table changes reach OnEvent before they return.
 */
#include "tools/DiscoverySession.h"

#include "capture/Zniffer.h"
#include "tools/CaptureSetup.h"

namespace {

// Copies the row into a plain record, with the version text in its own std::string, so an event or
// a Devices() entry does not refer to the row once FLock is released.
TDeviceRecord Record(const TRowLine &Row)
{
    return {Row.MAC, Row.IP, Row.HasIP, std::string(Row.VersionText())};
}

} // namespace

TDiscoverySession::TDiscoverySession(TZniffer &Engine, QObject *Parent)
    : QObject(Parent)
    , FEngine(Engine)
    , FWakeup([this] { DeliverEvents(); })
{
    // The destructor clears this callback only after Close has stopped capture, so it is not
    // cleared while frames may still be updating the table.
    FRows.OnChange = [this](TRowLines *, PRowLine Row, int Action) { RowChanged(Row, Action); };
}

TDiscoverySession::~TDiscoverySession()
{
    Close();
    FRows.OnChange = nullptr;
}

bool TDiscoverySession::Open(const QString &Interface)
{
    // Read once here: an OnEvent assigned after Open gets no events, because RowChanged checks
    // only this flag.
    FKeepEvents = bool(OnEvent);
    SelectInterface(FEngine, Interface);
    // The callback is set before Start so that the first captured frame already goes through
    // FrameReceived.
    FEngine.OnFrame = [this](const uint8_t *Frame, uint16_t Length, uint32_t Captured) {
        FrameReceived(Frame, Length, Captured);
    };
    if (!FEngine.Start(DiscoverySnapLen, DiscoveryReadTimeoutMs))
        return false;
    // Until FOwnKnown is set under the lock, FrameReceived drops every frame, so frames arriving
    // between Start and reading the adapter MAC are never checked against an unset own address.
    TMACAddress Own;
    FEngine.GetAdapterMAC(Own.data());
    std::lock_guard Lock(FLock);
    FOwnMAC = Own;
    FOwnKnown = true;
    return true;
}

void TDiscoverySession::Close()
{
    // Capture stops before FOwnKnown is cleared; any frame still handed to FrameReceived after
    // that is dropped by the FOwnKnown check.
    FEngine.Stop();
    {
        std::lock_guard Lock(FLock);
        FOwnKnown = false;
    }
    // Changes the event loop had no time left to hand over.
    DeliverEvents();
}

bool TDiscoverySession::SendRequest()
{
    // Without active capture nothing is sent, false is returned and Tx stays unchanged.
    if (!FEngine.Active())
        return false;
    TMACAddress Own;
    {
        std::lock_guard Lock(FLock);
        Own = FOwnMAC;
    }
    uint8_t Buffer[WorkBufferSize];
    const uint32_t Size = BuildRequest(Own, FEngine.GetAdapterIP(), Buffer);
    // Stamped before the send and whether or not it succeeds, so LastSent marks the hand-over to
    // the engine.
    FLastSent = std::chrono::steady_clock::now();
    if (!FEngine.SendFrame(Buffer, int(Size)))
        return false;
    // Tx counts only frames the engine accepted.
    ++FTx;
    return true;
}

void TDiscoverySession::Tick()
{
    {
        std::lock_guard Lock(FLock);
        // AgeRows runs under FLock because RowChanged, which it calls for dropped rows, must run
        // under the lock; the events it queues are delivered right after the lock is released.
        FRows.AgeRows();
    }
    DeliverEvents();
}

std::vector<TDeviceRecord> TDiscoverySession::Devices() const
{
    std::lock_guard Lock(FLock);
    std::vector<TDeviceRecord> Devices;
    // The reserve and the copy loop run under one lock, so the count cannot change between them.
    Devices.reserve(size_t(FRows.Count()));
    for (int i = 0; i < FRows.Count(); ++i)
        Devices.push_back(Record(*FRows.Rows(i)));
    return Devices;
}

int TDiscoverySession::Count() const
{
    std::lock_guard Lock(FLock);
    return FRows.Count();
}

std::chrono::steady_clock::time_point TDiscoverySession::LastAdded() const
{
    std::lock_guard Lock(FLock);
    return FLastAdded;
}

void TDiscoverySession::Clear()
{
    {
        std::lock_guard Lock(FLock);
        // Events raised while clearing are delivered after the lock is released, as in Tick.
        FRows.Clear();
    }
    DeliverEvents();
}

void TDiscoverySession::FrameReceived(const uint8_t *Frame, uint16_t Length, uint32_t Captured)
{
    std::lock_guard Lock(FLock);
    // Frames that arrive before Open has read the own MAC, or after Close, are neither checked nor
    // counted.
    if (!FOwnKnown)
        return;
    TDiscoveryReply Reply;
    const TFrameCheck Check = CheckFrame(Frame, Captured, Length, FOwnMAC, &Reply);
    // Ignored frames are not counted; any other result, decoded or not, counts in Rx.
    if (Check == TFrameCheck::Ignored)
        return;
    // Relaxed order is enough, as no other data is read on the strength of this counter.
    FRx.fetch_add(1, std::memory_order_relaxed);
    // Only a decoded reply enters the table.
    if (Check == TFrameCheck::Decoded)
        FRows.AddOrUpdate(Reply.MAC, Reply.VersionText(), Reply.IP);
}

void TDiscoverySession::RowChanged(PRowLine Row, int Action)
{
    // Runs under FLock, on the reader thread for replies and on the main
    // thread for ticks and clearing.
    if (Action == TRowLines::RowAdded)
        FLastAdded = std::chrono::steady_clock::now();
    if (!FKeepEvents)
        return;
    // Any action other than added or changed is taken as a drop.
    const TDeviceEvent Event = Action == TRowLines::RowAdded     ? TDeviceEvent::Added
                               : Action == TRowLines::RowChanged ? TDeviceEvent::Changed
                                                                 : TDeviceEvent::Dropped;
    // The row is copied while the lock is held, so a Dropped event still carries the row's data.
    FEvents.emplace_back(Event, Record(*Row));
    FWakeup.Wake();
}

void TDiscoverySession::DeliverEvents()
{
    std::vector<std::pair<TDeviceEvent, TDeviceRecord>> Events;
    {
        std::lock_guard Lock(FLock);
        // The queue is swapped under the lock and OnEvent is called after releasing it, so a
        // callback that calls Devices, Count or Clear does not try to lock the non-recursive FLock
        // a second time, and the reader thread waits only for the swap.
        Events.swap(FEvents);
    }
    if (OnEvent)
        for (const auto &[Event, Device] : Events)
            OnEvent(Event, Device);
}
