/*
 * Builds the adapter list the driver offers. ListAdapters walks the calling thread's interfaces,
 * keeps non-loopback Ethernet-type ones, describes each through HardwareText and moves the
 * default-route interface to the front. HardwareText prefers a pci.ids name found from the
 * interface's PCI bus address, then a fixed text for known virtual drivers, then the raw PCI
 * numbers or the driver name. FormatAdapterNames flattens the list into two NUL-separated lists in
 * one buffer; it reports the size needed, so a caller may first ask with no buffer.
 */
#include "driver/AdapterList.h"

#include <algorithm>
#include <errno.h>
#include <fstream>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sstream>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Tried in this order; the first file that names the device wins.
const char *const PciIdsPaths[] = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids", "/usr/share/pci.ids"};

// Drivers whose interfaces have no hardware name worth more than what they are.
struct TVirtualDriver
{
    const char *Driver;
    const char *Text;
};
// Matched exactly against the ethtool driver name, and consulted only when no pci.ids name was
// found.
const TVirtualDriver KnownDrivers[] = {
    {"veth", "Virtual Ethernet"},
    {"bridge", "Ethernet bridge"},
    {"bonding", "Bonded Ethernet"},
    {"tun", "TAP device"},
    {"dummy", "Dummy Ethernet"},
    {"macvlan", "MAC VLAN"},
    {"ipvlan", "IP VLAN"},
    {"vxlan", "VXLAN tunnel"},
    {"802.1Q VLAN Support", "VLAN"},
    {"ifb", "Intermediate functional block"},
    {"virtio_net", "Virtio network device"},
};

// std::hex also accepts the 0x prefix of sysfs values. Returns -1 when the file is missing or
// holds no number.
int ReadHex(const std::string &Path)
{
    std::ifstream In(Path);
    unsigned Value = 0;
    if (!(In >> std::hex >> Value))
        return -1;
    return int(Value);
}

// The PCI device's name from the ID database, else its vendor and device
// numbers; empty when sysfs does not know the device.
std::string PciName(const std::string &BusInfo, bool &Named)
{
    // Cleared first, so every return leaves it meaningful.
    Named = false;
    const std::string Dir = "/sys/bus/pci/devices/" + BusInfo + "/";
    const int Vendor = ReadHex(Dir + "vendor");
    const int Device = ReadHex(Dir + "device");
    if (Vendor < 0 || Device < 0)
        return {};
    for (const char *Path : PciIdsPaths) {
        std::string Name = PciDeviceName(Path, unsigned(Vendor), unsigned(Device));
        if (!Name.empty()) {
            Named = true;
            return Name;
        }
    }
    // Even eight-digit fields fit in 32 bytes with the fixed text and the NUL.
    char Ids[32];
    snprintf(Ids, sizeof Ids, "PCI device %04x:%04x", unsigned(Vendor), unsigned(Device));
    return Ids;
}

// What the system knows of the hardware behind an interface, asked through
// the socket so that it is the interface of the caller's network namespace.
std::string HardwareText(int Socket, const char *Name)
{
    ethtool_drvinfo Info{};
    Info.cmd = ETHTOOL_GDRVINFO;
    ifreq Request{};
    // Copying at most IFNAMSIZ - 1 leaves the zeroed last byte as the terminator.
    strncpy(Request.ifr_name, Name, IFNAMSIZ - 1);
    Request.ifr_data = reinterpret_cast<char *>(&Info);
    // Interfaces that do not answer the ethtool request are described simply as "Ethernet".
    if (ioctl(Socket, SIOCETHTOOL, &Request) != 0)
        return "Ethernet";
    // strnlen, because a field may fill its array without a NUL.
    const std::string Driver(Info.driver, strnlen(Info.driver, sizeof Info.driver));
    const std::string Bus(Info.bus_info, strnlen(Info.bus_info, sizeof Info.bus_info));
    // PCI addresses look like 0000:03:00.0.
    bool Named = false;
    // "0000:03:00.0" is 12 characters with ':' at 4 and 7 and '.' at 10; any other bus text skips
    // sysfs.
    const std::string Pci =
        Bus.size() == 12 && Bus[4] == ':' && Bus[7] == ':' && Bus[10] == '.' ? PciName(Bus, Named) : std::string();
    if (Named)
        return Pci;
    for (const TVirtualDriver &Known : KnownDrivers)
        if (Driver == Known.Driver)
            return Known.Text;
    // Numbers known but not named gives "PCI device vvvv:dddd (driver)".
    if (!Pci.empty())
        return Driver.empty() ? Pci : Pci + " (" + Driver + ")";
    return Driver.empty() ? std::string("Ethernet") : "Ethernet (" + Driver + ")";
}

