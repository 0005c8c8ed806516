#pragma once

#include "platform/FormResource.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QEvent;

// Lets a component see every event of a widget before and after the widget's
// own event() handles it, without deriving from the widget.
//
// One TControlHook per watched widget is that widget's event filter. For each
// event it runs the hooks' before-handlers, then the widget's own event(), then
// the after-handlers, and answers the event itself, so the widget never gets it
// a second time. Hooks run from the last registered to the first in both phases;
// a handler that sets Handled stops the phase, and a Handled before-phase skips
// the widget and the after-phase.
//
// Window messages and the Qt events that stand for them:
//
//   window message            | here
//   --------------------------+-----------------------------------------------
//   any message               | any QEvent sent or posted to the widget
//   message number            | QEvent::type()
//   window procedure result   | the bool the widget's event() returns
//   WM_DESTROY (window goes,  | QEvent::WinIdChange leaving the widget without
//     e.g. re-created)        |   a native window (internalWinId() == 0)
//   WM_QUIT                   | QEvent::Quit
//   WM_GETMINMAXINFO          | TGetMinMaxInfoEvent (persist/WindowPlacement.h)
//   subclassing / restoring   | installEventFilter / removeEventFilter
//   hidden utility window and | THookList receiving posted events through
//     its private messages    |   QCoreApplication::postEvent
//
// Qt keeps an event filter across the re-creation of the native window, but the
// record still steps out when the window goes and steps back in from the event
// queue, so a handler never sees the events of a window that is half gone and
// half new. Filters installed on the widget after the hook see events first;
// filters installed before it do not see the events it answers.
//
// Errors raised by handlers go to the application's error handler and the
// dispatch goes on. User-interface thread only.

// An event on its way through the hooks: the event and the answer the widget's
// event() gave. Qt learns what became of an event from its accepted flag, so
// handlers that want to answer for the widget accept or ignore the event.
struct TMessage
{
    QEvent *Event = nullptr;
    bool Result = false;
};

using THookMessageEvent = std::function<void(QObject *Sender, TMessage &Msg, bool &Handled)>;

class TLmWindowHook;
class THookList;

class TControlHook : public QObject
{
    Q_OBJECT

public:
    TControlHook();
    ~TControlHook() override;

    QWidget *Control() const { return FControl; }
    // The registered hooks in registration order.
    const std::vector<TLmWindowHook *> &Hooks() const { return FHooks; }
    // Whether the widget's events pass through this record now.
    bool Subclassed() const { return FSubclassed; }

    void AddWindowHook(TLmWindowHook *Hook);
    void RemoveWindowHook(TLmWindowHook *Hook);
    void AttachControl(QWidget *Control);
    void InstallSubclass();
    void RemoveSubclass();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    enum class THookPhase { Before, After };

    void HookWindowProc(QEvent *Event);
    void DispatchToHooks(THookPhase Phase, TMessage &Msg, bool &Handled);

    QPointer<QWidget> FControl;
    std::vector<TLmWindowHook *> FHooks;
    bool FSubclassed = false;
    bool FDestroying = false;
};

// All records, and the receiver of the events that re-attach a record after its
// widget's window was re-created and free a record no hook uses any longer.
// Both are posted, so they run after the event being handled is done with.
class THookList : public QObject
{
    Q_OBJECT

public:
    // The one list; made on first need when Create is set, freed with the
    // application object.
    static THookList *Global(bool Create);

    ~THookList() override;

    TControlHook *FindForControl(const QWidget *Control) const;
    TControlHook *ObtainForControl(QWidget *Control);
    bool Contains(const TControlHook *Record) const;
    int Count() const { return int(FRecords.size()); }

    void PostReattach(TControlHook *Record);
    void PostRelease(TControlHook *Record);

protected:
    void customEvent(QEvent *Event) override;

private:
    friend class TControlHook;
    THookList();
    void Extract(TControlHook *Record);

    std::vector<std::unique_ptr<TControlHook>> FRecords;
};

// A hook that watches its own form keeps only the custom property "IsForm" in
// the form resource; a hook on any other control names it in WinControl.
class TLmWindowHook : public QObject, public IFormStreamable
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QWidget *WinControl READ WinControl WRITE SetWinControl)

public:
    Q_INVOKABLE explicit TLmWindowHook(QObject *Owner = nullptr);
    ~TLmWindowHook() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    QWidget *WinControl() const;
    void SetWinControl(QWidget *Value);
    TControlHook *ControlHook() const { return FControlHook; }

    void Attach();
    // Unregisters the hook; gives the record it was registered with.
    TControlHook *Detach();

    THookMessageEvent BeforeMessage;
    THookMessageEvent AfterMessage;

    void DefineProperties(TFiler &Filer) override;
    bool IsPropertyStored(const QMetaProperty &Property) const override;

protected:
    virtual void FireBeforeMessage(TMessage &Msg, bool &Handled);
    virtual void FireAfterMessage(TMessage &Msg, bool &Handled);

private:
    friend class TControlHook;

    // Whether the hook watches the form that owns it.
    bool WatchesOwnerForm() const;

    bool FActive = true;
    bool FDestroying = false;
    QPointer<QWidget> FWinControl;
    QMetaObject::Connection FRemovalNotice;
    TControlHook *FControlHook = nullptr;
};
