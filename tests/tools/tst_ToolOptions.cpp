/*
 * Tests the option parsers of the discovery and simulator programs and the address helpers they
 * use. Each case builds an argument list from a program name and a blank-separated line, runs
 * ParseDiscoverOptions or ParseSimOptions, and checks the outcome. On Run it compares the parsed
 * fields; on Error it checks that the message names the offending option or value. Further tables
 * cover MAC and IPv4 parsing and printing. They also cover SimulatedMAC and SimulatedIP, which
 * derive the n-th device's addresses from the first by adding the index with carry.
 */
#include "tools/ToolOptions.h"

#include <QCoreApplication>
#include <QTest>

// Registers the enums so they can serve as QTest data columns for QFETCH and QTEST.
Q_DECLARE_METATYPE(TParseOutcome)
Q_DECLARE_METATYPE(TOutputFormat)

namespace {

// Splits on single blanks and drops empty parts, so no argument can contain a blank; an empty line
// yields only the program name.
QStringList Command(const QString &Program, const QString &Line)
{
    return QStringList{Program} + Line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TMACAddress MacOf(const char *Text)
{
    // Dereferences the result unchecked, so callers pass only text that ParseMAC accepts.
    return *ParseMAC(QString::fromLatin1(Text));
}

} // namespace

class tst_ToolOptions : public QObject
{
    Q_OBJECT

private slots:
    void discover_data();
    void discover();
    void discoverRejects_data();
    void discoverRejects();
    void sim_data();
    void sim();
    void simRejects_data();
    void simRejects();
    void parseMac_data();
    void parseMac();
    void parseIp_data();
    void parseIp();
    void simulatedAddresses_data();
    void simulatedAddresses();
};

void tst_ToolOptions::discover_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<TParseOutcome>("outcome");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<TOutputFormat>("format");
    QTest::addColumn<bool>("watch");
    QTest::addColumn<bool>("list");

    // Defaults are no interface, one round, 1000 ms interval and timeout, table output, and
    // neither watching nor listing.
    QTest::newRow("defaults") << "" << TParseOutcome::Run << "" << 1 << 1000 << 1000 << TOutputFormat::Table
                              << false << false;
    // Short and long forms of an option behave alike. A zero timeout is accepted here, while zero
    // count and interval are refused in discoverRejects.
    QTest::newRow("short options") << "-i eth0 -c 3 -t 500 -f json -w" << TParseOutcome::Run << "eth0" << 3
                                   << 1000 << 500 << TOutputFormat::Json << true << false;
    QTest::newRow("long options") << "--interface=veth0 --count=2 --interval=200 --timeout=0 --format=csv"
                                  << TParseOutcome::Run << "veth0" << 2 << 200 << 0 << TOutputFormat::Csv << false
                                  << false;
    QTest::newRow("list") << "-l" << TParseOutcome::Run << "" << 1 << 1000 << 1000 << TOutputFormat::Table << false
                          << true;
    QTest::newRow("help") << "-h" << TParseOutcome::Help << "" << 1 << 1000 << 1000 << TOutputFormat::Table << false
                          << false;
    QTest::newRow("version") << "-V" << TParseOutcome::Version << "" << 1 << 1000 << 1000 << TOutputFormat::Table
                             << false << false;
}

void tst_ToolOptions::discover()
{
    QFETCH(QString, line);
    QFETCH(TParseOutcome, outcome);

    TDiscoverOptions Options;
    QString Message;
    QCOMPARE(ParseDiscoverOptions(Command(QStringLiteral("zorv17-discover"), line), Options, Message), outcome);
    // Help must return usage text mentioning --list-interfaces; option fields are not compared in
    // that case.
    if (outcome == TParseOutcome::Help) {
        QVERIFY(Message.contains(QLatin1String("--list-interfaces")));
        return;
    }
    // Version rows stop here, so their filled-in columns are never compared.
    if (outcome != TParseOutcome::Run)
        return;
    QTEST(Options.Interface, "interface");
    QTEST(Options.Count, "count");
    QTEST(Options.IntervalMs, "interval");
    QTEST(Options.TimeoutMs, "timeout");
    QTEST(Options.Format, "format");
    QTEST(Options.Watch, "watch");
    QTEST(Options.ListInterfaces, "list");
}

void tst_ToolOptions::discoverRejects_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");

    // The message column is a fragment the error must contain: the option for a bad value, or the
    // offending word for an unknown option, format or stray argument.
    QTest::newRow("unknown option") << "--bogus" << "bogus";
    // Only "c" must appear in the message when -c has no value after it.
    QTest::newRow("missing value") << "-c" << "c";
    QTest::newRow("count zero") << "-c 0" << "--count";
    QTest::newRow("count not a number") << "-c many" << "--count";
    // The message must name --timeout, so -1 is taken as the timeout's value and refused as
    // negative, not as an unknown option.
    QTest::newRow("negative timeout") << "-t -1" << "--timeout";
    QTest::newRow("interval zero") << "--interval 0" << "--interval";
    QTest::newRow("unknown format") << "-f xml" << "xml";
    QTest::newRow("stray argument") << "eth0" << "eth0";
}

