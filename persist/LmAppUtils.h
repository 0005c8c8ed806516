#pragma once

#include <QString>

class QObject;
class QWidget;
class TIniFile;

// INI routines of the placement component. They never open or free an INI file
// object: their caller hands one in. A failed write raises the INI layer's
// "Unable to write to <path>"; reads never fail.

// The executable's path with its extension replaced by ".ini" (appended when it
// has none).
QString DefaultIniFileName();
// The section a component's settings go to when none is named: a form's class
// name; a control's name behind the class name of its form (or its parent
// control's name); any other component's name, after "<form class>." when a form
// owns it. Empty for none.
QString DefaultIniSection(const QObject *Component);

QString IniReadText(const TIniFile &Ini, const QString &Section, const QString &Key,
                    const QString &Default);
// A value that begins and ends with the same kind of quote gets one more pair of
// double quotes, so that the reader's removal of one pair gives it back as is.
void IniWriteText(TIniFile &Ini, const QString &Section, const QString &Key, const QString &Value);
int IniReadInt(const TIniFile &Ini, const QString &Section, const QString &Key, int Default);
void IniWriteInt(TIniFile &Ini, const QString &Section, const QString &Key, int Value);

// "(<width>x<height>)" of the primary screen now.
QString ScreenSizeSuffix();
// The text of Key + ScreenSizeSuffix(), or else of Key; empty when neither is set.
QString IniReadScreenText(const TIniFile &Ini, const QString &Section, const QString &Key);
// Writes Value under Key + ScreenSizeSuffix() and then under Key, so the plain key
// always holds the last value written whatever the screen.
void IniWriteScreenText(TIniFile &Ini, const QString &Section, const QString &Key, const QString &Value);

// The placement keys of a form's section: "Flags", "ShowCmd", "PixPerInch",
// "PosMinMax" and "PosNorm" (both screen-qualified and plain), in that order.
void IniWriteWindowPlacement(QWidget *Form, TIniFile &Ini, const QString &Section);
// Restores what LoadState and LoadPosition ask for from those keys.
void IniReadWindowPlacement(QWidget *Form, const TIniFile &Ini, const QString &Section,
                            bool LoadState, bool LoadPosition);

// Whether the object is a form: a widget that is a window of its own.
bool IsForm(const QObject *Object);
// The application's main form: a main window (QMainWindow) with no parent.
bool IsMainForm(const QWidget *Form);
