// The program's window over a real segment: two network namespaces joined by
// a veth pair, zorv17-sim answering in one, the window capturing in the other
// through the real packet driver. Needs root; skipped otherwise.
#include "app/ActionList.h"
#include "app/Settings.h"
#include "app/fMain.h"
#include "capture/Zniffer.h"
#include "grid/LumoVirtualGrid.h"
#include "persist/LmStatus.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "tests/support/NetnsPair.h"

#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Devices = 3;
// Ticks of 300 ms: late after 8, missing after 20, dropped at 31 (polling 1000).
constexpr int DropTimeout = 20000;

} // namespace

class tst_zorv17mac : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void discoveryOverVeth();

private:
    bool StartSimulator();
    void StopSimulator();
    int Icon(int Node);
    QString Cell(int Node, int Column);
    TAction *Action(const char *Name) { return FWindow->findChild<TAction *>(QLatin1String(Name)); }
    QString Panel(int Index) { return FWindow->findChild<TExStatusBar *>(QStringLiteral("esb"))->PanelText(Index); }

    std::unique_ptr<NetnsPair> FNet;
    std::unique_ptr<QProcess> FSimulator;
    QTemporaryDir FDir;
    QPointer<TfMain> FWindow;
    QStringList FMessages;
};

void tst_zorv17mac::initTestCase()
{
    RegisterMainFormClasses();
    TfMain::ShowMessage = [this](QWidget *, const QString &Text) { FMessages.append(Text); };
}

void tst_zorv17mac::init()
{
    FNet = std::make_unique<NetnsPair>(true);
    if (!FNet->IsReady())
        QSKIP(qPrintable(FNet->ErrorText()));
}

void tst_zorv17mac::cleanup()
{
    delete FWindow.data();
    Engine.reset();
    StopSimulator();
    FNet.reset();
}

bool tst_zorv17mac::StartSimulator()
{
    FSimulator = std::make_unique<QProcess>();
    FSimulator->setProcessChannelMode(QProcess::MergedChannels);
    const QString Program = QCoreApplication::applicationDirPath() + QStringLiteral("/zorv17-sim");
    FSimulator->start(QStringLiteral("ip"),
                      FNet->ExecArguments(NetnsPair::B, {Program, QStringLiteral("-i"), FNet->Interface(NetnsPair::B),
                                                         QStringLiteral("-n"), QString::number(Devices)}));
    if (!FSimulator->waitForStarted(5000))
        return false;
    return QTest::qWaitFor([this] {
        FSimulator->waitForReadyRead(100);
        return FSimulator->peek(4096).contains("simulating") || FSimulator->state() == QProcess::NotRunning;
    }, 5000) && FSimulator->state() == QProcess::Running;
}

void tst_zorv17mac::StopSimulator()
{
    if (!FSimulator)
        return;
    FSimulator->terminate();
    if (!FSimulator->waitForFinished(5000)) {
        FSimulator->kill();
        FSimulator->waitForFinished(5000);
    }
    FSimulator.reset();
}

int tst_zorv17mac::Icon(int Node)
{
    int Image = -1;
    bool Ghosted = false;
    FWindow->vgGetImageIndex(FWindow->findChild<TVirtualGrid *>(), Node, LmVT::ikNormal, 0, Ghosted, Image);
    return Image;
}

QString tst_zorv17mac::Cell(int Node, int Column)
{
    QString Text;
    FWindow->vgGetCellText(FWindow->findChild<TVirtualGrid *>(), Node, Column, Node, Text);
    return Text;
}

