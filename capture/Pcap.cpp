/*
 * Turns the packet driver bound at run time into a small capture interface: it opens an adapter
 * into a TCaptureHandle, walks each receive buffer as a run of BPF records handed one by one to a
 * callback, closes the handle, and lists adapter names, the default adapter, IPv4 addresses and an
 * adapter's MAC. Each entry point first calls LoadPacketDriver and reports failure through
 * ErrorText or the handle's own ErrorText. CaptureOpen must succeed before CaptureRead,
 * CaptureAdapterMAC or CaptureClose get its handle. IsOldNtDriver picks the old layouts (UTF-16
 * names, 16-byte address blocks); with the default OsFamilyTest it always answers false.
 */
#include "capture/Pcap.h"

#include "capture/Packet32.h"
#include "capture/bpf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

// Returned by every entry point whose LoadPacketDriver call fails.
const QString CannotLoadDriver = QStringLiteral("Cannot load packet.dll");
// Also used when the address query fails, not only for the name list.
const QString FailedAdapterNames = QStringLiteral("Failed to get adaptor names");

constexpr int AdapterNameBufferSize = 2048;
constexpr int CaptureBufferSize = 256000;
constexpr int DriverBufferSize = 1000000;
constexpr int AdapterListBufferSize = 4096;
constexpr int DefaultAdapterBufferSize = 1024;
constexpr int NetInfoEntries = 10;
// Three address blocks of 16 bytes each, as the old driver lays them out.
constexpr int OldNtNetInfoEntrySize = 48;
constexpr int MacRequestSize = 21;
constexpr int MacLength = 6;

// The default family test; while it is installed, IsOldNtDriver never answers true.
bool NotNtFamily()
{
    return false;
}

TOsFamilyTest OsFamilyTest = &NotNtFamily;

// Header fields are read bytewise: a buggy driver may leave a record unaligned.
uint32_t ReadLe32(const uint8_t *At)
{
    return uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24;
}

uint16_t ReadLe16(const uint8_t *At)
{
    // Example: bytes 0x34, 0x12 give 0x1234.
    return uint16_t(At[0] | At[1] << 8);
}

// Removes the characters with codes up to 32 at both ends (blanks and control codes,
// which some drivers leave around names).
QString TrimControls(const QString &Text)
{
    // Example: "\t eth0\n" becomes "eth0"; a string made only of such characters becomes empty.
    qsizetype First = 0;
    qsizetype Last = Text.size();
    while (First < Last && Text.at(First).unicode() <= 32)
        ++First;
    while (Last > First && Text.at(Last - 1).unicode() <= 32)
        --Last;
    return Text.mid(First, Last - First);
}

// Reads the NUL-terminated 8-bit string at Pos and moves Pos past its terminator;
// a string the buffer's end cuts off ends there.
QByteArray ReadString8(const uint8_t *Buffer, int Size, int &Pos)
{
    // Example: buffer "ab\0cd" with Size 5 and Pos 0 gives "ab" and Pos 3; the next call gives
    // "cd" and Pos 5. At Pos == Size the result is empty and Pos stays, which callers take as the
    // end.
    const int Start = Pos;
    while (Pos < Size && Buffer[Pos] != 0)
        ++Pos;
    QByteArray Text(reinterpret_cast<const char *>(Buffer + Start), Pos - Start);
    if (Pos < Size)
        ++Pos;
    return Text;
}

// The same for a little-endian UTF-16 string; a lone byte at the end is dropped.
QString ReadString16(const uint8_t *Buffer, int Size, int &Pos)
{
    QString Text;
    // Needs two whole bytes per unit; an odd trailing byte is skipped, and Pos is set to Size so a
    // following read finds nothing.
    while (Pos + 1 < Size) {
        const char16_t Unit = ReadLe16(Buffer + Pos);
        Pos += 2;
        if (Unit == 0)
            return Text;
        Text.append(QChar(Unit));
    }
    Pos = Size;
    return Text;
}

