/*
 * Drives the real main window TfMain against the scripted fake driver: its layout, actions and
 * tool bar, adapter handling at startup, single and periodic discovery, counting of received
 * frames, ageing and dropping of rows, and saving on close. Before each test, init builds a fresh
 * fixture with adapter eth1 stored and a 1000 ms period. After each test, cleanup deletes the
 * window and then the fixture, in that order. Frames reach the window through Deliver, which packs
 * them as capture records and waits for the driver to hand them out; results are then polled with
 * QTRY. ShowMessage is replaced once, so messages collect in FMessages instead of opening boxes.
 */
#include "app/ActionList.h"
#include "app/Settings.h"
#include "app/Timer.h"
#include "app/fMain.h"
#include "capture/Zniffer.h"
#include "grid/LumoVirtualGrid.h"
#include "persist/LmPlacemnt.h"
#include "persist/LmStatus.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "tests/app/AppFixture.h"

#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The two devices differ only in their last byte, so their replies make two separate rows.
constexpr TMACAddress DeviceA = {0x00, 0x50, 0xC2, 0x11, 0x22, 0x33};
constexpr TMACAddress DeviceB = {0x00, 0x50, 0xC2, 0x11, 0x22, 0x44};
// 192.168.1.20
constexpr uint32_t DeviceIp = 0x1401A8C0;

// Builds a reply from Device to the fixture's adapter MAC, carrying DeviceIp and Version, and
// keeps only the Length bytes that BuildReply reports.
std::vector<uint8_t> Reply(const TMACAddress &Device, const char *Version)
{
    TMACAddress Own;
    std::copy(std::begin(FakeMac), std::end(FakeMac), Own.begin());
    uint8_t Buffer[ReplyFrameSize];
    const uint32_t Length = BuildReply(Own, Device, DeviceIp, Version, Buffer, sizeof Buffer);
    return {Buffer, Buffer + Length};
}

// Our EtherType addressed to us with a foreign magic: counted, never decoded.
std::vector<uint8_t> CountedOnly()
{
    std::vector<uint8_t> Frame = Reply(DeviceA, "x");
    // Byte 14 is the first byte after the 14-byte Ethernet header.
    Frame[14] = 0x00;
    return Frame;
}

std::vector<uint8_t> Broadcast()
{
    std::vector<uint8_t> Frame = Reply(DeviceA, "x");
    // The destination MAC becomes all-FF, so the frame is no longer addressed to the adapter;
    // framesCounted expects it to be neither counted nor listed.
    std::fill(Frame.begin(), Frame.begin() + 6, 0xFF);
    return Frame;
}

} // namespace

class tst_fMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void actions_data();
    void actions();
    void toolBar();
    void gridColumns();

    void startUpShowsAdapterInfo();
    void startUpWithoutAdapterAsksFirst();
    void noAdapterAtAll();

    void enableRules();
    void singleCheckCountsAndLists();
    void framesCounted_data();
    void framesCounted();
    void startFailureIsShown_data();
    void startFailureIsShown();
    void periodicDiscoverySends();
    void stopWhilePeriodic();
    void stateIcons_data();
    void stateIcons();
    void silentRowsDropped_data();
    void silentRowsDropped();
    void noAgeingWhileStopped();
    void clearList();
    void doubleClickResetsCounters();
    void settingsAction();
    void closingSavesLayoutAndPlacement();
    void destructionStopsCapture();

private:
    // The window as the program makes it; null when it could not be made.
    TfMain *CreateWindow();
    // Queues Records for the reader and waits until the driver handed them out.
    bool Deliver(const std::vector<std::vector<uint8_t>> &Frames);
    // Starts capture with one request; true when it runs.
    bool Check();
    // Finds a child of the window by object name. It returns null when there is none, and most
    // callers use the result directly.
    template <class T> T *Part(const char *Name) { return FWindow->findChild<T *>(QLatin1String(Name)); }
    // Runs a real event loop for a moment: it waits for events, so the
    // application goes idle (QTest's waiting never does).
    static void RunEventLoop()
    {
        // Quits after 50 ms of a genuine exec(), so idle-time work such as the action update rules
        // gets a chance to run.
        QEventLoop Loop;
        QTimer::singleShot(50, &Loop, &QEventLoop::quit);
        Loop.exec();
    }
    // Text of status panel Index. The tests read panel 0 as the adapter MAC, panel 1 as its IP,
    // and panel 2 as the Tx/Rx counters.
    QString Panel(int Index) { return Part<TExStatusBar>("esb")->PanelText(Index); }

    std::unique_ptr<TAppFixture> FFixture;
    // A QPointer, so it becomes null when the window frees itself on close, as in
    // closingSavesLayoutAndPlacement.
    QPointer<TfMain> FWindow;
    QStringList FMessages;
};

