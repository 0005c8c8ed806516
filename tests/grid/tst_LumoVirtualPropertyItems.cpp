/*
 * Exercises the property items of the virtual property grid through Qt Test: type-dependent
 * limits, how CoerceValue turns input into a stored form, display text, empty and default values,
 * value sizes, colour, hot key and font values, item lists, Assign, and the change messages the
 * item lists send. Data-driven slots pair a _data table with a body that builds a fresh
 * TLmPropertyItem and sets the data type before the value, because a type change resets value and
 * default. The change tests route every message to a TChangeRecorder that owns the category list,
 * so its Changes show which object reported and with what kind number.
 */
#include "editors/LmMultiTool.h"
#include "grid/LumoVirtualPropertyGridItems.h"
#include "grid/LumoVirtualPropertyItems.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeySequence>
#include <QTest>

#include <cmath>

namespace {

// Stands where the grid stands: owns the category list and hears its changes.
class TChangeRecorder : public QObject, public IVGItemChangedReceiver
{
public:
    // The list gets this recorder as its receiver and TLmPropertyGridItem's meta-object; the
    // Assign test relies on properties added under it casting to TLmPropertyGridItem.
    TChangeRecorder()
        : List(new TLmCategoryItemList(this, &TLmPropertyGridItem::staticMetaObject))
    {
    }
    // Records each message in arrival order; the tests clear Changes after setup so that only the
    // action under test is counted.
    void VgmItemChanged(QObject *Item, int Kind) override { Changes.append({Item, Kind}); }

    // Category list built in the constructor; every change test adds its categories here.
    TLmCategoryItemList *List;
    // Each entry is the sender and the kind number it passed.
    QList<QPair<QObject *, int>> Changes;
};

// A value to put into an item, or nothing to leave the item's value alone.
struct TGiven
{
    // False means the row gives no value, so the item keeps whatever its type starts with.
    bool Set = false;
    QVariant Value;
};

// Marks a DisplayText row's value as given.
TGiven Given(const QVariant &Value)
{
    return TGiven{true, Value};
}

} // namespace

// Registered so that Qt Test data columns can hold these types.
Q_DECLARE_METATYPE(TGiven)
Q_DECLARE_METATYPE(TDataType)

class tst_LumoVirtualPropertyItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void LimitsFollowTheType();
    void StorageForm_data();
    void StorageForm();
    void FailedWriteKeepsValue();
    void DisplayText_data();
    void DisplayText();
    void EmptyValues_data();
    void EmptyValues();
    void DefaultStandsInForNull();
    void DatesReadTheirPart();
    void PickDialogHoldsNoValue();
    void ValueEquals_data();
    void ValueEquals();
    void ValueSize_data();
    void ValueSize();
    void ColorAndHotKeyValues();
    void FontItem();
    void ListFollowsType();
    void Assign();

    void ChangeMessages_data();
    void ChangeMessages();
    void NoMessagesInsideUpdate();
    void AnyModified();
};

void tst_LumoVirtualPropertyItems::initTestCase()
{
    // The C locale keeps number text stable, and the date and time rows build their expected text
    // with this same default locale.
    QLocale::setDefault(QLocale::c());
}

void tst_LumoVirtualPropertyItems::LimitsFollowTheType()
{
    TLmPropertyItem Item;
    Item.SetDataType(dtInteger);
    QCOMPARE(Item.Min(), 0);
    QCOMPARE(Item.Max(), 0);
    Item.SetMin(-5);
    Item.SetMax(70);
    Item.SetDataType(dtBoolean);
    // Boolean reports -1 for both limits, and the SetMax(3) made under it does not carry over to
    // the later types.
    QCOMPARE(Item.Min(), -1);
    QCOMPARE(Item.Max(), -1);
    Item.SetMax(3);
    Item.SetDataType(dtString);
    // String reports Min -1 but still shows the Max of 70 set under integer.
    QCOMPARE(Item.Min(), -1);
    QCOMPARE(Item.Max(), 70);
    Item.SetDataType(dtInteger);
    // Returning to integer brings back the -5 and 70 set earlier, so limits survive type changes.
    QCOMPARE(Item.Min(), -5);
    QCOMPARE(Item.Max(), 70);
}

