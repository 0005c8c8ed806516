#pragma once

#include "persist/LmHook.h"
#include "persist/LmProps.h"
#include "persist/WindowPlacement.h"
#include "platform/Collection.h"
#include "platform/FormResource.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;
class TFormPlacement;
class TFormStorage;
class TIniFile;

// Window messages the placement answers, and how they stand on Qt:
//
//   window message or notion        | here
//   --------------------------------+---------------------------------------------
//   WM_GETMINMAXINFO                | TGetMinMaxInfoEvent, sent when the window is
//                                   |   shown and whenever the limits change; the
//                                   |   track sizes become its minimum and maximum
//                                   |   size. Maximised size and position: the
//                                   |   window manager decides, they are kept only
//   border hit test (WM_NCHITTEST)  | no such event: a frozen window has a fixed
//                                   |   size, which the window manager offers no
//                                   |   border to resize
//   system menu (WM_INITMENUPOPUP)  | the window manager's menu: it greys size and
//                                   |   maximise itself for a fixed-size window
//                                   |   without a maximise button
//   border icon biMaximize          | Qt::WindowMaximizeButtonHint
//   BorderStyle sizeable            | minimum size differs from maximum size
//   BorderStyle bsDialog            | a Qt::Dialog window
//   form events OnShow,             | QEvent::Show (before the form's own handling),
//     OnCloseQuery, OnDestroy       |   a QCloseEvent the form accepted (seen by the
//                                   |   hide that follows it), the form's
//                                   |   destroyed() signal
//   posted SC_MINIMIZE to the       | a queued showMinimized() of the main window
//     application window            |

// Tracking limits of a window; 0 means "the platform's".
class TWinMinMaxInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int MaxPosLeft READ MaxPosLeft WRITE SetMaxPosLeft)
    Q_PROPERTY(int MaxPosTop READ MaxPosTop WRITE SetMaxPosTop)
    Q_PROPERTY(int MaxSizeHeight READ MaxSizeHeight WRITE SetMaxSizeHeight)
    Q_PROPERTY(int MaxSizeWidth READ MaxSizeWidth WRITE SetMaxSizeWidth)
    Q_PROPERTY(int MaxTrackHeight READ MaxTrackHeight WRITE SetMaxTrackHeight)
    Q_PROPERTY(int MaxTrackWidth READ MaxTrackWidth WRITE SetMaxTrackWidth)
    Q_PROPERTY(int MinTrackHeight READ MinTrackHeight WRITE SetMinTrackHeight)
    Q_PROPERTY(int MinTrackWidth READ MinTrackWidth WRITE SetMinTrackWidth)

public:
    // Owner is the placement the limits belong to, or none.
    Q_INVOKABLE explicit TWinMinMaxInfo(QObject *Owner = nullptr);

    TFormPlacement *Placement() const;
    const TMinMaxInfo &Info() const { return FInfo; }
    bool IsEmpty() const;
    void Assign(const TWinMinMaxInfo &Source);

    int MaxPosLeft() const { return FInfo.ptMaxPosition.x(); }
    int MaxPosTop() const { return FInfo.ptMaxPosition.y(); }
    int MaxSizeHeight() const { return FInfo.ptMaxSize.y(); }
    int MaxSizeWidth() const { return FInfo.ptMaxSize.x(); }
    int MaxTrackHeight() const { return FInfo.ptMaxTrackSize.y(); }
    int MaxTrackWidth() const { return FInfo.ptMaxTrackSize.x(); }
    int MinTrackHeight() const { return FInfo.ptMinTrackSize.y(); }
    int MinTrackWidth() const { return FInfo.ptMinTrackSize.x(); }
    void SetMaxPosLeft(int Value) { SetValue(FInfo.ptMaxPosition.rx(), Value); }
    void SetMaxPosTop(int Value) { SetValue(FInfo.ptMaxPosition.ry(), Value); }
    void SetMaxSizeHeight(int Value) { SetValue(FInfo.ptMaxSize.ry(), Value); }
    void SetMaxSizeWidth(int Value) { SetValue(FInfo.ptMaxSize.rx(), Value); }
    void SetMaxTrackHeight(int Value) { SetValue(FInfo.ptMaxTrackSize.ry(), Value); }
    void SetMaxTrackWidth(int Value) { SetValue(FInfo.ptMaxTrackSize.rx(), Value); }
    void SetMinTrackHeight(int Value) { SetValue(FInfo.ptMinTrackSize.ry(), Value); }
    void SetMinTrackWidth(int Value) { SetValue(FInfo.ptMinTrackSize.rx(), Value); }

