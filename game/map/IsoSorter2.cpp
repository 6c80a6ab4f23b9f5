#include "game/map/IsoSorter2.h"

#include "game/items/CoreItem.h"
#include "game/map/SortedItem.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Sexy {

namespace {

// The copies ExtractVisible made, under their sources' numbers, in ascending number.
using CopyIndex = std::vector<std::pair<int32_t, SortedItem*>>;

SortedItem* FindCopy(const CopyIndex& copies, int32_t number)
{
    const auto it = std::lower_bound(
        copies.begin(), copies.end(), number,
        [](const std::pair<int32_t, SortedItem*>& entry, int32_t value) { return entry.first < value; });
    return it != copies.end() && it->first == number ? it->second : nullptr;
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
}

void IsoSorter2::Clear()
{
    for (SortedItem* entry : all) delete entry;
    all.clear();
    spans.clear();
    order.Reset();
}

void IsoSorter2::Insert(SortedItem* entry)
{
    AvArray<SortedItem*> precededByEntry;  // the entry is higher than these: it goes before them
    AvArray<SortedItem*> precedingEntry;   // these are higher than the entry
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

    if (!precededByEntry.empty()) {
        SortedItem* earliest = precededByEntry.front();
        for (SortedItem* other : precededByEntry)
            if (other->order < earliest->order) earliest = other;
        MoveBefore(precedingEntry, earliest);
        order.InsertBefore(entry, earliest);
    } else if (!precedingEntry.empty()) {
        SortedItem* latest = precedingEntry.front();
        for (SortedItem* other : precedingEntry)
            if (other->order > latest->order) latest = other;
        order.InsertAfter(entry, latest);
    } else {
        order.PushBack(entry);
    }
    order.Renumber();

    for (SortedItem* other : precedingEntry) entry->behind.push_back(other);
    for (SortedItem* other : precededByEntry) other->behind.push_back(entry);
}

void IsoSorter2::MoveBefore(const AvArray<SortedItem*>& precede, SortedItem* place)
{
    std::vector<SortedItem*> moving;
    std::vector<SortedItem*> pending;
    std::unordered_set<SortedItem*> seen;
    auto take = [&](SortedItem* candidate) {
        if (candidate->order > place->order && seen.insert(candidate).second) pending.push_back(candidate);
    };
    for (SortedItem* candidate : precede) take(candidate);
    while (!pending.empty()) {
        SortedItem* next = pending.back();
        pending.pop_back();
        moving.push_back(next);
        for (SortedItem* ahead : next->behind) take(ahead);
    }
    std::sort(moving.begin(), moving.end(),
              [](const SortedItem* a, const SortedItem* b) { return a->order < b->order; });
    for (SortedItem* entry : moving) {
        order.Unlink(entry);
        order.InsertBefore(entry, place);
    }
}

void IsoSorter2::ExtractVisible(IsoSorter2* target, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const TRect<int> view(x, y, width, height);
    std::vector<std::pair<SortedItem*, SortedItem*>> copied;  // (source, copy) in order
    CopyIndex copies;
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
        copied.emplace_back(source, copy);
        copies.emplace_back(source->order, copy);
        item.SetOnScreen(true, false);
    }
    // Numbers ascend along the order, so the index is sorted; after a removal they may have gaps.
    for (const auto& pair : copied)
        for (SortedItem* ahead : pair.first->behind)
            if (SortedItem* aheadCopy = FindCopy(copies, ahead->order)) pair.second->behind.push_back(aheadCopy);
    for (SortedItem* source : spans)
        if (SortedItem* copy = FindCopy(copies, source->order)) target->spans.push_back(copy);
    target->order.Renumber();
}

}  // namespace Sexy
