#pragma once
// The drawing order of a depth sorter: a doubly linked list threaded through the sorted entries' own
// `prev` and `next` links, with its first and last entries and its length. It links and unlinks
// entries; it never owns or deletes them.

#include <cstdint>

namespace Sexy {

class SortedItem;

class SortedItemList {
public:
    SortedItemList() = default;
    SortedItemList(const SortedItemList&) = delete;
    SortedItemList& operator=(const SortedItemList&) = delete;
    virtual ~SortedItemList() = default;

    void PushBack(SortedItem* entry);
    // Links the entry in immediately before `place`, which is in the list.
    void InsertBefore(SortedItem* entry, SortedItem* place);
    // Links the entry in immediately after `place`, which is in the list.
    void InsertAfter(SortedItem* entry, SortedItem* place);
    // Takes a linked entry out; its links are cleared.
    void Unlink(SortedItem* entry);
    // Numbers the entries 1, 2, 3, ... from the first.
    void Renumber();
    // Numbers the entries from `start` on, continuing from the number of the entry before it. The same
    // as Renumber when the entries before `start` are already numbered 1, 2, 3, ...
    void RenumberFrom(SortedItem* start);
    // Forgets every entry (the entries' links are left as they are).
    void Reset();

    SortedItem* first = nullptr;
    SortedItem* last = nullptr;
    int32_t count = 0;
};

}  // namespace Sexy
