// What the whole application shares: the path of its INI file, the two user
// settings and the one capture engine.
//
// Everything here lives on the user-interface thread; the capture reader thread
// never touches it. TSettingsUnit brackets the program's run: its constructor is
// the start-up (before any window exists), its destructor the shutdown, which
// frees the engine after every window is gone.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QWidget;
class TZniffer;

struct TSettings
{
    // The chosen adapter by its description as the engine lists it; empty = none.
    QString Adapter;
    // Period of the periodic discovery in milliseconds. Only the setup dialog
    // limits it to 200 .. 10000; a value read from the file is used as it is.
    int32_t Pooling = 0;
};

// Longest adapter description the settings keep.
inline constexpr int MaxAdapterLength = 255;
// Period used when the file holds none or holds no number.
inline constexpr int32_t DefaultPooling = 1000;
inline constexpr char SettingsSection[] = "ZORV";

extern QString IniPath;
extern TSettings Settings;
// Created by the main window, freed by the shutdown; null until then.
extern std::unique_ptr<TZniffer> Engine;

// The INI file for a program at ExecutablePath: beside it, with the extension
// replaced by ".ini" (appended to a name without one) when that file can be
// written there; otherwise (a program installed under /usr) the per-user
// configuration file, so that settings are never silently lost.
QString IniPathFor(const QString &ExecutablePath);

// Position of Description in the engine's AdapterDescriptions, letter case
// ignored (the first equal entry); -1 when it is not there or there is no engine.
int IndexOfAdapter(const QString &Description);

void LoadSettings();
void SaveSettings();
// Makes the engine use Settings.Adapter; an adapter that is not listed leaves
// the engine's selection as it was. Capture is stopped whenever this runs.
void ApplyAdapter();
// Runs the setup dialog modally over Owner (null at start-up); saves and
// applies the settings when the user chose anything. True when so.
bool ExecuteSetup(QWidget *Owner);

class TSettingsUnit
{
public:
    // IniPath for the running program, Settings cleared and loaded.
    TSettingsUnit();
    // Frees the engine (which stops capture if it still runs).
    ~TSettingsUnit();
    TSettingsUnit(const TSettingsUnit &) = delete;
    TSettingsUnit &operator=(const TSettingsUnit &) = delete;
};
