#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class TCollection;

// One item of a TCollection. Items are QObjects so that their Q_PROPERTYs stream
// through the form reader and writer; the collection is their QObject parent and
// owner. Deleting an item removes it from its collection.
//
// Every item class needs Q_OBJECT and a constructor
//     Q_INVOKABLE explicit TMyItem(TCollection *collection = nullptr);
// (exactly that parameter type) passing the collection to TCollectionItem: the
// collection's Add() creates items through it, and the form writer creates one
// item without a collection to learn the streaming defaults, so the constructor
// must work with no collection.
// The constructor links the item into the collection (Collection() and Index()
// work in a subclass's constructor), but the addition is reported (Notify
// cnAdded, Update) only by Add()/Insert(), once the item is fully built, since
// a report from the base constructor would show overrides a half-made object.
// So make items with Add(), not with new. Likewise Delete()/Clear() report
// cnDeleting and cnExtracting before the item goes; a plain `delete item` only
// unlinks it and reports a change of everything (Update(nullptr)).
class TCollectionItem : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCollectionItem(TCollection *collection = nullptr);
    ~TCollectionItem() override;

    TCollection *Collection() const { return FCollection; }
    // Moves the item to another collection (appended) or out of any (none).
    void SetCollection(TCollection *collection);
    // Position in the collection, -1 without one.
    int Index() const;
    void SetIndex(int index);
    // Unique within the collection, never reused: a collection's NextID at insertion.
    int ID() const { return FID; }

    // The item's name for a user: its class name unless a subclass says better.
    virtual QString DisplayName() const;
    // Copies another item's values. This base copies nothing and raises
    // EAppError("Cannot assign a <source class> to a <class>").
    virtual void Assign(const TCollectionItem &source);

protected:
    // Reports a change of this item (allItems false) or of everything
    // (allItems true) to the collection, unless it is inside an update.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection *FCollection = nullptr;
    int FID = 0;
};

enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// An owned list of items of one class. The owner (QObject parent) owns the
// collection; the collection owns its items.
//
// Updates: BeginUpdate/EndUpdate nest; changes inside report nothing, and the
// last EndUpdate reports one change of everything (Update(nullptr)). Outside an
// update, every added, removed, moved or changed item reports Update(item) or
// Update(nullptr). The form reader fills a collection between BeginUpdate and
// EndUpdate: Clear, then one Add per item read.
class TCollection : public QObject {
    Q_OBJECT
public:
    TCollection(const QMetaObject *itemClass, QObject *owner = nullptr);
    ~TCollection() override;

    QObject *Owner() const { return parent(); }
    const QMetaObject *ItemClass() const { return FItemClass; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem *Items(int index) const { return FItems.at(index); }
    template <class T> T *ItemAs(int index) const { return qobject_cast<T *>(FItems.at(index)); }

    TCollectionItem *Add();
    TCollectionItem *Insert(int index);
    void Delete(int index);
    void Clear();
    // Index of the item, -1 when it is not in this collection.
    int IndexOf(const TCollectionItem *item) const { return static_cast<int>(FItems.indexOf(item)); }

    void BeginUpdate();
    // Virtual: a collection may announce the end of an update to its owner.
    virtual void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Replaces the items by copies of the source's (item Assign), inside one update.
    virtual void Assign(const TCollection &source);

    // A new item of ItemClass in no collection, for the form writer's defaults.
    std::unique_ptr<TCollectionItem> NewDefaultItem() const;

protected:
    // A new item added to this collection; through ItemClass's Q_INVOKABLE
    // constructor unless a subclass creates it otherwise.
    virtual TCollectionItem *CreateItem();
    // A change of one item, or of everything when item is none.
    virtual void Update(TCollectionItem *item);
    virtual void Notify(TCollectionItem *item, TCollectionNotification action);
    // Reports a change of everything unless inside an update.
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem *item, bool report);
    void RemoveItem(TCollectionItem *item, bool report);

    const QMetaObject *FItemClass;
    QList<TCollectionItem *> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
    bool FDestroying = false;
};
