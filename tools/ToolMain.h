// Start-up steps shared by the command-line programs.
#pragma once

#include "tools/ToolOptions.h"

#include <QString>

#include <optional>

// Exit statuses of the command-line programs.
inline constexpr int ExitOk = 0;
inline constexpr int ExitCaptureFailed = 1;
inline constexpr int ExitUsage = 2;

// Prints what a parse outcome other than Run asks for and returns the exit
// status; nothing for Run.
std::optional<int> FinishParse(TParseOutcome Outcome, const QString &Message);

// Writes UTF-8 text to stdout or stderr and flushes it.
void PrintOut(const std::string &Text);
void PrintErr(const QString &Text);
