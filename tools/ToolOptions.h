// Command lines of zorv17-discover and zorv17-sim. Parsing is kept apart from
// the programs so that every rule about what a user may type is tested
// without a network.
#pragma once

#include "discovery/DiscoveryFrames.h"
#include "tools/DeviceOutput.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

enum class TParseOutcome {
    Run,     // options valid
    Help,    // print Message on stdout, exit 0
    Version, // print Message on stdout, exit 0
    Error,   // print Message on stderr, exit 2
};

struct TDiscoverOptions {
    QString Interface; // name or description; empty: the default adapter
    int Count = 1;
    int IntervalMs = 1000;
    int TimeoutMs = 1000;
    TOutputFormat Format = TOutputFormat::Table;
    bool Watch = false;
    bool ListInterfaces = false;
};

struct TSimOptions {
    QString Interface;
    int Devices = 1;
    TMACAddress FirstMac = {0x02, 0x5A, 0x4F, 0x52, 0x56, 0x00}; // locally administered
    uint32_t FirstIp = 0x0100110A;                                // 10.17.0.1
    std::string Version = "SIM 1.0";                              // Latin-1 bytes
    int DelayMs = 0;
    int DurationS = 0; // 0: until interrupted
};

// Arguments include the program name first, as QCoreApplication::arguments().
TParseOutcome ParseDiscoverOptions(const QStringList &Arguments, TDiscoverOptions &Options, QString &Message);
TParseOutcome ParseSimOptions(const QStringList &Arguments, TSimOptions &Options, QString &Message);

// "02:5a:4f:52:56:00", with ':' or '-' between the bytes.
std::optional<TMACAddress> ParseMAC(const QString &Text);
// Dotted quad to an IPv4 address word.
std::optional<uint32_t> ParseIP(const QString &Text);

// Device Index of a simulated segment: MAC and IPv4 address counted on from
// the first device's, as 48-bit and 32-bit numbers.
TMACAddress SimulatedMAC(const TMACAddress &First, int Index);
uint32_t SimulatedIP(uint32_t First, int Index);
