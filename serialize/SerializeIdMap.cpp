/*
 * Add and Reserve both grow the table through Rehash, which refills the slots from mEntries alone.
 * An object must therefore be in both places, or the next growth loses it.
 */
#include "serialize/SerializeIdMap.h"

namespace Sexy {

namespace {

constexpr size_t kFirstSlotCount = 64;

}  // namespace

void SerializeIdMap::Add(ISerializeItem* key, int id)
{
    // At most half full: probes stay short even where addresses cluster.
    if ((mEntries.size() + 1) * 2 > mSlots.size()) Rehash(mSlots.empty() ? kFirstSlotCount : mSlots.size() * 2);
    // Hashed only after a possible Rehash, which changes mShift and mMask.
    size_t slot = SlotOf(key);
    while (mSlots[slot].key) slot = (slot + 1) & mMask;
    mSlots[slot] = Slot{key, id};
    mEntries.emplace_back(key, id);
}

void SerializeIdMap::Reserve(size_t count)
{
    mEntries.reserve(count);
    size_t slots = kFirstSlotCount;
    while (slots < count * 2) slots *= 2;
    if (slots > mSlots.size()) Rehash(slots);
}

void SerializeIdMap::Rehash(size_t slotCount)
{
    mSlots.assign(slotCount, Slot{nullptr, 0});
    mMask = slotCount - 1;
    // Ends at 64 minus log2 of slotCount, a power of two: 64 slots give 58, 128 give 57.
    mShift = 64;
    for (size_t n = slotCount; n > 1; n >>= 1) --mShift;
    for (const Entry& entry : mEntries) {
        size_t slot = SlotOf(entry.first);
        while (mSlots[slot].key) slot = (slot + 1) & mMask;
        mSlots[slot] = Slot{entry.first, entry.second};
    }
}

}  // namespace Sexy
