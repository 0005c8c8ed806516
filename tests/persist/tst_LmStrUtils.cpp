/*
 * Qt Test cases for the string helpers. StrReplaceAll does a literal, case-sensitive,
 * non-rescanning replace. The DelimitedWord functions count words, find their 1-based start and
 * extract them between runs of delimiter characters from a TCharSet. KeyedHexEncode and
 * KeyedHexDecode map text to lower-case hex pairs of its UTF-8 bytes XORed with a repeating key,
 * and back again. Every case is row-driven except the last, which checks that a delimiter set
 * matches a whole character and not just its low byte.
 */
#include "persist/LmStrUtils.h"

#include <QTest>

class tst_LmStrUtils : public QObject
{
    Q_OBJECT

private slots:
    void replaceAll_data();
    void replaceAll();
    void words_data();
    void words();
    void hexEncode_data();
    void hexEncode();
    void hexDecode_data();
    void hexDecode();
    void hexRoundTrip_data();
    void hexRoundTrip();
    void charSetIgnoresWideCharacters();
};

void tst_LmStrUtils::replaceAll_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("comma to stop") << "1,5" << "," << "." << "1.5";
    // An empty search string leaves the text unchanged instead of matching everywhere.
    QTest::newRow("empty find") << "abc" << "" << "x" << "abc";
    // Inserted text is not searched again: each of the three 'a's becomes "aa", giving six.
    QTest::newRow("inserted text not searched") << "aaa" << "a" << "aa" << "aaaaaa";
    QTest::newRow("no occurrence") << "abc" << "z" << "y" << "abc";
    QTest::newRow("empty input") << "" << "a" << "b" << "";
    QTest::newRow("delete") << "a-b-c" << "-" << "" << "abc";
    QTest::newRow("case sensitive") << "aAa" << "A" << "x" << "axa";
    // Scanning resumes after each match, so "aaaa" holds two non-overlapping "aa" matches.
    QTest::newRow("overlapping") << "aaaa" << "aa" << "b" << "bb";
    QTest::newRow("whole text") << "abc" << "abc" << "" << "";
}

void tst_LmStrUtils::replaceAll()
{
    QFETCH(QString, s);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(StrReplaceAll(s, find, replacement), expected);
}

void tst_LmStrUtils::words_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("setDelims");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("word");

    // Starts are 1-based character positions. Here '1' is at 2, '2' at 6 and '3' at 11. The ",,"
    // run counts as one separator, so the count is 3, not 4.
    const QString numbers = QStringLiteral(" 10, 20 ,,30 ");
    QTest::newRow("numbers word 1") << numbers << false << 3 << 1 << 2 << "10";
    QTest::newRow("numbers word 2") << numbers << false << 3 << 2 << 6 << "20";
    QTest::newRow("numbers word 3") << numbers << false << 3 << 3 << 11 << "30";
    QTest::newRow("digits word 2") << " 1, 2 ,,3 " << false << 3 << 2 << 5 << "2";
    // A word number outside 1..count, including 0 and negatives, gives start 0 and an empty word.
    QTest::newRow("numbers word 4 missing") << numbers << false << 3 << 4 << 0 << "";
    QTest::newRow("word 0") << numbers << false << 3 << 0 << 0 << "";
    QTest::newRow("negative word") << numbers << false << 3 << -1 << 0 << "";
    QTest::newRow("empty text") << "" << false << 0 << 1 << 0 << "";
    QTest::newRow("only delimiters") << " , ," << false << 0 << 1 << 0 << "";
    QTest::newRow("no delimiters") << "abc" << false << 1 << 1 << 1 << "abc";
    QTest::newRow("last word at end") << "1,2" << false << 2 << 2 << 3 << "2";
    // SetValueDelims treats brackets and commas as delimiters. '[' is position 1, so "fpState"
    // starts at 2, and "fpPosition" starts at 10, after the comma at 9.
    QTest::newRow("set first") << "[fpState,fpPosition]" << true << 2 << 1 << 2 << "fpState";
    QTest::newRow("set second") << "[fpState,fpPosition]" << true << 2 << 2 << 10 << "fpPosition";
    QTest::newRow("empty set") << "[]" << true << 0 << 1 << 0 << "";
    // NumberListDelims has no brackets, so "[a]" is one word starting at 1.
    QTest::newRow("brackets are no number delimiters") << "[a]" << false << 1 << 1 << 1 << "[a]";
}

