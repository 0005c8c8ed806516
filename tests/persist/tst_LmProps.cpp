/*
 * Tests a storage that writes the published properties of components on a form as text entries and
 * reads them back. Each test builds a TForm and resolves "Component.Property" entries against its
 * window with UpdateStoredList. It then stores into or loads from FStore, an in-memory map of
 * section to key to value, through the storage's write, read and clear-section callbacks. Plain
 * values go to section "MAIN" under keys like "Probe1_Int", while string lists and collection
 * items go to subsections like "MAIN.Probe1_Lines". The tests cover text formats per property
 * kind, how odd stored texts load, collections, nested objects, component references, dropped
 * entries and the sorted property list.
 */
#include "persist/LmProps.h"

#include "platform/Collection.h"

#include <QApplication>
#include <QLocale>
#include <QPushButton>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// Reached only through the read-only Nested pointer of TProbe, so its own properties are stored
// with the owner's key as prefix, as in "Probe1_NestedCaption".
class TNested : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(int Size MEMBER FSize)

public:
    using QObject::QObject;
    QString FCaption;
    int FSize = 0;
};

// Item type of the probe's collection; the collection is built from this class's meta object, and
// the constructor is Q_INVOKABLE with the collection as its only argument.
class TColumn : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER FWidth)

public:
    Q_INVOKABLE explicit TColumn(TCollection *Collection = nullptr)
        : TCollectionItem(Collection)
    {
    }
    int FWidth = 0;
};

// One published property of every kind the storage knows, and one it skips.
class TProbe : public QObject
{
    Q_OBJECT

public:
    // Stored by name, e.g. "shTriangle"; loading matches names regardless of case, and an unknown
    // name leaves the value unchanged.
    enum TShape { shCircle, shSquare, shTriangle };
    Q_ENUM(TShape)
    enum TStyle { stBold = 0x1, stItalic = 0x2, stUnderline = 0x4, stAll = 0x7 };
    // Stored as the bracketed names of the set flags, e.g. "[stBold,stUnderline]", or "[]" when
    // none is set; unknown words are ignored on load.
    Q_DECLARE_FLAGS(TStyles, TStyle)
    Q_FLAG(TStyles)

private:
    // Area (a QRect) is the kind the storage skips. Columns and Nested have no WRITE, so loading
    // fills the objects they return in place.
    Q_PROPERTY(int Int MEMBER FInt)
    Q_PROPERTY(qint64 Big MEMBER FBig)
    Q_PROPERTY(char Ch MEMBER FCh)
    Q_PROPERTY(TShape Shape MEMBER FShape)
    Q_PROPERTY(bool Flag MEMBER FFlag)
    Q_PROPERTY(float Single MEMBER FSingle)
    Q_PROPERTY(double Real MEMBER FReal)
    Q_PROPERTY(QString Text MEMBER FText)
    Q_PROPERTY(QChar Wide MEMBER FWide)
    Q_PROPERTY(TStyles Styles READ Styles WRITE SetStyles)
    Q_PROPERTY(QVariant Any MEMBER FAny)
    Q_PROPERTY(QStringList Lines MEMBER FLines)
    Q_PROPERTY(TCollection *Columns READ Columns)
    Q_PROPERTY(TNested *Nested READ Nested)
    Q_PROPERTY(QObject *Link MEMBER FLink)
    Q_PROPERTY(QWidget *Buddy MEMBER FBuddy)
    Q_PROPERTY(QRect Area MEMBER FArea)

public:
    // The collection and nested object are children of the probe, so they are destroyed with it.
    explicit TProbe(QObject *Parent = nullptr)
        : QObject(Parent)
        , FColumns(new TCollection(&TColumn::staticMetaObject, this))
        , FNested(new TNested(this))
    {
    }

    TCollection *Columns() const { return FColumns; }
    TNested *Nested() const { return FNested; }
    TStyles Styles() const { return FStyles; }
    void SetStyles(TStyles Value) { FStyles = Value; }

