/*
 * Reads JSON forms into QObject trees and writes trees back, through one registry of class
 * factories, insert hooks, extra-property definers and rules on which properties are written. The
 * reader checks each component's class, names it, and reads its Q_PROPERTYs and filer-defined
 * properties. It then reuses or creates its children and gives new ones to the first accepting
 * insert hook. References by name are resolved once the whole tree is read, and Loaded runs last
 * on each streamable component. The writer emits class, name, the properties that differ from a
 * declared or fresh-instance default, and the named children.
 */
#include "platform/FormResource.h"

#include "platform/Collection.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace {

// What a class name stands for: its meta-object, used for defaults and lookups, and the factory
// that makes an object of it for a given owner.
struct TRegisteredClass {
    const QMetaObject *MetaObject;
    TFormClasses::TFactory Factory;
};

// A property of Class, and of any class inheriting it, that is left out of written forms whenever
// Predicate returns false for the object.
struct TStoredRule {
    const QMetaObject *Class;
    QByteArray Property;
    TFormClasses::TStoredPredicate Predicate;
};

struct TRegistry {
    QHash<QString, TRegisteredClass> Classes;
    // Kept in registration order; DefineProperties applies every definer whose class the object
    // inherits, not just the first.
    QList<std::pair<const QMetaObject *, TFormClasses::TPropertyDefiner>> Definers;
    // Most derived parent classes first, so the specific hook wins.
    QList<std::pair<const QMetaObject *, TFormClasses::TInsertHook>> InsertHooks;
    // Only ever appended to; IsStored checks every rule, so a later rule cannot bring back a
    // property that an earlier one leaves out.
    QList<TStoredRule> StoredRules;
};

// Tolerates a null meta-object, which simply inherits nothing.
bool Inherits(const QMetaObject *metaObject, const QMetaObject &base)
{
    return metaObject != nullptr && metaObject->inherits(&base);
}

// Counts the class and all its bases: QObject is 1, QWidget 2, QToolBar and QMainWindow 3.
int Depth(const QMetaObject *metaObject)
{
    int depth = 0;
    for (; metaObject != nullptr; metaObject = metaObject->superClass())
        ++depth;
    return depth;
}

// Keyed by the class name as Qt reports it, which is the text a form's "class" entry must match.
template <class T> void AddStandard(TRegistry &registry)
{
    registry.Classes.insert(QString::fromLatin1(T::staticMetaObject.className()),
                            {&T::staticMetaObject, TFormClasses::FactoryOf<T>()});
}

// What a tool bar or menu shows of an action when no own icon text or tooltip was
// set: the text without its mnemonic marks and without a trailing ellipsis.
QString StrippedActionText(QString text)
{
    // Every "..." goes, wherever it stands. A lone & is dropped and && becomes one &, so "&Save &&
    // Close..." becomes "Save & Close".
    text.remove(QLatin1String("..."));
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                result += text.at(++i);
            continue;
        }
        result += text.at(i);
    }
    return result.trimmed();
}

// Inserts before the first hook of a shallower class, so deeper classes come first and equal
// depths keep registration order. With the standard hooks the order becomes QToolBar, QMainWindow,
// QWidget, QActionGroup.
void AddInsertHook(TRegistry &registry, const QMetaObject &parentClass, TFormClasses::TInsertHook hook)
{
    const int depth = Depth(&parentClass);
    qsizetype at = 0;
    while (at < registry.InsertHooks.size() && Depth(registry.InsertHooks.at(at).first) >= depth)
        ++at;
    registry.InsertHooks.insert(at, {&parentClass, std::move(hook)});
}

