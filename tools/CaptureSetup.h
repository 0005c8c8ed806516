// What both command-line programs do to open an interface: choose the adapter
// the user named, start capture as the window does, and explain a failure.
#pragma once

#include <QString>

class TZniffer;

// Snap length and read timeout of the discovery road: 68 bytes hold the
// longest reply, 100 ms bound how long stopping waits for the reader.
inline constexpr int DiscoverySnapLen = 68;
inline constexpr int DiscoveryReadTimeoutMs = 100;

// Selects the adapter whose name is Interface, else the one whose description
// is Interface; an empty Interface selects the default adapter (the first when
// there is none). Leaves nothing selected when nothing matches, so that Start
// fails with the engine's own error.
void SelectInterface(TZniffer &Engine, const QString &Interface);

// The lines to print when Start failed: the engine's error, why there are no
// adapters (ListError, the engine's error right after it listed them), what
// was asked for when no adapter matched it, and how to grant the permission
// when that was missing. ProgramPath goes into the setcap command.
QString CaptureFailureText(const TZniffer &Engine, const QString &ListError, const QString &Interface,
                           const QString &ProgramPath);
