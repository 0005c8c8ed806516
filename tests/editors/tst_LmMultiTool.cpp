/*
 * Tests the free helpers that turn colours, IP addresses, floats, bit lists, day counts and fonts
 * into text, and the parser that reads font text back. Most checks come in pairs: a _data function
 * fills named columns with rows, and the slot of the same name fetches one row per run and
 * compares the helper's result. initTestCase sets the default locale to C and picks an installed
 * font family. cleanup restores the C locale after every test, so a test that switches locale
 * cannot affect the next one.
 */
#include "editors/LmFont.h"
#include "editors/LmMultiTool.h"
#include "grid/LumoStringList.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QTest>

#include <cmath>

class tst_LmMultiTool : public QObject
{
    Q_OBJECT

private:
    // Font cases name a family by "%F"; it stands for a font that is installed here.
    QString FFamily;
    // Text is taken by value, so replace works on a copy. Every placeholder becomes FFamily, which
    // stays empty until initTestCase has run.
    QString Installed(QString Text) const { return Text.replace(QStringLiteral("%F"), FFamily); }

private slots:
    void initTestCase();
    void cleanup();

    void ColorText_data();
    void ColorText();
    void ColorToQColor_data();
    void ColorToQColor();
    void IPText_data();
    void IPText();
    void FloatText_data();
    void FloatText();
    void FloatTextUsesLocaleSeparator();
    void BitListText_data();
    void BitListText();

    void DateTimePart_data();
    void DateTimePart();
    void DayCount_data();
    void DayCount();
    void DateTexts();

    void FontText_data();
    void FontText();
    void ParseFontText_data();
    void ParseFontText();
    void FontTextRoundTrip_data();
    void FontTextRoundTrip();
    void CharsetIdents();
};