    int FInt = 0;
    qint64 FBig = 0;
    char FCh = 'a';
    TShape FShape = shCircle;
    bool FFlag = false;
    float FSingle = 0;
    double FReal = 0;
    QString FText;
    QChar FWide = QLatin1Char('w');
    TStyles FStyles;
    QVariant FAny;
    QStringList FLines;
    // Accepts any QObject, while Buddy below accepts only a QWidget; componentReference uses the
    // difference to show that a component of the wrong class is refused.
    QObject *FLink = nullptr;
    QWidget *FBuddy = nullptr;
    QRect FArea;

private:
    TCollection *FColumns;
    TNested *FNested;
};

using TStore = QMap<QString, QMap<QString, QString>>;

// A form fMain with the probe Probe1, a button Button1 and a timer Timer1.
struct TForm
{
    // The object names matter: entries name components this way, stored keys are built from them,
    // and references to components on this form are stored by bare name such as "Button1".
    TForm()
    {
        Window.setObjectName("fMain");
        Probe = new TProbe(&Window);
        Probe->setObjectName("Probe1");
        Button = new QPushButton(&Window);
        Button->setObjectName("Button1");
        Timer = new QTimer(&Window);
        Timer->setObjectName("Timer1");
    }

    QWidget Window;
    TProbe *Probe;
    QPushButton *Button;
    QTimer *Timer;
};

} // namespace

class tst_LmProps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storeAndLoad_data();
    void storeAndLoad();
    void loadTexts_data();
    void loadTexts();
    void floatIgnoresLocale();
    void stringList();
    void collection();
    void nestedObject();
    void componentReference();
    void skippedKindsAndUnknownProperties();
    void updateStoredList_data();
    void updateStoredList();
    void renamedComponentKeysFollow();
    void propInfoList();

private:
    void Store(TForm &Form, const QStringList &Entries);
    void Load(TForm &Form, const QStringList &Entries);
    TStoredPropList Entries(const QStringList &Texts) const;

    // Maps section to key to value; cleared in init so every test starts with an empty store.
    TStore FStore;
};

void tst_LmProps::init()
{
    FStore.clear();
    // The pattern "." matches any message, so any warning during a test fails it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void tst_LmProps::cleanup()
{
    // Undoes the German default locale set by floatIgnoresLocale, so later tests run with the C
    // locale.
    QLocale::setDefault(QLocale::c());
}

// Components start as null; UpdateStoredList with true fills them in and drops entries it cannot
// resolve.
TStoredPropList tst_LmProps::Entries(const QStringList &Texts) const
{
    TStoredPropList List;
    for (const QString &Text : Texts)
        List.append({Text, nullptr});
    return List;
}

void tst_LmProps::Store(TForm &Form, const QStringList &Texts)
{
    TStoredPropList List = Entries(Texts);
    // Entries must be resolved before storing, because StoreStoredList works from the components
    // they hold.
    TPropsStorage::UpdateStoredList(&Form.Window, List, true);
    TPropsStorage Storage;
    Storage.Section = "MAIN";
    Storage.OnWriteEntry = [this](const QString &Section, const QString &Key, const QString &Value) {
        FStore[Section][Key] = Value;
    };
    // Called when a list or collection is stored empty, which is how stringList sees a section
    // vanish.
    Storage.OnClearSection = [this](const QString &Section) { FStore.remove(Section); };
    Storage.StoreStoredList(&Form.Window, List);
    // The storage must not keep a root object once StoreStoredList has returned.
    QVERIFY(!Storage.Root);
}

void tst_LmProps::Load(TForm &Form, const QStringList &Texts)
{
    TStoredPropList List = Entries(Texts);
    TPropsStorage::UpdateStoredList(&Form.Window, List, true);
    TPropsStorage Storage;
    Storage.Section = "MAIN";
    // Returns the given default when the key is absent; loadTexts shows that a missing key leaves
    // most properties unchanged, and a variant becomes text.
    Storage.OnReadEntry = [this](const QString &Section, const QString &Key, const QString &Default) {
        return FStore.value(Section).value(Key, Default);
    };
    Storage.LoadStoredList(&Form.Window, List);
}

void tst_LmProps::storeAndLoad_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << "Int" << QVariant(-5) << "-5";
    // qint64(1) << 40 is 1099511627776, too big for an int, so this row shows the 64-bit path.
    QTest::newRow("64-bit integer") << "Big" << QVariant(qint64(1) << 40) << "1099511627776";
    QTest::newRow("character") << "Ch" << QVariant::fromValue('x') << "x";
    QTest::newRow("enumeration") << "Shape" << QVariant::fromValue(TProbe::shTriangle) << "shTriangle";
    // Booleans are written as "True" or "False", and are read back regardless of case.
    QTest::newRow("boolean") << "Flag" << QVariant(true) << "True";
    // The float 0.1f is written as "0.1", not as its longer double expansion, so the row compares
    // equal after loading.
    QTest::newRow("single") << "Single" << QVariant(0.1f) << "0.1";
    QTest::newRow("double") << "Real" << QVariant(1.5) << "1.5";
    QTest::newRow("double, 15 digits") << "Real" << QVariant(0.333333333333333) << "0.333333333333333";
    QTest::newRow("single, 7 digits") << "Single" << QVariant(float(1.234567)) << "1.234567";
    // Doubles are written with 15 significant digits: 1.0/3 becomes "0.333333333333333", which
    // loads back as a slightly different double.
    QTest::newRow("double, third") << "Real" << QVariant(1.0 / 3) << "0.333333333333333";
    // Large values use exponent form "1e+20".
    QTest::newRow("double, exponent") << "Real" << QVariant(1e20) << "1e+20";
    QTest::newRow("string") << "Text" << QVariant("hello") << "hello";
    QTest::newRow("wide character") << "Wide" << QVariant::fromValue(QChar(0x416)) << QString(QChar(0x416));
    QTest::newRow("set") << "Styles" << QVariant::fromValue(TProbe::TStyles(TProbe::stBold | TProbe::stUnderline))
                         << "[stBold,stUnderline]";
    QTest::newRow("empty set") << "Styles" << QVariant::fromValue(TProbe::TStyles()) << "[]";
    QTest::newRow("variant") << "Any" << QVariant("some text") << "some text";
    // The value is set in storeAndLoad, since the button only exists once a form is built.
    QTest::newRow("component on the form") << "Link" << QVariant() << "Button1";
}

