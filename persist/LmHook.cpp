/*
 * Lets components intercept every event of a widget before and after the widget handles it. Each
 * TLmWindowHook registers with the one TControlHook record for its widget, which the single
 * THookList finds or makes. The record is the widget's event filter while it has hooks, and it
 * calls those hooks around the widget's own event(). When the native window goes away, the record
 * removes its filter and posts a request to the list to install it again. A record left without
 * hooks after a hook moves to another widget is freed by a posted release. The list owns every
 * record, and each record unlinks itself from the list when it is destroyed.
 */
#include "persist/LmHook.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonValue>
#include <QVarLengthArray>
#include <QMetaProperty>
#include <QWidget>

#include <algorithm>

namespace {

// The widget's native window has gone (destroyed, or about to be made anew).
bool IsWindowDestroyed(const QWidget *Control, const QEvent *Event)
{
    // WinIdChange also comes when a new native window arrives; only a zero id afterwards means the
    // window is gone.
    return Event->type() == QEvent::WinIdChange && Control->internalWinId() == 0;
}

// Registered once at static initialisation, so these two numbers differ from every other event
// type registered with Qt.
const QEvent::Type HookMsgReattach = QEvent::Type(QEvent::registerEventType());
const QEvent::Type HookMsgRelease = QEvent::Type(QEvent::registerEventType());

class THookListEvent : public QEvent
{
public:
    THookListEvent(Type Kind, TControlHook *Record)
        : QEvent(Kind)
        , Record(Record)
    {
    }
    // Only compared with the list's records, never followed before that.
    TControlHook *const Record;
};

// Set by Global(true) and cleared by the list's destructor; it is null before first use and after
// the application object frees the list.
THookList *GlobalHookList = nullptr;

} // namespace

// ---- TControlHook ----

TControlHook::TControlHook() = default;

TControlHook::~TControlHook()
{
    // Set first so that DispatchToHooks and InstallSubclass do nothing while the hooks are removed
    // below.
    FDestroying = true;
    // When the list itself deletes this record, it has already popped it, so Extract finds nothing
    // and only the plain removal case remains.
    if (THookList *List = THookList::Global(false))
        List->Extract(this);
    // RemoveWindowHook erases the hook from FHooks, so the loop ends; it also clears each hook's
    // pointer back to this record.
    while (!FHooks.empty())
        RemoveWindowHook(FHooks.back());
    FControl = nullptr;
}

void TControlHook::AddWindowHook(TLmWindowHook *Hook)
{
    // A hook already present is not added twice, but the filter is still installed in case it had
    // been taken off.
    if (std::find(FHooks.begin(), FHooks.end(), Hook) == FHooks.end()) {
        FHooks.push_back(Hook);
        Hook->FControlHook = this;
        // The record follows the hook's widget, and a different widget moves the filter to it.
        AttachControl(Hook->FWinControl);
    }
    InstallSubclass();
}

void TControlHook::RemoveWindowHook(TLmWindowHook *Hook)
{
    Hook->FControlHook = nullptr;
    // Removing the last hook takes the filter off, but the record stays in the list until a posted
    // release or the list's end.
    FHooks.erase(std::remove(FHooks.begin(), FHooks.end(), Hook), FHooks.end());
    if (FHooks.empty())
        RemoveSubclass();
}

void TControlHook::AttachControl(QWidget *Control)
{
    if (Control == FControl)
        return;
    // The filter comes off the old widget before FControl changes, because RemoveSubclass acts on
    // FControl.
    RemoveSubclass();
    FControl = Control;
    if (!FHooks.empty())
        InstallSubclass();
}

void TControlHook::InstallSubclass()
{
    // Installing the same filter again would move it in front of filters
    // installed since, so a record is installed at most once.
    if (!FControl || FDestroying || FSubclassed)
        return;
    FControl->installEventFilter(this);
    FSubclassed = true;
}

void TControlHook::RemoveSubclass()
{
    if (FControl && FSubclassed)
        FControl->removeEventFilter(this);
    // Cleared even when the widget is already gone, so that a later InstallSubclass on a new
    // widget is not blocked.
    FSubclassed = false;
}

bool TControlHook::eventFilter(QObject *Watched, QEvent *Event)
{
    // Events of any other object pass on; only FControl's events are taken over.
    if (Watched != FControl)
        return false;
    HookWindowProc(Event);
    // Answered here in every case: the widget's own event() has run or was
    // meant to be skipped.
    return true;
}

