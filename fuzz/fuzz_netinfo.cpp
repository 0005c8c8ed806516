// Any bytes as the driver's net-info entries and any entry count, in the
// current and the old entry layout: no more addresses than entries fit, and
// nothing read outside them.
//
// Input: one byte choosing the layout (bit 0: old), four bytes of count, then
// the entries.
#include "capture/Pcap.h"
#include "FuzzDriver.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TFakeDriverState &Driver = FuzzDriver();
    if (Size < 6)
        return 0;
    NtFamily = Data[0] & 1;
    SetOsFamilyTest(&NtFamilyTest);
    int32_t Count = 0;
    std::memcpy(&Count, Data + 1, 4);
    std::vector<uint8_t> Entries(Data + 5, Data + Size);
    ForgetCalls(Driver);
    Driver.Edit([&](TFakeScript &Script) {
        Script.NetInfo = Entries;
        Script.NetInfoCount = Count;
    });

    IPAddrArray Addresses;
    IPAddrArray Netmasks;
    IPAddrArray Broadcasts;
    QString Error;
    const int Found = CaptureAdapterAddresses(QStringLiteral("fuzz0"), Addresses, Netmasks, Broadcasts, Error);
    // The capture layer asks the driver for at most ten entries.
    if (Found < 0 || Found > 10 || size_t(Found) != Addresses.size() || Addresses.size() != Netmasks.size()
        || Addresses.size() != Broadcasts.size())
        std::abort();
    return 0;
}