// Built once on first use and never destroyed; every registration and lookup goes through
// Registry().
TRegistry *MakeRegistry()
{
    auto *registry = new TRegistry;
    AddStandard<QObject>(*registry);
    AddStandard<QWidget>(*registry);
    AddStandard<QMainWindow>(*registry);
    AddStandard<QDialog>(*registry);
    AddStandard<QFrame>(*registry);
    AddStandard<QLabel>(*registry);
    AddStandard<QPushButton>(*registry);
    AddStandard<QToolButton>(*registry);
    AddStandard<QCheckBox>(*registry);
    AddStandard<QRadioButton>(*registry);
    AddStandard<QComboBox>(*registry);
    AddStandard<QSpinBox>(*registry);
    AddStandard<QLineEdit>(*registry);
    AddStandard<QGroupBox>(*registry);
    AddStandard<QListWidget>(*registry);
    AddStandard<QToolBar>(*registry);
    AddStandard<QStatusBar>(*registry);
    AddStandard<QAction>(*registry);
    AddStandard<QActionGroup>(*registry);
    AddStandard<QTimer>(*registry);

    // Actions of a window only react to their shortcuts when added to a widget.
    AddInsertHook(*registry, QWidget::staticMetaObject, [](QObject *parent, QObject *child) {
        auto *action = qobject_cast<QAction *>(child);
        // Other children are refused here, so they stay plain QObject children.
        if (action == nullptr)
            return false;
        // The cast holds because InsertChild calls a hook only for a parent that inherits the
        // hook's class.
        static_cast<QWidget *>(parent)->addAction(action);
        return true;
    });
    // This hook sits before QWidget's, so a tool bar's action becomes a tool bar button here and
    // not just a widget action. Any widget child becomes a tool bar item.
    AddInsertHook(*registry, QToolBar::staticMetaObject, [](QObject *parent, QObject *child) {
        auto *bar = static_cast<QToolBar *>(parent);
        if (auto *action = qobject_cast<QAction *>(child)) {
            bar->addAction(action);
            return true;
        }
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            bar->addWidget(widget);
            return true;
        }
        return false;
    });
    // A main window takes tool bars and a status bar, and makes its first other widget child the
    // central widget. Later widgets are refused everywhere and stay plain children. Actions fall
    // through to the QWidget hook, which adds them to the window.
    AddInsertHook(*registry, QMainWindow::staticMetaObject, [](QObject *parent, QObject *child) {
        auto *window = static_cast<QMainWindow *>(parent);
        if (auto *bar = qobject_cast<QToolBar *>(child)) {
            window->addToolBar(bar);
            return true;
        }
        if (auto *status = qobject_cast<QStatusBar *>(child)) {
            window->setStatusBar(status);
            return true;
        }
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget != nullptr && window->centralWidget() == nullptr) {
            window->setCentralWidget(widget);
            return true;
        }
        return false;
    });
    // An action group is no widget, so only this hook ever sees its children.
    AddInsertHook(*registry, QActionGroup::staticMetaObject, [](QObject *parent, QObject *child) {
        auto *action = qobject_cast<QAction *>(child);
        if (action == nullptr)
            return false;
        static_cast<QActionGroup *>(parent)->addAction(action);
        return true;
    });

    // geometry holds what pos and size and the single limits repeat.
    for (const char *repeated : {"pos", "size", "minimumWidth", "minimumHeight", "maximumWidth", "maximumHeight"})
        registry->StoredRules.append({&QWidget::staticMetaObject, repeated, [](const QObject *) { return false; }});
    // "visible" reads false for every child of a window not yet shown; reading
    // it is supported, writing it would record that accident.
    registry->StoredRules.append({&QWidget::staticMetaObject, "visible", [](const QObject *) { return false; }});
    // A widget's font is its parent's unless set on it.
    registry->StoredRules.append({&QWidget::staticMetaObject, "font", [](const QObject *object) {
                                      // Written only when the font was set on this widget itself.
                                      return static_cast<const QWidget *>(object)->testAttribute(Qt::WA_SetFont);
                                  }});
    // The frame's rectangle follows the geometry.
    registry->StoredRules.append({&QFrame::staticMetaObject, "frameRect", [](const QObject *) { return false; }});
    // A tool bar separator is an action with this flag, which is no property.
    registry->Definers.append({&QAction::staticMetaObject, [](QObject *object, TFiler &filer) {
                                   // Read takes only a JSON boolean. Written only when the action
                                   // is a separator, so ordinary actions carry no "separator"
                                   // entry.
                                   auto *action = static_cast<QAction *>(object);
                                   filer.DefineProperty(
                                       QStringLiteral("separator"),
                                       [action](const QJsonValue &value) {
                                           if (!value.isBool())
                                               throw EFormError(QStringLiteral("Invalid property value: separator"));
                                           action->setSeparator(value.toBool());
                                       },
                                       [action] { return QJsonValue(action->isSeparator()); }, action->isSeparator());
                               }});
    // Never written.
    registry->StoredRules.append({&QComboBox::staticMetaObject, "currentText", [](const QObject *) { return false; }});
    for (const char *derived : {"iconText", "toolTip"}) {
        const QByteArray name(derived);
        // The name is captured by value, so each predicate keeps its own copy after the loop. The
        // property is written only when it differs from what the text implies: with text
        // "&Open...", a tool tip of "Open" is left out and "Open a file" is written.
        registry->StoredRules.append({&QAction::staticMetaObject, name, [name](const QObject *object) {
                                          const QString text = object->property(name.constData()).toString();
                                          return text != StrippedActionText(static_cast<const QAction *>(object)->text());
                                      }});
    }
    return registry;
}

TRegistry &Registry()
{
    // A function-local static, so the registry is made on the first call, before any registration
    // or lookup can use it.
    static TRegistry *const registry = MakeRegistry();
    return *registry;
}

QString Latin(const char *text)
{
    return QString::fromLatin1(text);
}

// Builds the error; callers throw it.
EFormError InvalidValue(const QMetaProperty &property)
{
    return EFormError(QStringLiteral("Invalid property value: %1").arg(Latin(property.name())));
}

// The properties of a class in declaration order, each name once (a property
// declared again in a subclass counts at its most derived declaration).
QList<QMetaProperty> Properties(const QMetaObject *metaObject)
{
    QList<QMetaProperty> result;
    for (int i = 0; i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        // indexOfProperty finds a name at its most derived declaration, so an earlier base
        // declaration of the same name is skipped.
        if (metaObject->indexOfProperty(property.name()) != i)
            continue;
        // objectName travels as the component's "name" entry, not as a property.
        if (std::strcmp(property.name(), "objectName") == 0)
            continue;
        result.append(property);
    }
    return result;
}

// An object a property holds is streamed inside its holder when the holder owns
// it and it has no name of its own; a named one is a component, referred to by name.
bool IsNested(const QObject *holder, const QObject *value)
{
    // A nested object is unnamed and owned by its holder, like a collection member or sub-object.
    // Anything else is written as a reference by name.
    return value != nullptr && value->parent() == holder && value->objectName().isEmpty();
}

bool IsObjectPointer(const QMetaProperty &property)
{
    // True for properties typed as pointers to QObject classes, which are read and written as
    // nested objects or references instead of values.
    return property.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// The bits of an enumeration or flags value of any underlying size.
std::optional<qint64> EnumBits(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.flags().testFlag(QMetaType::IsEnumeration) && type.sizeOf() <= 8) {
        qint64 bits = 0;
        // Unsigned and 8-byte values are copied as they are into a zeroed 64-bit value. Smaller
        // signed values go through their own signed type, so −1 in a 2-byte enumeration stays −1.
        if (type.flags().testFlag(QMetaType::IsUnsignedEnumeration) || type.sizeOf() == 8) {
            std::memcpy(&bits, value.constData(), type.sizeOf());
        } else if (type.sizeOf() == 4) {
            qint32 v;
            std::memcpy(&v, value.constData(), 4);
            bits = v;
        } else if (type.sizeOf() == 2) {
            qint16 v;
            std::memcpy(&v, value.constData(), 2);
            bits = v;
        } else {
            qint8 v;
            std::memcpy(&v, value.constData(), 1);
            bits = v;
        }
        return bits;
    }
    // Not an enumeration type: any value that converts to a 64-bit integer, else nothing.
    bool ok = false;
    const qint64 bits = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(bits) : std::nullopt;
}

