/*
 * Keeps the choice entries as a list of text/integer pairs and announces every change through
 * OnChange, except while BeginUpdate/EndUpdate calls are open. Those calls nest and announce once,
 * when the count returns to zero. Bulk loads (both Assign forms, CopyTo, SetStrObjs and the
 * streamed StrObjs property) clear and refill inside one update, so a listener sees one
 * announcement per load.
 */
#include "grid/LumoStringList.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {

constexpr int MaxPartLength = 255;

} // namespace

TLmStringList::TLmStringList(QObject *Parent)
    : QObject(Parent)
{
}

bool TLmStringList::ValidIndex(int Index) const
{
    // An out-of-range index asserts in debug builds; otherwise getters return empty values and
    // setters do nothing.
    Q_ASSERT_X(Index >= 0 && Index < Count(), "TLmStringList", "list index out of bounds");
    return Index >= 0 && Index < Count();
}

QString TLmStringList::Strings(int Index) const
{
    return ValidIndex(Index) ? FItems.at(Index).Text : QString();
}

void TLmStringList::SetStrings(int Index, const QString &Value)
{
    if (!ValidIndex(Index))
        return;
    FItems[Index].Text = Value;
    Changed();
}

qint32 TLmStringList::Objects(int Index) const
{
    return ValidIndex(Index) ? FItems.at(Index).Object : 0;
}

void TLmStringList::SetObjects(int Index, qint32 Value)
{
    if (!ValidIndex(Index))
        return;
    FItems[Index].Object = Value;
    // A zero object never clears the flag, even when it overwrites the last non-zero one.
    if (Value != 0)
        FHasObjects = true;
    Changed();
}

QStringList TLmStringList::Texts() const
{
    QStringList Result;
    Result.reserve(FItems.size());
    for (const TStrObj &Item : FItems)
        Result.append(Item.Text);
    return Result;
}

int TLmStringList::Add(const QString &Text)
{
    return AddObject(Text, 0);
}

int TLmStringList::AddObject(const QString &Text, qint32 Object)
{
    Insert(Count(), Text, Object);
    return Count() - 1;
}

void TLmStringList::Insert(int Index, const QString &Text, qint32 Object)
{
    Q_ASSERT(Index >= 0 && Index <= Count());
    // An index past either end is clamped, so in builds without assertions it appends or prepends.
    FItems.insert(qBound(0, Index, Count()), TStrObj{Object, Text});
    if (Object != 0)
        FHasObjects = true;
    Changed();
}

void TLmStringList::Delete(int Index)
{
    if (!ValidIndex(Index))
        return;
    FItems.removeAt(Index);
    Changed();
}

void TLmStringList::Clear()
{
    FItems.clear();
    FHasObjects = false;
    Changed();
}

int TLmStringList::IndexOf(const QString &Text) const
{
    for (int I = 0; I < Count(); ++I) {
        // Texts match ignoring case, and the first match wins.
        if (FItems.at(I).Text.compare(Text, Qt::CaseInsensitive) == 0)
            return I;
    }
    return -1;
}

int TLmStringList::IndexOfObject(qint32 Object) const
{
    for (int I = 0; I < Count(); ++I) {
        if (FItems.at(I).Object == Object)
            return I;
    }
    return -1;
}

void TLmStringList::BeginUpdate()
{
    ++FUpdateCount;
}

void TLmStringList::EndUpdate()
{
    Q_ASSERT(FUpdateCount > 0);
    // An unbalanced EndUpdate is ignored instead of driving the count negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TLmStringList::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TLmStringList::Assign(const TLmStringList &Source)
{
    if (&Source == this)
        return;
    // The hint mode is copied before the entries, so the single announcement already sees the
    // source's mode.
    FHintTexts = Source.FHintTexts;
    SetStrObjs(Source.FItems);
}

void TLmStringList::Assign(const QStringList &Source)
{
    // A plain string list carries no hint texts, so the mode is switched off.
    FHintTexts = false;
    BeginUpdate();
    Clear();
    for (const QString &Text : Source)
        Add(Text);
    EndUpdate();
}

void TLmStringList::CopyTo(TLmStringList &Target) const
{
    if (!FHintTexts) {
        Target.Assign(*this);
        return;
    }
    // The target's own HintTexts stays as it was; it receives the short parts together with their
    // objects.
    Target.BeginUpdate();
    Target.Clear();
    for (int I = 0; I < Count(); ++I)
        Target.AddObject(ShortText(I), FItems.at(I).Object);
    Target.EndUpdate();
}

QString TLmStringList::ShortText(int Index) const
{
    const QString Text = Strings(Index);
    // Example with HintTexts: "Red|Deep red" gives "Red" here and "Deep red" from LongText;
    // without HintTexts, or without a bar, both return the whole text, cut to 255 characters.
    const qsizetype Bar = FHintTexts ? Text.indexOf(QLatin1Char('|')) : -1;
    return (Bar < 0 ? Text : Text.left(Bar)).left(MaxPartLength);
}

QString TLmStringList::LongText(int Index) const
{
    const QString Text = Strings(Index);
    const qsizetype Bar = FHintTexts ? Text.indexOf(QLatin1Char('|')) : -1;
    return (Bar < 0 ? Text : Text.mid(Bar + 1)).left(MaxPartLength);
}

QList<TLmStringList::TStrObj> TLmStringList::StrObjs() const
{
    return FItems;
}

void TLmStringList::SetStrObjs(const QList<TStrObj> &Pairs)
{
    BeginUpdate();
    // Clear also resets HasObjects, so afterwards the flag reflects only the new pairs.
    Clear();
    for (const TStrObj &Pair : Pairs)
        AddObject(Pair.Text, Pair.Object);
    EndUpdate();
}

void TLmStringList::DefineProperties(TFiler &Filer)
{
    // Reads and writes a flat array [object, text, object, text, ...], e.g. [1, "On", 0, "Off"];
    // the final argument passed is true only when the list has entries.
    Filer.DefineProperty(
        QStringLiteral("StrObjs"),
        [this](const QJsonValue &Value) {
            const QJsonArray Items = Value.toArray();
            // A non-array value reads as an empty array, so the isArray test is what rejects it;
            // an odd length cannot form pairs.
            if (!Value.isArray() || Items.size() % 2 != 0)
                throw EFormError(QStringLiteral("Invalid property value: StrObjs"));
            QList<TStrObj> Pairs;
            for (qsizetype I = 0; I < Items.size(); I += 2) {
                const QJsonValue Object = Items.at(I);
                const QJsonValue Text = Items.at(I + 1);
                const double Number = Object.toDouble();
                // The object must be a JSON number holding a whole value within qint32, e.g. 3
                // passes but 3.5 or 2^31 throws; the text must be a string.
                const bool Whole = Object.isDouble() && Number >= double(std::numeric_limits<qint32>::min())
                    && Number <= double(std::numeric_limits<qint32>::max()) && Number == std::trunc(Number);
                if (!Whole || !Text.isString())
                    throw EFormError(QStringLiteral("Invalid property value: StrObjs"));
                Pairs.append(TStrObj{qint32(Number), Text.toString()});
            }
            // All pairs are checked first, so a bad element throws before the list is touched.
            SetStrObjs(Pairs);
        },
        [this] {
            QJsonArray Items;
            for (const TStrObj &Pair : FItems) {
                Items.append(Pair.Object);
                Items.append(Pair.Text);
            }
            return QJsonValue(Items);
        },
        Count() > 0);
}
