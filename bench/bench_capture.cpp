// Capture figures over a veth pair between two network namespaces (needs root).
//
// Throughput: side A floods side B with discovery replies addressed to B at the
// sender's top rate, twice in one run. First the full reader path receives them
// (driver receive -> CaptureRead -> TZniffer::OnFrame -> CheckFrame), then a bare
// TPACKET_V3 receiver written here (ring walk -> CheckFrame, no copy, no capture
// layer). For both: frames sent, received, dropped, and the receiving thread's
// CPU time per frame.
//
// Latency: the engine on B sends a request with TZniffer::SendFrame; a responder
// on A answers at once; the time until the reply reaches OnFrame, median and
// 99th percentile, with the engine's read timeout at 100 ms.
//
// Usage: bench_capture [frames per flood, default 400000] [latency rounds, default 200]

#include "capture/Packet32.h"
#include "capture/Zniffer.h"
#include "discovery/DiscoveryFrames.h"
#include "tests/support/NetnsPair.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Capture length passed to Engine.Start in both engine runs; the bare ring receiver does not use
// it.
constexpr int SnapLen = 68;
// Used three ways: as the engine's read timeout, as the responder's read timeout, and as the bare
// ring reader's poll timeout.
constexpr int ReadTimeoutMs = 100;

// Folds the seconds and nanoseconds of one reading into a single count. Given a thread CPU clock,
// the difference of two readings is the CPU time that thread used between them.
int64_t CpuNanoseconds(clockid_t Clock)
{
    timespec Time{};
    clock_gettime(Clock, &Time);
    return int64_t(Time.tv_sec) * 1000000000 + Time.tv_nsec;
}

// Copies the first Mac.size() bytes, so Bytes must hold at least that many.
TMACAddress ToMac(const QByteArray &Bytes)
{
    TMACAddress Mac{};
    std::memcpy(Mac.data(), Bytes.constData(), Mac.size());
    return Mac;
}

// Lets unique_ptr close an adapter through the driver, including on the reset in OpenAdapter.
struct TAdapterCloser
{
    void operator()(ZorvAdapter *Adapter) const { PacketDriver().PacketCloseAdapter(Adapter); }
};
using TAdapterPtr = std::unique_ptr<ZorvAdapter, TAdapterCloser>;

// Enters Side's namespace only for the open, opens the interface by name and sets it promiscuous.
// Returns null if either step fails; a failed filter closes the adapter through reset.
TAdapterPtr OpenAdapter(const NetnsPair &Net, NetnsPair::Side Side)
{
    const NetnsPair::Scope Inside = Net.Enter(Side);
    const TPacketDriver &Driver = PacketDriver();
    TAdapterPtr Adapter(Driver.PacketOpenAdapter(Net.Interface(Side).toLatin1().constData()));
    if (Adapter && !Driver.PacketSetHwFilter(Adapter.get(), NDIS_PACKET_TYPE_PROMISCUOUS))
        Adapter.reset();
    return Adapter;
}

// Sends Count copies of Frame as fast as the kernel takes them: batches of
// sendmmsg on a packet socket that skips the queueing discipline, so the
// sender, not the receiver, sets the pace.
struct TFloodResult
{
    // Frames the kernel accepted, which can be fewer than requested when sends keep failing.
    int64_t Sent = 0;
    // Wall time of the whole Flood call; PrintRow divides Sent by it for sent/s.
    double Seconds = 0;
};
class TFlooder
{
public:
    TFlooder(const NetnsPair &Net, NetnsPair::Side Side)
    {
        const NetnsPair::Scope Inside = Net.Enter(Side);
        // Protocol 0 makes this socket send only: it receives no frames, so it adds no receive
        // work on side A.
        FSocket = socket(AF_PACKET, SOCK_RAW, 0);
        const int On = 1;
        sockaddr_ll Address{};
        Address.sll_family = AF_PACKET;
        Address.sll_ifindex = int(if_nametoindex(Net.Interface(Side).toLatin1().constData()));
        // If the bypass option or the bind fails, the socket is closed and IsOpen reports false.
        if (FSocket >= 0
            && (setsockopt(FSocket, SOL_PACKET, PACKET_QDISC_BYPASS, &On, sizeof On) != 0
                || bind(FSocket, reinterpret_cast<sockaddr *>(&Address), sizeof Address) != 0)) {
            close(FSocket);
            FSocket = -1;
        }
    }
    ~TFlooder()
    {
        if (FSocket >= 0)
            close(FSocket);
    }
    bool IsOpen() const { return FSocket >= 0; }

