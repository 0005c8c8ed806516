/*
 * Builds the main window from its form resource, binds each action, timer, grid and status-bar
 * event to a TfMain handler, and runs discovery through the shared Engine. Requests go out from
 * SendRequest on the UI thread. Replies arrive in FrameReceived on the reader thread, which only
 * counts them and updates FRows under FLock, then hands display work back through HandOver, so
 * SyncRows and ShowPendingCounters run later on the UI thread. The grid pulls each cell's text and
 * state icon by copying one row out of FRows.
 */
#include "app/fMain.h"

#include "app/ActionList.h"
#include "app/Settings.h"
#include "app/Timer.h"
#include "capture/Zniffer.h"
#include "grid/LumoVirtualGrid.h"
#include "persist/LmPlacemnt.h"
#include "persist/LmStatus.h"
#include "persist/PersistClasses.h"
#include "platform/Application.h"
#include "platform/FormResource.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMutexLocker>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pictures of img the periodic-discovery action switches between.
constexpr int ImagePeriodicOff = 3;
constexpr int ImagePeriodicOn = 2;
// Capture parameters: a reply fits in 68 bytes, and the reader looks for its
// end request every 100 ms.
constexpr int CaptureSnapLen = 68;
constexpr int CaptureTimeout = 100;

enum TColumn { ColState = 0, ColMAC = 1, ColIP = 2, ColVersion = 3 };
enum TStateIcon { IconAnswers = 0, IconLate = 1, IconMissing = 2 };
enum TPanel { PanelMAC = 0, PanelIP = 1, PanelCounters = 2 };

QString Text(const std::string &Utf8)
{
    return QString::fromStdString(Utf8);
}

} // namespace

std::function<void(QWidget *Owner, const QString &Text)> TfMain::ShowMessage =
    [](QWidget *Owner, const QString &Text) {
        QMessageBox::critical(Owner, QGuiApplication::applicationDisplayName(), Text);
    };

void RegisterMainFormClasses()
{
    RegisterActionClasses();
    RegisterPersistClasses();
    TFormClasses::Register<TTimer>();
    TFormClasses::Register<TVirtualGrid>();
}

