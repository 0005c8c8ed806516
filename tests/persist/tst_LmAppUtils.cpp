/*
 * Tests the INI helpers: the default file and section names, quote guarding of written text,
 * integer reads that fall back to a default, and keys qualified by screen size. init gives each
 * test function a fresh temporary directory and an INI path inside it, so no test sees another's
 * file. The program runs under RunOnKnownScreen, which fixes the screen at 1920 x 1080, so the
 * expected suffix "(1920x1080)" holds on any machine.
 */
#include "persist/LmAppUtils.h"

#include "PersistTestMain.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace {

// An empty main-window class. DefaultIniSection builds its section names from this class name,
// TfMain.
class TfMain : public QMainWindow
{
    Q_OBJECT
};

// Returns the whole file as bytes, or an empty array when the file cannot be opened, so a missing
// file compares equal to empty text.
QByteArray FileText(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

} // namespace

class tst_LmAppUtils : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultIniFileName();
    void defaultIniSection_data();
    void defaultIniSection();
    void quoteGuard_data();
    void quoteGuard();
    void readIntDefaults_data();
    void readIntDefaults();
    void screenSuffix();
    void screenTextWritesQualifiedKeyFirst();
    void readScreenText_data();
    void readScreenText();
    void writeErrorNamesFile();

private:
    // init creates a new one for every test function. Replacing the pointer destroys the old
    // directory, which removes it with its files.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
};

void tst_LmAppUtils::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPath = FDir->filePath(QStringLiteral("test.ini"));
}

void tst_LmAppUtils::defaultIniFileName()
{
    // The test program's file has no extension, so ".ini" is appended.
    const QString Exe = QCoreApplication::applicationFilePath();
    QCOMPARE(DefaultIniFileName(), Exe + QStringLiteral(".ini"));
}

void tst_LmAppUtils::defaultIniSection_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("expected");

    // As the rows show, a form gives its class name. A non-widget child of the form gives the
    // class name, a dot and its own name. A widget anywhere under the form gives the class name
    // followed directly by its own name. An object with no parent, or whose parent is a control
    // rather than the form, gives only its own name. A null object gives empty text.
    QTest::newRow("none") << "none" << "";
    QTest::newRow("form") << "form" << "TfMain";
    QTest::newRow("component owned by the form") << "fst" << "TfMain.fst";
    QTest::newRow("control on the form") << "vg" << "TfMainvg";
    QTest::newRow("control inside another control") << "inner" << "TfMaininner";
    QTest::newRow("component without owner") << "loose" << "loose";
    QTest::newRow("component owned by a control") << "timer" << "timer";
}

void tst_LmAppUtils::defaultIniSection()
{
    QFETCH(QString, which);
    QFETCH(QString, expected);

    TfMain form;
    // The object name fMain never appears in the expected sections; the class name TfMain is used
    // instead.
    form.setObjectName("fMain");
    auto *fst = new QObject(&form);
    fst->setObjectName("fst");
    auto *vg = new QWidget(&form);
    vg->setObjectName("vg");
    auto *inner = new QWidget(vg);
    inner->setObjectName("inner");
    QObject loose;
    loose.setObjectName("loose");
    auto *timer = new QTimer(vg);
    timer->setObjectName("timer");

    // "none" maps to nullptr, so DefaultIniSection is also checked on a null argument.
    const QHash<QString, QObject *> objects{{"none", nullptr}, {"form", &form}, {"fst", fst}, {"vg", vg},
                                            {"inner", inner}, {"loose", &loose}, {"timer", timer}};
    QCOMPARE(DefaultIniSection(objects.value(which)), expected);
}

void tst_LmAppUtils::quoteGuard_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("readBack");

    // As the rows show, a value that begins and ends with the same quote character is wrapped in
    // an extra pair of double quotes when written, and reading strips one pair, so the read-back
    // equals the written value. A lone quote counts as both ends, so "\"" is written as three
    // quotes. Values quoted at one end only, or with different quotes at each end, are written
    // unchanged.
    QTest::newRow("plain") << "abc" << QByteArray("K=abc") << "abc";
    QTest::newRow("double quoted") << "\"abc\"" << QByteArray("K=\"\"abc\"\"") << "\"abc\"";
    QTest::newRow("single quoted") << "'abc'" << QByteArray("K=\"'abc'\"") << "'abc'";
    QTest::newRow("one quote character") << "\"" << QByteArray("K=\"\"\"") << "\"";
    QTest::newRow("quote at the start only") << "\"abc" << QByteArray("K=\"abc") << "\"abc";
    QTest::newRow("quote at the end only") << "abc'" << QByteArray("K=abc'") << "abc'";
    QTest::newRow("mixed quotes") << "\"abc'" << QByteArray("K=\"abc'") << "\"abc'";
    QTest::newRow("empty") << "" << QByteArray("K=") << "";
}