    // Every message header shares one iovec over Frame's buffer, so each sendmmsg call sends up to
    // 64 copies of the same bytes without building them again.
    TFloodResult Flood(std::vector<uint8_t> Frame, int64_t Count) const
    {
        constexpr int Batch = 64;
        iovec Vector{Frame.data(), Frame.size()};
        mmsghdr Messages[Batch]{};
        for (mmsghdr &Message : Messages) {
            Message.msg_hdr.msg_iov = &Vector;
            Message.msg_hdr.msg_iovlen = 1;
        }
        TFloodResult Result;
        const auto Start = TClock::now();
        // The limit of 4 * Count calls ends the loop even if the socket keeps refusing; with Count
        // = 1 it makes at most four calls.
        for (int64_t Tries = 0; Result.Sent < Count && Tries < 4 * Count; ++Tries) {
            // The last batch is trimmed to what remains: with Count = 100 it sends 64, then 36.
            const int Sent = sendmmsg(FSocket, Messages, unsigned(std::min<int64_t>(Batch, Count - Result.Sent)), 0);
            if (Sent > 0)
                Result.Sent += Sent;
        }
        Result.Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
        return Result;
    }

private:
    int FSocket = -1;
};

// Waits until Counter stops growing for a while (bounded), after a flood.
void WaitForQuiet(const std::atomic<int64_t> &Counter)
{
    // Starting at -1 means the first reading never matches. The function returns once two readings
    // 200 ms apart are equal, and gives up after 50 readings, about 10 s.
    int64_t Last = -1;
    for (int I = 0; I < 50; ++I) {
        const int64_t Now = Counter.load();
        if (Now == Last)
            return;
        Last = Now;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// The dropped column is sent minus received, so it also counts frames that arrived but did not
// decode. CPU per frame prints 0 when nothing was received rather than dividing by zero.
void PrintRow(const char *Name, const TFloodResult &Flood, int64_t Received, int64_t CpuNs, const char *Note)
{
    std::printf("%-28s %10lld %10lld %10lld %9.0f %12.1f  %s\n", Name, (long long)Flood.Sent, (long long)Received,
                (long long)(Flood.Sent - Received), Flood.Sent / Flood.Seconds,
                Received ? double(CpuNs) / double(Received) : 0.0, Note);
}

// The full reader path: the engine on B, frames checked in OnFrame.
bool FullPath(const NetnsPair &Net, const TFlooder &Sender, const std::vector<uint8_t> &Frame, int64_t Count)
{
    std::atomic<int64_t> Decoded{0};
    std::atomic<clockid_t> ReaderClock{0};
    std::atomic<bool> HaveClock{false};
    const TMACAddress Own = ToMac(Net.Mac(NetnsPair::B));

    // Inside is declared before Engine, so the engine is destroyed while this thread is still in
    // namespace B.
    const NetnsPair::Scope Inside = Net.Enter(NetnsPair::B);
    TZniffer Engine;
    // Picks the adapter whose name in the engine's list matches B's interface.
    Engine.SelectAdapter(int(Engine.AdapterNames().indexOf(Net.Interface(NetnsPair::B))));
    Engine.OnFrame = [&](const uint8_t *Bytes, uint16_t Length, uint32_t Captured) {
        // The first frame records the reader thread's CPU clock. HaveClock is stored after
        // ReaderClock, so a thread that sees HaveClock true also sees the clock.
        if (!HaveClock.load(std::memory_order_relaxed)) {
            clockid_t Clock;
            pthread_getcpuclockid(pthread_self(), &Clock);
            ReaderClock = Clock;
            HaveClock = true;
        }
        TDiscoveryReply Reply;
        if (CheckFrame(Bytes, Captured, Length, Own, &Reply) == TFrameCheck::Decoded)
            Decoded.fetch_add(1, std::memory_order_relaxed);
    };
    if (!Engine.Start(SnapLen, ReadTimeoutMs)) {
        std::fprintf(stderr, "engine start failed: %s\n", qPrintable(Engine.LastError()));
        return false;
    }
    // One frame first, so the reader has shown its thread.
    Sender.Flood(Frame, 1);
    // Waits up to 100 × 10 ms for the warm-up frame to show the reader thread.
    for (int I = 0; I < 100 && !HaveClock; ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Lets the warm-up frame settle so it is counted before the window below opens.
    WaitForQuiet(Decoded);
    if (!HaveClock) {
        std::fprintf(stderr, "the engine received nothing\n");
        return false;
    }
    // Frames and reader CPU are counted only between these two readings and the ones after the
    // flood, so the warm-up is excluded.
    const int64_t ReceivedBefore = Decoded;
    const int64_t CpuBefore = CpuNanoseconds(ReaderClock);
    const TFloodResult Result = Sender.Flood(Frame, Count);
    WaitForQuiet(Decoded);
    const int64_t CpuUsed = CpuNanoseconds(ReaderClock) - CpuBefore;
    const int64_t Received = Decoded - ReceivedBefore;
    Engine.Stop();
    PrintRow("full reader path", Result, Received, CpuUsed, "driver -> CaptureRead -> OnFrame -> CheckFrame");
    return true;
}

// The reference: a bare TPACKET_V3 receiver with the driver's ring geometry.
bool BareRing(const NetnsPair &Net, const TFlooder &Sender, const std::vector<uint8_t> &Frame, int64_t Count)
{
    const NetnsPair::Scope Inside = Net.Enter(NetnsPair::B);
    const int Socket = socket(AF_PACKET, SOCK_RAW, 0);
    const int Version = TPACKET_V3;
    // 16 blocks of 64 KiB make a 1 MiB ring. With 2 KiB frames that gives 65536 / 2048 × 16 = 512
    // frame slots. A block that is not full is handed to user space after 2 ms.
    tpacket_req3 Ring{};
    Ring.tp_block_size = 1 << 16;
    Ring.tp_block_nr = 16;
    Ring.tp_frame_size = 1 << 11;
    Ring.tp_frame_nr = Ring.tp_block_size / Ring.tp_frame_size * Ring.tp_block_nr;
    Ring.tp_retire_blk_tov = 2;
    const size_t MapSize = size_t(Ring.tp_block_size) * Ring.tp_block_nr;
    sockaddr_ll Address{};
    Address.sll_family = AF_PACKET;
    Address.sll_protocol = htons(ETH_P_ALL);
    Address.sll_ifindex = int(if_nametoindex(Net.Interface(NetnsPair::B).toLatin1().constData()));
    void *Map = MAP_FAILED;
    // The steps must run in this order: version before ring, ring before mmap, bind last so
    // nothing arrives before the ring is mapped. perror reports the errno of the step that failed.
    if (Socket < 0 || setsockopt(Socket, SOL_PACKET, PACKET_VERSION, &Version, sizeof Version) != 0
        || setsockopt(Socket, SOL_PACKET, PACKET_RX_RING, &Ring, sizeof Ring) != 0
        || (Map = mmap(nullptr, MapSize, PROT_READ | PROT_WRITE, MAP_SHARED, Socket, 0)) == MAP_FAILED
        || bind(Socket, reinterpret_cast<sockaddr *>(&Address), sizeof Address) != 0) {
        std::perror("bare ring");
        if (Socket >= 0)
            close(Socket);
        return false;
    }
    const TMACAddress Own = ToMac(Net.Mac(NetnsPair::B));
    std::atomic<int64_t> Decoded{0};
    std::atomic<bool> End{false};
    std::atomic<int64_t> CpuUsed{0};
    // The reader's CPU time covers its whole life, its polling included, measured with the
    // thread's own CPU clock.
    std::thread Reader([&] {
        const int64_t CpuStart = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
        auto *Base = static_cast<uint8_t *>(Map);
        unsigned Current = 0;
        // End is checked after each block or each poll timeout, so join waits at most about one
        // read timeout.
        while (!End) {
            auto *Block = reinterpret_cast<tpacket_block_desc *>(Base + size_t(Current) * Ring.tp_block_size);
            // The acquire load pairs with the kernel's release. A block is readable only while
            // TP_STATUS_USER is set; otherwise the reader sleeps in poll.
            if (!(__atomic_load_n(&Block->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER)) {
                pollfd Poll{Socket, POLLIN, 0};
                poll(&Poll, 1, ReadTimeoutMs);
                continue;
            }
            const auto *Frame = reinterpret_cast<const uint8_t *>(Block) + Block->hdr.bh1.offset_to_first_pkt;
            for (uint32_t I = 0; I < Block->hdr.bh1.num_pkts; ++I) {
                const auto *Header = reinterpret_cast<const tpacket3_hdr *>(Frame);
                TDiscoveryReply Reply;
                // tp_mac is the offset from this packet's header to the Ethernet frame. tp_snaplen
                // is the captured length and tp_len the length on the wire.
                if (CheckFrame(Frame + Header->tp_mac, Header->tp_snaplen, uint16_t(Header->tp_len), Own, &Reply)
                    == TFrameCheck::Decoded)
                    Decoded.fetch_add(1, std::memory_order_relaxed);
                Frame += Header->tp_next_offset;
            }
            // The release store hands the block back to the kernel, and it must follow every read
            // of the block. Blocks are taken in ring order, so index 15 wraps to 0.
            __atomic_store_n(&Block->hdr.bh1.block_status, uint32_t(TP_STATUS_KERNEL), __ATOMIC_RELEASE);
            Current = (Current + 1) % Ring.tp_block_nr;
        }
        CpuUsed = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - CpuStart;
    });
    const TFloodResult Result = Sender.Flood(Frame, Count);
    WaitForQuiet(Decoded);
    End = true;
    Reader.join();
    tpacket_stats_v3 Stats{};
    socklen_t Length = sizeof Stats;
    // tp_drops counts frames the kernel could not place in the ring, unlike the dropped column,
    // which is sent minus decoded.
    getsockopt(Socket, SOL_PACKET, PACKET_STATISTICS, &Stats, &Length);
    munmap(Map, MapSize);
    close(Socket);
    char Note[96];
    std::snprintf(Note, sizeof Note, "ring walk -> CheckFrame; kernel ring drops %u", Stats.tp_drops);
    PrintRow("bare TPACKET_V3 receiver", Result, Decoded, CpuUsed, Note);
    return true;
}

// Request from the engine on B, answered by a responder on A at once.
bool Latency(const NetnsPair &Net, int Rounds)
{
    // The responder is a raw adapter on side A that answers discovery requests without the engine.
    TAdapterPtr Responder = OpenAdapter(Net, NetnsPair::A);
    if (!Responder)
        return false;
    const TPacketDriver &Driver = PacketDriver();
    Driver.PacketSetReadTimeout(Responder.get(), ReadTimeoutMs);
    const TMACAddress DeviceMac = ToMac(Net.Mac(NetnsPair::A));
    std::atomic<bool> End{false};
    std::thread Answerer([&] {
        std::vector<uint8_t> Buffer(256000);
        ZorvPacketObject *Packet = Driver.PacketAllocatePacket();
        Driver.PacketInitPacket(Packet, Buffer.data(), uint32_t(Buffer.size()));
        uint8_t Reply[WorkBufferSize];
        ZorvPacketObject *Out = Driver.PacketAllocatePacket();
        while (!End) {
            // After a failed or empty receive the loop only re-checks End.
            if (!Driver.PacketReceivePacket(Responder.get(), Packet, 1))
                continue;
            // Records are walked one by one: a header, then the captured bytes, with the next
            // record aligned to 4 bytes. At 0, with a header length of 20 and 60 captured bytes,
            // the next record is at (0 + 20 + 60 + 3) & ~3 = 80.
            for (uint32_t At = 0; At < Packet->BytesReceived;) {
                ZorvRecordHeader Header;
                std::memcpy(&Header, Buffer.data() + At, sizeof Header);
                TDiscoveryRequest Request;
                if (CheckRequest(Buffer.data() + At + Header.HeaderLength, Header.CapturedLength,
                                 uint16_t(Header.WireLength), &Request)) {
                    // Each request that passes CheckRequest is answered at once with a reply to
                    // its requester, carrying side A's MAC.
                    const uint32_t Length = BuildReply(Request.Requester, DeviceMac, 0x0111A8C0, "bench", Reply, sizeof Reply);
                    Driver.PacketInitPacket(Out, Reply, Length);
                    Driver.PacketSendPacket(Responder.get(), Out, 1);
                }
                At = (At + Header.HeaderLength + Header.CapturedLength + 3) & ~3u;
            }
        }
        Driver.PacketFreePacket(Out);
        Driver.PacketFreePacket(Packet);
    });

    const NetnsPair::Scope Inside = Net.Enter(NetnsPair::B);
    TZniffer Engine;
    Engine.SelectAdapter(int(Engine.AdapterNames().indexOf(Net.Interface(NetnsPair::B))));
    const TMACAddress Own = ToMac(Net.Mac(NetnsPair::B));
    std::atomic<int64_t> ArrivedNs{0};
    // Stores the arrival time as steady-clock nanoseconds, so it can be subtracted from the send
    // time taken with the same clock.
    Engine.OnFrame = [&](const uint8_t *Bytes, uint16_t Length, uint32_t Captured) {
        if (CheckFrame(Bytes, Captured, Length, Own, nullptr) == TFrameCheck::Decoded)
            ArrivedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count();
    };
    std::vector<double> Millis;
    if (Engine.Start(SnapLen, ReadTimeoutMs)) {
        uint8_t Request[WorkBufferSize] = {};
        const uint32_t Length = BuildRequest(Own, 0, Request);
        for (int I = 0; I < Rounds; ++I) {
            // Cleared before each send so the wait below sees only this round's reply.
            ArrivedNs = 0;
            const auto Sent = TClock::now();
            if (!Engine.SendFrame(Request, int(Length)))
                break;
            // Waits up to 10000 × 100 µs, about 1 s. A round with no reply adds no sample, and the
            // printout shows how many rounds were answered.
            for (int Wait = 0; Wait < 10000 && !ArrivedNs; ++Wait)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (ArrivedNs)
                Millis.push_back(double(ArrivedNs - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                        Sent.time_since_epoch()).count()) / 1e6);
            // Spread the requests over different points of the retire timer.
            std::this_thread::sleep_for(std::chrono::microseconds(1000 + 731 * (I % 7)));
        }
        Engine.Stop();
    } else {
        std::fprintf(stderr, "engine start failed: %s\n", qPrintable(Engine.LastError()));
    }
    // Set only after the engine is stopped. The answerer leaves once its current receive returns,
    // which the read timeout bounds.
    End = true;
    Answerer.join();
    if (Millis.empty())
        return false;
    std::sort(Millis.begin(), Millis.end());
    // Picks index floor(Fraction × size), capped at the last element. With 200 samples the median
    // is index 100 and the 99th percentile index 198.
    const auto At = [&Millis](double Fraction) { return Millis[std::min(Millis.size() - 1, size_t(Fraction * double(Millis.size())))]; };
    std::printf("\nrequest -> reply in OnFrame (read timeout %d ms): %zu of %d answered, median %.2f ms, "
                "99th percentile %.2f ms, max %.2f ms\n",
                ReadTimeoutMs, Millis.size(), Rounds, At(0.5), At(0.99), Millis.back());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    // A count that is zero, negative or not a number becomes 1; the same holds for Rounds below.
    const int64_t Count = argc > 1 ? std::max(1ll, std::atoll(argv[1])) : 400000;
    const int Rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    NetnsPair Net;
    if (!Net.IsReady()) {
        std::fprintf(stderr, "bench_capture needs a veth pair: %s\n", qPrintable(Net.ErrorText()));
        return 1;
    }
    if (!LoadPacketDriver()) {
        std::fprintf(stderr, "bench_capture: cannot load the packet driver\n");
        return 1;
    }
    // One sender on side A, opened once and used by both floods and the warm-up.
    const TFlooder Sender(Net, NetnsPair::A);
    if (!Sender.IsOpen()) {
        std::fprintf(stderr, "bench_capture: cannot open %s\n", qPrintable(Net.Interface(NetnsPair::A)));
        return 1;
    }
    // The buffer starts at WorkBufferSize and is cut to the length BuildReply returns.
    std::vector<uint8_t> Frame(WorkBufferSize);
    Frame.resize(BuildReply(ToMac(Net.Mac(NetnsPair::B)), ToMac(Net.Mac(NetnsPair::A)), 0x0111A8C0, "bench",
                            Frame.data(), Frame.size()));

    std::printf("flood of %lld discovery replies (%zu bytes) over veth, snap length %d\n\n", (long long)Count,
                Frame.size(), SnapLen);
    std::printf("%-28s %10s %10s %10s %9s %12s\n", "receiver", "sent", "received", "dropped", "sent/s", "CPU ns/frame");
    // The && operators stop at the first stage that fails, so a failed stage skips the rest and
    // the program returns 1.
    const bool Ok = FullPath(Net, Sender, Frame, Count) && BareRing(Net, Sender, Frame, Count)
        && Latency(Net, Rounds);
    return Ok ? 0 : 1;
}
