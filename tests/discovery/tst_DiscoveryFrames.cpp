/*
 * Tests the discovery frame helpers. BuildRequest and BuildReply write frames, CheckFrame and
 * CheckRequest classify and decode received bytes, and MACToStr, IPToStr and VersionToUtf8 turn
 * decoded fields into text. The frames share one layout: target MAC at 0, sender MAC at 6,
 * EtherType at 12, magic at 14, operation at 16, address word at 18 and version text from 22.
 * Decoding tests copy exactly the captured bytes to the heap and also vary the reported length
 * apart from them, since the rules use both. Round trips send built frames back through the
 * checkers.
 */
#include "discovery/DiscoveryFrames.h"

#include <QTest>

#include <cstring>
#include <memory>

// Needed so that TFrameCheck can be a QTest data column.
Q_DECLARE_METATYPE(TFrameCheck)

namespace {

// Own and Other differ only in their last byte, so the target-address rows show that all six bytes
// are compared.
const TMACAddress Own = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const TMACAddress Other = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F};

// Each int is cut to its low eight bits, so the lists hold bytes written as numbers.
QByteArray Bytes(std::initializer_list<int> Values)
{
    QByteArray Result;
    for (const int Value : Values)
        Result.append(char(Value));
    return Result;
}

QByteArray MacBytes(const TMACAddress &Mac)
{
    return QByteArray(reinterpret_cast<const char *>(Mac.data()), int(Mac.size()));
}

// The reply of the device 00 50 C2 11 22 33 at 192.168.1.20 to Own: the 22
// fixed bytes, then whatever follows.
QByteArray Reply(const QByteArray &Tail, const TMACAddress &To = Own)
{
    // Six target bytes and sixteen fixed ones make the 22-byte head; the address word sits at 18
    // to 21 and the tail starts at 22.
    return MacBytes(To)
        + Bytes({0x00, 0x50, 0xC2, 0x11, 0x22, 0x33, 0x03, 0x13, 0x5C, 0xFA, 0x01, 0x80,
                 0xC0, 0xA8, 0x01, 0x14})
        + Tail;
}

// A frame to Own with our EtherType and the given magic and operation bytes.
QByteArray Ours(const QByteArray &MagicAndOperation, int Size)
{
    // The 14-byte Ethernet head plus four magic and operation bytes come to 18 bytes; resize then
    // pads with 0x7A or cuts to Size.
    QByteArray Frame = MacBytes(Own) + MacBytes(Other) + Bytes({0x03, 0x13}) + MagicAndOperation;
    Frame.resize(Size, '\x7A');
    return Frame;
}

QByteArray Padded(QByteArray Frame, int Size = int(ReplyFrameSize))
{
    // Zero padding also ends the version text, since a zero byte stops it.
    Frame.resize(Size, '\0');
    return Frame;
}

} // namespace

class tst_DiscoveryFrames : public QObject
{
    Q_OBJECT

private slots:
    void buildRequest_data();
    void buildRequest();
    void checkFrame_data();
    void checkFrame();
    void buildReplyRoundTrip_data();
    void buildReplyRoundTrip();
    void buildReplyNeedsRoom();
    void checkRequest_data();
    void checkRequest();
    void macText_data();
    void macText();
    void ipText_data();
    void ipText();
    void versionToUtf8_data();
    void versionToUtf8();
};

void tst_DiscoveryFrames::buildRequest_data()
{
    QTest::addColumn<uint32_t>("ip");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("192.168.1.10")
        << uint32_t(0x0A01A8C0)
        << Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x03,
                  0x13, 0x5C, 0xFA, 0x01, 0x00, 0xC0, 0xA8, 0x01, 0x0A});
    QTest::newRow("no address")
        << uint32_t(0)
        << Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x03,
                  0x13, 0x5C, 0xFA, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
}

void tst_DiscoveryFrames::buildRequest()
{
    QFETCH(uint32_t, ip);
    QFETCH(QByteArray, expected);

    uint8_t Buffer[WorkBufferSize];
    // Filling with 0xA5 first shows that the builder writes the whole buffer, including the zeros
    // after the frame.
    std::memset(Buffer, 0xA5, sizeof Buffer); // the builder must clear the buffer itself
    const uint32_t Size = BuildRequest(Own, ip, Buffer);

    QCOMPARE(Size, RequestSize);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(Buffer), int(Size)), expected);
    for (size_t i = Size; i < sizeof Buffer; ++i)
        QCOMPARE(Buffer[i], uint8_t(0));
}