void tst_LmProps::storeAndLoad()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    TForm source;
    const QByteArray name = property.toLatin1();
    if (property == "Link")
        value = QVariant::fromValue<QObject *>(source.Button);
    QVERIFY(source.Probe->setProperty(name, value));
    Store(source, {"Probe1." + property});
    // The key joins component and property with "_"; the "<missing>" default makes an absent key
    // fail the compare visibly.
    QCOMPARE(FStore.value("MAIN").value("Probe1_" + property, "<missing>"), text);

    // A fresh form, so the loaded value cannot be left over from the store step.
    TForm target;
    Load(target, {"Probe1." + property});
    if (property == "Link")
        QCOMPARE(target.Probe->FLink, target.Button);
    else if (value.metaType().id() == QMetaType::Double)
        QCOMPARE(target.Probe->property(name).toString(), text); // as many digits as were written
    else
        QCOMPARE(target.Probe->property(name), value);
}

void tst_LmProps::loadTexts_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<QString>("stored"); // a null text: no key
    QTest::addColumn<QVariant>("expected");

    // Integer texts are trimmed before parsing; empty or non-numeric text gives 0, while a missing
    // key keeps the value.
    QTest::newRow("missing key keeps integer") << "Int" << QVariant(7) << QString() << QVariant(7);
    QTest::newRow("empty text gives integer 0") << "Int" << QVariant(7) << "" << QVariant(0);
    QTest::newRow("no number gives integer 0") << "Int" << QVariant(7) << "abc" << QVariant(0);
    QTest::newRow("blanks around integer") << "Int" << QVariant(7) << "  12 " << QVariant(12);
    QTest::newRow("empty text gives 64-bit 0") << "Big" << QVariant(qint64(3)) << "" << QVariant(qint64(0));
    QTest::newRow("missing key keeps string") << "Text" << QVariant("kept") << QString() << QVariant("kept");
    QTest::newRow("empty text gives empty string") << "Text" << QVariant("kept") << "" << QVariant("");
    // Plain string properties load trimmed, unlike string-list items, which keep their blanks.
    QTest::newRow("string loses its blanks") << "Text" << QVariant("") << "  padded  " << QVariant("padded");
    QTest::newRow("TRUE is true") << "Flag" << QVariant(false) << "TRUE" << QVariant(true);
    QTest::newRow("false is false") << "Flag" << QVariant(true) << "false" << QVariant(false);
    QTest::newRow("unknown boolean name") << "Flag" << QVariant(true) << "yes" << QVariant(true);
    QTest::newRow("enumeration in other case") << "Shape" << QVariant::fromValue(TProbe::shCircle) << "SHSQUARE"
                                               << QVariant::fromValue(TProbe::shSquare);
    QTest::newRow("unknown enumeration name") << "Shape" << QVariant::fromValue(TProbe::shSquare) << "shHexagon"
                                              << QVariant::fromValue(TProbe::shSquare);
    QTest::newRow("set ignores unknown words")
        << "Styles" << QVariant::fromValue(TProbe::TStyles()) << "[stBold,bogus,stItalic]"
        << QVariant::fromValue(TProbe::TStyles(TProbe::stBold | TProbe::stItalic));
    QTest::newRow("set of no words is empty") << "Styles" << QVariant::fromValue(TProbe::TStyles(TProbe::stBold))
                                              << "" << QVariant::fromValue(TProbe::TStyles());
    // An empty text leaves a character unchanged; a longer text gives its first character.
    QTest::newRow("empty text keeps character") << "Ch" << QVariant::fromValue('q') << "" << QVariant::fromValue('q');
    QTest::newRow("first character taken") << "Ch" << QVariant::fromValue('q') << "yz" << QVariant::fromValue('y');
    QTest::newRow("empty text keeps wide character")
        << "Wide" << QVariant::fromValue(QChar('q')) << "" << QVariant::fromValue(QChar('q'));
    QTest::newRow("no number keeps double") << "Real" << QVariant(2.0) << "abc" << QVariant(2.0);
    QTest::newRow("variant becomes text") << "Any" << QVariant(5) << "x" << QVariant("x");
    QTest::newRow("empty variant takes stored text") << "Any" << QVariant() << "abc" << QVariant("abc");
    // With no key, the current value's text is written back, so the integer 5 in the variant
    // becomes the string "5".
    QTest::newRow("missing key gives variant as text") << "Any" << QVariant(5) << QString() << QVariant("5");
}

