// Any bytes as what the driver's receive wrote: the record walk must hand on
// only frames that lie wholly inside the bytes received, and never loop.
//
// Input: one byte of options (bit 0: the driver claims more bytes than it
// wrote; bits 1-3: how many frames a read may deliver, 0 for all), then four
// bytes of the claimed count when bit 0 is set, then the records.
#include "capture/Pcap.h"
#include "discovery/DiscoveryFrames.h"
#include "FuzzDriver.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct TWalk {
    const uint8_t *Begin;
    const uint8_t *End; // end of what the walk may read
    int Frames;
};

void Frame(void *UserData, const uint8_t *Header, const uint8_t *Bytes)
{
    auto *Walk = static_cast<TWalk *>(UserData);
    const uint32_t Captured = BpfCapturedLength(Header);
    if (Header < Walk->Begin || Bytes < Header + BpfMinHeaderLength || Bytes + Captured > Walk->End)
        std::abort();
    ++Walk->Frames;
    // What the engine's handler does with each frame.
    const TMACAddress Own = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    TDiscoveryReply Reply;
    CheckFrame(Bytes, Captured, uint16_t(BpfWireLength(Header) & 0xFFFF), Own, &Reply);
}

// Opened at the first input and kept: every input is one more receive.
// Closed at exit, before the driver goes, so the leak check sees no adapter.
struct TOpenHandle {
    std::unique_ptr<TCaptureHandle> Handle;
    TOpenHandle()
    {
        QString Error;
        Handle = CaptureOpen(QStringLiteral("fuzz0"), 68, true, Error);
        if (!Handle)
            std::abort();
    }
    ~TOpenHandle() { CaptureClose(Handle); }
};

TCaptureHandle *OpenHandle()
{
    static TOpenHandle Open;
    return Open.Handle.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TFakeDriverState &Driver = FuzzDriver();
    TCaptureHandle *Handle = OpenHandle();
    if (Size < 1)
        return 0;
    const uint8_t Options = Data[0];
    ++Data;
    --Size;
    uint32_t Claimed = 0;
    if (Options & 1) {
        if (Size < 4)
            return 0;
        std::memcpy(&Claimed, Data, 4);
        Data += 4;
        Size -= 4;
    }
    const int MaxFrames = (Options >> 1) & 7;
    std::vector<uint8_t> Records(Data, Data + Size);
    ForgetCalls(Driver);
    Driver.Edit([&](TFakeScript &Script) {
        Script.Receives.clear();
        Script.Receives.push_back(Records);
        Script.BytesReceivedOverride = Claimed;
        Script.ReadTimeout = 0;
    });

    // A claim beyond the bytes written still ends inside the buffer, whose
    // rest holds earlier inputs: the walk may read there, never past it.
    const size_t Readable = std::min<size_t>(Claimed ? Claimed : Size, size_t(Handle->BufferSize));
    TWalk Walk{Handle->Buffer.get(), Handle->Buffer.get() + Readable, 0};
    int Reads = 0;
    do {
        if (CaptureRead(Handle, MaxFrames, &Frame, &Walk) < 0)
            std::abort();
        // Each record takes at least a header's worth of bytes.
        if (++Reads > int(Readable / BpfMinHeaderLength) + 2)
            std::abort();
    } while (Handle->Remaining > 0);
    return 0;
}
