// Binding of the packet driver library at run time.
//
// The driver is loaded once with dlopen by absolute path and each entry point is
// bound by name, so the programs start (and can say what is wrong) even where the
// driver is missing. Programs with file capabilities run in secure mode, where the
// dynamic loader's search path is ignored: hence the absolute path, the program's
// own directory first, then the installed library directory.
#pragma once

#include "driver/ZorvPacket.h"

#include <string>

// The driver's entry points, typed after the driver's own declarations. The
// optional ones (PacketSetSnapLen, PacketGetNetInfoEx, PacketGetLastSystemError)
// may be null while the driver is bound; every other one is set.
struct TPacketDriver
{
    decltype(&::PacketCloseAdapter) PacketCloseAdapter = nullptr;
    decltype(&::PacketSetHwFilter) PacketSetHwFilter = nullptr;
    decltype(&::PacketGetNetType) PacketGetNetType = nullptr;
    decltype(&::PacketSetSnapLen) PacketSetSnapLen = nullptr;
    decltype(&::PacketSetBuff) PacketSetBuff = nullptr;
    decltype(&::PacketSetReadTimeout) PacketSetReadTimeout = nullptr;
    decltype(&::PacketReceivePacket) PacketReceivePacket = nullptr;
    decltype(&::PacketSendPacket) PacketSendPacket = nullptr;
    decltype(&::PacketRequest) PacketRequest = nullptr;
    decltype(&::PacketGetNetInfoEx) PacketGetNetInfoEx = nullptr;
    decltype(&::PacketOpenAdapter) PacketOpenAdapter = nullptr;
    decltype(&::PacketAllocatePacket) PacketAllocatePacket = nullptr;
    decltype(&::PacketInitPacket) PacketInitPacket = nullptr;
    decltype(&::PacketFreePacket) PacketFreePacket = nullptr;
    decltype(&::PacketGetVersion) PacketGetVersion = nullptr;
    decltype(&::PacketGetAdapterNames) PacketGetAdapterNames = nullptr;
    decltype(&::PacketGetLastSystemError) PacketGetLastSystemError = nullptr;
};

// Loads and binds the driver unless it is bound already; true when it is. A library
// that cannot be loaded, or lacks a required entry point, is not kept: the next call
// tries again. Safe to call from any thread; the first call comes from the UI thread.
bool LoadPacketDriver();

// The bound entry points; valid after LoadPacketDriver answered true.
const TPacketDriver &PacketDriver();

// The system error behind the last failed driver call of this thread, 0 when the
// driver does not tell.
int PacketLastSystemError();

// For tests: unloads the driver and makes the next LoadPacketDriver load exactly
// this file instead (an empty path restores the usual search). Call it only while
// no capture runs.
void SetPacketDriverPath(const std::string &Path);
