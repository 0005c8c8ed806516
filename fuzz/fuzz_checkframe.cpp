// Any bytes as a captured frame with any reported length: the checks must not
// read past the captured bytes, a decoded reply must hold what the frame
// says, and the device table fed with the replies must stay consistent.
//
// Input: two bytes of reported length (little-endian), then the frame.
#include "discovery/RowLines.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const TMACAddress Own = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static TRowLines Table;
    static unsigned Inputs = 0;
    if (Size < 2)
        return 0;
    const uint16_t Length = uint16_t(Data[0] | Data[1] << 8);
    const uint32_t Captured = uint32_t(Size - 2);
    // Exactly the captured bytes on the heap: one byte more read is an error.
    const auto Frame = std::make_unique<uint8_t[]>(Captured);
    if (Captured)
        std::memcpy(Frame.get(), Data + 2, Captured);

    TDiscoveryReply Reply;
    const TFrameCheck Check = CheckFrame(Frame.get(), Captured, Length, Own, &Reply);
    Require(Check == CheckFrame(Frame.get(), Captured, Length, Own, nullptr));
    if (Check != TFrameCheck::Ignored)
        Require(Length > RequestSize && std::memcmp(Frame.get(), Own.data(), Own.size()) == 0);
    if (Check == TFrameCheck::Decoded) {
        Require(Length >= ReplyMinSize && Captured >= VersionOffset);
        Require(std::memcmp(Reply.MAC.data(), Frame.get() + 6, 6) == 0);
        Require(Reply.VersionLength <= VersionMaxLength);
        Require(std::memchr(Reply.Version, 0, Reply.VersionLength) == nullptr);
        Require(std::memcmp(Reply.Version, Frame.get() + VersionOffset, Reply.VersionLength) == 0);

        const PRowLine Row = Table.AddOrUpdate(Reply.MAC, Reply.VersionText(), Reply.IP);
        Require(Row && Row->Age == 0 && Row->IP == Reply.IP && Row->VersionText() == Reply.VersionText());
        const int Index = Table.IndexOfMAC(Reply.MAC);
        Require(Index >= 0 && Table.Rows(Index) == Row);
    }
    TDiscoveryRequest Request;
    if (CheckRequest(Frame.get(), Captured, Length, &Request))
        Require(std::memcmp(Request.Requester.data(), Frame.get() + 6, 6) == 0);

    // Age now and then, so that rows are deleted in the middle too.
    if (++Inputs % 16 == 0) {
        Table.AutoDelete = Inputs % 512 != 0;
        Table.AgeRows();
        for (int i = 0; i < Table.Count(); ++i)
            Require(Table.IndexOfMAC(Table.Rows(i)->MAC) == i);
    }
    if (Table.Count() > 4096)
        Table.Clear();
    return 0;
}
