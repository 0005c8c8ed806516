/*
 * Checks the JSON form streaming: TFormReader builds or fills objects from a form document, and
 * TFormWriter turns objects back into a document. The streamed test classes cover one property per
 * value kind, a nested object, a collection of items, a reference to another component and a
 * custom property, and TTestComponent records what its Loaded hook sees. The helpers wrap a
 * property map in a one-component document and read it back as a TTestComponent. The classes are
 * registered by name in initTestCase, before any test reads a document that names them.
 */
#include "platform/Collection.h"
#include "platform/FormResource.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

// ---- streamed test classes ----------------------------------------------------

class TTestNested : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER FWidth)
    Q_PROPERTY(QString Text MEMBER FText)
public:
    // Q_INVOKABLE makes this constructor callable through the meta-object, so an object can be
    // made from its class name. Width starts at 50, which is why the "nested at default" writer
    // row writes no Sub entry.
    Q_INVOKABLE explicit TTestNested(QObject *parent = nullptr) : QObject(parent) {}
    int FWidth = 50;
    QString FText;
};

// Item class of TTestCollection. The class info entry for Tag makes the writer keep Tag even at 0,
// as the "item with defaults keeps its no-default tag" row expects, while Caption and Width at
// their construction values are left out.
class TTestItem : public TCollectionItem {
    Q_OBJECT
    Q_CLASSINFO("default:Tag", "")
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(int Tag MEMBER FTag)
    Q_PROPERTY(int Width MEMBER FWidth)
public:
    // Takes the collection as the constructor argument so the collection can make items of this
    // class through the meta-object. It records whether the collection was inside an update when
    // the item was made.
    Q_INVOKABLE explicit TTestItem(TCollection *collection = nullptr) : TCollectionItem(collection)
    {
        // Items read from a form are made inside the collection's update.
        FAddedInsideUpdate = collection != nullptr && collection->UpdateCount() > 0;
    }
    QString FCaption;
    int FTag = 0;
    int FWidth = 50;
    // True only when the item was made while its collection's UpdateCount was above zero;
    // collectionFilledInsideOneUpdate checks it for every item it reads.
    bool FAddedInsideUpdate = false;
};

// Counts the collection's Update notifications in FUpdates, so a test can tell how many times a
// change was announced.
class TTestCollection : public TCollection {
    Q_OBJECT
public:
    // Passing TTestItem's meta-object makes every item this collection adds a TTestItem.
    explicit TTestCollection(QObject *owner) : TCollection(&TTestItem::staticMetaObject, owner) {}
    // Tests reset this to 0 before the step they measure, because adding items in setup also
    // counts.
    int FUpdates = 0;

protected:
    // Counts every notification; the item argument is not looked at.
    void Update(TCollectionItem *item) override { ++FUpdates; }
};

// Streamed component with one property for each value kind the reader and writer handle. It also
// has a property that is not stored, one stored only conditionally, one read-only, a nested
// object, a collection, a reference to another component and the custom "Pairs" entry.
class TTestComponent : public QObject, public IFormStreamable {
    Q_OBJECT
    // Created with Min 0, but the form leaves out only -1.
    Q_CLASSINFO("default:Min", "-1")
    Q_PROPERTY(int Count MEMBER FCount)
    Q_PROPERTY(int Min MEMBER FMin)
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(bool Flag MEMBER FFlag)
    Q_PROPERTY(TKind Kind MEMBER FKind)
    Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(QStringList Lines MEMBER FLines)
    Q_PROPERTY(QRect Bounds MEMBER FBounds)
    Q_PROPERTY(QColor Color MEMBER FColor)
    Q_PROPERTY(QFont Font MEMBER FFont)
    Q_PROPERTY(QVariant Value MEMBER FValue)
    Q_PROPERTY(float Ratio MEMBER FRatio)
    Q_PROPERTY(qint64 Big MEMBER FBig)
    Q_PROPERTY(int Transient MEMBER FTransient STORED false)
    Q_PROPERTY(int Conditional MEMBER FConditional)
    Q_PROPERTY(int ReadOnly READ ReadOnly)
    Q_PROPERTY(TTestNested *Sub READ Sub)
    Q_PROPERTY(TTestCollection *Items READ Items)
    Q_PROPERTY(TTestComponent *Buddy MEMBER FBuddy)
public:
    // Q_ENUM lets the kind stream by key name, such as "kB", rather than by number.
    enum TKind { kA, kB, kC };
    Q_ENUM(TKind)
    enum TOption { oA = 0x1, oB = 0x2, oC = 0x4 };
    // Q_FLAG lets the set stream as a list of member names, so oA | oC is written as ["oA", "oC"].
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