void tst_LmProps::loadTexts()
{
    QFETCH(QString, property);
    QFETCH(QVariant, initial);
    QFETCH(QString, stored);
    QFETCH(QVariant, expected);

    TForm form;
    const QByteArray name = property.toLatin1();
    QVERIFY(form.Probe->setProperty(name, initial));
    // A null text stands for no key, while an empty string stores an empty value.
    if (!stored.isNull())
        FStore["MAIN"]["Probe1_" + property] = stored;
    Load(form, {"Probe1." + property});
    QCOMPARE(form.Probe->property(name), expected);
}

void tst_LmProps::floatIgnoresLocale()
{
    // German formats 1.5 as "1,5"; the stored "1.5" shows float text does not follow the default
    // locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TForm source;
    source.Probe->FReal = 1.5;
    Store(source, {"Probe1.Real"});
    QCOMPARE(FStore["MAIN"]["Probe1_Real"], QStringLiteral("1.5"));
    TForm target;
    Load(target, {"Probe1.Real"});
    QCOMPARE(target.Probe->FReal, 1.5);
}

void tst_LmProps::stringList()
{
    TForm form;
    form.Probe->FLines = QStringList{"first", " second "};
    Store(form, {"Probe1.Lines"});
    // A list gets its own section holding Count and Item0, Item1, ...; item blanks are kept, and
    // nothing is written under the list's own key in MAIN.
    const QMap<QString, QString> expected{{"Count", "2"}, {"Item0", "first"}, {"Item1", " second "}};
    QCOMPARE(FStore.value("MAIN.Probe1_Lines"), expected);
    QVERIFY(!FStore.value("MAIN").contains("Probe1_Lines"));

    TForm target;
    Load(target, {"Probe1.Lines"});
    QCOMPARE(target.Probe->FLines, form.Probe->FLines);

    // An emptied list removes its section; loading then leaves the list alone.
    form.Probe->FLines.clear();
    // Storing an empty list clears its section through OnClearSection.
    Store(form, {"Probe1.Lines"});
    QVERIFY(!FStore.contains("MAIN.Probe1_Lines"));
    // With no section there is no Count, so the target keeps the list it loaded before.
    Load(target, {"Probe1.Lines"});
    QCOMPARE(target.Probe->FLines, (QStringList{"first", " second "}));
}

