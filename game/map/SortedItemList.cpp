/*
 * Splices entries into and out of the list by rewriting their own links, so linking and unlinking
 * cost the same at any length while numbering walks the entries. The linking methods leave `order`
 * alone, so the numbers are stale after a change until one of the renumbering methods runs.
 */
#include "game/map/SortedItemList.h"

#include "game/map/SortedItem.h"

namespace Sexy {

// The entry's old links are overwritten, so it must not be linked in a list already.
void SortedItemList::PushBack(SortedItem* entry)
{
    entry->prev = last;
    entry->next = nullptr;
    if (last)
        last->next = entry;
    else
        first = entry;
    last = entry;
    ++count;
}

void SortedItemList::InsertBefore(SortedItem* entry, SortedItem* place)
{
    entry->next = place;
    entry->prev = place->prev;
    if (place->prev)
        place->prev->next = entry;
    else
        first = entry;
    place->prev = entry;
    ++count;
}

void SortedItemList::InsertAfter(SortedItem* entry, SortedItem* place)
{
    if (place == last) {
        PushBack(entry);
        return;
    }
    // `place` is not the last entry here, so its `next` is non-null.
    InsertBefore(entry, place->next);
}

void SortedItemList::Unlink(SortedItem* entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        first = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        last = entry->prev;
    entry->prev = nullptr;
    entry->next = nullptr;
    --count;
}

void SortedItemList::Renumber()
{
    int32_t number = 0;
    for (SortedItem* entry = first; entry; entry = entry->next) entry->order = ++number;
}

void SortedItemList::RenumberFrom(SortedItem* start)
{
    // Numbering resumes after the previous entry: behind one numbered 4, `start` gets 5; as the
    // first entry it gets 1.
    int32_t number = start->prev ? start->prev->order : 0;
    for (SortedItem* entry = start; entry; entry = entry->next) entry->order = ++number;
}

void SortedItemList::Reset()
{
    first = nullptr;
    last = nullptr;
    count = 0;
}

}  // namespace Sexy
