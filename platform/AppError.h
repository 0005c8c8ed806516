#pragma once

#include <QString>

#include <stdexcept>

// The error type of this program's own layers. It carries its text as a QString,
// so a Cyrillic or path-bearing message reaches the application's error handler
// (TApplication) unchanged; what() gives the same text in UTF-8 for code that
// only knows std::exception.
class EAppError : public std::runtime_error {
public:
    explicit EAppError(const QString &message);

    const QString &Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};
