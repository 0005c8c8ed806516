/*
 * Renders device records as a table, a JSON array or CSV, and renders single watch events in the
 * same three forms. Each format has one helper for a device's fields. FormatDevices repeats that
 * helper per device after a header or opening bracket, and FormatEvent prefixes it with the event.
 * Version bytes go through the escape helper matching the format.
 */
#include "tools/DeviceOutput.h"

#include "tools/TextEscape.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr size_t MACWidth = 17;
constexpr size_t IPWidth = 15;

// Pads with blanks up to Width but never truncates, so a longer text pushes the later columns
// right.
std::string Padded(std::string Text, size_t Width)
{
    Text.resize(std::max(Text.size(), Width), ' ');
    return Text;
}

std::string TableLine(const std::string &MAC, const std::string &IP, const std::string &Version)
{
    std::string Line = Padded(MAC, MACWidth) + "  " + Padded(IP, IPWidth) + "  " + Version;
    // Trailing blanks are cut, so a row with an empty version does not end in padding.
    while (!Line.empty() && Line.back() == ' ')
        Line.pop_back();
    return Line + '\n';
}

std::string TableRow(const TDeviceRecord &Device)
{
    return TableLine(MACToStr(Device.MAC), IPToStr(Device.IP), EscapeText(Device.Version));
}

std::string JsonFields(const TDeviceRecord &Device)
{
    return "\"mac\": \"" + MACToColonText(Device.MAC) + "\", \"ip\": \"" + IPToStr(Device.IP)
           + "\", \"hasIp\": " + (Device.HasIP ? "true" : "false")
           + ", \"version\": " + JsonString(Device.Version);
}

std::string CsvRow(const TDeviceRecord &Device)
{
    return MACToColonText(Device.MAC) + ',' + IPToStr(Device.IP) + ',' + CsvField(Device.Version);
}

const char *EventName(TDeviceEvent Event)
{
    switch (Event) {
    case TDeviceEvent::Added: return "added";
    case TDeviceEvent::Changed: return "changed";
    case TDeviceEvent::Dropped: return "dropped";
    }
    // Reached only for a value outside the three enumerators, like the fallbacks in EventMark and
    // FormatEvent.
    return "";
}

char EventMark(TDeviceEvent Event)
{
    switch (Event) {
    case TDeviceEvent::Added: return '+';
    case TDeviceEvent::Changed: return '~';
    case TDeviceEvent::Dropped: return '-';
    }
    return '?';
}

} // namespace

std::string MACToColonText(const TMACAddress &Mac)
{
    std::string Text = MACToStr(Mac);
    // Turns MACToStr's blank-separated upper-case form into colons and lower case, e.g. 02 5A 4F
    // 52 56 00 becomes 02:5a:4f:52:56:00.
    for (char &C : Text)
        C = C == ' ' ? ':' : char(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

std::string FormatDevices(const std::vector<TDeviceRecord> &Devices, TOutputFormat Format)
{
    std::string Text;
    switch (Format) {
    case TOutputFormat::Table:
        Text = TableLine("MAC", "IP", "Version");
        for (const TDeviceRecord &Device : Devices)
            Text += TableRow(Device);
        break;
    case TOutputFormat::Json:
        Text = "[";
        for (size_t i = 0; i < Devices.size(); ++i)
            Text += std::string(i ? "," : "") + "\n  {" + JsonFields(Devices[i]) + "}";
        // An empty list prints as [] on one line; otherwise the closing bracket gets its own line.
        Text += Devices.empty() ? "]\n" : "\n]\n";
        break;
    case TOutputFormat::Csv:
        Text = "mac,ip,version\n";
        for (const TDeviceRecord &Device : Devices)
            Text += CsvRow(Device) + '\n';
        break;
    }
    return Text;
}

std::string FormatEventHeader(TOutputFormat Format)
{
    return Format == TOutputFormat::Csv ? "event,mac,ip,version\n" : std::string();
}

std::string FormatEvent(TDeviceEvent Event, const TDeviceRecord &Device, TOutputFormat Format)
{
    switch (Format) {
    case TOutputFormat::Table:
        // A table event is the table row prefixed by +, ~ or - and a blank, with no header line.
        return std::string(1, EventMark(Event)) + ' ' + TableRow(Device);
    case TOutputFormat::Json:
        return std::string("{\"event\": \"") + EventName(Event) + "\", " + JsonFields(Device) + "}\n";
    case TOutputFormat::Csv:
        return std::string(EventName(Event)) + ',' + CsvRow(Device) + '\n';
    }
    return {};
}
