#pragma once

#include "editors/LmFont.h"
#include "grid/LumoStringList.h"
#include "platform/Collection.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class TLmCategoryItem;
class TLmCategoryItemList;

namespace LmTypes {
Q_NAMESPACE

enum TDataType : quint8 {
    dtNone,
    dtInteger,
    dtExtended,
    dtString,
    dtBoolean,
    dtDate,
    dtTime,
    dtDateTime,
    dtColor,
    dtFont,
    dtHotKey,
    dtIPEdit,
    dtPickList,
    dtBitList,
    dtFilename,
    dtDirectory,
    dtNetwork,
    dtPickDialog,
};
Q_ENUM_NS(TDataType)

enum TPropertyAttrFlag : quint8 {
    paReadOnly = 0x01,
    paModified = 0x02,
    paHexValue = 0x04,
    paPassword = 0x08,
    paWithButton = 0x10,
    paWithTree = 0x20,
    paHidden = 0x40,
    paDinamic = 0x80,
};
Q_DECLARE_FLAGS(TPropertyAttr, TPropertyAttrFlag)
Q_FLAG_NS(TPropertyAttr)

// The kinds of change the model reports to its grid.
enum TItemChangeKind { ickStructure = 0, ickCaption = 2, ickAttributes = 3 };

} // namespace LmTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(LmTypes::TPropertyAttr)

using LmTypes::TDataType;
using LmTypes::TPropertyAttr;
using enum LmTypes::TDataType;
using enum LmTypes::TPropertyAttrFlag;

// Variants keep Null (a value known to be empty) apart from unassigned (QVariant()).
QVariant VarNull();
bool VarIsNull(const QVariant &Value);

// The storage form of a data type (32-bit float for dtExtended, upper case for file,
// folder and network names, day counts for dates and times). Null stays Null; dtNone
// answers Held. No value when the conversion fails ("12abc" as an integer).
std::optional<QVariant> CoerceValue(const QVariant &Value, TDataType DataType, const QVariant &Held = QVariant());

// Whoever owns a category list and wants to hear of its changes: the grid. Called
// synchronously, before the changing code goes on, and only outside list updates.
class IVGItemChangedReceiver
{
public:
    virtual ~IVGItemChangedReceiver() = default;
    // Item: the changed item, category or list; Kind: an LmTypes::TItemChangeKind.
    virtual void VgmItemChanged(QObject *Item, int Kind) = 0;
};

class TLmCaptionCollectionItem : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("default:Tag", "")
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(qint32 Tag READ Tag WRITE SetTag)

public:
    using TCollectionItem::TCollectionItem;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { FHint = Value; }
    qint32 Tag() const { return FTag; }
    void SetTag(qint32 Value) { FTag = Value; }

    QString DisplayName() const override;
    virtual void NotifyChange(QObject *Item, int Kind) = 0;

private:
    QString FCaption;
    QString FHint;
    qint32 FTag = 0;
};

// One typed value: a column of the grid, and the value buffer while a cell of that
// column is edited. Owns its choice list (Boolean, pick list, bit list) or font.
class TLmPropertyItem : public TLmCaptionCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("default:Min", "-1")
    Q_CLASSINFO("default:Max", "-1")
    Q_CLASSINFO("default:ValueHotKey", "")
    Q_PROPERTY(LmTypes::TDataType DataType READ DataType WRITE SetDataType)
    Q_PROPERTY(qint32 Min READ Min WRITE SetMin)
    Q_PROPERTY(qint32 Max READ Max WRITE SetMax)
    Q_PROPERTY(TLmStringList *List READ List WRITE SetList)
    Q_PROPERTY(LmTypes::TPropertyAttr Attr READ Attr WRITE SetAttr)
    Q_PROPERTY(QVariant Default READ Default WRITE SetDefault)
    Q_PROPERTY(qint32 ValueSize READ ValueSize WRITE SetValueSize)
    Q_PROPERTY(qint32 ValueColor READ ValueColor WRITE SetValueColor)
    Q_PROPERTY(qint32 ValueHotKey READ ValueHotKey WRITE SetValueHotKey)
    Q_PROPERTY(QFont ValueFont READ ValueQFont WRITE SetValueQFont)
    Q_PROPERTY(QVariant ValueVar READ ValueVar WRITE SetValueVar)