void tst_zorv17mac::discoveryOverVeth()
{
    // The window lives on side A for the whole test: adapters are listed and
    // the capture socket is opened in the namespace of the calling thread.
    NetnsPair::Scope InA = FNet->Enter(NetnsPair::A);
    QVERIFY(InA.IsEntered());
    QVERIFY(StartSimulator());

    // GIVEN an INI file naming side A's adapter by its description
    QString Description;
    {
        TZniffer Lister;
        const int Index = Lister.AdapterNames().indexOf(FNet->Interface(NetnsPair::A));
        QVERIFY2(Index >= 0, qPrintable(Lister.LastError()));
        Description = Lister.AdapterDescriptions().at(Index);
    }
    IniPath = FDir.filePath(QStringLiteral("zorv17mac.ini"));
    {
        TIniFile Ini(IniPath);
        Ini.WriteString(QStringLiteral("ZORV"), QStringLiteral("Adapter"), Description);
        Ini.WriteInteger(QStringLiteral("ZORV"), QStringLiteral("Pooling"), 1000);
    }
    Settings = {};
    LoadSettings();
    FWindow = new TfMain;
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.data()));
    QCOMPARE(Engine->SelectedAdapterDescription(), Description);

    // WHEN "Проверка" is pressed
    Action("acf")->trigger();
    QVERIFY2(Engine->Active(), qPrintable(FMessages.join(QLatin1Char('\n'))));
    // THEN the simulated devices are listed, answering
    auto *Grid = FWindow->findChild<TVirtualGrid *>();
    QTRY_COMPARE(Grid->RootNodeCount(), Devices);
    QTRY_COMPARE(Panel(2), QStringLiteral("Tx - 1, Rx - %1").arg(Devices));
    const QByteArray Mac = FNet->Mac(NetnsPair::A);
    QCOMPARE(Panel(0), QString::fromLatin1(Mac.toHex(' ').toUpper()));
    QCOMPARE(Panel(1), FNet->Address(NetnsPair::A));
    QStringList Macs;
    for (int Node = 0; Node < Devices; ++Node) {
        Macs.append(Cell(Node, 1));
        QCOMPARE(Cell(Node, 2), QStringLiteral("10.17.0.%1").arg(Node + 1));
        QCOMPARE(Cell(Node, 3), QStringLiteral("SIM 1.0"));
        QCOMPARE(Icon(Node), 0);
    }
    Macs.sort();
    QCOMPARE(Macs, QStringList({"02 5A 4F 52 56 00", "02 5A 4F 52 56 01", "02 5A 4F 52 56 02"}));

    // WHEN the devices fall silent, THEN they turn late, then missing, then go
    StopSimulator();
    QTRY_COMPARE_WITH_TIMEOUT(Icon(0), 1, DropTimeout);
    QCOMPARE(Grid->RootNodeCount(), Devices);
    QTRY_COMPARE_WITH_TIMEOUT(Icon(0), 2, DropTimeout);
    QCOMPARE(Grid->RootNodeCount(), Devices);
    TRowLine Row;
    QVERIFY(FWindow->RowAt(0, Row));
    QVERIFY(Row.Age <= 30);
    QTRY_COMPARE_WITH_TIMEOUT(Grid->RootNodeCount(), 0, DropTimeout);

    // GIVEN "Сбрасывать" down, the same devices stay however long they are silent
    QVERIFY(StartSimulator());
    Action("acf")->trigger();
    QTRY_COMPARE(Grid->RootNodeCount(), Devices);
    Action("acd")->trigger();
    QVERIFY(Action("acd")->isChecked());
    StopSimulator();
    QTRY_VERIFY_WITH_TIMEOUT(FWindow->RowAt(0, Row) && Row.Age > 31, DropTimeout);
    QCOMPARE(Grid->RootNodeCount(), Devices);
    QCOMPARE(Icon(0), 2);
    QVERIFY(FMessages.isEmpty());

    // WHEN the window is closed, THEN the one INI file holds all three sections
    Action("acx")->trigger();
    QTRY_VERIFY(FWindow.isNull());
    QVERIFY2(FMessages.isEmpty(), qPrintable(FMessages.join(QLatin1Char('\n'))));
    const TIniFile Ini(IniPath);
    QStringList Sections = Ini.ReadSections();
    Sections.sort();
    QCOMPARE(Sections, QStringList({"GRID", "MAIN", "ZORV"}));
    QCOMPARE(Ini.ReadSection(QStringLiteral("ZORV")), QStringList({"Adapter", "Pooling"}));
    const QStringList Placement = Ini.ReadSection(QStringLiteral("MAIN"));
    for (const char *Key : {"Flags", "ShowCmd", "PixPerInch", "PosMinMax", "PosNorm", "Visible"})
        QVERIFY2(Placement.contains(QLatin1String(Key)), Key);
    QCOMPARE(Ini.ReadSection(QStringLiteral("GRID")), QStringList({"P1", "P2", "P3"}));
}

int main(int argc, char **argv)
{
    TApplication App(argc, argv);
    tst_zorv17mac Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_zorv17mac.moc"