void tst_LmMultiTool::initTestCase()
{
    // The C locale keeps the expected decimal points and date texts the same on every machine.
    QLocale::setDefault(QLocale::c());
    const QStringList Families = QFontDatabase::families();
    // The whole run fails when no family is installed, because the parse cases need a real family.
    // DejaVu Sans is preferred when present; otherwise the first listed family is used.
    QVERIFY2(!Families.isEmpty(), "no installed font to test with");
    FFamily = Families.contains(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans") : Families.first();
}

void tst_LmMultiTool::cleanup()
{
    // Runs after each test function; it undoes the German locale that FloatTextUsesLocaleSeparator
    // sets.
    QLocale::setDefault(QLocale::c());
}

void tst_LmMultiTool::ColorText_data()
{
    QTest::addColumn<qint32>("Color");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("system colour unresolved") << clWindow << "RGB: 5, 0, 0";
    // The low byte is listed first: 0x00FF8000 splits into 0x00, 0x80 and 0xFF, which gives 0,
    // 128, 255.
    QTest::newRow("blue orange") << qint32(0x00FF8000) << "RGB: 0, 128, 255";
    QTest::newRow("black") << clBlack << "RGB: 0, 0, 0";
    QTest::newRow("fourth byte ignored") << clNone << "RGB: 255, 255, 255";
    QTest::newRow("yellow") << clYellow << "RGB: 255, 255, 0";
}

void tst_LmMultiTool::ColorText()
{
    QFETCH(qint32, Color);
    QFETCH(QString, Expected);
    QCOMPARE(::ColorText(Color), Expected);
}

void tst_LmMultiTool::ColorToQColor_data()
{
    QTest::addColumn<qint32>("Color");
    QTest::addColumn<QColor>("Expected");
    QPalette Palette;
    Palette.setColor(QPalette::Base, QColor(1, 2, 3));
    Palette.setColor(QPalette::Button, QColor(4, 5, 6));
    // clWindow reads the palette's Base role and clBtnFace reads Button, so those roles get
    // colours no plain row uses.
    QTest::newRow("window is the base") << clWindow << QColor(1, 2, 3);
    QTest::newRow("button face") << clBtnFace << QColor(4, 5, 6);
    QTest::newRow("red in the low byte") << qint32(0x0000FF) << QColor(255, 0, 0);
    // Plain colours keep red in the low byte: 0x00102030 gives red 0x30, green 0x20 and blue 0x10.
    QTest::newRow("mixed") << qint32(0x00102030) << QColor(0x30, 0x20, 0x10);
    // clNone expects a default-constructed, invalid QColor.
    QTest::newRow("none") << clNone << QColor();
}

void tst_LmMultiTool::ColorToQColor()
{
    QFETCH(qint32, Color);
    QFETCH(QColor, Expected);
    // Each row builds its own palette, and its Base and Button colours must match the colours the
    // rows expect.
    QPalette Palette;
    Palette.setColor(QPalette::Base, QColor(1, 2, 3));
    Palette.setColor(QPalette::Button, QColor(4, 5, 6));
    QCOMPARE(::ColorToQColor(Color, Palette), Expected);
}

void tst_LmMultiTool::IPText_data()
{
    QTest::addColumn<quint32>("Value");
    QTest::addColumn<QString>("Expected");
    // The lowest byte becomes the first octet: 0x0100A8C0 splits into C0 A8 00 01, which reads
    // 192.168.0.1.
    QTest::newRow("lowest byte first") << quint32(0x0100A8C0) << "192.168.0.1";
    QTest::newRow("zero") << quint32(0) << "0.0.0.0";
    QTest::newRow("all ones") << quint32(0xFFFFFFFF) << "255.255.255.255";
    QTest::newRow("no leading zeros") << quint32(0x0A09080A) << "10.8.9.10";
}

void tst_LmMultiTool::IPText()
{
    QFETCH(quint32, Value);
    QFETCH(QString, Expected);
    QCOMPARE(::IPText(Value), Expected);
}

void tst_LmMultiTool::FloatText_data()
{
    QTest::addColumn<int>("Precision");
    QTest::addColumn<float>("Value");
    QTest::addColumn<QString>("Expected");
    // A whole value prints with no fraction at all, while other values keep exactly Precision
    // digits: 3.0 gives 3, but 2.5 gives 2.50.
    QTest::newRow("whole value") << 2 << 3.0f << "3";
    QTest::newRow("half") << 2 << 2.5f << "2.50";
    // 0.1f is not exact in single precision, yet rounding to two places still gives 0.10.
    QTest::newRow("single precision tenth") << 2 << 0.1f << "0.10";
    QTest::newRow("pi") << 2 << 3.14159f << "3.14";
    // At precision zero, 2.75 rounds up to 3 instead of being cut to 2.
    QTest::newRow("precision zero drops the fraction") << 0 << 2.75f << "3";
    QTest::newRow("negative") << 2 << -0.5f << "-0.50";
    QTest::newRow("zero") << 2 << 0.0f << "0";
    // A large whole value prints with no group separators.
    QTest::newRow("large whole") << 2 << 16777216.0f << "16777216";
}

void tst_LmMultiTool::FloatText()
{
    QFETCH(int, Precision);
    QFETCH(float, Value);
    QFETCH(QString, Expected);
    QCOMPARE(::FloatText(Precision, Value), Expected);
}

void tst_LmMultiTool::FloatTextUsesLocaleSeparator()
{
    // With the German locale the decimal mark is a comma, and 1234,50 shows that no thousands
    // separator is added.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(::FloatText(2, 2.5f), QStringLiteral("2,50"));
    QCOMPARE(::FloatText(2, 1234.5f), QStringLiteral("1234,50"));
}

void tst_LmMultiTool::BitListText_data()
{
    QTest::addColumn<qint32>("Value");
    QTest::addColumn<bool>("HintTexts");
    QTest::addColumn<QList<qint32>>("Objects");
    QTest::addColumn<QString>("Separator");
    QTest::addColumn<QString>("Prefix");
    QTest::addColumn<QString>("Expected");
    const QList<qint32> NoObjects;
    const QString Comma = QStringLiteral(", ");
    // With no objects, entry i stands for bit i: 5 is binary 101, so bits 0 and 2 pick Alpha and
    // Gamma.
    QTest::newRow("bit i per entry") << 5 << true << NoObjects << Comma << QString() << "Alpha, Gamma";
    // With objects, each entry's object is its mask: masks 4, 1 and 2 tested against 5 match Alpha
    // and Beta but not Gamma.
    QTest::newRow("masks from objects") << 5 << true << QList<qint32>{4, 1, 2} << Comma << QString() << "Alpha, Beta";
    QTest::newRow("nothing set") << 0 << true << NoObjects << Comma << QString() << "";
    QTest::newRow("one bit") << 2 << true << NoObjects << Comma << QString() << "Beta";
    // With hint texts off, the whole stored entry, such as A|Alpha, appears in the output.
    QTest::newRow("whole entries without hint texts") << 5 << false << NoObjects << Comma << QString() << "A|Alpha, C|Gamma";
    // 8 sets only bit 3, and the list has three entries, so nothing matches and the text is empty.
    QTest::newRow("bits beyond the list") << 8 << true << NoObjects << Comma << QString() << "";
    // The prefix goes before every entry and the separator only between entries, so no newline
    // trails the text.
    QTest::newRow("multi-line style") << 7 << true << NoObjects << "\n" << QStringLiteral("• ")
                                      << QStringLiteral("• Alpha\n• Beta\n• Gamma");
}

void tst_LmMultiTool::BitListText()
{
    QFETCH(qint32, Value);
    QFETCH(bool, HintTexts);
    QFETCH(QList<qint32>, Objects);
    QFETCH(QString, Separator);
    QFETCH(QString, Prefix);
    QFETCH(QString, Expected);
    TLmStringList List;
    List.SetHintTexts(HintTexts);
    const QStringList Entries{QStringLiteral("A|Alpha"), QStringLiteral("B|Beta"), QStringLiteral("C|Gamma")};
    for (int I = 0; I < Entries.size(); ++I)
        List.AddObject(Entries.at(I), Objects.isEmpty() ? 0 : Objects.at(I));
    QCOMPARE(::BitListText(Value, &List, Separator, Prefix), Expected);
}

void tst_LmMultiTool::DateTimePart_data()
{
    QTest::addColumn<double>("Value");
    QTest::addColumn<bool>("WantDate");
    QTest::addColumn<bool>("WantTime");
    QTest::addColumn<double>("Expected");
    // The whole part of a value is the day and the fraction is the time of day; 36526.75 is day
    // 36526 at 18:00.
    QTest::newRow("date only") << 36526.75 << true << false << 36526.0;
    QTest::newRow("time only") << 36526.75 << false << true << 0.75;
    QTest::newRow("both unchanged") << 36526.75 << true << true << 36526.75;
    // With neither flag set, the fraction comes back, the same as asking for the time only.
    QTest::newRow("neither gives the fraction") << 36526.75 << false << false << 0.75;
    // -1.25 is cut toward zero to -1, not floored to -2.
    QTest::newRow("negative days cut toward zero") << -1.25 << true << false << -1.0;
}

void tst_LmMultiTool::DateTimePart()
{
    QFETCH(double, Value);
    QFETCH(bool, WantDate);
    QFETCH(bool, WantTime);
    QFETCH(double, Expected);
    QCOMPARE(::DateTimePart(Value, WantDate, WantTime), Expected);
}

void tst_LmMultiTool::DayCount_data()
{
    QTest::addColumn<QDateTime>("DateTime");
    QTest::addColumn<double>("Days");
    // Day zero is 1899-12-30 at midnight; 2000-01-01 is 36526 days later, and 18:00 adds 0.75.
    QTest::newRow("day zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("millennium") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << 36526.0;
    QTest::newRow("evening") << QDateTime(QDate(2000, 1, 1), QTime(18, 0)) << 36526.75;
    // The fraction of a negative value counts away from zero: 29 Dec at 06:00 is one day back plus
    // six hours, which is -1.25 and not -1 + 0.25.
    QTest::newRow("before day zero") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
}

void tst_LmMultiTool::DayCount()
{
    QFETCH(QDateTime, DateTime);
    QFETCH(double, Days);
    QCOMPARE(DaysFromDateTime(DateTime), Days);
    // Converting in both directions shows that the two helpers invert each other for these rows.
    QCOMPARE(DateTimeFromDays(Days), DateTime);
}

void tst_LmMultiTool::DateTexts()
{
    const double Value = DaysFromDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    // The expected texts come from the current default locale: the date in short format and the
    // time in long format, joined by one space.
    const QString Date = QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    const QString Time = QLocale().toString(QTime(7, 8, 9), QLocale::LongFormat);
    QCOMPARE(DateText(Value), Date);
    QCOMPARE(TimeText(Value), Time);
    QCOMPARE(DateTimeText(Value), Date + QLatin1Char(' ') + Time);
}

void tst_LmMultiTool::FontText_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<int>("Size");
    QTest::addColumn<int>("Style");
    QTest::addColumn<int>("Charset");
    QTest::addColumn<QString>("Expected");
    // Style letters appear in B, I, U, S order, and charset 204 prints as RUSSIAN without the
    // _CHARSET suffix.
    QTest::newRow("bold russian") << "Tahoma" << 8 << int(TLmFont::fsBold) << 204 << "Tahoma, 8, [B], RUSSIAN";
    QTest::newRow("all styles in order") << "Arial" << 10 << 0xF << 0 << "Arial, 10, [BIUS], ANSI";
    QTest::newRow("no style default set") << "Sans" << 9 << 0 << 1 << "Sans, 9, [], DEFAULT";
    // Charset 17 has no identifier, so the text ends in a comma and a blank.
    QTest::newRow("set without identifier") << "Sans" << 9 << int(TLmFont::fsItalic) << 17 << "Sans, 9, [I], ";
}

void tst_LmMultiTool::FontText()
{
    QFETCH(QString, Name);
    QFETCH(int, Size);
    QFETCH(int, Style);
    QFETCH(int, Charset);
    QFETCH(QString, Expected);
    TLmFont Font;
    Font.Name = Name;
    Font.Size = Size;
    Font.Style = TLmFont::TFontStyles(Style);
    Font.Charset = Charset;
    QCOMPARE(::FontText(&Font), Expected);
    // A null font gives an empty QString rather than a crash.
    QCOMPARE(::FontText(nullptr), QString());
}

void tst_LmMultiTool::ParseFontText_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<bool>("Parses");
    QTest::addColumn<int>("Size");
    QTest::addColumn<int>("Style");
    QTest::addColumn<int>("Charset");
    QTest::newRow("full") << "%F, 10, [BI], RUSSIAN" << true << 10 << int(TLmFont::fsBold | TLmFont::fsItalic) << 204;
    // Blanks around each field are trimmed, and style letters and charset names match in either
    // case, with or without the suffix.
    QTest::newRow("blanks and lower case") << "  %F ,12 , [ su ] , russian_charset " << true << 12
                                           << int(TLmFont::fsStrikeOut | TLmFont::fsUnderline) << 204;
    // Fields the text lacks fall back to size 8, no style and charset 1, not to the values Font
    // held before. A size with no comma after it counts as missing.
    QTest::newRow("size only counts before a comma") << "%F, 12" << true << 8 << 0 << 1;
    // A size that is not a number keeps the default 8, while the later fields are still read.
    QTest::newRow("bad size") << "%F, big, [B], ANSI" << true << 8 << int(TLmFont::fsBold) << 0;
    QTest::newRow("no style bracket") << "%F, 11, B" << true << 11 << 0 << 1;
    // An unclosed bracket drops the style and the charset after it.
    QTest::newRow("unclosed style") << "%F, 11, [B, ANSI" << true << 11 << 0 << 1;
    QTest::newRow("no charset") << "%F, 11, [U]" << true << 11 << int(TLmFont::fsUnderline) << 1;
    QTest::newRow("empty charset") << "%F, 11, [U], " << true << 11 << int(TLmFont::fsUnderline) << 1;
    QTest::newRow("unknown charset") << "%F, 11, [], KLINGON" << true << 11 << 0 << 1;
    // Parsing fails for a family that is not installed and for text with no comma.
    QTest::newRow("unknown font") << "NoSuchFont, 10" << false << 0 << 0 << 0;
    QTest::newRow("no comma") << "%F" << false << 0 << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0 << 0;
}

