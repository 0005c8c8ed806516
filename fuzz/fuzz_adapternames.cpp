// Any bytes as the driver's adapter-name buffer, in the current and the old
// (UTF-16) layout: names and descriptions come out trimmed of blanks and
// control characters at either end, and never more descriptions than names.
//
// Input: one byte choosing the layout (bit 0: old), then the buffer.
#include "capture/Pcap.h"
#include "FuzzDriver.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TFakeDriverState &Driver = FuzzDriver();
    if (Size < 2)
        return 0;
    NtFamily = Data[0] & 1;
    SetOsFamilyTest(&NtFamilyTest);
    std::vector<uint8_t> Names(Data + 1, Data + Size);
    ForgetCalls(Driver);
    Driver.Edit([&](TFakeScript &Script) { Script.AdapterNames = Names; });

    QStringList AdapterNames;
    QStringList Descriptions;
    QString Error;
    const int Count = CaptureAdapterList(&AdapterNames, &Descriptions, Error);
    if (Count != AdapterNames.size() || Descriptions.size() > AdapterNames.size())
        std::abort();
    for (const QStringList *List : {&AdapterNames, &Descriptions})
        for (const QString &Text : *List)
            if (!Text.isEmpty() && (Text.front().unicode() <= 0x20 || Text.back().unicode() <= 0x20))
                std::abort();
    CaptureDefaultAdapter(Error);
    return 0;
}
