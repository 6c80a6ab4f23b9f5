/*
 * Keeps items in a linked order where, of two that overlap, the higher one comes first, and copies
 * out the part inside a view. One list owns the entries, another sorts them by left bound to find
 * neighbours quickly, and each entry remembers in behind those that must precede it. Insert
 * gathers the overlapping entries, moves some forward if needed, links the new one and renumbers.
 * The numbers stand for positions, so they must ascend along the order whenever two are compared;
 * a removal notes where they went stale and the next insertion repairs them.
 */
#include "game/map/IsoSorter2.h"

#include "game/items/CoreItem.h"
#include "game/map/SortedItem.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace Sexy {

namespace {

// A reversed span counts as having no width.
int32_t WidthOf(const SortedItem& entry)
{
    return entry.sortRight > entry.sortLeft ? entry.sortRight - entry.sortLeft : 0;
}

// The bound is 64 bits wide because FirstSpanReaching subtracts a width from it, which could leave
// the int32 range.
bool LeftBelow(const SortedItem* entry, int64_t left)
{
    return entry->sortLeft < left;
}

bool LeftAbove(int64_t left, const SortedItem* entry)
{
    return left < entry->sortLeft;
}

// The area index: half-columns and pixel rows per area, and the most areas one entry is filed under.
constexpr int64_t kAreaColumns = 8;
constexpr int64_t kAreaRows = 128;
constexpr int64_t kMostAreas = 64;

// Rounds down for negative values too, so areas are equally large on both sides of zero: with size
// 8, 7 gives 0, -1 and -8 give -1, and -9 gives -2.
int64_t AreaOf(int64_t value, int64_t size)
{
    return value >= 0 ? value / size : -((-value + size - 1) / size);
}

// The column takes the upper 32 bits and the row the lower ones. The row passes through uint32_t
// so that a negative one does not spread its sign bits over the column.
int64_t AreaKey(int64_t column, int64_t row)
{
    return static_cast<int64_t>(static_cast<uint64_t>(column) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(row));
}

// The spans' order: ascending left bound, equal ones in order of entry.
bool SpanBefore(const SortedItem* a, const SortedItem* b)
{
    return a->sortLeft != b->sortLeft ? a->sortLeft < b->sortLeft : a->spanRank < b->spanRank;
}

}  // namespace

IsoSorter2::IsoSorter2()
{
    all.reserve(512);
}

IsoSorter2::~IsoSorter2()
{
    Clear();
}

// The sorter owns the returned entry; the pointer is valid until the entry is removed or the
// sorter is cleared.
SortedItem* IsoSorter2::AddItem(const yasper::ptr<CoreItem>& item)
{
    SortedItem* entry = new SortedItem();
    entry->SetItem(item);
    all.push_back(entry);
    Insert(entry);
    return entry;
}

// Adds many items faster than repeated AddItem calls: bounds are read once and held, neighbours
// come from an area index, and the numbers are spaced out so that most insertions need not
// renumber the rest.
void IsoSorter2::AddItems(const AvArray<yasper::ptr<CoreItem>>& items)
{
    // Ends the batch however the loop is left, by an exception too. The area lists hold plain
    // pointers that RemoveItem does not clean up, so they must not outlive the batch.
    struct Batch {
        IsoSorter2& sorter;
        ~Batch()
        {
            sorter.mBoundsHeld = false;
            sorter.mNumberStep = 0;
            sorter.order.Renumber();
            sorter.mAreas.clear();
            sorter.mWideEntries.clear();
        }
    } scope{*this};
    for (SortedItem* entry : all) entry->bounds = entry->item->GetBoundsRect();
    mBoundsHeld = true;
    mNextRank = 0;
    // The present entries are ranked by their place in spans, so that SpanBefore reproduces that
    // order among equal left bounds.
    for (SortedItem* entry : spans) {
        entry->spanRank = mNextRank++;
        FileByArea(entry);
    }
    const size_t total = all.size() + items.size();
    // The widest spacing at which all entries still fit an int32: for 999 entries it is 2147483647
    // / 1000 = 2147483.
    mNumberStep = static_cast<int32_t>(std::max<size_t>(1, INT32_MAX / (total + 1)));
    NumberSpread();
    all.reserve(total);
    for (const yasper::ptr<CoreItem>& item : items) {
        SortedItem* entry = new SortedItem();
        entry->SetItem(item);
        // Must be set before Insert, which uses the held bounds during a batch.
        entry->bounds = item->GetBoundsRect();
        all.push_back(entry);
        Insert(entry);
    }
}