    Q_INVOKABLE explicit TTestComponent(QObject *parent = nullptr)
        : QObject(parent)
        , FSub(new TTestNested(this))
        , FItems(new TTestCollection(this))
    {
    }

    // Has no WRITE accessor, so a document that sets it is rejected with "Property ReadOnly is
    // read-only".
    int ReadOnly() const { return 7; }
    TOptions Options() const { return FOptions; }
    void SetOptions(TOptions options) { FOptions = options; }
    // Sub and Items are read-only pointers: a document fills the objects that already exist
    // instead of assigning new ones.
    TTestNested *Sub() const { return FSub; }
    TTestCollection *Items() const { return FItems; }

    // Decides per property whether the writer stores it. Only Conditional can be withheld, and
    // only when it holds 99; for example, 98 is written as "Conditional": 98, while 99 leaves it
    // out.
    bool IsPropertyStored(const QMetaProperty &property) const override
    {
        return qstrcmp(property.name(), "Conditional") != 0 || FConditional != 99;
    }

    // "Pairs": an integer and a text per entry, written only when there are any.
    void DefineProperties(TFiler &filer) override
    {
        // Registers "Pairs" with a reader, a writer and a flag that says whether there is data.
        // When the list is empty the flag is false and the entry is not written.
        filer.DefineProperty(
            QStringLiteral("Pairs"),
            [this](const QJsonValue &value) {
                // The list is cleared first, so a rejected value leaves no pairs from an earlier
                // read.
                FPairs.clear();
                const QJsonArray array = value.toArray();
                // toArray gives an empty array for a non-array value, so isArray must be checked
                // separately. An odd count such as [1] cannot form pairs and raises the error the
                // invalidDocument row expects.
                if (!value.isArray() || array.size() % 2 != 0)
                    throw EFormError(QStringLiteral("Invalid property value: Pairs"));
                // Takes consecutive elements two at a time: [1, "X", 0, "Y"] becomes (1, "X") and
                // (0, "Y").
                for (qsizetype i = 0; i < array.size(); i += 2)
                    FPairs.append({array.at(i).toInt(), array.at(i + 1).toString()});
            },
            [this] {
                // Flattens the pairs back into the same alternating layout, so a document that was
                // read writes back unchanged.
                QJsonArray array;
                for (const auto &[number, text] : std::as_const(FPairs)) {
                    array.append(number);
                    array.append(text);
                }
                return QJsonValue(array);
            },
            !FPairs.isEmpty());
    }

    // Records what the hook sees when it runs: whether the loading state is still set, how many
    // calls there have been, the Buddy value at that moment, the component's name in a shared log,
    // and the probe's Count.
    void Loaded() override
    {
        // loadedAfterWholeFormWithLoadingState expects this to be true, meaning Loaded runs before
        // the loading state is cleared.
        FLoadedWhileLoading = ComponentState().testFlag(csLoading);
        FLoadedCount += 1;
        FBuddyAtLoaded = FBuddy;
        if (FLog != nullptr)
            FLog->append(objectName());
        // Everything of the form is read: the last component's values are in place.
        if (FProbe != nullptr)
            FProbeSeen = FProbe->property("Count").toInt();
    }

    // Construction values. Min starts at 0 while its declared streaming default is -1, so a fresh
    // component writes Min.
    int FCount = 0;
    int FMin = 0;
    QString FCaption;
    bool FFlag = false;
    TKind FKind = kA;
    TOptions FOptions;
    QStringList FLines;
    QRect FBounds;
    QColor FColor;
    QFont FFont;
    QVariant FValue;
    float FRatio = 0;
    qint64 FBig = 0;
    int FTransient = 0;
    int FConditional = 0;
    TTestNested *FSub;
    TTestCollection *FItems;
    // Set from a component name in the document; a name that matches no component raises
    // "Component ghost not found".
    TTestComponent *FBuddy = nullptr;
    QList<std::pair<int, QString>> FPairs;

    // Fields below this point are test records, not properties, so they are never streamed.
    bool FLoadedWhileLoading = false;
    int FLoadedCount = 0;
    TTestComponent *FBuddyAtLoaded = nullptr;
    QStringList *FLog = nullptr;
    // QPointer becomes null if the probe is destroyed, so Loaded does not read through a dangling
    // pointer.
    QPointer<QObject> FProbe;
    // -1 means Loaded never read a probe.
    int FProbeSeen = -1;
};
// Defines | for TOption values, so oA | oC yields a TOptions in the data rows.
Q_DECLARE_OPERATORS_FOR_FLAGS(TTestComponent::TOptions)

