#pragma once
// One map item's entry in a depth sorter: the item, its place in the drawing order (number and links),
// the entries known to be drawn before it, and the sort outline and span it had when it was entered.
// Entries come from a pool of their own (2048 per slab).
//
// The comparison works on outlines: one point {row, half-column} per half-column of the item's
// footprint, widened by one half-column on each side. Where two spans share half-columns, the item
// whose outline row is smaller there is higher on the screen and is drawn first; equal rows fall back
// to the anchor row, the pixel y and the order in which the items were made.

#include "core/AvArray.h"
#include "core/NCell.h"
#include "core/Pooled.h"
#include "core/TRect.h"
#include "platform/yasper.h"

#include <cstdint>

namespace Sexy {

class CoreItem;

class SortedItem : public Pooled<SortedItem, 2048> {
public:
    SortedItem() = default;
    SortedItem(const SortedItem&) = delete;
    SortedItem& operator=(const SortedItem&) = delete;
    virtual ~SortedItem() = default;

    // Refreshes the item's outline, then takes the item with its cell, span and outline.
    void SetItem(const yasper::ptr<CoreItem>& newItem);
    // Takes the other entry's number, item, span, cell and outline; links and `behind` stay empty.
    void CopyFrom(const SortedItem& other);

    // Both have outlines, their items' bounds rectangles intersect and their spans share a half-column.
    static bool Overlaps(const SortedItem& a, const SortedItem& b);
    // The same with b's bounds rectangle already read (a depth sorter compares one entry with many).
    static bool Overlaps(const SortedItem& a, const SortedItem& b, const TRect<int>& bBounds);
    // The same with both bounds rectangles already read (inline: a batch of insertions asks it of
    // every neighbouring span).
    static bool Overlaps(const SortedItem& a, const TRect<int>& aBounds, const SortedItem& b, const TRect<int>& bBounds)
    {
        if (!a.hasOutline || !b.hasOutline) return false;
        if (b.sortRight < a.sortLeft || a.sortRight < b.sortLeft) return false;
        return aBounds.Intersects(bBounds);
    }
    // Whether a is drawn before b. Ends the program when the spans meet in one half-column that is not
    // an end of both, or when a and b hold the same item.
    static bool IsHigherThan(const SortedItem& a, const SortedItem& b);

    yasper::ptr<CoreItem> item;
    int32_t order = -1;
    SortedItem* prev = nullptr;
    SortedItem* next = nullptr;
    AvArray<SortedItem*> behind;
    int32_t sortLeft = -1000;
    int32_t sortRight = -1000;
    int32_t row = -10000;
    int32_t col = -10000;
    yasper::ptr<AvArray<NCell>> outline;
    bool hasOutline = false;
    // The item's bounds rectangle as a depth sorter read it for a batch of insertions; not kept current
    // otherwise (an item's pictures may change without its entry being made again).
    TRect<int> bounds;
    // Within a batch of insertions: the entry's rank among the spans of equal left bound (larger: later).
    uint32_t spanRank = 0;

private:
    // The anchor row, the pixel y, then the order of making.
    static bool TieBreak(const SortedItem& a, const SortedItem& b);
    // The row of outline point k, or false when the outline has no such point.
    bool PointRow(int64_t k, int32_t* pointRow) const;
};

}  // namespace Sexy