void TControlHook::HookWindowProc(QEvent *Event)
{
    TMessage Msg{Event, false};
    bool Handled = false;
    QWidget *Control = FControl;
    // Worked out before any handler runs, while the event is still as Qt delivered it.
    const bool Destroyed = IsWindowDestroyed(Control, Event);

    // Quit skips the before-phase but still goes to the widget and through the after-phase.
    if (Event->type() != QEvent::Quit)
        DispatchToHooks(THookPhase::Before, Msg, Handled);
    // A window-gone event reaches the widget even when a before-handler marked it handled.
    if (!Handled || Destroyed) {
        // A before-handler may have freed the widget: nothing is left to deliver to.
        Control = FControl;
        if (!Control)
            return;
        try {
            // QObject::event is public; the call still reaches the widget's own override.
            Msg.Result = static_cast<QObject *>(Control)->event(Event);
        } catch (...) {
            // The after-handlers still run when the widget's event() throws, with Result left
            // false; then the exception goes on to Qt.
            DispatchToHooks(THookPhase::After, Msg, Handled);
            throw;
        }
        DispatchToHooks(THookPhase::After, Msg, Handled);
    }
    if (Destroyed) {
        RemoveSubclass();
        THookList *List = THookList::Global(false);
        // A record being destroyed asks for nothing. Otherwise the list installs the filter again
        // once the event queue reaches the posted request.
        if (List && !FDestroying)
            List->PostReattach(this);
    }
}

void TControlHook::DispatchToHooks(THookPhase Phase, TMessage &Msg, bool &Handled)
{
    // With no hooks, no widget or a record being freed, nothing is called and Handled stays as it
    // was.
    if (FHooks.empty() || !FControl || FDestroying)
        return;
    // A handler may detach hooks (a hook that is freed detaches itself): only
    // hooks still registered when their turn comes are called.
    const QVarLengthArray<TLmWindowHook *, 8> Hooks(FHooks.rbegin(), FHooks.rend());
    for (TLmWindowHook *Hook : Hooks) {
        if (std::find(FHooks.begin(), FHooks.end(), Hook) == FHooks.end())
            continue;
        try {
            if (Phase == THookPhase::Before)
                Hook->FireBeforeMessage(Msg, Handled);
            else
                Hook->FireAfterMessage(Msg, Handled);
        } catch (...) {
            // A throwing handler does not end the phase; Handled, as the handler left it, still
            // decides whether the next hooks run.
            TApplication::HandleException(std::current_exception());
        }
        if (Handled)
            break;
    }
}

// ---- THookList ----

THookList::THookList() = default;

THookList *THookList::Global(bool Create)
{
    if (!GlobalHookList && Create) {
        GlobalHookList = new THookList;
        // Freed with the application object, after every window it watched.
        GlobalHookList->setParent(QCoreApplication::instance());
    }
    return GlobalHookList;
}

THookList::~THookList()
{
    while (!FRecords.empty()) {
        // The record takes itself out of the list when it is freed.
        std::unique_ptr<TControlHook> Record = std::move(FRecords.back());
        // Popping before the reset means that Extract, called from the record's destructor, finds
        // nothing left to remove.
        FRecords.pop_back();
        Record.reset();
    }
    if (GlobalHookList == this)
        GlobalHookList = nullptr;
}

TControlHook *THookList::FindForControl(const QWidget *Control) const
{
    if (!Control)
        return nullptr;
    // A linear search. ObtainForControl looks here first, so it makes a new record only for a
    // widget that no record holds.
    for (const auto &Record : FRecords) {
        if (Record->Control() == Control)
            return Record.get();
    }
    return nullptr;
}

TControlHook *THookList::ObtainForControl(QWidget *Control)
{
    if (TControlHook *Found = FindForControl(Control))
        return Found;
    auto Record = std::make_unique<TControlHook>();
    Record->AttachControl(Control);
    FRecords.push_back(std::move(Record));
    return FRecords.back().get();
}

bool THookList::Contains(const TControlHook *Record) const
{
    return std::any_of(FRecords.begin(), FRecords.end(),
                       [Record](const auto &Item) { return Item.get() == Record; });
}

void THookList::Extract(TControlHook *Record)
{
    const auto It = std::find_if(FRecords.begin(), FRecords.end(),
                                 [Record](const auto &Item) { return Item.get() == Record; });
    if (It != FRecords.end()) {
        // The record is being freed by its own destructor; only forget it.
        It->release();
        // Erasing a released unique_ptr destroys nothing.
        FRecords.erase(It);
    }
}

void THookList::PostReattach(TControlHook *Record)
{
    // The requests go to the list object, not to the widget, so no hook ever sees them.
    QCoreApplication::postEvent(this, new THookListEvent(HookMsgReattach, Record));
}

