#pragma once

#include <QFont>
#include <QMetaType>
#include <QObject>
#include <QString>

// A font as the component library stores it: family, size in points, style and the
// character-set number of the forms (204 = Cyrillic), which QFont has no place for.
// The character set is carried, streamed and shown; Qt picks glyphs by Unicode.
class TLmFont
{
    Q_GADGET

public:
    enum TFontStyle {
        fsBold = 0x1,
        fsItalic = 0x2,
        fsUnderline = 0x4,
        fsStrikeOut = 0x8,
    };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(TFontStyles Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(int Charset MEMBER Charset)

    static constexpr int ANSI_CHARSET = 0;
    static constexpr int DEFAULT_CHARSET = 1;
    static constexpr int RUSSIAN_CHARSET = 204;

    QString Name;
    int Size = 8;
    TFontStyles Style;
    int Charset = DEFAULT_CHARSET;

    TFontStyles GetStyle() const { return Style; }
    void SetStyle(TFontStyles Value) { Style = Value; }

    QFont ToQFont() const;
    static TLmFont FromQFont(const QFont &Font, int Charset = DEFAULT_CHARSET);

    friend bool operator==(const TLmFont &A, const TLmFont &B)
    {
        return A.Name == B.Name && A.Size == B.Size && A.Style == B.Style && A.Charset == B.Charset;
    }
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TLmFont::TFontStyles)
Q_DECLARE_METATYPE(TLmFont)

// The character-set identifiers the forms know ("RUSSIAN_CHARSET" = 204).
// CharsetToIdent answers false for a number without an identifier.
bool CharsetToIdent(int Charset, QString &Ident);
bool IdentToCharset(const QString &Ident, int &Charset);