std::optional<QJsonValue> EncodeFlags(const QMetaEnum &enumerator, qint64 bits)
{
    QJsonArray names;
    qint64 rest = bits;
    // Keys are taken in declaration order, each nonzero key whose bits are all still set. With
    // A=1, B=2, AB=3 declared in that order, bits 3 give ["A", "B"]. Zero bits give an empty list.
    for (int i = 0; i < enumerator.keyCount() && rest != 0; ++i) {
        // Through quint32, so a key declared as 0x80000000 counts as that positive bit, not as a
        // negative number.
        const qint64 key = static_cast<quint32>(enumerator.value(i));
        if (key != 0 && (rest & key) == key) {
            names.append(Latin(enumerator.key(i)));
            rest &= ~key;
        }
    }
    // Bits that no key covers make the whole value a plain number, so nothing is lost.
    if (rest != 0)
        return QJsonValue(bits);
    return names;
}

// A float shown with the fewest digits that read back as the same float, so a
// single-precision 0.1 is written as 0.1 and not as 0.10000000149011612.
double ShortestDouble(float value)
{
    char buffer[64];
    // std::to_chars without a precision gives the shortest text that reads back as the same float;
    // parsing that text gives the double written.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer).toDouble();
}

std::optional<QJsonValue> EncodeVariant(const QVariant &value)
{
    const QMetaType type = value.metaType();
    // An invalid variant gives nothing, so the property is not written at all.
    if (!value.isValid())
        return std::nullopt;
    if (type == QMetaType::fromType<std::nullptr_t>())
        return QJsonValue(QJsonValue::Null);
    switch (type.id()) {
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Signed and small integer types are all widened to 64 bits.
        return QJsonValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned values above the largest qint64 have no exact JSON form here and are left out.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QJsonValue(value.toLongLong());
    case QMetaType::Float:
        return QJsonValue(ShortestDouble(value.toFloat()));
    case QMetaType::Double:
        return QJsonValue(value.toDouble());
    case QMetaType::QString:
        return QJsonValue(value.toString());
    default:
        return std::nullopt;
    }
}

QJsonValue EncodeFont(const QFont &font)
{
    QJsonObject object;
    object.insert(QStringLiteral("family"), font.family());
    // The point size when the font has one, else the pixel size; DecodeFont accepts either.
    if (font.pointSizeF() > 0)
        object.insert(QStringLiteral("pointSize"), font.pointSizeF());
    else
        object.insert(QStringLiteral("pixelSize"), font.pixelSize());
    // Style flags are written only when set, and a missing flag reads back as the QFont default.
    if (font.bold())
        object.insert(QStringLiteral("bold"), true);
    if (font.italic())
        object.insert(QStringLiteral("italic"), true);
    if (font.underline())
        object.insert(QStringLiteral("underline"), true);
    if (font.strikeOut())
        object.insert(QStringLiteral("strikeOut"), true);
    return object;
}

QJsonArray IntArray(std::initializer_list<int> values)
{
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

// The JSON form of a property value; none for a type forms do not hold.
std::optional<QJsonValue> Encode(const QMetaProperty &property, const QVariant &value)
{
    if (property.isEnumType()) {
        const std::optional<qint64> bits = EnumBits(value);
        if (!bits)
            return std::nullopt;
        const QMetaEnum enumerator = property.enumerator();
        if (property.isFlagType())
            return EncodeFlags(enumerator, *bits);
        // Plain enumerations are written by key name; a value with no key is written as its
        // number.
        if (const char *key = enumerator.valueToKey(static_cast<int>(*bits)))
            return QJsonValue(Latin(key));
        return QJsonValue(*bits);
    }
    const QMetaType type = property.metaType();
    if (type == QMetaType::fromType<QVariant>())
        return EncodeVariant(value);
    switch (type.id()) {
    case QMetaType::QStringList:
        // A rectangle is [x, y, width, height], a size [width, height], a point [x, y].
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return IntArray({r.x(), r.y(), r.width(), r.height()});
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return IntArray({s.width(), s.height()});
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return IntArray({p.x(), p.y()});
    }
    case QMetaType::QColor: {
        const QColor c = value.value<QColor>();
        // An invalid colour is the empty string, which Decode turns back into an invalid colour.
        if (!c.isValid())
            return QJsonValue(QString());
        // Opaque colours are written as #rrggbb, others as #aarrggbb.
        return QJsonValue(c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
    }
    case QMetaType::QFont:
        return EncodeFont(value.value<QFont>());
    case QMetaType::QKeySequence:
        return QJsonValue(value.value<QKeySequence>().toString(QKeySequence::PortableText));
    default:
        return EncodeVariant(value);
    }
}

std::optional<qint64> IntegralNumber(const QJsonValue &json)
{
    if (!json.isDouble())
        return std::nullopt;
    const double d = json.toDouble();
    // Accepts only whole numbers within ±2^53: 3.0 gives 3, while 3.5 and 1e20 give nothing.
    if (std::floor(d) != d || std::abs(d) > 9007199254740992.0)  // 2^53: exact in a double
        return std::nullopt;
    return json.toInteger();
}

std::optional<QVariant> InRange(std::optional<qint64> number, qint64 low, qint64 high, QMetaType type)
{
    // Range is checked before conversion, so an out-of-range number never gets truncated into the
    // target type: 300 for a UChar gives nothing.
    if (!number || *number < low || *number > high)
        return std::nullopt;
    QVariant value(*number);
    if (!value.convert(type))
        return std::nullopt;
    return value;
}

std::optional<QList<int>> Ints(const QJsonValue &json, qsizetype count)
{
    const QJsonArray array = json.toArray();
    // Exactly count whole numbers that each fit an int: [1, 2, 3] for a size gives nothing.
    if (!json.isArray() || array.size() != count)
        return std::nullopt;
    QList<int> values;
    for (const QJsonValue &v : array) {
        const auto n = IntegralNumber(v);
        if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
            return std::nullopt;
        values.append(static_cast<int>(*n));
    }
    return values;
}

std::optional<QVariant> DecodeFont(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    // Starts from a default QFont; entries missing from the object keep the default.
    QFont font;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString &key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("family") && v.isString()) {
            font.setFamily(v.toString());
        } else if (key == QLatin1String("pointSize") && v.isDouble() && v.toDouble() > 0) {
            font.setPointSizeF(v.toDouble());
        } else if (key == QLatin1String("pixelSize") && IntegralNumber(v).value_or(0) > 0) {
            font.setPixelSize(v.toInt());
        } else if (key == QLatin1String("bold") && v.isBool()) {
            font.setBold(v.toBool());
        } else if (key == QLatin1String("italic") && v.isBool()) {
            font.setItalic(v.toBool());
        } else if (key == QLatin1String("underline") && v.isBool()) {
            font.setUnderline(v.toBool());
        } else if (key == QLatin1String("strikeOut") && v.isBool()) {
            font.setStrikeOut(v.toBool());
        } else {
            // An unknown key or a value of the wrong type rejects the whole font.
            return std::nullopt;
        }
    }
    return QVariant(font);
}

