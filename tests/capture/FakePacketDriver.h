// A scripted packet driver for the capture tests. It is built as shared libraries
// exporting the driver's entry points (one variant lacks the optional ones, another
// a required one) and is bound through the same loader as the real driver. A test
// reaches its state through FakeDriverState, found by dlsym in the same library
// instance the loader uses.
#pragma once

#include "driver/ZorvPacket.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct TFakeScript
{
    // What the driver answers.
    std::string Version = "4.1.0";
    std::vector<uint8_t> AdapterNames;   // copied into the caller's buffer, up to its size
    std::set<std::string> Failing;       // entry points that fail
    int SystemError = 0;                 // PacketGetLastSystemError after a failed call
    ZorvNetType NetType{NDIS_MEDIUM_802_3, 100000000};
    int SnapLenInForce = -1;             // -1: the snap length asked for
    std::vector<uint8_t> NetInfo;        // copied into the caller's entries
    int NetInfoCount = 0;
    uint8_t Mac[6] = {};
    // Each receive takes the next buffer of records; with none queued it waits for
    // one until the read timeout and then answers 0 bytes.
    std::deque<std::vector<uint8_t>> Receives;
    uint32_t BytesReceivedOverride = 0;  // non-zero: the count reported instead

    // What the driver saw.
    std::vector<std::string> Calls;      // entry points in call order, receives left out
    int ReceiveCalls = 0;
    int OpenAdapters = 0;
    int LivePackets = 0;
    std::string LastOpenName;
    std::string LastNetInfoName;
    uint32_t LastFilter = 0;
    int LastSnapLen = 0;
    int LastBuff = 0;
    int ReadTimeout = 1000;
    uint32_t LastInitLength = 0;
    uint32_t LastAdapterNamesSize = 0;
    uint32_t LastOid = 0;
    uint32_t LastOidLength = 0;
    int LastRequestSet = -1;
    std::vector<std::vector<uint8_t>> Sent;
};

struct TFakeDriverState
{
    std::mutex Lock;
    std::condition_variable Wake;
    TFakeScript Script;

    void Reset()
    {
        std::lock_guard Guard(Lock);
        Script = TFakeScript();
    }
    // Runs Change on the script under the driver's lock, and wakes a waiting receive.
    template<typename TChange>
    void Edit(TChange Change)
    {
        {
            std::lock_guard Guard(Lock);
            Change(Script);
        }
        Wake.notify_all();
    }
    template<typename TRead>
    auto Read(TRead Reader)
    {
        std::lock_guard Guard(Lock);
        return Reader(static_cast<const TFakeScript &>(Script));
    }
    void QueueReceive(std::vector<uint8_t> Records)
    {
        Edit([&](TFakeScript &S) { S.Receives.push_back(std::move(Records)); });
    }
};

using TFakeDriverStateFunction = TFakeDriverState *(*)();

// Builds a capture buffer of records as the driver writes it.
class TRecordBuilder
{
public:
    // A record whose frame bytes are Fill, Fill+1, ... (one byte each, wrapping).
    TRecordBuilder &Add(uint32_t Captured, uint32_t Wire, uint8_t Fill = 0, uint16_t HeaderLength = 20)
    {
        const size_t Start = FBytes.size();
        FBytes.resize(Start + HeaderLength + Captured, 0);
        Put32(Start + 8, Captured);
        Put32(Start + 12, Wire);
        FBytes[Start + 16] = uint8_t(HeaderLength & 0xFF);
        FBytes[Start + 17] = uint8_t(HeaderLength >> 8);
        for (uint32_t I = 0; I < Captured; ++I)
            FBytes[Start + HeaderLength + I] = uint8_t(Fill + I);
        FBytes.resize((FBytes.size() + 3) & ~size_t(3), 0);
        return *this;
    }
    // Raw bytes, for records a buggy driver would write.
    TRecordBuilder &AddRaw(const std::vector<uint8_t> &Bytes)
    {
        FBytes.insert(FBytes.end(), Bytes.begin(), Bytes.end());
        return *this;
    }
    std::vector<uint8_t> Bytes() const { return FBytes; }

private:
    void Put32(size_t At, uint32_t Value)
    {
        for (int I = 0; I < 4; ++I)
            FBytes[At + size_t(I)] = uint8_t(Value >> (8 * I));
    }
    std::vector<uint8_t> FBytes;
};

// A raw record header: captured and wire length, header length.
inline std::vector<uint8_t> RecordHeader(uint32_t Captured, uint32_t Wire, uint16_t HeaderLength)
{
    std::vector<uint8_t> Bytes(20, 0);
    for (int I = 0; I < 4; ++I) {
        Bytes[size_t(8 + I)] = uint8_t(Captured >> (8 * I));
        Bytes[size_t(12 + I)] = uint8_t(Wire >> (8 * I));
    }
    Bytes[16] = uint8_t(HeaderLength & 0xFF);
    Bytes[17] = uint8_t(HeaderLength >> 8);
    return Bytes;
}