void tst_LmMultiTool::ParseFontText()
{
    QFETCH(QString, Text);
    QFETCH(bool, Parses);
    QFETCH(int, Size);
    QFETCH(int, Style);
    QFETCH(int, Charset);
    // Before holds values that no row expects. A failed parse must leave them all in place, and a
    // successful one must replace every field.
    TLmFont Before;
    Before.Name = QStringLiteral("Untouched");
    Before.Size = 33;
    Before.Style = TLmFont::fsStrikeOut;
    Before.Charset = 77;
    TLmFont Font = Before;
    QCOMPARE(::ParseFontText(Installed(Text), Font), Parses);
    if (!Parses) {
        QCOMPARE(Font, Before);
        return;
    }
    QCOMPARE(Font.Name, FFamily);
    QCOMPARE(Font.Size, Size);
    QCOMPARE(int(Font.Style), Style);
    QCOMPARE(Font.Charset, Charset);
}

void tst_LmMultiTool::FontTextRoundTrip_data()
{
    QTest::addColumn<int>("Size");
    QTest::addColumn<int>("Style");
    QTest::addColumn<int>("Charset");
    QTest::newRow("plain default") << 8 << 0 << 1;
    QTest::newRow("bold cyrillic") << 16 << int(TLmFont::fsBold) << 204;
    QTest::newRow("every style ansi") << 9 << 0xF << 0;
    QTest::newRow("greek") << 12 << int(TLmFont::fsItalic) << 161;
}

