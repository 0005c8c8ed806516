/*
 * Implements the typed value model behind the property grid, in which categories hold lists of
 * property items. Each item stores one value in the storage form its data type demands. Every
 * write goes through CoerceValue, which converts numbers, texts, booleans and date-time values
 * into that form or refuses them, leaving the old value in place. Changing an item's type frees
 * its choice list or font, builds what the new type needs and resets value and default to Null.
 * Changes travel from item to its list, category and category list, which hands them to the owning
 * grid unless an update is open.
 */
#include "grid/LumoVirtualPropertyItems.h"

#include "editors/LmMultiTool.h"

#include <QApplication>
#include <QDateTime>
#include <QKeySequence>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

constexpr qint32 NoLimit = -1;

// The types that get a choice list of their own in SetDataType.
bool IsListType(TDataType DataType)
{
    return DataType == dtBoolean || DataType == dtPickList || DataType == dtBitList;
}

// Bool is not counted here; each converter handles it before asking.
bool IsNumber(const QVariant &Value)
{
    switch (Value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool IsText(const QVariant &Value)
{
    return Value.metaType().id() == QMetaType::QString || Value.metaType().id() == QMetaType::QByteArray;
}

// A whole number in [Low, High]: integers as they are, floats rounded half to even,
// texts in decimal or hexadecimal ("$1F", "0x1F").
std::optional<qint64> ToWhole(const QVariant &Value, qint64 Low, qint64 High)
{
    qint64 Result = 0;
    // An unassigned variant counts as 0, which still has to pass the range check at the end.
    if (!Value.isValid()) {
        Result = 0;
    } else if (Value.metaType().id() == QMetaType::Bool) {
        Result = Value.toBool() ? 1 : 0;
    } else if (Value.metaType().id() == QMetaType::Double || Value.metaType().id() == QMetaType::Float) {
        // NaN, infinities and values outside [Low, High] are refused before the cast, since
        // casting an out-of-range double to an integer is undefined.
        const double Wide = std::nearbyint(Value.toDouble());
        if (!std::isfinite(Wide) || Wide < double(Low) || Wide > double(High))
            return std::nullopt;
        Result = qint64(Wide);
    } else if (Value.metaType().id() == QMetaType::UInt && Low < 0 && High <= std::numeric_limits<qint32>::max()) {
        // An unsigned 32-bit number is the same 32 bits as a signed one ($FF000005 is a colour).
        Result = qint32(Value.toUInt());
    } else if (Value.metaType().id() == QMetaType::ULongLong) {
        // Values above the qint64 maximum cannot be held and are refused rather than wrapping
        // negative.
        const quint64 Unsigned = Value.toULongLong();
        if (Unsigned > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        Result = qint64(Unsigned);
    } else if (IsNumber(Value)) {
        // Every other numeric type, including UInt when the range reaches past qint32 (dtIPEdit),
        // is widened to qint64 unchanged.
        Result = Value.toLongLong();
    } else if (IsText(Value)) {
        // The sign comes off first so the hexadecimal prefixes are seen: "-$1F" and "-0x1F" both
        // give -31.
        QString Text = Value.toString().trimmed();
        bool Negative = false;
        if (Text.startsWith(QLatin1Char('-'))) {
            Negative = true;
            Text.remove(0, 1);
        } else if (Text.startsWith(QLatin1Char('+'))) {
            Text.remove(0, 1);
        }
        bool Ok = false;
        qint64 Magnitude = 0;
        if (Text.startsWith(QLatin1Char('$')))
            Magnitude = Text.mid(1).toLongLong(&Ok, 16);
        else if (Text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            Magnitude = Text.mid(2).toLongLong(&Ok, 16);
        else
            Magnitude = Text.toLongLong(&Ok, 10);
        // Empty text after a sign, such as "-", and a space right after the sign, such as "- 5",
        // are refused.
        if (!Ok || Text.isEmpty() || Text.front().isSpace())
            return std::nullopt;
        Result = Negative ? -Magnitude : Magnitude;
    } else {
        return std::nullopt;
    }
    // This check covers every branch, including the 0 of an unassigned value.
    if (Result < Low || Result > High)
        return std::nullopt;
    return Result;
}

std::optional<double> ToDouble(const QVariant &Value)
{
    if (!Value.isValid())
        return 0.0;
    if (Value.metaType().id() == QMetaType::Bool)
        return Value.toBool() ? 1.0 : 0.0;
    if (IsNumber(Value))
        return Value.toDouble();
    if (IsText(Value)) {
        const QString Text = Value.toString().trimmed();
        bool Ok = false;
        // The user's locale is tried first; text it rejects gets a second try in the C locale, so
        // a point decimal separator is still read.
        double Result = QLocale().toDouble(Text, &Ok);
        if (!Ok)
            Result = QLocale::c().toDouble(Text, &Ok);
        if (Ok)
            return Result;
    }
    return std::nullopt;
}

std::optional<bool> ToBool(const QVariant &Value)
{
    if (Value.metaType().id() == QMetaType::Bool)
        return Value.toBool();
    if (IsText(Value)) {
        const QString Text = Value.toString().trimmed();
        if (Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (Text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    const std::optional<double> Number = ToDouble(Value);
    if (!Number)
        return std::nullopt;
    return *Number != 0.0;
}

// Day counts from numbers, Qt date-time values, or texts in the locale's formats.
std::optional<double> ToDays(const QVariant &Value)
{
    switch (Value.metaType().id()) {
    case QMetaType::QDateTime:
        return DaysFromDateTime(Value.toDateTime());
    case QMetaType::QDate:
        // A bare date is taken at midnight, so its day count has no fraction.
        return DaysFromDateTime(QDateTime(Value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        // A bare time is a fraction of one day: 06:00 is 21600000 ms, giving 0.25.
        return double(Value.toTime().msecsSinceStartOfDay()) / 86400000.0;
    default:
        break;
    }
    // Non-text numbers and unassigned values are day counts already (unassigned gives 0); any
    // other type, such as Bool, is refused.
    if (!IsText(Value))
        return IsNumber(Value) || !Value.isValid() ? ToDouble(Value) : std::nullopt;
    const QString Text = Value.toString().trimmed();
    const QLocale Locale;
    const QString Date = Locale.dateFormat(QLocale::ShortFormat);
    // Date with time is tried with the locale's long time format first, then its short one; after
    // that a date alone, a time alone, and last ISO 8601 text.
    for (const QString &Format : {Date + QLatin1Char(' ') + Locale.timeFormat(QLocale::LongFormat),
                                  Date + QLatin1Char(' ') + Locale.timeFormat(QLocale::ShortFormat)}) {
        const QDateTime Parsed = Locale.toDateTime(Text, Format);
        if (Parsed.isValid())
            return DaysFromDateTime(Parsed);
    }
    const QDate ParsedDate = Locale.toDate(Text, QLocale::ShortFormat);
    if (ParsedDate.isValid())
        return DaysFromDateTime(QDateTime(ParsedDate, QTime(0, 0)));
    for (QLocale::FormatType Type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        const QTime ParsedTime = Locale.toTime(Text, Type);
        if (ParsedTime.isValid())
            return double(ParsedTime.msecsSinceStartOfDay()) / 86400000.0;
    }
    const QDateTime Iso = QDateTime::fromString(Text, Qt::ISODate);
    if (Iso.isValid())
        return DaysFromDateTime(Iso);
    return std::nullopt;
}

QString ToText(const QVariant &Value)
{
    // A float is printed with 7 significant digits, about the precision it holds, so 0.1f reads
    // "0.1".
    if (Value.metaType().id() == QMetaType::Float)
        return QString::number(double(Value.toFloat()), 'g', 7);
    return Value.toString();
}

template <class T> std::optional<QVariant> Wrap(const std::optional<T> &Value)
{
    return Value ? std::optional<QVariant>(QVariant::fromValue(*Value)) : std::nullopt;
}

} // namespace

QVariant VarNull()
{
    // A variant holding nullptr is valid, yet its metatype tells it apart from real values and
    // from QVariant().
    return QVariant::fromValue(nullptr);
}

bool VarIsNull(const QVariant &Value)
{
    return Value.metaType().id() == QMetaType::Nullptr;
}

std::optional<QVariant> CoerceValue(const QVariant &Value, TDataType DataType, const QVariant &Held)
{
    // Null passes through for every data type, so any item can be cleared.
    if (VarIsNull(Value))
        return VarNull();
    constexpr qint64 Int32Low = std::numeric_limits<qint32>::min();
    constexpr qint64 Int32High = std::numeric_limits<qint32>::max();
    switch (DataType) {
    case dtNone:
        // dtNone converts nothing and answers the held value, so writing to an untyped item
        // changes nothing.
        return Held;
    case dtInteger:
    case dtColor:
    case dtHotKey:
    case dtPickList:
    case dtBitList:
    case dtPickDialog: {
        // Out-of-range numbers and bad texts fail, so 3000000000 or "12abc" give no value and the
        // caller keeps its old one.
        const std::optional<qint64> Whole = ToWhole(Value, Int32Low, Int32High);
        return Whole ? std::optional<QVariant>(QVariant(qint32(*Whole))) : std::nullopt;
    }
    case dtIPEdit: {
        // Negative numbers are the same 32 bits read as signed.
        const std::optional<qint64> Whole = ToWhole(Value, Int32Low, qint64(std::numeric_limits<quint32>::max()));
        // The cast keeps the 32 bits: -1 is stored as 4294967295, and 4294967295 stays as it is.
        return Whole ? std::optional<QVariant>(QVariant(quint32(*Whole))) : std::nullopt;
    }
    case dtExtended: {
        const std::optional<double> Wide = ToDouble(Value);
        // Stored as a 32-bit float, so 1.23456789 keeps only about 1.234568.
        return Wide ? std::optional<QVariant>(QVariant(float(*Wide))) : std::nullopt;
    }
    case dtString:
    case dtFont:
        return QVariant(ToText(Value));
    case dtFilename:
    case dtDirectory:
    case dtNetwork:
        // Names are stored in upper case, so ValueEquals, which coerces both sides, ignores the
        // case typed.
        return QVariant(ToText(Value).toUpper());
    case dtBoolean:
        return Wrap(ToBool(Value));
    case dtDate:
    case dtTime:
    case dtDateTime: {
        const std::optional<double> Days = ToDays(Value);
        if (!Days)
            return std::nullopt;
        // Both flags are true for dtDateTime; only the first is true for dtDate and only the
        // second for dtTime.
        return QVariant(DateTimePart(*Days, DataType != dtTime, DataType != dtDate));
    }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------

void TLmCaptionCollectionItem::SetCaption(const QString &Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    NotifyChange(this, LmTypes::ickCaption);
}

QString TLmCaptionCollectionItem::DisplayName() const
{
    // An empty caption falls back to the collection's own name.
    return FCaption.isEmpty() ? TCollectionItem::DisplayName() : FCaption;
}

// ---------------------------------------------------------------------------

TLmPropertyItem::TLmPropertyItem(TCollection *Collection)
    : TLmCaptionCollectionItem(Collection)
{
}

TLmPropertyItem::~TLmPropertyItem()
{
    // Switching to dtNone frees the choice list and font; clearing a non-empty caption reports
    // ickCaption to the owning list.
    SetDataType(dtNone);
    SetCaption(QString());
    SetHint(QString());
}

void TLmPropertyItem::FreeObject()
{
    if (FList) {
        // The handler captures this item, so it is detached before the list is deleted.
        FList->OnChange = nullptr;
        delete FList;
        FList = nullptr;
    }
    // A new list starts without objects; the old list's flag must not outlive it.
    FListHasObjects = false;
    FFont.reset();
}

void TLmPropertyItem::SetDataType(TDataType Value)
{
    // Setting the same type again leaves value, default, list and font untouched.
    if (Value == FDataType)
        return;
    FreeObject();
    FDataType = Value;
    if (IsListType(Value)) {
        FList = new TLmStringList(this);
        FList->SetHintTexts(true);
        // Keeps FListHasObjects in step with later edits, which DisplayText needs to choose
        // between lookup by object and by index.
        FList->OnChange = [this](TLmStringList *Sender) { FListHasObjects = Sender->HasObjects(); };
        // A Boolean list gets two entries with objects 0 and 1; DisplayText shows the same texts
        // for false and true.
        if (Value == dtBoolean) {
            FList->AddObject(QStringLiteral("Нет"), 0);
            FList->AddObject(QStringLiteral("Да"), 1);
        }
    } else if (Value == dtFont) {
        FFont = std::make_unique<TLmFont>();
    }
    // Every type change drops the old value and default, which the new type might not hold.
    FValue = VarNull();
    FDefault = VarNull();
    // A colour starts as clWindow, with clNone as default.
    if (Value == dtColor) {
        FValue = QVariant(clWindow);
        FDefault = QVariant(clNone);
    } else if (Value == dtFont) {
        // Must follow the reset above, since SetValueFont writes the font's text into FValue,
        // which the reset would erase. The starting font is the application's menu font.
        SetValueFont(TLmFont::FromQFont(QApplication::font("QMenu")));
    }
}

qint32 TLmPropertyItem::Min() const
{
    return FDataType == dtInteger || FDataType == dtExtended ? FMin : NoLimit;
}

void TLmPropertyItem::SetMin(qint32 Value)
{
    // Writes for other types are dropped, so an Assign from such an item cannot overwrite a kept
    // limit with -1.
    if (FDataType == dtInteger || FDataType == dtExtended)
        FMin = Value;
}

qint32 TLmPropertyItem::Max() const
{
    return FDataType == dtInteger || FDataType == dtExtended || FDataType == dtString ? FMax : NoLimit;
}

void TLmPropertyItem::SetMax(qint32 Value)
{
    // dtString takes Max but not Min.
    if (FDataType == dtInteger || FDataType == dtExtended || FDataType == dtString)
        FMax = Value;
}

TLmStringList *TLmPropertyItem::List() const
{
    return FList;
}

void TLmPropertyItem::SetList(TLmStringList *Value)
{
    // Only copies into an existing list and never adopts the given one; items without a list, null
    // and self assignment are ignored.
    if (!FList || !Value || Value == FList)
        return;
    FList->Assign(*Value);
    // Read from the copied entries so the flag matches them.
    FListHasObjects = FList->HasObjects();
}

void TLmPropertyItem::SetAttr(TPropertyAttr Value)
{
    if (Value == FAttr)
        return;
    FAttr = Value;
    // Every real change, paModified included, is reported as ickAttributes.
    NotifyChange(this, LmTypes::ickAttributes);
}

void TLmPropertyItem::SetDefault(const QVariant &Value)
{
    // The current default is the held value, so dtNone keeps it and a failed conversion leaves it
    // unchanged.
    if (const std::optional<QVariant> Coerced = CoerceValue(Value, FDataType, FDefault))
        FDefault = *Coerced;
}

qint32 TLmPropertyItem::ValueSize() const
{
    // Fixed types answer a fixed size; the text types and dtPickDialog answer the one set by
    // SetValueSize.
    switch (FDataType) {
    case dtInteger:
    case dtExtended:
    case dtColor:
    case dtHotKey:
    case dtIPEdit:
    case dtPickList:
    case dtBitList:
        return 4;
    case dtBoolean:
        return 1;
    case dtDate:
    case dtTime:
    case dtDateTime:
        return 8;
    case dtString:
    case dtFont:
    case dtFilename:
    case dtDirectory:
    case dtNetwork:
    case dtPickDialog:
        return FValueSize;
    case dtNone:
        break;
    }
    return 0;
}

void TLmPropertyItem::SetValueSize(qint32 Value)
{
    switch (FDataType) {
    case dtString:
    case dtFont:
    case dtFilename:
    case dtDirectory:
    case dtNetwork:
        // Sizes above 256 are ignored for the text types, and the earlier size stays.
        if (Value <= 256)
            FValueSize = Value;
        break;
    case dtIPEdit:
        // Kept for the application, though an address always reads back as 4 bytes.
        if (Value <= 16)
            FValueSize = Value;
        break;
    case dtPickDialog:
        // A pick dialog takes any size.
        FValueSize = Value;
        break;
    default:
        break;
    }
}

qint32 TLmPropertyItem::ValueColor() const
{
    // Only an Int value counts; a Null colour or any other type reads as clNone.
    return FDataType == dtColor && FValue.metaType().id() == QMetaType::Int ? FValue.toInt() : clNone;
}

void TLmPropertyItem::SetValueColor(qint32 Value)
{
    // Writes the raw number without coercion; other types ignore it.
    if (FDataType == dtColor)
        FValue = QVariant(Value);
}

qint32 TLmPropertyItem::ValueHotKey() const
{
    return FDataType == dtHotKey && FValue.metaType().id() == QMetaType::Int ? FValue.toInt() : 0;
}

void TLmPropertyItem::SetValueHotKey(qint32 Value)
{
    if (FDataType == dtHotKey)
        FValue = QVariant(Value);
}

TLmFont TLmPropertyItem::ValueFont() const
{
    return FFont ? *FFont : TLmFont();
}

void TLmPropertyItem::SetValueFont(const TLmFont &Value)
{
    if (!FFont)
        return;
    *FFont = Value;
    // The value mirrors the font as text, so ValueVar and DisplayText show it.
    FValue = QVariant(FontText(FFont.get()));
}

QFont TLmPropertyItem::ValueQFont() const
{
    return FFont ? FFont->ToQFont() : QFont();
}

void TLmPropertyItem::SetValueQFont(const QFont &Value)
{
    // The current font's charset is passed along with the new font.
    if (FFont)
        SetValueFont(TLmFont::FromQFont(Value, FFont->Charset));
}

QVariant TLmPropertyItem::ValueVar() const
{
    // A Null value reads as the default when one is set, else as the type's zero; only dtNone and
    // dtPickDialog stay Null.
    if (VarIsNull(FValue)) {
        if (!VarIsNull(FDefault) && FDefault.isValid())
            return FDefault;
        // Date types with neither value nor default read as the current moment, cut to its date or
        // time part.
        const QDateTime Now = QDateTime::currentDateTime();
        switch (FDataType) {
        case dtInteger:
        case dtPickList:
        case dtBitList:
        case dtHotKey:
            return QVariant(qint32(0));
        case dtExtended:
            return QVariant(0.0f);
        case dtIPEdit:
            return QVariant(quint32(0));
        case dtString:
        case dtFont:
        case dtFilename:
        case dtDirectory:
        case dtNetwork:
            return QVariant(QString());
        case dtBoolean:
            return QVariant(false);
        case dtDate:
            return QVariant(DateTimePart(DaysFromDateTime(Now), true, false));
        case dtTime:
            return QVariant(DateTimePart(DaysFromDateTime(Now), false, true));
        case dtDateTime:
            return QVariant(DaysFromDateTime(Now));
        case dtColor:
            return QVariant(clNone);
        case dtNone:
        case dtPickDialog:
            break;
        }
        return VarNull();
    }
    // An unassigned FValue, as before any type is set, is not Null and comes back unchanged from
    // the default branch.
    switch (FDataType) {
    case dtDate:
        return QVariant(DateTimePart(FValue.toDouble(), true, false));
    case dtTime:
        return QVariant(DateTimePart(FValue.toDouble(), false, true));
    case dtFilename:
    case dtDirectory:
    case dtNetwork:
        return QVariant(FValue.toString().toUpper());
    default:
        return FValue;
    }
}

void TLmPropertyItem::SetValueVar(const QVariant &Value)
{
    // A pick-dialog value belongs to the code serving the dialog, never to the item.
    if (FDataType == dtPickDialog)
        return;
    // The current value is the held one, so dtNone keeps it; a failed conversion returns with the
    // value unchanged.
    const std::optional<QVariant> Coerced = CoerceValue(Value, FDataType, FValue);
    if (!Coerced)
        return;
    FValue = *Coerced;
    // A font item's text is parsed back into its font; a Null value leaves the font as it was.
    if (FDataType == dtFont && !VarIsNull(FValue) && FFont)
        ParseFontText(FValue.toString(), *FFont);
}

void TLmPropertyItem::Assign(const TCollectionItem &Source)
{
    const auto *From = qobject_cast<const TLmPropertyItem *>(&Source);
    // Sources that are not property items are ignored.
    if (!From)
        return;
    SetCaption(From->Caption());
    SetHint(From->Hint());
    SetTag(From->Tag());
    // The type goes first because it resets value, default, list and font, and the limit, size and
    // value setters below act only for the type they find.
    SetDataType(From->DataType());
    SetMin(From->Min());
    SetMax(From->Max());
    SetAttr(From->Attr());
    SetValueSize(From->ValueSize());
    // Reads the source's ValueVar, so a Null value arrives as its default or type zero, not as
    // Null.
    SetValueVar(From->ValueVar());
    SetDefault(From->Default());
    if (FList && From->List())
        SetList(From->List());
    // The font is copied last and rewrites FValue with its text.
    if (FDataType == dtFont)
        SetValueFont(From->ValueFont());
}

QString TLmPropertyItem::DisplayText() const
{
    const QVariant Value = ValueVar();
    // Uses ValueVar, so a Null value shows its default or type zero.
    if (VarIsNull(Value) || !Value.isValid())
        return QString();
    switch (FDataType) {
    case dtInteger: {
        if (!FAttr.testFlag(paHexValue))
            return QString::number(Value.toInt());
        // Hex width comes from the raw FMax: with FMax 255, value 10 shows "0A"; with FMax 1000,
        // "000A"; above 65535, "0000000A"; FMax -1 pads nothing.
        const int Digits = FMax == -1 ? 1 : FMax > 65535 ? 8 : FMax >= 256 ? 4 : 2;
        // Negative numbers show as their 32 bits, so -1 gives "FFFFFFFF".
        return QString::number(quint32(Value.toInt()), 16).toUpper().rightJustified(Digits, QLatin1Char('0'));
    }
    case dtExtended:
        return FloatText(2, Value.toFloat());
    case dtString:
    case dtFilename:
    case dtDirectory:
    case dtNetwork:
    case dtFont:
        return Value.toString();
    case dtBoolean:
        return Value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case dtDate:
        return DateText(Value.toDouble());
    case dtTime:
        return TimeText(Value.toDouble());
    case dtDateTime:
        return DateTimeText(Value.toDouble());
    case dtColor:
        return ColorText(Value.toInt());
    case dtHotKey:
        return QKeySequence(Value.toInt()).toString(QKeySequence::PortableText);
    case dtIPEdit:
        return IPText(Value.toUInt());
    case dtPickList: {
        const qint32 Number = Value.toInt();
        if (!FList)
            return QString::number(Number);
        // With objects 10, 20, 30 and value 20, the second entry shows; a number that is no object
        // shows nothing.
        if (FListHasObjects) {
            const int Index = FList->IndexOfObject(Number);
            return Index >= 0 ? FList->ShortText(Index) : QString();
        }
        // Without objects the number is an index, and out of range shows nothing.
        return Number >= 0 && Number < FList->Count() ? FList->ShortText(Number) : QString();
    }
    case dtBitList:
        return BitListText(Value.toInt(), FList);
    case dtNone:
    case dtPickDialog:
        break;
    }
    return QString();
}

bool TLmPropertyItem::ValueEquals(const QVariant &Value) const
{
    // An unconvertible value is never equal; Held is left unassigned, so for dtNone an unassigned
    // variant is compared.
    const std::optional<QVariant> Coerced = CoerceValue(Value, FDataType);
    if (!Coerced)
        return false;
    const QVariant Current = ValueVar();
    if (FDataType == dtDate || FDataType == dtTime || FDataType == dtDateTime) {
        // Equal to the second as shown; both Null also counts as equal.
        if (VarIsNull(*Coerced) || VarIsNull(Current))
            return VarIsNull(*Coerced) == VarIsNull(Current);
        return DateTimeText(Coerced->toDouble()) == DateTimeText(Current.toDouble());
    }
    // Other types compare storage forms, so "10" equals 10 for an integer item and names compare
    // without case.
    return *Coerced == Current;
}

QString TLmPropertyItem::ValueAsText() const
{
    // Reads only the stored value, so Null gives empty text with no default or type zero.
    if (VarIsNull(FValue) || !FValue.isValid())
        return QString();
    switch (FDataType) {
    case dtDate:
        return DateText(FValue.toDouble());
    case dtTime:
        return TimeText(FValue.toDouble());
    case dtDateTime:
        return DateTimeText(FValue.toDouble());
    default:
        return ToText(FValue);
    }
}

void TLmPropertyItem::NotifyChange(QObject *Item, int Kind)
{
    if (auto *List = qobject_cast<TLmPropertyItemList *>(Collection()))
        List->ItemChanged(Item, Kind);
}

// ---------------------------------------------------------------------------

TLmPropertyItemList::TLmPropertyItemList(TLmCategoryItem *Category, const QMetaObject *ItemClass)
    : TCollection(ItemClass, Category)
    , FCategory(Category)
{
    // The list stores itself as its category's list; the category constructor relies on this
    // instead of keeping the new pointer.
    if (FCategory)
        FCategory->FPropertyes = this;
}

TLmPropertyItemList::~TLmPropertyItemList()
{
    // Clears the category's pointer only while it still points here, so the category is not left
    // pointing at this deleted list.
    if (FCategory && FCategory->FPropertyes == this)
        FCategory->FPropertyes = nullptr;
}

void TLmPropertyItemList::ItemChanged(QObject *Item, int Kind)
{
    if (FCategory)
        FCategory->NotifyChange(Item, Kind);
}

void TLmPropertyItemList::EndUpdate()
{
    TCollection::EndUpdate();
    // Only the outermost EndUpdate reports, as one ickStructure change. Item changes are not held
    // back by this list's updates, only by the category list's.
    if (UpdateCount() == 0 && FCategory)
        FCategory->NotifyChange(this, LmTypes::ickStructure);
}

bool TLmPropertyItemList::AnyModified() const
{
    for (int I = 0; I < Count(); ++I) {
        // Any item marked paModified makes the list modified; an empty list is not.
        if (Items(I)->Attr().testFlag(paModified))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

TLmCategoryItem::TLmCategoryItem(TCollection *Collection)
    : TLmCaptionCollectionItem(Collection)
{
    const auto *Owner = qobject_cast<TLmCategoryItemList *>(Collection);
    // Items take the owning category list's property class, or TLmPropertyItem outside one.
    new TLmPropertyItemList(this, Owner ? Owner->PropertyItemClass() : &TLmPropertyItem::staticMetaObject);
}

TLmCategoryItem::~TLmCategoryItem()
{
    // The list's destructor finds itself registered and clears FPropertyes.
    delete FPropertyes;
}

void TLmCategoryItem::SetPropertyes(TLmPropertyItemList *Value)
{
    // Copies the items into the owned list without taking the pointer; the structure change is
    // reported even for null or the own list.
    if (Value && Value != FPropertyes)
        FPropertyes->Assign(*Value);
    NotifyChange(this, LmTypes::ickStructure);
}

void TLmCategoryItem::Assign(const TCollectionItem &Source)
{
    const auto *From = qobject_cast<const TLmCategoryItem *>(&Source);
    if (!From)
        return;
    SetCaption(From->Caption());
    SetTag(From->Tag());
    if (From->Propertyes())
        FPropertyes->Assign(*From->Propertyes());
    SetHint(From->Hint());
    // SetCaption may already have reported ickCaption; this adds one ickStructure for the whole
    // copy.
    NotifyChange(this, LmTypes::ickStructure);
}

void TLmCategoryItem::NotifyChange(QObject *Item, int Kind)
{
    // Nothing is reported while no property list exists, before the constructor creates it or
    // after the destructor deletes it.
    if (!FPropertyes)
        return;
    if (auto *List = qobject_cast<TLmCategoryItemList *>(Collection()))
        List->SendItemChanged(Item, Kind);
}

// ---------------------------------------------------------------------------

TLmCategoryItemList::TLmCategoryItemList(QObject *Grid, const QMetaObject *PropertyItemClass)
    : TCollection(&TLmCategoryItem::staticMetaObject, Grid)
    , FPropertyItemClass(PropertyItemClass)
{
}

void TLmCategoryItemList::EndUpdate()
{
    TCollection::EndUpdate();
    // Only the outermost EndUpdate sends, as one ickStructure change for everything done during
    // the update.
    if (UpdateCount() == 0)
        SendItemChanged(this, LmTypes::ickStructure);
}

bool TLmCategoryItemList::AnyModified() const
{
    for (int I = 0; I < Count(); ++I) {
        if (Items(I)->Propertyes() && Items(I)->Propertyes()->AnyModified())
            return true;
    }
    return false;
}

void TLmCategoryItemList::SendItemChanged(QObject *Item, int Kind)
{
    // Changes during an open update are dropped, not queued; the closing EndUpdate sends a
    // structure change instead.
    if (UpdateCount() != 0)
        return;
    // Only an owner implementing IVGItemChangedReceiver hears anything.
    if (auto *Receiver = dynamic_cast<IVGItemChangedReceiver *>(Owner()))
        Receiver->VgmItemChanged(Item, Kind);
}
