// The discovery frames of the ZORV family: the request a station broadcasts,
// the reply every device sends back, the checks a captured frame must pass
// and the text forms of the two values they carry.
//
// Nothing here keeps state; every function may run on any thread. The frame
// checks run on the capture reader thread once per frame, so they neither
// allocate nor read a byte beyond what was captured.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An Ethernet address, bytes in wire order (first transmitted byte first).
using TMACAddress = std::array<uint8_t, 6>;

// An IPv4 address word holds the four octets in wire order in memory: read
// as a little-endian integer, the first octet of the dotted form is the least
// significant byte (192.168.1.10 is 0x0A01A8C0).

inline constexpr uint16_t DiscoveryEtherType = 0x0313; // big-endian on the wire
inline constexpr uint16_t DiscoveryMagic = 0xFA5C;     // little-endian on the wire
inline constexpr uint16_t DiscoveryOpRequest = 0x0001; // little-endian on the wire
inline constexpr uint16_t DiscoveryOpReply = 0x8001;   // little-endian on the wire

inline constexpr uint32_t RequestSize = 22;
// A reply carries at least one version byte after the fixed fields plus room
// for the terminating zero; shorter frames are counted but never decoded.
inline constexpr uint32_t ReplyMinSize = 29;
// Devices pad their replies to the Ethernet minimum frame (without the FCS).
inline constexpr uint32_t ReplyFrameSize = 60;
inline constexpr size_t WorkBufferSize = 256;
inline constexpr size_t VersionMaxLength = 20;
inline constexpr size_t VersionOffset = 22;
// The one address word that means "the device has no IPv4 address".
inline constexpr uint32_t NoIPAddress = 0xFFFFFFFF;
inline constexpr TMACAddress BroadcastMAC = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

enum class TFrameCheck {
    Ignored, // not ours: not counted
    Counted, // our EtherType addressed to us, but no device in it
    Decoded, // a valid reply; the reply record is filled
};

// A decoded reply. The version text is kept in place so that the reader path
// never allocates.
struct TDiscoveryReply {
    TMACAddress MAC{};
    uint32_t IP = 0;
    uint8_t VersionLength = 0;
    char Version[VersionMaxLength] = {};

    std::string_view VersionText() const { return {Version, VersionLength}; }
};

// A discovery request as a device sees it.
struct TDiscoveryRequest {
    TMACAddress Requester{}; // the adapter that asked; replies go there
    uint32_t IP = 0;         // its IPv4 address word, 0 when it has none
};

// Writes the request for the adapter with the given MAC address and IPv4
// address word (0 when it has none) into the zero-filled working buffer and
// returns the number of bytes to send (RequestSize). The frame is not padded
// to the Ethernet minimum here.
uint32_t BuildRequest(const TMACAddress &Mac, uint32_t Ip, uint8_t (&Buffer)[WorkBufferSize]);

// Writes a device's reply to the requester into Buffer and returns the frame's
// length (ReplyFrameSize), or 0 when Capacity is too small. The version text is
// cut to VersionMaxLength bytes and ended by a zero byte.
uint32_t BuildReply(const TMACAddress &Requester, const TMACAddress &Device, uint32_t Ip,
                    std::string_view Version, uint8_t *Buffer, size_t Capacity);

// Checks one captured frame against the own adapter's MAC address. Length is
// the frame length reported by the capture engine; Captured the bytes present
// at Frame. The length rules use Length; no byte at or past Captured is read.
// Reply may be null when the caller only counts.
TFrameCheck CheckFrame(const uint8_t *Frame, uint32_t Captured, uint16_t Length,
                       const TMACAddress &Own, TDiscoveryReply *Reply);

// True when the frame is a discovery request (whatever its destination); the
// requester's MAC address and IPv4 address word go to Request when given.
bool CheckRequest(const uint8_t *Frame, uint32_t Captured, uint16_t Length,
                  TDiscoveryRequest *Request);

// "00 1A 2B 3C 4D 5E": upper-case hexadecimal, one blank between bytes.
std::string MACToStr(const TMACAddress &Mac);
// "192.168.1.10": the octets in memory order, decimal.
std::string IPToStr(uint32_t Ip);
// Version bytes are single-byte text of unknown origin; they are read as
// ISO 8859-1 (Latin-1), the one single-byte character set in which every
// byte value is a character, and returned as UTF-8.
std::string VersionToUtf8(std::string_view Version);
