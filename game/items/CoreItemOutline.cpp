// The core item's sort outline and bounds rectangle, which the isometric depth sorter reads.
#include "game/items/CoreItem.h"

#include "game/map/MapCell.h"
#include "game/map/PassMap.h"

#include <vector>

namespace Sexy {

void CoreItem::BuildSortOutline()
{
    const ItemTiles& footprint = GetTiles();
    if (footprint.codes.empty()) {
        // A single-cell item: its own half-column and one on each side, without the row's stagger.
        yasper::ptr<AvArray<NCell>> points(new AvArray<NCell>());
        for (int32_t k = -1; k <= 1; ++k) points->push_back(NCell(row, 2 * col + k));
        sortLeft = 2 * col - 1;
        sortRight = 2 * col + 1;
        sortOutline = points;
        return;
    }
    const yasper::ptr<PassMap> map = GetPassMap();
    if (!map.IsValid()) return;
    const int32_t w = footprint.rect.width;
    const int32_t h = footprint.rect.height;
    const int32_t startRow = row + footprint.rect.y;
    const int32_t startCol = col + footprint.rect.x;
    // A footprint off the map, or reaching its last column or row, keeps the outline it had.
    if (startCol < 0 || startCol + w >= map->columns || startRow < 0 || startRow + h >= map->rows) return;

    // The lowest (largest) busy row of every half-column the footprint can reach, -1 for none. The
    // staggered rows shift a tile at most one column right, so 2*w + 2 half-columns cover them all.
    const int32_t firstHalf = 2 * startCol;
    std::vector<int32_t> lowest(static_cast<size_t>(2 * w + 2), -1);
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t c = 0; c < w; ++c) {
            const size_t index = static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c);
            if (index >= footprint.codes.size() || footprint.codes[index] != CELL_BUSY) continue;
            const int32_t mapRow = startRow + r;
            const int32_t mapCol = startCol + c + ((footprint.rect.y + r) & row & 1);
            const int32_t half = 2 * mapCol + (mapRow & 1);
            int32_t& deepest = lowest[static_cast<size_t>(half - firstHalf)];
            if (mapRow > deepest) deepest = mapRow;
        }
    }

    // A fresh array: a sorter that holds the previous outline keeps it consistent with its bounds.
    yasper::ptr<AvArray<NCell>> points(new AvArray<NCell>());
    points->reserve(static_cast<size_t>(w + 2));
    points->push_back(NCell());
    for (size_t k = 0; k < lowest.size(); ++k)
        if (lowest[k] >= 0) points->push_back(NCell(lowest[k], firstHalf + static_cast<int32_t>(k)));
    points->push_back(NCell());
    // With no busy tile the two placeholders stand for both ends: the bounds become -1 and 1.
    NCell& first = (*points)[1];
    NCell& last = (*points)[points->size() - 2];
    sortLeft = first.col - 1;
    sortRight = last.col + 1;
    const NCell leftEdge(first.row, sortLeft);
    const NCell rightEdge(last.row, sortRight);
    points->front() = leftEdge;
    points->back() = rightEdge;
    sortOutline = points;
}

TRect<int> CoreItem::GetBoundsRect() const
{
    TRect<int> bounds(static_cast<int>(x), static_cast<int>(y), 0, 0);
    if (!variant.IsValid()) return bounds;
    // The sorter asks for every overlap test: read the variant through one checked access.
    const TRect<int>& images = variant.GetRawPointer()->imagesRect;
    bounds.x += images.x;
    bounds.y += images.y;
    bounds.width = images.width;
    bounds.height = images.height;
    return bounds;
}

}  // namespace Sexy