void tst_LmProps::collection()
{
    // GIVEN a collection stored with three items
    TForm source;
    // Add returns the base item type, so it is cast to reach FWidth.
    for (int width : {10, 20, 30})
        static_cast<TColumn *>(source.Probe->Columns()->Add())->FWidth = width;
    Store(source, {"Probe1.Columns"});
    // The item count goes in MAIN under "Probe1_Columns.Count", while item properties go in the
    // subsection under keys like "Item2_Width".
    QCOMPARE(FStore["MAIN"]["Probe1_Columns.Count"], QStringLiteral("3"));
    QCOMPARE(FStore["MAIN.Probe1_Columns"]["Item2_Width"], QStringLiteral("30"));

    // WHEN it is loaded into one that holds five
    TForm target;
    // QPointer turns null when its item is deleted, which is how the test sees the old items
    // destroyed.
    QList<QPointer<TCollectionItem>> before;
    for (int i = 0; i < 5; ++i)
        before << target.Probe->Columns()->Add();
    Load(target, {"Probe1.Columns"});

    // THEN it was cleared and three new items read
    TCollection *columns = target.Probe->Columns();
    QCOMPARE(columns->Count(), 3);
    for (const auto &item : before)
        QVERIFY(!item);
    QCOMPARE(columns->ItemAs<TColumn>(0)->FWidth, 10);
    QCOMPARE(columns->ItemAs<TColumn>(2)->FWidth, 30);
    // The update count is back to zero after the load.
    QCOMPARE(columns->UpdateCount(), 0);

    // AND with the same count the items are kept and read in place
    TColumn *kept = columns->ItemAs<TColumn>(1);
    kept->FWidth = 99;
    // The count stored (3) now matches the items present, so the same objects are kept and only
    // their properties are reread: 99 goes back to 20.
    Load(target, {"Probe1.Columns"});
    QCOMPARE(columns->ItemAs<TColumn>(1), kept);
    QCOMPARE(kept->FWidth, 20);
}

void tst_LmProps::nestedObject()
{
    TForm source;
    source.Probe->Nested()->FCaption = "cap";
    source.Probe->Nested()->FSize = 3;
    Store(source, {"Probe1.Nested"});
    QCOMPARE(FStore["MAIN"]["Probe1_NestedCaption"], QStringLiteral("cap"));
    QCOMPARE(FStore["MAIN"]["Probe1_NestedSize"], QStringLiteral("3"));
    QVERIFY(!FStore["MAIN"].contains("Probe1_Nested"));

    TForm target;
    Load(target, {"Probe1.Nested"});
    QCOMPARE(target.Probe->Nested()->FCaption, QStringLiteral("cap"));
    QCOMPARE(target.Probe->Nested()->FSize, 3);
}

void tst_LmProps::componentReference()
{
    // GIVEN a reference to a button of another form fOther
    auto other = std::make_unique<QWidget>();
    other->setObjectName("fOther");
    auto *button = new QPushButton(other.get());
    button->setObjectName("Button1");
    TForm source;
    source.Probe->FLink = button;
    Store(source, {"Probe1.Link"});
    // A component on another form is stored with that form's name as prefix.
    QCOMPARE(FStore["MAIN"]["Probe1_Link"], QStringLiteral("fOther.Button1"));

    // WHEN loaded while that form exists, THEN the reference is found through it
    TForm target;
    Load(target, {"Probe1.Link"});
    QCOMPARE(target.Probe->FLink, button);

    // WHEN that form is gone, THEN the property is left as it is
    other.reset();
    // Set to the timer so the unchanged value is recognisable once fOther is gone.
    target.Probe->FLink = target.Timer;
    Load(target, {"Probe1.Link"});
    QCOMPARE(target.Probe->FLink, target.Timer);

    // "(null)" clears; a name the owner does not have clears too
    FStore["MAIN"]["Probe1_Link"] = "(NULL)";
    Load(target, {"Probe1.Link"});
    QVERIFY(!target.Probe->FLink);
    target.Probe->FLink = target.Timer;
    FStore["MAIN"]["Probe1_Link"] = "NoSuchComponent";
    Load(target, {"Probe1.Link"});
    QVERIFY(!target.Probe->FLink);

    // A component of a class the property cannot hold is refused.
    target.Probe->FBuddy = target.Button;
    // Timer1 is a QTimer and Buddy holds only a QWidget, so the button stays.
    FStore["MAIN"]["Probe1_Buddy"] = "Timer1";
    Load(target, {"Probe1.Buddy"});
    QCOMPARE(target.Probe->FBuddy, target.Button);
}

