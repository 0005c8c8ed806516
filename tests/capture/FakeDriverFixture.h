// Points the driver loader at one of the scripted drivers and hands the test its
// state. The test keeps each fake library open itself, so the state lives on while
// the loader unloads and reloads the same library instance.
#pragma once

#include "capture/Packet32.h"
#include "capture/Pcap.h"
#include "tests/capture/FakePacketDriver.h"

#include <dlfcn.h>

#include <map>
#include <string>

class TFakeDrivers
{
public:
    TFakeDrivers() = default;
    TFakeDrivers(const TFakeDrivers &) = delete;
    TFakeDrivers &operator=(const TFakeDrivers &) = delete;
    ~TFakeDrivers()
    {
        SetPacketDriverPath(std::string());
        for (auto &Entry : FLibraries)
            if (Entry.second)
                dlclose(Entry.second);
    }

    // Binds the loader to the driver at Path (on its next load) and answers the
    // driver's state, reset; nullptr when the library cannot be opened.
    TFakeDriverState *Use(const char *Path)
    {
        SetPacketDriverPath(Path);
        SetOsFamilyTest(nullptr);
        void *&Library = FLibraries[Path];
        if (!Library)
            Library = dlopen(Path, RTLD_NOW | RTLD_LOCAL);
        if (!Library)
            return nullptr;
        auto Function = reinterpret_cast<TFakeDriverStateFunction>(dlsym(Library, "FakeDriverState"));
        if (!Function)
            return nullptr;
        TFakeDriverState *State = Function();
        State->Reset();
        return State;
    }

private:
    std::map<std::string, void *> FLibraries;
};

// An adapter-name buffer: names (8-bit, or UTF-16 little-endian when Wide), an empty
// one, the descriptions, an empty one, zero-padded to Size.
inline std::vector<uint8_t> AdapterNameBytes(const QStringList &Names, const QStringList &Descriptions, bool Wide,
                                             size_t Size = 4096)
{
    std::vector<uint8_t> Bytes;
    for (const QString &Name : Names) {
        if (Wide) {
            for (QChar C : Name) {
                Bytes.push_back(uint8_t(C.unicode() & 0xFF));
                Bytes.push_back(uint8_t(C.unicode() >> 8));
            }
            Bytes.insert(Bytes.end(), {0, 0});
        } else {
            const QByteArray Utf8 = Name.toUtf8();
            Bytes.insert(Bytes.end(), Utf8.begin(), Utf8.end());
            Bytes.push_back(0);
        }
    }
    Bytes.push_back(0);
    if (Wide)
        Bytes.push_back(0);
    for (const QString &Description : Descriptions) {
        const QByteArray Utf8 = Description.toUtf8();
        Bytes.insert(Bytes.end(), Utf8.begin(), Utf8.end());
        Bytes.push_back(0);
    }
    Bytes.push_back(0);
    Bytes.resize(std::max(Size, Bytes.size()), 0);
    return Bytes;
}

inline bool AlwaysNtFamily()
{
    return true;
}
