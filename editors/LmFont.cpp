/*
 * Converts between the forms' font record and QFont, and maps character-set numbers to the
 * identifiers the forms write. Both lookups walk one table in order, so that order decides which
 * identifier a shared number gets. Converting to QFont drops the character set, and FromQFont
 * takes it back as an argument.
 */
#include "editors/LmFont.h"

#include <array>
#include <cmath>

namespace {

struct TCharsetIdent
{
    int Charset;
    const char *Ident;
};

// The first identifier of a number is the one written out.
constexpr std::array<TCharsetIdent, 20> CharsetIdents{{
    {0, "ANSI_CHARSET"},
    {1, "DEFAULT_CHARSET"},
    {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"},
    {129, "HANGEUL_CHARSET"},
    {129, "HANGUL_CHARSET"},
    {130, "JOHAB_CHARSET"},
    {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},
    {162, "TURKISH_CHARSET"},
    {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},
    {178, "ARABIC_CHARSET"},
    {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},
    {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
}};

} // namespace

// Returns the first table entry with this number, so 129 comes out as HANGEUL_CHARSET; Ident keeps
// its old value when nothing matches.
bool CharsetToIdent(int Charset, QString &Ident)
{
    for (const TCharsetIdent &Entry : CharsetIdents) {
        if (Entry.Charset == Charset) {
            Ident = QString::fromLatin1(Entry.Ident);
            return true;
        }
    }
    return false;
}

// The comparison ignores case, and both spellings of 129 are accepted. Charset is left unchanged
// on false.
bool IdentToCharset(const QString &Ident, int &Charset)
{
    for (const TCharsetIdent &Entry : CharsetIdents) {
        if (Ident.compare(QLatin1String(Entry.Ident), Qt::CaseInsensitive) == 0) {
            Charset = Entry.Charset;
            return true;
        }
    }
    return false;
}

QFont TLmFont::ToQFont() const
{
    QFont Result(Name);
    // A size of 0 or less keeps QFont's own default size.
    if (Size > 0)
        Result.setPointSize(Size);
    Result.setBold(Style.testFlag(fsBold));
    Result.setItalic(Style.testFlag(fsItalic));
    Result.setUnderline(Style.testFlag(fsUnderline));
    Result.setStrikeOut(Style.testFlag(fsStrikeOut));
    return Result;
}

TLmFont TLmFont::FromQFont(const QFont &Font, int Charset)
{
    TLmFont Result;
    Result.Name = Font.family();
    // A font given in pixels has no point size; 96 pixels per inch is the forms' own scale.
    const double Points = Font.pointSizeF() > 0 ? Font.pointSizeF() : Font.pixelSize() * 72.0 / 96.0;
    // Rounds half away from zero: 11 pixels is 8.25 points and becomes 8, and 16 pixels becomes
    // 12.
    Result.Size = int(std::lround(Points));
    if (Font.bold())
        Result.Style |= fsBold;
    if (Font.italic())
        Result.Style |= fsItalic;
    if (Font.underline())
        Result.Style |= fsUnderline;
    if (Font.strikeOut())
        Result.Style |= fsStrikeOut;
    Result.Charset = Charset;
    return Result;
}
