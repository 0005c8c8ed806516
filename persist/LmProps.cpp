/*
 * Saves and loads published properties of components as text entries, going through the storage's
 * read, write and clear-section handlers. A stored list of "Component.Property" entries is first
 * bound to components by UpdateStoredList; ProcessStoredList then sets Root, Target and Prefix for
 * each entry and calls StoreProperty or LoadProperty. KindOf decides how a property becomes text:
 * scalar kinds go through ValueText and ApplyText, while string lists, collections, nested objects
 * and component references are handled by StoreObjectProperty and LoadObjectProperty. Collection
 * items and nested objects are handled by child storages that ProcessObject makes and that share
 * the parent's handlers. Root is set only for the length of one ProcessStoredList pass.
 */
#include "persist/LmProps.h"

#include "persist/LmAppUtils.h"
#include "persist/LmStrUtils.h"
#include "platform/Collection.h"

#include <QApplication>
#include <QLocale>
#include <QMap>
#include <QMetaEnum>
#include <QObject>
#include <QScopeGuard>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// Skip properties are never stored or loaded; StringList and Object are the class kinds, which
// write their own entries or sections instead of a single text.
enum class TKind {
    Skip,
    Integer,
    Int64,
    Char,
    Enumeration,
    Boolean,
    Float,
    String,
    WideChar,
    Set,
    Variant,
    StringList,
    Object,
};