void tst_LumoVirtualPropertyItems::StorageForm_data()
{
    // Each row gives a type, an input, whether CoerceValue accepts it, and the exact stored value,
    // whose metatype is also checked.
    QTest::addColumn<TDataType>("DataType");
    QTest::addColumn<QVariant>("Input");
    QTest::addColumn<bool>("Converts");
    QTest::addColumn<QVariant>("Stored");

    QTest::newRow("integer from text") << dtInteger << QVariant("42") << true << QVariant(qint32(42));
    // A leading $ marks hex text: $1F is 1*16 + 15 = 31.
    QTest::newRow("integer from hex text") << dtInteger << QVariant("$1F") << true << QVariant(qint32(31));
    // Floats are rounded, not truncated: 3.6 gives 4.
    QTest::newRow("integer rounds a float") << dtInteger << QVariant(3.6) << true << QVariant(qint32(4));
    QTest::newRow("integer refuses junk") << dtInteger << QVariant("12abc") << false << QVariant();
    // 1 << 40 is outside the 32-bit range, so coercion fails rather than wrapping.
    QTest::newRow("integer refuses overflow") << dtInteger << QVariant(qint64(1) << 40) << false << QVariant();
    // Extended is stored as float, so 0.1 comes back as the float nearest to 0.1, not as the
    // double.
    QTest::newRow("extended is single") << dtExtended << QVariant(0.1) << true << QVariant(0.1f);
    QTest::newRow("extended from text") << dtExtended << QVariant("2.5") << true << QVariant(2.5f);
    QTest::newRow("string from number") << dtString << QVariant(5) << true << QVariant("5");
    QTest::newRow("boolean from number") << dtBoolean << QVariant(1) << true << QVariant(true);
    QTest::newRow("boolean from text") << dtBoolean << QVariant("False") << true << QVariant(false);
    // 36526.75 is 2000-01-01 18:00, as the date-time row below shows; date keeps 36526, time keeps
    // 0.75, which is 0.75 * 24 = 18 hours.
    QTest::newRow("date keeps whole days") << dtDate << QVariant(36526.75) << true << QVariant(36526.0);
    QTest::newRow("time keeps the fraction") << dtTime << QVariant(36526.75) << true << QVariant(0.75);
    QTest::newRow("date-time unchanged") << dtDateTime << QVariant(36526.75) << true << QVariant(36526.75);
    // A QDateTime becomes the same day count with a fraction: 18:00 is 0.75 of a day.
    QTest::newRow("date-time from Qt")
        << dtDateTime << QVariant(QDateTime(QDate(2000, 1, 1), QTime(18, 0))) << true << QVariant(36526.75);
    QTest::newRow("colour") << dtColor << QVariant(quint32(0xFF000005)) << true << QVariant(clWindow);
    QTest::newRow("hot key") << dtHotKey << QVariant(0x4000041) << true << QVariant(qint32(0x4000041));
    QTest::newRow("address unsigned") << dtIPEdit << QVariant(0x0100A8C0) << true << QVariant(quint32(0x0100A8C0));
    // A signed -1 is reinterpreted bit for bit as 0xFFFFFFFF.
    QTest::newRow("address from signed") << dtIPEdit << QVariant(-1) << true << QVariant(quint32(0xFFFFFFFF));
    // Pick-list text is parsed into an integer index.
    QTest::newRow("pick list") << dtPickList << QVariant("3") << true << QVariant(qint32(3));
    QTest::newRow("bit list") << dtBitList << QVariant(5u) << true << QVariant(qint32(5));
    // Path types are upper-cased when stored, which is also why the file-name comparison below
    // ignores case.
    QTest::newRow("file name upper case") << dtFilename << QVariant("c:\\temp\\a.txt") << true
                                          << QVariant("C:\\TEMP\\A.TXT");
    QTest::newRow("directory upper case") << dtDirectory << QVariant("/usr/lib") << true << QVariant("/USR/LIB");
    QTest::newRow("network upper case") << dtNetwork << QVariant("\\\\host") << true << QVariant("\\\\HOST");
    // Null is not coerced to zero or to empty text; it stays null for both integer and string.
    QTest::newRow("null stays null") << dtInteger << VarNull() << true << VarNull();
    QTest::newRow("null stays null for strings") << dtString << VarNull() << true << VarNull();
    // dtNone ignores the input and returns the third argument, the value already held.
    QTest::newRow("none keeps what it held") << dtNone << QVariant(7) << true << QVariant("held");
}

void tst_LumoVirtualPropertyItems::StorageForm()
{
    QFETCH(TDataType, DataType);
    QFETCH(QVariant, Input);
    QFETCH(bool, Converts);
    QFETCH(QVariant, Stored);
    // The third argument is the held value; only the dtNone row makes it visible.
    const std::optional<QVariant> Result = CoerceValue(Input, DataType, QVariant("held"));
    QCOMPARE(Result.has_value(), Converts);
    if (!Converts)
        return;
    // The metatype is compared first because QVariant equality can treat different numeric types
    // as equal, which would hide a qint64 where qint32 is expected.
    QCOMPARE(Result->metaType(), Stored.metaType());
    QCOMPARE(*Result, Stored);
}

void tst_LumoVirtualPropertyItems::FailedWriteKeepsValue()
{
    TLmPropertyItem Item;
    Item.SetDataType(dtInteger);
    Item.SetValueVar(17);
    // A write that does not convert leaves the earlier 17 in place.
    Item.SetValueVar(QStringLiteral("12abc"));
    QCOMPARE(Item.ValueVar(), QVariant(qint32(17)));
    // A default that does not convert is stored as null.
    Item.SetDefault(QStringLiteral("junk"));
    QVERIFY(VarIsNull(Item.Default()));
    Item.SetDataType(dtExtended);
    Item.SetValueVar(0.1);
    // The stored float widens to 0.100000001490116..., not to the double 0.1.
    QCOMPARE(Item.ValueVar().toDouble(), double(0.1f));
    QVERIFY(std::fabs(Item.ValueVar().toDouble() - 0.100000001490116) < 1e-15);
}