// A span starting further left than the widest width allows cannot reach this bound. With a widest
// width of 10 and left 50 the search starts at 40, since a span from 39 ends at 49 at the latest.
// Callers still have to test the right bound, as narrower spans may end earlier.
size_t IsoSorter2::FirstSpanReaching(int32_t left) const
{
    const int64_t widest = mWidths.empty() ? 0 : mWidths.rbegin()->first;
    return static_cast<size_t>(
        std::lower_bound(spans.begin(), spans.end(), static_cast<int64_t>(left) - widest, LeftBelow) - spans.begin());
}

// Counts entries per width, so the widest is known without a scan, and indexes the entry by its
// item.
void IsoSorter2::Track(SortedItem* entry)
{
    ++mWidths[WidthOf(*entry)];
    mByItem.emplace(entry->item.get(), entry);
}

// The last entry of a width takes the width with it, which lets later searches start closer. An
// item can have several entries, so the index is searched for this very one.
void IsoSorter2::Untrack(SortedItem* entry)
{
    const auto width = mWidths.find(WidthOf(*entry));
    if (width != mWidths.end() && --width->second <= 0) mWidths.erase(width);
    const auto range = mByItem.equal_range(entry->item.get());
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == entry) {
            mByItem.erase(it);
            break;
        }
}

// Removes one entry of the item, the earliest in the order, and does nothing for an unknown item.
// All pointers to the entry have to be gone before it is deleted.
void IsoSorter2::RemoveItem(const yasper::ptr<CoreItem>& item)
{
    const CoreItem* raw = item.get();
    // The numbers ascend along the order, so the smallest is the item's first entry.
    SortedItem* found = nullptr;
    const auto range = mByItem.equal_range(raw);
    for (auto it = range.first; it != range.second; ++it)
        if (!found || it->second->order < found->order) found = it->second;
    if (!found) return;

    // Relations only ever join entries whose spans share a half-column.
    for (size_t k = FirstSpanReaching(found->sortLeft); k < spans.size(); ++k) {
        SortedItem* other = spans[k];
        // Spans ascend by left bound, so nothing further on can touch this one.
        if (other->sortLeft > found->sortRight) break;
        if (other == found || other->sortRight < found->sortLeft) continue;
        const auto it = std::find(other->behind.begin(), other->behind.end(), found);
        if (it != other->behind.end()) other->behind.erase(it);
    }
    // Several spans may share the left bound, so the search goes on from the first of them to the
    // exact entry.
    const auto sameLeft =
        std::lower_bound(spans.begin(), spans.end(), static_cast<int64_t>(found->sortLeft), LeftBelow);
    const auto span = std::find(sameLeft, spans.end(), found);
    if (span != spans.end()) spans.erase(span);
    const auto owned = std::find(all.begin(), all.end(), found);
    if (owned != all.end()) all.erase(owned);
    // Done while the entry still exists, because its width and item are the keys.
    Untrack(found);

    // The entries after it keep their numbers until the next insertion: the earliest of them is noted.
    SortedItem* after = found->next;
    // The note must not stay on an entry about to be deleted. Otherwise the earlier of the two
    // positions wins, since renumbering runs from there to the end.
    if (mStale == found)
        mStale = after;
    else if (after && (!mStale || after->order < mStale->order))
        mStale = after;
    order.Unlink(found);
    delete found;
}

