#include "capture/Packet32.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#if !defined(ZORV_DRIVER_DIR) || !defined(ZORV_DRIVER_FROM_BINDIR)
#error "ZORV_DRIVER_DIR and ZORV_DRIVER_FROM_BINDIR must name the installed driver directory"
#endif

namespace {

constexpr const char *DriverFileName = "libzorvpacket.so";

struct TLoaderState
{
    std::mutex Lock;
    // Set (release) only after Driver is complete, so readers that see it set may
    // use Driver without the lock.
    std::atomic<bool> Bound{false};
    // Once the program is ending nothing may load the driver again.
    bool Finalised = false;
    void *Library = nullptr;
    TPacketDriver Driver;
    std::string PathOverride;
};

TLoaderState &Loader()
{
    // Never destroyed: the unload at program end and late callers still find it.
    static TLoaderState *State = new TLoaderState;
    return *State;
}

std::string OwnDirectory()
{
    std::vector<char> Path(4096);
    const ssize_t Length = readlink("/proc/self/exe", Path.data(), Path.size() - 1);
    if (Length <= 0)
        return {};
    std::string Exe(Path.data(), static_cast<size_t>(Length));
    const size_t Slash = Exe.rfind('/');
    return Slash == std::string::npos ? std::string() : Exe.substr(0, Slash);
}

std::vector<std::string> CandidatePaths(const TLoaderState &State)
{
    if (!State.PathOverride.empty())
        return {State.PathOverride};
    std::vector<std::string> Paths;
    const std::string Own = OwnDirectory();
    if (!Own.empty()) {
        Paths.push_back(Own + '/' + DriverFileName);
        Paths.push_back(Own + '/' + ZORV_DRIVER_FROM_BINDIR + '/' + DriverFileName);
    }
    Paths.push_back(std::string(ZORV_DRIVER_DIR) + '/' + DriverFileName);
    return Paths;
}

template<typename TEntry>
bool Bind(void *Library, const char *Name, TEntry &Entry)
{
    Entry = reinterpret_cast<TEntry>(dlsym(Library, Name));
    return Entry != nullptr;
}

// The optional entry points are bound but not required: a driver without them
// still works (the snap length asked for stands, addresses come back empty, and
// no system error is known).
bool BindAll(void *Library, TPacketDriver &Driver)
{
    Bind(Library, "PacketSetSnapLen", Driver.PacketSetSnapLen);
    Bind(Library, "PacketGetNetInfoEx", Driver.PacketGetNetInfoEx);
    Bind(Library, "PacketGetLastSystemError", Driver.PacketGetLastSystemError);
    return Bind(Library, "PacketCloseAdapter", Driver.PacketCloseAdapter)
        && Bind(Library, "PacketSetHwFilter", Driver.PacketSetHwFilter)
        && Bind(Library, "PacketGetNetType", Driver.PacketGetNetType)
        && Bind(Library, "PacketSetBuff", Driver.PacketSetBuff)
        && Bind(Library, "PacketSetReadTimeout", Driver.PacketSetReadTimeout)
        && Bind(Library, "PacketReceivePacket", Driver.PacketReceivePacket)
        && Bind(Library, "PacketSendPacket", Driver.PacketSendPacket)
        && Bind(Library, "PacketRequest", Driver.PacketRequest)
        && Bind(Library, "PacketOpenAdapter", Driver.PacketOpenAdapter)
        && Bind(Library, "PacketAllocatePacket", Driver.PacketAllocatePacket)
        && Bind(Library, "PacketInitPacket", Driver.PacketInitPacket)
        && Bind(Library, "PacketFreePacket", Driver.PacketFreePacket)
        && Bind(Library, "PacketGetVersion", Driver.PacketGetVersion)
        && Bind(Library, "PacketGetAdapterNames", Driver.PacketGetAdapterNames);
}

// Caller holds State.Lock.
void Unload(TLoaderState &State)
{
    State.Bound.store(false, std::memory_order_release);
    State.Driver = TPacketDriver();
    if (State.Library)
        dlclose(State.Library);
    State.Library = nullptr;
}

// Runs after the program's static objects are destroyed (the engine among them),
// so no adapter is in use any more when the driver goes.
__attribute__((destructor)) void UnloadPacketDriverAtExit()
{
    TLoaderState &State = Loader();
    std::lock_guard Guard(State.Lock);
    State.Finalised = true;
    Unload(State);
}

} // namespace

bool LoadPacketDriver()
{
    TLoaderState &State = Loader();
    if (State.Bound.load(std::memory_order_acquire))
        return true;
    std::lock_guard Guard(State.Lock);
    if (State.Bound.load(std::memory_order_relaxed))
        return true;
    if (State.Finalised)
        return false;
    for (const std::string &Path : CandidatePaths(State)) {
        void *Library = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Library)
            continue;
        TPacketDriver Driver;
        if (!BindAll(Library, Driver)) {
            dlclose(Library);
            continue;
        }
        State.Library = Library;
        State.Driver = Driver;
        State.Bound.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

const TPacketDriver &PacketDriver()
{
    return Loader().Driver;
}

int PacketLastSystemError()
{
    if (!LoadPacketDriver() || !PacketDriver().PacketGetLastSystemError)
        return 0;
    return PacketDriver().PacketGetLastSystemError();
}

void SetPacketDriverPath(const std::string &Path)
{
    TLoaderState &State = Loader();
    std::lock_guard Guard(State.Lock);
    Unload(State);
    State.PathOverride = Path;
}