void tst_fMain::initTestCase()
{
    // Done once per run. The lambda captures this, which stays valid because the test object lives
    // in main for the whole qExec.
    RegisterMainFormClasses();
    TfMain::ShowMessage = [this](QWidget *, const QString &Text) { FMessages.append(Text); };
}

void tst_fMain::init()
{
    FMessages.clear();
    FFixture = std::make_unique<TAppFixture>();
    QVERIFY(FFixture->Prepare());
    // With eth1 stored, the window selects adapter 1 at startup without asking first.
    Settings = {FakeDescriptions.at(1), 1000};
}

void tst_fMain::cleanup()
{
    // data() is null if the window already freed itself, and deleting null does nothing.
    delete FWindow.data();
    FFixture.reset();
}

TfMain *tst_fMain::CreateWindow()
{
    FWindow = new TfMain;
    return FWindow.data();
}

bool tst_fMain::Deliver(const std::vector<std::vector<uint8_t>> &Frames)
{
    std::vector<uint8_t> Records;
    for (const auto &Frame : Frames) {
        const std::vector<uint8_t> Record = FrameRecord(Frame);
        Records.insert(Records.end(), Record.begin(), Record.end());
    }
    // Every record goes into one receive buffer. The wait ends when the driver's Receives queue is
    // empty, and returns false if qWaitFor times out first.
    FFixture->Driver->QueueReceive(Records);
    return QTest::qWaitFor([this] { return FFixture->Driver->Read([](const TFakeScript &S) { return S.Receives.empty(); }); });
}

bool tst_fMain::Check()
{
    // True only if an engine exists and capture is active after the trigger. A failed open leaves
    // it inactive.
    Part<TAction>("acf")->trigger();
    return Engine && Engine->Active();
}

void tst_fMain::form()
{
    TfMain *Window = CreateWindow();
    QCOMPARE(Window->objectName(), QStringLiteral("fMain"));
    QCOMPARE(Window->windowTitle(), QStringLiteral("ZORV 17 MAC view"));
    // Fixed form geometry and font. The layout checks below use the 281-pixel height and the
    // 19-pixel status bar.
    QCOMPARE(Window->geometry(), QRect(424, 241, 513, 281));
    QCOMPARE(Window->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(Window->font().pointSize(), 8);

    auto *Ageing = Part<TTimer>("tt");
    QVERIFY(Ageing->Enabled());
    QCOMPARE(Ageing->Interval(), 300);
    auto *Periodic = Part<TTimer>("tm");
    QVERIFY(!Periodic->Enabled());
    QCOMPARE(Periodic->Interval(), 1000);

    auto *Bar = Part<TExStatusBar>("esb");
    QCOMPARE(Bar->height(), 19);
    QCOMPARE(Bar->PanelCount(), 3);
    const QList<int> Widths = {94, 96, 50};
    const QList<Qt::Alignment> Alignments = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};
    for (int I = 0; I < 3; ++I) {
        QCOMPARE(Bar->Panels()->Items(I)->Width(), Widths.at(I));
        QCOMPARE(Bar->Panels()->Items(I)->Alignment() & Qt::AlignHorizontal_Mask, Alignments.at(I));
    }
    // The last panel takes the rest of the bar, which spans the window.
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window));
    QCOMPARE(Bar->width(), Window->width());
    // Tool bar on top, 40 high with its buttons whole inside; the grid fills
    // the rest down to the status bar at the bottom.
    auto *Tools = Part<QToolBar>("tb");
    QCOMPARE(Tools->geometry(), QRect(0, 0, 513, 40));
    auto *First = Part<QToolButton>("bt5");
    QVERIFY(Tools->rect().contains(First->geometry()));
    auto *Grid = Part<TVirtualGrid>("vg");
    QCOMPARE(Grid->mapTo(Window, QPoint()).y(), 40);
    // The grid takes what is left between the tool bar and the status bar: 281 - 40 - 19 = 222.
    QCOMPARE(Grid->height(), 281 - 40 - 19);
    QCOMPARE(Bar->mapTo(Window, QPoint()).y(), 281 - 19);
    QCOMPARE(Bar->PanelRect(2).right(), Bar->rect().right());

    auto *Storage = Part<TFormStorage>("fst");
    QCOMPARE(Storage->IniSection(), QStringLiteral("MAIN"));
    QVERIFY(Storage->StoredProps().isEmpty());
    // The form storage writes to the same INI file as the settings unit.
    QCOMPARE(Storage->IniFileName(), IniPath);
}