std::optional<QVariant> DecodeVariant(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null:
        // null reads as a nullptr variant, matching EncodeVariant's output for one.
        return QVariant::fromValue(nullptr);
    case QJsonValue::Bool:
        return QVariant(json.toBool());
    case QJsonValue::String:
        return QVariant(json.toString());
    case QJsonValue::Double:
        // Whole numbers that fit an int become int, larger whole ones qint64, others double: 5
        // gives int 5, 5000000000 gives qint64, 2.5 gives double.
        if (const auto n = IntegralNumber(json)) {
            if (*n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
                return QVariant(static_cast<int>(*n));
            return QVariant(*n);
        }
        return QVariant(json.toDouble());
    default:
        // Arrays and objects have no variant form here.
        return std::nullopt;
    }
}

std::optional<QVariant> DecodeEnum(const QMetaProperty &property, const QJsonValue &json)
{
    const QMetaEnum enumerator = property.enumerator();
    // A plain number is taken as the value for both kinds, the same form Encode falls back to.
    if (const auto n = IntegralNumber(json))
        return QVariant(static_cast<int>(*n));
    if (!property.isFlagType()) {
        if (!json.isString())
            return std::nullopt;
        bool ok = false;
        const int value = enumerator.keyToValue(json.toString().toLatin1().constData(), &ok);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    if (!json.isArray())
        return std::nullopt;
    int bits = 0;
    // Flags are a list of key names OR-ed together; an empty list gives 0. Any name that is not a
    // key rejects the whole value.
    for (const QJsonValue &name : json.toArray()) {
        bool ok = false;
        const int value = enumerator.keyToValue(name.toString().toLatin1().constData(), &ok);
        if (!name.isString() || !ok)
            return std::nullopt;
        bits |= value;
    }
    return QVariant(bits);
}

// The value to write into a property from its JSON form; none when it does not fit.
std::optional<QVariant> Decode(const QMetaProperty &property, const QJsonValue &json)
{
    if (property.isEnumType())
        return DecodeEnum(property, json);
    const QMetaType type = property.metaType();
    if (type == QMetaType::fromType<QVariant>())
        return DecodeVariant(json);
    // Each case takes only the JSON kind its Encode counterpart produces.
    switch (type.id()) {
    case QMetaType::QString:
        return json.isString() ? std::optional<QVariant>(json.toString()) : std::nullopt;
    case QMetaType::Bool:
        return json.isBool() ? std::optional<QVariant>(json.toBool()) : std::nullopt;
    case QMetaType::Int:
        return InRange(IntegralNumber(json), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), type);
    case QMetaType::UInt:
        return InRange(IntegralNumber(json), 0, std::numeric_limits<uint>::max(), type);
    case QMetaType::Short:
        return InRange(IntegralNumber(json), std::numeric_limits<short>::min(), std::numeric_limits<short>::max(), type);
    case QMetaType::UShort:
        return InRange(IntegralNumber(json), 0, std::numeric_limits<ushort>::max(), type);
    case QMetaType::Char:
    case QMetaType::SChar:
        return InRange(IntegralNumber(json), -128, 127, type);
    case QMetaType::UChar:
        return InRange(IntegralNumber(json), 0, 255, type);
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned types start at 0. The upper bound is qint64's, though IntegralNumber already
        // limits values to ±2^53.
        return InRange(IntegralNumber(json), type.id() == QMetaType::ULong || type.id() == QMetaType::ULongLong
                                                 ? 0 : std::numeric_limits<qint64>::min(),
                       std::numeric_limits<qint64>::max(), type);
    case QMetaType::Double:
        return json.isDouble() ? std::optional<QVariant>(json.toDouble()) : std::nullopt;
    case QMetaType::Float:
        // Narrowed to float, so a value written through ShortestDouble reads back as the same
        // float.
        return json.isDouble() ? std::optional<QVariant>(static_cast<float>(json.toDouble())) : std::nullopt;
    case QMetaType::QStringList: {
        if (!json.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue &v : json.toArray()) {
            if (!v.isString())
                return std::nullopt;
            list.append(v.toString());
        }
        return QVariant(list);
    }
    case QMetaType::QRect:
        if (const auto v = Ints(json, 4))
            return QVariant(QRect(v->at(0), v->at(1), v->at(2), v->at(3)));
        return std::nullopt;
    case QMetaType::QSize:
        if (const auto v = Ints(json, 2))
            return QVariant(QSize(v->at(0), v->at(1)));
        return std::nullopt;
    case QMetaType::QPoint:
        if (const auto v = Ints(json, 2))
            return QVariant(QPoint(v->at(0), v->at(1)));
        return std::nullopt;
    case QMetaType::QColor: {
        if (!json.isString())
            return std::nullopt;
        // The empty string is the invalid colour Encode writes; any other text must name a valid
        // colour.
        if (json.toString().isEmpty())
            return QVariant(QColor());
        const QColor color = QColor::fromString(json.toString());
        return color.isValid() ? std::optional<QVariant>(color) : std::nullopt;
    }
    case QMetaType::QFont:
        return DecodeFont(json);
    case QMetaType::QKeySequence:
        if (!json.isString())
            return std::nullopt;
        return QVariant(QKeySequence::fromString(json.toString(), QKeySequence::PortableText));
    default:
        // Other types cannot be read from a form.
        return std::nullopt;
    }
}

