// The main window and the controller of the whole tool: sends discovery
// requests once or periodically, receives every captured frame, keeps the
// device table and the counters, ages the rows and keeps its actions' states.
//
// Threads: everything here runs on the user-interface thread except
// FrameReceived, which the engine calls on its reader thread once per frame.
// FLock guards FRows and FMAC, nothing else; it is never held while the grid
// or any other widget is touched, so a cell painted from inside a grid update
// can take it. FRxCount is atomic. The UI work a frame causes (showing the
// counters, resizing or repainting the grid) is handed to the UI thread
// coalesced: one "dirty" flag per kind, and one queued call posted only when a
// flag goes from clear to set, so a flood of frames costs the UI thread one
// update per pass of its event loop. The reader thread never waits for the UI
// thread, which may itself be waiting in the engine's Stop for the reader.
//
// Ownership: the window owns the device table and its components; the engine
// belongs to the settings unit, which frees it after the window is gone.
#pragma once

#include "discovery/DiscoveryFrames.h"
#include "discovery/RowLines.h"
#include "grid/LumoVTUtilites.h"

#include <QMainWindow>
#include <QMutex>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QCloseEvent;
class TAction;
class TActionList;
class TExStatusBar;
class TFormStorage;
class TImageList;
class TTimer;
class TVirtualGrid;

class TfMain : public QMainWindow
{
    Q_OBJECT

public:
    // Reads the form and runs FormCreate, which may show the setup dialog
    // before the window is first shown.
    Q_INVOKABLE explicit TfMain(QWidget *Parent = nullptr);
    // Stops capture before anything of the window is freed.
    ~TfMain() override;

    // How apsException shows its text: a modal message box in the program;
    // tests put a recorder here.
    static std::function<void(QWidget *Owner, const QString &Text)> ShowMessage;

    // The handlers. Those that fail raise EAppError with the engine's text;
    // bound to the window's parts they hand it to the application's handler.
    void acxExecute();
    void acsExecute();
    void acfExecute();
    void actExecute();
    void acnExecute();
    void accExecute();
    void acdExecute();
    void acUpdate();
    void tmTimer();
    void ttTimer();
    void esbDblClick();
    void apsException(const QString &Message);
    void vgGetCellText(TVirtualGrid *Sender, int Node, int Column, int RowIndex, QString &Text);
    void vgGetImageIndex(TVirtualGrid *Sender, int Node, LmVT::TVTImageKind Kind, int Column, bool &Ghosted,
                         int &ImageIndex);
    void fstGetIniFileName(QObject *Sender, QString &FileName);

    // Reader thread: one captured frame, Captured of its Length bytes present.
    void FrameReceived(const uint8_t *Frame, uint16_t Length, uint32_t Captured);
    // Any thread that changed FRows (it holds FLock).
    void RowsChanged(TRowLines *Sender, PRowLine Row, int Action);

    void SendRequest();
    void StartCapture();
    void StopCapture();
    void ShowAdapterInfo();
    void ShowCounters();
    void ResetCounters();

    int TxCount() const { return FTxCount; }
    int RxCount() const { return FRxCount.load(std::memory_order_relaxed); }
    int RowCount() const;
    // A copy of the row at Position; false when there is none.
    bool RowAt(int Position, TRowLine &Row) const;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void FormCreate();
    void FormClose();
    // Runs a handler; an error it raises goes to the application's handler.
    void Guarded(void (TfMain::*Handler)());
    void Bind(TAction *Action, void (TfMain::*Handler)());
    // Sets Dirty and, when it was clear, queues one call of Work.
    void HandOver(std::atomic<bool> &Dirty, void (TfMain::*Work)());
    // Grid row count in step with FRows, or a repaint when it already is.
    void SyncRows();
    void ShowPendingCounters();
    void ReadAdapterMAC();

    // Components of the form.
    TImageList *Imgv = nullptr;
    TActionList *ac = nullptr;
    TAction *acx = nullptr;
    TAction *acs = nullptr;
    TAction *acf = nullptr;
    TAction *act = nullptr;
    TAction *acn = nullptr;
    TAction *acc = nullptr;
    TAction *acd = nullptr;
    TVirtualGrid *vg = nullptr;
    TExStatusBar *esb = nullptr;
    TTimer *tm = nullptr;
    TTimer *tt = nullptr;
    TFormStorage *fst = nullptr;

    mutable QMutex FLock;
    std::unique_ptr<TRowLines> FRows; // guarded by FLock
    TMACAddress FMAC{};               // guarded by FLock
    std::atomic<int32_t> FRxCount{0};
    int32_t FTxCount = 0;             // UI thread only
    std::atomic<bool> FCountersDirty{false};
    std::atomic<bool> FRowsDirty{false};
};

// Makes the classes of the main window's form known to the form reader.
void RegisterMainFormClasses();
