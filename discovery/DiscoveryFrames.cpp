#include "discovery/DiscoveryFrames.h"

#include <algorithm>
#include <cstring>

namespace {

// Field offsets shared by request and reply.
constexpr size_t DestinationOffset = 0;
constexpr size_t SourceOffset = 6;
constexpr size_t EtherTypeOffset = 12;
constexpr size_t MagicOffset = 14;
constexpr size_t OperationOffset = 16;
constexpr size_t IPOffset = 18;

// Byte order is converted here and nowhere else: the EtherType is big-endian
// like every Ethernet type field, magic, operation and the address word are
// little-endian.
void PutBE16(uint8_t *At, uint16_t Value)
{
    At[0] = uint8_t(Value >> 8);
    At[1] = uint8_t(Value);
}

void PutLE16(uint8_t *At, uint16_t Value)
{
    At[0] = uint8_t(Value);
    At[1] = uint8_t(Value >> 8);
}

void PutLE32(uint8_t *At, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        At[i] = uint8_t(Value >> (8 * i));
}

uint16_t GetBE16(const uint8_t *At) { return uint16_t(At[0] << 8 | At[1]); }
uint16_t GetLE16(const uint8_t *At) { return uint16_t(At[0] | At[1] << 8); }

uint32_t GetLE32(const uint8_t *At)
{
    return uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24;
}

void PutHeader(uint8_t *Frame, const TMACAddress &Destination, const TMACAddress &Source,
               uint16_t Operation, uint32_t Ip)
{
    std::memcpy(Frame + DestinationOffset, Destination.data(), Destination.size());
    std::memcpy(Frame + SourceOffset, Source.data(), Source.size());
    PutBE16(Frame + EtherTypeOffset, DiscoveryEtherType);
    PutLE16(Frame + MagicOffset, DiscoveryMagic);
    PutLE16(Frame + OperationOffset, Operation);
    PutLE32(Frame + IPOffset, Ip);
}

TMACAddress GetMAC(const uint8_t *At)
{
    TMACAddress Mac;
    std::memcpy(Mac.data(), At, Mac.size());
    return Mac;
}

} // namespace

uint32_t BuildRequest(const TMACAddress &Mac, uint32_t Ip, uint8_t (&Buffer)[WorkBufferSize])
{
    std::memset(Buffer, 0, sizeof Buffer);
    PutHeader(Buffer, BroadcastMAC, Mac, DiscoveryOpRequest, Ip);
    return RequestSize;
}

uint32_t BuildReply(const TMACAddress &Requester, const TMACAddress &Device, uint32_t Ip,
                    std::string_view Version, uint8_t *Buffer, size_t Capacity)
{
    if (Capacity < ReplyFrameSize)
        return 0;
    std::memset(Buffer, 0, ReplyFrameSize);
    PutHeader(Buffer, Requester, Device, DiscoveryOpReply, Ip);
    // The padding behind the text supplies its terminating zero.
    const size_t Length = std::min(Version.size(), VersionMaxLength);
    if (Length > 0)
        std::memcpy(Buffer + VersionOffset, Version.data(), Length);
    return ReplyFrameSize;
}

TFrameCheck CheckFrame(const uint8_t *Frame, uint32_t Captured, uint16_t Length,
                       const TMACAddress &Own, TDiscoveryReply *Reply)
{
    // Bytes past the reported length are not part of the frame, whatever the
    // capture claims.
    const uint32_t Present = std::min<uint32_t>(Captured, Length);

    if (Length < RequestSize + 1)
        return TFrameCheck::Ignored;
    // Destination and EtherType must be there to tell whether the frame is
    // ours; a frame cut before them cannot be.
    if (Present < EtherTypeOffset + 2)
        return TFrameCheck::Ignored;
    // Broadcasts, the requests of every station among them, never count.
    if (std::memcmp(Frame + DestinationOffset, Own.data(), Own.size()) != 0)
        return TFrameCheck::Ignored;
    if (GetBE16(Frame + EtherTypeOffset) != DiscoveryEtherType)
        return TFrameCheck::Ignored;

    // From here on the frame is ours and counts as received, decoded or not.
    if (Present < MagicOffset + 2 || GetLE16(Frame + MagicOffset) != DiscoveryMagic)
        return TFrameCheck::Counted;
    if (Present < OperationOffset + 2 || GetLE16(Frame + OperationOffset) != DiscoveryOpReply)
        return TFrameCheck::Counted;
    if (Length < ReplyMinSize)
        return TFrameCheck::Counted;
    // The device's address and IP word must have been captured to name it.
    if (Present < VersionOffset)
        return TFrameCheck::Counted;

    if (Reply) {
        Reply->MAC = GetMAC(Frame + SourceOffset);
        Reply->IP = GetLE32(Frame + IPOffset);
        // The text ends at the first zero byte or at the last byte present,
        // whichever comes first, and only its first 20 characters are used.
        const uint8_t *Text = Frame + VersionOffset;
        const size_t Available = std::min<size_t>(Present - VersionOffset, VersionMaxLength);
        const void *Zero = std::memchr(Text, 0, Available);
        const size_t TextLength = Zero ? size_t(static_cast<const uint8_t *>(Zero) - Text) : Available;
        std::memcpy(Reply->Version, Text, TextLength);
        Reply->VersionLength = uint8_t(TextLength);
    }
    return TFrameCheck::Decoded;
}

bool CheckRequest(const uint8_t *Frame, uint32_t Captured, uint16_t Length,
                  TDiscoveryRequest *Request)
{
    const uint32_t Present = std::min<uint32_t>(Captured, Length);
    if (Present < RequestSize)
        return false;
    if (GetBE16(Frame + EtherTypeOffset) != DiscoveryEtherType
        || GetLE16(Frame + MagicOffset) != DiscoveryMagic
        || GetLE16(Frame + OperationOffset) != DiscoveryOpRequest)
        return false;
    if (Request) {
        Request->Requester = GetMAC(Frame + SourceOffset);
        Request->IP = GetLE32(Frame + IPOffset);
    }
    return true;
}

std::string MACToStr(const TMACAddress &Mac)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Text(3 * Mac.size() - 1, ' ');
    for (size_t i = 0; i < Mac.size(); ++i) {
        Text[3 * i] = Digits[Mac[i] >> 4];
        Text[3 * i + 1] = Digits[Mac[i] & 0x0F];
    }
    return Text;
}

std::string IPToStr(uint32_t Ip)
{
    std::string Text;
    for (int i = 0; i < 4; ++i) {
        if (i)
            Text += '.';
        Text += std::to_string((Ip >> (8 * i)) & 0xFF);
    }
    return Text;
}

std::string VersionToUtf8(std::string_view Version)
{
    std::string Text;
    Text.reserve(Version.size() * 2);
    for (const char C : Version) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte < 0x80) {
            Text += C;
        } else {
            Text += char(0xC0 | Byte >> 6);
            Text += char(0x80 | (Byte & 0x3F));
        }
    }
    return Text;
}
