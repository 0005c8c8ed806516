/*
 * Exercises the settings unit: where its INI file lives, how LoadSettings and SaveSettings read
 * and write the [ZORV] section, how ApplyAdapter hands the stored adapter to the engine, and how
 * ExecuteSetup runs the setup dialog. The globals Settings, IniPath and Engine are shared by the
 * unit and these tests, so each test sets them right before the call it checks. Before every test,
 * init builds a fresh TAppFixture, so the fake driver lists three adapters and IniPath points into
 * an empty temporary directory. Dialog tests queue a zero-delay timer before the modal call,
 * because ExecuteSetup blocks until that timer's callback presses a button.
 */
#include "app/Settings.h"
#include "capture/Zniffer.h"
#include "platform/IniFile.h"
#include "tests/app/AppFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void iniPathBesideProgram_data();
    void iniPathBesideProgram();
    void iniPathFallsBackToUserConfig();

    void loadSettings_data();
    void loadSettings();
    void saveSettingsRoundTrip();
    void saveSettingsSwallowsWriteFailure();

    void applyAdapter_data();
    void applyAdapter();
    void applyAdapterWithoutEngine();

    void executeSetup_data();
    void executeSetup();
    void cancelStillSaves();

private:
    // Closes the next modal dialog with its button, after Change ran on it.
    void CloseSetupLater(const QString &Button, std::function<void(QDialog *)> Change = {});

    std::unique_ptr<TAppFixture> FFixture;
};

void tst_Settings::init()
{
    // A new fixture per test gives a new temporary directory and resets Settings and IniPath, so
    // no test sees another test's INI file or values.
    FFixture = std::make_unique<TAppFixture>();
    QVERIFY(FFixture->Prepare());
}

void tst_Settings::iniPathBesideProgram_data()
{
    QTest::addColumn<QString>("Program");
    QTest::addColumn<QString>("Ini");
    // IniPathFor swaps only the last extension of the file name for .ini: dots in a directory name
    // are left alone, and a name that starts with a dot has no extension to replace, so ".zorv"
    // becomes ".zorv.ini".
    QTest::newRow("no extension") << "zorv17mac" << "zorv17mac.ini";
    QTest::newRow("extension replaced") << "zorv17mac.bin" << "zorv17mac.ini";
    QTest::newRow("last extension only") << "zorv.17.mac" << "zorv.17.ini";
    QTest::newRow("dotted directory") << "tool.d/zorv17mac" << "tool.d/zorv17mac.ini";
    QTest::newRow("hidden name") << ".zorv" << ".zorv.ini";
}

void tst_Settings::iniPathBesideProgram()
{
    QFETCH(QString, Program);
    QFETCH(QString, Ini);
    QTemporaryDir Dir;
    // The tool.d directory is made so the "dotted directory" row has a program directory that
    // exists and can take a file; otherwise the per-user fallback would be chosen instead.
    QVERIFY(QDir(Dir.path()).mkpath(QStringLiteral("tool.d")));
    QCOMPARE(IniPathFor(Dir.filePath(Program)), Dir.filePath(Ini));
}

void tst_Settings::iniPathFallsBackToUserConfig()
{
    // GIVEN a program whose directory cannot take a file (here: one that does
    // not exist, which no privilege can write to)
    QTemporaryDir Home;
    // The variable is saved and put back around the single call, so the override only affects this
    // IniPathFor call and the tests that run after it.
    const QByteArray Saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path()));
    const QString Path = IniPathFor(Home.filePath(QStringLiteral("missing/bin/zorv17mac")));
    qputenv("XDG_CONFIG_HOME", Saved);
    // THEN the per-user file is used, and its directory is made
    QCOMPARE(Path, Home.filePath(QStringLiteral("zorv17/zorv17mac.ini")));
    // IniPathFor also creates the per-user zorv17 directory; it does not just return a path.
    QVERIFY(QFileInfo(Home.filePath(QStringLiteral("zorv17"))).isDir());
}

