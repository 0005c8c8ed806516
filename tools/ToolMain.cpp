/*
 * Shared end of option parsing and output helpers: FinishParse turns a parse outcome into an exit
 * status, and PrintOut and PrintErr flush after each write, so output into a pipe shows up while
 * the program runs.
 */
#include "tools/ToolMain.h"

#include <QCoreApplication>

#include <cstdio>

std::optional<int> FinishParse(TParseOutcome Outcome, const QString &Message)
{
    switch (Outcome) {
    case TParseOutcome::Run:
        return std::nullopt;
    case TParseOutcome::Help:
    case TParseOutcome::Version:
        PrintOut(Message.toStdString());
        return ExitOk;
    case TParseOutcome::Error:
        // The program name fills both %1 places, in the prefix and in the hint.
        PrintErr(QStringLiteral("%1: %2\nTry '%1 --help' for more information.")
                     .arg(QCoreApplication::applicationName(), Message));
        return ExitUsage;
    }
    // Reached only for a value outside the enumerators.
    return ExitUsage;
}

void PrintOut(const std::string &Text)
{
    std::fwrite(Text.data(), 1, Text.size(), stdout);
    std::fflush(stdout);
}

void PrintErr(const QString &Text)
{
    // PrintErr adds the newline itself; PrintOut does not, so PrintOut's callers end their own
    // lines.
    const QByteArray Bytes = Text.toUtf8() + '\n';
    std::fwrite(Bytes.constData(), 1, size_t(Bytes.size()), stderr);
    std::fflush(stderr);
}