void tst_LmStrUtils::words()
{
    QFETCH(QString, s);
    QFETCH(bool, setDelims);
    QFETCH(int, count);
    QFETCH(int, n);
    QFETCH(int, start);
    QFETCH(QString, word);
    // The row's flag chooses which of the two delimiter sets every call below uses.
    const TCharSet &delims = setDelims ? SetValueDelims : NumberListDelims;
    QCOMPARE(DelimitedWordCount(s, delims), count);
    QCOMPARE(DelimitedWordStart(n, s, delims), start);
    QCOMPARE(DelimitedWord(n, s, delims), word);
}

void tst_LmStrUtils::hexEncode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no key") << "" << "abc" << "616263";
    QTest::newRow("empty source") << "k" << "" << "";
    // 'a' ^ 'a' = 0, 'b' ^ 'b' = 0, 'c' ^ 'a' = 2: the key repeats.
    QTest::newRow("key repeats") << "ab" << "abc" << "000002";
    // U+00FF becomes the two UTF-8 bytes C3 BF, written in lower case.
    QTest::newRow("lower-case digits") << "" << QString(QChar(0xFF)) << "c3bf";
    QTest::newRow("control byte") << "" << QString(QChar(10)) << "0a";
}

void tst_LmStrUtils::hexEncode()
{
    QFETCH(QString, key);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(KeyedHexEncode(key, source), expected);
}

void tst_LmStrUtils::hexDecode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no key") << "" << "616263" << "abc";
    QTest::newRow("upper-case digits") << "" << "4A4b" << "JK";
    // A trailing lone digit is ignored: "616263f" yields only the three full pairs.
    QTest::newRow("odd last digit dropped") << "" << "616263f" << "abc";
    // A pair that is not valid hex decodes to a blank, not an error.
    QTest::newRow("bad pair is a blank") << "" << "zz" << " ";
    // "6z" is invalid and becomes a blank, and "61" still decodes to 'a'.
    QTest::newRow("half bad pair is a blank") << "" << "6z61" << " a";
    QTest::newRow("empty") << "key" << "" << "";
    QTest::newRow("single digit") << "" << "6" << "";
    // The same key undoes the "key repeats" encoding row: 00 ^ 'a', 00 ^ 'b', 02 ^ 'a' gives
    // "abc".
    QTest::newRow("keyed") << "ab" << "000002" << "abc";
}

void tst_LmStrUtils::hexDecode()
{
    QFETCH(QString, key);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(KeyedHexDecode(key, source), expected);
}

void tst_LmStrUtils::hexRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "" << "Hello, world";
    QTest::newRow("short key") << "k" << "secret value";
    QTest::newRow("long key") << "a key longer than the text" << "abc";
    QTest::newRow("key equal to text") << "same" << "same";
    QTest::newRow("cyrillic") << "ключ" << "Проверка";
    QTest::newRow("blanks kept") << "x" << "  padded  ";
}

void tst_LmStrUtils::hexRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    const QString encoded = KeyedHexEncode(key, text);
    // Each UTF-8 byte becomes exactly two hex digits. For Cyrillic text that is four digits per
    // character.
    QCOMPARE(encoded.size(), 2 * text.toUtf8().size());
    // Output is always lower case, whatever the key and the text.
    QCOMPARE(encoded, encoded.toLower());
    QCOMPARE(KeyedHexDecode(key, encoded), text);
}

void tst_LmStrUtils::charSetIgnoresWideCharacters()
{
    // U+012C has ',' (0x2C) in its low byte: it must not split a word.
    const QString s = QStringLiteral("a\u012Cb,c");
    QCOMPARE(DelimitedWordCount(s, NumberListDelims), 2);
    QCOMPARE(DelimitedWord(1, s, NumberListDelims), QStringLiteral("a\u012Cb"));
}

QTEST_APPLESS_MAIN(tst_LmStrUtils)
#include "tst_LmStrUtils.moc"
