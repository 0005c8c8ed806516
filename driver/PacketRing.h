// The receive side of an adapter: a memory-mapped TPACKET_V3 ring on a packet
// socket, drained into capture records.
//
// The kernel fills whole blocks and hands a block over when it is full or when
// its retire timer runs out, so one wake-up delivers every frame of a block.
// A drain that runs out of room stops inside a block and resumes there next
// time. Not thread-safe: one thread drains while nobody rebuilds the ring.
#pragma once

#include <stddef.h>
#include <stdint.h>

class TPacketRing
{
public:
    TPacketRing() = default;
    ~TPacketRing() { Destroy(); }
    TPacketRing(const TPacketRing &) = delete;
    TPacketRing &operator=(const TPacketRing &) = delete;

    // Puts a ring of at least Bytes on the socket (any old ring is dropped with
    // the frames it held). Returns 0 or an errno value.
    int Create(int Socket, size_t Bytes);
    void Destroy();
    size_t Size() const { return FBlockSize * FBlockCount; }

    // True when a handed-over block holds frames not yet delivered.
    bool HasFrames() const;

    // Writes capture records for the waiting frames into Out (Room bytes),
    // captured length at most SnapLen, and returns the bytes written. Stops at
    // the first record that does not fit, unless Out holds nothing yet: then
    // that frame is cut to the room left, so a drain always makes progress.
    // Room must hold at least one record header.
    size_t Drain(uint8_t *Out, size_t Room, uint32_t SnapLen);

private:
    uint8_t *Block(unsigned Index) const { return FMap + size_t(Index) * FBlockSize; }
    void ReleaseCurrent();

    int FSocket = -1;
    uint8_t *FMap = nullptr;
    size_t FBlockSize = 0;
    unsigned FBlockCount = 0;
    // Where the next drain starts: block, frames of it already delivered, and
    // the offset of the next frame inside it.
    unsigned FCurrent = 0;
    uint32_t FDelivered = 0;
    uint32_t FNextOffset = 0;
};
