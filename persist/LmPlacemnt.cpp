/*
 * Saves and restores a form's placement and chosen values in an INI file around the form's showing
 * and closing. TFormPlacement learns of show, close and destruction through TFormEventWatcher and
 * the form's destroyed signal. It restores on each non-spontaneous show, and it saves on an
 * accepted close or, failing that, when the form is destroyed. It keeps the INI object open only
 * for one save, one restore or one single read or write. Through a TLmWindowHook it answers the
 * form's min/max queries with TWinMinMaxInfo's limits, or with a fixed size when resizing is
 * prevented. TFormStorage adds stored component properties and TStoredValues items to the same
 * section.
 */
#include "persist/LmPlacemnt.h"

#include "persist/LmAppUtils.h"
#include "persist/LmStrUtils.h"
#include "platform/AppError.h"
#include "platform/Application.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QWidget>

namespace {

// Runs Step and hands an error it raises to the application's error handler.
template <class TStep>
void Guarded(TStep Step)
{
    try {
        Step();
    } catch (...) {
        TApplication::HandleException(std::current_exception());
    }
}

bool HasMaximizeButton(const QWidget *Form)
{
    return Form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

// Changing the flags makes a new native window, hidden: a shown form is shown
// again, the way a window re-created for new border icons stays on screen.
// Gives whether the window was made anew.
bool SetMaximizeButton(QWidget *Form, bool On)
{
    // With no change, the native window is left alone and false is returned.
    if (HasMaximizeButton(Form) == On)
        return false;
    // Read before setWindowFlags; a form that had no native window yet makes nothing anew.
    const bool Created = Form->testAttribute(Qt::WA_WState_Created);
    Qt::WindowFlags Flags = Form->windowFlags();
    if (On) {
        Flags |= Qt::WindowMaximizeButtonHint;
    } else {
        // CustomizeWindowHint makes Qt use only the listed hints, so the title, system menu,
        // minimise and close hints are named to keep them.
        Flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        Flags &= ~Qt::WindowMaximizeButtonHint;
    }
    const bool Visible = Form->isVisible();
    // setWindowFlags hides the widget, so a form that was visible is shown again.
    Form->setWindowFlags(Flags);
    if (Visible)
        Form->show();
    return Created;
}

} // namespace

// Watches a form's show and close from the application's event filters, which
// see every event before the form's own filters and the form: no hook on the
// form can keep them from it.
//
// Qt gives no event after a close was accepted, but an accepted close hides a
// shown form at once: a hide that follows a close within the same event is the
// close going ahead. Spontaneous show and hide events come with minimising and
// restoring, which are no showing or closing of the form.
class TFormPlacement::TFormEventWatcher : public QObject
{
public:
    TFormEventWatcher(QWidget *Form, std::function<void()> OnShow, std::function<void()> OnClosed)
        : FForm(Form)
        , FOnShow(std::move(OnShow))
        , FOnClosed(std::move(OnClosed))
    {
        // The filter sits on the application object, so every object's events pass through it; all
        // objects other than FForm are ignored.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // A close from the window system is still watched; only spontaneous shows and hides are
        // ignored.
        if (Watched != FForm || (Event->spontaneous() && Event->type() != QEvent::Close))
            return false;
        switch (Event->type()) {
        case QEvent::Show:
            FOnShow();
            break;
        case QEvent::Close:
            FClosing = true;
            // FClosing lasts only until the event queue runs again, so a refused close, which
            // brings no hide, is forgotten at that point.
            QMetaObject::invokeMethod(this, [this] { FClosing = false; }, Qt::QueuedConnection);
            break;
        case QEvent::Hide:
            if (FClosing) {
                FClosing = false;
                FOnClosed();
            }
            break;
        default:
            break;
        }
        // Never consumes an event, so the form still gets every event.
        return false;
    }

private:
    // Once the form is gone, this guard is null and matches no watched object.
    QPointer<QWidget> FForm;
    std::function<void()> FOnShow;
    std::function<void()> FOnClosed;
    bool FClosing = false;
};

// ---- TWinMinMaxInfo ----

TWinMinMaxInfo::TWinMinMaxInfo(QObject *Owner)
    : QObject(Owner)
{
}

TFormPlacement *TWinMinMaxInfo::Placement() const
{
    return qobject_cast<TFormPlacement *>(parent());
}

bool TWinMinMaxInfo::IsEmpty() const
{
    // Empty when all four points are (0,0). A zero member means "not set" throughout, as
    // HandleHookedMessage skips zeros.
    return FInfo.ptMaxPosition.isNull() && FInfo.ptMaxSize.isNull() && FInfo.ptMaxTrackSize.isNull()
        && FInfo.ptMinTrackSize.isNull();
}

void TWinMinMaxInfo::Assign(const TWinMinMaxInfo &Source)
{
    FInfo = Source.FInfo;
    // Notifies even when nothing differed, unlike SetValue.
    Changed();
}

void TWinMinMaxInfo::SetValue(int &Member, int Value)
{
    if (Member == Value)
        return;
    Member = Value;
    Changed();
}

void TWinMinMaxInfo::Changed()
{
    // Only an info object whose parent is a TFormPlacement tells anyone of a change.
    if (TFormPlacement *Owner = Placement())
        Owner->MinMaxInfoChanged();
}

// ---- TFormPlacement ----

TFormPlacement::TFormPlacement(QObject *Owner)
    : QObject(Owner)
    , FMinMaxInfo(new TWinMinMaxInfo(this))
    , FWindowHook(std::make_unique<TLmWindowHook>())
{
    // Owned by a form, the placement saves state and position; other owners keep FOptions' initial
    // value.
    if (IsForm(Owner))
        FOptions = TPlacementOptions(fpState | fpPosition);
    // Only the after-phase is used, so these changes apply to what the form's own handling has
    // already answered.
    FWindowHook->AfterMessage = [this](QObject *Sender, TMessage &Msg, bool &Handled) {
        HandleHookedMessage(Sender, Msg, Handled);
    };
}

TFormPlacement::~TFormPlacement()
{
    // The INI object is freed, the destroyed connection cut and the watcher deleted before the
    // hook leaves the form, so neither the form's events nor its destruction reach this object
    // afterwards.
    Destroying();
    CloseIniFile();
    disconnect(FFormDestroyed);
    FFormEvents.reset();
    FWindowHook->SetWinControl(nullptr);
}

QWidget *TFormPlacement::Form() const
{
    // The nearest window ancestor, which need not be the direct parent.
    for (QObject *Up = parent(); Up; Up = Up->parent()) {
        if (IsForm(Up))
            return static_cast<QWidget *>(Up);
    }
    return nullptr;
}

QString TFormPlacement::IniFileName() const
{
    // An explicit name wins. Otherwise the default is derived on each call, so OnGetIniFileName
    // runs every time.
    return FIniFileName.isEmpty() ? ResolveIniFileName() : FIniFileName;
}

QString TFormPlacement::IniSection() const
{
    // An empty section falls back to the owner's default section, computed on each call.
    return FIniSection.isEmpty() ? DefaultIniSection(parent()) : FIniSection;
}

QString TFormPlacement::ResolveIniFileName() const
{
    if (!FIniFileName.isEmpty())
        return FIniFileName;
    QString Name = DefaultIniFileName();
    // The handler may replace Name.
    if (OnGetIniFileName)
        OnGetIniFileName(const_cast<TFormPlacement *>(this), Name);
    return Name;
}

void TFormPlacement::OpenIniFile()
{
    // Opens a file only when none is open, so nested calls share one object.
    if (!FIniObject)
        FIniObject = std::make_unique<TIniFile>(IniFileName());
}

void TFormPlacement::CloseIniFile()
{
    FIniObject.reset();
}

template <class TAccess>
auto TFormPlacement::WithIni(TAccess Access)
{
    // True only when this call makes the INI object, and only then does the guard close it. A read
    // or write inside SaveToIni or RestoreFromIni therefore reuses their open file, and the guard
    // also closes the file when Access throws.
    const bool Opened = !FIniObject;
    const auto Closer = qScopeGuard([this, Opened] {
        if (Opened)
            CloseIniFile();
    });
    OpenIniFile();
    return Access(*FIniObject);
}

QString TFormPlacement::ReadSectionText(const QString &Section, const QString &Key, const QString &Default)
{
    return WithIni([&](TIniFile &Ini) { return IniReadText(Ini, Section, Key, Default); });
}

void TFormPlacement::WriteSectionText(const QString &Section, const QString &Key, const QString &Value)
{
    WithIni([&](TIniFile &Ini) { IniWriteText(Ini, Section, Key, Value); });
}

QString TFormPlacement::ReadText(const QString &Key, const QString &Default)
{
    return ReadSectionText(IniSection(), Key, Default);
}

void TFormPlacement::WriteText(const QString &Key, const QString &Value)
{
    WriteSectionText(IniSection(), Key, Value);
}

int TFormPlacement::ReadInt(const QString &Key, int Default)
{
    // IniSection() is evaluated inside the access, each time.
    return WithIni([&](TIniFile &Ini) { return IniReadInt(Ini, IniSection(), Key, Default); });
}

void TFormPlacement::WriteInt(const QString &Key, int Value)
{
    WithIni([&](TIniFile &Ini) { IniWriteInt(Ini, IniSection(), Key, Value); });
}

void TFormPlacement::SaveToIni()
{
    // Saving before anything was restored would overwrite a stored placement
    // with the form's designed one.
    if (!FRestored && FActive)
        return;
    // The file is closed on every way out, including an exception from a save handler, in which
    // case FSaved stays unset.
    const auto Closer = qScopeGuard([this] { CloseIniFile(); });
    OpenIniFile();
    WriteInt(QStringLiteral("FormVersion"), FVersion);
    WritePlacement();
    FireSavePlacement();
    FSaved = true;
}

void TFormPlacement::RestoreFromIni()
{
    // Cleared so that destruction saves again unless a later close saves first.
    FSaved = false;
    {
        const auto Closer = qScopeGuard([this] { CloseIniFile(); });
        OpenIniFile();
        // A stored version below FVersion skips the placement, the restore handlers and the focus.
        // A missing key reads as 0 and is skipped too when FVersion is above 0; for example, a
        // stored 2 with FVersion 3 restores nothing.
        if (ReadInt(QStringLiteral("FormVersion"), 0) >= FVersion) {
            ReadPlacement();
            FRestored = true;
            FireRestorePlacement();
            QWidget *F = Form();
            if (FOptions.testFlag(fpActiveControl) && F) {
                const QString Name = IniReadText(*FIniObject, IniSection(), QStringLiteral("ActiveControl"), QString());
                // findChild searches all descendants by object name.
                QWidget *Control = Name.isEmpty() ? nullptr : F->findChild<QWidget *>(Name);
                // A control that takes no focus or is disabled does not get the stored focus.
                if (Control && Control->focusPolicy() != Qt::NoFocus && Control->isEnabled())
                    Control->setFocus();
            }
        }
        // Set even when the version check failed, so a later save is allowed and overwrites the
        // older entry.
        FRestored = true;
    }
    // Runs after the guard has closed the file.
    FixMaximizedPosition();
}

void TFormPlacement::WritePlacement()
{
    QWidget *F = Form();
    if (!F)
        return;
    // Either option writes the whole placement; the read side decides which parts apply.
    if (FOptions & (fpState | fpPosition)) {
        IniWriteWindowPlacement(F, *FIniObject, IniSection());
        FIniObject->WriteBool(IniSection(), QStringLiteral("Visible"), FDestroying);
    }
    // An unnamed focus widget stores an empty name, which the restore ignores.
    if (FOptions.testFlag(fpActiveControl) && F->focusWidget())
        FIniObject->WriteString(IniSection(), QStringLiteral("ActiveControl"), F->focusWidget()->objectName());
}

void TFormPlacement::ReadPlacement()
{
    if (QWidget *F = Form())
        IniReadWindowPlacement(F, *FIniObject, IniSection(), FOptions.testFlag(fpState), FOptions.testFlag(fpPosition));
}

void TFormPlacement::FireSavePlacement()
{
    if (OnSavePlacement)
        OnSavePlacement(this);
}

void TFormPlacement::FireRestorePlacement()
{
    if (OnRestorePlacement)
        OnRestorePlacement(this);
}

void TFormPlacement::Loaded()
{
    // Outside loading, nothing is hooked.
    if (!(ComponentState() & csLoading))
        return;
    if (Form())
        HookFormEvents();
    UpdateWindowHook();
}

void TFormPlacement::HookFormEvents()
{
    QWidget *F = Form();
    // Replaces any earlier watcher.
    FFormEvents = std::make_unique<TFormEventWatcher>(F, [this] { HandleFormShow(); },
                                                      [this] { HandleFormCloseQuery(); });
    FFormDestroyed = connect(F, &QObject::destroyed, this, [this] { HandleFormDestroy(); });
    // The designed maximise button is recorded before ApplyPreventResize may take it away.
    FDefaultMaximize = HasMaximizeButton(F);
    if (FPreventResize)
        ApplyPreventResize();
}

void TFormPlacement::HandleFormShow()
{
    // Every show restores again while active; ApplyPreventResize turns FActive off around its
    // re-show for that reason.
    if (FActive)
        Guarded([this] { RestoreFromIni(); });
}

void TFormPlacement::HandleFormCloseQuery()
{
    QWidget *F = Form();
    // Only a form with a native window is saved, and errors go to the application's handler so the
    // close still goes ahead.
    if (FActive && F && F->testAttribute(Qt::WA_WState_Created))
        Guarded([this] { SaveToIni(); });
}

void TFormPlacement::HandleFormDestroy()
{
    // The form is inside its destructor: only what QWidget itself holds is read.
    if (!FActive || FSaved)
        return;
    // WritePlacement stores this flag as "Visible" while the form goes.
    FDestroying = true;
    Guarded([this] { SaveToIni(); });
    FDestroying = false;
}

void TFormPlacement::SetPreventResize(bool Value)
{
    // Without a form, the value is not even stored.
    if (!Form() || Value == FPreventResize)
        return;
    FPreventResize = Value;
    // While the form is read, its designed border icons are not known to be
    // complete: Loaded() applies the value once the form's events are hooked.
    if (ComponentState() & csLoading)
        return;
    // Sees the new FPreventResize and returns early when it is set.
    FixMaximizedPosition();
    ApplyPreventResize();
}

void TFormPlacement::MinMaxInfoChanged()
{
    FixMaximizedPosition();
    // While loading, Loaded() sets up the hook instead.
    if (!(ComponentState() & csLoading))
        UpdateWindowHook();
}

void TFormPlacement::UpdateWindowHook()
{
    QWidget *F = Form();
    // The hook stays on the form only while there are limits to apply or resizing is prevented;
    // otherwise no filter sits on the form.
    if ((!FMinMaxInfo->IsEmpty() || FPreventResize) && F)
        FWindowHook->SetWinControl(F);
    else
        FWindowHook->SetWinControl(nullptr);
    RefreshWindowLimits();
}

void TFormPlacement::RefreshWindowLimits()
{
    QWidget *F = Form();
    const bool Hooked = FWindowHook->ControlHook() != nullptr;
    // Nothing to do when the hook is off and no limits were applied before.
    if (!F || (!Hooked && !FLimitsApplied))
        return;
    // The designed sizes are captured before the first limits change them and kept while limits
    // stay applied.
    if (!FLimitsApplied) {
        FDesignedMinSize = F->minimumSize();
        FDesignedMaxSize = F->maximumSize();
    }
    QueryWindowLimits(F, FDesignedMinSize, FDesignedMaxSize);
    // An unhook with limits applied makes one last query with the designed sizes, then clears the
    // flag so that the next hooking captures the sizes afresh.
    FLimitsApplied = Hooked;
}

void TFormPlacement::FixMaximizedPosition()
{
    QWidget *F = Form();
    // Only a created, loaded form with neither prevented resizing nor limits of its own has its
    // maximised position set.
    if (!parent() || !F || !F->testAttribute(Qt::WA_WState_Created) || (ComponentState() & csLoading)
        || FPreventResize || !FMinMaxInfo->IsEmpty())
        return;
    TWindowPlacement Placement = GetWindowPlacement(F);
    if (!F->isVisible())
        Placement.ShowCmd = SW_HIDE;
    // The maximised position becomes the negated frame metrics; for example, metrics of (8,8) give
    // (-8,-8).
    Placement.MaxPosition = -WindowFrameMetrics(F);
    SetWindowPlacement(F, Placement);
}

void TFormPlacement::ApplyPreventResize()
{
    QWidget *F = Form();
    if (!F)
        return;
    // Recorded when prevention starts, so the button can come back when it ends.
    if (FPreventResize)
        FDefaultMaximize = HasMaximizeButton(F);
    {
        // A re-shown form must not restore its placement again.
        const auto Keeper = qScopeGuard([this, Was = FActive] { FActive = Was; });
        FActive = false;
        // A dialog never gets the button back.
        if (SetMaximizeButton(F, !FPreventResize && FDefaultMaximize && F->windowType() != Qt::Dialog)) {
            // The hooks watch the new window once the event queue has run: the
            // limits are asked for again after that.
            QMetaObject::invokeMethod(this, [this] { RefreshWindowLimits(); }, Qt::QueuedConnection);
        }
    }
    if (!(ComponentState() & csLoading))
        UpdateWindowHook();
}

void TFormPlacement::HandleHookedMessage(QObject *Sender, TMessage &Msg, bool &Handled)
{
    QWidget *F = Form();
    if (Msg.Event->type() == QEvent::Show) {
        // Nothing asks a Qt window for its limits: ask when it is shown.
        RefreshWindowLimits();
        return;
    }
    // Every other event passes untouched.
    if (Msg.Event->type() != TGetMinMaxInfoEvent::EventType())
        return;
    TMinMaxInfo &Info = static_cast<TGetMinMaxInfoEvent *>(Msg.Event)->Info;
    if (FPreventResize && F) {
        if (F->testAttribute(Qt::WA_WState_Created) && F->isVisible()) {
            // Minimum and maximum tracking sizes both become the current size. A hidden form, or
            // one with no native window, keeps the widget's answer.
            Info.ptMinTrackSize = Info.ptMaxTrackSize = QPoint(F->width(), F->height());
            Msg.Result = true;
        }
        return;
    }
    if (FMinMaxInfo->IsEmpty()) {
        // Without limits, only the maximised position is forced to (0,0).
        Info.ptMaxPosition = QPoint(0, 0);
    } else {
        const TMinMaxInfo &Limits = FMinMaxInfo->Info();
        // Zero in a limit means "not set". For example, a ptMaxSize limit of (800,0) changes only
        // the width and leaves the height the widget gave.
        const auto Take = [](int &Member, int Value) {
            if (Value != 0)
                Member = Value;
        };
        Take(Info.ptMaxSize.rx(), Limits.ptMaxSize.x());
        Take(Info.ptMaxSize.ry(), Limits.ptMaxSize.y());
        Take(Info.ptMaxPosition.rx(), Limits.ptMaxPosition.x());
        Take(Info.ptMaxPosition.ry(), Limits.ptMaxPosition.y());
        Take(Info.ptMinTrackSize.rx(), Limits.ptMinTrackSize.x());
        Take(Info.ptMinTrackSize.ry(), Limits.ptMinTrackSize.y());
        Take(Info.ptMaxTrackSize.rx(), Limits.ptMaxTrackSize.x());
        Take(Info.ptMaxTrackSize.ry(), Limits.ptMaxTrackSize.y());
    }
    Msg.Result = true;
}

// ---- TStoredValue ----

TStoredValue::TStoredValue(TCollection *Collection)
    : TCollectionItem(Collection)
{
}

TFormStorage *TStoredValue::Storage() const
{
    const auto *Values = qobject_cast<const TStoredValues *>(Collection());
    return Values ? Values->Storage() : nullptr;
}

void TStoredValue::SetName(const QString &Value)
{
    const auto *Values = qobject_cast<const TStoredValues *>(Collection());
    // An empty name, or a rename that differs only in case, skips the check. IndexOfName ignores
    // case, so "Width" and "width" clash.
    if (!Value.isEmpty() && Value.compare(FName, Qt::CaseInsensitive) != 0 && Values
        && Values->IndexOfName(Value) >= 0)
        throw EAppError(QStringLiteral("String list does not allow duplicates"));
    FName = Value;
}

QString TStoredValue::DisplayName() const
{
    return FName.isEmpty() ? TCollectionItem::DisplayName() : FName;
}

void TStoredValue::Assign(const TCollectionItem &Source)
{
    const auto *Other = qobject_cast<const TStoredValue *>(&Source);
    // Items of any other class are ignored.
    if (!Other)
        return;
    FValue = Other->FValue;
    // Runs the duplicate check, so a name already held by another item throws after FValue has
    // been copied.
    SetName(Other->FName);
    FKeyString = Other->FKeyString;
}

void TStoredValue::WriteValue()
{
    TFormStorage *Owner = Storage();
    if (!Owner)
        return;
    QVariant V = FValue;
    // OnSave sees and may change a copy; saving never changes FValue.
    if (OnSave)
        OnSave(this, V);
    QString Text = V.toString();
    // With a key string set, the text is written through KeyedHexEncode.
    if (!FKeyString.isEmpty())
        Text = KeyedHexEncode(FKeyString, Text);
    Owner->WriteText(FName, Text);
}

void TStoredValue::ReadValue()
{
    TFormStorage *Owner = Storage();
    if (!Owner)
        return;
    QString Default = FValue.toString();
    // The default is encoded the same way, so a missing key decodes back to the current value.
    if (!FKeyString.isEmpty())
        Default = KeyedHexEncode(FKeyString, Default);
    QString Text = Owner->ReadText(FName, Default);
    if (!FKeyString.isEmpty())
        Text = KeyedHexDecode(FKeyString, Text);
    // The stored text always comes back as a string variant, and OnRestore may convert it.
    QVariant V(Text);
    if (OnRestore)
        OnRestore(this, V);
    FValue = V;
}

// ---- TStoredValues ----

TStoredValues::TStoredValues(TFormStorage *Storage)
    : TCollection(&TStoredValue::staticMetaObject, Storage)
{
}

TFormStorage *TStoredValues::Storage() const
{
    return qobject_cast<TFormStorage *>(Owner());
}

int TStoredValues::IndexOfName(const QString &Name) const
{
    for (int I = 0; I < Count(); ++I) {
        // Case-insensitive, matching the duplicate check in SetName.
        if (Items(I)->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return I;
    }
    return -1;
}

void TStoredValues::WriteValues()
{
    for (int I = 0; I < Count(); ++I)
        Items(I)->WriteValue();
}

void TStoredValues::ReadValues()
{
    for (int I = 0; I < Count(); ++I)
        Items(I)->ReadValue();
}

// ---- TFormStorage ----

TFormStorage::TFormStorage(QObject *Owner)
    : TFormPlacement(Owner)
    , FStoredValues(new TStoredValues(this))
{
}

TFormStorage::~TFormStorage()
{
    Destroying();
}

QStringList TFormStorage::StoredProps() const
{
    // Works on a copy with UpdateStoredList's last argument false, so reading the property leaves
    // FStoredProps unchanged.
    TStoredPropList Current = FStoredProps;
    TPropsStorage::UpdateStoredList(parent(), Current, false);
    QStringList Texts;
    for (const TStoredProp &Entry : Current)
        Texts << Entry.Text;
    return Texts;
}

void TFormStorage::SetStoredProps(const QStringList &Value)
{
    FStoredProps.clear();
    // Entries start with no component.
    for (const QString &Text : Value)
        FStoredProps.append({Text, nullptr});
    // Outside loading, the entries are resolved against the owner and watched at once; while
    // loading, Loaded() does both.
    if (!(ComponentState() & csLoading)) {
        TPropsStorage::UpdateStoredList(parent(), FStoredProps, true);
        WatchComponents();
    }
}

void TFormStorage::SetStoredPropList(const TStoredPropList &Value)
{
    FStoredProps = Value;
    WatchComponents();
}

void TFormStorage::WatchComponents()
{
    // Each component gets one destroyed connection, however many entries name it.
    for (const TStoredProp &Entry : std::as_const(FStoredProps)) {
        QObject *Component = Entry.Component;
        if (!Component || FWatched.contains(Component))
            continue;
        FWatched.insert(Component);
        connect(Component, &QObject::destroyed, this, [this, Component] { ComponentRemoved(Component); });
    }
}

void TFormStorage::ComponentRemoved(QObject *Component)
{
    FWatched.remove(Component);
    // While this storage is being destroyed, the list is left alone.
    if (ComponentState() & csDestroying)
        return;
    // The entry's guard may already be cleared: drop those too.
    FStoredProps.removeIf([Component](const TStoredProp &Entry) {
        return !Entry.Component || Entry.Component == Component;
    });
}

void TFormStorage::Loaded()
{
    TFormPlacement::Loaded();
    // The base Loaded() runs first, and then the stored names are resolved against the owner's
    // components and watched.
    TPropsStorage::UpdateStoredList(parent(), FStoredProps, true);
    WatchComponents();
}

void TFormStorage::WritePlacement()
{
    // Writes the placement first, then the stored properties, then the stored values, all in the
    // same section.
    TFormPlacement::WritePlacement();
    WriteStoredProps();
    FStoredValues->WriteValues();
}

void TFormStorage::ReadPlacement()
{
    TFormPlacement::ReadPlacement();
    MarkRestored();
    ReadStoredProps();
    FStoredValues->ReadValues();
}

void TFormStorage::WriteStoredProps()
{
    TPropsStorage Storage;
    Storage.Section = IniSection();
    Storage.OnWriteEntry = [this](const QString &Section, const QString &Key, const QString &Value) {
        WriteSectionText(Section, Key, Value);
    };
    // Taken once, here. WriteStoredProps runs inside SaveToIni, which has the file open, and a
    // null object makes the clear do nothing.
    TIniFile *Ini = IniObject();
    Storage.OnClearSection = [Ini](const QString &Section) {
        if (Ini)
            Ini->EraseSection(Section);
    };
    Storage.StoreStoredList(parent(), FStoredProps);
}

void TFormStorage::ReadStoredProps()
{
    try {
        TPropsStorage Storage;
        Storage.Section = IniSection();
        Storage.OnReadEntry = [this](const QString &Section, const QString &Key, const QString &Default) {
            return ReadSectionText(Section, Key, Default);
        };
        Storage.LoadStoredList(parent(), FStoredProps);
    } catch (...) {
        // Stored properties are a convenience: a bad one never stops a restore.
    }
}