void tst_fMain::actions_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Caption");
    QTest::addColumn<QString>("Hint");
    QTest::addColumn<int>("Image");
    // Image is the action's index into the image list, and every action must also have a non-null
    // icon. "act" shows 3 here and switches to 2 while periodic discovery runs.
    QTest::newRow("acx") << "acx" << "Выход" << "Завершение работы программы" << 8;
    QTest::newRow("acs") << "acs" << "Настройки" << "Настройки программы" << 0;
    QTest::newRow("acf") << "acf" << "Проверка" << "Послать единичный запрос обнаружения устройств ZORV" << 1;
    QTest::newRow("act") << "act" << "Автопроверка" << "Посылать по таймауту запрос обнаружения устройств ZORV" << 3;
    QTest::newRow("acn") << "acn" << "Стоп" << "Остановить слежение за устройствами ZORV" << 4;
    QTest::newRow("acc") << "acc" << "Очистить" << "Очистить список обнаруженных устройств" << 6;
    QTest::newRow("acd") << "acd" << "Сбрасывать" << "Не очищать список устройств по не ответу" << 7;
}

void tst_fMain::actions()
{
    QFETCH(QString, Name);
    QFETCH(QString, Caption);
    QFETCH(QString, Hint);
    QFETCH(int, Image);
    CreateWindow();
    auto *Action = FWindow->findChild<TAction *>(Name);
    QVERIFY(Action);
    QCOMPARE(Action->text(), Caption);
    QCOMPARE(Action->toolTip(), Hint);
    QCOMPARE(Action->ImageIndex(), Image);
    QVERIFY(!Action->icon().isNull());
    // Only "Сбрасывать" has two states.
    QCOMPARE(Action->isCheckable(), Name == QLatin1String("acd"));
    QVERIFY(!Action->isChecked());
}