void THookList::PostRelease(TControlHook *Record)
{
    QCoreApplication::postEvent(this, new THookListEvent(HookMsgRelease, Record));
}

void THookList::customEvent(QEvent *Event)
{
    if (Event->type() != HookMsgReattach && Event->type() != HookMsgRelease) {
        QObject::customEvent(Event);
        return;
    }
    TControlHook *Record = static_cast<THookListEvent *>(Event)->Record;
    // A record freed between the post and the delivery is no longer in the list, so its request is
    // dropped.
    if (!Contains(Record))
        return;
    try {
        if (Event->type() == HookMsgReattach) {
            Record->InstallSubclass();
        } else if (Record->Hooks().empty()) {
            delete Record; // its destructor extracts it from the list
        }
    } catch (...) {
        TApplication::HandleException(std::current_exception());
    }
}

// ---- TLmWindowHook ----

TLmWindowHook::TLmWindowHook(QObject *Owner)
    : QObject(Owner)
{
}

TLmWindowHook::~TLmWindowHook()
{
    FDestroying = true;
    // Detach clears ControlHook first, so changing the control posts no
    // release: a record left without hooks waits for reuse or program end.
    SetActive(false);
    SetWinControl(nullptr);
}

void TLmWindowHook::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    if (Value)
        Attach();
    else
        Detach();
}

QWidget *TLmWindowHook::WinControl() const
{
    // While the hook is registered, the record's widget is the answer; otherwise it is the widget
    // set last.
    return FControlHook ? FControlHook->Control() : FWinControl.data();
}

void TLmWindowHook::Attach()
{
    if (FWinControl && !FDestroying)
        THookList::Global(true)->ObtainForControl(FWinControl)->AddWindowHook(this);
    // Active is set even without a widget, so a widget given later is attached by SetWinControl.
    FActive = true;
}

TControlHook *TLmWindowHook::Detach()
{
    TControlHook *Old = FControlHook;
    if (Old)
        Old->RemoveWindowHook(this);
    FActive = false;
    return Old;
}

void TLmWindowHook::SetWinControl(QWidget *Value)
{
    if (Value == WinControl())
        return;
    // Taken before Detach clears FActive.
    const bool WasActive = FActive;
    TControlHook *Old = Detach();
    // Cutting the old destroyed connection stops a widget left behind from clearing this hook
    // later.
    disconnect(FRemovalNotice);
    FWinControl = Value;
    if (Value) {
        // The connection's context is this hook, so it also ends when the hook is destroyed.
        FRemovalNotice = connect(Value, &QObject::destroyed, this,
                                 [this] { SetWinControl(nullptr); });
    }
    THookList *List = THookList::Global(false);
    // Only a record left with no hooks is released, and only later, from the event queue.
    if (Old && Old->Hooks().empty() && List)
        List->PostRelease(Old);
    if (WasActive)
        Attach();
}

bool TLmWindowHook::WatchesOwnerForm() const
{
    const QWidget *Control = WinControl();
    // True only for a window widget that is also the hook's QObject parent.
    return Control && Control == parent() && Control->isWindow();
}

bool TLmWindowHook::IsPropertyStored(const QMetaProperty &Property) const
{
    // A window target is left out here; DefineProperties writes it as "IsForm" instead.
    if (qstrcmp(Property.name(), "WinControl") == 0) {
        const QWidget *Control = WinControl();
        return Control && !Control->isWindow();
    }
    return true;
}

void TLmWindowHook::DefineProperties(TFiler &Filer)
{
    // The reader accepts only a bool and retargets the hook to its parent only when the value is
    // true and the parent is a window. The writer always gives true, and WatchesOwnerForm() is
    // evaluated at the time of this call.
    Filer.DefineProperty(
        QStringLiteral("IsForm"),
        [this](const QJsonValue &Value) {
            if (!Value.isBool())
                throw EFormError(QStringLiteral("Invalid property value: IsForm"));
            auto *Owner = qobject_cast<QWidget *>(parent());
            if (Value.toBool() && Owner && Owner->isWindow())
                SetWinControl(Owner);
        },
        [] { return QJsonValue(true); }, WatchesOwnerForm());
}

void TLmWindowHook::FireBeforeMessage(TMessage &Msg, bool &Handled)
{
    // An unset handler leaves Msg and Handled untouched.
    if (BeforeMessage)
        BeforeMessage(this, Msg, Handled);
}

void TLmWindowHook::FireAfterMessage(TMessage &Msg, bool &Handled)
{
    if (AfterMessage)
        AfterMessage(this, Msg, Handled);
}
