/*
 * Keeps a snapshot of an item's cell, half-column span and outline, and from two such snapshots
 * decides which item is drawn first. SetItem or CopyFrom fills an entry; Overlaps then tells
 * whether two entries can cover each other, and IsHigherThan orders them by outline rows, falling
 * back to TieBreak. Bounds rectangles and the pixel y are read from the live item, the rest from
 * the snapshot.
 */
#include "game/map/SortedItem.h"

#include "engine/EngineLog.h"
#include "game/items/CoreItem.h"
#include "script/bridge/IBridgeHost.h"

#include <algorithm>
#include <cstdlib>

namespace Sexy {

namespace {

[[noreturn]] void Fatal(const char* text)
{
    // Should the host's message return, abort still keeps the noreturn promise.
    GetBridgeHost()->ShowFatalError(text);
    std::abort();
}

const char* UidOf(const SortedItem& entry)
{
    return entry.item.IsValid() ? entry.item->uid.c_str() : "";
}

}  // namespace

void SortedItem::SetItem(const yasper::ptr<CoreItem>& newItem)
{
    // Must come before the copies below, which would otherwise take the span and outline of an
    // earlier position.
    newItem->UpdateSortOutline();
    item = newItem;
    row = newItem->row;
    col = newItem->col;
    sortLeft = newItem->sortLeft;
    sortRight = newItem->sortRight;
    outline = newItem->sortOutline;
    hasOutline = outline.IsValid() && !outline->empty();
}

// The item's outline is not refreshed here, so the copy compares just as the source entry does,
// even if the item has moved since.
void SortedItem::CopyFrom(const SortedItem& other)
{
    order = other.order;
    item = other.item;
    sortLeft = other.sortLeft;
    sortRight = other.sortRight;
    row = other.row;
    col = other.col;
    outline = other.outline;
    hasOutline = outline.IsValid() && !outline->empty();
}

bool SortedItem::Overlaps(const SortedItem& a, const SortedItem& b)
{
    // Tested before b.item is touched: an entry never filled has no outline and a null item. Spans
    // that merely share an end, such as 3..7 and 7..10, pass.
    if (!a.hasOutline || !b.hasOutline || b.sortRight < a.sortLeft || a.sortRight < b.sortLeft) return false;
    return Overlaps(a, b, b.item->GetBoundsRect());
}

bool SortedItem::Overlaps(const SortedItem& a, const SortedItem& b, const TRect<int>& bBounds)
{
    if (!a.hasOutline || !b.hasOutline) return false;
    if (b.sortRight < a.sortLeft || a.sortRight < b.sortLeft) return false;
    return a.item->GetBoundsRect().Intersects(bBounds);
}

bool SortedItem::PointRow(int64_t k, int32_t* pointRow) const
{
    // A span of zero width gives k = -1 in the touching case, which is refused here too.
    if (!outline.IsValid() || k < 0 || k >= static_cast<int64_t>(outline->size())) return false;
    *pointRow = (*outline)[static_cast<size_t>(k)].row;
    return true;
}

bool SortedItem::IsHigherThan(const SortedItem& a, const SortedItem& b)
{
    if (!a.outline.IsValid() || a.outline->empty() || !b.outline.IsValid() || b.outline->empty()) return false;
    const int32_t lo = std::max(a.sortLeft, b.sortLeft);
    const int32_t hi = std::min(a.sortRight, b.sortRight);
    if (lo == hi) {
        int64_t ka = 0;
        int64_t kb = 0;
        if (a.sortLeft == b.sortRight) {
            ka = static_cast<int64_t>(lo) - a.sortLeft;
            // With b spanning 3..7 and a 7..10, ka is 0 and kb is 7 - 3 - 1 = 3: a's first point
            // against b's last.
            kb = static_cast<int64_t>(hi) - b.sortLeft - 1;
        } else if (a.sortRight == b.sortLeft) {
            ka = static_cast<int64_t>(hi) - a.sortLeft - 1;
            kb = static_cast<int64_t>(lo) - b.sortLeft;
        } else {
            EngineLog("IsHigherThan: wrong interaction!");
            if (a.item.IsValid() && b.item.IsValid()) EngineLog("%s- %s", UidOf(a), UidOf(b));
            Fatal("IsHigherThan: wrong interaction!");
        }
        // An outline has one point per busy half-column, so a footprint with gaps has fewer points than
        // its span: a point it does not have leaves the decision to the tie-break.
        int32_t ra = 0;
        int32_t rb = 0;
        if (a.PointRow(ka, &ra) && b.PointRow(kb, &rb)) {
            if (ra < rb) return true;
            if (ra > rb) return false;
        }
        return TieBreak(a, b);
    }
    // Both end columns are left out: spans 3..8 and 5..12 share 5..8, and only 6 and 7 are
    // compared. The first unequal pair of rows decides.
    for (int64_t half = static_cast<int64_t>(lo) + 1; half < hi; ++half) {
        int32_t ra = 0;
        int32_t rb = 0;
        if (!a.PointRow(half - a.sortLeft, &ra) || !b.PointRow(half - b.sortLeft, &rb)) return false;
        if (ra < rb) return true;
        if (ra > rb) return false;
    }
    return TieBreak(a, b);
}

bool SortedItem::TieBreak(const SortedItem& a, const SortedItem& b)
{
    if (a.row < b.row) return true;
    if (a.row > b.row) return false;
    if (a.item->y < b.item->y) return true;
    if (a.item->y > b.item->y) return false;
    // Checked before the creation numbers, since one item held by both entries could not be
    // ordered.
    if (a.item.GetRawPointer() == b.item.GetRawPointer()) {
        EngineLog("FAIL in SortedItem: %s - %s", UidOf(a), UidOf(b));
        Fatal("Not unique element in container!");
    }
    return a.item->creationNumber < b.item->creationNumber;
}

}  // namespace Sexy