TfMain::TfMain(QWidget *Parent)
    : QMainWindow(Parent)
{
    TFormReader::ReadResource(this, QStringLiteral(":/forms/fMain.json"));
    // The code below dereferences these pointers without checking them, so every name looked up
    // here has to exist in fMain.json.
    Imgv = FindComponent<TImageList>(this, QStringLiteral("Imgv"));
    ac = FindComponent<TActionList>(this, QStringLiteral("ac"));
    acx = FindComponent<TAction>(this, QStringLiteral("acx"));
    acs = FindComponent<TAction>(this, QStringLiteral("acs"));
    acf = FindComponent<TAction>(this, QStringLiteral("acf"));
    act = FindComponent<TAction>(this, QStringLiteral("act"));
    acn = FindComponent<TAction>(this, QStringLiteral("acn"));
    acc = FindComponent<TAction>(this, QStringLiteral("acc"));
    acd = FindComponent<TAction>(this, QStringLiteral("acd"));
    vg = FindComponent<TVirtualGrid>(this, QStringLiteral("vg"));
    esb = FindComponent<TExStatusBar>(this, QStringLiteral("esb"));
    tm = FindComponent<TTimer>(this, QStringLiteral("tm"));
    tt = FindComponent<TTimer>(this, QStringLiteral("tt"));
    fst = FindComponent<TFormStorage>(this, QStringLiteral("fst"));

    // The grid fills the window between the tool bar and the status bar.
    auto *Client = new QWidget(this);
    auto *Layout = new QVBoxLayout(Client);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    // takeCentralWidget gives back the form's central widget without deleting it, so it can be
    // re-parented into Client above esb.
    Layout->addWidget(takeCentralWidget());
    Layout->addWidget(esb);
    setCentralWidget(Client);

    // The tool bar is as high as the form declares it (40): its buttons of 38
    // with a pixel above and below, side by side as in a flat tool bar; the
    // style's own margins would make it taller or clip the buttons.
    auto *Bar = FindComponent<QToolBar>(this, QStringLiteral("tb"));
    Bar->layout()->setContentsMargins(1, 1, 1, 1);
    Bar->layout()->setSpacing(0);

    // setDefaultAction makes each tool button follow its action's icon and enabled state, so
    // acUpdate only has to set the actions.
    const std::pair<const char *, TAction *> Buttons[] = {{"bt5", acx}, {"tb1", acs}, {"tb7", acd}, {"tb6", acc},
                                                         {"tb2", acf}, {"tb3", act}, {"tb4", acn}};
    for (const auto &[Name, Action] : Buttons)
        FindComponent<QToolButton>(this, QLatin1String(Name))->setDefaultAction(Action);

    QList<QIcon> States;
    for (int I = 0; I < Imgv->Count(); ++I)
        States.append(Imgv->Icon(I));
    vg->SetImages(States);

    Bind(acx, &TfMain::acxExecute);
    Bind(acs, &TfMain::acsExecute);
    Bind(acf, &TfMain::acfExecute);
    Bind(act, &TfMain::actExecute);
    Bind(acn, &TfMain::acnExecute);
    Bind(acc, &TfMain::accExecute);
    Bind(acd, &TfMain::acdExecute);
    // Every handler reached from a signal or callback goes through Guarded, so an exception ends
    // up at the application's error handling instead of unwinding into Qt's event loop.
    ac->OnUpdate = [this] { Guarded(&TfMain::acUpdate); };
    tm->OnTimer = [this] { Guarded(&TfMain::tmTimer); };
    tt->OnTimer = [this] { Guarded(&TfMain::ttTimer); };
    esb->OnDblClick = [this](QObject *) { Guarded(&TfMain::esbDblClick); };
    vg->OnGetCellText = [this](TVirtualGrid *Sender, int Node, int Column, int RowIndex, QString &Text) {
        vgGetCellText(Sender, Node, Column, RowIndex, Text);
    };
    vg->OnGetImageIndex = [this](TVirtualGrid *Sender, int Node, LmVT::TVTImageKind Kind, int Column,
                                 bool &Ghosted, int &ImageIndex) {
        vgGetImageIndex(Sender, Node, Kind, Column, Ghosted, ImageIndex);
    };
    fst->OnGetIniFileName = [this](QObject *Sender, QString &FileName) { fstGetIniFileName(Sender, FileName); };
    // Messages reach apsException through this handler until the destructor clears it again.
    if (TApplication *App = TApplication::Instance())
        App->SetErrorHandler([this](const QString &Message) { apsException(Message); });

    FormCreate();
}

TfMain::~TfMain()
{
    // No frame may reach the window while it is being taken apart.
    if (Engine) {
        Engine->Stop();
        Engine->OnFrame = nullptr;
    }
    if (TApplication *App = TApplication::Instance())
        App->SetErrorHandler({});
    // The table is freed under FLock, so no other holder of the lock is using it at that moment.
    QMutexLocker Lock(&FLock);
    FRows.reset();
}

void TfMain::FormCreate()
{
    FRows = std::make_unique<TRowLines>();
    FRows->OnChange = [this](TRowLines *Sender, PRowLine Row, int Action) { RowsChanged(Sender, Row, Action); };

    Engine = std::make_unique<TZniffer>();
    Engine->OnFrame = [this](const uint8_t *Frame, uint16_t Length, uint32_t Captured) {
        FrameReceived(Frame, Length, Captured);
    };

    // Without a usable adapter the user is asked before the window appears.
    if (Settings.Adapter.isEmpty() || IndexOfAdapter(Settings.Adapter) < 0)
        ExecuteSetup(nullptr);
    Engine->SelectAdapterByDescription(Settings.Adapter);
    // Pooling is used as it was read; a value of 0 or less leaves TTimer enabled but silent.
    tm->SetInterval(Settings.Pooling);
    ReadAdapterMAC();
    ResetCounters();
    ShowAdapterInfo();
    vg->SetDefaultNodeHeight(32);
    vg->SetIniFileName(IniPath);
    vg->LoadLayout();
}