void tst_LumoVirtualPropertyItems::DisplayText_data()
{
    QTest::addColumn<TDataType>("DataType");
    QTest::addColumn<int>("Attr");
    QTest::addColumn<int>("Max");
    QTest::addColumn<QStringList>("Entries");
    QTest::addColumn<TGiven>("Value");
    QTest::addColumn<QString>("Expected");
    const QStringList NoList;
    const QStringList Abc{"A|Alpha", "B|Beta", "C|Gamma"};
    // Hex display pads to a width chosen from Max.
    const int Hex = int(paHexValue);

    QTest::newRow("decimal") << dtInteger << 0 << 0 << NoList << Given(-12) << "-12";
    // Worked widths: Max 0 or 255 gives two digits (0A), 256 to 65535 give four, 100000 gives
    // eight, and -1 gives no padding; a wider value is shown in full, and a value of -1 shows as
    // the 32-bit pattern FFFFFFFF.
    QTest::newRow("hex max 0") << dtInteger << Hex << 0 << NoList << Given(10) << "0A";
    QTest::newRow("hex max 255") << dtInteger << Hex << 255 << NoList << Given(10) << "0A";
    QTest::newRow("hex max 256") << dtInteger << Hex << 256 << NoList << Given(10) << "000A";
    QTest::newRow("hex max 1000") << dtInteger << Hex << 1000 << NoList << Given(10) << "000A";
    QTest::newRow("hex max 65535") << dtInteger << Hex << 65535 << NoList << Given(10) << "000A";
    QTest::newRow("hex max -1") << dtInteger << Hex << -1 << NoList << Given(10) << "A";
    QTest::newRow("hex max 100000") << dtInteger << Hex << 100000 << NoList << Given(10) << "0000000A";
    QTest::newRow("hex wider than N") << dtInteger << Hex << 0 << NoList << Given(0x12345) << "12345";
    QTest::newRow("hex negative") << dtInteger << Hex << 0 << NoList << Given(-1) << "FFFFFFFF";
    // Extended text drops a zero fraction (3) and otherwise shows two decimals (0.10, 2.50).
    QTest::newRow("extended tenth") << dtExtended << 0 << 0 << NoList << Given(0.1) << "0.10";
    QTest::newRow("extended whole") << dtExtended << 0 << 0 << NoList << Given(3) << "3";
    QTest::newRow("extended half") << dtExtended << 0 << 0 << NoList << Given(2.5) << "2.50";
    QTest::newRow("string") << dtString << 0 << 0 << NoList << Given("text") << "text";
    // DisplayText does no password masking; the plain text comes back.
    QTest::newRow("password is the grid's business") << dtString << int(paPassword) << 0 << NoList << Given("pw")
                                                      << "pw";
    QTest::newRow("file name") << dtFilename << 0 << 0 << NoList << Given("a.txt") << "A.TXT";
    // A boolean with no value written shows the first text of its built-in list.
    QTest::newRow("boolean null") << dtBoolean << 0 << 0 << NoList << TGiven() << "Нет";
    QTest::newRow("boolean true") << dtBoolean << 0 << 0 << NoList << Given(true) << "Да";
    QTest::newRow("colour fresh") << dtColor << 0 << 0 << NoList << TGiven() << "RGB: 5, 0, 0";
    // The bytes read low first: 0x00FF8000 gives 0x00 = 0, 0x80 = 128, 0xFF = 255.
    QTest::newRow("colour value") << dtColor << 0 << 0 << NoList << Given(0x00FF8000) << "RGB: 0, 128, 255";
    QTest::newRow("hot key") << dtHotKey << 0 << 0 << NoList << Given(int(Qt::CTRL | Qt::Key_A)) << "Ctrl+A";
    // A hot key with no value shows empty text.
    QTest::newRow("hot key none") << dtHotKey << 0 << 0 << NoList << TGiven() << "";
    // Address bytes are also shown low byte first: 0x0100A8C0 gives C0, A8, 00, 01, that is
    // 192.168.0.1.
    QTest::newRow("address") << dtIPEdit << 0 << 0 << NoList << Given(0x0100A8C0) << "192.168.0.1";
    // Bit list: 5 has bits 0 and 2 set, so the texts of entries 0 and 2 are joined with a comma.
    QTest::newRow("bit list") << dtBitList << 0 << 0 << Abc << Given(5) << "Alpha, Gamma";
    QTest::newRow("bit list empty") << dtBitList << 0 << 0 << Abc << Given(0) << "";
    // The pick list shows the entry for the index; an index past the end, a negative one, or an
    // empty list gives empty text.
    QTest::newRow("pick list index") << dtPickList << 0 << 0 << Abc << Given(1) << "B";
    QTest::newRow("pick list past the end") << dtPickList << 0 << 0 << Abc << Given(3) << "";
    QTest::newRow("pick list negative") << dtPickList << 0 << 0 << Abc << Given(-1) << "";
    QTest::newRow("pick list without entries") << dtPickList << 0 << 0 << NoList << Given(0) << "";
    // Expected date and time texts use the short date format and the long time format, joined by
    // one space for date-time.
    QTest::newRow("date") << dtDate << 0 << 0 << NoList << Given(36526.75)
                          << QLocale().toString(QDate(2000, 1, 1), QLocale::ShortFormat);
    QTest::newRow("time") << dtTime << 0 << 0 << NoList << Given(36526.75)
                          << QLocale().toString(QTime(18, 0), QLocale::LongFormat);
    QTest::newRow("date-time") << dtDateTime << 0 << 0 << NoList << Given(36526.75)
                               << QLocale().toString(QDate(2000, 1, 1), QLocale::ShortFormat) + " "
                                      + QLocale().toString(QTime(18, 0), QLocale::LongFormat);
    // dtNone and dtPickDialog show nothing, whatever value is given.
    QTest::newRow("none") << dtNone << 0 << 0 << NoList << Given(5) << "";
    QTest::newRow("pick dialog") << dtPickDialog << 0 << 0 << NoList << Given(5) << "";
}

