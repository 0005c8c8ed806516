/*
 * Qt Test checks for TLmStringList. Entries split at the first bar into short and long hint texts.
 * The HasObjects flag is set by nonzero objects and reset only by a whole-list replace. The tests
 * also cover Assign and CopyTo, OnChange batching under BeginUpdate/EndUpdate, and streaming
 * through TFormReader/TFormWriter as one flat JSON array of object/text pairs. THolder gives the
 * list a QObject owner with a List property, so a form document can reach it by name.
 */
#include "grid/LumoStringList.h"

#include <QJsonArray>
#include <QTest>

// A component that owns a list, as a property item owns its choices.
class THolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TLmStringList *List READ List)

public:
    // Q_INVOKABLE lets the meta-object system construct THolder by class name. The list is
    // parented to the holder, so Qt deletes it with the holder.
    Q_INVOKABLE explicit THolder(QObject *Parent = nullptr)
        : QObject(Parent)
        , FList(new TLmStringList(this))
    {
    }
    // The property has only a READ accessor, so reading a form fills this existing list instead of
    // swapping in another.
    TLmStringList *List() const { return FList; }

private:
    TLmStringList *FList;
};

using TStrObjs = QList<TLmStringList::TStrObj>;
// Registering the pair type lets TStrObjs lists serve as QTest columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(TLmStringList::TStrObj)

class tst_LumoStringList : public QObject
{
    Q_OBJECT

private slots:
    void HintParts_data();
    void HintParts();
    void HasObjects();
    void AssignTakesHintTexts();
    void CopyTo_data();
    void CopyTo();
    void StrObjs_data();
    void StrObjs();
    void ChangeAnnouncements();
    void Streaming_data();
    void Streaming();
    void StreamingRefusesMalformedPairs_data();
    void StreamingRefusesMalformedPairs();
};

void tst_LumoStringList::HintParts_data()
{
    QTest::addColumn<bool>("HintTexts");
    QTest::addColumn<QString>("Entry");
    QTest::addColumn<QString>("Short");
    QTest::addColumn<QString>("Long");
    QTest::newRow("split at the bar") << true << "B|Beta" << "B" << "Beta";
    // Only the first bar splits, so the long part keeps any later bars.
    QTest::newRow("first bar only") << true << "a|b|c" << "a" << "b|c";
    QTest::newRow("no bar") << true << "Plain" << "Plain" << "Plain";
    QTest::newRow("empty long part") << true << "X|" << "X" << "";
    // With hint texts off, no splitting happens and both parts are the whole entry.
    QTest::newRow("without hint texts") << false << "B|Beta" << "B|Beta" << "B|Beta";
    // Each part is cut to 255 characters on its own, so 300 s and 300 l give 255 of each.
    QTest::newRow("cut to 255") << true << QString(300, QLatin1Char('s')) + "|" + QString(300, QLatin1Char('l'))
                                << QString(255, QLatin1Char('s')) << QString(255, QLatin1Char('l'));
}

void tst_LumoStringList::HintParts()
{
    QFETCH(bool, HintTexts);
    QFETCH(QString, Entry);
    QFETCH(QString, Short);
    QFETCH(QString, Long);
    TLmStringList List;
    List.SetHintTexts(HintTexts);
    List.Add(Entry);
    QCOMPARE(List.ShortText(0), Short);
    QCOMPARE(List.LongText(0), Long);
}

void tst_LumoStringList::HasObjects()
{
    TLmStringList List;
    List.Add(QStringLiteral("a"));
    List.AddObject(QStringLiteral("b"), 0);
    // An object of 0 does not count, so two entries without real objects leave the flag off.
    QVERIFY(!List.HasObjects());
    List.SetObjects(0, 8);
    QVERIFY(List.HasObjects());
    List.SetObjects(0, 0);
    List.Delete(1);
    // Zeroing the object and deleting its entry still leave the flag set.
    QVERIFY2(List.HasObjects(), "only Clear resets the flag");
    List.Clear();
    QVERIFY(!List.HasObjects());
    // Inserting with object -1 counts as having an object because it is nonzero.
    List.Insert(0, QStringLiteral("c"), -1);
    QVERIFY(List.HasObjects());
}