void TfMain::closeEvent(QCloseEvent *Event)
{
    FormClose();
    QMainWindow::closeEvent(Event);
}

void TfMain::FormClose()
{
    // Set when the window closes, so Qt deletes it once closing is done; the destructor then stops
    // capture.
    setAttribute(Qt::WA_DeleteOnClose);
    vg->SaveLayout();
}

void TfMain::fstGetIniFileName(QObject *, QString &FileName)
{
    FileName = IniPath;
}

void TfMain::Guarded(void (TfMain::*Handler)())
{
    try {
        (this->*Handler)();
    } catch (...) {
        TApplication::HandleException(std::current_exception());
    }
}

void TfMain::Bind(TAction *Action, void (TfMain::*Handler)())
{
    connect(Action, &QAction::triggered, this, [this, Handler] { Guarded(Handler); });
}

void TfMain::HandOver(std::atomic<bool> &Dirty, void (TfMain::*Work)())
{
    // exchange returns the old value, so only the caller that turns the flag from false to true
    // posts a call. Later callers see true and return until Work clears the flag. For example,
    // 1000 frames arriving before the UI thread runs give a single ShowPendingCounters call.
    if (Dirty.exchange(true, std::memory_order_acq_rel))
        return;
    // A queued call runs Work on this object's thread, the UI thread, whichever thread called
    // HandOver.
    QMetaObject::invokeMethod(this, Work, Qt::QueuedConnection);
}

void TfMain::ReadAdapterMAC()
{
    TMACAddress Mac{};
    // Read into a local first, so that the engine call happens outside FLock.
    Engine->GetAdapterMAC(Mac.data());
    QMutexLocker Lock(&FLock);
    FMAC = Mac;
}

int TfMain::RowCount() const
{
    QMutexLocker Lock(&FLock);
    return FRows ? FRows->Count() : 0;
}

bool TfMain::RowAt(int Position, TRowLine &Row) const
{
    QMutexLocker Lock(&FLock);
    if (!FRows || Position < 0 || Position >= FRows->Count())
        return false;
    // The row is copied out under FLock, so the caller keeps a stable copy even if the reader
    // thread changes or removes that row afterwards.
    Row = *FRows->Rows(Position);
    return true;
}

void TfMain::StartCapture()
{
    // Returns at once when there is no engine or capture already runs, so every SendRequest can
    // call it.
    if (!Engine || Engine->Active())
        return;
    Engine->SelectAdapterByDescription(Settings.Adapter);
    if (!Engine->Start(CaptureSnapLen, CaptureTimeout))
        throw EAppError(Engine->LastError());
    // The MAC is read again after Start. FMAC is what requests carry and what FrameReceived checks
    // replies against.
    ShowAdapterInfo();
    ReadAdapterMAC();
}

void TfMain::StopCapture()
{
    // With no engine there is nothing to stop, but the counters panel is still cleared.
    if (Engine && !Engine->Stop())
        throw EAppError(Engine->LastError());
    // The reader has ended: a count it handed over but that was not shown yet
    // must not bring the counters back after the panel was cleared.
    FCountersDirty.store(false, std::memory_order_release);
    esb->SetPanelText(PanelCounters, QString());
}