void tst_LumoVirtualPropertyItems::DisplayText()
{
    QFETCH(TDataType, DataType);
    QFETCH(int, Attr);
    QFETCH(int, Max);
    QFETCH(QStringList, Entries);
    QFETCH(TGiven, Value);
    QFETCH(QString, Expected);
    TLmPropertyItem Item;
    Item.SetDataType(DataType);
    Item.SetAttr(TPropertyAttr(Attr));
    Item.SetMax(Max);
    // Only types that create a list receive the entries; the comma expression keeps both calls
    // under the one if.
    if (Item.List())
        Item.List()->Assign(Entries), Item.List()->SetHintTexts(true);
    if (Value.Set)
        Item.SetValueVar(Value.Value);
    QCOMPARE(Item.DisplayText(), Expected);
}

void tst_LumoVirtualPropertyItems::EmptyValues_data()
{
    QTest::addColumn<TDataType>("DataType");
    QTest::addColumn<QVariant>("Expected");
    // Each row is the value and metatype a freshly typed item reports before any real write.
    QTest::newRow("integer") << dtInteger << QVariant(qint32(0));
    QTest::newRow("extended") << dtExtended << QVariant(0.0f);
    QTest::newRow("string") << dtString << QVariant(QString());
    QTest::newRow("boolean") << dtBoolean << QVariant(false);
    // Colour is first written as null and then reads back as its default clNone, not as the value
    // a fresh colour item holds.
    QTest::newRow("colour is the default clNone") << dtColor << QVariant(clNone);
    QTest::newRow("hot key") << dtHotKey << QVariant(qint32(0));
    QTest::newRow("address") << dtIPEdit << QVariant(quint32(0));
    QTest::newRow("pick list") << dtPickList << QVariant(qint32(0));
    QTest::newRow("bit list") << dtBitList << QVariant(qint32(0));
    QTest::newRow("file name") << dtFilename << QVariant(QString());
    // A pick dialog item reports null rather than an empty value.
    QTest::newRow("pick dialog") << dtPickDialog << VarNull();
}

void tst_LumoVirtualPropertyItems::EmptyValues()
{
    QFETCH(TDataType, DataType);
    QFETCH(QVariant, Expected);
    TLmPropertyItem Item;
    Item.SetDataType(DataType);
    if (DataType == dtColor)
        Item.SetValueVar(VarNull());
    QCOMPARE(Item.ValueVar().metaType(), Expected.metaType());
    QCOMPARE(Item.ValueVar(), Expected);
}

void tst_LumoVirtualPropertyItems::DefaultStandsInForNull()
{
    TLmPropertyItem Item;
    Item.SetDataType(dtInteger);
    // The default is coerced like a value: text 9 becomes qint32 9, and with no value written
    // ValueVar already reports it.
    Item.SetDefault(QStringLiteral("9"));
    QCOMPARE(Item.Default(), QVariant(qint32(9)));
    QCOMPARE(Item.ValueVar(), QVariant(qint32(9)));
    Item.SetValueVar(4);
    QCOMPARE(Item.ValueVar(), QVariant(qint32(4)));
    // Writing null brings the default back through ValueVar, while ValueAsText gives the empty
    // text of the null value itself.
    Item.SetValueVar(VarNull());
    QCOMPARE(Item.ValueVar(), QVariant(qint32(9)));
    QCOMPARE(Item.ValueAsText(), QString());
    // A type change forgets value and default.
    Item.SetDataType(dtString);
    QVERIFY(VarIsNull(Item.Value()));
    QVERIFY(VarIsNull(Item.Default()));
}

