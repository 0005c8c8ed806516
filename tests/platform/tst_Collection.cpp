/*
 * Tests TCollection and TCollectionItem: adding, inserting and moving items, deleting and
 * clearing, and moving items between collections. They also cover batching updates with
 * BeginUpdate/EndUpdate, copying with Assign and creating a detached default item.
 * TRecordingCollection overrides Update and Notify to log each report as "kind:name", so tests
 * compare the sequence of reports. TNamedItem adds a name that its Assign and DisplayName use. The
 * collection is given TNamedItem's meta-object as its item class, so Add and Insert return
 * TNamedItem objects.
 */
#include "platform/AppError.h"
#include "platform/Collection.h"

#include <QPointer>
#include <QtTest>

class TNamedItem : public TCollectionItem {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TNamedItem(TCollection *collection = nullptr) : TCollectionItem(collection) {}
    QString FName;
    // An empty name falls back to the base DisplayName, which gives the class name "TNamedItem" in
    // the last test.
    QString DisplayName() const override { return FName.isEmpty() ? TCollectionItem::DisplayName() : FName; }
    void Assign(const TCollectionItem &source) override
    {
        // Only the name is copied, and only from another TNamedItem. Any other source goes to the
        // base Assign, which throws EAppError for a TPlainItem.
        if (const auto *named = qobject_cast<const TNamedItem *>(&source)) {
            FName = named->FName;
            return;
        }
        TCollectionItem::Assign(source);
    }
    void Rename(const QString &name)
    {
        FName = name;
        // Changed reports the rename to the collection. Outside BeginUpdate/EndUpdate this shows
        // up as "update:" with the new name.
        Changed(false);
    }
};

// A second item class, used to test assigning between collections of different item types.
class TPlainItem : public TCollectionItem {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPlainItem(TCollection *collection = nullptr) : TCollectionItem(collection) {}
};

// Records what the collection reports, as "update:<name or *>" and "added:..." entries.
class TRecordingCollection : public TCollection {
    Q_OBJECT
public:
    explicit TRecordingCollection(QObject *owner = nullptr, const QMetaObject *itemClass = &TNamedItem::staticMetaObject)
        : TCollection(itemClass, owner)
    {
    }
    QStringList FLog;

protected:
    // A null item means the whole collection changed and is logged as "*".
    void Update(TCollectionItem *item) override { FLog.append(QStringLiteral("update:") + Name(item)); }
    void Notify(TCollectionItem *item, TCollectionNotification action) override
    {
        // Indexed by the notification's integer value, so this array must follow the order of the
        // TCollectionNotification enumerators.
        static const char *const names[] = {"added", "extracting", "deleting"};
        FLog.append(QLatin1String(names[int(action)]) + QLatin1Char(':') + Name(item));
    }

private:
    static QString Name(TCollectionItem *item)
    {
        const auto *named = qobject_cast<TNamedItem *>(item);
        // A non-TNamedItem is logged as "?". A new TNamedItem has no name yet, which is why
        // additions log as "added:".
        return item == nullptr ? QStringLiteral("*") : named != nullptr ? named->FName : QStringLiteral("?");
    }
};

namespace {

TNamedItem *AddNamed(TCollection &collection, const QString &name)
{
    // The cast assumes the collection's item class is TNamedItem; for another class it yields
    // null.
    auto *item = qobject_cast<TNamedItem *>(collection.Add());
    item->FName = name;
    return item;
}

QStringList Names(const TCollection &collection)
{
    QStringList names;
    for (int i = 0; i < collection.Count(); ++i)
        names.append(collection.ItemAs<TNamedItem>(i)->FName);
    return names;
}

}  // namespace