void IsoSorter2::Clear()
{
    for (SortedItem* entry : all) delete entry;
    all.clear();
    spans.clear();
    order.Reset();
    mWidths.clear();
    mByItem.clear();
    mStale = nullptr;
}

void IsoSorter2::Insert(SortedItem* entry)
{
    // The comparisons below read the numbers as positions, so stale ones are repaired first.
    if (mStale) order.RenumberFrom(mStale);
    mStale = nullptr;

    AvArray<SortedItem*>& precededByEntry = mPrecededByEntry;  // the entry is higher: it goes before these
    AvArray<SortedItem*>& precedingEntry = mPrecedingEntry;    // these are higher than the entry
    precededByEntry.clear();
    precedingEntry.clear();
    // An entry without an outline overlaps nothing; otherwise its bounds are read once for all the spans.
    if (entry->hasOutline) {
        const TRect<int> bounds = mBoundsHeld ? entry->bounds : entry->item->GetBoundsRect();
        // `other` is a span sharing a half-column with the entry's.
        const auto compare = [&](SortedItem* other) {
            const bool overlaps = mBoundsHeld ? SortedItem::Overlaps(*other, other->bounds, *entry, bounds)
                                              : SortedItem::Overlaps(*other, *entry, bounds);
            if (!overlaps) return;
            if (SortedItem::IsHigherThan(*entry, *other))
                precededByEntry.push_back(other);
            else
                precedingEntry.push_back(other);
        };
        // An entry covering too many areas gets no answer from the index and takes the walk over
        // the spans instead.
        if (mBoundsHeld && CollectNear(*entry, bounds)) {
            for (SortedItem* other : mNear) compare(other);
        } else {
            for (size_t k = FirstSpanReaching(entry->sortLeft); k < spans.size(); ++k) {
                SortedItem* other = spans[k];
                if (other->sortLeft > entry->sortRight) break;
                if (other->sortRight < entry->sortLeft) continue;
                compare(other);
            }
        }
    }
    // Placed after spans with an equal left bound, which agrees with the rising ranks handed out
    // below.
    spans.insert(std::upper_bound(spans.begin(), spans.end(), static_cast<int64_t>(entry->sortLeft), LeftAbove), entry);
    Track(entry);
    if (mBoundsHeld) {
        entry->spanRank = mNextRank++;
        FileByArea(entry);
    }

    // The first entry in the order whose number has to be set anew.
    SortedItem* firstChanged = entry;
    if (!precededByEntry.empty()) {
        SortedItem* earliest = precededByEntry.front();
        for (SortedItem* other : precededByEntry)
            if (other->order < earliest->order) earliest = other;
        // Entries that must precede the new one but stand after its place are brought forward
        // first. With the order A B C and a new N that goes before A and after C, C moves ahead of
        // A and the result is C N A B.
        SortedItem* firstMoved = MoveBefore(precedingEntry, earliest);
        order.InsertBefore(entry, earliest);
        if (firstMoved) firstChanged = firstMoved;
    } else if (!precedingEntry.empty()) {
        SortedItem* latest = precedingEntry.front();
        for (SortedItem* other : precedingEntry)
            if (other->order > latest->order) latest = other;
        // Nothing has to come after the entry, so the place right behind the last of its
        // predecessors satisfies them all.
        order.InsertAfter(entry, latest);
    } else {
        order.PushBack(entry);
    }
    NumberPlaced(firstChanged, entry);

    // The relation is stored on the later entry of each pair; MoveBefore follows these links to
    // find what must move along.
    for (SortedItem* other : precedingEntry) entry->behind.push_back(other);
    for (SortedItem* other : precededByEntry) other->behind.push_back(entry);
}