public:
    Q_INVOKABLE explicit TLmPropertyItem(TCollection *Collection = nullptr);
    ~TLmPropertyItem() override;

    TDataType DataType() const { return FDataType; }
    void SetDataType(TDataType Value);
    // Limits show only for the types that use them (-1 otherwise) and survive type changes.
    qint32 Min() const;
    void SetMin(qint32 Value);
    qint32 Max() const;
    void SetMax(qint32 Value);
    // The choice list of dtBoolean, dtPickList, dtBitList; none for other types.
    TLmStringList *List() const;
    void SetList(TLmStringList *Value);
    bool ListHasObjects() const { return FListHasObjects; }
    TPropertyAttr Attr() const { return FAttr; }
    void SetAttr(TPropertyAttr Value);
    QVariant Default() const { return FDefault; }
    void SetDefault(const QVariant &Value);
    qint32 ValueSize() const;
    void SetValueSize(qint32 Value);
    qint32 ValueColor() const;
    void SetValueColor(qint32 Value);
    qint32 ValueHotKey() const;
    void SetValueHotKey(qint32 Value);
    // The font of a dtFont item; none for other types.
    const TLmFont *Font() const { return FFont.get(); }
    TLmFont ValueFont() const;
    void SetValueFont(const TLmFont &Value);
    QFont ValueQFont() const;
    void SetValueQFont(const QFont &Value);
    QVariant ValueVar() const;
    void SetValueVar(const QVariant &Value);
    // The stored value itself, as it was last written.
    QVariant Value() const { return FValue; }

    void Assign(const TCollectionItem &Source) override;
    QString DisplayText() const;
    bool ValueEquals(const QVariant &Value) const;
    QString ValueAsText() const;
    void NotifyChange(QObject *Item, int Kind) override;

private:
    void FreeObject();
    void FontChanged();

    TPropertyAttr FAttr;
    TDataType FDataType = dtNone;
    qint32 FMax = 0;
    qint32 FMin = 0;
    qint32 FValueSize = 0;
    QVariant FValue;
    QVariant FDefault;
    TLmStringList *FList = nullptr;
    std::unique_ptr<TLmFont> FFont;
    bool FListHasObjects = false;
};

class TLmPropertyItemList : public TCollection
{
    Q_OBJECT

public:
    TLmPropertyItemList(TLmCategoryItem *Category, const QMetaObject *ItemClass);
    ~TLmPropertyItemList() override;

    TLmCategoryItem *Category() const { return FCategory; }
    TLmPropertyItem *Items(int Index) const { return ItemAs<TLmPropertyItem>(Index); }
    TLmPropertyItem *Add() { return qobject_cast<TLmPropertyItem *>(TCollection::Add()); }
    virtual void ItemChanged(QObject *Item, int Kind);
    void EndUpdate() override;
    bool AnyModified() const;

private:
    TLmCategoryItem *FCategory;
};

class TLmCategoryItem : public TLmCaptionCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(TLmPropertyItemList *Propertyes READ Propertyes WRITE SetPropertyes)

public:
    Q_INVOKABLE explicit TLmCategoryItem(TCollection *Collection = nullptr);
    ~TLmCategoryItem() override;

    TLmPropertyItemList *Propertyes() const { return FPropertyes; }
    void SetPropertyes(TLmPropertyItemList *Value);
    void Assign(const TCollectionItem &Source) override;
    void NotifyChange(QObject *Item, int Kind) override;

private:
    friend class TLmPropertyItemList;
    TLmPropertyItemList *FPropertyes = nullptr;
};

// The grid's columns as categories of property items. Owned by the grid, which
// hears of its changes (IVGItemChangedReceiver); every category's items are of
// PropertyItemClass.
class TLmCategoryItemList : public TCollection
{
    Q_OBJECT

public:
    TLmCategoryItemList(QObject *Grid, const QMetaObject *PropertyItemClass);

    const QMetaObject *PropertyItemClass() const { return FPropertyItemClass; }
    TLmCategoryItem *Items(int Index) const { return ItemAs<TLmCategoryItem>(Index); }
    TLmCategoryItem *Add() { return qobject_cast<TLmCategoryItem *>(TCollection::Add()); }
    void EndUpdate() override;
    bool AnyModified() const;
    // Tells the grid, unless an update of this list is open.
    void SendItemChanged(QObject *Item, int Kind);

private:
    const QMetaObject *FPropertyItemClass;
};