// Frees only what is set and nulls both fields, so it works on a half-opened handle and a second
// call does nothing.
void ReleaseOpen(TCaptureHandle &Handle)
{
    const TPacketDriver &Driver = PacketDriver();
    if (Handle.Packet)
        Driver.PacketFreePacket(Handle.Packet);
    if (Handle.Adapter)
        Driver.PacketCloseAdapter(Handle.Adapter);
    Handle.Packet = nullptr;
    Handle.Adapter = nullptr;
}

// The name as the driver takes it: NUL-terminated UTF-8 of at most
// AdapterNameBufferSize - 1 bytes, never ending in the middle of a character.
std::array<char, AdapterNameBufferSize> AdapterNameBuffer(const QString &Name)
{
    std::array<char, AdapterNameBufferSize> Buffer{};
    const QByteArray Bytes = Name.toUtf8();
    // When the name is cut, Length steps back over UTF-8 continuation bytes (10xxxxxx) so the cut
    // falls before a lead byte. Example: a two-byte character whose second byte sits at 2047 gives
    // Length 2046, dropping the whole character. The zeroed array supplies the terminator.
    qsizetype Length = std::min<qsizetype>(Bytes.size(), AdapterNameBufferSize - 1);
    if (Length < Bytes.size())
        while (Length > 0 && (uint8_t(Bytes.at(Length)) & 0xC0) == 0x80)
            --Length;
    std::memcpy(Buffer.data(), Bytes.constData(), size_t(Length));
    return Buffer;
}

int32_t LinkTypeOf(const ZorvNetType &Type)
{
    // Traced: 802.3 at 100000000 gives 100, at 10000000 gives 1, at any other speed 101; WAN gives
    // 101; any other medium gives 1.
    const uint8_t Medium = uint8_t(Type.Medium & 0xFF);
    if (Medium == NDIS_MEDIUM_802_3) {
        if (Type.LinkSpeed == 100000000)
            return 100;
        if (Type.LinkSpeed == 10000000)
            return 1;
        return 101;
    }
    if (Medium == NDIS_MEDIUM_WAN)
        return 101;
    return 1;
}

} // namespace

uint32_t BpfCapturedLength(const uint8_t *Header)
{
    return ReadLe32(Header + BpfCapturedLengthOffset);
}

uint32_t BpfWireLength(const uint8_t *Header)
{
    return ReadLe32(Header + BpfWireLengthOffset);
}

// A null test restores the default.
void SetOsFamilyTest(TOsFamilyTest Test)
{
    OsFamilyTest = Test ? Test : &NotNtFamily;
}

bool IsOldNtDriver()
{
    // Example: version "3.0.1" counts as old once the family test agrees; "3.1.0" does not, and
    // neither does "2.3", since only strings longer than three characters qualify.
    if (!LoadPacketDriver())
        return false;
    const char *Version = PacketDriver().PacketGetVersion();
    if (!Version || std::strlen(Version) <= 3 || !OsFamilyTest())
        return false;
    return Version[0] == '2' || std::strncmp(Version, "3.0", 3) == 0;
}