void tst_fMain::toolBar()
{
    CreateWindow();
    auto *Bar = Part<QToolBar>("tb");
    QVERIFY(Bar);
    // Order collects the object names of the tool bar's widgets from left to right. Tool buttons
    // must be 39x38, icon-only, and carry their action's hint; any other widget is an 8-pixel-wide
    // separator.
    QCOMPARE(Bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QStringList Order;
    for (QAction *Item : Bar->actions()) {
        QWidget *Widget = Bar->widgetForAction(Item);
        QVERIFY(Widget);
        Order.append(Widget->objectName());
        if (auto *Button = qobject_cast<QToolButton *>(Widget)) {
            QCOMPARE(Button->size(), QSize(39, 38));
            QCOMPARE(Button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QVERIFY(Button->defaultAction());
            QCOMPARE(Button->toolTip(), Button->defaultAction()->toolTip());
        } else {
            QCOMPARE(Widget->width(), 8);
        }
    }
    QCOMPARE(Order, QStringList({"bt5", "tbs2", "tb1", "tb7", "tb6", "tbs1", "tb2", "tb3", "tbs3", "tb4"}));
    const QStringList Bound = {"acx", "acs", "acd", "acc", "acf", "act", "acn"};
    const QStringList Buttons = {"bt5", "tb1", "tb7", "tb6", "tb2", "tb3", "tb4"};
    for (int I = 0; I < Buttons.size(); ++I)
        QCOMPARE(FWindow->findChild<QToolButton *>(Buttons.at(I))->defaultAction()->objectName(), Bound.at(I));
    // tb7 is checkable because its action, acd, is the only two-state action.
    QVERIFY(FWindow->findChild<QToolButton *>(QStringLiteral("tb7"))->isCheckable());
}

void tst_fMain::gridColumns()
{
    CreateWindow();
    auto *Grid = Part<TVirtualGrid>("vg");
    QCOMPARE(Grid->IniSection(), QStringLiteral("GRID"));
    QCOMPARE(Grid->IniFileName(), IniPath);
    QCOMPARE(Grid->DefaultNodeHeight(), 32);
    QCOMPARE(Grid->Images().size(), 3);
    QCOMPARE(Grid->font().pointSize(), 16);
    QCOMPARE(Grid->Categories()->Count(), 1);
    QHeaderView *Header = Grid->header();
    QCOMPARE(Header->count(), 4);
    const QStringList Captions = {"Состояние", "MAC Адрес", "IP Адрес", "Версия"};
    const QList<int> Widths = {38, 215, 215, 250};
    for (int I = 0; I < 4; ++I) {
        QCOMPARE(Grid->model()->headerData(I, Qt::Horizontal).toString(), Captions.at(I));
        QCOMPARE(Header->sectionSize(I), Widths.at(I));
        // Options assumes every column item is a TLmPropertyGridItem.
        const LmVT::TVTColumnOptions Options = static_cast<TLmPropertyGridItem *>(Grid->GetPropertyItem(I))->Options();
        // The state column can be neither resized nor dragged; the others can.
        QCOMPARE(Options.testFlag(LmVT::coResizable), I != 0);
        QCOMPARE(Options.testFlag(LmVT::coDraggable), I != 0);
        // Only the Version column (3) may be edited; the other three are read-only.
        QCOMPARE(Grid->GetPropertyItem(I)->Attr().testFlag(LmTypes::paReadOnly), I != 3);
    }
}

void tst_fMain::startUpShowsAdapterInfo()
{
    CreateWindow();
    // The stored adapter is selected, but nothing is open yet.
    QCOMPARE(Engine->AdapterIndex(), 1);
    QVERIFY(!Engine->Active());
    // Until capture opens, panels 0 and 1 show zeros and panel 2 shows the "..." placeholder.
    QCOMPARE(Panel(0), QStringLiteral("00 00 00 00 00 00"));
    QCOMPARE(Panel(1), QStringLiteral("0.0.0.0"));
    QCOMPARE(Panel(2), QStringLiteral("..."));
    QCOMPARE(Part<TVirtualGrid>("vg")->RootNodeCount(), 0);
    QVERIFY(FMessages.isEmpty());
}

void tst_fMain::startUpWithoutAdapterAsksFirst()
{
    // GIVEN a first run: no adapter stored
    Settings = {QString(), 1000};
    bool Asked = false;
    // Building TfMain opens the modal dialog, so this zero-delay callback runs inside that
    // dialog's loop before CreateWindow returns. Asked is true only if the dialog is fSetup.
    QTimer::singleShot(0, this, [&Asked] {
        auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(Dialog);
        Asked = Dialog->objectName() == QLatin1String("fSetup");
        Dialog->findChild<QPushButton *>(QStringLiteral("bc"))->click();
    });
    // WHEN the window is made
    CreateWindow();
    // THEN the dialog came first, and its preselection of the default adapter
    // counts even though it was cancelled
    QVERIFY(Asked);
    // Making the window does not show it.
    QVERIFY(!FWindow->isVisible());
    QCOMPARE(Settings.Adapter, FakeDescriptions.at(0));
    QCOMPARE(Engine->AdapterIndex(), 0);
    // The preselected default adapter was also written to the INI file.
    QCOMPARE(TIniFile(IniPath).ReadString(QStringLiteral("ZORV"), QStringLiteral("Adapter"), {}),
             FakeDescriptions.at(0));
}

void tst_fMain::noAdapterAtAll()
{
    // An empty list makes the driver offer no adapters. The dialog is then closed with close()
    // rather than with a button.
    QVERIFY(FFixture->Prepare(QStringList()));
    Settings = {QString(), 1000};
    QTimer::singleShot(0, this, [] {
        auto *Dialog = QApplication::activeModalWidget();
        QVERIFY(Dialog);
        Dialog->close();
    });
    CreateWindow();
    // acUpdate is called by hand because the enable rules do not run by themselves while the
    // window is hidden, as enableRules shows.
    FWindow->acUpdate();
    QVERIFY(!Part<TAction>("acf")->isEnabled());
    QVERIFY(!Part<TAction>("act")->isEnabled());
    QCOMPARE(Panel(0), QStringLiteral("00 00 00 00 00 00"));
    QCOMPARE(Panel(1), QStringLiteral("0.0.0.0"));
    QCOMPARE(Panel(2), QStringLiteral("..."));
}

void tst_fMain::enableRules()
{
    CreateWindow();
    auto *Check = Part<TAction>("acf");
    auto *Periodic = Part<TAction>("act");
    auto *Stop = Part<TAction>("acn");
    auto *Clear = Part<TAction>("acc");
    // Before capture and with no rows, only "Стоп" and "Очистить" are disabled.
    FWindow->acUpdate();
    QVERIFY(Periodic->isEnabled());
    QVERIFY(Check->isEnabled());
    QVERIFY(!Stop->isEnabled());
    QVERIFY(!Clear->isEnabled());
    QVERIFY(Part<TAction>("acx")->isEnabled() && Part<TAction>("acs")->isEnabled() && Part<TAction>("acd")->isEnabled());

    // "Автопроверка" on: capture runs, "Проверка" is off while it is.
    Periodic->trigger();
    FWindow->acUpdate();
    QVERIFY(Stop->isEnabled());
    QVERIFY(!Check->isEnabled());
    // The periodic action's image shows its state: 2 while it runs, 3 while it is off.
    QCOMPARE(Periodic->ImageIndex(), 2);

    // A row makes "Очистить" available.
    QVERIFY(Deliver({Reply(DeviceA, "V1.2")}));
    QTRY_COMPARE(FWindow->RowCount(), 1);
    FWindow->acUpdate();
    QVERIFY(Clear->isEnabled());

    // The rules run by themselves when the application goes idle, while
    // the window is shown.
    Periodic->trigger();
    // After the second trigger, periodic discovery is off and the image changes at once.
    // "Проверка" still stays disabled until an idle pass runs with the window shown.
    QCOMPARE(Periodic->ImageIndex(), 3);
    RunEventLoop();
    QVERIFY(!Check->isEnabled());
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.data()));
    RunEventLoop();
    QVERIFY(Check->isEnabled());
}