void tst_LumoVirtualPropertyItems::DatesReadTheirPart()
{
    TLmPropertyItem Item;
    Item.SetDataType(dtDate);
    // A fresh date holds today's day count with no fraction; the one-day tolerance covers a
    // midnight rollover between the two reads.
    const double Today = std::trunc(DaysFromDateTime(QDateTime::currentDateTime()));
    QVERIFY(std::fabs(Item.ValueVar().toDouble() - Today) <= 1.0);
    QCOMPARE(Item.ValueVar().toDouble(), std::trunc(Item.ValueVar().toDouble()));
    Item.SetDataType(dtTime);
    // A fresh time value is a fraction of a day in [0, 1).
    QVERIFY(Item.ValueVar().toDouble() >= 0.0 && Item.ValueVar().toDouble() < 1.0);
    // Writing a full day count to a time item keeps only 0.25, which is 6 hours.
    Item.SetValueVar(36526.25);
    QCOMPARE(Item.ValueVar(), QVariant(0.25));
    QCOMPARE(Item.ValueAsText(), QLocale().toString(QTime(6, 0), QLocale::LongFormat));
}

void tst_LumoVirtualPropertyItems::PickDialogHoldsNoValue()
{
    TLmPropertyItem Item;
    Item.SetDataType(dtPickDialog);
    QVERIFY(VarIsNull(Item.ValueVar()));
    // Writes are discarded, so the item stays null.
    Item.SetValueVar(5);
    QVERIFY(VarIsNull(Item.ValueVar()));
    QCOMPARE(Item.DisplayText(), QString());
}

void tst_LumoVirtualPropertyItems::ValueEquals_data()
{
    QTest::addColumn<TDataType>("DataType");
    QTest::addColumn<QVariant>("Held");
    QTest::addColumn<QVariant>("Compared");
    QTest::addColumn<bool>("Equal");
    // The compared value is coerced to the item's type first, so the text 5 equals the integer 5
    // and text that does not convert never matches.
    QTest::newRow("integer from text") << dtInteger << QVariant(5) << QVariant("5") << true;
    QTest::newRow("integer differs") << dtInteger << QVariant(5) << QVariant(6) << false;
    QTest::newRow("integer junk") << dtInteger << QVariant(5) << QVariant("x") << false;
    // Both sides go through the single-precision store, so 0.1 matches itself.
    QTest::newRow("extended single") << dtExtended << QVariant(0.1) << QVariant(0.1) << true;
    QTest::newRow("string case matters") << dtString << QVariant("a") << QVariant("A") << false;
    QTest::newRow("file name case does not") << dtFilename << QVariant("a") << QVariant("A") << true;
    // Date compares whole days, so 36526.9 equals 36526.0.
    QTest::newRow("date ignores the time") << dtDate << QVariant(36526.0) << QVariant(36526.9) << true;
    // Date-time compares to the second: 1/86400 of a day is one second, so 0.4 s off is equal and
    // 60 s off is not.
    QTest::newRow("date-time to the second") << dtDateTime << QVariant(36526.5) << QVariant(36526.5 + 0.4 / 86400)
                                             << true;
    QTest::newRow("date-time a minute off") << dtDateTime << QVariant(36526.5) << QVariant(36526.5 + 60.0 / 86400)
                                            << false;
    QTest::newRow("boolean") << dtBoolean << QVariant(true) << QVariant(1) << true;
    // Null does not match a stored 0.
    QTest::newRow("null against a value") << dtInteger << QVariant(0) << VarNull() << false;
}

void tst_LumoVirtualPropertyItems::ValueEquals()
{
    QFETCH(TDataType, DataType);
    QFETCH(QVariant, Held);
    QFETCH(QVariant, Compared);
    QFETCH(bool, Equal);
    TLmPropertyItem Item;
    Item.SetDataType(DataType);
    Item.SetValueVar(Held);
    QCOMPARE(Item.ValueEquals(Compared), Equal);
}

void tst_LumoVirtualPropertyItems::ValueSize_data()
{
    QTest::addColumn<TDataType>("DataType");
    QTest::addColumn<int>("Written");
    QTest::addColumn<int>("Read");
    // Fixed-size types ignore the written size and report their own fixed size.
    QTest::newRow("integer reads 4") << dtInteger << 100 << 4;
    QTest::newRow("boolean reads 1") << dtBoolean << 100 << 1;
    QTest::newRow("date-time reads 8") << dtDateTime << 100 << 8;
    QTest::newRow("address reads 4") << dtIPEdit << 16 << 4;
    QTest::newRow("string stored") << dtString << 18 << 18;
    // Strings keep the written size up to 256; 257 reads back as 0.
    QTest::newRow("string at the limit") << dtString << 256 << 256;
    QTest::newRow("string over the limit") << dtString << 257 << 0;
    // A pick dialog keeps any written size, while dtNone reports 0.
    QTest::newRow("pick dialog always") << dtPickDialog << 1000 << 1000;
    QTest::newRow("none") << dtNone << 10 << 0;
}

void tst_LumoVirtualPropertyItems::ValueSize()
{
    QFETCH(TDataType, DataType);
    QFETCH(int, Written);
    QFETCH(int, Read);
    TLmPropertyItem Item;
    Item.SetDataType(DataType);
    Item.SetValueSize(Written);
    QCOMPARE(Item.ValueSize(), Read);
}

