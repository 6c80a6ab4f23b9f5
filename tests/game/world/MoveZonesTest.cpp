// Move zones: the watcher's saved list reads back in order with names and rectangles, an empty list
// round-trips, reading forgets the current zone, and a damaged count is refused.

#include "game/map/ZonesWatcher.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"

#include <gtest/gtest.h>

using namespace Sexy;

namespace {

std::vector<unsigned char> Write(ZonesWatcher& watcher)
{
    SerializeContainer writer;
    watcher.Serialize(&writer);
    return std::vector<unsigned char>(writer.GetBuffer().begin(), writer.GetBuffer().end());
}

// Reads the bytes into the watcher; the bytes left over afterwards.
int Read(ZonesWatcher& watcher, const std::vector<unsigned char>& bytes)
{
    SerializeContainer reader;
    reader.SetWriting(false);
    reader.SetReading(true);
    reader.GetBuffer().assign(bytes.begin(), bytes.end());
    watcher.Serialize(&reader);
    return reader.GetBytesLeft();
}

TEST(MoveZones, ZonesRoundTripInOrderAndReadingForgetsTheCurrentZone)
{
    ZonesWatcher saved;
    saved.zones.push_back(MoveZone("river", TRect<int>(10, 20, 30, 40)));
    saved.zones.push_back(MoveZone("forest", TRect<int>(-5, 0, 1, 1)));
    saved.zones.push_back(MoveZone("river", TRect<int>(700, 500, 100, 80)));
    saved.currentZone = &saved.zones[1];
    const std::vector<unsigned char> bytes = Write(saved);

    ZonesWatcher loaded;
    loaded.zones.push_back(MoveZone("old", TRect<int>(1, 2, 3, 4)));
    loaded.currentZone = &loaded.zones[0];
    EXPECT_EQ(Read(loaded, bytes), 0);
    ASSERT_EQ(loaded.zones.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.zones[i].name, saved.zones[i].name);
        EXPECT_EQ(loaded.zones[i].rect, saved.zones[i].rect);
    }
    // The old list is gone, so a current zone kept from before would point into freed memory.
    EXPECT_EQ(loaded.currentZone, nullptr);
}

TEST(MoveZones, EmptyListWritesCountZeroAndAnEmptyArray)
{
    ZonesWatcher empty;
    const std::vector<unsigned char> bytes = Write(empty);
    // The untagged count 0, then tag 11 and the array's own count 0.
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 11, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    ZonesWatcher loaded;
    loaded.zones.push_back(MoveZone("stale", TRect<int>(0, 0, 5, 5)));
    EXPECT_EQ(Read(loaded, bytes), 0);
    EXPECT_TRUE(loaded.zones.empty());
}

TEST(MoveZones, DamagedCountsAreRefused)
{
    ZonesWatcher saved;
    saved.zones.push_back(MoveZone("a", TRect<int>(1, 1, 2, 2)));
    std::vector<unsigned char> huge = Write(saved);
    huge[0] = 0xFF;
    huge[1] = 0xFF;
    huge[2] = 0xFF;
    huge[3] = 0x7F;  // far more zones than bytes
    ZonesWatcher loaded;
    EXPECT_THROW(Read(loaded, huge), SerializeError);
    EXPECT_TRUE(loaded.zones.empty());

    std::vector<unsigned char> mismatched = Write(saved);
    mismatched[5] = 2;  // the fixed array's own count disagrees with the first one
    EXPECT_THROW(Read(loaded, mismatched), SerializeError);
}

}  // namespace
