/*
 * Keeps one row per MAC in a gap buffer of owned slots, with a hash index from a MAC key to each
 * slot, and reports every add, change and delete through Notify. AddOrUpdate looks a reply up in
 * the index and either rewrites the row or builds a slot that Append places at the end. AgeRows
 * and Clear walk from the last position down and delete through DeleteAt, which only widens the
 * gap; they close it once at the end. Each slot records its physical place, which MoveGap keeps
 * current, so IndexOfMAC needs no scan.
 */
#include "discovery/RowLines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

// Packs the six bytes big-endian into the low 48 bits, so distinct MACs give distinct keys:
// 00:11:22:33:44:55 becomes 0x001122334455.
uint64_t MACKey(const TMACAddress &Mac)
{
    uint64_t Key = 0;
    for (const uint8_t Byte : Mac)
        Key = Key << 8 | Byte;
    return Key;
}

// Any reply resets Age to 0. The empty case skips memcpy because an empty view's data may be null.
void SetFields(TRowLine &Row, std::string_view Version, uint32_t Ip)
{
    if (!Version.empty())
        std::memcpy(Row.Version, Version.data(), Version.size());
    Row.VersionLength = uint8_t(Version.size());
    Row.IP = Ip;
    Row.Age = 0;
    Row.HasIP = Ip != NoIPAddress;
}

} // namespace

TRowLines::TRowLines() = default;

TRowLines::~TRowLines()
{
    Clear();
}

PRowLine TRowLines::AddOrUpdate(const TMACAddress &Mac, std::string_view Version, uint32_t Ip)
{
    // Cutting before the comparison below keeps an over-long version that matches the stored
    // prefix from counting as a change.
    Version = Version.substr(0, VersionMaxLength);
    const auto Found = FIndex.find(MACKey(Mac));
    if (Found != FIndex.end()) {
        TRowLine &Row = Found->second->Line;
        // Only an IP or version difference announces RowChanged; a repeated reply still resets
        // Age, but silently.
        const bool Changed = Row.IP != Ip || Row.VersionText() != Version;
        SetFields(Row, Version, Ip);
        if (Changed)
            Notify(&Row, RowChanged);
        return &Row;
    }

    std::unique_ptr<TSlot> Slot(new (std::nothrow) TSlot{});
    if (!Slot)
        return nullptr;
    Slot->Line.MAC = Mac;
    SetFields(Slot->Line, Version, Ip);
    // Taken now because Append moves ownership out of Slot.
    PRowLine Row = &Slot->Line;
    // On failure Slot still owns the new slot and frees it on return.
    if (!Append(Slot))
        return nullptr;
    Notify(Row, RowAdded);
    return Row;
}

int TRowLines::IndexOfMAC(const TMACAddress &Mac) const
{
    const auto Found = FIndex.find(MACKey(Mac));
    // Place is translated back to a position, which is correct even while a gap is open.
    return Found == FIndex.end() ? -1 : IndexOfPlace(Found->second->Place);
}

PRowLine TRowLines::Rows(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("index out of range");
    return &FSlots[size_t(PlaceOf(Index))]->Line;
}

void TRowLines::AgeRows()
{
    for (int Index = Count() - 1; Index >= 0; --Index) {
        // A change handler may have shrunk the table under the walk.
        Index = std::min(Index, Count() - 1);
        // Reached when the handler emptied the table, so Count() - 1 is -1.
        if (Index < 0)
            break;
        TRowLine &Row = FSlots[size_t(PlaceOf(Index))]->Line;
        // Saturates, so a row kept with AutoDelete off never wraps negative.
        if (Row.Age < std::numeric_limits<int32_t>::max())
            ++Row.Age;
        // With MaxAge 30, a row goes at the tick that makes its Age 31.
        if (AutoDelete && Row.Age > MaxAge)
            DeleteAt(Index);
    }
    // Afterwards FSlots holds exactly Count() slots again.
    CloseGap();
}

void TRowLines::Clear()
{
    while (Count() > 0)
        DeleteAt(Count() - 1);
    CloseGap();
}

// Shifts each slot the gap crosses by FGapSize places and updates its Place. Example: gap at 5,
// size 2, Index 3: the slots at places 4 and 3 move to 6 and 5, and the gap starts at 3.
void TRowLines::MoveGap(int Index)
{
    if (FGapSize == 0) {
        FGapStart = Index;
        return;
    }
    while (FGapStart > Index) {
        auto &To = FSlots[size_t(FGapStart + FGapSize - 1)];
        To = std::move(FSlots[size_t(FGapStart - 1)]);
        To->Place = FGapStart + FGapSize - 1;
        --FGapStart;
    }
    while (FGapStart < Index) {
        auto &To = FSlots[size_t(FGapStart)];
        To = std::move(FSlots[size_t(FGapStart + FGapSize)]);
        To->Place = FGapStart;
        ++FGapStart;
    }
}

void TRowLines::CloseGap()
{
    MoveGap(Count());
    // The trailing entries were emptied by the move, so the resize destroys no slot.
    FSlots.resize(FSlots.size() - size_t(FGapSize));
    FGapSize = 0;
    // With no gap, PlaceOf and IndexOfPlace become the identity.
    FGapStart = int(FSlots.size());
}

bool TRowLines::Append(std::unique_ptr<TSlot> &Slot)
{
    // Position and index entry are taken first so that the handler of the
    // announcement finds the row where it is.
    try {
        const auto Inserted = FIndex.emplace(MACKey(Slot->Line.MAC), Slot.get());
        try {
            // Growing here, not in push_back, keeps a failed growth undoable.
            if (FGapSize == 0 && FSlots.size() == FSlots.capacity())
                FSlots.reserve(std::max<size_t>(16, 2 * FSlots.size()));
        } catch (...) {
            // Undoing the index entry leaves the table as it was before the failed append.
            FIndex.erase(Inserted.first);
            throw;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Puts the gap at the end so one of its places can take the new row.
    MoveGap(Count());
    if (FGapSize > 0) {
        Slot->Place = FGapStart++;
        --FGapSize;
        FSlots[size_t(Slot->Place)] = std::move(Slot);
    } else {
        Slot->Place = int(FSlots.size());
        // Capacity was reserved above, so this push_back does not allocate.
        FSlots.push_back(std::move(Slot));
        FGapStart = int(FSlots.size());
    }
    return true;
}

void TRowLines::DeleteAt(int Index)
{
    // The row at Index is now the last place below the gap; lowering FGapStart makes its place
    // part of the gap.
    MoveGap(Index + 1);
    std::unique_ptr<TSlot> Slot = std::move(FSlots[size_t(Index)]);
    --FGapStart;
    ++FGapSize;
    FIndex.erase(MACKey(Slot->Line.MAC));
    // Announced after the removal, released after the handler: the handler
    // may still read the row it is given.
    Notify(&Slot->Line, RowDeleted);
}

void TRowLines::Notify(PRowLine Row, TAction Action)
{
    if (!OnChange)
        return;
    try {
        OnChange(this, Row, Action);
    } catch (...) {
        // A failing handler must not stop the table's own work.
    }
}
