// The packet driver on Linux: every adapter is an AF_PACKET socket bound to one
// Ethernet-type interface, receiving through a TPACKET_V3 ring.
//
// Threads: the reader thread receives while other threads send, query the MAC
// or the addresses, all on the same adapter. Sends and queries are single
// system calls on the socket; the ring belongs to the receiving thread, and the
// ring lock only keeps a ring rebuild (PacketSetBuff) away from a running
// receive.

#include "driver/ZorvPacket.h"

#include "driver/AdapterList.h"
#include "driver/PacketRing.h"

#include <atomic>
#include <errno.h>
#include <ifaddrs.h>
#include <linux/ethtool.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <mutex>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace {

// Ethernet frames never come longer than this with our ring's blocks; a snap
// length of 0 or less means whole frames.
constexpr int MaxSnapLen = 262144;

// Large enough for the driver buffer the capture layer asks for, so the usual
// open needs no second ring.
constexpr size_t DefaultRingBytes = 1 << 20;

enum class TFilterMode { Nothing, Directed, Promiscuous };

thread_local int LastSystemError = 0;

int Succeed(int Result = 1)
{
    LastSystemError = 0;
    return Result;
}

int Fail(int Error)
{
    LastSystemError = Error ? Error : EIO;
    return 0;
}

int64_t NowMilliseconds()
{
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return int64_t(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
}

} // namespace

struct ZorvAdapter
{
    int Socket = -1;
    int IfIndex = 0;
    char Name[IFNAMSIZ] = {};
    std::atomic<int> SnapLen{MaxSnapLen};
    std::atomic<int> ReadTimeout{0};
    TFilterMode Mode = TFilterMode::Directed;
    bool PromiscuousMember = false;
    std::mutex RingLock;
    TPacketRing Ring;
};

namespace {

// The kernel runs this filter before a frame enters the ring: frames for other
// stations stay out unless the adapter is promiscuous (the interface may be
// promiscuous for another program), and only the snap length is copied.
int ApplyFilter(ZorvAdapter *Adapter)
{
    const uint32_t Snap = uint32_t(Adapter->SnapLen.load());
    sock_filter Code[4];
    sock_fprog Program{};
    Program.filter = Code;
    switch (Adapter->Mode) {
    case TFilterMode::Nothing:
        Code[0] = BPF_STMT(BPF_RET | BPF_K, 0);
        Program.len = 1;
        break;
    case TFilterMode::Promiscuous:
        Code[0] = BPF_STMT(BPF_RET | BPF_K, Snap);
        Program.len = 1;
        break;
    case TFilterMode::Directed:
        Code[0] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, uint32_t(SKF_AD_OFF + SKF_AD_PKTTYPE));
        Code[1] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OTHERHOST, 1, 0);
        Code[2] = BPF_STMT(BPF_RET | BPF_K, Snap);
        Code[3] = BPF_STMT(BPF_RET | BPF_K, 0);
        Program.len = 4;
        break;
    }
    return setsockopt(Adapter->Socket, SOL_SOCKET, SO_ATTACH_FILTER, &Program, sizeof Program) == 0 ? 0 : errno;
}

int SetPromiscuousMember(ZorvAdapter *Adapter, bool On)
{
    if (Adapter->PromiscuousMember == On)
        return 0;
    packet_mreq Membership{};
    Membership.mr_ifindex = Adapter->IfIndex;
    Membership.mr_type = PACKET_MR_PROMISC;
    if (setsockopt(Adapter->Socket, SOL_PACKET, On ? PACKET_ADD_MEMBERSHIP : PACKET_DROP_MEMBERSHIP, &Membership,
                   sizeof Membership) != 0)
        return errno;
    Adapter->PromiscuousMember = On;
    return 0;
}

int InterfaceRequest(const ZorvAdapter *Adapter, unsigned long Request, ifreq &Answer)
{
    memset(&Answer, 0, sizeof Answer);
    memcpy(Answer.ifr_name, Adapter->Name, sizeof Adapter->Name);
    return ioctl(Adapter->Socket, Request, &Answer) == 0 ? 0 : errno;
}

void Release(ZorvAdapter *Adapter)
{
    Adapter->Ring.Destroy();
    if (Adapter->Socket >= 0)
        close(Adapter->Socket);
    delete Adapter;
}

} // namespace