void tst_ToolOptions::discoverRejects()
{
    QFETCH(QString, line);
    QFETCH(QString, message);

    TDiscoverOptions Options;
    QString Message;
    QCOMPARE(ParseDiscoverOptions(Command(QStringLiteral("zorv17-discover"), line), Options, Message),
             TParseOutcome::Error);
    QVERIFY2(Message.contains(message), qPrintable(Message));
}

void tst_ToolOptions::sim_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("duration");

    QTest::newRow("defaults") << "-i veth1" << 1 << "02 5A 4F 52 56 00" << "10.17.0.1" << QByteArray("SIM 1.0") << 0
                              << 0;
    // MACs are accepted in lower case with dashes and print back in upper case with blanks.
    QTest::newRow("everything") << "-i veth1 -n 1000 --mac 00-50-c2-00-00-01 --ip 192.168.7.1 --version V2 "
                                   "--delay 50 --duration 9"
                                << 1000 << "00 50 C2 00 00 01" << "192.168.7.1" << QByteArray("V2") << 50 << 9;
    // Twenty characters is the longest version accepted; the 21-character row in simRejects is
    // refused.
    QTest::newRow("version of 20 characters") << "-i veth1 --version 01234567890123456789" << 1 << "02 5A 4F 52 56 00"
                                              << "10.17.0.1" << QByteArray("01234567890123456789") << 0 << 0;
    // The version is stored as Latin-1 bytes, so é becomes the single byte 0xE9, and a character
    // outside Latin-1 is refused in simRejects.
    QTest::newRow("Latin-1 version") << QString::fromUtf8("-i veth1 --version V\u00E9") << 1 << "02 5A 4F 52 56 00"
                                     << "10.17.0.1" << QByteArray("V\xE9") << 0 << 0;
    QTest::newRow("last address still fits") << "-i veth1 -n 2 --ip 255.255.255.254" << 2 << "02 5A 4F 52 56 00"
                                             << "255.255.255.254" << QByteArray("SIM 1.0") << 0 << 0;
}

void tst_ToolOptions::sim()
{
    QFETCH(QString, line);

    TSimOptions Options;
    QString Message;
    QCOMPARE(ParseSimOptions(Command(QStringLiteral("zorv17-sim"), line), Options, Message), TParseOutcome::Run);
    // Every row uses veth1, so the interface is checked outside the table.
    QCOMPARE(Options.Interface, QStringLiteral("veth1"));
    QTEST(Options.Devices, "devices");
    QTEST(QString::fromStdString(MACToStr(Options.FirstMac)), "mac");
    QTEST(QString::fromStdString(IPToStr(Options.FirstIp)), "ip");
    QTEST(QByteArray::fromStdString(Options.Version), "version");
    QTEST(Options.DelayMs, "delay");
    QTEST(Options.DurationS, "duration");
}

void tst_ToolOptions::simRejects_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");

    // The simulator refuses a missing interface, while the discovery parser runs with an empty
    // one.
    QTest::newRow("no interface") << "-n 3" << "--interface";
    QTest::newRow("no devices") << "-i veth1 -n 0" << "--devices";
    QTest::newRow("bad MAC") << "-i veth1 --mac 02:5a:4f:52:56" << "--mac";
    QTest::newRow("mixed separators") << "-i veth1 --mac 02:5a-4f:52:56:00" << "--mac";
    QTest::newRow("bad IP") << "-i veth1 --ip 10.17.0" << "--ip";
    QTest::newRow("version too long") << "-i veth1 --version 012345678901234567890" << "--version";
    QTest::newRow("version not Latin-1") << QString::fromUtf8("-i veth1 --version \u0416") << "--version";
    // The MAC range is checked as well: starting from ff:ff:ff:ff:ff:ff, a second device would
    // need an address past the top.
    QTest::newRow("MACs run out") << "-i veth1 -n 2 --mac ff:ff:ff:ff:ff:ff" << "do not fit";
    QTest::newRow("addresses run out") << "-i veth1 -n 3 --ip 255.255.255.254" << "do not fit";
    QTest::newRow("negative delay") << "-i veth1 --delay -5" << "--delay";
}

void tst_ToolOptions::simRejects()
{
    QFETCH(QString, line);
    QFETCH(QString, message);

    TSimOptions Options;
    QString Message;
    QCOMPARE(ParseSimOptions(Command(QStringLiteral("zorv17-sim"), line), Options, Message), TParseOutcome::Error);
    QVERIFY2(Message.contains(message), qPrintable(Message));
}