void TfMain::SendRequest()
{
    StartCapture();
    if (!Engine)
        return;
    TMACAddress Mac;
    {
        QMutexLocker Lock(&FLock);
        // Copied under FLock and used after the lock is released, so BuildRequest and SendFrame
        // run without the lock.
        Mac = FMAC;
    }
    uint8_t Buffer[WorkBufferSize] = {};
    const uint32_t Length = BuildRequest(Mac, Engine->GetAdapterIP(), Buffer);
    // The Tx count grows only when the engine reports that the frame was sent.
    if (Engine->SendFrame(Buffer, int(Length))) {
        ++FTxCount;
        ShowCounters();
    }
}

void TfMain::FrameReceived(const uint8_t *Frame, uint16_t Length, uint32_t Captured)
{
    TMACAddress Own;
    {
        QMutexLocker Lock(&FLock);
        Own = FMAC;
    }
    TDiscoveryReply Reply;
    const TFrameCheck Check = CheckFrame(Frame, Captured, Length, Own, &Reply);
    // Ignored frames are not counted at all. Every other frame counts as received, and only
    // Decoded frames also add or refresh a row.
    if (Check == TFrameCheck::Ignored)
        return;
    FRxCount.fetch_add(1, std::memory_order_relaxed);
    HandOver(FCountersDirty, &TfMain::ShowPendingCounters);
    if (Check == TFrameCheck::Decoded) {
        QMutexLocker Lock(&FLock);
        // AddOrUpdate may fire OnChange while the lock is held; RowsChanged only queues SyncRows.
        FRows->AddOrUpdate(Reply.MAC, Reply.VersionText(), Reply.IP);
    }
}

void TfMain::RowsChanged(TRowLines *, PRowLine, int)
{
    HandOver(FRowsDirty, &TfMain::SyncRows);
}

void TfMain::SyncRows()
{
    // Cleared before the count is read, so a row change that arrives while the grid updates queues
    // a fresh SyncRows instead of being lost.
    FRowsDirty.store(false, std::memory_order_release);
    const int Count = RowCount();
    // A new count resizes the grid. An equal count can still hide refreshed or aged rows, so the
    // whole grid is repainted.
    if (vg->RootNodeCount() != Count)
        vg->SetRootNodeCount(Count);
    else
        vg->InvalidateAll();
}

void TfMain::ShowPendingCounters()
{
    // Shows the counters only if the flag was still set. After StopCapture has cleared it, the
    // queued call does nothing.
    if (FCountersDirty.exchange(false, std::memory_order_acq_rel))
        ShowCounters();
}

void TfMain::ShowAdapterInfo()
{
    TMACAddress Mac{};
    uint32_t Ip = 0;
    if (Engine) {
        Engine->GetAdapterMAC(Mac.data());
        Ip = Engine->GetAdapterIP();
    }
    esb->SetPanelText(PanelMAC, Text(MACToStr(Mac)));
    esb->SetPanelText(PanelIP, Text(IPToStr(Ip)));
    esb->SetPanelText(PanelCounters, QStringLiteral("..."));
}

void TfMain::ShowCounters()
{
    // For example, 3 requests sent and 5 frames counted show as "Tx - 3, Rx - 5".
    esb->SetPanelText(PanelCounters, QStringLiteral("Tx - %1, Rx - %2").arg(FTxCount).arg(RxCount()));
}

void TfMain::ResetCounters()
{
    FTxCount = 0;
    FRxCount.store(0, std::memory_order_relaxed);
    ShowCounters();
}

void TfMain::acfExecute()
{
    SendRequest();
}

void TfMain::actExecute()
{
    // tm's Enabled state is the periodic-discovery state. If StartCapture throws, the timer stays
    // off and the image is unchanged.
    if (tm->Enabled()) {
        tm->SetEnabled(false);
        act->SetImageIndex(ImagePeriodicOff);
        return;
    }
    StartCapture();
    tm->SetEnabled(true);
    act->SetImageIndex(ImagePeriodicOn);
}