IFormStreamable *Streamable(QObject *object)
{
    // The object's IFormStreamable side, or null when it has none.
    return dynamic_cast<IFormStreamable *>(object);
}

const IFormStreamable *Streamable(const QObject *object)
{
    return dynamic_cast<const IFormStreamable *>(object);
}

QJsonValue ParseScalar(const QByteArray &text, bool *ok)
{
    QJsonParseError error;
    // Wrapped in brackets so a bare scalar such as 42 or "x" also parses. It must yield exactly
    // one element, so "1,2" is rejected.
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &error);
    *ok = error.error == QJsonParseError::NoError && document.array().size() == 1;
    return *ok ? document.array().at(0) : QJsonValue();
}

enum class TDeclaredDefault { None, Value, NoDefault };

// A Q_CLASSINFO("default:<name>", ...) of the class or its nearest base declaring one.
TDeclaredDefault DeclaredDefault(const QMetaObject *metaObject, const char *name, QJsonValue *value)
{
    const QByteArray key = QByteArray("default:") + name;
    // Searched from the last entry backwards, since entries of a derived class follow those of its
    // bases, so the most derived declaration wins.
    for (int i = metaObject->classInfoCount() - 1; i >= 0; --i) {
        const QMetaClassInfo info = metaObject->classInfo(i);
        if (key != info.name())
            continue;
        const QByteArray text(info.value());
        // An empty value declares that there is no default, so the property is always written.
        if (text.trimmed().isEmpty())
            return TDeclaredDefault::NoDefault;
        bool ok = false;
        *value = ParseScalar(text, &ok);
        if (ok)
            return TDeclaredDefault::Value;
        // Unparsable text is reported and treated like an empty value.
        qWarning("Streaming default of %s::%s is no JSON value: %s", metaObject->className(), name, text.constData());
        return TDeclaredDefault::NoDefault;
    }
    return TDeclaredDefault::None;
}

}  // namespace

TComponentState ComponentState(const QObject *object)
{
    const IFormStreamable *streamable = Streamable(object);
    // Objects that are not streamable have the default state.
    return streamable != nullptr ? streamable->ComponentState() : TComponentState();
}

void TFiler::DefineProperty(const QString &name, const TReadProc &read, const TWriteProc &write, bool hasData)
{
    // Entries are kept in definition order; the reader and writer walk them in that order.
    FDefined.append({name, read, write, hasData});
}

// ---- class registry ---------------------------------------------------------

void TFormClasses::RegisterClass(const QMetaObject &metaObject, TFactory factory)
{
    // A second registration under the same class name replaces the first.
    Registry().Classes.insert(Latin(metaObject.className()), {&metaObject, std::move(factory)});
}

bool TFormClasses::IsRegistered(const QString &className)
{
    return Registry().Classes.contains(className);
}

QObject *TFormClasses::Create(const QString &className, QObject *owner)
{
    const auto it = Registry().Classes.constFind(className);
    if (it == Registry().Classes.constEnd())
        return nullptr;
    // The factory receives the owner; an unknown name gives nothing, not an error.
    return it->Factory(owner);
}

const QMetaObject *TFormClasses::MetaObject(const QString &className)
{
    const auto it = Registry().Classes.constFind(className);
    return it == Registry().Classes.constEnd() ? nullptr : it->MetaObject;
}

void TFormClasses::SetInsertHook(const QMetaObject &parentClass, TInsertHook hook)
{
    TRegistry &registry = Registry();
    for (auto &entry : registry.InsertHooks) {
        // A hook for exactly this class is replaced in place and keeps its position; otherwise it
        // is inserted by depth.
        if (entry.first == &parentClass) {
            entry.second = std::move(hook);
            return;
        }
    }
    AddInsertHook(registry, parentClass, std::move(hook));
}

void TFormClasses::InsertChild(QObject *parent, QObject *child)
{
    for (const auto &[parentClass, hook] : Registry().InsertHooks) {
        // The first hook whose class the parent inherits and which accepts the child ends the
        // search. If none accepts, the child stays a plain QObject child.
        if (Inherits(parent->metaObject(), *parentClass) && hook(parent, child))
            return;
    }
}

void TFormClasses::AddPropertyDefiner(const QMetaObject &objectClass, TPropertyDefiner definer)
{
    Registry().Definers.append({&objectClass, std::move(definer)});
}

void TFormClasses::DefineProperties(QObject *object, TFiler &filer)
{
    for (const auto &[objectClass, definer] : Registry().Definers) {
        // Every matching definer runs, in registration order, and the object's own definitions
        // come last.
        if (Inherits(object->metaObject(), *objectClass))
            definer(object, filer);
    }
    if (IFormStreamable *streamable = Streamable(object))
        streamable->DefineProperties(filer);
}

void TFormClasses::SetStoredPredicate(const QMetaObject &objectClass, const char *property, TStoredPredicate predicate)
{
    Registry().StoredRules.append({&objectClass, QByteArray(property), std::move(predicate)});
}

bool TFormClasses::IsStored(const QObject *object, const QMetaProperty &property)
{
    for (const TStoredRule &rule : Registry().StoredRules) {
        // The property is left out if any rule for its name, on a class the object inherits,
        // rejects it.
        if (rule.Property == property.name() && Inherits(object->metaObject(), *rule.Class) && !rule.Predicate(object))
            return false;
    }
    return true;
}

QWidget *TFormClasses::WidgetOwner(QObject *owner)
{
    // No owner means a top-level widget.
    if (owner == nullptr)
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(owner);
    if (widget == nullptr)
        throw EFormError(QStringLiteral("A widget cannot be placed on %1, which is no widget")
                             .arg(owner->objectName().isEmpty() ? Latin(owner->metaObject()->className())
                                                                : owner->objectName()));
    return widget;
}

// ---- reader -----------------------------------------------------------------

class TFormReader::TState {
public:
    // Holds one read's root, the streamable components read so far and the references waiting for
    // the whole tree.
    explicit TState(QObject *root) : FRoot(root) {}

