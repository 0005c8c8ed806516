/*
 * Turns the forms' stored values into display text and Qt values: colour numbers, fonts, floats,
 * IPv4 numbers, bit sets and day-count date-times. Font text can also be parsed back. Colours and
 * IPv4 numbers are read from the lowest byte up. Fonts use the character-set table of the font
 * code, so FontText and ParseFontText round-trip a font whose family is installed and whose
 * character set has an identifier.
 */
#include "editors/LmMultiTool.h"

#include "editors/LmFont.h"
#include "grid/LumoStringList.h"

#include <QFontDatabase>
#include <QLocale>
#include <QPalette>

#include <cmath>

namespace {

constexpr qint64 MSecsPerDay = 86400000;

QDate DayZero()
{
    return QDate(1899, 12, 30);
}

} // namespace

QString ColorText(qint32 Color)
{
    const quint32 Value = quint32(Color);
    // 0x00FF8000 gives 'RGB: 0, 128, 255'; the top byte is never shown.
    return QStringLiteral("RGB: %1, %2, %3").arg(Value & 0xFF).arg((Value >> 8) & 0xFF).arg((Value >> 16) & 0xFF);
}

QColor ColorToQColor(qint32 Color, const QPalette &Palette)
{
    // These two are tested before the system-colour branch, so they give an invalid QColor that
    // the caller must handle.
    if (Color == clNone || Color == clDefault)
        return QColor();
    const quint32 Value = quint32(Color);
    // A top byte of 0xFF picks a palette role by the low byte, and unlisted numbers fall back to
    // Window. Any other top byte is ignored, so 0x000080FF becomes red 255, green 128, blue 0.
    if ((Value & 0xFF000000) == 0xFF000000) {
        switch (Value & 0xFF) {
        case 5: return Palette.color(QPalette::Base);
        case 7: return Palette.color(QPalette::WindowText);
        case 8: return Palette.color(QPalette::Text);
        case 12: return Palette.color(QPalette::Mid);
        case 13: return Palette.color(QPalette::Highlight);
        case 14: return Palette.color(QPalette::HighlightedText);
        case 15: return Palette.color(QPalette::Button);
        case 16: return Palette.color(QPalette::Dark);
        case 17: return Palette.color(QPalette::Disabled, QPalette::Text);
        case 18: return Palette.color(QPalette::ButtonText);
        case 20: return Palette.color(QPalette::Light);
        case 21: return Palette.color(QPalette::Shadow);
        case 22: return Palette.color(QPalette::Midlight);
        case 23: return Palette.color(QPalette::ToolTipText);
        case 24: return Palette.color(QPalette::ToolTipBase);
        case 26: return Palette.color(QPalette::Link);
        default: return Palette.color(QPalette::Window);
        }
    }
    return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

QString FontText(const TLmFont *Font)
{
    if (!Font)
        return QString();
    QString Styles;
    if (Font->Style.testFlag(TLmFont::fsBold))
        Styles += QLatin1Char('B');
    if (Font->Style.testFlag(TLmFont::fsItalic))
        Styles += QLatin1Char('I');
    if (Font->Style.testFlag(TLmFont::fsUnderline))
        Styles += QLatin1Char('U');
    if (Font->Style.testFlag(TLmFont::fsStrikeOut))
        Styles += QLatin1Char('S');
    QString Charset;
    // A number without an identifier leaves the last part empty, as in 'Arial, 10, [], '.
    if (CharsetToIdent(Font->Charset, Charset))
        Charset.remove(QStringLiteral("_CHARSET"));
    return QStringLiteral("%1, %2, [%3], %4").arg(Font->Name).arg(Font->Size).arg(Styles, Charset);
}

bool ParseFontText(const QString &Text, TLmFont &Font)
{
    const QString Trimmed = Text.trimmed();
    const qsizetype NameEnd = Trimmed.indexOf(QLatin1Char(','));
    if (NameEnd < 0)
        return false;
    const QString Name = Trimmed.left(NameEnd).trimmed();
    // The check ignores case, but the name is stored as typed, not in the installed family's
    // spelling.
    if (!QFontDatabase::families().contains(Name, Qt::CaseInsensitive))
        return false;

    int Size = 8;
    int Charset = TLmFont::DEFAULT_CHARSET;
    TLmFont::TFontStyles Style;
    QString Rest = Trimmed.mid(NameEnd + 1).trimmed();
    // Each part is read only when the separator after it is there; what is missing keeps its default.
    const qsizetype SizeEnd = Rest.indexOf(QLatin1Char(','));
    if (SizeEnd >= 0) {
        bool Ok = false;
        const int Parsed = Rest.left(SizeEnd).trimmed().toInt(&Ok);
        Size = Ok ? Parsed : 8;
        Rest = Rest.mid(SizeEnd + 1).trimmed();
        const qsizetype Open = Rest.indexOf(QLatin1Char('['));
        if (Open >= 0) {
            Rest = Rest.mid(Open + 1).trimmed();
            const qsizetype Close = Rest.indexOf(QLatin1Char(']'));
            if (Close >= 0) {
                const QString Letters = Rest.left(Close).trimmed().toUpper();
                if (Letters.contains(QLatin1Char('B')))
                    Style |= TLmFont::fsBold;
                if (Letters.contains(QLatin1Char('I')))
                    Style |= TLmFont::fsItalic;
                if (Letters.contains(QLatin1Char('U')))
                    Style |= TLmFont::fsUnderline;
                if (Letters.contains(QLatin1Char('S')))
                    Style |= TLmFont::fsStrikeOut;
                const qsizetype CharsetStart = Rest.indexOf(QLatin1Char(','));
                if (CharsetStart >= 0) {
                    QString Ident = Rest.mid(CharsetStart + 1).trimmed().toUpper();
                    if (!Ident.isEmpty()) {
                        // 'RUSSIAN' becomes RUSSIAN_CHARSET before the lookup; an unknown
                        // identifier falls back to DEFAULT.
                        if (!Ident.contains(QStringLiteral("_CHARSET")))
                            Ident += QStringLiteral("_CHARSET");
                        if (!IdentToCharset(Ident, Charset))
                            Charset = TLmFont::DEFAULT_CHARSET;
                    }
                }
            }
        }
    }
    Font.Name = Name;
    Font.Style = Style;
    Font.Charset = Charset;
    Font.Size = Size;
    return true;
}

QString FloatText(int Precision, float Value)
{
    const double Wide = Value;
    // The float is widened first, so the digits shown are its exact binary value: 0.1f with
    // precision 10 gives 0.1000000015.
    const bool HasFraction = Wide != std::trunc(Wide);
    QString Result = QString::asprintf("%.*f", (Precision != 0 && HasFraction) ? Precision : 0, Wide);
    // With precision 2 and a comma locale, 2.5 becomes '2,50', while 3.0 gives '3' whatever the
    // precision.
    const QString Separator = QLocale().decimalPoint();
    if (Separator != QLatin1String("."))
        Result.replace(QLatin1Char('.'), Separator);
    return Result;
}

QString IPText(quint32 Value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(Value & 0xFF)
        .arg((Value >> 8) & 0xFF)
        .arg((Value >> 16) & 0xFF)
        .arg((Value >> 24) & 0xFF);
}

QString BitListText(qint32 Value, const TLmStringList *List, const QString &Separator, const QString &Prefix)
{
    QString Result;
    if (!List || List->Count() == 0)
        return Result;
    // Without objects the mask starts at bit 0 and doubles for each entry, reaching 0 after 32
    // entries so later entries never match. With objects, each entry's object is its mask and any
    // shared bit counts.
    quint32 Mask = 1;
    for (int I = 0; I < List->Count(); ++I) {
        if (List->HasObjects())
            Mask = quint32(List->Objects(I));
        if ((quint32(Value) & Mask) != 0)
            Result += Separator + Prefix + (List->HintTexts() ? List->LongText(I) : List->Strings(I));
        if (!List->HasObjects())
            Mask <<= 1;
    }
    // Every match is preceded by the separator, so only the leading one is removed: Value 5 over
    // A, B, C gives 'A, C'.
    if (!Separator.isEmpty() && Result.startsWith(Separator))
        Result.remove(0, Separator.size());
    return Result;
}

double DateTimePart(double Value, bool WantDate, bool WantTime)
{
    if (WantDate && WantTime)
        return Value;
    // Truncates toward zero: -1.25 gives -1 as the date and -0.25 as the time. With neither part
    // wanted, the time part is returned.
    if (WantDate)
        return std::trunc(Value);
    return Value - std::trunc(Value);
}

double DaysFromDateTime(const QDateTime &Value)
{
    const double Days = double(DayZero().daysTo(Value.date()));
    const double Fraction = double(Value.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
    // Before day zero the fraction is subtracted, so 1899-12-29 06:00 is -1 - 0.25 = -1.25. The
    // value's own date and time are used with no zone conversion.
    return Days >= 0 ? Days + Fraction : Days - Fraction;
}

QDateTime DateTimeFromDays(double Value)
{
    qint64 Days = qint64(std::trunc(Value));
    // Rounding to milliseconds can reach a whole day: 0.9999999999 gives 86400000 ms, which moves
    // into the next day, away from zero for negative values.
    qint64 MSecs = std::llround(std::fabs(Value - std::trunc(Value)) * double(MSecsPerDay));
    if (MSecs >= MSecsPerDay) {
        MSecs -= MSecsPerDay;
        Days += Value < 0 ? -1 : 1;
    }
    return QDateTime(DayZero().addDays(Days), QTime::fromMSecsSinceStartOfDay(int(MSecs)));
}

QString DateText(double Value)
{
    return QLocale().toString(DateTimeFromDays(Value).date(), QLocale::ShortFormat);
}

QString TimeText(double Value)
{
    return QLocale().toString(DateTimeFromDays(Value).time(), QLocale::LongFormat);
}

QString DateTimeText(double Value)
{
    return DateText(Value) + QLatin1Char(' ') + TimeText(Value);
}