void tst_Settings::loadSettings_data()
{
    QTest::addColumn<QByteArray>("File");
    QTest::addColumn<QString>("Adapter");
    QTest::addColumn<int>("Pooling");
    // Without a file or without a [ZORV] section, the defaults are an empty adapter and a period
    // of 1000.
    QTest::newRow("no file") << QByteArray() << "" << 1000;
    QTest::newRow("no section") << QByteArray("[MAIN]\nPooling=300\n") << "" << 1000;
    QTest::newRow("both keys") << QByteArray("[ZORV]\nAdapter=eth1: Realtek RTL8111\nPooling=300\n")
                               << "eth1: Realtek RTL8111" << 300;
    // Text that is not a number falls back to 1000. Values outside the dialog's range, such as 50
    // and 60000, are kept as read and not clamped.
    QTest::newRow("not a number") << QByteArray("[ZORV]\nPooling=abc\n") << "" << 1000;
    QTest::newRow("below the dialog's range kept") << QByteArray("[ZORV]\nPooling=50\n") << "" << 50;
    QTest::newRow("above the dialog's range kept") << QByteArray("[ZORV]\nPooling=60000\n") << "" << 60000;
    // Section and key names match in any letter case, and a 0x prefix is read as hexadecimal, so
    // 0x64 gives 100.
    QTest::newRow("hexadecimal") << QByteArray("[zorv]\npooling=0x64\n") << "" << 100;
    // Surrounding quotes are stripped from the adapter name, and a longer name is cut to 255
    // characters, so 300 x's come back as 255.
    QTest::newRow("quoted adapter") << QByteArray("[ZORV]\nAdapter=\"veth7: Virtual Ethernet\"\n")
                                    << "veth7: Virtual Ethernet" << 1000;
    QTest::newRow("long adapter cut") << QByteArray("[ZORV]\nAdapter=" + QByteArray(300, 'x') + "\n")
                                      << QString(255, QLatin1Char('x')) << 1000;
}

void tst_Settings::loadSettings()
{
    QFETCH(QByteArray, File);
    QFETCH(QString, Adapter);
    QFETCH(int, Pooling);
    // A null File stands for the "no file" row: no INI file is created at all, which differs from
    // an empty file.
    if (!File.isNull()) {
        QFile Ini(IniPath);
        QVERIFY(Ini.open(QIODevice::WriteOnly));
        Ini.write(File);
    }
    // Stale values prove that LoadSettings overwrites both fields even when keys are missing. In
    // the "no file" row the result is "" and 1000, not "stale" and 7.
    Settings = {QStringLiteral("stale"), 7};
    LoadSettings();
    QCOMPARE(Settings.Adapter, Adapter);
    QCOMPARE(Settings.Pooling, Pooling);
}

void tst_Settings::saveSettingsRoundTrip()
{
    Settings = {QStringLiteral("eth1: Realtek RTL8111"), 2500};
    SaveSettings();
    const TIniFile Ini(IniPath);
    // Both keys are written, in the order Adapter, Pooling, and the period is stored as decimal
    // text.
    QCOMPARE(Ini.ReadSection(QStringLiteral("ZORV")), QStringList({"Adapter", "Pooling"}));
    QCOMPARE(Ini.ReadString(QStringLiteral("ZORV"), QStringLiteral("Pooling"), {}), QStringLiteral("2500"));

    // Settings is cleared before reading back, so matching values can only have come from the
    // file.
    Settings = {};
    LoadSettings();
    QCOMPARE(Settings.Adapter, QStringLiteral("eth1: Realtek RTL8111"));
    QCOMPARE(Settings.Pooling, 2500);
}

void tst_Settings::saveSettingsSwallowsWriteFailure()
{
    // The directory in this path does not exist, so the write has to fail.
    IniPath = FFixture->Dir() + QStringLiteral("/missing/zorv17mac.ini");
    Settings = {QStringLiteral("eth0"), 300};
    SaveSettings(); // must not throw
    QVERIFY(!QFile::exists(IniPath));
    // A failed save leaves the in-memory settings as they were.
    QCOMPARE(Settings.Pooling, 300);
}

void tst_Settings::applyAdapter_data()
{
    QTest::addColumn<int>("Before");
    QTest::addColumn<QString>("Adapter");
    QTest::addColumn<int>("After");
    // Before is the engine's selection beforehand (-1 is none). Matching against the listed
    // descriptions ignores letter case. An unlisted or empty name leaves the previous selection in
    // place.
    QTest::newRow("listed") << -1 << FakeDescriptions.at(1) << 1;
    QTest::newRow("other letter case") << 0 << FakeDescriptions.at(2).toUpper() << 2;
    QTest::newRow("not listed keeps the selection") << 1 << "eth9: gone" << 1;
    QTest::newRow("empty keeps the selection") << 2 << "" << 2;
}