void tst_DiscoveryFrames::checkFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("captured"); // bytes present; -1: the whole frame
    QTest::addColumn<int>("length");   // reported length; -1: the frame's size
    QTest::addColumn<TFrameCheck>("expected");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QByteArray>("version");

    // "V1.2" with its ending zero byte.
    const QByteArray V12 = Bytes({0x56, 0x31, 0x2E, 0x32, 0x00});
    const QByteArray Request = Bytes({0x5C, 0xFA, 0x01, 0x00});
    const QByteArray Long = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

    QTest::newRow("example reply as it arrives, padded to the minimum frame")
        << Padded(Reply(V12)) << -1 << -1 << TFrameCheck::Decoded << "00 50 C2 11 22 33"
        << "192.168.1.20" << QByteArray("V1.2");
    // 22 head bytes plus five version bytes make 27, too short for the decode length rule; 29
    // bytes, as in the next row, suffice.
    QTest::newRow("example reply of 27 bytes is too short to decode")
        << Reply(V12) << -1 << -1 << TFrameCheck::Counted << "" << "" << QByteArray();
    QTest::newRow("29 bytes is long enough")
        << Padded(Reply(V12), 29) << -1 << -1 << TFrameCheck::Decoded << "00 50 C2 11 22 33"
        << "192.168.1.20" << QByteArray("V1.2");

    // A reported length of 22 is ignored while 23 is counted; counted frames are ours but not
    // decodable.
    QTest::newRow("22 bytes, ours, ignored") << Ours(Request, 22) << -1 << -1
                                             << TFrameCheck::Ignored << "" << "" << QByteArray();
    QTest::newRow("23 bytes counted") << Ours(Bytes({0x5C, 0xFA, 0x01, 0x80}), 23) << -1 << -1
                                      << TFrameCheck::Counted << "" << "" << QByteArray();
    QTest::newRow("28 bytes counted") << Ours(Bytes({0x5C, 0xFA, 0x01, 0x80}), 28) << -1 << -1
                                      << TFrameCheck::Counted << "" << "" << QByteArray();
    QTest::newRow("23 bytes, foreign magic, counted")
        << Ours(Bytes({0x12, 0x34, 0x56, 0x78}), 23) << -1 << -1 << TFrameCheck::Counted << ""
        << "" << QByteArray();
    QTest::newRow("request operation counted") << Ours(Request, 60) << -1 << -1
                                               << TFrameCheck::Counted << "" << "" << QByteArray();
    // The magic and operation must appear in the byte order 5C FA and 01 80; the reversed orders
    // are only counted.
    QTest::newRow("magic in big-endian order counted")
        << Ours(Bytes({0xFA, 0x5C, 0x01, 0x80}), 60) << -1 << -1 << TFrameCheck::Counted << ""
        << "" << QByteArray();
    QTest::newRow("operation in big-endian order counted")
        << Ours(Bytes({0x5C, 0xFA, 0x80, 0x01}), 60) << -1 << -1 << TFrameCheck::Counted << ""
        << "" << QByteArray();
    // A reply to Other or to the broadcast address is ignored, since only frames to Own count.
    QTest::newRow("to another adapter ignored") << Padded(Reply(V12, Other)) << -1 << -1
                                                << TFrameCheck::Ignored << "" << "" << QByteArray();
    QTest::newRow("broadcast ignored") << Padded(Reply(V12, BroadcastMAC)) << -1 << -1
                                       << TFrameCheck::Ignored << "" << "" << QByteArray();
    QTest::newRow("foreign EtherType ignored")
        << Padded(Reply(V12)).replace(12, 2, Bytes({0x13, 0x03})) << -1 << -1
        << TFrameCheck::Ignored << "" << "" << QByteArray();
    QTest::newRow("IPv4 EtherType ignored")
        << Padded(Reply(V12)).replace(12, 2, Bytes({0x08, 0x00})) << -1 << -1
        << TFrameCheck::Ignored << "" << "" << QByteArray();

    // The reported length says more than was captured: the length rules
    // follow the report, but nothing absent can be read or decoded.
    QTest::newRow("captured before the EtherType")
        << Padded(Reply(V12)).left(13) << -1 << 100 << TFrameCheck::Ignored << "" << ""
        << QByteArray();
    // Fourteen captured bytes are enough to see the EtherType, so the frame is counted even though
    // the magic is absent.
    QTest::newRow("captured up to the EtherType")
        << Padded(Reply(V12)).left(14) << -1 << 100 << TFrameCheck::Counted << "" << ""
        << QByteArray();
    QTest::newRow("captured without the operation")
        << Padded(Reply(V12)).left(17) << -1 << 100 << TFrameCheck::Counted << "" << ""
        << QByteArray();
    QTest::newRow("captured without the whole address word")
        << Padded(Reply(V12)).left(21) << -1 << 100 << TFrameCheck::Counted << "" << ""
        << QByteArray();
    // 22 captured bytes hold MAC and address, so the frame is decoded with an empty version while
    // the report of 100 passes the length rule.
    QTest::newRow("captured up to the version")
        << Padded(Reply(V12)).left(22) << -1 << 100 << TFrameCheck::Decoded
        << "00 50 C2 11 22 33" << "192.168.1.20" << QByteArray();
    // Only bytes 22 and 23 of the version were captured, so it decodes as "AB".
    QTest::newRow("version cut by the capture")
        << Reply(Long) << 24 << 100 << TFrameCheck::Decoded << "00 50 C2 11 22 33"
        << "192.168.1.20" << QByteArray("AB");
    // With 52 bytes captured but 29 reported, the version ends at the report: bytes 22 to 28,
    // seven letters.
    QTest::newRow("captured more than reported")
        << Reply(Long) << -1 << 29 << TFrameCheck::Decoded << "00 50 C2 11 22 33"
        << "192.168.1.20" << QByteArray("ABCDEFG");
    // Nothing captured means nothing to look at, so the frame is ignored whatever the report says.
    QTest::newRow("nothing captured") << QByteArray() << 0 << 60 << TFrameCheck::Ignored << ""
                                      << "" << QByteArray();

    // With no zero byte, the version stops at 20 bytes.
    QTest::newRow("version without zero cut to 20")
        << Reply(Long) << -1 << -1 << TFrameCheck::Decoded << "00 50 C2 11 22 33"
        << "192.168.1.20" << QByteArray("ABCDEFGHIJKLMNOPQRST");
    QTest::newRow("version of exactly 20 then zero")
        << Padded(Reply(Long.left(20))) << -1 << -1 << TFrameCheck::Decoded
        << "00 50 C2 11 22 33" << "192.168.1.20" << QByteArray("ABCDEFGHIJKLMNOPQRST");
    QTest::newRow("version ends at the last byte")
        << Reply(Long.left(7)) << -1 << -1 << TFrameCheck::Decoded << "00 50 C2 11 22 33"
        << "192.168.1.20" << QByteArray("ABCDEFG");
    QTest::newRow("empty version") << Padded(Reply(QByteArray())) << -1 << -1
                                   << TFrameCheck::Decoded << "00 50 C2 11 22 33"
                                   << "192.168.1.20" << QByteArray();
    // Bytes above 0x7F stay raw in the decoded version; VersionToUtf8 converts them later.
    QTest::newRow("bytes above 0x7F kept")
        << Padded(Reply(Bytes({0x56, 0xE9, 0xFF, 0x00}))) << -1 << -1 << TFrameCheck::Decoded
        << "00 50 C2 11 22 33" << "192.168.1.20" << Bytes({0x56, 0xE9, 0xFF});
    // An address word of all FF bytes still decodes and prints as 255.255.255.255.
    QTest::newRow("no address")
        << Padded(Reply(V12)).replace(18, 4, Bytes({0xFF, 0xFF, 0xFF, 0xFF})) << -1 << -1
        << TFrameCheck::Decoded << "00 50 C2 11 22 33" << "255.255.255.255"
        << QByteArray("V1.2");
}