void tst_fMain::singleCheckCountsAndLists()
{
    CreateWindow();
    QVERIFY(Check());
    // The request went out, from the adapter's own addresses.
    QCOMPARE(Panel(2), QStringLiteral("Tx - 1, Rx - 0"));
    QCOMPARE(Panel(0), QStringLiteral("00 1A 2B 3C 4D 5E"));
    QCOMPARE(Panel(1), QStringLiteral("192.168.1.10"));
    const auto Sent = FFixture->Driver->Read([](const TFakeScript &S) { return S.Sent; });
    QCOMPARE(Sent.size(), size_t(1));
    // The request is compared byte for byte, so any change to its layout fails here.
    const std::vector<uint8_t> Request = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1A, 0x2B, 0x3C, 0x4D,
                                          0x5E, 0x03, 0x13, 0x5C, 0xFA, 0x01, 0x00, 0xC0, 0xA8, 0x01, 0x0A};
    QCOMPARE(Sent.front(), Request);

    // Rows appear in delivery order: row 0 is DeviceA and row 1 is DeviceB.
    QVERIFY(Deliver({Reply(DeviceA, "V1.2"), Reply(DeviceB, "V2.0")}));
    QTRY_COMPARE(Panel(2), QStringLiteral("Tx - 1, Rx - 2"));
    auto *Grid = Part<TVirtualGrid>("vg");
    QTRY_COMPARE(Grid->RootNodeCount(), 2);
    QString Text;
    // Columns 1, 2 and 3 give the MAC, IP and version texts, matching the header captions.
    FWindow->vgGetCellText(Grid, 0, 1, 0, Text);
    QCOMPARE(Text, QStringLiteral("00 50 C2 11 22 33"));
    FWindow->vgGetCellText(Grid, 0, 2, 0, Text);
    QCOMPARE(Text, QStringLiteral("192.168.1.20"));
    FWindow->vgGetCellText(Grid, 1, 3, 1, Text);
    QCOMPARE(Text, QStringLiteral("V2.0"));
    // The state column gives no text, so Text keeps its sentinel value. This proves the call
    // leaves it untouched.
    Text = QStringLiteral("unchanged");
    FWindow->vgGetCellText(Grid, 0, 0, 0, Text);
    QCOMPARE(Text, QStringLiteral("unchanged"));
    // Every row starts answering; only the state column has a picture.
    int Image = -1;
    bool Ghosted = false;
    // A fresh row gets state image 0 in column 0. For any other column Image stays at the -1 it
    // was set to.
    FWindow->vgGetImageIndex(Grid, 1, LmVT::ikNormal, 0, Ghosted, Image);
    QCOMPARE(Image, 0);
    Image = -1;
    FWindow->vgGetImageIndex(Grid, 1, LmVT::ikNormal, 1, Ghosted, Image);
    QCOMPARE(Image, -1);

    // A second check counts on without opening again.
    Part<TAction>("acf")->trigger();
    QCOMPARE(Panel(2), QStringLiteral("Tx - 2, Rx - 2"));
    QVERIFY(FMessages.isEmpty());
}

