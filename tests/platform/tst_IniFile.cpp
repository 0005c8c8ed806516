/*
 * Checks TIniFile, which reads and writes INI settings files. Section and key names match without
 * regard to case; values lose surrounding blanks and one pair of matching quotes, and are cut to
 * MaxValueLength characters. A write keeps the other lines, puts a new key at the end of its
 * section and replaces the file through a new inode while keeping its permissions; a failure
 * throws EIniFileException and leaves the old file whole. All tests share one temporary directory,
 * and init deletes test.ini before each test function and data row.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class tst_IniFile : public QObject {
    Q_OBJECT

private:
    // Replaces test.ini with the given bytes. If the file cannot be prepared no test can be
    // trusted, so the run stops with qFatal.
    QString WriteFile(const QByteArray &content)
    {
        const QString path = FDir.filePath(QStringLiteral("test.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot prepare %s", qPrintable(path));
        return path;
    }
    QByteArray FileContent(const QString &path)
    {
        QFile file(path);
        // The "<missing>" marker keeps an absent file distinct from an empty one in comparisons.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Root passes every permission check, so a read-only directory alone cannot
    // make a write fail; a path below a regular file fails for everybody.
    QString UnwritablePath()
    {
        WriteFile("[A]\nk=1\n");
        return FDir.filePath(QStringLiteral("test.ini/below.ini"));
    }

    // Lives as long as the test object, so every test function and row uses the same directory.
    QTemporaryDir FDir;

private Q_SLOTS:
    void init()
    {
        QFile::remove(FDir.filePath(QStringLiteral("test.ini")));
    }

    void readString_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // One section holds a key for each trimming and quoting case. It is followed by [Other]
        // with the same Adapter key, which checks that lookups stay within their section, and the
        // line starting with ";" is a comment.
        const QByteArray base = "[ZORV]\nAdapter=eth0\nEmpty=\nBlanks=  padded value \t\n"
                                "Dq=\"quoted\"\nSq='single'\nMixed=\"mixed'\nOneDq=\"\nTwoDq=\"\"\n"
                                "Inner=a \"b\" c\nDouble=\"\"twice\"\"\nSpacedQuotes=  \" kept blanks \"  \n"
                                "Equals=a=b=c\n; Commented=1\n[Other]\nAdapter=eth1\n";
        QTest::newRow("plain") << base << "ZORV" << "Adapter" << "eth0";
        QTest::newRow("missing key gives default") << base << "ZORV" << "Nope" << "<default>";
        QTest::newRow("missing section gives default") << base << "NOPE" << "Adapter" << "<default>";
        QTest::newRow("existing empty value is empty") << base << "ZORV" << "Empty" << "";
        QTest::newRow("blanks removed") << base << "ZORV" << "Blanks" << "padded value";
        QTest::newRow("double quotes removed") << base << "ZORV" << "Dq" << "quoted";
        QTest::newRow("apostrophes removed") << base << "ZORV" << "Sq" << "single";
        // Quotes are removed only when both ends hold the same quote character.
        QTest::newRow("mismatched quotes kept") << base << "ZORV" << "Mixed" << "\"mixed'";
        QTest::newRow("a lone quote kept") << base << "ZORV" << "OneDq" << "\"";
        // Two quotes form a matching pair, so removing them leaves an empty value.
        QTest::newRow("two quotes give empty") << base << "ZORV" << "TwoDq" << "";
        QTest::newRow("inner quotes kept") << base << "ZORV" << "Inner" << "a \"b\" c";
        // Only the outermost pair is removed: ""twice"" becomes "twice".
        QTest::newRow("only one pair removed") << base << "ZORV" << "Double" << "\"twice\"";
        // Blanks are trimmed before the quotes are removed, so blanks inside the quotes stay.
        QTest::newRow("blanks inside quotes kept") << base << "ZORV" << "SpacedQuotes" << " kept blanks ";
        QTest::newRow("value with equals signs") << base << "ZORV" << "Equals" << "a=b=c";
        // The whole comment line is ignored, so "; Commented" is not found as a key.
        QTest::newRow("comment is no key") << base << "ZORV" << "; Commented" << "<default>";
        QTest::newRow("section name case") << base << "zorv" << "Adapter" << "eth0";
        QTest::newRow("key name case") << base << "ZORV" << "ADAPTER" << "eth0";
        QTest::newRow("other section") << base << "other" << "adapter" << "eth1";
        // k and K are the same key without regard to case, and the first one in the file wins.
        QTest::newRow("first of duplicate keys") << QByteArray("[S]\nk=1\nK=2\n") << "S" << "k" << "1";
        QTest::newRow("first of duplicate sections") << QByteArray("[S]\nk=1\n[s]\nk=2\n") << "S" << "k" << "1";
        QTest::newRow("blanks around names") << QByteArray("  [ S ]  \n  k  = v\n") << "S" << "k" << "v";
        QTest::newRow("CRLF lines") << QByteArray("[S]\r\nk=v\r\nj=w\r\n") << "S" << "k" << "v";
        // The UTF-8 byte order mark is skipped, so the first line still reads as the section
        // header.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n") << "S" << "k" << "v";
        // The case-insensitive match applies to Cyrillic names as well.
        QTest::newRow("UTF-8 value") << QByteArray("[Секция]\nКлюч=Значение\n") << "секция" << "ключ"
                                     << QStringLiteral("Значение");
        // A key before the first section header belongs to no section, so S does not contain it.
        QTest::newRow("key outside any section") << QByteArray("k=v\n[S]\n") << "S" << "k" << "<default>";
        QTest::newRow("no final line break") << QByteArray("[S]\nk=v") << "S" << "k" << "v";
    }
    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Each row writes its own file, so no content carries over from the previous row.
        const TIniFile ini(WriteFile(content));
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), expected);
    }

    void readStringFromMissingFile()
    {
        const TIniFile ini(FDir.filePath(QStringLiteral("absent.ini")));
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("dflt")), QStringLiteral("dflt"));
        QVERIFY(!ini.SectionExists(QStringLiteral("S")));
        QVERIFY(ini.ReadSections().isEmpty());
        // Reading does not create the file.
        QVERIFY(!QFileInfo::exists(ini.FileName()));
    }

    void readStringLengthLimit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // Each row stores a value through WriteString and expects the read to return at most
        // MaxValueLength UTF-16 units.
        const QString exact(TIniFile::MaxValueLength, QLatin1Char('x'));
        QTest::newRow("at the limit") << exact << exact;
        QTest::newRow("one over") << exact + QLatin1Char('y') << exact;
        QTest::newRow("far over") << QString(5000, QLatin1Char('z')) << QString(TIniFile::MaxValueLength, QLatin1Char('z'));
        // The limit counts characters, not UTF-8 bytes: 3000 Cyrillic letters become
        // MaxValueLength letters.
        QTest::newRow("Cyrillic counts characters") << QString(3000, QChar(0x0416)) << QString(TIniFile::MaxValueLength, QChar(0x0416));
        // A character outside the basic plane is never cut in half.
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        // Here the clef's two UTF-16 units would take the value one unit past the limit, so the
        // whole character is dropped and MaxValueLength - 1 units remain.
        QTest::newRow("surrogate pair at the limit") << QString(TIniFile::MaxValueLength - 1, QLatin1Char('a')) + clef
                                                     << QString(TIniFile::MaxValueLength - 1, QLatin1Char('a'));
        // The quotes are removed before the value is cut, so they do not count against the limit.
        QTest::newRow("quotes removed before the limit") << QLatin1Char('"') + exact + QLatin1Char('"') << exact;
    }
    void readStringLengthLimit()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        TIniFile ini(FDir.filePath(QStringLiteral("test.ini")));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), stored);
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), expected);
    }

    // Decimal values may have a sign, blanks and quotes. Hex values use a 0x or 0X prefix and up
    // to eight digits, read as a 32-bit pattern: 0xFFFFFFFF gives -1. Anything else yields the
    // default of -99.
    void readInteger_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "1000" << 1000;
        QTest::newRow("negative") << "-42" << -42;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("blanks around") << "  15  " << 15;
        QTest::newRow("quoted") << "\"12\"" << 12;
        QTest::newRow("hex lower prefix") << "0x1F" << 31;
        QTest::newRow("hex upper prefix") << "0XfF" << 255;
        QTest::newRow("hex all bits") << "0xFFFFFFFF" << -1;
        QTest::newRow("hex high bit") << "0x80000000" << int(0x80000000u);
        // Nine hex digits do not fit in 32 bits, so the default is returned.
        QTest::newRow("hex too long") << "0x100000000" << -99;
        QTest::newRow("bare prefix is no number") << "0x" << -99;
        QTest::newRow("hex with sign") << "0x-5" << -99;
        QTest::newRow("hex bad digit") << "0x1G" << -99;
        QTest::newRow("text") << "abc" << -99;
        QTest::newRow("trailing text") << "12abc" << -99;
        QTest::newRow("decimal fraction") << "1.5" << -99;
        QTest::newRow("empty value") << "" << -99;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
        // One above INT_MAX is rejected rather than wrapped.
        QTest::newRow("decimal overflow") << "2147483648" << -99;
        // A leading zero does not mean octal: 010 reads as 10.
        QTest::newRow("leading zeros are decimal") << "010" << 10;
    }
    void readInteger()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        TIniFile ini(FDir.filePath(QStringLiteral("test.ini")));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), stored);
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), -99), expected);
    }

    void readIntegerMissingGivesDefault()
    {
        const TIniFile ini(WriteFile("[S]\nk=1\n"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("absent"), 1000), 1000);
        QCOMPARE(ini.ReadInteger(QStringLiteral("T"), QStringLiteral("k"), -5), -5);
    }

    // Integers are written in decimal and booleans as 1 or 0, each new key appended in the order
    // written; an absent key gives the default.
    void writeAndReadNumbersAndBooleans()
    {
        TIniFile ini(FDir.filePath(QStringLiteral("test.ini")));
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("neg"), -12345);
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("pos"), 1000);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("yes"), true);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("no"), false);
        QCOMPARE(FileContent(ini.FileName()), QByteArray("[S]\nneg=-12345\npos=1000\nyes=1\nno=0\n"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("neg"), 0), -12345);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("yes"), false), true);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("no"), true), false);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("absent"), true), true);
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // A null QByteArray means that no file exists before the write.
        QTest::newRow("creates file and section") << QByteArray() << "ZORV" << "Pooling" << "1000"
                                                  << QByteArray("[ZORV]\nPooling=1000\n");
        QTest::newRow("replaces in place") << QByteArray("[S]\na=1\nb=2\nc=3\n") << "S" << "b" << "two"
                                           << QByteArray("[S]\na=1\nb=two\nc=3\n");
        QTest::newRow("names compare without case, stored spelling kept")
            << QByteArray("[Main]\nLeft=1\n") << "MAIN" << "LEFT" << "2" << QByteArray("[Main]\nLeft=2\n");
        // The new key follows the last line of section A, so the blank line that separates the
        // sections stays before [B].
        QTest::newRow("new key at end of its section, before blank lines")
            << QByteArray("[A]\nx=1\n\n[B]\ny=2\n") << "a" << "z" << "3"
            << QByteArray("[A]\nx=1\nz=3\n\n[B]\ny=2\n");
        QTest::newRow("new section at the end") << QByteArray("[A]\nx=1\n") << "B" << "y" << "2"
                                                << QByteArray("[A]\nx=1\n[B]\ny=2\n");
        // Comment lines and lines the reader cannot parse are copied through unchanged.
        QTest::newRow("comments and unknown lines kept")
            << QByteArray("; head\n[A]\n; note\nx=1\ngarbage line\n") << "A" << "x" << "9"
            << QByteArray("; head\n[A]\n; note\nx=9\ngarbage line\n");
        QTest::newRow("empty value written") << QByteArray("[A]\nx=1\n") << "A" << "x" << ""
                                             << QByteArray("[A]\nx=\n");
        // CR and LF in a value are written as blanks, so the value cannot start a new section or
        // key line.
        QTest::newRow("line breaks cannot forge entries")
            << QByteArray() << "S" << "k" << "v\n[Evil]\nk=x\r"
            << QByteArray("[S]\nk=v [Evil] k=x \n");
        // The same replacement applies to section names.
        QTest::newRow("line break in a section name") << QByteArray() << "A]\n[B" << "k" << "v"
                                                      << QByteArray("[A] [B]\nk=v\n");
        // The bytes of an untouched line are copied unchanged, though its CRLF ending is written
        // as LF.
        QTest::newRow("other lines kept byte for byte")
            << QByteArray("[A]\r\nold=\xC0\xC1\r\n") << "A" << "new" << "v"
            << QByteArray("[A]\nold=\xC0\xC1\nnew=v\n");
        // A byte order mark at the start of the file survives a rewrite.
        QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[A]\nx=1\n") << "A" << "x" << "2"
                                              << QByteArray("\xEF\xBB\xBF[A]\nx=2\n");
    }
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        // With no prior content the path is only computed, so the write must create the file
        // itself.
        const QString path = before.isNull() ? FDir.filePath(QStringLiteral("test.ini")) : WriteFile(before);
        TIniFile ini(path);
        ini.WriteString(section, key, value);
        QCOMPARE(FileContent(path), after);
    }

    // Sections and keys keep the order in which they were first written. Rewriting main/p1 changes
    // the value but keeps its position and its stored spelling.
    void orderOfSectionsAndKeysKept()
    {
        TIniFile ini(FDir.filePath(QStringLiteral("test.ini")));
        for (const char *section : {"ZORV", "MAIN", "GRID"}) {
            for (const char *key : {"P3", "P1", "P2"})
                ini.WriteString(QLatin1String(section), QLatin1String(key), QStringLiteral("v"));
        }
        ini.WriteString(QStringLiteral("main"), QStringLiteral("p1"), QStringLiteral("changed"));
        QCOMPARE(ini.ReadSections(), QStringList({"ZORV", "MAIN", "GRID"}));
        QCOMPARE(ini.ReadSection(QStringLiteral("Main")), QStringList({"P3", "P1", "P2"}));
        QCOMPARE(ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("P1"), QString()), QStringLiteral("changed"));
        QVERIFY(ini.ValueExists(QStringLiteral("grid"), QStringLiteral("p2")));
        QVERIFY(!ini.ValueExists(QStringLiteral("grid"), QStringLiteral("p4")));
        QVERIFY(ini.ReadSection(QStringLiteral("absent")).isEmpty());
    }

    void writtenQuotedValueReadsBackWithoutOnePair()
    {
        TIniFile ini(FDir.filePath(QStringLiteral("test.ini")));
        // The value is stored as written. Reading removes one outer pair of quotes, so the quoted
        // form "a" comes back.
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("\"\"a\"\""));
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("\"a\""));
    }

    // Erasing removes the section header and all its lines up to the next header.
    void eraseSection_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("middle") << QByteArray("[A]\na=1\n[B]\nb=1\nb2=2\n[C]\nc=1\n") << "b"
                                << QByteArray("[A]\na=1\n[C]\nc=1\n");
        QTest::newRow("last") << QByteArray("[A]\na=1\n[B]\nb=1\n") << "B" << QByteArray("[A]\na=1\n");
        // When the section is absent the file keeps its CRLF endings, which shows that it was not
        // rewritten at all.
        QTest::newRow("absent leaves file as is") << QByteArray("[A]\r\na=1\r\n") << "Z"
                                                  << QByteArray("[A]\r\na=1\r\n");
        // Erasing the first section keeps the byte order mark that stood before its header.
        QTest::newRow("first keeps byte order mark") << QByteArray("\xEF\xBB\xBF[A]\na=1\n[B]\nb=1\n") << "A"
                                                     << QByteArray("\xEF\xBB\xBF[B]\nb=1\n");
    }
    void eraseSection()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QByteArray, after);
        TIniFile ini(WriteFile(before));
        ini.EraseSection(section);
        QCOMPARE(FileContent(ini.FileName()), after);
        // Checks that the section is gone when read back, not just in the file's bytes.
        QVERIFY(!ini.SectionExists(section));
    }

    void deleteKey()
    {
        // The section name is the first argument and the key the second; both match without regard
        // to case, and an absent key changes nothing.
        TIniFile ini(WriteFile("[A]\na=1\nb=2\n"));
        ini.DeleteKey(QStringLiteral("a"), QStringLiteral("A"));
        ini.DeleteKey(QStringLiteral("a"), QStringLiteral("absent"));
        QCOMPARE(FileContent(ini.FileName()), QByteArray("[A]\nb=2\n"));
    }

    void eraseSectionOfMissingFileCreatesNothing()
    {
        TIniFile ini(FDir.filePath(QStringLiteral("absent.ini")));
        ini.EraseSection(QStringLiteral("S"));
        // Erasing from a file that does not exist does not create one.
        QVERIFY(!QFileInfo::exists(ini.FileName()));
    }

    // The integer selects the write method, so all three are checked on the same failure.
    void failedWrite_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("write string") << 0;
        QTest::newRow("write integer") << 1;
        QTest::newRow("write bool") << 2;
    }
    void failedWrite()
    {
        QFETCH(int, operation);
        // A path below the regular file test.ini, which no user can create.
        const QString path = UnwritablePath();
        TIniFile ini(path);
        try {
            switch (operation) {
            case 0: ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")); break;
            case 1: ini.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 5); break;
            default: ini.WriteBool(QStringLiteral("S"), QStringLiteral("k"), true); break;
            }
            // Reached only if the selected write returned without throwing.
            QFAIL("the write did not fail");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to write to %1").arg(path));
            // what() returns the same message encoded as UTF-8.
            QCOMPARE(QString::fromUtf8(e.what()), e.Message());
        }
    }

    // The write fails half way: the file-size limit stands in for a full disk
    // (the write stops with EFBIG after the first bytes), and a read-only
    // directory for a program installed where it may not write. Either way the
    // old file stays whole and no temporary file is left beside it.
    void failedWriteKeepsOriginal_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("disk full") << true;
        QTest::newRow("read-only directory") << false;
    }
    void failedWriteKeepsOriginal()
    {
        QFETCH(bool, diskFull);
        // This row needs write permission to be enforced, and the root user bypasses directory
        // permissions.
        if (!diskFull && geteuid() == 0)
            QSKIP("root writes into read-only directories; the disk-full row covers the torn write");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.ini"));
        const QByteArray original("[ZORV]\nAdapter=eth0\nPooling=1000\n");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        TIniFile ini(path);
        rlimit oldLimit {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        void (*oldHandler)(int) = SIG_DFL;
        if (diskFull) {
            // Exceeding RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default; ignoring it
            // turns the event into a failed write with EFBIG.
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            // A 1024-byte soft limit with the hard limit unchanged: the 8192-character value
            // cannot fit, while the original file is far smaller.
            const rlimit small {1024, oldLimit.rlim_max};
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            // With only read and search rights on the directory, no new file can be created in it.
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        QString message;
        try {
            ini.WriteString(QStringLiteral("ZORV"), QStringLiteral("Adapter"), QString(8192, QLatin1Char('x')));
        } catch (const EIniFileException &e) {
            message = e.Message();
        }
        // The limit, handler and permissions are restored before any check, so a failing
        // comparison cannot leave them changed for the rest of the run or block removal of the
        // directory.
        if (diskFull) {
            setrlimit(RLIMIT_FSIZE, &oldLimit);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(path));
        QCOMPARE(FileContent(path), original);
        // Hidden and system entries are listed too, so a leftover temporary file of any name would
        // show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("keep.ini")});
    }

    void eraseSectionFailure()
    {
        const QString path = UnwritablePath();
        TIniFile ini(path);
        // Nothing to erase in a file that cannot exist: no write, no error.
        ini.EraseSection(QStringLiteral("A"));
        // A write needs the file, so it throws where the erase did not.
        QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QString()));
    }

    void writeIsAtomicReplacement()
    {
        // A reader that opened the old file keeps reading the old contents: the
        // new file is a new inode renamed over the old name, not a rewrite.
        const QString path = WriteFile("[S]\nk=old\n");
        QFile held(path);
        QVERIFY(held.open(QIODevice::ReadOnly));
        // The inode is recorded before the write, so the file behind the name can be compared
        // afterwards.
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        TIniFile ini(path);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QVERIFY(before.st_ino != after.st_ino);
        // The handle opened before the write still reads the old bytes.
        QCOMPARE(held.readAll(), QByteArray("[S]\nk=old\n"));
        QCOMPARE(FileContent(path), QByteArray("[S]\nk=new\n"));
    }

    // Owner read and write plus group read must survive the replacement.
    void writeKeepsPermissions()
    {
        const QString path = WriteFile("[S]\nk=old\n");
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        TIniFile(path).WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
        // ReadUser and WriteUser describe the current user's access rather than the file's mode
        // bits, so they are masked out before comparing.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);
    }

    // Two objects on one path must each see the other's writes, so a value read from the file is
    // not held back stale.
    void objectsOnOneFileSeeEachOther()
    {
        const QString path = FDir.filePath(QStringLiteral("test.ini"));
        TIniFile settings(path);
        TIniFile grid(path);
        settings.WriteString(QStringLiteral("ZORV"), QStringLiteral("Adapter"), QStringLiteral("eth0"));
        grid.WriteString(QStringLiteral("GRID"), QStringLiteral("P1"), QStringLiteral("00010203"));
        QCOMPARE(settings.ReadString(QStringLiteral("GRID"), QStringLiteral("P1"), QString()), QStringLiteral("00010203"));
        QCOMPARE(grid.ReadString(QStringLiteral("ZORV"), QStringLiteral("Adapter"), QString()), QStringLiteral("eth0"));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application, since no widgets are used here.
QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_IniFile.moc"
