#include "game/map/IsoSorter2.h"

#include "game/items/CoreItem.h"
#include "game/map/SortedItem.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Sexy {

IsoSorter2::IsoSorter2()
{
    all.reserve(512);
}

IsoSorter2::~IsoSorter2()
{
    Clear();
}

SortedItem* IsoSorter2::AddItem(const yasper::ptr<CoreItem>& item)
{
    SortedItem* entry = new SortedItem();
    entry->SetItem(item);
    all.push_back(entry);
    Insert(entry);
    return entry;
}

void IsoSorter2::RemoveItem(const yasper::ptr<CoreItem>& item)
{
    const CoreItem* raw = item.IsValid() ? item.GetRawPointer() : nullptr;
    SortedItem* found = order.first;
    while (found && found->item.GetRawPointer() != raw) found = found->next;
    if (!found) return;
    for (SortedItem* later = found->next; later; later = later->next) {
        const auto it = std::find(later->behind.begin(), later->behind.end(), found);
        if (it != later->behind.end()) later->behind.erase(it);
    }
    order.Unlink(found);
    const auto span = std::find(spans.begin(), spans.end(), found);
    if (span != spans.end()) spans.erase(span);
    const auto owned = std::find(all.begin(), all.end(), found);
    if (owned != all.end()) all.erase(owned);
    delete found;
    mNumbered = false;
}

void IsoSorter2::Clear()
{
    for (SortedItem* entry : all) delete entry;
    all.clear();
    spans.clear();
    order.Reset();
    mNumbered = true;
}

void IsoSorter2::Insert(SortedItem* entry)
{
    AvArray<SortedItem*>& precededByEntry = mPrecededByEntry;  // the entry is higher: it goes before these
    AvArray<SortedItem*>& precedingEntry = mPrecedingEntry;    // these are higher than the entry
    precededByEntry.clear();
    precedingEntry.clear();
    auto place = spans.end();
    for (auto it = spans.begin(); it != spans.end(); ++it) {
        SortedItem* other = *it;
        if (place == spans.end() && other->sortLeft > entry->sortLeft) place = it;
        if (other->sortLeft > entry->sortRight) break;
        if (other->sortRight < entry->sortLeft || !SortedItem::Overlaps(*other, *entry)) continue;
        if (SortedItem::IsHigherThan(*entry, *other))
            precededByEntry.push_back(other);
        else
            precedingEntry.push_back(other);
    }
    if (place == spans.end()) {
        place = spans.begin();
        while (place != spans.end() && (*place)->sortLeft <= entry->sortLeft) ++place;
    }
    spans.insert(place, entry);

    SortedItem* firstChanged = entry;
    if (!precededByEntry.empty()) {
        SortedItem* earliest = precededByEntry.front();
        for (SortedItem* other : precededByEntry)
            if (other->order < earliest->order) earliest = other;
        SortedItem* firstMoved = MoveBefore(precedingEntry, earliest);
        order.InsertBefore(entry, earliest);
        if (firstMoved) firstChanged = firstMoved;
    } else if (!precedingEntry.empty()) {
        SortedItem* latest = precedingEntry.front();
        for (SortedItem* other : precedingEntry)
            if (other->order > latest->order) latest = other;
        order.InsertAfter(entry, latest);
    } else {
        order.PushBack(entry);
    }
    if (mNumbered)
        order.RenumberFrom(firstChanged);
    else
        order.Renumber();
    mNumbered = true;

    for (SortedItem* other : precedingEntry) entry->behind.push_back(other);
    for (SortedItem* other : precededByEntry) other->behind.push_back(entry);
}

SortedItem* IsoSorter2::MoveBefore(const AvArray<SortedItem*>& precede, SortedItem* place)
{
    mMoving.clear();
    mPending.clear();
    std::unordered_set<SortedItem*> seen;
    auto take = [&](SortedItem* candidate) {
        if (candidate->order > place->order && seen.insert(candidate).second) mPending.push_back(candidate);
    };
    for (SortedItem* candidate : precede) take(candidate);
    while (!mPending.empty()) {
        SortedItem* next = mPending.back();
        mPending.pop_back();
        mMoving.push_back(next);
        for (SortedItem* ahead : next->behind) take(ahead);
    }
    std::sort(mMoving.begin(), mMoving.end(),
              [](const SortedItem* a, const SortedItem* b) { return a->order < b->order; });
    for (SortedItem* entry : mMoving) {
        order.Unlink(entry);
        order.InsertBefore(entry, place);
    }
    return mMoving.empty() ? nullptr : mMoving.front();
}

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
        SortedItem* copy = new SortedItem();
        copy->CopyFrom(*source);
        target->all.push_back(copy);
        target->order.PushBack(copy);
        if (!firstCopy) firstCopy = copy;
        if (source->order >= 0 && static_cast<size_t>(source->order) < copyOf.size())
            copyOf[static_cast<size_t>(source->order)] = copy;
        item.SetOnScreen(true, false);
    }
    for (SortedItem* source = order.first; source; source = source->next) {
        SortedItem* copy = copyOfNumber(source->order);
        if (!copy) continue;
        for (SortedItem* ahead : source->behind)
            if (SortedItem* aheadCopy = copyOfNumber(ahead->order)) copy->behind.push_back(aheadCopy);
    }
    for (SortedItem* source : spans)
        if (SortedItem* copy = copyOfNumber(source->order)) target->spans.push_back(copy);
    target->order.Renumber();
    target->mNumbered = true;
}

}  // namespace Sexy