void TfMain::tmTimer()
{
    // A tick sends a request only while an adapter is selected and capture is active.
    if (Engine && Engine->AdapterIndex() >= 0 && Engine->Active()) {
        SendRequest();
        return;
    }
    // Capture ended ("Стоп", or the reader stopped by itself): periodic
    // discovery ends with it.
    tm->SetEnabled(false);
    act->SetImageIndex(ImagePeriodicOff);
}

void TfMain::acnExecute()
{
    StopCapture();
}

void TfMain::acsExecute()
{
    // Capture and periodic discovery stop before the dialog opens, since a new adapter may be
    // chosen. Afterwards the counters restart from zero and tm takes the new period.
    StopCapture();
    tm->SetEnabled(false);
    act->SetImageIndex(ImagePeriodicOff);
    // The next idle update enables them again as the new settings allow.
    acf->setEnabled(false);
    act->setEnabled(false);
    acn->setEnabled(false);
    ExecuteSetup(this);
    ResetCounters();
    tm->SetInterval(Settings.Pooling);
    ShowAdapterInfo();
    ReadAdapterMAC();
}

void TfMain::accExecute()
{
    {
        QMutexLocker Lock(&FLock);
        FRows->Clear();
    }
    // Called directly so the grid empties at once. A SyncRows queued by the clear runs later and
    // finds the same count.
    SyncRows();
    ResetCounters();
}

void TfMain::acdExecute()
{
    // A checkable action has flipped its state before its handler runs.
    const bool Keep = acd->isChecked();
    QMutexLocker Lock(&FLock);
    // Set under FLock, because FRows is also used on the reader thread.
    FRows->AutoDelete = !Keep;
}

void TfMain::acxExecute()
{
    close();
}

void TfMain::esbDblClick()
{
    ResetCounters();
}

void TfMain::acUpdate()
{
    // act needs a selected adapter. acf is enabled only while periodic discovery is off, acn only
    // while capture runs, and acc only while there are rows.
    act->setEnabled(Engine && Engine->AdapterIndex() >= 0);
    acf->setEnabled(act->isEnabled() && !tm->Enabled());
    acn->setEnabled(Engine && Engine->Active());
    acc->setEnabled(RowCount() > 0);
}

void TfMain::ttTimer()
{
    // Rows age only while capture runs, so stopping capture freezes each row's state icon.
    if (!Engine || !Engine->Active())
        return;
    {
        QMutexLocker Lock(&FLock);
        if (FRows->Count() == 0)
            return;
        FRows->AgeRows();
    }
    // The grid is refreshed only after FLock has been released.
    SyncRows();
}

void TfMain::vgGetCellText(TVirtualGrid *, int Node, int Column, int, QString &CellText)
{
    TRowLine Row;
    // A row that went away between the grid's count and this call leaves the text untouched.
    if (!RowAt(Node, Row))
        return;
    switch (Column) {
    case ColMAC:
        CellText = Text(MACToStr(Row.MAC));
        break;
    case ColIP:
        CellText = Text(IPToStr(Row.IP));
        break;
    case ColVersion:
        CellText = Text(VersionToUtf8(Row.VersionText()));
        break;
    default:
        break;
    }
}

void TfMain::vgGetImageIndex(TVirtualGrid *, int Node, LmVT::TVTImageKind, int Column, bool &, int &ImageIndex)
{
    TRowLine Row;
    if (Column != ColState || !RowAt(Node, Row))
        return;
    // Limits in ageing ticks that grow with the polling period: a row is late
    // after two missed periods and missing after five.
    const int Periods = Settings.Pooling / std::max(1, tt->Interval());
    if (Row.Age > 5 * (Periods + 1))
        ImageIndex = IconMissing;
    else if (Row.Age > 2 * (Periods + 1))
        ImageIndex = IconLate;
    else
        ImageIndex = IconAnswers;
}

void TfMain::apsException(const QString &Message)
{
    // The message is shown through ShowMessage after a fixed heading.
    ShowMessage(this, QStringLiteral("Ошибка выполнения программы: %1").arg(Message));
}
