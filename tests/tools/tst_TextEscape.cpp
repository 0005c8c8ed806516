/*
 * Table-driven tests for the helpers that turn device bytes into printable text, CSV fields and
 * JSON string literals. Each _data function lists input and expected rows. The paired test feeds
 * each row through the helper and decodes the result as UTF-8 before comparing. The rows fix which
 * bytes become \xHH escapes, that backslashes are doubled, and that Latin-1 letters such as 0xE9
 * are kept as letters.
 */
#include "tools/TextEscape.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QTest>

class tst_TextEscape : public QObject
{
    Q_OBJECT

private slots:
    void escapeText_data();
    void escapeText();
    void escapeUtf8_data();
    void escapeUtf8();
    void csvField_data();
    void csvField();
    void jsonString_data();
    void jsonString();
};

namespace {

// Bytes as a device may send them.
std::string_view View(const QByteArray &Bytes)
{
    // Views the array's bytes without copying, and size() counts embedded NULs, so the "a\0b" row
    // keeps all three bytes.
    return {Bytes.constData(), size_t(Bytes.size())};
}

QString Utf8(const std::string &Text)
{
    // Because output is decoded as UTF-8, a kept Latin-1 byte such as 0xE9 must come out as its
    // two-byte UTF-8 form to equal U+00E9.
    return QString::fromUtf8(Text.data(), qsizetype(Text.size()));
}

} // namespace

void tst_TextEscape::escapeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QByteArray("V1.2 beta") << "V1.2 beta";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("escape sequence") << QByteArray("\x1B[2J") << "\\x1B[2J";
    QTest::newRow("newline and tab") << QByteArray("a\nb\tc") << "a\\x0Ab\\x09c";
    QTest::newRow("carriage return") << QByteArray("ok\rEVIL") << "ok\\x0DEVIL";
    QTest::newRow("DEL") << QByteArray("\x7F") << "\\x7F";
    // 0x9B is a C1 control, so it is escaped even though other bytes above 0x7F pass as Latin-1
    // letters.
    QTest::newRow("C1 control") << QByteArray("\x9B" "31m") << "\\x9B31m";
    // A literal backslash before x1B would read like an escape, so the backslash is doubled to
    // keep it apart from a real one.
    QTest::newRow("backslash doubled") << QByteArray("C:\\x1B") << "C:\\\\x1B";
    QTest::newRow("Latin-1 letters") << QByteArray("Vers\xE9" "o \xA9") << QString::fromUtf8("Vers\u00E9o \u00A9");
}

void tst_TextEscape::escapeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const std::string Escaped = EscapeText(View(bytes));
    QCOMPARE(Utf8(Escaped), text);
    // Whatever the input, no byte below 0x20 and no 0x7F may remain; the UTF-8 bytes of kept
    // letters are above 0x7F and pass.
    for (const char C : Escaped)
        QVERIFY2(static_cast<unsigned char>(C) >= 0x20 && C != 0x7F, "a control byte got through");
}

void tst_TextEscape::escapeUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << "veth0: Virtual Ethernet" << "veth0: Virtual Ethernet";
    QTest::newRow("C0") << "eth\x01\x1B[0m" << "eth\\x01\\x1B[0m";
    QTest::newRow("DEL") << "a\x7F" << "a\\x7F";
    QTest::newRow("C1") << QString(QChar(0x9B)) + "1m" << "\\x9B1m";
    QTest::newRow("Cyrillic kept") << QString::fromUtf8("\u0421\u0435\u0442\u044C") << QString::fromUtf8("\u0421\u0435\u0442\u044C");
    QTest::newRow("Latin-1 letters kept") << QString::fromUtf8("\u00C2\u00E9") << QString::fromUtf8("\u00C2\u00E9");
    QTest::newRow("backslash") << "a\\b" << "a\\\\b";
}

void tst_TextEscape::escapeUtf8()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    // This input is already UTF-8, so non-ASCII letters stay as they are and only C0, DEL and C1
    // code points are escaped.
    QCOMPARE(Utf8(EscapeUtf8(text.toStdString())), escaped);
}

void tst_TextEscape::csvField_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << QByteArray("SIM 1.0") << "SIM 1.0";
    QTest::newRow("comma") << QByteArray("1,2") << "\"1,2\"";
    QTest::newRow("quote") << QByteArray("say \"hi\"") << "\"say \"\"hi\"\"\"";
    QTest::newRow("leading blank") << QByteArray(" x") << "\" x\"";
    QTest::newRow("trailing blank") << QByteArray("x ") << "\"x \"";
    // Line breaks become \x escapes rather than being quoted, so a record stays on one line.
    // Quoting is kept for commas, quotes and edge blanks, with inner quotes doubled.
    QTest::newRow("line break escaped, not quoted") << QByteArray("a\r\nb") << "a\\x0D\\x0Ab";
    QTest::newRow("empty") << QByteArray() << "";
}

void tst_TextEscape::csvField()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, field);
    QCOMPARE(Utf8(CsvField(View(bytes))), field);
}

void tst_TextEscape::jsonString_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << QByteArray("V1.2") << "\"V1.2\"";
    QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << "\"a\\\"b\\\\c\"";
    QTest::newRow("short escapes") << QByteArray("\b\f\n\r\t") << "\"\\b\\f\\n\\r\\t\"";
    QTest::newRow("other controls") << QByteArray("\x01\x1B\x7F\x9B") << "\"\\u0001\\u001B\\u007F\\u009B\"";
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << "\"a\\u0000b\"";
    QTest::newRow("Latin-1") << QByteArray("\xE9") << QString::fromUtf8("\"\u00E9\"");
}

void tst_TextEscape::jsonString()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, literal);

    const std::string Literal = JsonString(View(bytes));
    QCOMPARE(Utf8(Literal), literal);
    // A JSON parser reads back exactly the device's text.
    QJsonParseError Error;
    // The literal is wrapped in an array to form a complete document, and parsing it back must
    // give the input bytes read as Latin-1.
    const QJsonDocument Document = QJsonDocument::fromJson("[" + QByteArray::fromStdString(Literal) + "]", &Error);
    QCOMPARE(Error.error, QJsonParseError::NoError);
    QCOMPARE(Document.array().at(0).toString(), QString::fromLatin1(bytes));
}

QTEST_APPLESS_MAIN(tst_TextEscape)
#include "tst_TextEscape.moc"