extern "C" {

ZorvAdapter *PacketOpenAdapter(const char *AdapterName)
{
    if (!AdapterName || !*AdapterName || strlen(AdapterName) >= IFNAMSIZ) {
        Fail(ENODEV);
        return nullptr;
    }
    auto *Adapter = new (std::nothrow) ZorvAdapter;
    if (!Adapter) {
        Fail(ENOMEM);
        return nullptr;
    }
    strcpy(Adapter->Name, AdapterName);
    // Protocol 0: the socket takes no frame until it is bound, so no frame of
    // another interface reaches the ring first.
    Adapter->Socket = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (Adapter->Socket < 0) {
        Fail(errno);
        delete Adapter;
        return nullptr;
    }
    ifreq Answer;
    int Error = InterfaceRequest(Adapter, SIOCGIFINDEX, Answer);
    if (!Error) {
        Adapter->IfIndex = Answer.ifr_ifindex;
        Error = InterfaceRequest(Adapter, SIOCGIFHWADDR, Answer);
    }
    if (!Error && Answer.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        Error = ENODEV; // only Ethernet-type interfaces are adapters
    const int Version = TPACKET_V3;
    if (!Error && setsockopt(Adapter->Socket, SOL_PACKET, PACKET_VERSION, &Version, sizeof Version) != 0)
        Error = errno;
    if (!Error)
        Error = ApplyFilter(Adapter);
    if (!Error)
        Error = Adapter->Ring.Create(Adapter->Socket, DefaultRingBytes);
    if (!Error) {
        // EtherType 0x0313 lies below 0x0600, so the kernel files our frames as
        // 802.2: a socket bound to that protocol would see none of them.
        sockaddr_ll Address{};
        Address.sll_family = AF_PACKET;
        Address.sll_protocol = htons(ETH_P_ALL);
        Address.sll_ifindex = Adapter->IfIndex;
        if (bind(Adapter->Socket, reinterpret_cast<sockaddr *>(&Address), sizeof Address) != 0)
            Error = errno;
    }
    if (Error) {
        Fail(Error);
        Release(Adapter);
        return nullptr;
    }
    Succeed();
    return Adapter;
}

void PacketCloseAdapter(ZorvAdapter *Adapter)
{
    if (Adapter)
        Release(Adapter);
    Succeed();
}

int PacketSetHwFilter(ZorvAdapter *Adapter, uint32_t Filter)
{
    if (!Adapter)
        return Fail(EINVAL);
    const TFilterMode Mode = (Filter & NDIS_PACKET_TYPE_PROMISCUOUS) ? TFilterMode::Promiscuous
                             : Filter                                ? TFilterMode::Directed
                                                                     : TFilterMode::Nothing;
    // The membership ends with the socket, so the interface never stays
    // promiscuous after the program.
    if (const int Error = SetPromiscuousMember(Adapter, Mode == TFilterMode::Promiscuous))
        return Fail(Error);
    Adapter->Mode = Mode;
    if (const int Error = ApplyFilter(Adapter))
        return Fail(Error);
    return Succeed();
}

int PacketGetNetType(ZorvAdapter *Adapter, ZorvNetType *Type)
{
    if (!Adapter || !Type)
        return Fail(EINVAL);
    Type->Medium = NDIS_MEDIUM_802_3;
    Type->LinkSpeed = 0; // unknown unless the interface tells
    ethtool_cmd Settings{};
    Settings.cmd = ETHTOOL_GSET;
    ifreq Request{};
    memcpy(Request.ifr_name, Adapter->Name, sizeof Adapter->Name);
    Request.ifr_data = reinterpret_cast<char *>(&Settings);
    if (ioctl(Adapter->Socket, SIOCETHTOOL, &Request) == 0) {
        const uint32_t Megabits = ethtool_cmd_speed(&Settings);
        if (Megabits != 0 && Megabits != uint32_t(SPEED_UNKNOWN)) {
            // 32 bits of bit/s end a little above 4 Gbit/s.
            const uint64_t Bits = uint64_t(Megabits) * 1000000u;
            Type->LinkSpeed = Bits > UINT32_MAX ? UINT32_MAX : uint32_t(Bits);
        }
    }
    return Succeed();
}

int PacketSetSnapLen(ZorvAdapter *Adapter, int SnapLen)
{
    if (!Adapter)
        return Fail(EINVAL);
    Adapter->SnapLen = SnapLen <= 0 || SnapLen > MaxSnapLen ? MaxSnapLen : SnapLen;
    // Receive cuts frames to the snap length anyway; the kernel filter only
    // spares copying the rest into the ring.
    ApplyFilter(Adapter);
    Succeed();
    return Adapter->SnapLen;
}

int PacketSetBuff(ZorvAdapter *Adapter, int Bytes)
{
    if (!Adapter || Bytes <= 0)
        return Fail(EINVAL);
    std::lock_guard<std::mutex> Lock(Adapter->RingLock);
    if (size_t(Bytes) <= Adapter->Ring.Size())
        return Succeed();
    const size_t Old = Adapter->Ring.Size();
    if (const int Error = Adapter->Ring.Create(Adapter->Socket, size_t(Bytes))) {
        Adapter->Ring.Create(Adapter->Socket, Old);
        return Fail(Error);
    }
    return Succeed();
}

int PacketSetReadTimeout(ZorvAdapter *Adapter, int Milliseconds)
{
    if (!Adapter)
        return Fail(EINVAL);
    Adapter->ReadTimeout = Milliseconds;
    return Succeed();
}

int PacketReceivePacket(ZorvAdapter *Adapter, ZorvPacketObject *Packet, int Sync)
{
    if (!Adapter || !Packet || !Packet->Buffer || Packet->Length < ZORV_RECORD_HEADER_SIZE)
        return Fail(EINVAL);
    Packet->BytesReceived = 0;
    std::lock_guard<std::mutex> Lock(Adapter->RingLock);
    const int Timeout = Adapter->ReadTimeout;
    const int64_t Deadline = NowMilliseconds() + (Timeout > 0 ? Timeout : 0);
    for (;;) {
        const size_t Written = Adapter->Ring.Drain(static_cast<uint8_t *>(Packet->Buffer), Packet->Length,
                                                   uint32_t(Adapter->SnapLen.load(std::memory_order_relaxed)));
        if (Written > 0) {
            Packet->BytesReceived = uint32_t(Written);
            return Succeed();
        }
        int Wait = -1;
        if (Timeout < 0)
            return Succeed();
        if (Timeout > 0) {
            const int64_t Left = Deadline - NowMilliseconds();
            if (Left <= 0)
                return Succeed();
            Wait = int(Left);
        }
        pollfd Poll{Adapter->Socket, POLLIN, 0};
        const int Ready = poll(&Poll, 1, Wait);
        if (Ready < 0 && errno != EINTR)
            return Fail(errno);
        if (Ready > 0 && (Poll.revents & (POLLERR | POLLNVAL))) {
            // The interface went down or away: say so rather than wait on.
            int Error = 0;
            socklen_t Length = sizeof Error;
            if (Poll.revents & POLLNVAL)
                Error = EBADF;
            else if (getsockopt(Adapter->Socket, SOL_SOCKET, SO_ERROR, &Error, &Length) != 0)
                Error = errno;
            if (Error)
                return Fail(Error);
        }
    }
}

int PacketSendPacket(ZorvAdapter *Adapter, ZorvPacketObject *Packet, int Sync)
{
    if (!Adapter || !Packet || (!Packet->Buffer && Packet->Length))
        return Fail(EINVAL);
    // The bytes go out as given: no padding, no checksum.
    ssize_t Sent;
    do
        Sent = send(Adapter->Socket, Packet->Buffer, Packet->Length, 0);
    while (Sent < 0 && errno == EINTR);
    if (Sent < 0)
        return Fail(errno);
    if (size_t(Sent) != Packet->Length)
        return Fail(EMSGSIZE);
    return Succeed();
}

int PacketRequest(ZorvAdapter *Adapter, int Set, ZorvOidData *Data)
{
    if (!Adapter || !Data)
        return Fail(EINVAL);
    if (Set || Data->Oid != OID_802_3_CURRENT_ADDRESS)
        return Fail(EOPNOTSUPP);
    if (Data->Length < 6)
        return Fail(EINVAL);
    ifreq Answer;
    if (const int Error = InterfaceRequest(Adapter, SIOCGIFHWADDR, Answer))
        return Fail(Error);
    memcpy(Data->Data, Answer.ifr_hwaddr.sa_data, 6);
    Data->Length = 6;
    return Succeed();
}

int PacketGetNetInfoEx(const char *AdapterName, ZorvIfAddress *Entries, int *Count)
{
    if (!AdapterName || !Count || *Count < 0 || (*Count > 0 && !Entries))
        return Fail(EINVAL);
    if (if_nametoindex(AdapterName) == 0)
        return Fail(errno);
    ifaddrs *Addresses = nullptr;
    if (getifaddrs(&Addresses) != 0)
        return Fail(errno);
    const size_t NameLength = strlen(AdapterName);
    int Filled = 0;
    for (const ifaddrs *Entry = Addresses; Entry && Filled < *Count; Entry = Entry->ifa_next) {
        if (!Entry->ifa_addr || Entry->ifa_addr->sa_family != AF_INET)
            continue;
        // Addresses with a label ("eth0:1") belong to the interface too.
        if (strncmp(Entry->ifa_name, AdapterName, NameLength) != 0
            || (Entry->ifa_name[NameLength] != '\0' && Entry->ifa_name[NameLength] != ':'))
            continue;
        ZorvIfAddress &Out = Entries[Filled++];
        memset(&Out, 0, sizeof Out);
        memcpy(&Out.IPAddress, Entry->ifa_addr, sizeof(sockaddr_in));
        if (Entry->ifa_netmask)
            memcpy(&Out.SubnetMask, Entry->ifa_netmask, sizeof(sockaddr_in));
        if (Entry->ifa_flags & IFF_BROADCAST) {
            // An address added without a broadcast address comes back from
            // getifaddrs with the address itself in the broadcast slot: the
            // subnet's broadcast is what the stack sends to.
            sockaddr_in Broadcast;
            memcpy(&Broadcast, Entry->ifa_addr, sizeof Broadcast);
            if (Entry->ifa_broadaddr && memcmp(&reinterpret_cast<const sockaddr_in *>(Entry->ifa_broadaddr)->sin_addr,
                                               &Broadcast.sin_addr, sizeof Broadcast.sin_addr) != 0)
                memcpy(&Broadcast, Entry->ifa_broadaddr, sizeof Broadcast);
            else if (Entry->ifa_netmask)
                Broadcast.sin_addr.s_addr |= ~reinterpret_cast<const sockaddr_in *>(Entry->ifa_netmask)->sin_addr.s_addr;
            memcpy(&Out.Broadcast, &Broadcast, sizeof Broadcast);
        }
    }
    freeifaddrs(Addresses);
    *Count = Filled;
    return Succeed();
}

ZorvPacketObject *PacketAllocatePacket(void)
{
    auto *Packet = static_cast<ZorvPacketObject *>(calloc(1, sizeof(ZorvPacketObject)));
    if (!Packet)
        Fail(ENOMEM);
    else
        Succeed();
    return Packet;
}

void PacketInitPacket(ZorvPacketObject *Packet, void *Buffer, uint32_t Length)
{
    if (!Packet)
        return;
    Packet->Buffer = Buffer;
    Packet->Length = Length;
    Packet->BytesReceived = 0;
}

void PacketFreePacket(ZorvPacketObject *Packet)
{
    free(Packet);
}

const char *PacketGetVersion(void)
{
    return ZORV_PACKET_VERSION " zorvpacket/Linux AF_PACKET";
}

int PacketGetAdapterNames(char *Buffer, uint32_t *Size)
{
    if (!Size)
        return Fail(EINVAL);
    try {
        std::vector<TAdapterInfo> Adapters;
        if (const int Error = ListAdapters(Adapters))
            return Fail(Error);
        const size_t Needed = FormatAdapterNames(Adapters, Buffer, *Size);
        const bool Fits = Buffer && Needed <= *Size;
        *Size = uint32_t(Needed);
        return Fits ? Succeed() : Fail(ENOBUFS);
    } catch (const std::bad_alloc &) {
        return Fail(ENOMEM);
    }
}

int PacketGetLastSystemError(void)
{
    return LastSystemError;
}

} // extern "C"