std::unique_ptr<TCaptureHandle> CaptureOpen(const QString &AdapterName, int32_t SnapLen, bool Promiscuous,
                                            QString &ErrorText, int *SystemError)
{
    auto Fail = [&](const QString &Text, int Errno) {
        ErrorText = Text;
        if (SystemError)
            *SystemError = Errno;
        return std::unique_ptr<TCaptureHandle>();
    };
    if (!LoadPacketDriver())
        return Fail(CannotLoadDriver, 0);
    const TPacketDriver &Driver = PacketDriver();

    // Allocated without throwing so that a failure comes back as an error text.
    std::unique_ptr<TCaptureHandle> Handle(new (std::nothrow) TCaptureHandle);
    if (!Handle)
        return Fail(QStringLiteral("Cannot allocate pcap object"), 0);

    // From here on a failure releases what was acquired; the system error is taken
    // first, since the release calls may overwrite it.
    auto FailOpen = [&](const QString &Text) {
        const int Errno = PacketLastSystemError();
        ReleaseOpen(*Handle);
        return Fail(Text, Errno);
    };

    Handle->Adapter = Driver.PacketOpenAdapter(AdapterNameBuffer(AdapterName).data());
    if (!Handle->Adapter)
        return FailOpen(QStringLiteral("Cannot Open Adapter \"%1\"").arg(AdapterName));

    if (!Driver.PacketSetHwFilter(Handle->Adapter,
                                  Promiscuous ? NDIS_PACKET_TYPE_PROMISCUOUS : NDIS_PACKET_TYPE_DIRECTED))
        return FailOpen(Promiscuous ? QStringLiteral("Cannot set Device Filter to Promiscuous mode")
                                    : QStringLiteral("Cannot set Device Filter to Directed mode"));

    ZorvNetType NetType{};
    if (!Driver.PacketGetNetType(Handle->Adapter, &NetType))
        return FailOpen(QStringLiteral("Cannot determine network type and speed"));
    Handle->LinkType = LinkTypeOf(NetType);

    Handle->BufferSize = CaptureBufferSize;
    Handle->Buffer.reset(new (std::nothrow) uint8_t[CaptureBufferSize]);
    if (!Handle->Buffer)
        return FailOpen(QStringLiteral("Cannot allocate Link Header space"));

    // When the driver lacks PacketSetSnapLen, the requested length is kept unchanged.
    Handle->SnapLen = Driver.PacketSetSnapLen ? Driver.PacketSetSnapLen(Handle->Adapter, SnapLen) : SnapLen;

    Handle->Packet = Driver.PacketAllocatePacket();
    if (!Handle->Packet)
        return FailOpen(QStringLiteral("Cannot allocate Global Packet Object"));
    // The packet object points into Handle->Buffer, so the buffer must outlive it; CaptureClose
    // frees the packet before the handle and its buffer go.
    Driver.PacketInitPacket(Handle->Packet, Handle->Buffer.get(), uint32_t(Handle->BufferSize));

    if (!Driver.PacketSetBuff(Handle->Adapter, DriverBufferSize))
        return FailOpen(QStringLiteral("Not enough memory to allocate Driver buffer"));

    return Handle;
}

int CaptureRead(TCaptureHandle *Handle, int32_t MaxFrames, TCaptureCallback Callback, void *UserData)
{
    if (!Handle)
        return -1;
    if (!LoadPacketDriver()) {
        Handle->ErrorText = CannotLoadDriver;
        return -1;
    }

    // A read with Remaining at zero asks the driver for a fresh buffer; otherwise it goes on from
    // ResumeAt in the buffer already held. Example: five records and MaxFrames 2 give 2, then 2
    // without a new receive, then 1, after which Remaining is 0.
    uint32_t Pos = 0;
    uint32_t End = 0;
    if (Handle->Remaining == 0) {
        if (!PacketDriver().PacketReceivePacket(Handle->Adapter, Handle->Packet, 1)) {
            Handle->ErrorText = QStringLiteral("Read Error: PacketRecievePacket failed");
            return -1;
        }
        // A driver that claims more than the buffer holds gets no further than it.
        End = std::min<uint32_t>(Handle->Packet->BytesReceived, uint32_t(Handle->BufferSize));
    } else {
        Pos = uint32_t(Handle->ResumeAt);
        End = Pos + uint32_t(Handle->Remaining);
    }

    const uint8_t *Buffer = Handle->Buffer.get();
    int Count = 0;
    while (Pos < End) {
        // Every record is checked before it is handed on: a corrupt header ends the
        // walk rather than let anyone read outside the span.
        const uint32_t Left = End - Pos;
        if (Left < uint32_t(BpfMinHeaderLength))
            break;
        const uint8_t *Header = Buffer + Pos;
        const uint32_t HeaderLength = ReadLe16(Header + BpfHeaderLengthOffset);
        const uint32_t Captured = BpfCapturedLength(Header);
        // The header must be at least the minimum length and fit in what is left, and the captured
        // bytes must fit after it; the callback gets the header and the frame data that follows.
        if (HeaderLength < uint32_t(BpfMinHeaderLength) || HeaderLength > Left || Captured > Left - HeaderLength)
            break;
        Callback(UserData, Header, Header + HeaderLength);
        ++Count;
        // The step is rounded up to the word boundary, so it may pass End; the loop then stops and
        // Remaining below comes out 0.
        Pos += BPF_WORDALIGN(HeaderLength + Captured);
        if (MaxFrames > 0 && Count >= MaxFrames) {
            Handle->ResumeAt = int32_t(Pos);
            Handle->Remaining = Pos < End ? int32_t(End - Pos) : 0;
            return Count;
        }
    }
    // A corrupt header also drops the rest of that buffer: the next call receives anew.
    Handle->Remaining = 0;
    return Count;
}

