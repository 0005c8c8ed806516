/*
 * Runs a TPACKET_V3 receive ring: Create asks the kernel for whole 64 KiB blocks and maps them
 * shared, Drain copies frames from handed-over blocks into capture records, and ReleaseCurrent
 * returns each fully read block and steps round the ring. The block status word is the only state
 * shared with the kernel; it is read with acquire and written with release ordering, so a block's
 * contents are seen complete. FCurrent, FDelivered and FNextOffset carry a partly read block from
 * one Drain to the next.
 */
#include "driver/PacketRing.h"

#include "driver/ZorvPacket.h"

#include <errno.h>
#include <linux/if_packet.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>

namespace {

// 64 KiB blocks hold a few hundred small frames each; the retire timer hands a
// partly filled block over after a few milliseconds, so a lone frame is not
// held back longer than that whatever the caller's read timeout is. The kernel
// rounds the timer up to its tick (4 ms at HZ=250).
constexpr size_t BlockSize = 1 << 16;
// The request's frame count must equal frames per block times blocks: 32 frames per block here.
constexpr unsigned FrameSize = 1 << 11;
constexpr unsigned RetireMilliseconds = 2;

// The header struct is copied whole in front of the frame bytes, so its size must be the header
// length each record states.
static_assert(sizeof(ZorvRecordHeader) == ZORV_RECORD_HEADER_SIZE, "records hold the header, then the frame");

// Rounds up to a multiple of 4: 15 becomes 16, 16 stays.
constexpr size_t WordAlign(size_t N)
{
    return (N + 3) & ~size_t(3);
}

} // namespace

int TPacketRing::Create(int Socket, size_t Bytes)
{
    // Unmaps and drops any ring this object made.
    Destroy();
    // Dropping the kernel's side of an old ring: a request with no blocks.
    tpacket_req3 None{};
    setsockopt(Socket, SOL_PACKET, PACKET_RX_RING, &None, sizeof None);

    // Rounded up to whole blocks, at least one: 1 MiB gives 16 blocks, 100000 bytes gives 2.
    const size_t Count = Bytes <= BlockSize ? 1 : (Bytes + BlockSize - 1) / BlockSize;
    // Bounds the count, so the unsigned fields and the mapping size stay in range.
    if (Count > (1u << 20))
        return ENOMEM;
    tpacket_req3 Request{};
    Request.tp_block_size = BlockSize;
    Request.tp_block_nr = unsigned(Count);
    Request.tp_frame_size = FrameSize;
    Request.tp_frame_nr = unsigned(BlockSize / FrameSize * Count);
    Request.tp_retire_blk_tov = RetireMilliseconds;
    if (setsockopt(Socket, SOL_PACKET, PACKET_RX_RING, &Request, sizeof Request) != 0)
        return errno;
    void *Map = mmap(nullptr, BlockSize * Count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, Socket, 0);
    if (Map == MAP_FAILED) {
        const int Error = errno;
        // After a failed mapping, the kernel ring is dropped too, so the socket is not left with a
        // ring nobody reads.
        setsockopt(Socket, SOL_PACKET, PACKET_RX_RING, &None, sizeof None);
        return Error;
    }
    // State is set only after success; on failure FMap stays null from Destroy.
    FSocket = Socket;
    FMap = static_cast<uint8_t *>(Map);
    FBlockSize = BlockSize;
    FBlockCount = unsigned(Count);
    FCurrent = 0;
    FDelivered = 0;
    FNextOffset = 0;
    return 0;
}

void TPacketRing::Destroy()
{
    if (!FMap)
        return;
    // Size() still sees the old block size and count here.
    munmap(FMap, Size());
    tpacket_req3 None{};
    setsockopt(FSocket, SOL_PACKET, PACKET_RX_RING, &None, sizeof None);
    FMap = nullptr;
    FBlockSize = 0;
    FBlockCount = 0;
    FSocket = -1;
}

bool TPacketRing::HasFrames() const
{
    if (!FMap)
        return false;
    const auto *Desc = reinterpret_cast<const tpacket_block_desc *>(Block(FCurrent));
    // Only the current block is checked, since blocks are handed over in ring order.
    return __atomic_load_n(&Desc->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER;
}

void TPacketRing::ReleaseCurrent()
{
    auto *Desc = reinterpret_cast<tpacket_block_desc *>(Block(FCurrent));
    // The release store follows every read of the block, so the kernel refills it only afterwards;
    // the modulo wraps the last block to 0.
    __atomic_store_n(&Desc->hdr.bh1.block_status, uint32_t(TP_STATUS_KERNEL), __ATOMIC_RELEASE);
    FCurrent = (FCurrent + 1) % FBlockCount;
    FDelivered = 0;
    FNextOffset = 0;
}

size_t TPacketRing::Drain(uint8_t *Out, size_t Room, uint32_t SnapLen)
{
    size_t Written = 0;
    while (HasFrames()) {
        uint8_t *const Base = Block(FCurrent);
        const auto *Desc = reinterpret_cast<const tpacket_block_desc *>(Base);
        const uint32_t Count = Desc->hdr.bh1.num_pkts;
        // A fresh block starts at its first packet; a resumed one continues at the saved offset.
        if (FDelivered == 0)
            FNextOffset = Desc->hdr.bh1.offset_to_first_pkt;
        while (FDelivered < Count) {
            const auto *Frame = reinterpret_cast<const tpacket3_hdr *>(Base + FNextOffset);
            uint32_t Captured = Frame->tp_snaplen < SnapLen ? Frame->tp_snaplen : SnapLen;
            size_t Size = WordAlign(ZORV_RECORD_HEADER_SIZE + size_t(Captured));
            // Written > 0 leaves the frame for the next call. Otherwise it is cut: with Room 100,
            // Captured becomes 100 minus the header size, and an aligned size past Room is clamped
            // to Room, shrinking the pad.
            if (Written + Size > Room) {
                if (Written > 0)
                    return Written;
                // Cannot underflow, because Room holds at least one header.
                if (Captured > Room - ZORV_RECORD_HEADER_SIZE)
                    Captured = uint32_t(Room - ZORV_RECORD_HEADER_SIZE);
                Size = WordAlign(ZORV_RECORD_HEADER_SIZE + size_t(Captured));
                if (Size > Room)
                    Size = Room;
            }
            uint8_t *const Record = Out + Written;
            ZorvRecordHeader Header;
            memset(&Header, 0, sizeof Header);
            Header.TimestampSeconds = Frame->tp_sec;
            Header.TimestampMicroseconds = Frame->tp_nsec / 1000;
            Header.CapturedLength = Captured;
            // The full length on the wire, even when the copy is cut.
            Header.WireLength = Frame->tp_len;
            Header.HeaderLength = ZORV_RECORD_HEADER_SIZE;
            memcpy(Record, &Header, sizeof Header);
            // tp_mac is the offset from the frame header to the Ethernet header.
            memcpy(Record + sizeof Header, reinterpret_cast<const uint8_t *>(Frame) + Frame->tp_mac, Captured);
            // The pad up to the next record is zeroed: nothing of an earlier
            // receive shows through between records.
            memset(Record + sizeof Header + Captured, 0, Size - sizeof Header - Captured);
            Written += Size;
            ++FDelivered;
            FNextOffset += Frame->tp_next_offset;
        }
        // Every frame of the block went out, so it goes back to the kernel and the next block is
        // tried.
        ReleaseCurrent();
    }
    return Written;
}
