/*
 * Parses the command lines of the discover and simulator programs with QCommandLineParser and
 * checks every value before a program runs. Each parser declares its options, lets ParseCommon
 * handle help, version, parse errors and stray arguments, then reads numbers through ReadNumber,
 * which bounds them and words the error. The address helpers share one convention: an IPv4 word
 * holds the first octet in its lowest byte, and DottedNumber turns it into the number the dotted
 * form reads, so SimulatedMAC and SimulatedIP can step addresses by adding an index.
 */
#include "tools/ToolOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// Caps --devices; the simulator sends this many replies per request at most.
constexpr int MaxDevices = 100000;
// One day, 86,400,000 ms, which fits in int.
constexpr int MaxMilliseconds = 24 * 3600 * 1000;

// Shared by both parsers; ParseCommon adds them to each parser it is given.
const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Show this help and exit."));
const QCommandLineOption VersionOption({QStringLiteral("V"), QStringLiteral("version")},
                                       QStringLiteral("Show the version and exit."));

// The address as the number its dotted form reads: first octet most significant.
uint32_t DottedNumber(uint32_t Word)
{
    uint32_t Number = 0;
    for (int i = 0; i < 4; ++i)
        Number = Number << 8 | ((Word >> (8 * i)) & 0xFF);
    return Number;
}

// A whole number in [Min, Max], or an error naming the option.
bool ReadNumber(const QCommandLineParser &Parser, const QCommandLineOption &Option, int Min, int Max,
                int &Value, QString &Message)
{
    // An option that is not given leaves Value at its default and is no error.
    if (!Parser.isSet(Option))
        return true;
    bool Ok = false;
    // Read as 64-bit so that values beyond int are compared instead of wrapping; text that is not
    // a number, or is beyond qlonglong, fails Ok.
    const qlonglong Number = Parser.value(Option).toLongLong(&Ok);
    if (!Ok || Number < Min || Number > Max) {
        Message = QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                      .arg(Option.names().constLast())
                      .arg(Min)
                      .arg(Max)
                      .arg(Parser.value(Option));
        return false;
    }
    // Narrowing cannot change the value, as Number lies in [Min, Max].
    Value = int(Number);
    return true;
}

// Common steps: parse, reject positional arguments, answer --help/--version.
std::optional<TParseOutcome> ParseCommon(QCommandLineParser &Parser, const QStringList &Arguments,
                                         bool WithVersion, QString &Message)
{
    Parser.addOption(HelpOption);
    // The simulator passes false because its own --version option takes the device version text.
    if (WithVersion)
        Parser.addOption(VersionOption);
    // parse, unlike process, does not print and exit on an error, so the error comes back in
    // Message and FinishParse reports it.
    if (!Parser.parse(Arguments)) {
        Message = Parser.errorText();
        return TParseOutcome::Error;
    }
    // Help is checked before version and before stray arguments, so "--help extra" still shows
    // help; an unknown option fails earlier, in parse.
    if (Parser.isSet(HelpOption)) {
        Message = Parser.helpText();
        return TParseOutcome::Help;
    }
    if (WithVersion && Parser.isSet(VersionOption)) {
        Message = QCoreApplication::applicationName() + QLatin1Char(' ')
                  + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return TParseOutcome::Version;
    }
    if (!Parser.positionalArguments().isEmpty()) {
        Message = QStringLiteral("unexpected argument \"%1\"").arg(Parser.positionalArguments().constFirst());
        return TParseOutcome::Error;
    }
    // No outcome yet: the caller goes on reading its own options.
    return std::nullopt;
}

} // namespace