void tst_LmAppUtils::quoteGuard()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QFETCH(QString, readBack);

    // The file is new for each row, so it holds exactly one section and one key.
    TIniFile ini(FPath);
    IniWriteText(ini, "S", "K", value);
    // The header and the key line each end with a newline, and the file already holds them when
    // IniWriteText returns.
    QCOMPARE(FileText(FPath), QByteArray("[S]\n") + line + '\n');
    QCOMPARE(IniReadText(ini, "S", "K", "default"), readBack);
}

void tst_LmAppUtils::readIntDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");

    // Missing, empty or non-numeric text yields the default 7. A 0x prefix is read as hexadecimal,
    // so 0x1F gives 31.
    QTest::newRow("missing key") << QByteArray("[S]\n") << 7;
    QTest::newRow("decimal") << QByteArray("[S]\nK=-12\n") << -12;
    QTest::newRow("hexadecimal") << QByteArray("[S]\nK=0x1F\n") << 31;
    QTest::newRow("no number") << QByteArray("[S]\nK=abc\n") << 7;
    QTest::newRow("empty") << QByteArray("[S]\nK=\n") << 7;
}

void tst_LmAppUtils::readIntDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    TIniFile ini(FPath);
    QCOMPARE(IniReadInt(ini, "S", "K", 7), expected);
}

void tst_LmAppUtils::screenSuffix()
{
    // The offscreen screen is 1920 x 1080, so the suffix is that width and height in brackets.
    QCOMPARE(ScreenSizeSuffix(), QStringLiteral("(1920x1080)"));
}

void tst_LmAppUtils::screenTextWritesQualifiedKeyFirst()
{
    TIniFile ini(FPath);
    // The qualified key is written before the plain one, both with the same value, and the later
    // key Flags follows them in the same section.
    IniWriteScreenText(ini, "MAIN", "PosNorm", "1,2,3,4");
    IniWriteInt(ini, "MAIN", "Flags", -1);
    QCOMPARE(FileText(FPath), QByteArray("[MAIN]\nPosNorm(1920x1080)=1,2,3,4\nPosNorm=1,2,3,4\nFlags=-1\n"));
}

void tst_LmAppUtils::readScreenText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // The qualified key for the current screen is used when it is present and not empty, wherever
    // it stands. Otherwise the plain key is used. A key qualified for another screen is ignored,
    // and with neither key the result is empty text.
    QTest::newRow("qualified wins") << QByteArray("[M]\nP=1,1,1,1\nP(1920x1080)=2,2,2,2\n") << "2,2,2,2";
    QTest::newRow("other screen falls back to plain")
        << QByteArray("[M]\nP(1280x1024)=3,3,3,3\nP=1,1,1,1\n") << "1,1,1,1";
    QTest::newRow("empty qualified falls back") << QByteArray("[M]\nP(1920x1080)=\nP=1,1,1,1\n") << "1,1,1,1";
    QTest::newRow("neither") << QByteArray("[M]\nQ=1\n") << "";
}

void tst_LmAppUtils::readScreenText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    TIniFile ini(FPath);
    QCOMPARE(IniReadScreenText(ini, "M", "P"), expected);
}

void tst_LmAppUtils::writeErrorNamesFile()
{
    // These directories were never made, so the file cannot be created.
    const QString path = FDir->filePath("missing/dir/test.ini");
    TIniFile ini(path);
    try {
        IniWriteScreenText(ini, "S", "K", "v");
        // QFAIL is reached only when no exception was thrown, and it ends the test function.
        QFAIL("a write into a missing directory must fail");
    } catch (const EIniFileException &error) {
        // The message carries the full path that could not be written.
        QCOMPARE(error.Message(), QStringLiteral("Unable to write to %1").arg(path));
    }
}

int main(int argc, char **argv)
{
    // screenSuffix and the qualified-key tests need the known 1920 x 1080 screen.
    return RunOnKnownScreen<tst_LmAppUtils>(argc, argv);
}

#include "tst_LmAppUtils.moc"
