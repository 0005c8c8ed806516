// Version texts come from the network: whatever a device sends must reach a
// terminal, a CSV reader or a JSON parser as text, never as control bytes.
// The texts are single-byte (Latin-1, see VersionToUtf8); every function
// here takes those bytes and returns UTF-8.
#pragma once

#include <string>
#include <string_view>

// Printable characters as they are; backslash doubled; control characters
// (C0, DEL and the C1 range) as \xNN.
std::string EscapeText(std::string_view Latin1);

// The same escapes for text that is UTF-8 already (adapter names and
// descriptions): C0, DEL and C1 controls as \xNN, backslash doubled.
std::string EscapeUtf8(std::string_view Utf8);

// One CSV field (RFC 4180): the escaped text, quoted with inner quotes
// doubled when it holds a comma, a quote, or blanks at either end.
std::string CsvField(std::string_view Latin1);

// A JSON string literal, quotes included; control characters as JSON escapes.
std::string JsonString(std::string_view Latin1);