class tst_Collection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addAndIndex()
    {
        QObject owner;
        TRecordingCollection collection(&owner);
        QCOMPARE(collection.Owner(), &owner);
        TNamedItem *a = AddNamed(collection, QStringLiteral("a"));
        TNamedItem *b = AddNamed(collection, QStringLiteral("b"));
        QCOMPARE(collection.Count(), 2);
        QCOMPARE(a->Index(), 0);
        QCOMPARE(b->Index(), 1);
        QCOMPARE(a->Collection(), &collection);
        QCOMPARE(a->parent(), &collection);
        QVERIFY(a->ID() != b->ID());
        // Each addition is reported when it happens (the name is set afterwards).
        QCOMPARE(collection.FLog, QStringList({"added:", "update:*", "added:", "update:*"}));
    }

    void setIndexMovesItem_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("to front") << 2 << 0 << QStringList({"c", "a", "b"});
        QTest::newRow("to back") << 0 << 2 << QStringList({"b", "c", "a"});
        // An index past the end moves the item to the last place.
        QTest::newRow("past the end clamps") << 0 << 9 << QStringList({"b", "c", "a"});
        QTest::newRow("same place") << 1 << 1 << QStringList({"a", "b", "c"});
        // A negative index leaves the order unchanged.
        QTest::newRow("negative ignored") << 1 << -1 << QStringList({"a", "b", "c"});
    }
    void setIndexMovesItem()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        TRecordingCollection collection;
        for (const char *name : {"a", "b", "c"})
            AddNamed(collection, QLatin1String(name));
        collection.Items(from)->SetIndex(to);
        QCOMPARE(Names(collection), expected);
    }

    void insertAt()
    {
        TRecordingCollection collection;
        AddNamed(collection, QStringLiteral("a"));
        AddNamed(collection, QStringLiteral("c"));
        // Insert creates the new item at the given index and shifts the later items up.
        qobject_cast<TNamedItem *>(collection.Insert(1))->FName = QStringLiteral("b");
        QCOMPARE(Names(collection), QStringList({"a", "b", "c"}));
    }

    void updatesInsideBeginEndReportOnce()
    {
        TRecordingCollection collection;
        TNamedItem *a = AddNamed(collection, QStringLiteral("a"));
        collection.FLog.clear();
        a->Rename(QStringLiteral("A"));
        QCOMPARE(collection.FLog, QStringList{"update:A"});

        collection.FLog.clear();
        collection.BeginUpdate();
        collection.BeginUpdate();
        a->Rename(QStringLiteral("x"));
        AddNamed(collection, QStringLiteral("b"));
        collection.EndUpdate();
        // BeginUpdate calls nest. After one of two EndUpdate calls the count is 1 and reports are
        // still held back.
        QCOMPARE(collection.UpdateCount(), 1);
        collection.EndUpdate();
        // Notifications still come one by one; the change report comes once at the end.
        QCOMPARE(collection.FLog, QStringList({"added:", "update:*"}));
        // An unmatched EndUpdate changes nothing.
        collection.EndUpdate();
        // The count stays at 0; it never goes negative.
        QCOMPARE(collection.UpdateCount(), 0);
    }

    void deletingAnItemRemovesIt()
    {
        TRecordingCollection collection;
        AddNamed(collection, QStringLiteral("a"));
        TNamedItem *b = AddNamed(collection, QStringLiteral("b"));
        AddNamed(collection, QStringLiteral("c"));
        collection.FLog.clear();
        delete b;
        QCOMPARE(Names(collection), QStringList({"a", "c"}));
        // A plain delete cannot show the half-destroyed item to Notify.
        QCOMPARE(collection.FLog, QStringList({"update:*"}));

        collection.FLog.clear();
        QPointer<TCollectionItem> first = collection.Items(0);
        collection.Delete(0);
        QVERIFY(first.isNull());
        // Delete reports "deleting" and then "extracting" while the item still has its name, then
        // one whole-collection update, and frees the item.
        QCOMPARE(collection.FLog, QStringList({"deleting:a", "extracting:a", "update:*"}));
    }

    void clearDeletesAllInOneUpdate()
    {
        TRecordingCollection collection;
        QPointer<TCollectionItem> a = AddNamed(collection, QStringLiteral("a"));
        AddNamed(collection, QStringLiteral("b"));
        collection.FLog.clear();
        collection.Clear();
        QCOMPARE(collection.Count(), 0);
        QVERIFY(a.isNull());
        // Only update entries are compared: clearing both items produces one whole-collection
        // update.
        QCOMPARE(collection.FLog.filter(QStringLiteral("update")), QStringList{"update:*"});
    }

    void moveToAnotherCollection()
    {
        TRecordingCollection from;
        TRecordingCollection to;
        TNamedItem *a = AddNamed(from, QStringLiteral("a"));
        // Moving an item removes it from the old collection and reparents it to the new one.
        a->SetCollection(&to);
        QCOMPARE(from.Count(), 0);
        QCOMPARE(to.Count(), 1);
        QCOMPARE(a->parent(), &to);
        a->SetCollection(nullptr);
        QCOMPARE(to.Count(), 0);
        QCOMPARE(a->Index(), -1);
        // A detached item has no collection and no parent, so nothing frees it but the explicit
        // delete.
        QVERIFY(a->parent() == nullptr);
        delete a;
    }

    void destroyingCollectionDeletesItems()
    {
        auto collection = std::make_unique<TRecordingCollection>();
        QPointer<TCollectionItem> a = AddNamed(*collection, QStringLiteral("a"));
        QPointer<TCollectionItem> b = AddNamed(*collection, QStringLiteral("b"));
        // Destroying the collection destroys its items, as the QPointers going null show.
        collection.reset();
        QVERIFY(a.isNull());
        QVERIFY(b.isNull());
    }

    void assignCopiesItems()
    {
        TRecordingCollection source;
        AddNamed(source, QStringLiteral("x"));
        AddNamed(source, QStringLiteral("y"));
        TRecordingCollection target;
        AddNamed(target, QStringLiteral("old"));
        target.FLog.clear();
        // Assign replaces the old item with copies of the source's items under a single update,
        // and leaves the source unchanged.
        target.Assign(source);
        QCOMPARE(Names(target), QStringList({"x", "y"}));
        QCOMPARE(target.FLog.filter(QStringLiteral("update")), QStringList{"update:*"});
        QCOMPARE(Names(source), QStringList({"x", "y"}));
    }

    void assignFromForeignItemFails()
    {
        TRecordingCollection plain(nullptr, &TPlainItem::staticMetaObject);
        plain.Add();
        TRecordingCollection named;
        try {
            named.Assign(plain);
            QFAIL("assigning a foreign item succeeded");
        } catch (const EAppError &e) {
            // The failure names both classes, source item first.
            QCOMPARE(e.Message(), QStringLiteral("Cannot assign a TPlainItem to a TNamedItem"));
        }
        // The update count is back to 0 after the exception, so a failed Assign leaves no update
        // open.
        QCOMPARE(named.UpdateCount(), 0);
    }

    void defaultItemStandsAlone()
    {
        TRecordingCollection collection;
        // NewDefaultItem returns an item of the item class that the caller owns and that is not in
        // the collection.
        const std::unique_ptr<TCollectionItem> item = collection.NewDefaultItem();
        QVERIFY(qobject_cast<TNamedItem *>(item.get()) != nullptr);
        QVERIFY(item->Collection() == nullptr);
        QCOMPARE(collection.Count(), 0);
        QCOMPARE(item->DisplayName(), QStringLiteral("TNamedItem"));
    }
};

// No GUI application is needed; the collection classes work with QCoreApplication.
QTEST_GUILESS_MAIN(tst_Collection)
#include "tst_Collection.moc"
