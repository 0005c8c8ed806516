// Replies per second entered into the device table with 10,000 devices
// answering, for the table's index by MAC and for a plain linear scan over
// the rows measured in the same run; and the cost of one ageing tick that
// deletes half of the rows.
#include "discovery/RowLines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int Devices = 10000;
constexpr int Rounds = 20; // every device answers once per round

TMACAddress Mac(int N)
{
    return {0x02, 0x5A, 0x4F, uint8_t(N >> 16), uint8_t(N >> 8), uint8_t(N)};
}

// The table as a list searched from the first row on every reply: the
// reference the index is measured against.
class TLinearRows
{
public:
    PRowLine AddOrUpdate(const TMACAddress &MacAddress, std::string_view Version, uint32_t Ip)
    {
        Version = Version.substr(0, VersionMaxLength);
        for (auto &Row : FRows)
            if (std::memcmp(Row->MAC.data(), MacAddress.data(), MacAddress.size()) == 0) {
                Set(*Row, Version, Ip);
                return Row.get();
            }
        FRows.push_back(std::make_unique<TRowLine>());
        FRows.back()->MAC = MacAddress;
        Set(*FRows.back(), Version, Ip);
        return FRows.back().get();
    }

    void AgeRows()
    {
        for (int i = int(FRows.size()) - 1; i >= 0; --i)
            if (++FRows[size_t(i)]->Age > TRowLines::MaxAge)
                FRows.erase(FRows.begin() + i);
    }

    PRowLine Rows(int Index) { return FRows[size_t(Index)].get(); }
    int Count() const { return int(FRows.size()); }

private:
    static void Set(TRowLine &Row, std::string_view Version, uint32_t Ip)
    {
        std::memcpy(Row.Version, Version.data(), Version.size());
        Row.VersionLength = uint8_t(Version.size());
        Row.IP = Ip;
        Row.Age = 0;
        Row.HasIP = Ip != NoIPAddress;
    }

    std::vector<std::unique_ptr<TRowLine>> FRows;
};

template <typename TTable>
double RepliesPerSecond(TTable &Table, const std::vector<int> &Order)
{
    for (int i = 0; i < Devices; ++i)
        Table.AddOrUpdate(Mac(i), "SIM 1.0", uint32_t(i));
    const auto Start = TClock::now();
    for (int Round = 0; Round < Rounds; ++Round)
        for (const int Device : Order)
            Table.AddOrUpdate(Mac(Device), "SIM 1.0", uint32_t(Device));
    const std::chrono::duration<double> Elapsed = TClock::now() - Start;
    return double(Rounds) * Devices / Elapsed.count();
}

// One tick over 10,000 rows of which every other one has fallen silent.
template <typename TTable>
double TickMilliseconds(TTable &Table)
{
    for (int i = 0; i < Devices; ++i)
        Table.AddOrUpdate(Mac(i), "SIM 1.0", uint32_t(i));
    for (int i = 0; i < Devices; i += 2)
        Table.Rows(i)->Age = TRowLines::MaxAge;
    const auto Start = TClock::now();
    Table.AgeRows();
    const std::chrono::duration<double, std::milli> Elapsed = TClock::now() - Start;
    if (Table.Count() != Devices / 2)
        std::fprintf(stderr, "tick left %d rows instead of %d\n", Table.Count(), Devices / 2);
    return Elapsed.count();
}

} // namespace

int main()
{
    std::vector<int> Order(Devices);
    for (int i = 0; i < Devices; ++i)
        Order[size_t(i)] = i;
    std::shuffle(Order.begin(), Order.end(), std::mt19937(17));

    TRowLines Indexed;
    TLinearRows Linear;
    const double IndexedRate = RepliesPerSecond(Indexed, Order);
    const double LinearRate = RepliesPerSecond(Linear, Order);
    std::printf("AddOrUpdate, %d known devices answering in random order:\n", Devices);
    std::printf("  indexed table : %12.0f replies/s\n", IndexedRate);
    std::printf("  linear scan   : %12.0f replies/s\n", LinearRate);
    std::printf("  ratio         : %12.1f x\n", IndexedRate / LinearRate);

    TRowLines IndexedTick;
    TLinearRows LinearTick;
    const double IndexedMs = TickMilliseconds(IndexedTick);
    const double LinearMs = TickMilliseconds(LinearTick);
    std::printf("AgeRows deleting %d of %d rows in one tick:\n", Devices / 2, Devices);
    std::printf("  indexed table : %9.3f ms\n", IndexedMs);
    std::printf("  linear list   : %9.3f ms\n", LinearMs);
    return 0;
}
