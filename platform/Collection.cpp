/*
 * Keeps an ordered list of QObject items that the collection owns, and reports additions,
 * removals, moves and changes to the virtual Notify and Update. Items link and unlink themselves
 * through the private InsertItem and RemoveItem. Their report flag is off in item constructors and
 * destructors, where the most derived part is not yet, or no longer, there. BeginUpdate and
 * EndUpdate keep a counter that holds back every Update until it is back at zero. New items come
 * from ItemClass's Q_INVOKABLE constructor taking a TCollection pointer.
 */
#include "platform/Collection.h"

#include "platform/AppError.h"

#include <QMetaObject>

TCollectionItem::TCollectionItem(TCollection *collection)
{
    // The subclass is not built yet: the addition is reported by Add(), once it is.
    if (collection != nullptr)
        collection->InsertItem(this, false);
}

// Unlinking here still reports a change of everything through RemoveItem, unless the collection
// itself is being destroyed.
TCollectionItem::~TCollectionItem()
{
    // The subclass is gone already: unlink without showing it to Notify.
    if (FCollection != nullptr)
        FCollection->RemoveItem(this, false);
}

void TCollectionItem::SetCollection(TCollection *collection)
{
    // Setting the same collection again does nothing, so the item keeps its place and ID.
    if (collection == FCollection)
        return;
    if (FCollection != nullptr)
        FCollection->RemoveItem(this, true);
    if (collection != nullptr)
        collection->InsertItem(this, true);
}

int TCollectionItem::Index() const
{
    return FCollection != nullptr ? FCollection->IndexOf(this) : -1;
}

void TCollectionItem::SetIndex(int index)
{
    const int current = Index();
    // Negative targets and items in no collection are ignored. A target past the end is clamped:
    // with 3 items, SetIndex(10) moves the item to index 2.
    if (current < 0 || index < 0 || current == index)
        return;
    if (index >= FCollection->Count())
        index = FCollection->Count() - 1;
    FCollection->FItems.move(current, index);
    // Reports a change of everything, since a move shifts the indexes of other items.
    Changed(true);
}

QString TCollectionItem::DisplayName() const
{
    return QString::fromLatin1(metaObject()->className());
}

void TCollectionItem::Assign(const TCollectionItem &source)
{
    throw EAppError(QStringLiteral("Cannot assign a %1 to a %2")
                        .arg(QString::fromLatin1(source.metaObject()->className()),
                             QString::fromLatin1(metaObject()->className())));
}

void TCollectionItem::Changed(bool allItems)
{
    // Inside an update nothing is reported here; the last EndUpdate reports everything once.
    if (FCollection != nullptr && FCollection->FUpdateCount == 0)
        FCollection->Update(allItems ? nullptr : this);
}

TCollection::TCollection(const QMetaObject *itemClass, QObject *owner)
    : QObject(owner)
    , FItemClass(itemClass)
{
}

TCollection::~TCollection()
{
    // Items are QObject children too, but ~QObject would delete them after this
    // object's members are gone, while each item still unlinks itself from us.
    FDestroying = true;
    // With the counter held above zero, the item destructors' unlinking calls reach no Update.
    FUpdateCount = 1;
    // Deleted from the end, so each removeOne finds its item last.
    while (!FItems.isEmpty())
        delete FItems.takeLast();
}

TCollectionItem *TCollection::Add()
{
    TCollectionItem *item = CreateItem();
    // The class's constructor did not yield a TCollectionItem.
    if (item == nullptr)
        throw EAppError(QStringLiteral("Cannot create an item of %1")
                            .arg(QString::fromLatin1(FItemClass->className())));
    // A constructor that did not take the collection leaves the item outside.
    if (item->Collection() != this) {
        // SetCollection links the item with reporting on, so Notify and Update still happen once.
        item->SetCollection(this);
    } else {
        Notify(item, TCollectionNotification::cnAdded);
        Changed();
    }
    return item;
}

TCollectionItem *TCollection::Insert(int index)
{
    // Reports twice: once as added at the end in Add, then once as a change of everything when
    // SetIndex moves it.
    TCollectionItem *item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index)
{
    // index must lie in 0..Count()-1. Notify sees cnDeleting, then cnExtracting from RemoveItem.
    // The item is unlinked before delete, so its destructor finds no collection.
    TCollectionItem *item = FItems.at(index);
    Notify(item, TCollectionNotification::cnDeleting);
    RemoveItem(item, true);
    delete item;
}

void TCollection::Clear()
{
    if (FItems.isEmpty())
        return;
    // One Update for the whole clear, not one per item.
    BeginUpdate();
    while (!FItems.isEmpty())
        Delete(Count() - 1);
    EndUpdate();
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the counter never goes negative.
    if (FUpdateCount == 0)
        return;
    --FUpdateCount;
    Changed();
}

void TCollection::Assign(const TCollection &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (int i = 0; i < source.Count(); ++i)
            Add()->Assign(*source.Items(i));
    } catch (...) {
        // Ends the update before rethrowing, so a failing item Assign leaves the counter balanced.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::unique_ptr<TCollectionItem> TCollection::NewDefaultItem() const
{
    // Built with no collection, so the default item is never linked into this one. A non-item
    // object is deleted, and the result is then empty.
    QObject *created = FItemClass->newInstance(Q_ARG(TCollection *, nullptr));
    auto *item = qobject_cast<TCollectionItem *>(created);
    if (item == nullptr)
        delete created;
    return std::unique_ptr<TCollectionItem>(item);
}

TCollectionItem *TCollection::CreateItem()
{
    QObject *created = FItemClass->newInstance(Q_ARG(TCollection *, this));
    auto *item = qobject_cast<TCollectionItem *>(created);
    if (item == nullptr)
        delete created;
    return item;
}

void TCollection::Update(TCollectionItem *item)
{
}

void TCollection::Notify(TCollectionItem *item, TCollectionNotification action)
{
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem *item, bool report)
{
    FItems.append(item);
    item->FCollection = this;
    // IDs come from a counter that only grows, so an ID freed by a removal is never handed out
    // again.
    item->FID = FNextID++;
    // The collection becomes the item's QObject parent and so its owner.
    item->setParent(this);
    if (report) {
        Notify(item, TCollectionNotification::cnAdded);
        Changed();
    }
}

void TCollection::RemoveItem(TCollectionItem *item, bool report)
{
    if (report && !FDestroying)
        Notify(item, TCollectionNotification::cnExtracting);
    FItems.removeOne(item);
    item->FCollection = nullptr;
    // A removed item that is not being deleted goes back to its creator.
    if (item->parent() == this)
        item->setParent(nullptr);
    if (!FDestroying)
        Changed();
}