void tst_LmMultiTool::FontTextRoundTrip()
{
    QFETCH(int, Size);
    QFETCH(int, Style);
    QFETCH(int, Charset);
    TLmFont Font;
    Font.Name = FFamily;
    Font.Size = Size;
    Font.Style = TLmFont::TFontStyles(Style);
    Font.Charset = Charset;
    TLmFont Parsed;
    // Parsed starts as a default font, so an equal result shows the formatted text alone restores
    // family, size, style and charset.
    QVERIFY(::ParseFontText(::FontText(&Font), Parsed));
    QCOMPARE(Parsed, Font);
}

void tst_LmMultiTool::CharsetIdents()
{
    QString Ident;
    // CharsetToIdent gives the full identifier with its suffix, and it returns false for a charset
    // such as 3 that has none.
    QVERIFY(CharsetToIdent(204, Ident));
    QCOMPARE(Ident, QStringLiteral("RUSSIAN_CHARSET"));
    QVERIFY(CharsetToIdent(129, Ident));
    QCOMPARE(Ident, QStringLiteral("HANGEUL_CHARSET"));
    QVERIFY(!CharsetToIdent(3, Ident));
    int Charset = -1;
    // Lookup ignores case and takes the HANGUL spelling, although 129 is written out as HANGEUL.
    QVERIFY(IdentToCharset(QStringLiteral("hangul_charset"), Charset));
    QCOMPARE(Charset, 129);
    // The bare RUSSIAN that font text accepts is rejected here; IdentToCharset needs the whole
    // identifier.
    QVERIFY(!IdentToCharset(QStringLiteral("RUSSIAN"), Charset));

    // The charset travels beside the QFont; the QFont keeps family, size and style.
    TLmFont Font;
    Font.Name = FFamily;
    Font.Size = 14;
    Font.Style = TLmFont::fsBold | TLmFont::fsUnderline;
    Font.Charset = 204;
    const QFont Q = Font.ToQFont();
    QCOMPARE(Q.family(), FFamily);
    QCOMPARE(Q.pointSize(), 14);
    QVERIFY(Q.bold() && Q.underline() && !Q.italic());
    // Giving the same 204 back to FromQFont must rebuild a font equal to the original, since the
    // QFont does not carry it.
    QCOMPARE(TLmFont::FromQFont(Q, 204), Font);
}

// QTEST_MAIN creates the QApplication that the font database and palettes need before any test
// runs.
QTEST_MAIN(tst_LmMultiTool)
#include "tst_LmMultiTool.moc"
