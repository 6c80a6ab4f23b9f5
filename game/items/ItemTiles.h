#pragma once
// An item's footprint on the map: a small rectangle of cell codes placed relative to the item's cell.
// `rect` holds the column offset (x) and row offset (y) of the first tile and the tiles per row (w) and
// rows (h); `codes` holds w*h codes row by row, 0 meaning the tile is not part of the footprint and any
// other value a cell type that the map applies or tests under that tile.
//
// The text form is "x;y;w;h;row0;row1;...", each row in the run-length form of core/TileCodes.h. The text
// comes from the templates file, so a size below 0 or above kMaxSide tiles gives an empty footprint and a
// log line instead of an array sized from it. Footprints come from a pool of their own (2048 per slab).

#include "core/AvArray.h"
#include "core/AvString.h"
#include "core/Pooled.h"
#include "core/TRect.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class ItemTiles : public ISerializeItem, public Pooled<ItemTiles, 2048> {
public:
    using Pooled<ItemTiles, 2048>::operator new;
    using Pooled<ItemTiles, 2048>::operator delete;

    static constexpr int32_t kMaxSide = 64;

    ItemTiles() = default;

    // Replaces the footprint with the one the text describes. Fields that are missing or do not parse
    // read as 0; a row that decodes to more than w codes runs on into the next row's place.
    void Parse(const AvString& text);

    // Equal rectangles and the same codes in the same order.
    bool operator==(const ItemTiles& other) const;
    bool operator!=(const ItemTiles& other) const { return !(*this == other); }

    // The rectangle record, then the codes as an array of tagged ints. A body whose code count does not
    // match its rectangle raises SerializeError.
    void Serialize(SerializeContainer* container) override;

    TRect<int> rect;
    AvArray<int> codes;
};

}  // namespace Sexy