// A form made by code with one member made in its constructor, as the program's
// windows are: the document adds components and sets values on both.
class TTestForm : public QWidget, public IFormStreamable {
    Q_OBJECT
public:
    // Makes the "member" child in code, as the program's windows do, so a document entry with that
    // name must be read onto this object rather than create a second one.
    explicit TTestForm(QWidget *parent = nullptr) : QWidget(parent)
    {
        FMember = new TTestComponent(this);
        FMember->setObjectName(QStringLiteral("member"));
    }
    // Records whether the form's own Loaded runs while the form is still in the loading state.
    void Loaded() override { FLoadedWhileLoading = ComponentState().testFlag(csLoading); }
    TTestComponent *FMember;
    bool FLoadedWhileLoading = false;
};

using TChange = std::function<void(TTestComponent &)>;
// Registering the std::function type lets QTest::addColumn<TChange> carry lambdas in data rows.
Q_DECLARE_METATYPE(TChange)

// ---- helpers --------------------------------------------------------------------

namespace {

// Parses through TFormReader::Parse, so bad JSON surfaces as EFormError, just as it does for real
// form documents.
QJsonObject Json(const char *text)
{
    return TFormReader::Parse(QByteArray(text));
}

// Parses the JSON text of a single value, which may be a bare scalar.
QJsonValue JsonValue(const char *text)
{
    // QJsonDocument holds only an object or an array at the top, so a bare scalar such as 42 or
    // "x" is wrapped in [ ] and element 0 is taken.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Builds {"class": "TTestComponent", "name": "c"} and adds "properties" only when the map is not
// empty, matching the writer's layout.
QJsonObject ComponentDocument(const QJsonObject &properties)
{
    QJsonObject document{{"class", "TTestComponent"}, {"name", "c"}};
    if (!properties.isEmpty())
        document.insert(QStringLiteral("properties"), properties);
    return document;
}

std::unique_ptr<TTestComponent> ReadComponent(const QJsonObject &properties)
{
    std::unique_ptr<QObject> object = TFormReader::Create(ComponentDocument(properties));
    // Moves ownership of the created object into a typed unique_ptr.
    return std::unique_ptr<TTestComponent>(qobject_cast<TTestComponent *>(object.release()));
}

}  // namespace

class tst_FormResource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Registration by class name must happen before any document names TTestComponent or
    // TTestNested.
    void initTestCase()
    {
        TFormClasses::Register<TTestComponent>();
        TFormClasses::Register<TTestNested>();
    }