private:
    void SetValue(int &Member, int Value);
    void Changed();

    TMinMaxInfo FInfo;
};

// Keeps a form's placement in a section of an INI file: restores it when the
// form is shown and saves it when the form is closed (or destroyed unclosed).
// Read from a form resource, it attaches itself to its form in Loaded(); made at
// run time it does not, and its user calls RestoreFromIni and SaveToIni.
// Errors of a save or restore the form's events started go to the application's
// error handler. User-interface thread only.
class TFormPlacement : public QObject, public IFormStreamable
{
    Q_OBJECT
    Q_CLASSINFO("default:Options", "[\"fpState\",\"fpPosition\"]")
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString IniFileName READ StoredIniFileName WRITE SetIniFileName)
    Q_PROPERTY(QString IniSection READ StoredIniSection WRITE SetIniSection)
    Q_PROPERTY(TPlacementOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(int Version READ Version WRITE SetVersion)
    Q_PROPERTY(bool PreventResize READ PreventResize WRITE SetPreventResize)
    Q_PROPERTY(TWinMinMaxInfo *MinMaxInfo READ MinMaxInfo)

public:
    enum TPlacementOption { fpState = 0x1, fpPosition = 0x2, fpActiveControl = 0x4 };
    Q_DECLARE_FLAGS(TPlacementOptions, TPlacementOption)
    Q_FLAG(TPlacementOptions)

    using TOnGetIniFileName = std::function<void(QObject *Sender, QString &AIniFileName)>;
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    Q_INVOKABLE explicit TFormPlacement(QObject *Owner = nullptr);
    ~TFormPlacement() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    // The file in use: the stored name, or else the resolved one.
    QString IniFileName() const;
    QString StoredIniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString &Value) { FIniFileName = Value; }
    // The section in use: the stored name, or else the owner's default section.
    QString IniSection() const;
    QString StoredIniSection() const { return FIniSection; }
    void SetIniSection(const QString &Value) { FIniSection = Value; }
    TPlacementOptions Options() const { return FOptions; }
    void SetOptions(TPlacementOptions Value) { FOptions = Value; }
    int Version() const { return FVersion; }
    void SetVersion(int Value) { FVersion = Value; }
    bool PreventResize() const { return FPreventResize; }
    void SetPreventResize(bool Value);
    TWinMinMaxInfo *MinMaxInfo() const { return FMinMaxInfo; }

    bool Saved() const { return FSaved; }
    bool Restored() const { return FRestored; }
    bool DefaultMaximize() const { return FDefaultMaximize; }
    TLmWindowHook *WindowHook() const { return FWindowHook.get(); }
    TIniFile *IniObject() const { return FIniObject.get(); }
    // The owner if it is a form, else the nearest form up the owners.
    QWidget *Form() const;

    void SaveToIni();
    void RestoreFromIni();
    QString ReadText(const QString &Key, const QString &Default);
    void WriteText(const QString &Key, const QString &Value);
    int ReadInt(const QString &Key, int Default);
    void WriteInt(const QString &Key, int Value);
    virtual QString ReadSectionText(const QString &Section, const QString &Key, const QString &Default);
    virtual void WriteSectionText(const QString &Section, const QString &Key, const QString &Value);
    virtual QString ResolveIniFileName() const;

    void Loaded() override;

    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;
    TOnGetIniFileName OnGetIniFileName;

protected:
    virtual void WritePlacement();
    virtual void ReadPlacement();
    virtual void FireSavePlacement();
    virtual void FireRestorePlacement();

    void OpenIniFile();
    void CloseIniFile();
    void MarkRestored() { FRestored = true; }

