#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

class QPalette;
class TLmFont;
class TLmStringList;

// Colours are the forms' 32-bit colour numbers: $00BBGGRR for a plain colour,
// $FF0000nn for system colour nn, clNone for "no colour".
constexpr qint32 clBlack = 0x000000;
constexpr qint32 clYellow = 0x00FFFF;
constexpr qint32 clNone = 0x1FFFFFFF;
constexpr qint32 clDefault = 0x20000000;
constexpr qint32 clWindow = qint32(0xFF000005);
constexpr qint32 clBtnFace = qint32(0xFF00000F);
constexpr qint32 clBtnShadow = qint32(0xFF000010);

// Red is the lowest byte; system colours are shown as they stand ($FF000005 is "RGB: 5, 0, 0").
QString ColorText(qint32 Color);
// The colour to paint with: system colours come from the palette, clNone and clDefault are invalid.
QColor ColorToQColor(qint32 Color, const QPalette &Palette);

// "Tahoma, 8, [B], RUSSIAN"; no font gives the empty text.
QString FontText(const TLmFont *Font);
// Sets Font from a text made by FontText; false (and Font untouched) when the name part
// is missing or names no installed font. Later parts fall back to 8 points, no style, DEFAULT.
bool ParseFontText(const QString &Text, TLmFont &Font);

// Precision decimals when the value has a fraction, none otherwise ('3', '2.50'),
// with the locale's decimal separator. The value is single precision, as items hold it.
QString FloatText(int Precision, float Value);

// Four decimal octets, the lowest byte first: $0100A8C0 is '192.168.0.1'.
QString IPText(quint32 Value);

// The names of the bits set in Value: entry i stands for bit i, or for the mask in its
// object when the list has objects. Hint-text lists give the long text of an entry.
QString BitListText(qint32 Value, const TLmStringList *List, const QString &Separator = QStringLiteral(", "),
                    const QString &Prefix = QString());

// Date-time values are day counts since 1899-12-30 with the time as the fraction of a day;
// before that date the fraction still counts forward from midnight.
double DateTimePart(double Value, bool WantDate, bool WantTime);
double DaysFromDateTime(const QDateTime &Value);
QDateTime DateTimeFromDays(double Value);
// The locale's short date, long time, and date followed by time.
QString DateText(double Value);
QString TimeText(double Value);
QString DateTimeText(double Value);