void CaptureClose(std::unique_ptr<TCaptureHandle> &Handle)
{
    // With no handle, or no driver, nothing is released; the reset also frees the capture buffer.
    if (!Handle || !LoadPacketDriver())
        return;
    const TPacketDriver &Driver = PacketDriver();
    Driver.PacketCloseAdapter(Handle->Adapter);
    Driver.PacketFreePacket(Handle->Packet);
    Handle.reset();
}

int CaptureAdapterList(QStringList *Names, QStringList *Descriptions, QString &ErrorText)
{
    ErrorText.clear();
    if (!LoadPacketDriver()) {
        ErrorText = CannotLoadDriver;
        return 0;
    }
    if (!Names || !Descriptions) {
        ErrorText = QStringLiteral("String List not intialised");
        return 0;
    }
    Names->clear();
    Descriptions->clear();

    std::array<uint8_t, AdapterListBufferSize> Buffer{};
    uint32_t Size = AdapterListBufferSize;
    // Only the low byte of the driver's answer decides success. The array starts zeroed, so the
    // unused tail reads as an empty string and ends the walk.
    if ((PacketDriver().PacketGetAdapterNames(reinterpret_cast<char *>(Buffer.data()), &Size) & 0xFF) == 0) {
        ErrorText = FailedAdapterNames;
        return 0;
    }

    const bool Wide = IsOldNtDriver();
    int Pos = 0;
    // Names run until the first empty string; 8-bit descriptions follow, at most one per name, and
    // may be fewer than the names.
    while (Pos < AdapterListBufferSize) {
        const QString Name = Wide ? ReadString16(Buffer.data(), AdapterListBufferSize, Pos)
                                  : QString::fromUtf8(ReadString8(Buffer.data(), AdapterListBufferSize, Pos));
        if (Name.isEmpty())
            break;
        Names->append(TrimControls(Name));
    }
    while (Descriptions->size() < Names->size() && Pos < AdapterListBufferSize) {
        const QByteArray Description = ReadString8(Buffer.data(), AdapterListBufferSize, Pos);
        if (Description.isEmpty())
            break;
        Descriptions->append(TrimControls(QString::fromUtf8(Description)));
    }
    return int(Names->size());
}

QString CaptureDefaultAdapter(QString &ErrorText)
{
    if (!LoadPacketDriver()) {
        ErrorText = CannotLoadDriver;
        return {};
    }
    // Room for DefaultAdapterBufferSize UTF-16 characters; the size the driver is
    // told counts characters for the old driver and bytes otherwise.
    std::array<uint8_t, DefaultAdapterBufferSize * 2> Buffer{};
    uint32_t Size = DefaultAdapterBufferSize;
    // Without a name list there is no first adapter to answer.
    if ((PacketDriver().PacketGetAdapterNames(reinterpret_cast<char *>(Buffer.data()), &Size) & 0xFF) == 0)
        return {};

    QByteArray Name;
    if (IsOldNtDriver()) {
        // Each UTF-16 unit keeps only its low byte, read as Latin-1.
        for (int Pos = 0; Pos + 1 < int(Buffer.size()); Pos += 2) {
            const uint16_t Unit = ReadLe16(Buffer.data() + Pos);
            if (Unit == 0)
                break;
            Name.append(char(Unit & 0xFF));
        }
        return QString::fromLatin1(Name);
    }
    int Pos = 0;
    // Only the first string is taken, cut at its first blank: "eth0 Intel" gives "eth0".
    Name = ReadString8(Buffer.data(), DefaultAdapterBufferSize, Pos);
    const qsizetype Blank = Name.indexOf(' ');
    if (Blank >= 0)
        Name.truncate(Blank);
    return QString::fromUtf8(Name);
}

