/*
 * Builds a grid property item whose column starts window-coloured, and copies width, colour and
 * column options only when assigning from another grid item.
 */
#include "grid/LumoVirtualPropertyGridItems.h"

#include "editors/LmMultiTool.h"

TLmPropertyGridItem::TLmPropertyGridItem(TCollection *Collection)
    : TLmPropertyItem(Collection)
    , FColor(clWindow)
{
}

void TLmPropertyGridItem::Assign(const TCollectionItem &Source)
{
    TLmPropertyItem::Assign(Source);
    if (const auto *From = qobject_cast<const TLmPropertyGridItem *>(&Source)) {
        FWidth = From->Width();
        FColor = From->Color();
        FOptions = From->Options();
    }
}