TParseOutcome ParseDiscoverOptions(const QStringList &Arguments, TDiscoverOptions &Options, QString &Message)
{
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Finds ZORV-17 devices on the segment of one network interface."));
    const QCommandLineOption Interface({QStringLiteral("i"), QStringLiteral("interface")},
                                       QStringLiteral("Interface name (eth0) or adapter description; "
                                                      "default: the default adapter."),
                                       QStringLiteral("name"));
    const QCommandLineOption Count({QStringLiteral("c"), QStringLiteral("count")},
                                   QStringLiteral("Number of requests (default 1)."), QStringLiteral("n"));
    const QCommandLineOption Interval(QStringLiteral("interval"),
                                      QStringLiteral("Milliseconds between requests (default 1000)."),
                                      QStringLiteral("ms"));
    const QCommandLineOption Timeout({QStringLiteral("t"), QStringLiteral("timeout")},
                                     QStringLiteral("Milliseconds to listen after the last request (default 1000)."),
                                     QStringLiteral("ms"));
    const QCommandLineOption Format({QStringLiteral("f"), QStringLiteral("format")},
                                    QStringLiteral("Output format: table, json or csv (default table)."),
                                    QStringLiteral("format"));
    const QCommandLineOption Watch({QStringLiteral("w"), QStringLiteral("watch")},
                                   QStringLiteral("Discover every --interval until interrupted and report "
                                                  "each device as it appears (+), changes (~) and is dropped (-)."));
    const QCommandLineOption List({QStringLiteral("l"), QStringLiteral("list-interfaces")},
                                  QStringLiteral("List the adapters (name, tab, description), the default first."));
    Parser.addOptions({Interface, Count, Interval, Timeout, Format, Watch, List});
    if (const auto Outcome = ParseCommon(Parser, Arguments, true, Message))
        return *Outcome;

    Options.Interface = Parser.value(Interface);
    // Options not given keep the values TDiscoverOptions starts with; reading stops at the first
    // bad number, so Message names only that option.
    if (!ReadNumber(Parser, Count, 1, std::numeric_limits<int>::max(), Options.Count, Message)
        || !ReadNumber(Parser, Interval, 1, MaxMilliseconds, Options.IntervalMs, Message)
        || !ReadNumber(Parser, Timeout, 0, MaxMilliseconds, Options.TimeoutMs, Message))
        return TParseOutcome::Error;
    // Names are matched exactly, so "JSON" is an error.
    if (Parser.isSet(Format)) {
        const QString Name = Parser.value(Format);
        if (Name == QLatin1String("table"))
            Options.Format = TOutputFormat::Table;
        else if (Name == QLatin1String("json"))
            Options.Format = TOutputFormat::Json;
        else if (Name == QLatin1String("csv"))
            Options.Format = TOutputFormat::Csv;
        else {
            Message = QStringLiteral("--format takes table, json or csv, not \"%1\"").arg(Name);
            return TParseOutcome::Error;
        }
    }
    // Both are plain flags without a value.
    Options.Watch = Parser.isSet(Watch);
    Options.ListInterfaces = Parser.isSet(List);
    return TParseOutcome::Run;
}

TParseOutcome ParseSimOptions(const QStringList &Arguments, TSimOptions &Options, QString &Message)
{
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Simulates ZORV-17 devices that answer discovery requests on a network interface."));
    const QCommandLineOption Interface({QStringLiteral("i"), QStringLiteral("interface")},
                                       QStringLiteral("Interface to listen and answer on (required)."),
                                       QStringLiteral("name"));
    const QCommandLineOption Devices({QStringLiteral("n"), QStringLiteral("devices")},
                                     QStringLiteral("Number of simulated devices (default 1)."),
                                     QStringLiteral("count"));
    const QCommandLineOption Mac(QStringLiteral("mac"),
                                 QStringLiteral("MAC address of the first device (default 02:5a:4f:52:56:00)."),
                                 QStringLiteral("mac"));
    const QCommandLineOption Ip(QStringLiteral("ip"),
                                QStringLiteral("IPv4 address of the first device (default 10.17.0.1)."),
                                QStringLiteral("address"));
    const QCommandLineOption Version(QStringLiteral("version"),
                                     QStringLiteral("Version text of the devices, at most 20 characters "
                                                    "(default \"SIM 1.0\")."),
                                     QStringLiteral("text"));
    const QCommandLineOption Delay(QStringLiteral("delay"),
                                   QStringLiteral("Milliseconds to wait before answering (default 0)."),
                                   QStringLiteral("ms"));
    const QCommandLineOption Duration(QStringLiteral("duration"),
                                      QStringLiteral("Seconds after which to end (default: until interrupted)."),
                                      QStringLiteral("seconds"));
    Parser.addOptions({Interface, Devices, Mac, Ip, Version, Delay, Duration});
    if (const auto Outcome = ParseCommon(Parser, Arguments, false, Message))
        return *Outcome;

    Options.Interface = Parser.value(Interface);
    // An empty value, as in --interface "", fails here just like a missing option.
    if (Options.Interface.isEmpty()) {
        Message = QStringLiteral("--interface is required");
        return TParseOutcome::Error;
    }
    // Delay 0 answers at once; the bound MaxMilliseconds / 1000 on --duration keeps DurationS *
    // 1000 within int.
    if (!ReadNumber(Parser, Devices, 1, MaxDevices, Options.Devices, Message)
        || !ReadNumber(Parser, Delay, 0, MaxMilliseconds, Options.DelayMs, Message)
        || !ReadNumber(Parser, Duration, 0, MaxMilliseconds / 1000, Options.DurationS, Message))
        return TParseOutcome::Error;
    if (Parser.isSet(Mac)) {
        // FirstMac keeps its default when --mac is not given.
        const auto First = ParseMAC(Parser.value(Mac));
        if (!First) {
            Message = QStringLiteral("--mac takes a MAC address like 02:5a:4f:52:56:00, not \"%1\"")
                          .arg(Parser.value(Mac));
            return TParseOutcome::Error;
        }
        Options.FirstMac = *First;
    }
    if (Parser.isSet(Ip)) {
        const auto First = ParseIP(Parser.value(Ip));
        if (!First) {
            Message = QStringLiteral("--ip takes an IPv4 address like 10.17.0.1, not \"%1\"").arg(Parser.value(Ip));
            return TParseOutcome::Error;
        }
        Options.FirstIp = *First;
    }
    if (Parser.isSet(Version)) {
        // Devices send single-byte text: only Latin-1 characters can be sent.
        const QString Text = Parser.value(Version);
        // QChar holds UTF-16 units, so a character above U+FFFF shows up as surrogates of 0xD800
        // and above and is refused as well.
        const bool Latin1 = std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() < 0x100; });
        // Once every unit is below 0x100, the length in units is the length in bytes.
        if (!Latin1 || Text.size() > qsizetype(VersionMaxLength) || Text.contains(QChar(0))) {
            Message = QStringLiteral("--version takes at most %1 Latin-1 characters").arg(VersionMaxLength);
            return TParseOutcome::Error;
        }
        // Lossless, as every unit was checked to be below 0x100.
        Options.Version = Text.toLatin1().toStdString();
    }
    // The last device's addresses must not run past the end of the range.
    uint64_t FirstMacNumber = 0;
    // The MAC read as one 48-bit number, first byte most significant, as SimulatedMAC steps it.
    for (const uint8_t Byte : Options.FirstMac)
        FirstMacNumber = FirstMacNumber << 8 | Byte;
    const uint64_t FirstIpNumber = DottedNumber(Options.FirstIp);
    // Devices is at least 1, so the last index is Devices - 1; the sums are 64-bit and cannot
    // wrap: first MAC ff:ff:ff:ff:ff:fe with 3 devices gives 0xFFFFFFFFFFFE + 2, past
    // 0xFFFFFFFFFFFF, and is refused.
    if (FirstMacNumber + uint64_t(Options.Devices - 1) > 0xFFFFFFFFFFFFull
        || FirstIpNumber + uint64_t(Options.Devices - 1) > 0xFFFFFFFFull) {
        Message = QStringLiteral("%1 devices do not fit after the first MAC or IPv4 address").arg(Options.Devices);
        return TParseOutcome::Error;
    }
    return TParseOutcome::Run;
}

