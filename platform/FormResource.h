#pragma once

// Form resources: a form and its components declared as a JSON document
// (compiled into the program as a Qt resource), read onto objects through the
// meta-object system, and written back.
//
// Document format
// ---------------
//   {
//     "class": "TfSetup",                 the component's class name (QMetaObject::className)
//     "name": "fSetup",                   its objectName
//     "properties": { "windowTitle": "Установки", ... },
//     "components": [ { "class": "QLabel", "name": "la", "properties": {...} }, ... ]
//   }
// "properties" and "components" may be left out when empty. A component's entry in
// "components" is created with the enclosing component as its QObject parent (its
// owner); if that parent already has a direct child of this objectName (made by the
// form's own constructor), the entry is read onto it instead (its class must be the
// named class or derive from it).
//
// Property values by the property's type:
//   QString, int, uint, qint64, quint64, double, float, bool: the JSON scalar
//   QStringList                 ["a", "b"]
//   enumeration (Q_ENUM)        "AlignLeft" (the key name)
//   set (Q_FLAG)                ["fpState", "fpPosition"] (key names; [] is the empty set)
//                               (declare it with READ/WRITE: moc cannot do MEMBER for a Q_FLAG)
//   QRect  [x, y, width, height]    QSize [width, height]    QPoint [x, y]
//   QColor "#rrggbb", or "#aarrggbb" when not opaque
//   QKeySequence "Ctrl+S" (portable text)
//   QFont  {"family": "Tahoma", "pointSize": 8} or {"family":..., "pixelSize": 11},
//          plus "bold", "italic", "underline", "strikeOut": true when set
//   QVariant                    a JSON scalar; null is the Null variant
//                               (QVariant::fromValue(nullptr)); an integral number
//                               reads as int (qint64 beyond 32 bits), others as double
//   QObject* (any QObject subclass pointer):
//     - an object the property's holder owns (its QObject parent) and that has no
//       objectName: a nested object; JSON object of its properties, set on the
//       existing object; JSON array when that object is a TCollection: its items,
//       each a JSON object of the item's properties (plus its custom properties)
//     - any other object: a JSON string, the objectName of a component of the same
//       form (resolved after the whole form was read), or null for none
//   A tool bar separator is a QAction with the custom property "separator": true.
// Properties are set in the order the class declares them (not the document's),
// then the custom properties (IFormStreamable::DefineProperties).
//
// Components are the named children; nested objects must stay unnamed. Children
// whose names begin "qt_" are Qt's own inner parts and never written.
// Writing leaves out: properties not STORED, read-only ones, "objectName" (it is
// "name"), values equal to their streaming default, values of types not listed
// above, and what a class says is not stored (IFormStreamable::IsPropertyStored,
// TFormClasses::SetStoredPredicate). The streaming default of a property is
//   1. Q_CLASSINFO("default:<Property>", "<JSON value>") of the class or its nearest
//      base that declares one, e.g. Q_CLASSINFO("default:Min", "-1");
//      Q_CLASSINFO("default:Tag", "") means "no default: always written";
//   2. else the value in a fresh instance of the class (of its nearest registered
//      base when the class itself is not registered), nested objects compared with
//      the fresh instance's nested objects, collection items with a fresh item
//      (TCollection::NewDefaultItem);
//   3. else none: the value is always written.
// Qt's own classes: a widget writes its geometry (never pos, size or the single
// minimum/maximum widths and heights, which repeat it), its font only when set on
// the widget itself, never "visible" (a child of a window not shown yet reads
// false; reading "visible" works); a frame never writes its frameRect, a combo
// box never its currentText, an action its iconText and toolTip only when they
// are not the ones Qt makes from its text.
// A nested object is written when some of its properties are; a collection when
// its items differ from the default (an empty one is never written).
// The writer emits keys sorted (QJsonObject), so its output is stable: reading a
// document written by the writer and writing it again gives the same document.
//
// Loading: every component read (the root, then each entry of "components" in
// document order) carries csLoading from its creation until its Loaded() returns;
// Loaded() runs on each of them in that order after the whole form has been read
// and every reference resolved. Nested objects and collection items are not
// components: no Loaded(), no csLoading.
//
// Errors raise EFormError: "Class X not found", "Property X does not exist",
// "Invalid property value" (with the property's name), "Component X not found",
// or a JSON parse error. Objects already created stay owned by their parents.

#include "platform/AppError.h"

#include <QFlags>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

class QMetaProperty;
class QWidget;
class TFormReader;

class EFormError : public EAppError {
public:
    using EAppError::EAppError;
};

enum TComponentStateFlag {
    csLoading = 0x1,     // being read from a form resource, until its Loaded() returns
    csDestroying = 0x2,  // its destruction has begun (see IFormStreamable::Destroying)
};
Q_DECLARE_FLAGS(TComponentState, TComponentStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComponentState)

class TFiler;

// What a class implements (besides QObject) to take part in streaming beyond
// its Q_PROPERTYs. Every member has a do-nothing default.
//
//   class TLmWindowHook : public QObject, public IFormStreamable { ... };
//
// The reader and writer find it with dynamic_cast, so it must be a public base.
class IFormStreamable {
public:
    virtual ~IFormStreamable() = default;

    TComponentState ComponentState() const { return FComponentState; }
    // Marks the start of destruction, for code that must not react to a
    // removal while its own object is going away.
    void Destroying() { FComponentState |= csDestroying; }

