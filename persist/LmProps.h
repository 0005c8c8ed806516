#pragma once

#include <QList>
#include <QMetaProperty>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

// One entry of a stored-property list: "<component name>.<property name>" and
// the component it names once resolved.
struct TStoredProp
{
    QString Text;
    QPointer<QObject> Component;
};
using TStoredPropList = QList<TStoredProp>;

// Splits an entry into component and property name; false when either part is
// empty once trimmed. The property part may hold further full stops.
bool ParseStoredProp(const QString &Text, QString *ComponentName, QString *PropName);

// The published (Q_PROPERTY) properties of an object, sorted by name; those
// every QObject has (objectName) are not listed. None gives an empty list.
class TPropInfoList
{
public:
    explicit TPropInfoList(const QObject *Object);

    int Count() const { return int(FItems.size()); }
    const QMetaProperty &Items(int Index) const { return FItems[Index]; }
    // The property of that name, ASCII letter case ignored; none when missing.
    const QMetaProperty *FindByName(const QString &Name) const;

private:
    std::vector<QMetaProperty> FItems;
};

// Writes published properties of a form's components to entries of a store and
// reads them back, each kind through its text form:
//
//   kind                       | Qt types                    | text
//   ---------------------------+-----------------------------+--------------------------
//   integer, 64-bit integer    | (unsigned) char-sized to    | signed decimal
//                              |   64-bit integers but char  |
//   character                  | char                        | the character
//   enumeration                | Q_ENUM, bool                | the value's name (True/False)
//   floating point             | float (7), double (15       | general format, full stop
//                              |   significant digits)       |
//   string                     | QString                     | the text
//   wide character             | QChar, char16_t             | the character
//   set                        | Q_FLAG                      | [Name1,Name2] (bits 0 to 31)
//   variant                    | QVariant                    | its text form
//   string list                | QStringList                 | section <Section>.<Key>:
//                              |                             |   Count, Item0, Item1...
//   collection                 | TCollection *               | <Prefix><Name>.Count and the
//                              |                             |   items in a section of their own
//   component reference        | QObject * of another owner  | Name, Owner.Name or (null)
//   nested object              | QObject * it owns           | its own properties, keys
//                              |                             |   prefixed with the name
//
// Other property types are skipped. The storage knows no file: every access goes
// through OnReadEntry, OnWriteEntry and OnClearSection. Reading swallows the
// errors of each property (the property keeps its value); writing lets them out.
class TPropsStorage
{
public:
    using TReadEntryEvent = std::function<QString(const QString &Section, const QString &Key,
                                                  const QString &Default)>;
    using TWriteEntryEvent = std::function<void(const QString &Section, const QString &Key,
                                                const QString &Value)>;
    using TClearSectionEvent = std::function<void(const QString &Section)>;

    TPropsStorage() = default;
    virtual ~TPropsStorage() = default;
    TPropsStorage(const TPropsStorage &) = delete;
    TPropsStorage &operator=(const TPropsStorage &) = delete;

    QObject *Target = nullptr;
    QObject *Root = nullptr;
    QString Prefix;
    QString Section;
    TReadEntryEvent OnReadEntry;
    TWriteEntryEvent OnWriteEntry;
    TClearSectionEvent OnClearSection;

    virtual QString ReadEntry(const QString &Section, const QString &Key, const QString &Default);
    virtual void WriteEntry(const QString &Section, const QString &Key, const QString &Value);
    virtual void ClearSection(const QString &Section);
    virtual QString KeyOf(const QString &PropName) const;
    virtual std::unique_ptr<TPropsStorage> CreateChild();

    void LoadStoredList(QObject *Root, TStoredPropList &List);
    void StoreStoredList(QObject *Root, TStoredPropList &List);
    // A property of Target; none does nothing.
    void LoadProperty(const QMetaProperty *Property);
    void StoreProperty(const QMetaProperty *Property);

    // Resolve: binds entries to Root's components by name. Refresh: rewrites the
    // texts from the bound components' current names. Entries that do not parse,
    // do not resolve or have no component are deleted.
    static void UpdateStoredList(QObject *Root, TStoredPropList &List, bool Resolve);
    // The application's form whose objectName is Name, ASCII letter case ignored.
    static QObject *FindRootByName(const QString &Name);

private:
    enum class TPass { Store, Load };

    void ProcessStoredList(QObject *Root, TStoredPropList &List, TPass Pass);
    void ProcessObject(QObject *Object, const QString &Prefix, const QString &Section, TPass Pass);
    QString StoreObjectProperty(const QMetaProperty &Property);
    void LoadObjectProperty(const QMetaProperty &Property, const QString &Text);
    void LoadComponentReference(const QMetaProperty &Property, const QString &Text);
    QString ComponentReference(const QObject *Component) const;
};