void tst_LmProps::skippedKindsAndUnknownProperties()
{
    TForm form;
    form.Probe->FArea = QRect(1, 2, 3, 4);
    // A skipped kind, an unknown property, no dot, no component and a blank property name; none of
    // them may write a key.
    Store(form, {"Probe1.Area", "Probe1.NoSuchProperty", "Probe1", ".Int", "Probe1. "});
    QVERIFY(FStore.value("MAIN").isEmpty());
}

void tst_LmProps::updateStoredList_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("resolved");

    QTest::newRow("resolvable") << QStringList{"Probe1.Int", "Button1.text"} << QStringList{"Probe1.Int", "Button1.text"};
    QTest::newRow("unknown component dropped") << QStringList{"Nobody.Int", "Probe1.Int"} << QStringList{"Probe1.Int"};
    // Each lacks a component name, a property name or the dot between them, so all four are
    // dropped.
    QTest::newRow("unparsable dropped") << QStringList{"Probe1", " .Int", "Probe1. ", "x"} << QStringList{};
    // Blanks are trimmed, the component name takes its real case "Probe1", and a property part
    // containing a dot is kept whole.
    QTest::newRow("blanks and dotted property") << QStringList{" probe1 . Font.Size"}
                                                << QStringList{"Probe1.Font.Size"};
}

void tst_LmProps::updateStoredList()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, resolved);

    TForm form;
    TStoredPropList list = Entries(entries);
    TPropsStorage::UpdateStoredList(&form.Window, list, true);
    QCOMPARE(list.size(), resolved.size());
    for (const TStoredProp &entry : list)
        QVERIFY(entry.Component);

    // With false the entries keep their components, and each Text is rewritten in the resolved
    // form checked below.
    TPropsStorage::UpdateStoredList(&form.Window, list, false);
    QStringList texts;
    for (const TStoredProp &entry : list)
        texts << entry.Text;
    QCOMPARE(texts, resolved);
}

void tst_LmProps::renamedComponentKeysFollow()
{
    TForm form;
    TStoredPropList list = Entries({"Probe1.Int"});
    TPropsStorage::UpdateStoredList(&form.Window, list, true);
    // The rename comes after resolving, so the entry still holds the component while its Text
    // names the old name.
    form.Probe->setObjectName("Renamed");
    form.Probe->FInt = 4;
    TPropsStorage storage;
    storage.Section = "MAIN";
    storage.OnWriteEntry = [this](const QString &Section, const QString &Key, const QString &Value) {
        FStore[Section][Key] = Value;
    };
    storage.StoreStoredList(&form.Window, list);
    // Storing rewrites the entry text from the component's current name, and the key follows:
    // "Renamed_Int".
    QCOMPARE(list.first().Text, QStringLiteral("Renamed.Int"));
    QCOMPARE(FStore["MAIN"], (QMap<QString, QString>{{"Renamed_Int", "4"}}));
}

void tst_LmProps::propInfoList()
{
    TProbe probe;
    // Properties are listed sorted by name without regard to case, and inherited QObject
    // properties such as objectName are left out. FindByName ignores case, and a null object gives
    // an empty list.
    const TPropInfoList list(&probe);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << QString::fromLatin1(list.Items(i).name());
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(names, sorted);
    QVERIFY(!names.contains("objectName"));
    QVERIFY(list.FindByName("styles"));
    QCOMPARE(QByteArray(list.FindByName("styles")->name()), QByteArray("Styles"));
    QVERIFY(!list.FindByName("nothing"));
    QCOMPARE(TPropInfoList(nullptr).Count(), 0);
}

QTEST_MAIN(tst_LmProps)
#include "tst_LmProps.moc"
