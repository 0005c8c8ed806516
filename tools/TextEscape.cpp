/*
 * Escapes text for terminal, CSV and JSON output. EscapeText and JsonString take single-byte text
 * and convert each printable byte with VersionToUtf8, while EscapeUtf8 passes UTF-8 bytes through
 * as they are. All three use IsControl to find C0, DEL and C1 codes, and CsvField escapes first
 * and then quotes.
 */
#include "tools/TextEscape.h"

#include "discovery/DiscoveryFrames.h"

#include <cstdio>

namespace {

bool IsControl(unsigned char Byte)
{
    // True for 0x00–0x1F, 0x7F and 0x80–0x9F.
    return Byte < 0x20 || (Byte >= 0x7F && Byte < 0xA0);
}

void AppendCode(std::string &Text, const char *Format, unsigned char Byte)
{
    char Code[8];
    std::snprintf(Code, sizeof Code, Format, Byte);
    Text += Code;
}

} // namespace

std::string EscapeText(std::string_view Latin1)
{
    std::string Text;
    for (const char C : Latin1) {
        const auto Byte = static_cast<unsigned char>(C);
        // Doubling the backslash keeps an escape apart from text that looks like one: the four
        // characters \x41 come out as \\x41.
        if (C == '\\')
            Text += "\\\\";
        else if (IsControl(Byte))
            AppendCode(Text, "\\x%02X", Byte);
        else
            Text += VersionToUtf8({&C, 1});
    }
    return Text;
}

std::string EscapeUtf8(std::string_view Utf8)
{
    std::string Text;
    for (size_t i = 0; i < Utf8.size(); ++i) {
        const auto Byte = static_cast<unsigned char>(Utf8[i]);
        // A C1 control is U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
        const bool C1 = Byte == 0xC2 && i + 1 < Utf8.size()
                        && IsControl(static_cast<unsigned char>(Utf8[i + 1]));
        if (Utf8[i] == '\\')
            Text += "\\\\";
        else if (C1)
            AppendCode(Text, "\\x%02X", static_cast<unsigned char>(Utf8[++i]));
        else if (IsControl(Byte) && Byte < 0x80)
            AppendCode(Text, "\\x%02X", Byte);
        else
            Text += Utf8[i];
    }
    return Text;
}

std::string CsvField(std::string_view Latin1)
{
    const std::string Text = EscapeText(Latin1);
    // The check runs on escaped text, in which CR and LF are already \x0D and \x0A, so only
    // commas, quotes and edge blanks need quoting: " a" becomes "\" a\"" and a"b becomes
    // "\"a\"\"b\"".
    const bool Quote = Text.find_first_of(",\"") != std::string::npos
                       || (!Text.empty() && (Text.front() == ' ' || Text.back() == ' '));
    if (!Quote)
        return Text;
    std::string Field = "\"";
    for (const char C : Text) {
        if (C == '"')
            Field += '"';
        Field += C;
    }
    return Field + '"';
}

std::string JsonString(std::string_view Latin1)
{
    std::string Text = "\"";
    for (const char C : Latin1) {
        const auto Byte = static_cast<unsigned char>(C);
        switch (C) {
        case '"': Text += "\\\""; break;
        case '\\': Text += "\\\\"; break;
        case '\b': Text += "\\b"; break;
        case '\f': Text += "\\f"; break;
        case '\n': Text += "\\n"; break;
        case '\r': Text += "\\r"; break;
        case '\t': Text += "\\t"; break;
        default:
            // DEL and C1 are legal raw in JSON, but a terminal acts on them.
            if (IsControl(Byte))
                AppendCode(Text, "\\u%04X", Byte);
            else
                Text += VersionToUtf8({&C, 1});
        }
    }
    return Text + '"';
}