void tst_LumoVirtualPropertyItems::ColorAndHotKeyValues()
{
    TLmPropertyItem Item;
    // Without the colour type, ValueColor reports clNone and SetValueColor is ignored.
    QCOMPARE(Item.ValueColor(), clNone);
    Item.SetValueColor(0x123456);
    QCOMPARE(Item.ValueColor(), clNone);
    Item.SetDataType(dtColor);
    // A fresh colour item holds clWindow, while its default is clNone.
    QCOMPARE(Item.ValueColor(), clWindow);
    QCOMPARE(Item.Default(), QVariant(clNone));
    Item.SetValueColor(0x123456);
    // The colour is stored as qint32.
    QCOMPARE(Item.ValueVar(), QVariant(qint32(0x123456)));

    // ValueHotKey reads 0 on an item that is not a hot key.
    QCOMPARE(Item.ValueHotKey(), 0);
    Item.SetDataType(dtHotKey);
    Item.SetValueHotKey(int(Qt::ALT | Qt::Key_F4));
    QCOMPARE(Item.ValueHotKey(), int(Qt::ALT | Qt::Key_F4));
    // Display text is the portable-text form of the key sequence.
    QCOMPARE(Item.DisplayText(), QKeySequence(Qt::ALT | Qt::Key_F4).toString(QKeySequence::PortableText));
}

void tst_LumoVirtualPropertyItems::FontItem()
{
    // At least one installed font family is needed; the first is used so that the parsed name
    // resolves.
    const QString Family = QFontDatabase::families().value(0);
    QVERIFY(!Family.isEmpty());
    TLmPropertyItem Item;
    // Font exists only while the type is dtFont.
    QVERIFY(!Item.Font());
    Item.SetDataType(dtFont);
    QVERIFY(Item.Font());
    // The fresh value is the text form of the item's font, as produced by FontText.
    QCOMPARE(Item.ValueVar().toString(), FontText(Item.Font()));
    QVERIFY(!Item.ValueVar().toString().isEmpty());

    // Font text is comma-separated: name, size, bracketed style flags and a character-set name.
    const QString Text = Family + QStringLiteral(", 12, [BU], RUSSIAN");
    Item.SetValueVar(Text);
    QCOMPARE(Item.Font()->Name, Family);
    QCOMPARE(Item.Font()->Size, 12);
    // The character-set name in the text is read into the numeric Charset field.
    QCOMPARE(Item.Font()->Charset, 204);
    QCOMPARE(Item.DisplayText(), Text);

    const TLmFont Before = *Item.Font();
    // An unknown family leaves the font untouched, yet the text is still kept as the value, so
    // value and font can differ.
    Item.SetValueVar(QStringLiteral("NoSuchFont, 10"));
    QCOMPARE(*Item.Font(), Before);
    QCOMPARE(Item.ValueVar().toString(), QStringLiteral("NoSuchFont, 10"));

    // The streamed QFont keeps the item's character set.
    QFont Q = Item.ValueQFont();
    Q.setPointSize(20);
    // Writing a QFont updates Size and rewrites the value text from the font.
    Item.SetValueQFont(Q);
    QCOMPARE(Item.Font()->Size, 20);
    QCOMPARE(Item.Font()->Charset, 204);
    QCOMPARE(Item.ValueVar().toString(), FontText(Item.Font()));

    Item.SetDataType(dtString);
    // Leaving dtFont removes the font.
    QVERIFY(!Item.Font());
}

void tst_LumoVirtualPropertyItems::ListFollowsType()
{
    TLmPropertyItem Item;
    QVERIFY(!Item.List());
    Item.SetDataType(dtBoolean);
    // Boolean gets a built-in list of two texts, with objects and with hint texts turned on.
    QVERIFY(Item.List());
    QCOMPARE(Item.List()->Texts(), (QStringList{"Нет", "Да"}));
    QCOMPARE(Item.List()->Objects(1), 1);
    QVERIFY(Item.List()->HintTexts());
    QVERIFY(Item.ListHasObjects());

    Item.SetDataType(dtPickList);
    QVERIFY(Item.List());
    QCOMPARE(Item.List()->Count(), 0);
    QVERIFY(!Item.ListHasObjects());
    // ListHasObjects stays current when the list itself changes, not only through SetList.
    Item.List()->AddObject(QStringLiteral("X"), 7);
    QVERIFY2(Item.ListHasObjects(), "the list's change reaches the item");
    // With objects, the value is matched against the object values, so 7 shows X and 8 shows
    // nothing.
    Item.SetValueVar(7);
    QCOMPARE(Item.DisplayText(), QStringLiteral("X"));
    Item.SetValueVar(8);
    QCOMPARE(Item.DisplayText(), QString());

    TLmStringList Plain;
    Plain.Add(QStringLiteral("P|Plain"));
    // After SetList with a plain list, the item's list has no objects and no hint texts, so index
    // 0 shows the whole entry, bar included.
    Item.SetList(&Plain);
    QVERIFY(!Item.ListHasObjects());
    QVERIFY(!Item.List()->HintTexts());
    Item.SetValueVar(0);
    QCOMPARE(Item.DisplayText(), QStringLiteral("P|Plain"));

    // Types without a list drop it, and SetList is then ignored.
    Item.SetDataType(dtInteger);
    QVERIFY(!Item.List());
    Item.SetList(&Plain);
    QVERIFY(!Item.List());
}