bool IsoSorter2::AreasOf(int32_t left, int32_t right, const TRect<int>& bounds, int64_t* firstColumn,
                         int64_t* lastColumn, int64_t* firstRow, int64_t* lastRow)
{
    // Bounds meet when their row ranges, ends included, share a pixel row (whatever the sign of a height).
    const int64_t top = bounds.y;
    const int64_t bottom = top + bounds.height;
    *firstColumn = AreaOf(left, kAreaColumns);
    *lastColumn = AreaOf(right, kAreaColumns);
    *firstRow = AreaOf(std::min(top, bottom), kAreaRows);
    *lastRow = AreaOf(std::max(top, bottom), kAreaRows);
    // Half-columns 0 to 15 and rows 100 to 200 cover columns 0 and 1 and rows 0 and 1, which makes
    // 4 areas. A reversed span also answers false.
    return *lastColumn >= *firstColumn && (*lastColumn - *firstColumn + 1) * (*lastRow - *firstRow + 1) <= kMostAreas;
}

void IsoSorter2::FileByArea(SortedItem* entry)
{
    if (!entry->hasOutline) return;  // overlaps nothing
    int64_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    if (!AreasOf(entry->sortLeft, entry->sortRight, entry->bounds, &firstColumn, &lastColumn, &firstRow, &lastRow)) {
        // Kept in a list that each CollectNear checks in full, instead of being filed under a
        // great number of areas.
        mWideEntries.push_back(entry);
        return;
    }
    for (int64_t column = firstColumn; column <= lastColumn; ++column)
        for (int64_t row = firstRow; row <= lastRow; ++row) mAreas[AreaKey(column, row)].push_back(entry);
}

bool IsoSorter2::CollectNear(const SortedItem& entry, const TRect<int>& bounds)
{
    int64_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    // False means that mNear was not filled and the caller has to search the spans itself.
    if (!AreasOf(entry.sortLeft, entry.sortRight, bounds, &firstColumn, &lastColumn, &firstRow, &lastRow)) return false;
    mNear.clear();
    const auto take = [&](SortedItem* other) {
        if (SortedItem::Overlaps(*other, other->bounds, entry, bounds)) mNear.push_back(other);
    };
    for (int64_t column = firstColumn; column <= lastColumn; ++column)
        for (int64_t row = firstRow; row <= lastRow; ++row) {
            const auto area = mAreas.find(AreaKey(column, row));
            if (area != mAreas.end())
                for (SortedItem* other : area->second) take(other);
        }
    for (SortedItem* other : mWideEntries) take(other);
    // An entry filed under several areas is found several times. Sorting brings its copies
    // together for unique and gives the same sequence as a walk over the spans.
    std::sort(mNear.begin(), mNear.end(), SpanBefore);
    mNear.erase(std::unique(mNear.begin(), mNear.end()), mNear.end());
    return true;
}

// Numbers the entries from first to last, which stand next to each other: the moved ones followed
// by the new one. Between neighbours 100 and 200 a run of 3 gets the step 100 / 4 = 25 and so 125,
// 150 and 175.
void IsoSorter2::NumberPlaced(SortedItem* first, SortedItem* last)
{
    // Outside a batch the numbers are not spaced, so everything from the first changed entry on is
    // renumbered.
    if (mNumberStep == 0) {
        order.RenumberFrom(first);
        return;
    }
    int64_t run = 1;
    for (const SortedItem* entry = first; entry != last; entry = entry->next) ++run;
    const int64_t low = first->prev ? first->prev->order : 0;
    // One past the largest int32, as the upper limit is exclusive.
    const int64_t high = last->next ? last->next->order : int64_t{INT32_MAX} + 1;
    const int64_t step = std::min<int64_t>(mNumberStep, (high - low) / (run + 1));
    // The gap is used up, for example between 7 and 8. The run is already linked in place, so
    // spreading the whole order anew numbers it too.
    if (step < 1) {
        NumberSpread();
        return;
    }
    int64_t number = low;
    for (SortedItem* entry = first;; entry = entry->next) {
        number += step;
        entry->order = static_cast<int32_t>(number);
        if (entry == last) break;
    }
}