// The interface of the default IPv4 route with the lowest metric, read from
// this thread's namespace (/proc/self would be the main thread's).
std::string DefaultRouteInterface()
{
    std::ifstream Routes("/proc/thread-self/net/route");
    std::string Line;
    // If the file cannot be opened, every read fails, Best stays empty and the adapter order is
    // left unchanged.
    std::getline(Routes, Line); // column titles
    std::string Best;
    unsigned long BestMetric = ~0ul;
    while (std::getline(Routes, Line)) {
        std::istringstream Fields(Line);
        std::string Iface, Destination, Gateway, Mask;
        unsigned Flags = 0, RefCount = 0, Use = 0;
        unsigned long Metric = 0;
        // Flags is a hex column, the counters and metric decimal; Mask is kept as text. Lines that
        // do not parse are skipped.
        if (!(Fields >> Iface >> Destination >> Gateway >> std::hex >> Flags >> std::dec >> RefCount >> Use >> Metric >> Mask))
            continue;
        const unsigned RouteUp = 0x1;
        // An all-zero destination and mask mark a default route; strict < keeps the first of equal
        // metrics.
        if (Destination == "00000000" && Mask == "00000000" && (Flags & RouteUp) && Metric < BestMetric) {
            Best = Iface;
            BestMetric = Metric;
        }
    }
    return Best;
}

} // namespace

// Vendor lines start with four hex digits and two spaces, device lines with a tab and the same.
// The scan stops at the first unindented line after the matching vendor, or at the class section.
std::string PciDeviceName(const char *IdsPath, unsigned Vendor, unsigned Device)
{
    std::ifstream In(IdsPath);
    if (!In)
        return {};
    char VendorKey[8], DeviceKey[8];
    // Masking to 16 bits keeps the keys at 6 and 7 characters, within the 8-byte arrays with their
    // NULs.
    snprintf(VendorKey, sizeof VendorKey, "%04x  ", Vendor & 0xffff);
    snprintf(DeviceKey, sizeof DeviceKey, "\t%04x  ", Device & 0xffff);
    std::string Line, VendorName;
    bool InVendor = false;
    while (std::getline(In, Line)) {
        if (Line.empty() || Line[0] == '#')
            continue;
        if (Line[0] != '\t') {
            if (InVendor)
                break; // past the vendor's devices
            // Device classes start the end of the vendor list.
            if (Line.rfind("C ", 0) == 0)
                break;
            if (Line.rfind(VendorKey, 0) == 0) {
                // Skips the four digits and two spaces.
                VendorName = Line.substr(6);
                InVendor = true;
            }
        } else if (InVendor && Line.rfind(DeviceKey, 0) == 0) {
            // Skips the tab, four digits and two spaces.
            return VendorName + " " + Line.substr(7);
        }
    }
    // A vendor without the device gives the vendor alone; neither gives empty.
    return VendorName;
}

int ListAdapters(std::vector<TAdapterInfo> &Adapters)
{
    Adapters.clear();
    // Any datagram socket serves the interface ioctls; AF_UNIX is the fallback when an IPv4 socket
    // cannot be made.
    int Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        Socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return errno;
    struct if_nameindex *const Interfaces = if_nameindex();
    if (!Interfaces) {
        const int Error = errno;
        close(Socket);
        return Error;
    }
    // The array ends at the entry whose index is 0.
    for (const struct if_nameindex *Entry = Interfaces; Entry->if_index != 0; ++Entry) {
        ifreq Request{};
        strncpy(Request.ifr_name, Entry->if_name, IFNAMSIZ - 1);
        if (ioctl(Socket, SIOCGIFHWADDR, &Request) != 0 || Request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
            continue;
        // The same request is reused; ifr_name is still set from above.
        if (ioctl(Socket, SIOCGIFFLAGS, &Request) != 0 || (Request.ifr_flags & IFF_LOOPBACK))
            continue;
        Adapters.push_back({Entry->if_name, std::string(Entry->if_name) + ": " + HardwareText(Socket, Entry->if_name)});
    }
    if_freenameindex(Interfaces);
    close(Socket);

    const std::string Default = DefaultRouteInterface();
    // stable_partition keeps the remaining adapters in interface index order.
    std::stable_partition(Adapters.begin(), Adapters.end(),
                          [&Default](const TAdapterInfo &Adapter) { return Adapter.Name == Default; });
    return 0;
}

size_t FormatAdapterNames(const std::vector<TAdapterInfo> &Adapters, char *Buffer, size_t Size)
{
    // Two bytes for the two closing empty entries; each string counts its own NUL. One adapter
    // "eth0" described as "eth0: Ethernet" needs 2 + 5 + 15 = 22.
    size_t Needed = 2;
    for (const TAdapterInfo &Adapter : Adapters)
        Needed += Adapter.Name.size() + 1 + Adapter.Description.size() + 1;
    // Nothing is written when there is no buffer or it is too small; the size needed is returned
    // either way.
    if (!Buffer || Needed > Size)
        return Needed;
    char *Out = Buffer;
    for (const TAdapterInfo &Adapter : Adapters)
        Out = static_cast<char *>(memcpy(Out, Adapter.Name.c_str(), Adapter.Name.size() + 1)) + Adapter.Name.size() + 1;
    *Out++ = '\0';
    for (const TAdapterInfo &Adapter : Adapters)
        Out = static_cast<char *>(memcpy(Out, Adapter.Description.c_str(), Adapter.Description.size() + 1))
            + Adapter.Description.size() + 1;
    *Out++ = '\0';
    return Needed;
}
