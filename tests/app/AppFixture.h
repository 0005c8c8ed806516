// What the application's tests share: a scripted packet driver with adapters to
// list, and the settings unit pointed at a temporary INI file.
#pragma once

#include "app/Settings.h"
#include "capture/Zniffer.h"
#include "tests/capture/FakeDriverFixture.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>

#include <cstring>
#include <vector>

inline const QStringList FakeNames = {"eth0", "eth1", "veth7"};
inline const QStringList FakeDescriptions = {"eth0: Intel Corporation I211 Gigabit Network Connection",
                                             "eth1: Realtek RTL8111", "veth7: Virtual Ethernet"};
inline constexpr uint8_t FakeMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
// 192.168.1.10 as an address word (first octet in the lowest byte).
inline constexpr uint32_t FakeIp = 0x0A01A8C0;

// One net-info entry of the driver: the IPv4 address at bytes 4-7 of the first
// socket-address block.
inline std::vector<uint8_t> NetInfoEntry(uint32_t Ip)
{
    ZorvIfAddress Entry{};
    auto *Address = reinterpret_cast<sockaddr_in *>(&Entry.IPAddress);
    Address->sin_family = AF_INET;
    std::memcpy(&Address->sin_addr, &Ip, 4);
    const auto *Bytes = reinterpret_cast<const uint8_t *>(&Entry);
    return {Bytes, Bytes + sizeof Entry};
}

// One capture record holding Frame as it was on the wire.
inline std::vector<uint8_t> FrameRecord(const std::vector<uint8_t> &Frame)
{
    std::vector<uint8_t> Record = RecordHeader(uint32_t(Frame.size()), uint32_t(Frame.size()), 20);
    Record.insert(Record.end(), Frame.begin(), Frame.end());
    Record.resize((Record.size() + 3) & ~size_t(3), 0);
    return Record;
}

class TAppFixture
{
public:
    // The driver lists Descriptions (names eth0, eth1, ... in the same order), the
    // first as the default; the settings read and write a fresh file.
    bool Prepare(const QStringList &Descriptions = FakeDescriptions)
    {
        Engine.reset();
        Driver = FDrivers.Use(FAKE_DRIVER);
        if (!Driver || !FDir.isValid())
            return false;
        Driver->Edit([&](TFakeScript &S) {
            S.AdapterNames = AdapterNameBytes(FakeNames.mid(0, Descriptions.size()), Descriptions, false);
            std::memcpy(S.Mac, FakeMac, 6);
            S.NetInfo = NetInfoEntry(FakeIp);
            S.NetInfoCount = 1;
        });
        IniPath = FDir.filePath(QStringLiteral("zorv17mac.ini"));
        Settings = TSettings{};
        return true;
    }

    // The engine the main window would make, without one.
    void CreateEngine()
    {
        Engine = std::make_unique<TZniffer>();
        Engine->OnFrame = [](const uint8_t *, uint16_t, uint32_t) {};
    }

    ~TAppFixture() { Engine.reset(); }

    QString Dir() const { return FDir.path(); }

    TFakeDriverState *Driver = nullptr;

private:
    TFakeDrivers FDrivers;
    QTemporaryDir FDir;
};