    void Read(const QJsonObject &document)
    {
        try {
            // References resolve only after the whole tree exists, so a property may name a
            // component read later.
            ReadComponent(FRoot, document);
            ResolveReferences();
        } catch (...) {
            // On failure every component read so far leaves the loading state before the error
            // moves on.
            EndLoading();
            throw;
        }
        // Loaded runs after everything is in place; each component leaves the
        // loading state when its own Loaded is done.
        while (!FLoading.isEmpty()) {
            // Loaded runs in reading order, a parent before its children. The QPointer skips
            // components that an earlier Loaded deleted.
            QPointer<QObject> component = FLoading.takeFirst();
            if (component.isNull())
                continue;
            IFormStreamable *streamable = Streamable(component.data());
            try {
                // Not null: only streamable components enter FLoading.
                streamable->Loaded();
            } catch (...) {
                // The failing component leaves the loading state here; EndLoading clears the ones
                // still waiting.
                if (!component.isNull())
                    streamable->FComponentState &= ~TComponentState(csLoading);
                EndLoading();
                throw;
            }
            if (!component.isNull())
                streamable->FComponentState &= ~TComponentState(csLoading);
        }
    }

private:
    struct TReference {
        QPointer<QObject> Object;
        QMetaProperty Property;
        QString Name;
    };

    void EndLoading()
    {
        for (const QPointer<QObject> &component : std::as_const(FLoading)) {
            if (!component.isNull())
                Streamable(component.data())->FComponentState &= ~TComponentState(csLoading);
        }
        FLoading.clear();
    }

    void BeginLoading(QObject *component)
    {
        // Only streamable components carry a state; other objects are read without one.
        if (IFormStreamable *streamable = Streamable(component)) {
            streamable->FComponentState |= csLoading;
            FLoading.append(component);
        }
    }

    static QString StringMember(const QJsonObject &document, const char *key, bool required)
    {
        const QJsonValue value = document.value(Latin(key));
        // A missing optional member is empty. A present member that is not text is an error even
        // when optional.
        if (value.isUndefined() && !required)
            return QString();
        if (!value.isString())
            throw EFormError(QStringLiteral("Component entry without a \"%1\" text").arg(Latin(key)));
        return value.toString();
    }

    void ReadComponent(QObject *component, const QJsonObject &document)
    {
        const QString className = StringMember(document, "class", true);
        // QObject::inherits, so a form may name any base class of the actual object: "QWidget"
        // matches a QMainWindow.
        if (!component->inherits(className.toLatin1().constData()))
            throw EFormError(QStringLiteral("Class %1 does not match %2")
                                 .arg(className, Latin(component->metaObject()->className())));
        if (document.contains(QLatin1String("name")))
            component->setObjectName(StringMember(document, "name", true));
        // Marked before the rest is checked, so a failure further on still clears the mark through
        // Read's handler.
        BeginLoading(component);
        for (auto it = document.begin(); it != document.end(); ++it) {
            static const QStringList known{QStringLiteral("class"), QStringLiteral("name"),
                                           QStringLiteral("properties"), QStringLiteral("components")};
            // Any entry other than these four rejects the form.
            if (!known.contains(it.key()))
                throw EFormError(QStringLiteral("Unknown entry \"%1\" in component %2").arg(it.key(), component->objectName()));
        }
        const QJsonValue properties = document.value(QLatin1String("properties"));
        if (!properties.isUndefined()) {
            if (!properties.isObject())
                throw EFormError(QStringLiteral("\"properties\" of %1 is no object").arg(component->objectName()));
            // Properties come before children, so a child's hook and reading see the parent
            // already set up.
            ReadProperties(component, properties.toObject());
        }
        const QJsonValue components = document.value(QLatin1String("components"));
        if (components.isUndefined())
            return;
        if (!components.isArray())
            throw EFormError(QStringLiteral("\"components\" of %1 is no list").arg(component->objectName()));
        for (const QJsonValue &child : components.toArray()) {
            if (!child.isObject())
                throw EFormError(QStringLiteral("A component of %1 is no object").arg(component->objectName()));
            ReadChild(component, child.toObject());
        }
    }

    void ReadChild(QObject *parent, const QJsonObject &document)
    {
        const QString className = StringMember(document, "class", true);
        const QString name = StringMember(document, "name", false);
        QObject *child = nullptr;
        // A named child already present as a direct child, such as one the parent's constructor
        // made, is read into; unnamed children are always created.
        if (!name.isEmpty())
            child = parent->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
        const bool created = child == nullptr;
        if (created) {
            child = TFormClasses::Create(className, parent);
            if (child == nullptr)
                throw EFormError(QStringLiteral("Class %1 not found").arg(className));
        }
        ReadComponent(child, document);
        // Only created children go to the insert hooks, after their own properties and children
        // are read; reused ones are already placed.
        if (created)
            TFormClasses::InsertChild(parent, child);
    }

    void ReadProperties(QObject *object, const QJsonObject &properties)
    {
        QStringList unread = properties.keys();
        // Q_PROPERTYs are applied in declaration order, not in the order of the JSON object.
        for (const QMetaProperty &property : Properties(object->metaObject())) {
            const QString name = Latin(property.name());
            const auto it = properties.constFind(name);
            if (it == properties.constEnd())
                continue;
            unread.removeOne(name);
            ReadProperty(object, property, it.value());
        }
        // The filer is in reading mode, so definers supply their read procedures.
        TFiler filer(true);
        TFormClasses::DefineProperties(object, filer);
        for (const TFiler::TDefined &defined : std::as_const(filer.FDefined)) {
            const auto it = properties.constFind(defined.Name);
            if (it == properties.constEnd())
                continue;
            unread.removeOne(defined.Name);
            if (defined.Read)
                defined.Read(it.value());
        }
        // Any name that is neither a property nor a defined one rejects the form; the error names
        // the first such key in the list.
        if (!unread.isEmpty())
            throw EFormError(QStringLiteral("Property %1 does not exist").arg(unread.constFirst()));
    }

