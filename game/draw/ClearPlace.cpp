/*
 * Finds the spot for a box by trial: the wished place is first moved inside the area, and if it
 * touches a cover, a grid of candidate places built from the covers' edges is tried and the
 * nearest clear one wins. Every place tested or returned has gone through WithinSpan.
 */
#include "game/draw/ClearPlace.h"

#include <algorithm>
#include <cstdlib>

namespace Sexy {

namespace {

// The start of the span wins over its end: in a span of 100 from 0, size 30 at 90 gives 70, but
// size 120 gives 0 and sticks out at the far end.
int32_t WithinSpan(int32_t at, int32_t size, int32_t spanStart, int32_t spanSize)
{
    return std::max(spanStart, std::min(at, spanStart + spanSize - size));
}

bool ClearOfAll(const TRect<int32_t>& box, const std::vector<TRect<int32_t>>& covers)
{
    return std::none_of(covers.begin(), covers.end(), [&box](const TRect<int32_t>& cover) {
        return cover.width > 0 && cover.height > 0 && cover.Intersects(box);
    });
}

}  // namespace

TRect<int32_t> PlaceClearOf(const TRect<int32_t>& box, const std::vector<TRect<int32_t>>& covers,
                            const TRect<int32_t>& area, int32_t gap)
{
    TRect<int32_t> start = box;
    start.x = WithinSpan(box.x, box.width, area.x, area.width);
    start.y = WithinSpan(box.y, box.height, area.y, area.height);
    if (ClearOfAll(start, covers)) return start;

    // Each side of each rectangle offers a line to stand on; a corner of two comes from a column of one
    // and a row of another.
    std::vector<int32_t> columns{start.x};
    std::vector<int32_t> rows{start.y};
    for (const TRect<int32_t>& cover : covers) {
        columns.push_back(cover.x + cover.width + gap);
        columns.push_back(cover.x - gap - box.width);
        rows.push_back(cover.y + cover.height + gap);
        rows.push_back(cover.y - gap - box.height);
    }
    TRect<int32_t> best = start;
    long long bestDistance = -1;
    for (const int32_t column : columns) {
        for (const int32_t row : rows) {
            TRect<int32_t> candidate = box;
            // Moving a candidate into the area can push it back onto a cover, so the test comes
            // after it.
            candidate.x = WithinSpan(column, box.width, area.x, area.width);
            candidate.y = WithinSpan(row, box.height, area.y, area.height);
            if (!ClearOfAll(candidate, covers)) continue;
            const long long distance = std::llabs(static_cast<long long>(candidate.x) - start.x) +
                                       std::llabs(static_cast<long long>(candidate.y) - start.y);
            // Strictly less, so of equal distances the first tried stays; -1 means none was found
            // yet.
            if (bestDistance < 0 || distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best;
}

}  // namespace Sexy
