/*
 * Declares a property item that also carries its grid column's width (50 by default), colour
 * (clWindow from the constructor) and column options (the library defaults). Assign copies these
 * three after the base item's fields, only from another grid item.
 */
#pragma once

#include "grid/LumoVTUtilites.h"
#include "grid/LumoVirtualPropertyItems.h"

// A property item that also describes the header column the grid builds for it.
class TLmPropertyGridItem : public TLmPropertyItem
{
    Q_OBJECT
    Q_PROPERTY(qint32 Width READ Width WRITE SetWidth)
    Q_PROPERTY(qint32 Color READ Color WRITE SetColor)
    Q_PROPERTY(LmVT::TVTColumnOptions Options READ Options WRITE SetOptions)

public:
    Q_INVOKABLE explicit TLmPropertyGridItem(TCollection *Collection = nullptr);

    qint32 Width() const { return FWidth; }
    void SetWidth(qint32 Value) { FWidth = Value; }
    qint32 Color() const { return FColor; }
    void SetColor(qint32 Value) { FColor = Value; }
    LmVT::TVTColumnOptions Options() const { return FOptions; }
    void SetOptions(LmVT::TVTColumnOptions Value) { FOptions = Value; }

    void Assign(const TCollectionItem &Source) override;

private:
    qint32 FWidth = 50;
    qint32 FColor;
    LmVT::TVTColumnOptions FOptions = LmVT::DefaultColumnOptions;
};
