#pragma once
// Walks a footprint placed at an anchor cell of a map: yields, in row-major tile order, each tile with a
// non-zero code together with the cell it covers. Tile rows at an odd offset from an odd anchor row
// shift one column right, which keeps the footprint's shape on the staggered grid. A tile whose row or
// column lies outside the grid is skipped (it does not wrap into a neighbouring row), so laying,
// fitting, clearing and the fog rules agree on the cells an item covers.

#include <cstdint>

namespace Sexy {

class ItemTiles;
class MapCell;
class PassMap;

class ItemTilesIterator {
public:
    ItemTilesIterator(const PassMap* map, const ItemTiles* tiles, int32_t row, int32_t col);
    virtual ~ItemTilesIterator() = default;

    bool Next(int* code, MapCell** cell);

private:
    const PassMap* mMap;
    const ItemTiles* mTiles;
    int32_t mRow;
    int32_t mCol;
    int32_t mI = 0;
    int32_t mJ = 0;
};

}  // namespace Sexy
