/*
 * Tests the text that DeviceOutput makes from device records and events in table, CSV and JSON
 * form. Each data row fixes the exact output string, and the JSON output is also parsed back. One
 * record has an address and a plain version. The other has no address and a version holding a
 * comma, quotes and a newline, which exercises each format's escaping.
 */
#include "tools/DeviceOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Registering these enums as metatypes lets them be used as QTest data columns and read back with
// QFETCH.
Q_DECLARE_METATYPE(TOutputFormat)
Q_DECLARE_METATYPE(TDeviceEvent)

namespace {

const TDeviceRecord First = {{0x00, 0x50, 0xC2, 0x11, 0x22, 0x33}, 0x1401A8C0, true, "V1.2"};
const TDeviceRecord NoAddress = {{0x02, 0x5A, 0x4F, 0x52, 0x56, 0x0A}, NoIPAddress, false, "x,\"y\"\n"};

// Converts to QString so a failing QCOMPARE prints readable text. The bytes are read as UTF-8.
QString Text(const std::string &Utf8)
{
    return QString::fromStdString(Utf8);
}

} // namespace

class tst_DeviceOutput : public QObject
{
    Q_OBJECT

private slots:
    void colonText();
    void devices_data();
    void devices();
    void jsonParses();
    void eventLine_data();
    void eventLine();
};

void tst_DeviceOutput::colonText()
{
    QCOMPARE(Text(MACToColonText(First.MAC)), QStringLiteral("00:50:c2:11:22:33"));
    // Each byte becomes two lowercase hex digits with its leading zero kept, so 0x0A gives "0a".
    QCOMPARE(Text(MACToColonText({0xAB, 0xCD, 0xEF, 0x0A, 0xB0, 0xFF})), QStringLiteral("ab:cd:ef:0a:b0:ff"));
}

void tst_DeviceOutput::devices_data()
{
    QTest::addColumn<TOutputFormat>("format");
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("expected");

    // The table pads its columns and writes the MAC in spaced uppercase. The version's newline
    // appears as the four characters \x0A.
    QTest::newRow("table") << TOutputFormat::Table << 2
                           << "MAC                IP               Version\n"
                              "00 50 C2 11 22 33  192.168.1.20     V1.2\n"
                              "02 5A 4F 52 56 0A  255.255.255.255  x,\"y\"\\x0A\n";
    // With no devices the table is just its header line.
    QTest::newRow("table, none") << TOutputFormat::Table << 0 << "MAC                IP               Version\n";
    // The CSV version field is quoted and its inner quotes doubled. The newline is still written
    // as \x0A, so every row stays on one line.
    QTest::newRow("csv") << TOutputFormat::Csv << 2
                         << "mac,ip,version\n"
                            "00:50:c2:11:22:33,192.168.1.20,V1.2\n"
                            "02:5a:4f:52:56:0a,255.255.255.255,\"x,\"\"y\"\"\\x0A\"\n";
    QTest::newRow("csv, none") << TOutputFormat::Csv << 0 << "mac,ip,version\n";
    // Each object takes one line, and the newline in the version is escaped as \n.
    QTest::newRow("json") << TOutputFormat::Json << 2
                          << "[\n"
                             "  {\"mac\": \"00:50:c2:11:22:33\", \"ip\": \"192.168.1.20\", \"hasIp\": true, "
                             "\"version\": \"V1.2\"},\n"
                             "  {\"mac\": \"02:5a:4f:52:56:0a\", \"ip\": \"255.255.255.255\", \"hasIp\": false, "
                             "\"version\": \"x,\\\"y\\\"\\n\"}\n"
                             "]\n";
    // An empty list prints "[]" with no inner lines.
    QTest::newRow("json, none") << TOutputFormat::Json << 0 << "[]\n";
}

void tst_DeviceOutput::devices()
{
    QFETCH(TOutputFormat, format);
    QFETCH(int, devices);
    QFETCH(QString, expected);

    std::vector<TDeviceRecord> List = {First, NoAddress};
    // Truncates the two-record list to the row's count, which is 0 or 2.
    List.resize(size_t(devices));
    QCOMPARE(Text(FormatDevices(List, format)), expected);
}

void tst_DeviceOutput::jsonParses()
{
    const std::string Json = FormatDevices({First, NoAddress}, TOutputFormat::Json);
    QJsonParseError Error;
    const QJsonArray Array = QJsonDocument::fromJson(QByteArray::fromStdString(Json), &Error).array();
    QCOMPARE(Error.error, QJsonParseError::NoError);
    QCOMPARE(Array.size(), 2);
    // After parsing, the escaped version reads back as the original bytes, newline included.
    QCOMPARE(Array[1].toObject().value(QStringLiteral("version")).toString(), QStringLiteral("x,\"y\"\n"));
    QCOMPARE(Array[1].toObject().value(QStringLiteral("hasIp")).toBool(), false);
}

void tst_DeviceOutput::eventLine_data()
{
    QTest::addColumn<TDeviceEvent>("event");
    QTest::addColumn<TOutputFormat>("format");
    QTest::addColumn<QString>("expected");

    // Event lines have no header. Each one is a table row preceded by "+", "~" or "-" for added,
    // changed or dropped.
    QTest::newRow("added, table") << TDeviceEvent::Added << TOutputFormat::Table
                                  << "+ 00 50 C2 11 22 33  192.168.1.20     V1.2\n";
    QTest::newRow("changed, table") << TDeviceEvent::Changed << TOutputFormat::Table
                                    << "~ 00 50 C2 11 22 33  192.168.1.20     V1.2\n";
    QTest::newRow("dropped, table") << TDeviceEvent::Dropped << TOutputFormat::Table
                                    << "- 00 50 C2 11 22 33  192.168.1.20     V1.2\n";
    // The JSON event is one object, with the event name as its first key.
    QTest::newRow("dropped, json") << TDeviceEvent::Dropped << TOutputFormat::Json
                                   << "{\"event\": \"dropped\", \"mac\": \"00:50:c2:11:22:33\", "
                                      "\"ip\": \"192.168.1.20\", \"hasIp\": true, \"version\": \"V1.2\"}\n";
    // CSV puts the event name in a column ahead of the device columns.
    QTest::newRow("added, csv") << TDeviceEvent::Added << TOutputFormat::Csv
                                << "added,00:50:c2:11:22:33,192.168.1.20,V1.2\n";
}

void tst_DeviceOutput::eventLine()
{
    QFETCH(TDeviceEvent, event);
    QFETCH(TOutputFormat, format);
    QFETCH(QString, expected);

    QCOMPARE(Text(FormatEvent(event, First, format)), expected);
    // JSON rows also have to parse, with the MAC read back intact.
    if (format == TOutputFormat::Json) {
        QJsonParseError Error;
        const QJsonObject Object =
            QJsonDocument::fromJson(QByteArray::fromStdString(FormatEvent(event, First, format)), &Error).object();
        QCOMPARE(Error.error, QJsonParseError::NoError);
        QCOMPARE(Object.value(QStringLiteral("mac")).toString(), QStringLiteral("00:50:c2:11:22:33"));
    }
}

// Only strings are formatted, so no application object is needed.
QTEST_APPLESS_MAIN(tst_DeviceOutput)
#include "tst_DeviceOutput.moc"
