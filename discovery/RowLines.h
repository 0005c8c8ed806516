// The table of devices that answered: one row per device MAC address, in the
// order in which the devices first answered, aged by a tick and announced to
// one change handler.
//
// The table has no lock of its own: its owner serialises every call (replies
// arrive on the capture reader thread, ticks and reads on the UI thread).
// OnChange runs synchronously on the thread that made the change.
#pragma once

#include "discovery/DiscoveryFrames.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#pragma pack(push, 1)
// One device row; a packed record, fields in this order without gaps.
struct TRowLine {
    int32_t Age;      // ticks since the device last answered
    TMACAddress MAC;  // the row's key; never changes
    uint32_t IP;      // IPv4 address word of the latest reply
    bool HasIP;       // false when IP is NoIPAddress
    uint8_t VersionLength;
    char Version[VersionMaxLength];

    std::string_view VersionText() const { return {Version, VersionLength}; }
};
#pragma pack(pop)
static_assert(sizeof(TRowLine) == 4 + 6 + 4 + 1 + 1 + VersionMaxLength, "TRowLine is packed");

using PRowLine = TRowLine *;

class TRowLines
{
public:
    enum TAction { RowChanged = 0, RowAdded = 1, RowDeleted = 2 };
    // A silent row survives this many ticks and is deleted at the next one.
    static constexpr int32_t MaxAge = 30;

    using TRowLinesChangeEvent = std::function<void(TRowLines *Sender, PRowLine Row, int Action)>;

    TRowLines();
    ~TRowLines();
    TRowLines(const TRowLines &) = delete;
    TRowLines &operator=(const TRowLines &) = delete;

    // Enters one decoded reply. Returns the row, or nullptr when a new row
    // could not be appended (nothing is announced then).
    PRowLine AddOrUpdate(const TMACAddress &Mac, std::string_view Version, uint32_t Ip);
    // Position of the device's row, or -1.
    int IndexOfMAC(const TMACAddress &Mac) const;
    // The row at Index; throws std::out_of_range outside 0 .. Count() - 1.
    PRowLine Rows(int Index) const;
    int Count() const { return int(FSlots.size()) - FGapSize; }
    // The ageing tick: every row grows one older; while AutoDelete is on,
    // rows older than MaxAge are deleted, from the last position down.
    void AgeRows();
    // Deletes every row, the last first.
    void Clear();

    TRowLinesChangeEvent OnChange;
    bool AutoDelete = true;

private:
    // A row with its physical place in FSlots, so that finding a row's
    // position by MAC costs one hash lookup.
    struct TSlot {
        TRowLine Line;
        int Place;
    };

    // FSlots is a gap buffer: positions below FGapStart sit at their own
    // place, later ones FGapSize places further up. Deleting rows while
    // walking down the table only widens the gap, which keeps a tick that
    // deletes many rows linear; the gap is closed before the tick returns.
    int PlaceOf(int Index) const { return Index < FGapStart ? Index : Index + FGapSize; }
    int IndexOfPlace(int Place) const { return Place < FGapStart ? Place : Place - FGapSize; }
    void MoveGap(int Index);
    void CloseGap();
    bool Append(std::unique_ptr<TSlot> &Slot);
    void DeleteAt(int Index);
    void Notify(PRowLine Row, TAction Action);

    std::vector<std::unique_ptr<TSlot>> FSlots;
    int FGapStart = 0;
    int FGapSize = 0;
    std::unordered_map<uint64_t, TSlot *> FIndex;
};