// Call it only while mNumberStep is set: the step was chosen so that the last number stays within
// int32.
void IsoSorter2::NumberSpread()
{
    int64_t number = 0;
    for (SortedItem* entry = order.first; entry; entry = entry->next) {
        number += mNumberStep;
        entry->order = static_cast<int32_t>(number);
    }
    mStale = nullptr;
}

// Moves the given entries that stand after place to just before it, along with everything that
// must precede them, directly or through others. Returns the first one moved, or null when nothing
// had to move.
SortedItem* IsoSorter2::MoveBefore(const AvArray<SortedItem*>& precede, SortedItem* place)
{
    mMoving.clear();
    mPending.clear();
    mSeen.clear();
    auto take = [&](SortedItem* candidate) {
        // Entries already before place can stay, and so can their predecessors. The set keeps one
        // reached by several paths from being moved twice, and ends the walk if relations form a
        // circle.
        if (candidate->order > place->order && mSeen.insert(candidate).second) mPending.push_back(candidate);
    };
    for (SortedItem* candidate : precede) take(candidate);
    while (!mPending.empty()) {
        SortedItem* next = mPending.back();
        mPending.pop_back();
        mMoving.push_back(next);
        for (SortedItem* ahead : next->behind) take(ahead);
    }
    // Sorted by their old numbers, so the moved entries keep their order among themselves.
    std::sort(mMoving.begin(), mMoving.end(),
              [](const SortedItem* a, const SortedItem* b) { return a->order < b->order; });
    for (SortedItem* entry : mMoving) {
        order.Unlink(entry);
        order.InsertBefore(entry, place);
    }
    return mMoving.empty() ? nullptr : mMoving.front();
}

// Fills target with copies of the entries whose items touch the view, and marks each item as on
// screen or not. The target should be empty, because its spans are appended without sorting.
void IsoSorter2::ExtractVisible(IsoSorter2* target, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const TRect<int> view(x, y, width, height);
    // The copies under their sources' numbers (which ascend along the order, with gaps after a removal).
    std::vector<SortedItem*> copyOf(order.last ? static_cast<size_t>(std::max(order.last->order, 0)) + 1 : 0);
    const auto copyOfNumber = [&copyOf](int32_t number) {
        return number >= 0 && static_cast<size_t>(number) < copyOf.size() ? copyOf[static_cast<size_t>(number)]
                                                                          : nullptr;
    };
    SortedItem* firstCopy = nullptr;
    for (SortedItem* source = order.first; source; source = source->next) {
        CoreItem& item = *source->item;
        if (!item.GetBoundsRect().Intersects(view)) {
            item.SetOnScreen(false, false);
            continue;
        }
        // The target owns the copy through its own list and deletes it when cleared.
        SortedItem* copy = new SortedItem();
        copy->CopyFrom(*source);
        target->all.push_back(copy);
        target->order.PushBack(copy);
        if (!firstCopy) firstCopy = copy;
        if (source->order >= 0 && static_cast<size_t>(source->order) < copyOf.size())
            copyOf[static_cast<size_t>(source->order)] = copy;
        item.SetOnScreen(true, false);
    }
    // The relations are carried over in a second pass, when all copies exist; those to entries
    // outside the view are dropped.
    for (SortedItem* source = order.first; source; source = source->next) {
        SortedItem* copy = copyOfNumber(source->order);
        if (!copy) continue;
        for (SortedItem* ahead : source->behind)
            if (SortedItem* aheadCopy = copyOfNumber(ahead->order)) copy->behind.push_back(aheadCopy);
    }
    // Walking the sorted spans appends the copies in ascending left order, as FirstSpanReaching
    // needs them.
    for (SortedItem* source : spans)
        if (SortedItem* copy = copyOfNumber(source->order)) {
            target->spans.push_back(copy);
            target->Track(copy);
        }
    // The copies get numbers of their own, without the places of the entries left out.
    target->order.Renumber();
    target->mStale = nullptr;
}

}  // namespace Sexy
