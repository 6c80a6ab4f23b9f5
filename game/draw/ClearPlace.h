#pragma once
// Where a box (a tip, an item's menu) stands so that it can be read whole: inside an area (the screen)
// and clear of the rectangles drawn over it or beside it (the interface's panels). The box keeps the
// place it was given when that place is clear; else it moves the least distance that puts it just beside
// one of the rectangles (above, below, left or right of it, or at a corner of two) and still clear of all
// and inside the area. When no such place exists it stays where it was given, moved inside the area.

#include "core/TRect.h"

#include <cstdint>
#include <vector>

namespace Sexy {

TRect<int32_t> PlaceClearOf(const TRect<int32_t>& box, const std::vector<TRect<int32_t>>& covers,
                            const TRect<int32_t>& area, int32_t gap);

}  // namespace Sexy
