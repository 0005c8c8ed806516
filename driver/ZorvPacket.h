// The packet driver's C interface: the entry points the capture layer binds by
// name at run time (dlsym), and the records they exchange. The driver library
// (libzorvpacket.so) exports exactly these; a test driver may export a subset.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZORV_PACKET_EXPORT __attribute__((visibility("default")))

// Hardware filters for PacketSetHwFilter.
#define NDIS_PACKET_TYPE_DIRECTED 0x01
#define NDIS_PACKET_TYPE_PROMISCUOUS 0x20

// Media for PacketGetNetType.
#define NDIS_MEDIUM_802_3 0
#define NDIS_MEDIUM_WAN 3

// The query PacketRequest answers: the adapter's current 802.3 (MAC) address.
#define OID_802_3_CURRENT_ADDRESS 0x01010102

// An open adapter; opaque to the caller.
typedef struct ZorvAdapter ZorvAdapter;

// A packet object binds a caller's buffer for one receive or send. After a
// receive, BytesReceived (at byte 32 of the object, where callers look for it)
// holds the bytes of capture records the driver wrote into Buffer.
typedef struct ZorvPacketObject {
    void *Reserved[2];
    void *Buffer;
    uint32_t Length;
    uint32_t Reserved2;
    uint32_t BytesReceived;
    uint32_t Reserved3;
} ZorvPacketObject;

// PacketGetNetType's answer.
typedef struct ZorvNetType {
    uint32_t Medium;    // NDIS_MEDIUM_*
    uint32_t LinkSpeed; // bits per second
} ZorvNetType;

// PacketRequest's request block: an OID, the data length, then the data.
// Callers hand a zeroed block of 21 bytes (8 bytes of header, 13 of data).
typedef struct ZorvOidData {
    uint32_t Oid;
    uint32_t Length;
    uint8_t Data[1];
} ZorvOidData;

// One interface address as PacketGetNetInfoEx gives it: three socket-address
// blocks of 128 bytes, the IPv4 address at bytes 4-7 of each (network order).
typedef struct ZorvIfAddress {
    struct sockaddr_storage IPAddress;
    struct sockaddr_storage SubnetMask;
    struct sockaddr_storage Broadcast;
} ZorvIfAddress;

// A capture record's header, as receive writes it before each frame; records
// are 4-byte aligned (ZORV_WORDALIGN of header length plus captured length).
typedef struct ZorvRecordHeader {
    uint32_t TimestampSeconds;
    uint32_t TimestampMicroseconds;
    uint32_t CapturedLength; // bytes of the frame present in the record
    uint32_t WireLength;     // the frame's length on the wire
    uint16_t HeaderLength;   // offset of the frame's first byte from the record's start
} ZorvRecordHeader;
#define ZORV_RECORD_HEADER_SIZE 20

#ifdef __cplusplus
static_assert(offsetof(ZorvPacketObject, BytesReceived) == 32, "callers read the count at byte 32");
static_assert(sizeof(ZorvIfAddress) == 384, "net-info entries are 384 bytes");
static_assert(offsetof(ZorvRecordHeader, HeaderLength) == 16, "record header layout");
#endif

ZORV_PACKET_EXPORT void PacketCloseAdapter(ZorvAdapter *Adapter);
// Promiscuous: every frame on the link. Directed (any other non-zero filter):
// the frames the interface accepts for this station (its own address,
// broadcast, multicast), even while the interface is promiscuous for another
// program. 0: no frames. Frames other programs send on the interface are
// captured too; frames this adapter sends are not.
ZORV_PACKET_EXPORT int PacketSetHwFilter(ZorvAdapter *Adapter, uint32_t Filter);
// Medium 802.3; link speed 0 when the interface does not know it, 0xFFFFFFFF
// above 4 Gbit/s.
ZORV_PACKET_EXPORT int PacketGetNetType(ZorvAdapter *Adapter, ZorvNetType *Type);
// Answers the snap length in force; 0 or less asks for whole frames.
ZORV_PACKET_EXPORT int PacketSetSnapLen(ZorvAdapter *Adapter, int SnapLen);
// Grows the kernel's receive ring to at least Bytes (frames waiting in it are
// dropped); a smaller size keeps the ring. Waits for a running receive to end.
ZORV_PACKET_EXPORT int PacketSetBuff(ZorvAdapter *Adapter, int Bytes);
// How long a receive waits for the first frame: 0 = until one comes (the
// default), less than 0 = not at all.
ZORV_PACKET_EXPORT int PacketSetReadTimeout(ZorvAdapter *Adapter, int Milliseconds);
// Fills the packet's buffer with as many records (host byte order) as fit;
// frames that do not fit wait for the next receive. Succeeds with 0 bytes
// when the read timeout passes without a frame. One receiving thread per
// adapter; sends and queries may run on other threads meanwhile.
ZORV_PACKET_EXPORT int PacketReceivePacket(ZorvAdapter *Adapter, ZorvPacketObject *Packet, int Sync);
// Puts Length bytes of Buffer on the wire as they are (no padding).
ZORV_PACKET_EXPORT int PacketSendPacket(ZorvAdapter *Adapter, ZorvPacketObject *Packet, int Sync);
// Answers queries (Set 0) for OID_802_3_CURRENT_ADDRESS; anything else fails
// with EOPNOTSUPP.
ZORV_PACKET_EXPORT int PacketRequest(ZorvAdapter *Adapter, int Set, ZorvOidData *Data);
// Fills at most *Count entries with the interface's IPv4 addresses and sets
// *Count to the entries filled.
ZORV_PACKET_EXPORT int PacketGetNetInfoEx(const char *AdapterName, ZorvIfAddress *Entries, int *Count);
// Needs CAP_NET_RAW (EPERM without it); an interface that is missing or not
// of the Ethernet type gives ENODEV.
ZORV_PACKET_EXPORT ZorvAdapter *PacketOpenAdapter(const char *AdapterName);
ZORV_PACKET_EXPORT ZorvPacketObject *PacketAllocatePacket(void);
ZORV_PACKET_EXPORT void PacketInitPacket(ZorvPacketObject *Packet, void *Buffer, uint32_t Length);
ZORV_PACKET_EXPORT void PacketFreePacket(ZorvPacketObject *Packet);
ZORV_PACKET_EXPORT const char *PacketGetVersion(void);
// Buffer: NUL-terminated names, an empty one, NUL-terminated descriptions, an
// empty one; the adapter of the default IPv4 route first. *Size becomes the
// bytes this needs; a smaller buffer fails (ENOBUFS) and stays untouched.
ZORV_PACKET_EXPORT int PacketGetAdapterNames(char *Buffer, uint32_t *Size);

// Beyond the classic set: the system's error number (errno) behind the last
// failed call of this thread, so that tools can tell the user what to do
// (EPERM: the program lacks CAP_NET_RAW). 0 when the last call succeeded.
ZORV_PACKET_EXPORT int PacketGetLastSystemError(void);

#ifdef __cplusplus
}
#endif