void tst_Settings::applyAdapter()
{
    QFETCH(int, Before);
    QFETCH(QString, Adapter);
    QFETCH(int, After);
    FFixture->CreateEngine();
    Engine->SelectAdapter(Before);
    Settings.Adapter = Adapter;
    ApplyAdapter();
    QCOMPARE(Engine->AdapterIndex(), After);
}

void tst_Settings::applyAdapterWithoutEngine()
{
    // CreateEngine is not called here, so Engine is empty. ApplyAdapter must then do nothing and
    // must not create an engine.
    Settings.Adapter = FakeDescriptions.at(0);
    ApplyAdapter();
    QVERIFY(!Engine);
}

void tst_Settings::CloseSetupLater(const QString &Button, std::function<void(QDialog *)> Change)
{
    // With a zero delay, the callback runs inside the modal dialog's own event loop, which
    // ExecuteSetup is blocked in at that moment.
    QTimer::singleShot(0, this, [Button, Change] {
        auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(Dialog);
        if (Change)
            Change(Dialog);
        auto *Press = Dialog->findChild<QPushButton *>(Button);
        QVERIFY(Press);
        Press->click();
    });
}

void tst_Settings::executeSetup_data()
{
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<bool>("Modified");
    QTest::addColumn<int>("Selected");
    // An empty stored adapter makes the dialog preselect the default one (index 0). That counts as
    // a change, so it is saved and applied. A stored name, listed or not, comes back unchanged,
    // nothing is written, and the engine keeps -1 from CreateEngine.
    QTest::newRow("first run takes the default adapter") << "" << true << 0;
    QTest::newRow("listed adapter unchanged") << FakeDescriptions.at(1) << false << -1;
    QTest::newRow("unlisted adapter unchanged") << "eth9: gone" << false << -1;
}

void tst_Settings::executeSetup()
{
    QFETCH(QString, Stored);
    QFETCH(bool, Modified);
    QFETCH(int, Selected);
    FFixture->CreateEngine();
    Settings = {Stored, 1000};

    CloseSetupLater(QStringLiteral("bo"));
    QCOMPARE(ExecuteSetup(nullptr), Modified);

    // Only a change reaches the file and the engine.
    QCOMPARE(QFile::exists(IniPath), Modified);
    QCOMPARE(Engine->AdapterIndex(), Selected);
    if (Modified) {
        const TIniFile Ini(IniPath);
        QCOMPARE(Ini.ReadString(QStringLiteral("ZORV"), QStringLiteral("Adapter"), {}), FakeDescriptions.at(0));
        QCOMPARE(Ini.ReadInteger(QStringLiteral("ZORV"), QStringLiteral("Pooling"), 0), 1000);
    }
}

void tst_Settings::cancelStillSaves()
{
    // GIVEN a stored adapter and period
    FFixture->CreateEngine();
    Settings = {FakeDescriptions.at(2), 1000};
    // WHEN the user steps the period to 300 and presses "Отмена"
    CloseSetupLater(QStringLiteral("bc"), [](QDialog *Dialog) {
        auto *Spin = Dialog->findChild<QSpinBox *>(QStringLiteral("sp"));
        QVERIFY(Spin);
        Spin->setValue(300);
    });
    // ExecuteSetup reports a change even after "bc", because the spin box value was changed before
    // the press.
    QVERIFY(ExecuteSetup(nullptr));
    // THEN the change is saved and applied all the same
    const TIniFile Ini(IniPath);
    QCOMPARE(Ini.ReadInteger(QStringLiteral("ZORV"), QStringLiteral("Pooling"), 0), 300);
    QCOMPARE(Ini.ReadString(QStringLiteral("ZORV"), QStringLiteral("Adapter"), {}), FakeDescriptions.at(2));
    // Index 2 is the stored veth7 adapter, applied to the engine after the save.
    QCOMPARE(Engine->AdapterIndex(), 2);
}

QTEST_MAIN(tst_Settings)
#include "tst_Settings.moc"