private:
    friend class TWinMinMaxInfo;

    // Runs Access on the open INI object, opening and closing one around it
    // when none is open.
    template <class TAccess>
    auto WithIni(TAccess Access);

    void MinMaxInfoChanged();
    void UpdateWindowHook();
    void RefreshWindowLimits();
    void FixMaximizedPosition();
    void ApplyPreventResize();
    void HookFormEvents();
    void HandleFormShow();
    void HandleFormCloseQuery();
    void HandleFormDestroy();
    void HandleHookedMessage(QObject *Sender, TMessage &Msg, bool &Handled);

    bool FActive = true;
    QString FIniFileName;
    QString FIniSection;
    std::unique_ptr<TIniFile> FIniObject;
    TPlacementOptions FOptions;
    int FVersion = 0;
    bool FSaved = false;
    bool FRestored = false;
    bool FDestroying = false; // saving from the form's destruction
    bool FPreventResize = false;
    TWinMinMaxInfo *FMinMaxInfo; // child
    bool FDefaultMaximize = false;
    // The limits the form had before any were imposed, put back when they end.
    bool FLimitsApplied = false;
    QSize FDesignedMinSize;
    QSize FDesignedMaxSize;
    std::unique_ptr<TLmWindowHook> FWindowHook;
    // Watches the form's show and close; exists while attached to the form.
    class TFormEventWatcher;
    std::unique_ptr<TFormEventWatcher> FFormEvents;
    QMetaObject::Connection FFormDestroyed;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TFormPlacement::TPlacementOptions)

using TPlacementOption = TFormPlacement::TPlacementOption;
using TPlacementOptions = TFormPlacement::TPlacementOptions;

class TStoredValue;
using TStoredValueEvent = std::function<void(TStoredValue *Sender, QVariant &Value)>;

// A named value kept in the storage's section, optionally hex-encoded with a key.
class TStoredValue : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
    Q_PROPERTY(QString KeyString READ KeyString WRITE SetKeyString)

public:
    Q_INVOKABLE explicit TStoredValue(TCollection *Collection = nullptr);

    QString Name() const { return FName; }
    // Raises "String list does not allow duplicates" when another item of the
    // collection has that name, letter case ignored.
    void SetName(const QString &Value);
    QVariant Value() const { return FValue; }
    void SetValue(const QVariant &Value) { FValue = Value; }
    void ClearValue() { FValue = QVariant(); }
    QString KeyString() const { return FKeyString; }
    void SetKeyString(const QString &Value) { FKeyString = Value; }
    TFormStorage *Storage() const;

    virtual void WriteValue();
    virtual void ReadValue();

    QString DisplayName() const override;
    void Assign(const TCollectionItem &Source) override;

    TStoredValueEvent OnSave;
    TStoredValueEvent OnRestore;

private:
    QString FName;
    QVariant FValue;
    QString FKeyString;
};

class TStoredValues : public TCollection
{
    Q_OBJECT

public:
    explicit TStoredValues(TFormStorage *Storage = nullptr);

    TFormStorage *Storage() const;
    TStoredValue *Items(int Index) const { return ItemAs<TStoredValue>(Index); }
    // Index of the first item of that name, letter case ignored; -1 when none.
    int IndexOfName(const QString &Name) const;

    virtual void WriteValues();
    virtual void ReadValues();
};

// A placement that also keeps chosen published properties of the form's
// components ("Component.Property" entries) and a collection of named values.
class TFormStorage : public TFormPlacement
{
    Q_OBJECT
    Q_PROPERTY(QStringList StoredProps READ StoredProps WRITE SetStoredProps)
    Q_PROPERTY(TStoredValues *StoredValues READ StoredValues)

public:
    Q_INVOKABLE explicit TFormStorage(QObject *Owner = nullptr);
    ~TFormStorage() override;

    // The entry texts as they stand now: refreshed from the components' names.
    QStringList StoredProps() const;
    // Entries are bound to the owner's components at once, or in Loaded()
    // while the form is being read.
    void SetStoredProps(const QStringList &Value);
    const TStoredPropList &StoredPropList() const { return FStoredProps; }
    void SetStoredPropList(const TStoredPropList &Value);
    TStoredValues *StoredValues() const { return FStoredValues; }

    void Loaded() override;

protected:
    void WritePlacement() override;
    void ReadPlacement() override;
    virtual void WriteStoredProps();
    virtual void ReadStoredProps();

private:
    void WatchComponents();
    void ComponentRemoved(QObject *Component);

    TStoredPropList FStoredProps;
    QSet<QObject *> FWatched;
    TStoredValues *FStoredValues; // child
};