std::optional<TMACAddress> ParseMAC(const QString &Text)
{
    // The separator is captured as group 2 and repeated as \2, so all five separators must match,
    // colons or hyphens but not mixed; the bytes are therefore groups 1, 3, 4, 5, 6 and 7.
    static const QRegularExpression Pattern(
        QStringLiteral("^([0-9A-Fa-f]{2})([:-])([0-9A-Fa-f]{2})\\2([0-9A-Fa-f]{2})\\2"
                       "([0-9A-Fa-f]{2})\\2([0-9A-Fa-f]{2})\\2([0-9A-Fa-f]{2})$"));
    const QRegularExpressionMatch Match = Pattern.match(Text);
    if (!Match.hasMatch())
        return std::nullopt;
    TMACAddress Mac;
    const int Groups[6] = {1, 3, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i)
        Mac[size_t(i)] = uint8_t(Match.captured(Groups[i]).toUInt(nullptr, 16));
    return Mac;
}

std::optional<uint32_t> ParseIP(const QString &Text)
{
    // split keeps empty parts, so "1..2.3" gives an empty octet, which is refused below.
    const QStringList Octets = Text.split(QLatin1Char('.'));
    if (Octets.size() != 4)
        return std::nullopt;
    uint32_t Word = 0;
    for (int i = 0; i < 4; ++i) {
        const QString &Octet = Octets[i];
        bool Ok = false;
        const uint Value = Octet.toUInt(&Ok, 10);
        // Digits only, no leading zeros (which some tools read as octal).
        if (!Ok || Value > 255 || Octet.isEmpty() || !Octet.at(0).isDigit()
            || (Octet.size() > 1 && Octet.at(0) == QLatin1Char('0')) || Octet.size() > 3)
            return std::nullopt;
        Word |= uint32_t(Value) << (8 * i);
    }
    return Word;
}

TMACAddress SimulatedMAC(const TMACAddress &First, int Index)
{
    uint64_t Number = 0;
    for (const uint8_t Byte : First)
        Number = Number << 8 | Byte;
    // Adding the index carries across bytes: 02:5a:4f:52:56:ff plus 1 gives 02:5a:4f:52:57:00.
    Number += uint64_t(Index);
    TMACAddress Mac;
    // Fills from the last byte backwards, taking the lowest 8 bits of Number each time.
    for (int i = 5; i >= 0; --i, Number >>= 8)
        Mac[size_t(i)] = uint8_t(Number);
    return Mac;
}

uint32_t SimulatedIP(uint32_t First, int Index)
{
    const uint32_t Number = DottedNumber(First) + uint32_t(Index);
    uint32_t Word = 0;
    for (int i = 0; i < 4; ++i)
        Word |= ((Number >> (8 * (3 - i))) & 0xFF) << (8 * i);
    return Word;
}
