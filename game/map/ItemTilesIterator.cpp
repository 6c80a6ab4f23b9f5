/*
 * Runs a nested loop over a tile footprint that can pause: the tile counters live in members, so
 * each call resumes just after the tile it last returned.
 */
#include "game/map/ItemTilesIterator.h"

#include "game/items/ItemTiles.h"
#include "game/map/PassMap.h"

namespace Sexy {

ItemTilesIterator::ItemTilesIterator(const PassMap* map, const ItemTiles* tiles, int32_t row, int32_t col)
    : mMap(map), mTiles(tiles), mRow(row), mCol(col)
{}

bool ItemTilesIterator::Next(int* code, MapCell** cell)
{
    const int32_t w = mTiles->rect.width;
    const int32_t h = mTiles->rect.height;
    const int32_t tx = mTiles->rect.x;
    const int32_t ty = mTiles->rect.y;
    while (mI < h) {
        while (mJ < w) {
            const int32_t j = mJ++;
            const size_t index = static_cast<size_t>(mI) * static_cast<size_t>(w) + static_cast<size_t>(j);
            if (index >= mTiles->codes.size()) continue;
            const int value = mTiles->codes[index];
            if (value == 0) continue;
            // Gives 1 only when the anchor row and the tile's row offset are both odd: for anchor
            // row 3, offset 1 gives 1 and offset 2 gives 0.
            const int32_t p = (ty + mI) & mRow & 1;
            const int32_t r = mRow + ty + mI;
            const int32_t c = mCol + tx + j + p;
            if (!mMap->IsValidCell(r, c)) continue;
            *code = value;
            *cell = mMap->GetCell(r, c);
            return true;
        }
        mJ = 0;
        ++mI;
    }
    return false;
}

}  // namespace Sexy