void tst_LumoStringList::AssignTakesHintTexts()
{
    TLmStringList Source;
    Source.SetHintTexts(true);
    Source.AddObject(QStringLiteral("A|Alpha"), 4);
    TLmStringList Target;
    Target.Add(QStringLiteral("old"));
    Target.Assign(Source);
    QVERIFY(Target.HintTexts());
    // Assign takes the hint-text flag, the pairs and the objects flag, and replaces the "old"
    // entry.
    QCOMPARE(Target.StrObjs(), Source.StrObjs());
    QVERIFY(Target.HasObjects());

    // Assigning a plain QStringList turns hint texts off, clears the objects flag and keeps "x|y"
    // unsplit.
    Target.Assign(QStringList{QStringLiteral("x|y")});
    QVERIFY2(!Target.HintTexts(), "a plain list brings no hint texts");
    QVERIFY(!Target.HasObjects());
    QCOMPARE(Target.Texts(), QStringList{QStringLiteral("x|y")});
}

void tst_LumoStringList::CopyTo_data()
{
    QTest::addColumn<bool>("HintTexts");
    QTest::addColumn<QStringList>("Expected");
    QTest::addColumn<bool>("TargetHintTexts");
    // With hint texts on, CopyTo writes only the short texts, such as "A" from "A|Alpha". The
    // target's own hint-text flag stays off in both rows.
    QTest::newRow("short texts") << true << QStringList{"A", "B"} << false;
    QTest::newRow("plain copy") << false << QStringList{"A|Alpha", "B|Beta"} << false;
}

void tst_LumoStringList::CopyTo()
{
    QFETCH(bool, HintTexts);
    QFETCH(QStringList, Expected);
    QFETCH(bool, TargetHintTexts);
    TLmStringList Source;
    Source.SetHintTexts(HintTexts);
    Source.AddObject(QStringLiteral("A|Alpha"), 4);
    Source.AddObject(QStringLiteral("B|Beta"), 7);
    TLmStringList Target;
    Target.Add(QStringLiteral("stale"));
    Source.CopyTo(Target);
    QCOMPARE(Target.Texts(), Expected);
    // The objects 4 and 7 are copied along with the texts, and "stale" is gone.
    QCOMPARE(Target.Objects(0), 4);
    QCOMPARE(Target.Objects(1), 7);
    QCOMPARE(Target.HintTexts(), TargetHintTexts);
}

void tst_LumoStringList::StrObjs_data()
{
    QTest::addColumn<TStrObjs>("Pairs");
    QTest::addColumn<bool>("HasObjects");
    QTest::newRow("an object makes HasObjects") << TStrObjs{{1, "X"}, {0, "Y"}} << true;
    QTest::newRow("zero objects only") << TStrObjs{{0, "X"}, {0, "Y"}} << false;
    QTest::newRow("empty") << TStrObjs{} << false;
}

void tst_LumoStringList::StrObjs()
{
    QFETCH(TStrObjs, Pairs);
    QFETCH(bool, HasObjects);
    TLmStringList List;
    List.AddObject(QStringLiteral("old"), 9);
    int Changes = 0;
    List.OnChange = [&](TLmStringList *) { ++Changes; };
    // SetStrObjs replaces the old entry whose object is 9 and recomputes HasObjects from the new
    // pairs alone. It raises OnChange once for the whole set.
    List.SetStrObjs(Pairs);
    QCOMPARE(List.StrObjs(), Pairs);
    QCOMPARE(List.HasObjects(), HasObjects);
    QCOMPARE(Changes, 1);
}

void tst_LumoStringList::ChangeAnnouncements()
{
    TLmStringList List;
    QList<TLmStringList *> Senders;
    // OnChange passes the list itself as sender, as the first logged sender shows.
    List.OnChange = [&](TLmStringList *Sender) { Senders.append(Sender); };
    List.Add(QStringLiteral("a"));
    List.SetStrings(0, QStringLiteral("b"));
    QCOMPARE(Senders.size(), 2);
    QCOMPARE(Senders.first(), &List);
    // Changes inside BeginUpdate raise nothing. A nested Begin/End pair also stays silent, and
    // only the outermost EndUpdate raises one OnChange, taking the count from 2 to 3.
    List.BeginUpdate();
    List.Add(QStringLiteral("c"));
    List.Delete(0);
    List.BeginUpdate();
    List.EndUpdate();
    QCOMPARE(Senders.size(), 2);
    List.EndUpdate();
    QCOMPARE(Senders.size(), 3);
    // After Delete(0) the only entry is "c", yet "C" is found at 0, so IndexOf ignores case.
    QCOMPARE(List.IndexOf(QStringLiteral("C")), 0);
    QCOMPARE(List.IndexOfObject(5), -1);
}