void tst_LumoVirtualPropertyItems::Assign()
{
    TChangeRecorder Grid;
    TLmCategoryItem *Category = Grid.List->Add();
    // The category list was built with TLmPropertyGridItem's meta-object, so the added property
    // casts to it.
    auto *Source = qobject_cast<TLmPropertyGridItem *>(Category->Propertyes()->Add());
    QVERIFY(Source);
    Source->SetCaption(QStringLiteral("Caption"));
    Source->SetHint(QStringLiteral("Hint"));
    Source->SetTag(7);
    Source->SetDataType(dtPickList);
    Source->SetAttr(paReadOnly | paHidden);
    Source->List()->AddObject(QStringLiteral("A|Alpha"), 4);
    Source->SetValueVar(4);
    Source->SetDefault(1);
    Source->SetWidth(123);
    Source->SetColor(0x112233);
    Source->SetOptions(LmVT::coVisible);

    TLmPropertyGridItem Copy;
    // Assign carries caption, hint, tag, type, attributes, value, default and the list with its
    // objects, plus the grid item's width, colour and options.
    Copy.Assign(*Source);
    QCOMPARE(Copy.Caption(), Source->Caption());
    QCOMPARE(Copy.Hint(), Source->Hint());
    QCOMPARE(Copy.Tag(), 7);
    QCOMPARE(Copy.DataType(), dtPickList);
    QCOMPARE(Copy.Attr(), Source->Attr());
    QCOMPARE(Copy.ValueVar(), QVariant(qint32(4)));
    QCOMPARE(Copy.Default(), QVariant(qint32(1)));
    QCOMPARE(Copy.List()->StrObjs(), Source->List()->StrObjs());
    QVERIFY(Copy.ListHasObjects());
    QCOMPARE(Copy.Width(), 123);
    QCOMPARE(Copy.Color(), 0x112233);
    QCOMPARE(Copy.Options(), LmVT::TVTColumnOptions(LmVT::coVisible));

    // A plain item brings no column settings; another class brings nothing.
    TLmPropertyItem Plain;
    Plain.SetCaption(QStringLiteral("Plain"));
    // From a plain TLmPropertyItem only the property fields change; Width stays 123.
    Copy.Assign(Plain);
    QCOMPARE(Copy.Caption(), QStringLiteral("Plain"));
    QCOMPARE(Copy.Width(), 123);
    TLmCategoryItem Other;
    // A category is not a property item, so Assign leaves Copy unchanged.
    Copy.Assign(Other);
    QCOMPARE(Copy.Caption(), QStringLiteral("Plain"));

    TLmPropertyGridItem Fresh;
    // Column defaults of a fresh grid item: width 50, colour clWindow and the default options.
    QCOMPARE(Fresh.Width(), 50);
    QCOMPARE(Fresh.Color(), clWindow);
    QCOMPARE(Fresh.Options(), LmVT::DefaultColumnOptions);
}

namespace {

// Each action is one change made to the prepared model; ChangeMessages_data pairs it with the
// expected sender key and kind.
enum TAction {
    aItemCaption,
    aCategoryCaption,
    aItemAttr,
    aItemSameAttr,
    aItemHint,
    aItemValue,
    aPropertyListUpdate,
    aCategoryAssign,
    aPropertyesSet,
    aCategoryListUpdate,
};

} // namespace

void tst_LumoVirtualPropertyItems::ChangeMessages_data()
{
    QTest::addColumn<int>("Action");
    QTest::addColumn<QString>("Sender");
    QTest::addColumn<int>("Kind");
    // Kind numbers are those the lists pass to VgmItemChanged; an empty sender with -1 means that
    // no message is expected at all.
    QTest::newRow("item caption") << int(aItemCaption) << "item" << 2;
    QTest::newRow("category caption") << int(aCategoryCaption) << "category" << 2;
    QTest::newRow("item attributes") << int(aItemAttr) << "item" << 3;
    // Setting the attributes already held, a hint or a value sends nothing.
    QTest::newRow("same attributes") << int(aItemSameAttr) << "" << -1;
    QTest::newRow("hint") << int(aItemHint) << "" << -1;
    QTest::newRow("value") << int(aItemValue) << "" << -1;
    QTest::newRow("property list update") << int(aPropertyListUpdate) << "properties" << 0;
    QTest::newRow("category assign") << int(aCategoryAssign) << "category" << 0;
    QTest::newRow("Propertyes set") << int(aPropertyesSet) << "category" << 0;
    QTest::newRow("category list update") << int(aCategoryListUpdate) << "categories" << 0;
}