    // Runs once after the whole form was read; csLoading is still set.
    virtual void Loaded() {}
    // Custom streamed properties: call filer.DefineProperty for each.
    virtual void DefineProperties(TFiler &filer) {}
    // Whether a STORED property is written for this object now; the run-time
    // half of "stored" (a Q_PROPERTY's STORED can only be constant).
    virtual bool IsPropertyStored(const QMetaProperty &property) const { return true; }

private:
    friend class TFormReader;
    TComponentState FComponentState;
};

// The state of any object: that of its IFormStreamable, none for other objects.
TComponentState ComponentState(const QObject *object);

// Handed to IFormStreamable::DefineProperties by the reader and by the writer.
class TFiler {
public:
    using TReadProc = std::function<void(const QJsonValue &value)>;
    using TWriteProc = std::function<QJsonValue()>;

    // Reading: when the document holds the property `name`, `read` gets its value.
    // Writing: when hasData is true, the property is written with write()'s value.
    // A bad value in `read` should raise EFormError.
    void DefineProperty(const QString &name, const TReadProc &read, const TWriteProc &write, bool hasData);

    bool IsReading() const { return FReading; }
    bool IsWriting() const { return !FReading; }

private:
    friend class TFormReader;
    friend class TFormWriter;
    explicit TFiler(bool reading) : FReading(reading) {}

    struct TDefined {
        QString Name;
        TReadProc Read;
        TWriteProc Write;
        bool HasData;
    };
    bool FReading;
    QList<TDefined> FDefined;
};

// The classes a form may name, each with its factory. The standard Qt classes of
// the program's forms are registered at start (QObject, QWidget, QMainWindow,
// QDialog, QFrame, QLabel, QPushButton, QToolButton, QCheckBox, QRadioButton,
// QComboBox, QSpinBox, QLineEdit, QGroupBox, QListWidget, QToolBar, QStatusBar,
// QAction, QActionGroup, QTimer). Register a class of your own before the first
// form naming it is read, e.g. once in main() or in a test's initTestCase():
//     TFormClasses::Register<TVirtualGrid>();
class TFormClasses {
public:
    using TFactory = std::function<QObject *(QObject *owner)>;
    // Adds a created child to its parent beyond QObject parenthood (a toolbar's
    // action, a main window's central widget); true when it handled the child.
    using TInsertHook = std::function<bool(QObject *parent, QObject *child)>;
    using TStoredPredicate = std::function<bool(const QObject *object)>;

    // QWidget subclasses are made with the owner as parent widget (the owner
    // must then be a widget or none), other QObjects with the owner as parent.
    template <class T> static void Register() { RegisterClass(T::staticMetaObject, FactoryOf<T>()); }
    template <class T> static TFactory FactoryOf()
    {
        return [](QObject *owner) -> QObject * {
            if constexpr (std::is_base_of_v<QWidget, T>)
                return new T(WidgetOwner(owner));
            else
                return new T(owner);
        };
    }
    static void RegisterClass(const QMetaObject &metaObject, TFactory factory);
    static bool IsRegistered(const QString &className);
    // A new object of the class with owner as parent; none when it is unknown.
    static QObject *Create(const QString &className, QObject *owner);
    // The meta-object of a registered class; none when it is unknown.
    static const QMetaObject *MetaObject(const QString &className);

    // Called for every component created under a parent of parentClass (or of
    // a class derived from it); the hook of the most derived class runs first.
    static void SetInsertHook(const QMetaObject &parentClass, TInsertHook hook);
    static void InsertChild(QObject *parent, QObject *child);

    // Custom streamed properties for a class that cannot implement
    // IFormStreamable itself (a Qt class): the definer is called like
    // IFormStreamable::DefineProperties for every object of objectClass (or derived).
    using TPropertyDefiner = std::function<void(QObject *object, TFiler &filer)>;
    static void AddPropertyDefiner(const QMetaObject &objectClass, TPropertyDefiner definer);
    // The custom properties of the object: the class definers', then its own.
    static void DefineProperties(QObject *object, TFiler &filer);

    // The writer writes `property` of objects of objectClass (or derived) only
    // when the predicate allows it (e.g. QWidget's font only when set on it).
    static void SetStoredPredicate(const QMetaObject &objectClass, const char *property,
                                   TStoredPredicate predicate);
    static bool IsStored(const QObject *object, const QMetaProperty &property);

    // owner as the parent of a new widget: none, or a widget (else EFormError).
    static QWidget *WidgetOwner(QObject *owner);
};

// Reads form documents.
class TFormReader {
public:
    // Reads the document onto root (its "class" must be root's class or a base
    // of it) and returns root. root's objectName becomes the document's "name".
    static QObject *ReadInto(QObject *root, const QJsonObject &document);
    // The same from a file or resource path (":/forms/fMain.json").
    static QObject *ReadResource(QObject *root, const QString &path);
    // Creates the document's root component (a registered class) with owner as
    // its parent; the caller owns it when owner is none.
    static std::unique_ptr<QObject> Create(const QJsonObject &document, QObject *owner = nullptr);
    static QJsonObject Parse(const QByteArray &json);

private:
    class TState;
};

// Writes form documents.
class TFormWriter {
public:
    // root and its components (children of root, recursively, that have an
    // objectName and are not nested objects of a property or collection items).
    static QJsonObject Write(const QObject *root);
    static QByteArray ToJson(const QJsonObject &document);

private:
    class TState;
};

// The component called `name` among root's descendants, as T; raises EFormError
// ("Component <name> not found") when there is none of that class. For binding
// a form's members after reading: FCb = FindComponent<QComboBox>(this, "cb").
template <class T> T *FindComponent(const QObject *root, const QString &name)
{
    T *found = root->findChild<T *>(name);
    if (found == nullptr)
        throw EFormError(QStringLiteral("Component %1 not found").arg(name));
    return found;
}