void tst_ToolOptions::parseMac_data()
{
    QTest::addColumn<QString>("text");
    // An empty expected text marks a row that ParseMAC must refuse; otherwise it is the MACToStr
    // form.
    QTest::addColumn<QString>("macText"); // empty: rejected

    QTest::newRow("colons") << "02:5a:4f:52:56:00" << "02 5A 4F 52 56 00";
    QTest::newRow("dashes, upper case") << "00-1A-2B-3C-4D-5E" << "00 1A 2B 3C 4D 5E";
    // Only colon or dash separators are accepted, not the blanks that MACToStr prints.
    QTest::newRow("blanks") << "00 1A 2B 3C 4D 5E" << "";
    QTest::newRow("too short") << "00:1a:2b:3c:4d" << "";
    QTest::newRow("too long") << "00:1a:2b:3c:4d:5e:6f" << "";
    QTest::newRow("not hex") << "00:1a:2b:3c:4d:5g" << "";
    QTest::newRow("one digit") << "0:1a:2b:3c:4d:5e" << "";
}

void tst_ToolOptions::parseMac()
{
    QFETCH(QString, text);
    QFETCH(QString, macText);

    const auto Mac = ParseMAC(text);
    QCOMPARE(Mac.has_value(), !macText.isEmpty());
    if (Mac)
        QCOMPARE(QString::fromStdString(MACToStr(*Mac)), macText);
}

void tst_ToolOptions::parseIp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint32_t>("word");

    QTest::newRow("private") << "192.168.1.10" << true << uint32_t(0x0A01A8C0);
    QTest::newRow("zero") << "0.0.0.0" << true << uint32_t(0);
    // The all-ones address parses to the same word as NoIPAddress.
    QTest::newRow("all ones") << "255.255.255.255" << true << NoIPAddress;
    QTest::newRow("octet too big") << "256.1.1.1" << false << uint32_t(0);
    QTest::newRow("three octets") << "10.0.1" << false << uint32_t(0);
    // Octets must be plain decimal, with no leading zero, sign, empty field or surrounding blank.
    QTest::newRow("leading zero") << "10.0.01.1" << false << uint32_t(0);
    QTest::newRow("sign") << "10.0.+1.1" << false << uint32_t(0);
    QTest::newRow("empty octet") << "10..1.1" << false << uint32_t(0);
    QTest::newRow("blank") << " 10.0.1.1" << false << uint32_t(0);
}

void tst_ToolOptions::parseIp()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(uint32_t, word);

    const auto Ip = ParseIP(text);
    QCOMPARE(Ip.has_value(), valid);
    if (Ip) {
        QCOMPARE(*Ip, word);
        // Each accepted row must print back as the same text after passing through the stored
        // word.
        QCOMPARE(QString::fromStdString(IPToStr(*Ip)), text);
    }
}

void tst_ToolOptions::simulatedAddresses_data()
{
    QTest::addColumn<QString>("firstMac");
    QTest::addColumn<QString>("firstIp");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");

    QTest::newRow("first") << "02:5a:4f:52:56:00" << "10.17.0.1" << 0 << "02 5A 4F 52 56 00" << "10.17.0.1";
    QTest::newRow("carry into the next byte") << "02:5a:4f:52:56:ff" << "10.17.0.255" << 1 << "02 5A 4F 52 57 00"
                                              << "10.17.1.0";
    // 999 is 0x3E7, so 0x5600 + 0x3E7 = 0x59E7. Likewise 1 + 999 = 1000 = 3*256 + 232, giving
    // 10.17.3.232.
    QTest::newRow("thousandth") << "02:5a:4f:52:56:00" << "10.17.0.1" << 999 << "02 5A 4F 52 59 E7"
                                << "10.17.3.232";
    // The carry runs through every lower byte into the top one in both addresses.
    QTest::newRow("carry through") << "02:ff:ff:ff:ff:ff" << "10.255.255.255" << 1 << "03 00 00 00 00 00"
                                   << "11.0.0.0";
}

void tst_ToolOptions::simulatedAddresses()
{
    QFETCH(QString, firstMac);
    QFETCH(QString, firstIp);
    QFETCH(int, index);

    // The qPrintable buffer lives until the end of the full expression, which outlasts the call to
    // MacOf.
    QTEST(QString::fromStdString(MACToStr(SimulatedMAC(MacOf(qPrintable(firstMac)), index))), "mac");
    QTEST(QString::fromStdString(IPToStr(SimulatedIP(*ParseIP(firstIp), index))), "ip");
}

QTEST_GUILESS_MAIN(tst_ToolOptions)
#include "tst_ToolOptions.moc"