void tst_DiscoveryFrames::checkFrame()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, captured);
    QFETCH(int, length);
    QFETCH(TFrameCheck, expected);
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(QByteArray, version);

    // A value of -1 in either column stands for the frame's own size.
    if (captured < 0)
        captured = int(frame.size());
    if (length < 0)
        length = int(frame.size());
    // Exactly the captured bytes on the heap, so that a sanitizer build
    // catches any read past them.
    auto Present = std::make_unique<uint8_t[]>(size_t(captured));
    std::memcpy(Present.get(), frame.constData(), size_t(captured));

    TDiscoveryReply Decoded;
    // Both calls must classify alike: decoding into a reply or passing null must not change the
    // result.
    QCOMPARE(CheckFrame(Present.get(), uint32_t(captured), uint16_t(length), Own, &Decoded),
             expected);
    QCOMPARE(CheckFrame(Present.get(), uint32_t(captured), uint16_t(length), Own, nullptr),
             expected);
    if (expected != TFrameCheck::Decoded)
        return;
    QCOMPARE(QString::fromStdString(MACToStr(Decoded.MAC)), mac);
    QCOMPARE(QString::fromStdString(IPToStr(Decoded.IP)), ip);
    QCOMPARE(QByteArray(Decoded.VersionText().data(), int(Decoded.VersionText().size())),
             version);
}