    void ReadProperty(QObject *object, const QMetaProperty &property, const QJsonValue &value)
    {
        if (IsObjectPointer(property)) {
            ReadObjectProperty(object, property, value);
            return;
        }
        if (!property.isWritable())
            throw EFormError(QStringLiteral("Property %1 is read-only").arg(Latin(property.name())));
        // A value of the wrong JSON kind and a write the property refuses give the same error.
        const std::optional<QVariant> decoded = Decode(property, value);
        if (!decoded || !property.write(object, *decoded))
            throw InvalidValue(property);
    }

    void ReadObjectProperty(QObject *object, const QMetaProperty &property, const QJsonValue &value)
    {
        // A name is a reference and is only queued here; it is checked and written in
        // ResolveReferences.
        if (value.isString()) {
            if (!property.isWritable())
                throw EFormError(QStringLiteral("Property %1 is read-only").arg(Latin(property.name())));
            FReferences.append({object, property, value.toString()});
            return;
        }
        // null clears the pointer right away.
        if (value.isNull()) {
            if (!property.isWritable() || !property.write(object, QVariant::fromValue<QObject *>(nullptr)))
                throw InvalidValue(property);
            return;
        }
        // Otherwise the property must already hold an object. An array fills it as a collection,
        // and a JSON object fills any other object's properties.
        QObject *nested = property.read(object).value<QObject *>();
        if (nested == nullptr)
            throw InvalidValue(property);
        auto *collection = qobject_cast<TCollection *>(nested);
        if (value.isArray() && collection != nullptr) {
            ReadCollection(collection, value.toArray());
        } else if (value.isObject() && collection == nullptr) {
            ReadProperties(nested, value.toObject());
        } else {
            throw InvalidValue(property);
        }
    }

    void ReadCollection(TCollection *collection, const QJsonArray &items)
    {
        // Clear and every Add report nothing; EndUpdate reports one change of everything.
        collection->BeginUpdate();
        try {
            collection->Clear();
            for (const QJsonValue &item : items) {
                if (!item.isObject())
                    throw EFormError(QStringLiteral("An item of a collection is no object"));
                ReadProperties(collection->Add(), item.toObject());
            }
        } catch (...) {
            // Ends the update before rethrowing, so a bad item leaves the counter balanced.
            collection->EndUpdate();
            throw;
        }
        collection->EndUpdate();
    }

    void ResolveReferences()
    {
        for (const TReference &reference : std::as_const(FReferences)) {
            // A holder deleted during reading is skipped.
            if (reference.Object.isNull())
                continue;
            // The root matches its own name; otherwise the first descendant found with that name
            // at any depth.
            QObject *target = FRoot->objectName() == reference.Name ? FRoot
                                                                    : FRoot->findChild<QObject *>(reference.Name);
            if (target == nullptr)
                throw EFormError(QStringLiteral("Component %1 not found").arg(reference.Name));
            QVariant value = QVariant::fromValue(target);
            // Fails when the target cannot be converted to the property's type or the write is
            // refused.
            if (!value.convert(reference.Property.metaType()) || !reference.Property.write(reference.Object, value))
                throw InvalidValue(reference.Property);
        }
        FReferences.clear();
    }

    QObject *FRoot;
    QList<QPointer<QObject>> FLoading;
    QList<TReference> FReferences;
};

QObject *TFormReader::ReadInto(QObject *root, const QJsonObject &document)
{
    // Reads into an existing root; its class must match the document's "class".
    TState(root).Read(document);
    return root;
}

