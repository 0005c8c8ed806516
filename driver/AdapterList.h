// The machine's adapters as the driver offers them: the Ethernet-type
// interfaces of the calling thread's network namespace (loopback excluded),
// each with a description a person recognises.
#pragma once

#include <stddef.h>
#include <string>
#include <vector>

struct TAdapterInfo
{
    std::string Name;        // interface name, "enp3s0"
    std::string Description; // "enp3s0: Intel Corporation I211 Gigabit Network Connection"
};

// The interface carrying the default IPv4 route (lowest metric) comes first,
// the others follow in interface index order. Returns 0 or an errno value.
int ListAdapters(std::vector<TAdapterInfo> &Adapters);

// Writes NUL-terminated names, an empty name, NUL-terminated descriptions and
// an empty description into Buffer when they fit in Size bytes; answers the
// bytes they need either way.
size_t FormatAdapterNames(const std::vector<TAdapterInfo> &Adapters, char *Buffer, size_t Size);

// "Vendor Device" from a pci.ids database, the vendor alone when only it is
// known, empty when neither is listed or the file cannot be read.
std::string PciDeviceName(const char *IdsPath, unsigned Vendor, unsigned Device);