void tst_fMain::framesCounted_data()
{
    QTest::addColumn<int>("Kind");
    QTest::addColumn<int>("Rx");
    QTest::addColumn<int>("Rows");
    // Kind indexes the Frames array below. A reply is counted and listed, a frame with the wrong
    // magic is only counted, and a broadcast is neither.
    QTest::newRow("reply") << 0 << 1 << 1;
    QTest::newRow("counted only") << 1 << 1 << 0;
    QTest::newRow("broadcast ignored") << 2 << 0 << 0;
}

void tst_fMain::framesCounted()
{
    QFETCH(int, Kind);
    QFETCH(int, Rx);
    QFETCH(int, Rows);
    CreateWindow();
    QVERIFY(Check());
    const std::vector<uint8_t> Frames[] = {Reply(DeviceA, "V1"), CountedOnly(), Broadcast()};
    // A reply behind the frame under test shows when the reader got past it.
    QVERIFY(Deliver({Frames[Kind], Reply(DeviceB, "marker")}));
    QTRY_COMPARE(FWindow->RxCount(), Rx + 1);
    QTRY_COMPARE(Panel(2), QStringLiteral("Tx - 1, Rx - %1").arg(Rx + 1));
    QCOMPARE(FWindow->RowCount(), Rows + 1);
}

void tst_fMain::startFailureIsShown_data()
{
    QTest::addColumn<QString>("Action");
    QTest::newRow("Проверка") << "acf";
    QTest::newRow("Автопроверка") << "act";
}

void tst_fMain::startFailureIsShown()
{
    QFETCH(QString, Action);
    CreateWindow();
    // The driver call named in Failing fails, so opening the adapter fails on either action.
    FFixture->Driver->Edit([](TFakeScript &S) { S.Failing.insert("PacketOpenAdapter"); });
    FWindow->findChild<TAction *>(Action)->trigger();
    QVERIFY(!Engine->Active());
    QVERIFY(!Engine->LastError().isEmpty());
    // Exactly one message arrives: the fixed prefix followed by the engine's LastError.
    QCOMPARE(FMessages, QStringList(QStringLiteral("Ошибка выполнения программы: %1").arg(Engine->LastError())));
    // Nothing was sent or counted, and periodic discovery stayed off.
    QCOMPARE(FWindow->TxCount(), 0);
    QCOMPARE(Panel(2), QStringLiteral("..."));
    QVERIFY(!Part<TTimer>("tm")->Enabled());
    QCOMPARE(Part<TAction>("act")->ImageIndex(), 3);
}

void tst_fMain::periodicDiscoverySends()
{
    // A 200 ms period, so three requests fit well inside the 5 s wait below.
    Settings.Pooling = 200;
    CreateWindow();
    Part<TAction>("act")->trigger();
    QVERIFY(Engine->Active());
    // The first request goes out one period later, not at once.
    QCOMPARE(Panel(2), QStringLiteral("..."));
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->TxCount(), 3, 5000);
    QVERIFY(Part<TTimer>("tm")->Enabled());
}

void tst_fMain::stopWhilePeriodic()
{
    CreateWindow();
    auto *Periodic = Part<TTimer>("tm");
    Part<TAction>("act")->trigger();
    QVERIFY(Periodic->Enabled());
    Part<TAction>("acn")->trigger();
    // GIVEN "Стоп" pressed while periodic discovery runs:
    // THEN panel 2 is empty at once, the timer is left for its next tick
    QVERIFY(!Engine->Active());
    QCOMPARE(Panel(2), QString());
    QVERIFY(Periodic->Enabled());
    QCOMPARE(Part<TAction>("act")->ImageIndex(), 2);
    // AND that tick switches periodic discovery off
    FWindow->tmTimer();
    QVERIFY(!Periodic->Enabled());
    QCOMPARE(Part<TAction>("act")->ImageIndex(), 3);
    QCOMPARE(FWindow->TxCount(), 0);
}

void tst_fMain::stateIcons_data()
{
    QTest::addColumn<int>("Pooling");
    QTest::addColumn<int>("Age");
    QTest::addColumn<int>("Icon");
    // The icon thresholds depend on the period. At 200 ms, ages 0-2 give icon 0, 3-5 give 1, and 6
    // or more give 2. At 1000 ms the switches come after 8 and 20, and at 10000 ms after 68 and
    // 170.
    QTest::newRow("200 fresh") << 200 << 0 << 0;
    QTest::newRow("200 at 2") << 200 << 2 << 0;
    QTest::newRow("200 at 3") << 200 << 3 << 1;
    QTest::newRow("200 at 5") << 200 << 5 << 1;
    QTest::newRow("200 at 6") << 200 << 6 << 2;
    QTest::newRow("1000 at 8") << 1000 << 8 << 0;
    QTest::newRow("1000 at 9") << 1000 << 9 << 1;
    QTest::newRow("1000 at 20") << 1000 << 20 << 1;
    QTest::newRow("1000 at 21") << 1000 << 21 << 2;
    QTest::newRow("10000 at 68") << 10000 << 68 << 0;
    QTest::newRow("10000 at 69") << 10000 << 69 << 1;
    QTest::newRow("10000 at 170") << 10000 << 170 << 1;
    QTest::newRow("10000 at 171") << 10000 << 171 << 2;
}

