// How the command-line programs print devices: a table for people, JSON and
// CSV for scripts, and one line per event while watching.
#pragma once

#include "discovery/DiscoveryFrames.h"

#include <string>
#include <vector>

enum class TOutputFormat { Table, Json, Csv };

// One device as the table holds it; Version keeps the bytes the device sent.
struct TDeviceRecord {
    TMACAddress MAC{};
    uint32_t IP = 0;
    bool HasIP = false;
    std::string Version;
};

enum class TDeviceEvent { Added, Changed, Dropped };

// "00:50:c2:11:22:33", the form scripts expect.
std::string MACToColonText(const TMACAddress &Mac);

// The whole list, in the given order; ends with a newline.
std::string FormatDevices(const std::vector<TDeviceRecord> &Devices, TOutputFormat Format);

// The header line of an event stream, empty where the format has none.
std::string FormatEventHeader(TOutputFormat Format);
// One event as one line, newline included.
std::string FormatEvent(TDeviceEvent Event, const TDeviceRecord &Device, TOutputFormat Format);
