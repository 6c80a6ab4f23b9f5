// The core item's sort outline and bounds rectangle, which the isometric depth sorter reads.
#include "game/items/CoreItem.h"

namespace Sexy {

void CoreItem::BuildSortOutline() {}

TRect<int> CoreItem::GetBoundsRect() const
{
    TRect<int> bounds(static_cast<int>(x), static_cast<int>(y), 0, 0);
    if (!variant.IsValid()) return bounds;
    bounds.x += variant->imagesRect.x;
    bounds.y += variant->imagesRect.y;
    bounds.width = variant->imagesRect.width;
    bounds.height = variant->imagesRect.height;
    return bounds;
}

}  // namespace Sexy
