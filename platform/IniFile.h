#pragma once

#include "platform/AppError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Raised by every TIniFile write that could not replace the file; the text is
// "Unable to write to <path>".
class EIniFileException : public EAppError {
public:
    explicit EIniFileException(const QString &fileName);
};

// A profile (INI) file: "[Section]" lines followed by "Key=Value" lines.
//
// Reads:
// - a missing file, section or key gives the default; a key that exists with an
//   empty value reads as empty, never as the default;
// - blanks (spaces, tabs) around the value are removed, then one pair of matching
//   enclosing quotes ("..." or '...'); at most 2047 characters are returned;
// - section and key names compare without regard to case; the first matching
//   section and the first matching key in it win.
// Writes:
// - create the file, the section (appended at the end) and the key (appended at
//   the end of its section) as needed and replace an existing value in place,
//   so the order of sections and keys, comments and unknown lines stay as they were;
//   a replaced key keeps the spelling it has in the file;
// - every write re-reads the file, changes it and replaces it atomically (written
//   beside it, flushed to disk, then renamed over it; the file's permissions are
//   kept), so a crash or a full disk leaves either the old or the new file, never
//   a torn one; failure raises EIniFileException;
// - line breaks in a section name, key or value would split the line and forge
//   other entries, so each is written as a blank;
// - the directory must exist and be writable: the file is never written in place.
// Text is UTF-8; lines this object does not change are kept byte for byte.
//
// The object keeps no contents between calls: several TIniFile objects on the
// same path (settings, grid layout, placement) always see each other's writes.
// Not thread-safe; used on the user-interface thread.
class TIniFile {
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // "0x"/"0X" followed by hexadecimal digits (up to 32 bits, read as the
    // signed 32-bit value with those bits) or a decimal 32-bit integer; anything
    // else, and a missing key, gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // The integer reading of the key, compared with 0.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    // "1" or "0".
    void WriteBool(const QString &section, const QString &key, bool value);

    // Removes the section with its keys; nothing to remove is no error and
    // leaves the file untouched.
    void EraseSection(const QString &section);
    // Removes one key; nothing to remove is no error.
    void DeleteKey(const QString &section, const QString &key);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // The key names of the section in file order; empty when it is missing.
    QStringList ReadSection(const QString &section) const;
    // The section names in file order.
    QStringList ReadSections() const;

    // The longest text a read returns.
    static constexpr int MaxValueLength = 2047;

private:
    // The file's lines as stored, without line breaks; empty when it is missing.
    QList<QByteArray> Load() const;
    void Save(const QList<QByteArray> &lines) const;

    QString FFileName;
};