// The rows decode either the version as given or its first 20 bytes; the last row uses
// NoIPAddress.
void tst_DiscoveryFrames::buildReplyRoundTrip_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<uint32_t>("ip");

    QTest::newRow("plain") << QByteArray("SIM 1.0") << QByteArray("SIM 1.0") << uint32_t(0x0100110A);
    QTest::newRow("empty") << QByteArray() << QByteArray() << uint32_t(0x0100110A);
    QTest::newRow("cut to 20") << QByteArray("0123456789abcdefghijKLM")
                               << QByteArray("0123456789abcdefghij") << uint32_t(0);
    QTest::newRow("no address") << QByteArray("x") << QByteArray("x") << NoIPAddress;
}

void tst_DiscoveryFrames::buildReplyRoundTrip()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, decoded);
    QFETCH(uint32_t, ip);

    const TMACAddress Device = {0x02, 0x5A, 0x4F, 0x52, 0x56, 0x07};
    uint8_t Frame[WorkBufferSize];
    // The version goes in as a pointer and size; BuildReply gets the buffer size so that it can
    // refuse a buffer too small.
    const uint32_t Size = BuildReply(Own, Device, ip, {version.constData(), size_t(version.size())},
                                     Frame, sizeof Frame);
    QCOMPARE(Size, ReplyFrameSize);

    TDiscoveryReply Reply;
    QCOMPARE(CheckFrame(Frame, Size, uint16_t(Size), Own, &Reply), TFrameCheck::Decoded);
    QCOMPARE(Reply.MAC, Device);
    QCOMPARE(Reply.IP, ip);
    QCOMPARE(QByteArray(Reply.VersionText().data(), int(Reply.VersionText().size())), decoded);
    // A reply is never mistaken for a request.
    QVERIFY(!CheckRequest(Frame, Size, uint16_t(Size), nullptr));
}

void tst_DiscoveryFrames::buildReplyNeedsRoom()
{
    // One byte short of ReplyFrameSize: BuildReply writes nothing and returns 0.
    uint8_t Frame[ReplyFrameSize - 1];
    QCOMPARE(BuildReply(Own, Other, 0, "V", Frame, sizeof Frame), 0u);
}

void tst_DiscoveryFrames::checkRequest_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("length"); // reported; -1: the frame's size
    QTest::addColumn<bool>("expected");

    uint8_t Buffer[WorkBufferSize];
    // Built once here so that each row edits a copy of a real request of RequestSize bytes.
    const uint32_t Size = BuildRequest(Own, 0x0A01A8C0, Buffer);
    const QByteArray Request(reinterpret_cast<const char *>(Buffer), int(Size));

    QTest::newRow("request") << Request << -1 << true;
    QTest::newRow("request padded") << Padded(Request) << -1 << true;
    // Cutting the captured bytes or the reported length to 21 both reject the request.
    QTest::newRow("request cut") << Request.left(21) << -1 << false;
    QTest::newRow("reported shorter than captured") << Request << 21 << false;
    // Byte 17 is the second operation byte, byte 14 the first magic byte, byte 13 the second
    // EtherType byte; changing any one of them rejects the frame.
    QTest::newRow("reply operation") << QByteArray(Request).replace(17, 1, "\x80") << -1 << false;
    QTest::newRow("foreign magic") << QByteArray(Request).replace(14, 1, "\x5D") << -1 << false;
    QTest::newRow("foreign EtherType") << QByteArray(Request).replace(13, 1, "\x14") << -1 << false;
}