void tst_fMain::stateIcons()
{
    QFETCH(int, Pooling);
    QFETCH(int, Age);
    QFETCH(int, Icon);
    Settings.Pooling = Pooling;
    CreateWindow();
    // Rows must outlive the ages asked for.
    Part<TAction>("acd")->trigger();
    QVERIFY(Check());
    QVERIFY(Deliver({Reply(DeviceA, "V1")}));
    QTRY_COMPARE(FWindow->RowCount(), 1);
    // Each direct ttTimer call raises the age of every row by one while capture is active.
    for (int I = 0; I < Age; ++I)
        FWindow->ttTimer();
    TRowLine Row;
    QVERIFY(FWindow->RowAt(0, Row));
    QCOMPARE(Row.Age, Age);
    int Image = -1;
    bool Ghosted = false;
    // This reads the ikState image; singleCheckCountsAndLists reads the ikNormal one.
    FWindow->vgGetImageIndex(Part<TVirtualGrid>("vg"), 0, LmVT::ikState, 0, Ghosted, Image);
    QCOMPARE(Image, Icon);
}

void tst_fMain::silentRowsDropped_data()
{
    QTest::addColumn<bool>("Keep");
    QTest::newRow("dropping") << false;
    QTest::newRow("Сбрасывать down") << true;
}

void tst_fMain::silentRowsDropped()
{
    QFETCH(bool, Keep);
    CreateWindow();
    if (Keep)
        Part<TAction>("acd")->trigger();
    QCOMPARE(Part<TAction>("acd")->isChecked(), Keep);
    QVERIFY(Check());
    QVERIFY(Deliver({Reply(DeviceA, "V1"), Reply(DeviceB, "V2")}));
    auto *Grid = Part<TVirtualGrid>("vg");
    QTRY_COMPARE(Grid->RootNodeCount(), 2);
    // Thirty ticks without an answer keep both rows. The 31st drops all silent rows unless acd is
    // checked.
    for (int I = 0; I < 30; ++I)
        FWindow->ttTimer();
    QCOMPARE(Grid->RootNodeCount(), 2);
    // The 31st tick without an answer.
    FWindow->ttTimer();
    QCOMPARE(Grid->RootNodeCount(), Keep ? 2 : 0);
    QCOMPARE(FWindow->RowCount(), Keep ? 2 : 0);
}

void tst_fMain::noAgeingWhileStopped()
{
    CreateWindow();
    QVERIFY(Check());
    QVERIFY(Deliver({Reply(DeviceA, "V1")}));
    QTRY_COMPARE(FWindow->RowCount(), 1);
    Part<TAction>("acn")->trigger();
    QVERIFY(!Engine->Active());
    // While capture is stopped, ticks neither age rows nor drop them: after 40 ticks, Age is still
    // 0.
    for (int I = 0; I < 40; ++I)
        FWindow->ttTimer();
    TRowLine Row;
    QVERIFY(FWindow->RowAt(0, Row));
    QCOMPARE(Row.Age, 0);
}

void tst_fMain::clearList()
{
    CreateWindow();
    QVERIFY(Check());
    QVERIFY(Deliver({Reply(DeviceA, "V1"), Reply(DeviceB, "V2")}));
    QTRY_COMPARE(Part<TVirtualGrid>("vg")->RootNodeCount(), 2);
    // Clearing also resets both counters to zero, and "Очистить" becomes disabled once the list is
    // empty.
    Part<TAction>("acc")->trigger();
    QCOMPARE(Part<TVirtualGrid>("vg")->RootNodeCount(), 0);
    QCOMPARE(FWindow->RowCount(), 0);
    QCOMPARE(Panel(2), QStringLiteral("Tx - 0, Rx - 0"));
    FWindow->acUpdate();
    QVERIFY(!Part<TAction>("acc")->isEnabled());
}