    // Each row gives a property name, the JSON text of its value and the expected QVariant, whose
    // meta type is checked as well.
    void readPropertyValue_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("int") << "Count" << "42" << QVariant(42);
        QTest::newRow("negative int") << "Count" << "-3" << QVariant(-3);
        // Non-ASCII text checks that UTF-8 survives the read.
        QTest::newRow("string") << "Caption" << "\"Установки\"" << QVariant(QStringLiteral("Установки"));
        QTest::newRow("bool") << "Flag" << "true" << QVariant(true);
        QTest::newRow("enumeration by name") << "Kind" << "\"kC\"" << QVariant::fromValue(TTestComponent::kC);
        QTest::newRow("set by names") << "Options" << "[\"oA\", \"oC\"]"
                                      << QVariant::fromValue(TTestComponent::TOptions(TTestComponent::oA | TTestComponent::oC));
        QTest::newRow("empty set") << "Options" << "[]" << QVariant::fromValue(TTestComponent::TOptions());
        QTest::newRow("string list") << "Lines" << "[\"a\", \"б\"]" << QVariant(QStringList{"a", "б"});
        QTest::newRow("rectangle") << "Bounds" << "[1, 2, 30, 40]" << QVariant(QRect(1, 2, 30, 40));
        // Six hex digits give an opaque colour.
        QTest::newRow("colour") << "Color" << "\"#102030\"" << QVariant(QColor(0x10, 0x20, 0x30));
        // With eight digits the first pair is alpha: #80102030 has alpha 0x80 and red 0x10.
        QTest::newRow("colour with alpha") << "Color" << "\"#80102030\"" << QVariant(QColor(0x10, 0x20, 0x30, 0x80));
        // JSON null read into a QVariant property yields a variant holding nullptr, which differs
        // from an invalid variant.
        QTest::newRow("variant null") << "Value" << "null" << QVariant::fromValue(nullptr);
        QTest::newRow("variant int") << "Value" << "7" << QVariant(7);
        // 5000000000 exceeds the int range, so the variant holds a qint64 instead of an int.
        QTest::newRow("variant big") << "Value" << "5000000000" << QVariant(qint64(5000000000));
        QTest::newRow("variant double") << "Value" << "2.5" << QVariant(2.5);
        QTest::newRow("variant string") << "Value" << "\"x\"" << QVariant(QStringLiteral("x"));
        // Into a float property, 0.1 must arrive as float 0.1f with the float meta type, not as a
        // double.
        QTest::newRow("float") << "Ratio" << "0.1" << QVariant(0.1f);
        QTest::newRow("64-bit") << "Big" << "-5000000000" << QVariant(qint64(-5000000000));
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(8);
        font.setBold(true);
        // A font is an object of named fields; fields that are left out keep QFont's defaults.
        QTest::newRow("font") << "Font" << "{\"family\": \"Tahoma\", \"pointSize\": 8, \"bold\": true}" << QVariant(font);
    }
    void readPropertyValue()
    {
        QFETCH(QString, property);
        QFETCH(QString, json);
        QFETCH(QVariant, expected);
        // Reads a one-property component through the whole reader path rather than setting the
        // property directly.
        const auto component = ReadComponent({{property, JsonValue(json.toUtf8().constData())}});
        const QVariant actual = component->property(property.toLatin1().constData());
        // The meta type is compared first, so a value that is equal but of the wrong type, such as
        // a double for a float, fails here with a clear message.
        QCOMPARE(actual.metaType(), expected.metaType());
        QCOMPARE(actual, expected);
    }

    // Each row pairs a document that must be rejected with the start of the expected error
    // message.
    void invalidDocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown class") << QByteArray(R"({"class":"TNoSuch","name":"x"})") << "Class TNoSuch not found";
        QTest::newRow("unknown component class")
            << QByteArray(R"({"class":"TTestComponent","components":[{"class":"TNoSuch","name":"y"}]})")
            << "Class TNoSuch not found";
        QTest::newRow("unknown property") << QByteArray(R"({"class":"TTestComponent","properties":{"Nope":1}})")
                                          << "Property Nope does not exist";
        // The object's name comes only from the "name" entry; objectName is refused as a property.
        QTest::newRow("objectName is the name")
            << QByteArray(R"({"class":"TTestComponent","properties":{"objectName":"x"}})")
            << "Property objectName does not exist";
        // A string is not converted to an int, even when it holds digits.
        QTest::newRow("text for an int") << QByteArray(R"({"class":"TTestComponent","properties":{"Count":"1"}})")
                                         << "Invalid property value: Count";
        QTest::newRow("fraction for an int") << QByteArray(R"({"class":"TTestComponent","properties":{"Count":1.5}})")
                                             << "Invalid property value: Count";
        // 3000000000 is above the int maximum of 2147483647, so it is rejected rather than
        // wrapped.
        QTest::newRow("int out of range")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Count":3000000000}})")
            << "Invalid property value: Count";
        QTest::newRow("unknown enumeration key")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Kind":"kZ"}})") << "Invalid property value: Kind";
        QTest::newRow("unknown set member")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Options":["oA","oZ"]}})")
            << "Invalid property value: Options";
        QTest::newRow("short rectangle") << QByteArray(R"({"class":"TTestComponent","properties":{"Bounds":[1,2,3]}})")
                                         << "Invalid property value: Bounds";
        QTest::newRow("bad colour") << QByteArray(R"({"class":"TTestComponent","properties":{"Color":"nocolour"}})")
                                    << "Invalid property value: Color";
        // Font objects accept only the field names the reader knows; "size" is not one of them.
        QTest::newRow("unknown font field")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Font":{"family":"A","size":3}}})")
            << "Invalid property value: Font";
        QTest::newRow("read-only property")
            << QByteArray(R"({"class":"TTestComponent","properties":{"ReadOnly":1}})") << "Property ReadOnly is read-only";
        QTest::newRow("unknown nested property")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Sub":{"Nope":1}}})") << "Property Nope does not exist";
        QTest::newRow("list for a nested object")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Sub":[]}})") << "Invalid property value: Sub";
        // A collection must be given as an array of item objects.
        QTest::newRow("object for a collection")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Items":{}}})") << "Invalid property value: Items";
        QTest::newRow("unknown item property")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Items":[{"Nope":1}]}})")
            << "Property Nope does not exist";
        QTest::newRow("reference to nothing")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Buddy":"ghost"}})") << "Component ghost not found";
        QTest::newRow("custom property value")
            << QByteArray(R"({"class":"TTestComponent","properties":{"Pairs":[1]}})") << "Invalid property value: Pairs";
        // A misspelt top-level entry is rejected. The expected message is only a prefix, because
        // the text after it names the component.
        QTest::newRow("unknown entry") << QByteArray(R"({"class":"TTestComponent","nmae":"x"})")
                                       << "Unknown entry \"nmae\" in component ";
        // Truncated JSON; the message continues with the offset where parsing stopped, so only the
        // part before the offset is compared.
        QTest::newRow("not JSON") << QByteArray("{\"class\":") << "Form is no valid JSON at offset";
    }
    void invalidDocument()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        // Both Parse and Create run inside the try block, so an error from either one is caught.
        try {
            TFormReader::Create(TFormReader::Parse(document));
            QFAIL("the document was accepted");
        } catch (const EFormError &e) {
            // The actual message is passed along so a mismatch shows what the reader reported.
            QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
        }
    }

    // A freshly made component has nothing to write; each value that differs from
    // its streaming default appears, nothing else does.
    void writerLeavesOutDefaults_data()
    {
        // Each row holds a lambda that changes a fresh component, plus the "properties" object the
        // writer must then produce.
        QTest::addColumn<TChange>("change");
        QTest::addColumn<QJsonObject>("expected");
        using Change = TChange;
        // Min is made 0, its declared streaming default is -1: a fresh one writes Min.
        QTest::newRow("fresh") << Change([](TTestComponent &) {}) << QJsonObject{{"Min", 0}};
        // Setting Min to its declared default of -1 leaves nothing to write. The later rows set it
        // too, so each one sees only its own change.
        QTest::newRow("declared default") << Change([](TTestComponent &c) { c.FMin = -1; }) << QJsonObject{};
        QTest::newRow("changed int") << Change([](TTestComponent &c) { c.FMin = -1; c.FCount = 3; })
                                     << QJsonObject{{"Count", 3}};
        // A property with STORED false is left out even after being changed, here to 5.
        QTest::newRow("not stored") << Change([](TTestComponent &c) { c.FMin = -1; c.FTransient = 5; }) << QJsonObject{};
        QTest::newRow("stored by the object's say")
            << Change([](TTestComponent &c) { c.FMin = -1; c.FConditional = 99; }) << QJsonObject{};
        QTest::newRow("stored when the object allows")
            << Change([](TTestComponent &c) { c.FMin = -1; c.FConditional = 98; }) << QJsonObject{{"Conditional", 98}};
        // Nested values are compared with the nested object's construction values: Width 50 is
        // unchanged, so Sub is omitted entirely.
        QTest::newRow("nested at default") << Change([](TTestComponent &c) { c.FMin = -1; c.FSub->FWidth = 50; })
                                           << QJsonObject{};
        // Sub is written with only the field that changed.
        QTest::newRow("nested changed") << Change([](TTestComponent &c) { c.FMin = -1; c.FSub->FText = "t"; })
                                        << QJsonObject{{"Sub", QJsonObject{{"Text", "t"}}}};
        QTest::newRow("enumeration and set")
            << Change([](TTestComponent &c) { c.FMin = -1; c.FKind = TTestComponent::kB; c.FOptions = TTestComponent::oB; })
            << QJsonObject{{"Kind", "kB"}, {"Options", QJsonArray{"oB"}}};
        // An invalid QVariant is left out, while a variant holding nullptr is written as JSON
        // null.
        QTest::newRow("unassigned variant") << Change([](TTestComponent &c) { c.FMin = -1; c.FValue = QVariant(); })
                                            << QJsonObject{};
        QTest::newRow("null variant")
            << Change([](TTestComponent &c) { c.FMin = -1; c.FValue = QVariant::fromValue(nullptr); })
            << QJsonObject{{"Value", QJsonValue::Null}};
        // The float 0.1f is written as 0.1, the shortest decimal that reads back as the same
        // float, rather than its double expansion 0.10000000149011612.
        QTest::newRow("single precision shortest")
            << Change([](TTestComponent &c) { c.FMin = -1; c.FRatio = 0.1f; }) << QJsonObject{{"Ratio", 0.1}};
        QTest::newRow("custom property without data") << Change([](TTestComponent &c) { c.FMin = -1; c.FPairs.clear(); })
                                                       << QJsonObject{};
        QTest::newRow("custom property with data")
            << Change([](TTestComponent &c) { c.FMin = -1; c.FPairs = {{1, "X"}, {0, "Y"}}; })
            << QJsonObject{{"Pairs", QJsonArray{1, "X", 0, "Y"}}};
        // Add makes one item with construction values; it still writes Tag 0, because of
        // TTestItem's class info entry.
        QTest::newRow("item with defaults keeps its no-default tag")
            << Change([](TTestComponent &c) { c.FMin = -1; c.FItems->Add(); })
            << QJsonObject{{"Items", QJsonArray{QJsonObject{{"Tag", 0}}}}};
    }
    void writerLeavesOutDefaults()
    {
        QFETCH(TChange, change);
        QFETCH(QJsonObject, expected);
        TTestComponent component;
        // Named "c", like the documents built by ComponentDocument.
        component.setObjectName(QStringLiteral("c"));
        change(component);
        const QJsonObject written = TFormWriter::Write(&component);
        QCOMPARE(written.value(QLatin1String("properties")).toObject(), expected);
        // Also checks that "properties" is absent, not just empty, when nothing differs from the
        // defaults.
        QCOMPARE(written.contains(QLatin1String("properties")), !expected.isEmpty());
    }

    // GIVEN a form with every kind of value, nested objects, a collection, a
    // reference and a custom property WHEN it is read and written THEN the
    // written document is the one read, byte for byte.
    void roundTrip()
    {
        // A "#" inside a raw string literal derails moc, hence the JSON escape for the colour.
        const QJsonObject document = Json(R"({
            "class": "TTestComponent", "name": "root",
            "properties": {
                "Count": 3, "Min": 0, "Caption": "Проверка", "Flag": true, "Kind": "kB", "Options": ["oA", "oC"],
                "Lines": ["x", "y"], "Bounds": [1, 2, 3, 4], "Color": "\u002380ff0000",
                "Font": {"family": "Tahoma", "pointSize": 8, "italic": true},
                "Value": 2.5, "Ratio": 0.3, "Big": 5000000000,
                "Sub": {"Width": 38, "Text": "s"},
                "Items": [{"Caption": "Состояние", "Tag": 0, "Width": 38}, {"Caption": "MAC", "Tag": 1}],
                "Buddy": "second",
                "Pairs": [1, "X", 0, "Y"]
            },
            "components": [
                {"class": "TTestComponent", "name": "first", "properties": {"Min": 0, "Buddy": "root"},
                 "components": [{"class": "TTestComponent", "name": "inner", "properties": {"Min": 5}}]},
                {"class": "TTestComponent", "name": "second", "properties": {"Min": 0, "Value": null}}
            ]
        })");
        // Reads a full form and writes it straight back; the writer must reproduce each entry,
        // including the order of keys.
        const std::unique_ptr<QObject> root = TFormReader::Create(document);
        const QJsonObject written = TFormWriter::Write(root.get());
        QCOMPARE(written, document);
        // Also compares the serialized bytes, which checks formatting and number output beyond
        // JSON equality.
        QCOMPARE(TFormWriter::ToJson(written), TFormWriter::ToJson(document));

        auto *component = qobject_cast<TTestComponent *>(root.get());
        QCOMPARE(component->FItems->Count(), 2);
        QCOMPARE(component->FItems->ItemAs<TTestItem>(1)->FCaption, QStringLiteral("MAC"));
        // The second item's document gives no Width, so it keeps its construction value of 50.
        QCOMPARE(component->FItems->ItemAs<TTestItem>(1)->FWidth, 50);
        // Buddy names "second", a component that appears later in the document, and still resolves
        // to that object.
        QCOMPARE(component->FBuddy, root->findChild<TTestComponent *>(QStringLiteral("second")));
        QCOMPARE(component->FPairs.size(), 2);
        // Components nested in a component's "components" list become children of that component.
        QCOMPARE(root->findChild<TTestComponent *>(QStringLiteral("inner"))->parent()->objectName(), QStringLiteral("first"));
    }

    void collectionFilledInsideOneUpdate()
    {
        TTestComponent component;
        // An item made before the read, given a name so the check at the end can look for it.
        component.FItems->Add()->setObjectName(QStringLiteral("old"));
        // Resets the counter so that only notifications from the read are counted.
        component.FItems->FUpdates = 0;
        TFormReader::ReadInto(&component, Json(R"({"class":"TTestComponent",
            "properties":{"Items":[{"Caption":"a"},{"Caption":"b"},{"Caption":"c"}]}})"));
        QCOMPARE(component.FItems->Count(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(component.FItems->ItemAs<TTestItem>(i)->FAddedInsideUpdate);
        // The read replaces the collection's contents: the old item is no longer among the
        // component's descendants.
        QVERIFY(component.findChild<QObject *>(QStringLiteral("old")) == nullptr);
        // Clearing and three additions are announced once, at the end of the update.
        QCOMPARE(component.FItems->FUpdates, 1);
        // The update is closed again after the read, bringing UpdateCount back to 0.
        QCOMPARE(component.FItems->UpdateCount(), 0);
    }

    // Checks that Loaded runs once per component, in document order and only after the whole form
    // is read, and that the loading state is set during Loaded and cleared afterwards.
    void loadedAfterWholeFormWithLoadingState()
    {
        QStringList log;
        TTestForm form;
        form.FMember->FLog = &log;
        // The member's Loaded looks at a component that comes later in the form.
        auto *probe = new TTestComponent(&form);
        probe->setObjectName(QStringLiteral("probe"));
        probe->FLog = &log;
        form.FMember->FProbe = probe;
        TFormReader::ReadInto(&form, Json(R"({
            "class": "QWidget", "name": "fTest",
            "components": [
                {"class": "TTestComponent", "name": "member", "properties": {"Buddy": "probe"}},
                {"class": "TTestComponent", "name": "probe", "properties": {"Count": 11}}
            ]})"));
        // The form's objectName is taken from the document's "name".
        QCOMPARE(form.objectName(), QStringLiteral("fTest"));
        QVERIFY(form.FLoadedWhileLoading);
        // The log order follows the document's order of components: member first, then probe.
        QCOMPARE(log, QStringList({"member", "probe"}));
        QVERIFY(form.FMember->FLoadedWhileLoading);
        QCOMPARE(form.FMember->FLoadedCount, 1);
        // The member's Loaded saw the probe's Count of 11, even though the probe comes later in
        // the document.
        QCOMPARE(form.FMember->FProbeSeen, 11);
        QCOMPARE(form.FMember->FBuddyAtLoaded, probe);
        // The member made by the constructor was read onto, not made again.
        QCOMPARE(form.findChildren<TTestComponent *>(QStringLiteral("member")).size(), 1);
        QVERIFY(!ComponentState(form.FMember).testFlag(csLoading));
        QVERIFY(!ComponentState(&form).testFlag(csLoading));
        QVERIFY(!ComponentState(probe).testFlag(csLoading));
    }

    // Checks that after an error partway through a read, no component keeps the loading state and
    // no Loaded hook has run.
    void failedReadLeavesNoComponentLoading()
    {
        TTestForm form;
        QVERIFY_THROWS_EXCEPTION(EFormError, TFormReader::ReadInto(&form, Json(R"({"class":"QWidget",
            "components":[{"class":"TTestComponent","name":"member","properties":{"Nope":1}}]})")));
        QVERIFY(!ComponentState(form.FMember).testFlag(csLoading));
        QVERIFY(!ComponentState(&form).testFlag(csLoading));
        QCOMPARE(form.FMember->FLoadedCount, 0);
    }

    // Checks that ReadInto refuses a document whose root class differs from the target's, and one
    // that gives an existing named child a different class.
    void rootClassMustMatch()
    {
        TTestForm form;
        QVERIFY_THROWS_EXCEPTION(EFormError, TFormReader::ReadInto(&form, Json(R"({"class":"QMainWindow"})")));
        QVERIFY_THROWS_EXCEPTION(EFormError, TFormReader::ReadInto(&form, Json(R"({"class":"QWidget",
            "components":[{"class":"QLabel","name":"member"}]})")));
    }

    // FindComponent returns the named child only when it has the requested class; a wrong class or
    // an unknown name throws EFormError.
    void findComponent()
    {
        TTestForm form;
        QCOMPARE(FindComponent<TTestComponent>(&form, QStringLiteral("member")), form.FMember);
        QVERIFY_THROWS_EXCEPTION(EFormError, FindComponent<QLabel>(&form, QStringLiteral("member")));
        QVERIFY_THROWS_EXCEPTION(EFormError, FindComponent<TTestComponent>(&form, QStringLiteral("absent")));
    }

    // Checks that ReadResource reads a form from a file path, and throws EFormError when the file
    // is absent.
    void readResource()
    {
        // The temporary directory and its file are removed when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"class":"TTestComponent","name":"c","properties":{"Count":4}})");
        file.close();
        TTestComponent component;
        TFormReader::ReadResource(&component, path);
        QCOMPARE(component.FCount, 4);
        QVERIFY_THROWS_EXCEPTION(EFormError, TFormReader::ReadResource(&component, dir.filePath(QStringLiteral("absent.json"))));
    }

    // The program's dialogs are plain Qt widgets placed by geometry.
    void widgetsOfADialog()
    {
        // Reads plain Qt widgets and a timer onto the form using their standard Qt properties,
        // then writes the form back.
        TTestForm form;
        TFormReader::ReadInto(&form, Json(R"({
            "class": "QWidget", "name": "fSetup",
            "properties": {"windowTitle": "Установки", "geometry": [424, 241, 409, 161],
                           "font": {"family": "Tahoma", "pointSize": 8}},
            "components": [
                {"class": "QLabel", "name": "la", "properties": {"geometry": [25, 34, 89, 13], "text": "Сетевой адаптер",
                                                                "alignment": ["AlignRight", "AlignVCenter"]}},
                {"class": "QComboBox", "name": "cb", "properties": {"geometry": [120, 30, 262, 21]}},
                {"class": "QSpinBox", "name": "sp", "properties": {"geometry": [120, 65, 261, 22],
                    "minimum": 200, "maximum": 10000, "singleStep": 100, "value": 200}},
                {"class": "QPushButton", "name": "bo", "properties": {"geometry": [317, 121, 75, 25], "text": "Ok"}},
                {"class": "QTimer", "name": "tt", "properties": {"interval": 300}}
            ]})"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Установки"));
        QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
        auto *label = FindComponent<QLabel>(&form, QStringLiteral("la"));
        QCOMPARE(label->geometry(), QRect(25, 34, 89, 13));
        // Alignment is read as a list of flag names that are combined with OR.
        QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(label->parentWidget(), &form);
        auto *spin = FindComponent<QSpinBox>(&form, QStringLiteral("sp"));
        QCOMPARE(spin->maximum(), 10000);
        QCOMPARE(spin->singleStep(), 100);
        QCOMPARE(FindComponent<QTimer>(&form, QStringLiteral("tt"))->interval(), 300);

        const QJsonObject written = TFormWriter::Write(&form);
        const QJsonArray components = written.value(QLatin1String("components")).toArray();
        QJsonObject labelEntry;
        // Finds the label's entry by name, because the test does not rely on the order of the
        // written components.
        for (const QJsonValue &c : components) {
            if (c.toObject().value(QLatin1String("name")) == QLatin1String("la"))
                labelEntry = c.toObject().value(QLatin1String("properties")).toObject();
        }
        // A child's font is the form's, not its own: not written for the child.
        QCOMPARE(labelEntry, Json(R"({"geometry": [25, 34, 89, 13], "text": "Сетевой адаптер",
                                      "alignment": ["AlignRight", "AlignVCenter"]})"));
        // Only the font fields that differ from a default QFont are written: family and pointSize,
        // without bold or italic.
        QCOMPARE(written.value(QLatin1String("properties")).toObject().value(QLatin1String("font")).toObject(),
                 Json(R"({"family": "Tahoma", "pointSize": 8})"));
        // The member made by code is a component of the form as well.
        QCOMPARE(components.size(), 6);
    }

    // Checks that QMainWindow parts are placed by their class: actions inside a tool bar join the
    // bar, the status bar and the central widget take their slots, and a top-level action joins
    // the window's actions.
    void mainWindowParts()
    {
        QMainWindow window;
        TFormReader::ReadInto(&window, Json(R"({
            "class": "QMainWindow", "name": "fMain",
            "components": [
                {"class": "QToolBar", "name": "tb", "components": [
                    {"class": "QAction", "name": "acx", "properties": {"text": "Выход", "toolTip": "Завершение работы программы"}},
                    {"class": "QAction", "name": "tbs1", "properties": {"separator": true}}
                ]},
                {"class": "QStatusBar", "name": "esb"},
                {"class": "QLabel", "name": "body"},
                {"class": "QAction", "name": "acs", "properties": {"text": "Настройки", "shortcut": "Ctrl+S"}}
            ]})"));
        auto *bar = FindComponent<QToolBar>(&window, QStringLiteral("tb"));
        QCOMPARE(bar->actions().size(), 2);
        // A QAction whose separator property is true appears as a separator in the tool bar.
        QVERIFY(bar->actions().at(1)->isSeparator());
        QCOMPARE(window.statusBar(), FindComponent<QStatusBar>(&window, QStringLiteral("esb")));
        QCOMPARE(window.centralWidget(), FindComponent<QLabel>(&window, QStringLiteral("body")));
        auto *settings = FindComponent<QAction>(&window, QStringLiteral("acs"));
        QVERIFY(window.actions().contains(settings));
        QCOMPARE(settings->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

        // An action's tooltip and icon text made from its text are not its own.
        const QJsonObject written = TFormWriter::Write(settings);
        // The "acs" action was given no tooltip, so the tooltip Qt derives from its text is not
        // written.
        QCOMPARE(written.value(QLatin1String("properties")).toObject(),
                 Json(R"({"text": "Настройки", "shortcut": "Ctrl+S"})"));
        // The "acx" action's tooltip was set explicitly in the document, so it is written.
        const QJsonObject exit = TFormWriter::Write(FindComponent<QAction>(&window, QStringLiteral("acx")));
        QCOMPARE(exit.value(QLatin1String("properties")).toObject(),
                 Json(R"({"text": "Выход", "toolTip": "Завершение работы программы"})"));
    }

    // A widget component under a root that is not a widget is rejected.
    void widgetNeedsWidgetOwner()
    {
        QVERIFY_THROWS_EXCEPTION(EFormError, TFormReader::Create(Json(R"({"class":"QTimer",
            "components":[{"class":"QLabel","name":"l"}]})")));
    }
};

// QTEST_MAIN creates the application object that the widgets and main window in these tests need.
QTEST_MAIN(tst_FormResource)
#include "tst_FormResource.moc"