void tst_LumoStringList::Streaming_data()
{
    QTest::addColumn<QJsonArray>("StrObjs");
    QTest::addColumn<TStrObjs>("Pairs");
    QTest::addColumn<bool>("HasObjects");
    // In JSON each object comes first and its text follows.
    QTest::newRow("object then text") << QJsonArray{1, "X", 0, "Y"} << TStrObjs{{1, "X"}, {0, "Y"}} << true;
    QTest::newRow("no objects") << QJsonArray{0, "A|Alpha"} << TStrObjs{{0, "A|Alpha"}} << false;
    // The lowest 32-bit integer is read into the pair as 0x80000000 and counts as an object.
    QTest::newRow("negative mask") << QJsonArray{-2147483647 - 1, "top"} << TStrObjs{{qint32(0x80000000), "top"}}
                                   << true;
}

void tst_LumoStringList::Streaming()
{
    QFETCH(QJsonArray, StrObjs);
    QFETCH(TStrObjs, Pairs);
    QFETCH(bool, HasObjects);
    // The reader needs THolder registered to create or match the "class" named in the document.
    TFormClasses::Register<THolder>();
    const QJsonObject Document{
        {"class", "THolder"}, {"name", "h"}, {"properties", QJsonObject{{"List", QJsonObject{{"StrObjs", StrObjs}}}}}};
    THolder Holder;
    Holder.List()->Add(QStringLiteral("replaced"));
    // Reading replaces the "replaced" entry, and writing the holder back must give exactly the
    // same document.
    TFormReader::ReadInto(&Holder, Document);
    QCOMPARE(Holder.List()->StrObjs(), Pairs);
    QCOMPARE(Holder.List()->HasObjects(), HasObjects);
    QCOMPARE(TFormWriter::Write(&Holder), Document);

    // An empty list is not written at all.
    Holder.List()->Clear();
    // A list emptied by Clear is not written, so "List" is absent from the properties.
    QVERIFY(!TFormWriter::Write(&Holder).value("properties").toObject().contains("List"));
}

void tst_LumoStringList::StreamingRefusesMalformedPairs_data()
{
    QTest::addColumn<QJsonValue>("StrObjs");
    // The rows are an odd count, a text where an object goes, a fractional object, 2^32 beyond 32
    // bits, and a string instead of an array.
    QTest::newRow("odd count") << QJsonValue(QJsonArray{1, "X", 2});
    QTest::newRow("text first") << QJsonValue(QJsonArray{"X", 1});
    QTest::newRow("fractional object") << QJsonValue(QJsonArray{1.5, "X"});
    QTest::newRow("object too large") << QJsonValue(QJsonArray{4294967296.0, "X"});
    QTest::newRow("not a list") << QJsonValue("X");
}

void tst_LumoStringList::StreamingRefusesMalformedPairs()
{
    QFETCH(QJsonValue, StrObjs);
    TFormClasses::Register<THolder>();
    const QJsonObject Document{
        {"class", "THolder"}, {"name", "h"}, {"properties", QJsonObject{{"List", QJsonObject{{"StrObjs", StrObjs}}}}}};
    THolder Holder;
    Holder.List()->AddObject(QStringLiteral("kept"), 3);
    // Every malformed value throws EFormError, and the list keeps its earlier single pair.
    QVERIFY_THROWS_EXCEPTION(EFormError, TFormReader::ReadInto(&Holder, Document));
    QCOMPARE(Holder.List()->StrObjs(), (TStrObjs{{3, "kept"}}));
}

QTEST_MAIN(tst_LumoStringList)
#include "tst_LumoStringList.moc"