void tst_LumoVirtualPropertyItems::ChangeMessages()
{
    QFETCH(int, Action);
    QFETCH(QString, Sender);
    QFETCH(int, Kind);

    // Setup adds a category, an item and a source category before Changes is cleared, so setup
    // messages are not counted.
    TChangeRecorder Grid;
    TLmCategoryItem *Category = Grid.List->Add();
    TLmPropertyItem *Item = Category->Propertyes()->Add();
    Item->SetDataType(dtInteger);
    TLmCategoryItem Source;
    Source.Propertyes()->Add()->SetCaption(QStringLiteral("copied"));
    // Maps each table key to the object expected as sender.
    const QHash<QString, QObject *> Objects{
        {"item", Item}, {"category", Category}, {"properties", Category->Propertyes()}, {"categories", Grid.List}};
    Grid.Changes.clear();

    switch (TAction(Action)) {
    case aItemCaption: Item->SetCaption(QStringLiteral("new")); break;
    case aCategoryCaption: Category->SetCaption(QStringLiteral("new")); break;
    case aItemAttr: Item->SetAttr(paModified); break;
    case aItemSameAttr: Item->SetAttr(TPropertyAttr()); break;
    case aItemHint: Item->SetHint(QStringLiteral("new")); break;
    case aItemValue: Item->SetValueVar(5); break;
    case aPropertyListUpdate:
        // Nested updates report nothing until the outer EndUpdate, and then report once.
        Category->Propertyes()->BeginUpdate();
        Category->Propertyes()->BeginUpdate();
        Category->Propertyes()->EndUpdate();
        QVERIFY(Grid.Changes.isEmpty());
        Category->Propertyes()->EndUpdate();
        break;
    case aCategoryAssign:
        Category->Assign(Source);
        QCOMPARE(Category->Propertyes()->Items(0)->Caption(), QStringLiteral("copied"));
        // Messages from any other sender are dropped so that only the category's own message is
        // checked.
        Grid.Changes.removeIf([&](const QPair<QObject *, int> &C) { return C.first != Category; });
        break;
    case aPropertyesSet:
        Category->SetPropertyes(Source.Propertyes());
        QCOMPARE(Category->Propertyes()->Items(0)->Caption(), QStringLiteral("copied"));
        Grid.Changes.removeIf([&](const QPair<QObject *, int> &C) { return C.first != Category; });
        break;
    case aCategoryListUpdate:
        Grid.List->BeginUpdate();
        // An update with no change in between still reports once.
        Grid.List->EndUpdate();
        break;
    }

    if (Sender.isEmpty()) {
        QVERIFY(Grid.Changes.isEmpty());
        return;
    }
    // Exactly one message is expected, from the expected object with the expected kind.
    QCOMPARE(Grid.Changes.size(), 1);
    QCOMPARE(Grid.Changes.first().first, Objects.value(Sender));
    QCOMPARE(Grid.Changes.first().second, Kind);
}

void tst_LumoVirtualPropertyItems::NoMessagesInsideUpdate()
{
    // GIVEN a model whose category list is being filled, as a form reader does
    TChangeRecorder Grid;
    Grid.List->BeginUpdate();
    TLmCategoryItem *Category = Grid.List->Add();
    Category->Propertyes()->BeginUpdate();
    TLmPropertyItem *Item = Category->Propertyes()->Add();
    Item->SetCaption(QStringLiteral("c"));
    Item->SetAttr(paModified);
    // Item caption, item attributes, the category caption and an inner property-list update that
    // ends are all held back while the category list is updating.
    Category->SetCaption(QStringLiteral("k"));
    Category->Propertyes()->EndUpdate();
    // THEN nothing is reported until the list's update ends, and then once
    QVERIFY(Grid.Changes.isEmpty());
    Grid.List->EndUpdate();
    QCOMPARE(Grid.Changes.size(), 1);
    // The single message comes from the category list with kind 0, not from the item or the
    // category.
    QCOMPARE(Grid.Changes.first(), (QPair<QObject *, int>(Grid.List, 0)));
}

void tst_LumoVirtualPropertyItems::AnyModified()
{
    TChangeRecorder Grid;
    // An empty list is not modified.
    QVERIFY(!Grid.List->AnyModified());
    TLmCategoryItem *First = Grid.List->Add();
    TLmCategoryItem *Second = Grid.List->Add();
    First->Propertyes()->Add();
    TLmPropertyItem *Item = Second->Propertyes()->Add();
    // Newly added items are not modified.
    QVERIFY(!Grid.List->AnyModified());
    // paModified counts even when combined with other attributes; it shows in its own category's
    // property list and in the category list, but not in other categories.
    Item->SetAttr(paModified | paReadOnly);
    QVERIFY(Second->Propertyes()->AnyModified());
    QVERIFY(!First->Propertyes()->AnyModified());
    QVERIFY(Grid.List->AnyModified());
}

// QTEST_MAIN creates the application object, a QApplication since that header is included, and
// runs the private slots in the order declared.
QTEST_MAIN(tst_LumoVirtualPropertyItems)
#include "tst_LumoVirtualPropertyItems.moc"