// Flags are tested before enumerations because a flag property also counts as an enumeration type,
// and it would otherwise be stored as a single name instead of a set.
TKind KindOf(const QMetaProperty &Property)
{
    if (Property.isFlagType())
        return TKind::Set;
    if (Property.isEnumType())
        return TKind::Enumeration;
    switch (Property.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TKind::Int64;
    case QMetaType::Char:
        return TKind::Char;
    case QMetaType::Bool:
        return TKind::Boolean;
    case QMetaType::Float:
    case QMetaType::Double:
        return TKind::Float;
    case QMetaType::QString:
        return TKind::String;
    case QMetaType::QChar:
    case QMetaType::Char16:
        return TKind::WideChar;
    case QMetaType::QVariant:
        return TKind::Variant;
    case QMetaType::QStringList:
        return TKind::StringList;
    default:
        break;
    }
    // Any other pointer to a QObject subclass is an Object; every remaining type, such as QSize,
    // is skipped.
    if (Property.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return TKind::Object;
    return TKind::Skip;
}

bool IsClassKind(TKind Kind)
{
    return Kind == TKind::StringList || Kind == TKind::Object;
}

bool SameAsciiText(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// The decimal number of a text; Default when it is none.
qlonglong DecimalOr(const QString &Text, qlonglong Default)
{
    bool Ok = false;
    const qlonglong Value = Text.toLongLong(&Ok, 10);
    return Ok ? Value : Default;
}

// The enumeration's single-bit elements of ordinal (bit number) 0 to 31.
QList<std::pair<int, QString>> SetElements(const QMetaEnum &Enum)
{
    QList<std::pair<int, QString>> Elements;
    for (int I = 0; I < Enum.keyCount(); ++I) {
        // Only single-bit keys are kept, so a set is written as its elements and never as
        // combination keys: 0x4 passes (0x4 & 0x3 is 0, ordinal 2), 0x6 fails (0x6 & 0x5 is 4),
        // and 0 is excluded.
        const quint32 Value = quint32(Enum.value(I));
        if (Value != 0 && (Value & (Value - 1)) == 0)
            Elements.append({qCountTrailingZeroBits(Value), QString::fromLatin1(Enum.key(I))});
    }
    std::sort(Elements.begin(), Elements.end(),
              [](const auto &A, const auto &B) { return A.first < B.first; });
    return Elements;
}

// The stored text of a property of a kind that is not a class kind.
QString ValueText(const QObject *Target, const QMetaProperty &Property, TKind Kind)
{
    const QVariant Value = Property.read(Target);
    switch (Kind) {
    case TKind::Integer:
    case TKind::Int64:
        // Unsigned 64-bit values are read as unsigned, so values above the signed maximum do not
        // come out negative.
        if (Property.metaType().id() == QMetaType::ULongLong)
            return QString::number(Value.toULongLong());
        return QString::number(Value.toLongLong());
    case TKind::Char:
        return QString(QChar(uchar(Value.value<char>())));
    case TKind::Enumeration:
        return QString::fromLatin1(Property.enumerator().valueToKey(Value.toInt()));
    case TKind::Boolean:
        return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TKind::Float: {
        // 7 significant digits for float and 15 for double; QString::number always writes a full
        // stop, which ApplyText relies on.
        const int Digits = Property.metaType().id() == QMetaType::Float ? 7 : 15;
        return QString::number(Value.toDouble(), 'g', Digits);
    }
    case TKind::String:
        return Value.toString();
    case TKind::WideChar:
        return Property.metaType().id() == QMetaType::QChar ? QString(Value.value<QChar>())
                                                           : QString(QChar(Value.value<char16_t>()));
    case TKind::Set: {
        // With elements A, B and C at ordinals 0, 1 and 2, the value 5 becomes "[A,C]", and 0
        // becomes "[]".
        const quint32 Bits = quint32(Value.toInt());
        QStringList Names;
        for (const auto &[Ordinal, Name] : SetElements(Property.enumerator())) {
            if (Bits & (quint32(1) << Ordinal))
                Names << Name;
        }
        return QLatin1Char('[') + Names.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case TKind::Variant:
        return Value.toString();
    case TKind::Skip:
    case TKind::StringList:
    case TKind::Object:
        break;
    }
    // Class kinds and Skip yield an empty text.
    return {};
}

// Applies the text of a property of a kind that is not a class kind; a text the
// kind cannot take leaves the property as it is.
void ApplyText(QObject *Target, const QMetaProperty &Property, TKind Kind, const QString &Text)
{
    switch (Kind) {
    case TKind::Integer:
    case TKind::Int64:
        // A text that is not a decimal number writes 0.
        Property.write(Target, DecimalOr(Text, 0));
        break;
    case TKind::Char:
        if (!Text.isEmpty())
            Property.write(Target, QVariant::fromValue(char(Text.at(0).toLatin1())));
        break;
    case TKind::Enumeration: {
        // Keys are matched by name, letter case ignored; after the stable sort by value, the key
        // with the lower value wins when two names differ only in case. An unknown name writes
        // nothing.
        const QMetaEnum Enum = Property.enumerator();
        QList<std::pair<int, QString>> Values;
        for (int I = 0; I < Enum.keyCount(); ++I)
            Values.append({Enum.value(I), QString::fromLatin1(Enum.key(I))});
        std::stable_sort(Values.begin(), Values.end(),
                         [](const auto &A, const auto &B) { return A.first < B.first; });
        for (const auto &[Value, Name] : Values) {
            if (SameAsciiText(Name, Text)) {
                Property.write(Target, Value);
                break;
            }
        }
        break;
    }
    case TKind::Boolean:
        // Any text other than True or False, letter case ignored, leaves the property unchanged.
        if (SameAsciiText(Text, QStringLiteral("False")))
            Property.write(Target, false);
        else if (SameAsciiText(Text, QStringLiteral("True")))
            Property.write(Target, true);
        break;
    case TKind::Float: {
        // Written with a full stop whatever the locale; read in the locale.
        const QLocale Locale;
        bool Ok = false;
        // In a locale with a decimal comma, "1.5" becomes "1,5" and parses as 1.5; a text that
        // does not parse leaves the property unchanged.
        const double Value = Locale.toDouble(StrReplaceAll(Text, QStringLiteral("."), Locale.decimalPoint()), &Ok);
        if (Ok)
            Property.write(Target, Value);
        break;
    }
    case TKind::String:
        // Strings are always written, so an empty entry empties the property.
        Property.write(Target, Text);
        break;
    case TKind::WideChar:
        if (!Text.isEmpty()) {
            if (Property.metaType().id() == QMetaType::QChar)
                Property.write(Target, QVariant::fromValue(Text.at(0)));
            else
                Property.write(Target, QVariant::fromValue(char16_t(Text.at(0).unicode())));
        }
        break;
    case TKind::Set: {
        const QList<std::pair<int, QString>> Elements = SetElements(Property.enumerator());
        quint32 Bits = 0;
        // Bits start from 0, so the stored set replaces the whole value rather than adding to it;
        // words that name no element are ignored. For example, words A and C at ordinals 0 and 2
        // give 5.
        const int Count = DelimitedWordCount(Text, SetValueDelims);
        for (int N = 1; N <= Count; ++N) {
            const QString Word = DelimitedWord(N, Text, SetValueDelims);
            for (const auto &[Ordinal, Name] : Elements) {
                if (SameAsciiText(Name, Word))
                    Bits |= quint32(1) << Ordinal;
            }
        }
        Property.write(Target, int(Bits));
        break;
    }
    case TKind::Variant:
        Property.write(Target, QVariant(Text));
        break;
    case TKind::Skip:
    case TKind::StringList:
    case TKind::Object:
        break;
    }
}

// The component named Name among Owner's components (its descendants), letter
// case ignored; none when there is none.
QObject *FindOwnedComponent(const QObject *Owner, const QString &Name)
{
    // Searches all descendants, not only direct children; when two share a name, the first in
    // findChildren order wins.
    if (!Owner || Name.isEmpty())
        return nullptr;
    const QList<QObject *> All = Owner->findChildren<QObject *>();
    const auto It = std::find_if(All.begin(), All.end(),
                                 [&Name](const QObject *Child) { return SameAsciiText(Child->objectName(), Name); });
    return It != All.end() ? *It : nullptr;
}

// A component's owner: the form it sits on, else its parent.
QObject *OwnerOf(const QObject *Component)
{
    // Returns the nearest ancestor that is a form, else the direct parent, which is null for a
    // top-level object.
    for (QObject *Up = Component->parent(); Up; Up = Up->parent()) {
        if (IsForm(Up))
            return Up;
    }
    return Component->parent();
}

// A property value that is an object the property's owner owns is part of it;
// any other object is a reference to a component.
bool IsNestedObject(const QObject *Target, const QObject *Value)
{
    // Only a direct parent counts; a null Value is never nested.
    return Value && Value->parent() == Target;
}

} // namespace

// Splits at the first dot and trims both sides, so " Edit1 . Text " gives "Edit1" and "Text", and
// "Grid.Font.Size" gives "Grid" and "Font.Size". With no dot or an empty side it returns false and
// leaves the outputs untouched; either output pointer may be null.
bool ParseStoredProp(const QString &Text, QString *ComponentName, QString *PropName)
{
    const qsizetype Dot = Text.indexOf(QLatin1Char('.'));
    if (Dot < 0)
        return false;
    const QString Component = Text.left(Dot).trimmed();
    const QString Prop = Text.mid(Dot + 1).trimmed();
    if (Component.isEmpty() || Prop.isEmpty())
        return false;
    if (ComponentName)
        *ComponentName = Component;
    if (PropName)
        *PropName = Prop;
    return true;
}

// ---- TPropInfoList ----

TPropInfoList::TPropInfoList(const QObject *Object)
{
    if (!Object)
        return;
    const QMetaObject *Meta = Object->metaObject();
    // Starting at QObject's property count skips QObject's own properties, such as objectName;
    // unreadable properties are left out.
    for (int I = QObject::staticMetaObject.propertyCount(); I < Meta->propertyCount(); ++I) {
        const QMetaProperty Property = Meta->property(I);
        if (Property.isReadable())
            FItems.push_back(Property);
    }
    // Sorted by name with letter case ignored, so FindByName's first match follows that order.
    std::stable_sort(FItems.begin(), FItems.end(), [](const QMetaProperty &A, const QMetaProperty &B) {
        return qstricmp(A.name(), B.name()) < 0;
    });
}

const QMetaProperty *TPropInfoList::FindByName(const QString &Name) const
{
    const auto It = std::find_if(FItems.begin(), FItems.end(), [&Name](const QMetaProperty &Property) {
        return SameAsciiText(QString::fromLatin1(Property.name()), Name);
    });
    // The pointer points into FItems and stays valid only while this list lives.
    return It != FItems.end() ? &*It : nullptr;
}

// ---- TPropsStorage ----

QString TPropsStorage::ReadEntry(const QString &Section, const QString &Key, const QString &Default)
{
    // With no handler the result is empty, not Default.
    return OnReadEntry ? OnReadEntry(Section, Key, Default) : QString();
}

void TPropsStorage::WriteEntry(const QString &Section, const QString &Key, const QString &Value)
{
    if (OnWriteEntry)
        OnWriteEntry(Section, Key, Value);
}

void TPropsStorage::ClearSection(const QString &Section)
{
    if (OnClearSection)
        OnClearSection(Section);
}

// A Prefix of "Edit1_" and a property "Text" give the key "Edit1_Text".
QString TPropsStorage::KeyOf(const QString &PropName) const
{
    return Prefix + PropName;
}

std::unique_ptr<TPropsStorage> TPropsStorage::CreateChild()
{
    // Each child starts fresh; ProcessObject then copies the target, prefix, section and handlers
    // onto it.
    return std::make_unique<TPropsStorage>();
}

void TPropsStorage::UpdateStoredList(QObject *Root, TStoredPropList &List, bool Resolve)
{
    if (!Root)
        return;
    // Walks backwards so that removeAt does not skip the entry after a removed one.
    for (qsizetype I = List.size() - 1; I >= 0; --I) {
        TStoredProp &Entry = List[I];
        QString ComponentName;
        QString PropName;
        bool Keep = false;
        if (ParseStoredProp(Entry.Text, &ComponentName, &PropName)) {
            // Resolving binds each entry to the component of that name under Root and drops
            // entries whose component is not found.
            if (Resolve) {
                if (QObject *Component = FindOwnedComponent(Root, ComponentName)) {
                    Entry.Component = Component;
                    Keep = true;
                }
            } else if (Entry.Component) {
                const QString Name = Entry.Component->objectName();
                Entry.Text = Name.isEmpty() ? QString() : Name + QLatin1Char('.') + PropName;
                Keep = true;
            }
        }
        // Entries that do not parse, or that have no component, are removed.
        if (!Keep)
            List.removeAt(I);
    }
}

QObject *TPropsStorage::FindRootByName(const QString &Name)
{
    // Only top-level forms are searched, letter case ignored.
    const QList<QWidget *> Windows = QApplication::topLevelWidgets();
    const auto It = std::find_if(Windows.begin(), Windows.end(), [&Name](const QWidget *Window) {
        return IsForm(Window) && SameAsciiText(Window->objectName(), Name);
    });
    return It != Windows.end() ? *It : nullptr;
}

void TPropsStorage::LoadStoredList(QObject *Root, TStoredPropList &List)
{
    ProcessStoredList(Root, List, TPass::Load);
}

void TPropsStorage::StoreStoredList(QObject *Root, TStoredPropList &List)
{
    ProcessStoredList(Root, List, TPass::Store);
}

void TPropsStorage::ProcessStoredList(QObject *RootComponent, TStoredPropList &List, TPass Pass)
{
    // Texts are refreshed first so the keys use the components' current names.
    UpdateStoredList(RootComponent, List, false);
    std::map<QString, std::unique_ptr<TPropInfoList>> Components;
    for (const TStoredProp &Entry : List) {
        if (Entry.Component && !Components.count(Entry.Component->objectName()))
            Components.emplace(Entry.Component->objectName(), std::make_unique<TPropInfoList>(Entry.Component));
    }

    // The guard clears Root even when a property throws.
    const auto Guard = qScopeGuard([this] { Root = nullptr; });
    Root = RootComponent;

    for (const TStoredProp &Entry : List) {
        QString ComponentName;
        QString PropName;
        if (!Entry.Component || !ParseStoredProp(Entry.Text, &ComponentName, &PropName))
            continue;
        Target = Entry.Component;
        Prefix = Entry.Component->objectName();
        const auto Found = Components.find(Prefix);
        if (Found == Components.end())
            continue;
        // The key prefix is the component name plus an underscore, e.g. "Edit1_"; an entry naming
        // an unknown property passes null, which StoreProperty and LoadProperty ignore.
        Prefix += QLatin1Char('_');
        const QMetaProperty *Property = Found->second->FindByName(PropName);
        if (Pass == TPass::Store)
            StoreProperty(Property);
        else
            LoadProperty(Property);
    }
}

void TPropsStorage::ProcessObject(QObject *Object, const QString &ChildPrefix, const QString &ChildSection,
                                  TPass Pass)
{
    if (!Object)
        return;
    std::unique_ptr<TPropsStorage> Child = CreateChild();
    Child->Target = Object;
    Child->Prefix = ChildPrefix;
    Child->Section = ChildSection;
    Child->OnReadEntry = OnReadEntry;
    Child->OnWriteEntry = OnWriteEntry;
    Child->OnClearSection = OnClearSection;
    const TPropInfoList Properties(Object);
    // Every readable property of the object beyond QObject's own is processed under the child's
    // prefix and section.
    for (int I = 0; I < Properties.Count(); ++I) {
        if (Pass == TPass::Store)
            Child->StoreProperty(&Properties.Items(I));
        else
            Child->LoadProperty(&Properties.Items(I));
    }
}

void TPropsStorage::StoreProperty(const QMetaProperty *Property)
{
    if (!Property || !Target)
        return;
    const TKind Kind = KindOf(*Property);
    if (Kind == TKind::Skip)
        return;
    const QString Text = IsClassKind(Kind) ? StoreObjectProperty(*Property) : ValueText(Target, *Property, Kind);
    // An empty text is not written, except for strings and characters, so a string that was
    // emptied still overwrites its stored value. Class kinds return empty text unless they store a
    // component reference.
    if (Text.isEmpty() && Kind != TKind::String && Kind != TKind::WideChar)
        return;
    // The text is trimmed, so leading and trailing spaces of a string are not kept.
    WriteEntry(Section, KeyOf(QString::fromLatin1(Property->name())), Text.trimmed());
}

void TPropsStorage::LoadProperty(const QMetaProperty *Property)
{
    // Read-only properties count too: a collection or nested object is read
    // in place, and a write to anything else simply does not take.
    if (!Property || !Target)
        return;
    const TKind Kind = KindOf(*Property);
    if (Kind == TKind::Skip)
        return;
    try {
        // The current value is the default, so a missing entry leaves the property unchanged. An
        // enumeration value with no key gives an empty default, so no entry is read and the
        // property is left unchanged.
        const QString Default = IsClassKind(Kind) ? QString() : ValueText(Target, *Property, Kind);
        QString Text;
        // A variant is read like a string: its empty value must not stop a
        // stored one from coming back.
        if (!Default.isEmpty() || Kind == TKind::String || Kind == TKind::WideChar || Kind == TKind::Variant
            || IsClassKind(Kind))
            Text = ReadEntry(Section, KeyOf(QString::fromLatin1(Property->name())), Default).trimmed();
        // Class kinds always read their entry, which holds the text of a component reference.
        if (IsClassKind(Kind))
            LoadObjectProperty(*Property, Text);
        else
            ApplyText(Target, *Property, Kind, Text);
    } catch (...) {
        // A property that cannot be read back keeps the value it has reached.
    }
}

QString TPropsStorage::ComponentReference(const QObject *Component) const
{
    if (!Component)
        return QStringLiteral("(null)");
    // A component owned by Root is written as its bare name; otherwise the owner's name comes
    // first.
    const QObject *Owner = OwnerOf(Component);
    if (!Owner || Owner == Root)
        return Component->objectName();
    QString OwnerName = Owner->objectName();
    if (OwnerName.isEmpty()) {
        // An unnamed owner is named by its class name without a leading T, so TMainForm gives
        // "MainForm".
        OwnerName = QString::fromLatin1(Owner->metaObject()->className());
        if (OwnerName.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
            OwnerName.remove(0, 1);
    }
    return OwnerName + QLatin1Char('.') + Component->objectName();
}

QString TPropsStorage::StoreObjectProperty(const QMetaProperty &Property)
{
    const QString Name = QString::fromLatin1(Property.name());
    if (KindOf(Property) == TKind::StringList) {
        // The list gets its own section, e.g. "Form1.Memo1_Lines", cleared first so that stale
        // items vanish. An empty list leaves the section empty.
        const QString ListSection = Section + QLatin1Char('.') + KeyOf(Name);
        ClearSection(ListSection);
        const QStringList Lines = Property.read(Target).toStringList();
        if (!Lines.isEmpty()) {
            WriteEntry(ListSection, QStringLiteral("Count"), QString::number(Lines.size()));
            for (qsizetype I = 0; I < Lines.size(); ++I)
                WriteEntry(ListSection, QStringLiteral("Item%1").arg(I), Lines[I]);
        }
        // Empty text, so StoreProperty writes no key for a list.
        return {};
    }

    QObject *Value = Property.read(Target).value<QObject *>();
    if (auto *Collection = qobject_cast<TCollection *>(Value)) {
        // The item count goes under "<prefix><name>.Count" in the current section, and each item's
        // properties go to a sub-section with the prefixes "Item0_", "Item1_" and so on.
        const QString ItemSection = Section + QLatin1Char('.') + Prefix + Name;
        ClearSection(ItemSection);
        WriteEntry(Section, Prefix + Name + QStringLiteral(".Count"), QString::number(Collection->Count()));
        for (int I = 0; I < Collection->Count(); ++I)
            ProcessObject(Collection->Items(I), QStringLiteral("Item%1_").arg(I), ItemSection, TPass::Store);
    } else if (Value && !IsNestedObject(Target, Value)) {
        return ComponentReference(Value);
    }
    // The collection or nested object's own properties are then stored with the prefix joined
    // directly to their names, e.g. "Grid1_Columns" plus "Color"; a null object stores nothing.
    ProcessObject(Value, Prefix + Name, Section, TPass::Store);
    return {};
}

void TPropsStorage::LoadObjectProperty(const QMetaProperty &Property, const QString &Text)
{
    const QString Name = QString::fromLatin1(Property.name());
    if (KindOf(Property) == TKind::StringList) {
        const QString ListSection = Section + QLatin1Char('.') + KeyOf(Name);
        // A missing or non-numeric count gives 0, which leaves the property unchanged.
        const qlonglong Count = DecimalOr(ReadEntry(ListSection, QStringLiteral("Count"), QStringLiteral("0")).trimmed(), 0);
        if (Count > 0) {
            QStringList Lines;
            for (qlonglong I = 0; I < Count; ++I)
                Lines << ReadEntry(ListSection, QStringLiteral("Item%1").arg(I), QString());
            Property.write(Target, Lines);
        }
        return;
    }

    QObject *Value = Property.read(Target).value<QObject *>();
    if (auto *Collection = qobject_cast<TCollection *>(Value)) {
        const int Current = Collection->Count();
        const QString CountText =
            ReadEntry(Section, Prefix + Name + QStringLiteral(".Count"), QString::number(Current)).trimmed();
        // The count is clamped to 0 and INT_MAX, and a non-numeric text keeps the current count.
        const int Count = int(qBound(qlonglong(0), DecimalOr(CountText, Current), qlonglong(INT_MAX)));
        const bool Changed = Count != Current;
        const QString ItemSection = Section + QLatin1Char('.') + Prefix + Name;
        Collection->BeginUpdate();
        const auto Guard = qScopeGuard([Collection] { Collection->EndUpdate(); });
        // The collection is cleared and rebuilt only when the count differs; otherwise its items
        // are loaded in place. EndUpdate runs even if an item throws.
        if (Changed)
            Collection->Clear();
        for (int I = 0; I < Count; ++I) {
            if (Changed)
                Collection->Add();
            ProcessObject(Collection->Items(I), QStringLiteral("Item%1_").arg(I), ItemSection, TPass::Load);
        }
    } else if (!IsNestedObject(Target, Value)) {
        LoadComponentReference(Property, Text);
        return;
    }
    ProcessObject(Value, Prefix + Name, Section, TPass::Load);
}

void TPropsStorage::LoadComponentReference(const QMetaProperty &Property, const QString &Text)
{
    // An empty text leaves the property unchanged, and "(null)" clears it. "Owner.Name" is looked
    // up among the top-level forms and a bare name under Root. An unknown owner leaves the
    // property unchanged, but a name not found under a known owner writes null.
    if (Text.trimmed().isEmpty())
        return;
    QObject *Component = nullptr;
    if (!SameAsciiText(Text, QStringLiteral("(null)"))) {
        const qsizetype Dot = Text.indexOf(QLatin1Char('.'));
        const QString OwnerName = Dot < 0 ? QString() : Text.left(Dot).trimmed();
        const QString ComponentName = (Dot < 0 ? Text : Text.mid(Dot + 1)).trimmed();
        const QObject *Owner = OwnerName.isEmpty() ? Root : FindRootByName(OwnerName);
        if (!Owner)
            return;
        Component = FindOwnedComponent(Owner, ComponentName);
    }
    // A component of a class the property cannot hold is refused.
    const QMetaObject *Wanted = Property.metaType().metaObject();
    // The check is skipped when the property's type has no meta-object.
    if (Component && Wanted && !Component->metaObject()->inherits(Wanted))
        return;
    // Builds a variant of the property's own pointer type from the found pointer, null included.
    Property.write(Target, QVariant(Property.metaType(), &Component));
}