void tst_DiscoveryFrames::checkRequest()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, length);
    QFETCH(bool, expected);

    if (length < 0)
        length = int(frame.size());
    // A heap copy of exactly the frame's bytes, as in checkFrame, so that reads past them can be
    // caught.
    auto Present = std::make_unique<uint8_t[]>(size_t(frame.size()));
    std::memcpy(Present.get(), frame.constData(), size_t(frame.size()));
    TDiscoveryRequest Request;
    QCOMPARE(CheckRequest(Present.get(), uint32_t(frame.size()), uint16_t(length), &Request),
             expected);
    if (expected) {
        QCOMPARE(Request.Requester, Own);
        QCOMPARE(Request.IP, uint32_t(0x0A01A8C0));
    }
}

void tst_DiscoveryFrames::macText_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("text");

    QTest::newRow("upper-case letters") << Bytes({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})
                                        << "00 1A 2B 3C 4D 5E";
    QTest::newRow("zero") << QByteArray(6, '\0') << "00 00 00 00 00 00";
    QTest::newRow("broadcast") << QByteArray(6, '\xFF') << "FF FF FF FF FF FF";
    QTest::newRow("every digit") << Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB})
                                 << "01 23 45 67 89 AB";
    QTest::newRow("CDEF") << Bytes({0xCD, 0xEF, 0xF0, 0x0F, 0xA0, 0x0A}) << "CD EF F0 0F A0 0A";
}

void tst_DiscoveryFrames::macText()
{
    QFETCH(QByteArray, mac);
    QFETCH(QString, text);

    TMACAddress Mac;
    std::memcpy(Mac.data(), mac.constData(), Mac.size());
    const std::string Text = MACToStr(Mac);
    // Six bytes as two upper-case hex digits each with a space between them: 12 + 5 = 17
    // characters.
    QCOMPARE(Text.size(), size_t(17));
    QCOMPARE(QString::fromStdString(Text), text);
}

void tst_DiscoveryFrames::ipText_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("text");

    QTest::newRow("private") << Bytes({0xC0, 0xA8, 0x01, 0x0A}) << "192.168.1.10";
    QTest::newRow("no address") << Bytes({0xFF, 0xFF, 0xFF, 0xFF}) << "255.255.255.255";
    QTest::newRow("zero") << Bytes({0, 0, 0, 0}) << "0.0.0.0";
    QTest::newRow("no leading zeros") << Bytes({10, 0, 7, 100}) << "10.0.7.100";
}

void tst_DiscoveryFrames::ipText()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, text);

    // The address word as it lies in a frame: read it back the way the
    // frame rules do, through a reply.
    QByteArray Frame = Padded(Reply("V")).replace(18, 4, octets);
    TDiscoveryReply Decoded;
    QCOMPARE(CheckFrame(reinterpret_cast<const uint8_t *>(Frame.constData()), uint32_t(Frame.size()),
                        uint16_t(Frame.size()), Own, &Decoded),
             TFrameCheck::Decoded);
    QCOMPARE(QString::fromStdString(IPToStr(Decoded.IP)), text);
    uint32_t Word = 0;
    // Builds the word from the last octet down, so the first octet lands in the low byte: C0 A8 01
    // 0A gives 0x0A01A8C0.
    for (int i = 3; i >= 0; --i)
        Word = Word << 8 | uint8_t(octets[i]);
    QCOMPARE(Decoded.IP, Word);
}

void tst_DiscoveryFrames::versionToUtf8_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("V1.2") << "V1.2";
    QTest::newRow("Latin-1 letters") << Bytes({0x56, 0xE9, 0xC4}) << QString::fromUtf8("V\u00E9\u00C4");
    QTest::newRow("highest byte") << Bytes({0xFF}) << QString::fromUtf8("\u00FF");
    QTest::newRow("empty") << QByteArray() << "";
}

void tst_DiscoveryFrames::versionToUtf8()
{
    QFETCH(QByteArray, version);
    QFETCH(QString, text);

    const std::string Utf8 = VersionToUtf8({version.constData(), size_t(version.size())});
    QCOMPARE(QString::fromStdString(Utf8), text);
    // Each byte is taken as a Latin-1 character, so 0xE9 becomes é, two bytes in UTF-8.
    QCOMPARE(QString::fromStdString(Utf8), QString::fromLatin1(version));
}

QTEST_APPLESS_MAIN(tst_DiscoveryFrames)
#include "tst_DiscoveryFrames.moc"
