// The scripted driver behind the capture tests; see FakePacketDriver.h.
#include "tests/capture/FakePacketDriver.h"

#include <algorithm>

namespace {

// One state object is shared by every exported function and handed to tests through
// FakeDriverState; its fields are read and written under State.Lock.
TFakeDriverState State;
// Being thread_local, each thread sees the error left by its own last call, which is what
// PacketGetLastSystemError reports.
thread_local int LastSystemError = 0;

// Logs the call and answers whether the script makes it fail; sets this thread's
// system error the way the real driver does. Caller holds State.Lock.
bool Called(const char *Name, bool Log = true)
{
    // PacketReceivePacket passes Log false, so its repeated polling does not fill Calls.
    if (Log)
        State.Script.Calls.push_back(Name);
    const bool Fails = State.Script.Failing.count(Name) != 0;
    // A failing call sets the scripted error, and a succeeding one clears it to 0.
    LastSystemError = Fails ? State.Script.SystemError : 0;
    return !Fails;
}

} // namespace

// The handle holds only the name it was opened with.
struct ZorvAdapter
{
    std::string Name;
};

extern "C" {

// The fixture finds this entry with dlsym to reach the shared state.
ZORV_PACKET_EXPORT TFakeDriverState *FakeDriverState()
{
    return &State;
}

void PacketCloseAdapter(ZorvAdapter *Adapter)
{
    std::lock_guard Guard(State.Lock);
    Called("PacketCloseAdapter");
    // Closing null is still logged but leaves OpenAdapters unchanged.
    if (Adapter)
        --State.Script.OpenAdapters;
    delete Adapter;
}

int PacketSetHwFilter(ZorvAdapter *, uint32_t Filter)
{
    std::lock_guard Guard(State.Lock);
    State.Script.LastFilter = Filter;
    // The filter is recorded even when the script makes the call fail; the bool result becomes 1
    // or 0.
    return Called("PacketSetHwFilter");
}

int PacketGetNetType(ZorvAdapter *, ZorvNetType *Type)
{
    std::lock_guard Guard(State.Lock);
    if (!Called("PacketGetNetType"))
        return 0;
    *Type = State.Script.NetType;
    return 1;
}

#ifndef FAKE_WITHOUT_OPTIONAL
int PacketSetSnapLen(ZorvAdapter *, int SnapLen)
{
    std::lock_guard Guard(State.Lock);
    Called("PacketSetSnapLen");
    State.Script.LastSnapLen = SnapLen;
    // A negative SnapLenInForce accepts the requested length; otherwise that scripted value is
    // reported instead.
    return State.Script.SnapLenInForce < 0 ? SnapLen : State.Script.SnapLenInForce;
}
#endif

int PacketSetBuff(ZorvAdapter *, int Bytes)
{
    std::lock_guard Guard(State.Lock);
    State.Script.LastBuff = Bytes;
    return Called("PacketSetBuff");
}

int PacketSetReadTimeout(ZorvAdapter *, int Milliseconds)
{
    std::lock_guard Guard(State.Lock);
    State.Script.ReadTimeout = Milliseconds;
    return Called("PacketSetReadTimeout");
}

int PacketReceivePacket(ZorvAdapter *, ZorvPacketObject *Packet, int)
{
    std::unique_lock Guard(State.Lock);
    // ReceiveCalls counts every call, including failing ones, even though Calls does not log them.
    ++State.Script.ReceiveCalls;
    if (!Called("PacketReceivePacket", false))
        return 0;
    // The lock is released while waiting for up to ReadTimeout ms, and the wait ends early once
    // Receives holds an entry and Wake is notified.
    State.Wake.wait_for(Guard, std::chrono::milliseconds(State.Script.ReadTimeout),
                        [] { return !State.Script.Receives.empty(); });
    Packet->BytesReceived = 0;
    if (!State.Script.Receives.empty()) {
        const std::vector<uint8_t> Records = std::move(State.Script.Receives.front());
        State.Script.Receives.pop_front();
        // The copy is bounded by the buffer: a 100-byte entry into a 64-byte buffer copies and
        // reports 64.
        const size_t Bytes = std::min<size_t>(Records.size(), Packet->Length);
        if (Bytes > 0) // an empty script entry has no data pointer to copy from
            std::memcpy(Packet->Buffer, Records.data(), Bytes);
        Packet->BytesReceived = uint32_t(Bytes);
    }
    // A nonzero override replaces the reported count whatever was copied, including after a
    // timeout.
    if (State.Script.BytesReceivedOverride)
        Packet->BytesReceived = State.Script.BytesReceivedOverride;
    return 1;
}

#ifndef FAKE_WITHOUT_SEND
int PacketSendPacket(ZorvAdapter *, ZorvPacketObject *Packet, int)
{
    std::lock_guard Guard(State.Lock);
    if (!Called("PacketSendPacket"))
        return 0;
    const uint8_t *Bytes = static_cast<const uint8_t *>(Packet->Buffer);
    // Exactly Length bytes from the caller's buffer are kept as one sent frame.
    State.Script.Sent.emplace_back(Bytes, Bytes + Packet->Length);
    return 1;
}
#endif

int PacketRequest(ZorvAdapter *, int Set, ZorvOidData *Data)
{
    std::lock_guard Guard(State.Lock);
    // The request is recorded before the failure check; on success six MAC bytes are written to
    // Data->Data whatever Oid and Length say.
    State.Script.LastRequestSet = Set;
    State.Script.LastOid = Data->Oid;
    State.Script.LastOidLength = Data->Length;
    if (!Called("PacketRequest"))
        return 0;
    std::memcpy(Data->Data, State.Script.Mac, 6);
    return 1;
}

#ifndef FAKE_WITHOUT_OPTIONAL
int PacketGetNetInfoEx(const char *AdapterName, ZorvIfAddress *Entries, int *Count)
{
    std::lock_guard Guard(State.Lock);
    State.Script.LastNetInfoName = AdapterName;
    if (!Called("PacketGetNetInfoEx"))
        return 0x100; // only the low byte tells success
    // The copy is bounded both by the room the caller's *Count entries give and by the scripted
    // bytes, while *Count is then set to NetInfoCount, which may exceed what was copied.
    const size_t Room = size_t(*Count) * sizeof(ZorvIfAddress);
    if (!State.Script.NetInfo.empty())
        std::memcpy(Entries, State.Script.NetInfo.data(), std::min(Room, State.Script.NetInfo.size()));
    *Count = State.Script.NetInfoCount;
    return 1;
}
#endif

ZorvAdapter *PacketOpenAdapter(const char *AdapterName)
{
    std::lock_guard Guard(State.Lock);
    State.Script.LastOpenName = AdapterName;
    if (!Called("PacketOpenAdapter"))
        return nullptr;
    ++State.Script.OpenAdapters;
    auto *Adapter = new ZorvAdapter;
    Adapter->Name = AdapterName;
    return Adapter;
}

ZorvPacketObject *PacketAllocatePacket(void)
{
    std::lock_guard Guard(State.Lock);
    if (!Called("PacketAllocatePacket"))
        return nullptr;
    // LivePackets counts allocations minus frees, so it returns to its start when every packet is
    // freed.
    ++State.Script.LivePackets;
    return new ZorvPacketObject{};
}

void PacketInitPacket(ZorvPacketObject *Packet, void *Buffer, uint32_t Length)
{
    std::lock_guard Guard(State.Lock);
    // The call is logged, but the buffer is set up even when the script names it as failing.
    Called("PacketInitPacket");
    State.Script.LastInitLength = Length;
    Packet->Buffer = Buffer;
    Packet->Length = Length;
}

void PacketFreePacket(ZorvPacketObject *Packet)
{
    std::lock_guard Guard(State.Lock);
    Called("PacketFreePacket");
    if (Packet)
        --State.Script.LivePackets;
    delete Packet;
}

const char *PacketGetVersion(void)
{
    std::lock_guard Guard(State.Lock);
    // The pointer refers to State's string and stays valid only until Version is changed.
    return State.Script.Version.c_str();
}

int PacketGetAdapterNames(char *Buffer, uint32_t *Size)
{
    std::lock_guard Guard(State.Lock);
    // The size the caller offers is recorded, and the copy never exceeds it; *Size itself is left
    // unchanged.
    State.Script.LastAdapterNamesSize = *Size;
    if (!Called("PacketGetAdapterNames"))
        return 0x100; // only the low byte tells success
    const std::vector<uint8_t> &Names = State.Script.AdapterNames;
    if (!Names.empty())
        std::memcpy(Buffer, Names.data(), std::min<size_t>(*Size, Names.size()));
    return 1;
}

#ifndef FAKE_WITHOUT_OPTIONAL
int PacketGetLastSystemError(void)
{
    // No lock is taken because the value is this thread's own.
    return LastSystemError;
}
#endif

} // extern "C"