int CaptureAdapterAddresses(const QString &AdapterName, IPAddrArray &Addresses, IPAddrArray &Netmasks,
                            IPAddrArray &Broadcasts, QString &ErrorText)
{
    ErrorText.clear();
    if (!LoadPacketDriver()) {
        ErrorText = CannotLoadDriver;
        return 0;
    }
    std::array<ZorvIfAddress, NetInfoEntries> Entries{};
    int Count = NetInfoEntries;
    const TPacketDriver &Driver = PacketDriver();
    // A driver without this optional entry yields no addresses and an empty ErrorText.
    if (!Driver.PacketGetNetInfoEx)
        return 0;
    if ((Driver.PacketGetNetInfoEx(AdapterNameBuffer(AdapterName).data(), Entries.data(), &Count) & 0xFF) == 0) {
        ErrorText = FailedAdapterNames;
        return 0;
    }
    // The count the driver returns is kept within 0..NetInfoEntries before the entries are
    // indexed.
    Count = std::clamp(Count, 0, NetInfoEntries);

    // Each entry holds three socket-address blocks; the IPv4 address sits at bytes
    // 4-7 of a block. The old driver's blocks are 16 bytes, the current ones 128.
    const bool Old = IsOldNtDriver();
    const int EntrySize = Old ? OldNtNetInfoEntrySize : int(sizeof(ZorvIfAddress));
    const int BlockSize = EntrySize / 3;
    const uint8_t *Bytes = reinterpret_cast<const uint8_t *>(Entries.data());
    auto AddressAt = [&](int Entry, int Block) {
        uint32_t Address = 0;
        // Example, old layout: entry 1, block 2 starts at 48 + 32 + 4 = 84. The four bytes are
        // copied in the order stored, without byte swapping.
        std::memcpy(&Address, Bytes + Entry * EntrySize + Block * BlockSize + 4, sizeof(Address));
        return Address;
    };
    Addresses.resize(size_t(Count));
    Netmasks.resize(size_t(Count));
    Broadcasts.resize(size_t(Count));
    for (int I = 0; I < Count; ++I) {
        Addresses[size_t(I)] = AddressAt(I, 0);
        Netmasks[size_t(I)] = AddressAt(I, 1);
        Broadcasts[size_t(I)] = AddressAt(I, 2);
    }
    return Count;
}

void CaptureAdapterMAC(TCaptureHandle *Handle, QString &ErrorText, uint8_t Mac[6])
{
    // On any failure Mac stays zeroed.
    std::memset(Mac, 0, MacLength);
    ErrorText.clear();
    if (!LoadPacketDriver()) {
        ErrorText = CannotLoadDriver;
        return;
    }
    // The driver writes the address into the block's data area.
    alignas(ZorvOidData) uint8_t Request[MacRequestSize] = {};
    auto *Data = reinterpret_cast<ZorvOidData *>(Request);
    Data->Oid = OID_802_3_CURRENT_ADDRESS;
    Data->Length = MacLength;
    // A null handle is reported with the same text as a failed request.
    if (!Handle || !PacketDriver().PacketRequest(Handle->Adapter, 0, Data)) {
        ErrorText = QStringLiteral("Failed to get adaptor MAC");
        return;
    }
    // The address is taken from the data area that follows the request's header fields.
    std::memcpy(Mac, Request + offsetof(ZorvOidData, Data), MacLength);
}
