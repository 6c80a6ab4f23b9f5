#pragma once
// The numbers a writing container gives its objects: object address to id, and the objects in the order
// they were numbered.
//
// A large level's save numbers tens of thousands of objects and looks each one up again for every
// pointer to it, so the lookup is a flat open-addressing table (linear probing, at most half full)
// instead of a node per object. The numbering order is kept beside it: a container numbers its objects
// with rising ids, so that order is also id order, and the object table writes its bodies in it.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Sexy {

class ISerializeItem;

class SerializeIdMap {
public:
    using Entry = std::pair<ISerializeItem*, int>;

    // The id of the object, or 0 when it has none.
    int Find(const ISerializeItem* key) const
    {
        if (mEntries.empty()) return 0;
        for (size_t slot = SlotOf(key);; slot = (slot + 1) & mMask) {
            const Slot& s = mSlots[slot];
            if (s.key == key) return s.id;
            if (!s.key) return 0;
        }
    }

    // Numbers an object that has no id yet (the caller has checked with Find); ids are never 0.
    void Add(ISerializeItem* key, int id);

    // Room for `count` objects without the table growing.
    void Reserve(size_t count);

    size_t Count() const { return mEntries.size(); }
    // The objects in the order they were numbered.
    const Entry& At(size_t index) const { return mEntries[index]; }
    const std::vector<Entry>& Entries() const { return mEntries; }

private:
    struct Slot {
        const ISerializeItem* key;
        int id;
    };

    size_t SlotOf(const ISerializeItem* key) const
    {
        // Objects lie at least 8 bytes apart; Fibonacci hashing spreads the address's middle bits over
        // the top bits that pick the slot.
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) >> 3;
        return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> mShift) & mMask;
    }
    void Rehash(size_t slotCount);

    std::vector<Slot> mSlots;  // empty, or a power of two of slots; a null key is an empty slot
    size_t mMask = 0;
    unsigned mShift = 64;
    std::vector<Entry> mEntries;
};

}  // namespace Sexy
