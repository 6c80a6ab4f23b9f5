// The numbering map of writing containers: addresses laid out as allocators lay them out, found again
// with their ids, and absent ones reported as unnumbered.

#include "serialize/SerializeIdMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using Sexy::ISerializeItem;
using Sexy::SerializeIdMap;

namespace {

// Turns a chosen number into a key, so the tests control the spacing of addresses exactly and need
// no real objects.
ISerializeItem* Address(uint64_t value)
{
    // Never dereferenced: the map only compares and hashes addresses.
    return reinterpret_cast<ISerializeItem*>(static_cast<uintptr_t>(value));
}

}  // namespace

// Numbers the addresses of each layout from 1 upwards, then looks up both numbered and unnumbered
// ones. Ids start at 1 because Find returns 0 for an address without one.
TEST(SerializeIdMap, FindsEveryNumberedAddressWhateverTheLayout)
{
    struct Layout {
        const char* name;
        uint64_t first;
        uint64_t stride;  // 0: random addresses
        int count;
        size_t reserved;
    };
    // The aligned layouts have equal low bits: 12 zero bits for pages, 20 for megabytes, 32 for 4
    // GiB. A hash that used only those bits would put every key in one place. The last layout
    // reserves 100 and adds 10000, so the map must grow past its reservation.
    const std::vector<Layout> layouts = {
        {"one object", 0x1000, 16, 1, 0},
        {"small objects side by side", 0x55550000, 48, 40000, 0},
        {"page-aligned blocks", 0x7f0000000000, 4096, 5000, 0},
        {"megabyte-aligned blocks", 0x7f0000000000, 1 << 20, 3000, 0},
        {"4 GiB apart", 0x100000000, uint64_t{1} << 32, 2000, 0},
        {"random, reserved beforehand", 0, 0, 30000, 30000},
        {"reserved for fewer than come", 0x60000000, 24, 10000, 100},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // The fixed seed gives the same addresses in every run.
        std::mt19937_64 random(7);
        std::vector<ISerializeItem*> keys;
        // Setting bit 3 and clearing the lower three makes a random address nonzero and a multiple
        // of 8; 0 becomes 8, for instance.
        for (int i = 0; i < layout.count; ++i)
            keys.push_back(Address(layout.stride ? layout.first + layout.stride * static_cast<uint64_t>(i)
                                                 : (random() | 8) & ~uint64_t{7}));
        SerializeIdMap map;
        map.Reserve(layout.reserved);
        for (size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(map.Find(keys[i]), 0) << i;
            map.Add(keys[i], static_cast<int>(i) + 1);
        }
        ASSERT_EQ(map.Count(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(map.Find(keys[i]), static_cast<int>(i) + 1) << i;
            ASSERT_EQ(map.At(i).first, keys[i]) << "numbering order";
            ASSERT_EQ(map.At(i).second, static_cast<int>(i) + 1);
        }
        // Addresses between and beyond the numbered ones have no id.
        const uint64_t base = reinterpret_cast<uintptr_t>(keys.front());
        // A probe may hit a numbered address, hence the search first: with blocks 4 GiB apart,
        // base plus 2^40 is the key at index 256.
        for (uint64_t probe : {base + 8, base - 8, base + (uint64_t{1} << 40), uint64_t{8}})
            if (std::find(keys.begin(), keys.end(), Address(probe)) == keys.end())
                EXPECT_EQ(map.Find(Address(probe)), 0) << probe;
    }
    // Looking up must also work before anything was reserved or added.
    EXPECT_EQ(SerializeIdMap().Find(Address(0x1000)), 0) << "an empty map";
}
