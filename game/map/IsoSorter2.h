#pragma once
// The drawing order of one location's map items other than units. Every item is entered with its sort
// outline and placed against the items whose spans and bounds it overlaps: before those it is higher
// than, after the others, moving whatever must precede it forward when an earlier item has to follow
// it. Each entry remembers the entries it was found to be behind, so the order keeps every relation
// found so far. Each frame the on-screen part of the order is copied, with those relations, into a
// sorter of the frame, into which the visible units are then entered the same way.
//
// The spans are kept in an array sorted by left bound, with a count of their widths: an insertion or
// removal finds the spans it can share half-columns with by a binary search from the left bound less
// the widest width, instead of walking the spans from the start.
//
// Within a batch, where every entry's bounds stay as read, the entries with outlines are also filed by
// areas of half-columns and pixel rows: an insertion looks at the entries of the areas it covers, taken in
// the order of the spans, rather than at every span reaching its half-columns.
//
// Outside a batch the order is numbered 1, 2, 3, ... Within a batch of insertions the numbers are spread
// out, so that an insertion numbers only the entries it placed (in the room between their neighbours)
// rather than the whole order after them; the batch ends with the order numbered 1, 2, 3, ... again.
//
// Built on the level-loading thread and used on the main thread only; the order is not saved.

#include "core/AvArray.h"
#include "core/TRect.h"
#include "game/map/SortedItemList.h"
#include "platform/yasper.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Sexy {

class CoreItem;
class SortedItem;

class IsoSorter2 {
public:
    IsoSorter2();
    IsoSorter2(const IsoSorter2&) = delete;
    IsoSorter2& operator=(const IsoSorter2&) = delete;
    virtual ~IsoSorter2();

    // Enters the item (after refreshing its outline) and places it in the order.
    SortedItem* AddItem(const yasper::ptr<CoreItem>& item);
    // Enters the items one after another, as AddItem would each. Nothing moves while a batch goes in, so
    // every entry's bounds rectangle is read once for the batch rather than at each comparison (a saved
    // level relinks thousands of items at once).
    void AddItems(const AvArray<yasper::ptr<CoreItem>>& items);
    // Takes the item's first entry in the order out of the order, the spans, the entries and the
    // `behind` lists of the entries it was related to; nothing when the item is not in the sorter.
    void RemoveItem(const yasper::ptr<CoreItem>& item);
    // Deletes every entry.
    void Clear();
    // Places an entry that is already in `all`: into the spans and the order, then records the relations.
    void Insert(SortedItem* entry);
    // Copies the entries whose items meet the view (x, y, width, height) into an empty target, in order
    // and with their relations among themselves, and tells each item whether it is on screen.
    void ExtractVisible(IsoSorter2* target, int32_t x, int32_t y, int32_t width, int32_t height);

    // Ascending left bound; equal ones in order of entry.
    AvArray<SortedItem*> spans;
    SortedItemList order;
    AvArray<SortedItem*> all;

private:
    // The position in `spans` before which no span reaches the half-column `left`: the first whose left
    // bound is at least `left` less the widest span's width.
    size_t FirstSpanReaching(int32_t left) const;
    // Notes an entry that joined or left the spans: its width, and its item's entries.
    void Track(SortedItem* entry);
    void Untrack(SortedItem* entry);
    // Moves the entries of `precede` with a number above `place`'s, and those they are behind
    // (transitively, as long as the numbers stay above), immediately before `place` in their order.
    // Returns the first entry moved, or null.
    SortedItem* MoveBefore(const AvArray<SortedItem*>& precede, SortedItem* place);
    // The areas an entry with the span and bounds covers (half-column areas by pixel-row areas); false
    // when they are more than an area index is worth.
    static bool AreasOf(int32_t left, int32_t right, const TRect<int>& bounds, int64_t* firstColumn,
                        int64_t* lastColumn, int64_t* firstRow, int64_t* lastRow);
    // Files an entry with an outline under the areas it covers (among the wide ones when they are many).
    void FileByArea(SortedItem* entry);
    // Fills mNear with the entries the entry overlaps (spans sharing a half-column, bounds meeting), found
    // under the areas it covers, in the order of the spans; false when the entry covers too many areas.
    bool CollectNear(const SortedItem& entry, const TRect<int>& bounds);
    // Numbers the entries an insertion placed, the run from `first` to `last` along the order: from the
    // first changed one on outside a batch, within the room between the run's neighbours inside one.
    void NumberPlaced(SortedItem* first, SortedItem* last);
    // Numbers the whole order mNumberStep, 2 * mNumberStep, ...
    void NumberSpread();

    // The order is numbered 1, 2, 3, ... without gaps, so an insertion need only renumber from the
    // first entry it moved. A removal leaves a gap: the entries from this one on are numbered one or
    // more too high (still ascending) until the next insertion renumbers them; null when none are.
    SortedItem* mStale = nullptr;
    // Within AddItems: every entry's `bounds` holds its item's bounds rectangle.
    bool mBoundsHeld = false;
    // Within AddItems: the step between the numbers of neighbouring entries when the order is numbered
    // afresh (the batch's entries all fit below the largest int32_t); 0 outside, numbers 1, 2, 3, ...
    int32_t mNumberStep = 0;
    // Scratch lists of Insert, kept to spare an allocation per insertion.
    AvArray<SortedItem*> mPrecededByEntry;
    AvArray<SortedItem*> mPrecedingEntry;
    std::vector<SortedItem*> mMoving;
    std::vector<SortedItem*> mPending;
    std::unordered_set<SortedItem*> mSeen;
    // Within AddItems: the entries with outlines by area, those covering too many areas, the next span rank,
    // and the scratch list of CollectNear.
    std::unordered_map<int64_t, std::vector<SortedItem*>> mAreas;
    std::vector<SortedItem*> mWideEntries;
    uint32_t mNextRank = 0;
    std::vector<SortedItem*> mNear;
    // How many spans have each width (right bound less left bound, at least 0).
    std::map<int32_t, int32_t> mWidths;
    // The entries of each item (an item without an outline may be entered twice).
    std::unordered_multimap<const CoreItem*, SortedItem*> mByItem;
};

}  // namespace Sexy