void tst_fMain::doubleClickResetsCounters()
{
    CreateWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.data()));
    QVERIFY(Check());
    QVERIFY(Deliver({Reply(DeviceA, "V1")}));
    QTRY_COMPARE(Panel(2), QStringLiteral("Tx - 1, Rx - 1"));
    // mouseDClick hits the centre of the status bar by default.
    QTest::mouseDClick(Part<TExStatusBar>("esb"), Qt::LeftButton);
    QCOMPARE(Panel(2), QStringLiteral("Tx - 0, Rx - 0"));
    // The device list is left alone.
    QCOMPARE(FWindow->RowCount(), 1);
}

void tst_fMain::settingsAction()
{
    CreateWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.data()));
    QVERIFY(Check());
    Part<TAction>("act")->trigger();
    // GIVEN capture and periodic discovery running, WHEN the user opens the
    // settings, steps the period to 300 and cancels
    bool CaptureWasStopped = false;
    // The callback runs inside the dialog's loop, so it sees the engine as "acs" left it just
    // before the dialog opened.
    QTimer::singleShot(0, this, [&CaptureWasStopped] {
        auto *Dialog = QApplication::activeModalWidget();
        QVERIFY(Dialog);
        CaptureWasStopped = !Engine->Active();
        Dialog->findChild<QSpinBox *>(QStringLiteral("sp"))->setValue(300);
        Dialog->findChild<QPushButton *>(QStringLiteral("bc"))->click();
    });
    Part<TAction>("acs")->trigger();
    // THEN capture was stopped first, and the new period is in force
    QVERIFY(CaptureWasStopped);
    // Afterwards periodic discovery is off, the new 300 ms period is in the timer and the file,
    // the panels show placeholders again, and the Tx count from the earlier check is back to 0.
    QVERIFY(!Part<TTimer>("tm")->Enabled());
    QCOMPARE(Part<TAction>("act")->ImageIndex(), 3);
    QCOMPARE(Part<TTimer>("tm")->Interval(), 300);
    QCOMPARE(TIniFile(IniPath).ReadInteger(QStringLiteral("ZORV"), QStringLiteral("Pooling"), 0), 300);
    QCOMPARE(Panel(0), QStringLiteral("00 00 00 00 00 00"));
    QCOMPARE(Panel(2), QStringLiteral("..."));
    QCOMPARE(FWindow->TxCount(), 0);
    // The dialog held the window's actions; they come back at the next idle.
    QVERIFY(!Part<TAction>("acf")->isEnabled());
    RunEventLoop();
    QVERIFY(Part<TAction>("acf")->isEnabled());
}

void tst_fMain::closingSavesLayoutAndPlacement()
{
    CreateWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.data()));
    // "acx" closes the window. The window is freed some time later, not at once, hence QTRY_VERIFY
    // below.
    Part<TAction>("acx")->trigger();
    QVERIFY(!FWindow->isVisible());
    // The closed window frees itself.
    QTRY_VERIFY(FWindow.isNull());
    const TIniFile Ini(IniPath);
    // The grid's layout is stored under the GRID keys P1 to P3, and these exact strings are
    // expected.
    QCOMPARE(Ini.ReadString(QStringLiteral("GRID"), QStringLiteral("P1"), {}), QStringLiteral("00010203"));
    QCOMPARE(Ini.ReadString(QStringLiteral("GRID"), QStringLiteral("P2"), {}), QStringLiteral("1111"));
    QCOMPARE(Ini.ReadString(QStringLiteral("GRID"), QStringLiteral("P3"), {}), QStringLiteral("0038021502150250"));
    // Only the presence of each placement key under MAIN is checked, not its value.
    const QStringList Keys = Ini.ReadSection(QStringLiteral("MAIN"));
    for (const char *Key : {"Flags", "ShowCmd", "PixPerInch", "PosMinMax", "PosNorm", "Visible"})
        QVERIFY2(Keys.contains(QLatin1String(Key)), Key);
}

void tst_fMain::destructionStopsCapture()
{
    CreateWindow();
    QVERIFY(Check());
    // The window's destructor stops capture. FWindow is then null, so cleanup deletes nothing
    // more.
    delete FWindow.data();
    // The engine outlives the window, stopped.
    QVERIFY(Engine);
    QVERIFY(!Engine->Active());
}

int main(int argc, char **argv)
{
    // QTEST_MAIN is not used, so the tests run under TApplication, the program's own application
    // class, which exists before any window is made.
    TApplication App(argc, argv);
    tst_fMain Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_fMain.moc"