QJsonObject TFormReader::Parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw EFormError(QStringLiteral("Form is no valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        throw EFormError(QStringLiteral("Form is no JSON object"));
    return document.object();
}

QObject *TFormReader::ReadResource(QObject *root, const QString &path)
{
    QFile file(path);
    // Any path QFile can open.
    if (!file.open(QIODevice::ReadOnly))
        throw EFormError(QStringLiteral("Cannot open form %1").arg(path));
    return ReadInto(root, Parse(file.readAll()));
}

std::unique_ptr<QObject> TFormReader::Create(const QJsonObject &document, QObject *owner)
{
    // The root's class comes from the document itself; a missing "class" gives an empty name and
    // so "not found".
    const QString className = document.value(QLatin1String("class")).toString();
    std::unique_ptr<QObject> root(TFormClasses::Create(className, owner));
    if (!root)
        throw EFormError(QStringLiteral("Class %1 not found").arg(className));
    // If reading throws, the unique_ptr deletes the half-read root.
    ReadInto(root.get(), document);
    return root;
}

// ---- writer -----------------------------------------------------------------

class TFormWriter::TState {
public:
    // Holds the root, which bounds references, and the fresh default objects, which are kept for
    // the whole write.
    explicit TState(const QObject *root) : FRoot(root) {}

    QJsonObject WriteComponent(const QObject *component)
    {
        QJsonObject document;
        document.insert(QStringLiteral("class"), Latin(component->metaObject()->className()));
        // The name is always written, even an empty one.
        document.insert(QStringLiteral("name"), component->objectName());
        // Properties are compared with a fresh object of the nearest registered class.
        const QJsonObject properties = WriteProperties(component, FreshInstance(component->metaObject()));
        if (!properties.isEmpty())
            document.insert(QStringLiteral("properties"), properties);
        QJsonArray components;
        // Children are written in QObject child order; only named ones count, since unnamed ones
        // are written as nested property values.
        for (const QObject *child : component->children()) {
            if (IsComponent(child))
                components.append(WriteComponent(child));
        }
        if (!components.isEmpty())
            document.insert(QStringLiteral("components"), components);
        return document;
    }

private:
    // Children that are components: named, and not Qt's own inner parts (their
    // names begin "qt_"). Nested objects and collections are unnamed.
    static bool IsComponent(const QObject *child)
    {
        return !child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"));
    }

    // A fresh object of the class, or of its nearest registered base, made once
    // per writer; none when no base is registered.
    const QObject *FreshInstance(const QMetaObject *metaObject)
    {
        // Walks up to the nearest registered base: an unregistered QMainWindow subclass is
        // compared with a fresh QMainWindow.
        while (metaObject != nullptr && !TFormClasses::IsRegistered(Latin(metaObject->className())))
            metaObject = metaObject->superClass();
        if (metaObject == nullptr)
            return nullptr;
        // A null entry, also left by a failed Create, is made on first need and then reused.
        auto &fresh = FFresh[metaObject];
        if (!fresh)
            fresh.reset(TFormClasses::Create(Latin(metaObject->className()), nullptr));
        return fresh.get();
    }

    // Of `name` in the default object, or none when it has no such property.
    static std::optional<QMetaProperty> PropertyOf(const QObject *object, const char *name)
    {
        if (object == nullptr)
            return std::nullopt;
        // Looked up by name, since the default object may be of a base class whose property
        // indexes differ.
        const int index = object->metaObject()->indexOfProperty(name);
        if (index < 0)
            return std::nullopt;
        return object->metaObject()->property(index);
    }

    // The name under which a referenced component is written; none when it is
    // not part of this form.
    std::optional<QJsonValue> ReferenceName(const QObject *target) const
    {
        // A null pointer is written as JSON null.
        if (target == nullptr)
            return QJsonValue(QJsonValue::Null);
        if (target->objectName().isEmpty())
            return std::nullopt;
        // The target must be the root or one of its descendants; anything outside this form is not
        // written.
        for (const QObject *up = target; up != nullptr; up = up->parent()) {
            if (up == FRoot)
                return QJsonValue(target->objectName());
        }
        return std::nullopt;
    }

    QJsonObject WriteProperties(const QObject *object, const QObject *defaults)
    {
        QJsonObject result;
        const IFormStreamable *streamable = Streamable(object);
        for (const QMetaProperty &property : Properties(object->metaObject())) {
            // Not stored or not readable: left out.
            if (!property.isStored() || !property.isReadable())
                continue;
            // The object's own choice comes first, then the registry's rules.
            if (streamable != nullptr && !streamable->IsPropertyStored(property))
                continue;
            if (!TFormClasses::IsStored(object, property))
                continue;
            const std::optional<QMetaProperty> defaultProperty = PropertyOf(defaults, property.name());
            if (IsObjectPointer(property)) {
                WriteObjectProperty(object, property, defaults, defaultProperty, result);
                continue;
            }
            // Read-only properties are left out, since reading them back would fail.
            if (!property.isWritable())
                continue;
            const std::optional<QJsonValue> value = Encode(property, property.read(object));
            if (!value)
                continue;
            QJsonValue declared;
            // A declared default takes precedence over the fresh object. For example, with a
            // declared default of 1000 and a value of 1000, the property is left out; a declared
            // no-default always writes.
            switch (DeclaredDefault(object->metaObject(), property.name(), &declared)) {
            case TDeclaredDefault::Value:
                if (*value == declared)
                    continue;
                break;
            case TDeclaredDefault::NoDefault:
                break;
            case TDeclaredDefault::None:
                // Compared in JSON form, so values that encode alike count as equal. Without a
                // default object every property is written.
                if (defaultProperty && Encode(*defaultProperty, defaultProperty->read(defaults)) == value)
                    continue;
                break;
            }
            result.insert(Latin(property.name()), *value);
        }
        // The filer is in writing mode; a defined property is written only when its definer says
        // it has data.
        TFiler filer(false);
        // Custom properties are written through the object's own code, which
        // must not change it; const is the caller's promise, not the interface's.
        TFormClasses::DefineProperties(const_cast<QObject *>(object), filer);
        for (const TFiler::TDefined &defined : std::as_const(filer.FDefined)) {
            if (defined.HasData && defined.Write)
                result.insert(defined.Name, defined.Write());
        }
        return result;
    }

    void WriteObjectProperty(const QObject *object, const QMetaProperty &property, const QObject *defaults,
                             const std::optional<QMetaProperty> &defaultProperty, QJsonObject &result)
    {
        const QObject *value = property.read(object).value<QObject *>();
        const QObject *defaultValue = defaultProperty ? defaultProperty->read(defaults).value<QObject *>() : nullptr;
        const QString name = Latin(property.name());
        // A nested collection is written as its item list, and only when that list differs from
        // the default object's (an empty list when the default has none).
        if (IsNested(object, value)) {
            if (const auto *collection = qobject_cast<const TCollection *>(value)) {
                const QJsonArray items = WriteCollection(collection);
                const auto *defaultCollection = qobject_cast<const TCollection *>(defaultValue);
                if (items != (defaultCollection != nullptr ? WriteCollection(defaultCollection) : QJsonArray()))
                    result.insert(name, items);
                return;
            }
            // A nested object is compared with the default's own nested object when it is of the
            // same class, else with a fresh one.
            if (defaultValue == nullptr || defaultValue->metaObject() != value->metaObject())
                defaultValue = FreshInstance(value->metaObject());
            const QJsonObject nested = WriteProperties(value, defaultValue);
            if (!nested.isEmpty())
                result.insert(name, nested);
            return;
        }
        // References are written only for writable properties, since they could not be read back
        // otherwise.
        if (!property.isWritable())
            return;
        const std::optional<QJsonValue> reference = ReferenceName(value);
        if (!reference)
            return;
        // A fresh object refers to nothing of this form, so only "none" can be its default.
        if (reference->isNull() && defaultValue == nullptr)
            return;
        result.insert(name, *reference);
    }

    QJsonArray WriteCollection(const TCollection *collection)
    {
        QJsonArray items;
        // An empty collection needs no default item.
        if (collection->Count() == 0)
            return items;
        // Every item is compared with one default item made with no collection. When none can be
        // made, all properties without a declared default are written.
        const std::unique_ptr<TCollectionItem> defaults = collection->NewDefaultItem();
        for (int i = 0; i < collection->Count(); ++i)
            items.append(WriteProperties(collection->Items(i), defaults.get()));
        return items;
    }

    const QObject *FRoot;
    std::map<const QMetaObject *, std::unique_ptr<QObject>> FFresh;
};

QJsonObject TFormWriter::Write(const QObject *root)
{
    // Every write starts with an empty cache of fresh objects.
    return TState(root).WriteComponent(root);
}

QByteArray TFormWriter::ToJson(const QJsonObject &document)
{
    // Indented JSON.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}
