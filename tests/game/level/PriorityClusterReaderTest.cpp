// The level settings reader filling real build-priority clusters: the main location's rules queued and
// restored from the level info, and a sublevel taking over what the main location unlocked.

#include "game/level/PriorityCluster.h"

#include "core/SuperFastHash.h"
#include "game/draw/DrawTestSupport.h"
#include "game/map/LevelsReader.h"
#include "game/profile/UserLevelInfo.h"
#include "game/world/LevelReaderSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Sexy::PriorityCluster;

// The reader's test board, handing out real clusters without an owner.
class ClusterBoard : public worldtest::ReaderBoard {
public:
    // Makes the cluster on the first request for an index and returns the same one afterwards, so
    // the test can look up through real what the reader filled. The null owner means no manager
    // stands behind these clusters.
    Sexy::IPriorityCluster* GetPriorityCluster(int32_t index) override
    {
        // The slot is a reference into the map: operator[] inserts an empty pointer for a new
        // index, and the reset below stores the cluster there.
        std::unique_ptr<PriorityCluster>& slot = real[index];
        if (!slot) slot.reset(new PriorityCluster(nullptr, index));
        return slot.get();
    }
    std::map<int32_t, std::unique_ptr<PriorityCluster>> real;
};

std::vector<std::string> QueueNames(const PriorityCluster& cluster)
{
    std::vector<std::string> names;
    for (const auto& entry : cluster.GetQueue()) names.push_back(entry->name.c_str());
    return names;
}

TEST(PriorityClusterReader, TheSettingsFillQueueRestoreAndInherit)
{
    worldtest::LevelFolder folder;
    // The priorities queue farm (1), mill (2) and barn (3); well names none and is expected
    // outside the queue.
    folder.write("level_settings1_1.xml", R"(<root><level><buildings>
        <item name="mill" max_variant="level_1" is_buildable="1" can_build="1" priority="2"/>
        <item name="farm" max_variant="level_2" is_buildable="1" can_build="0" priority="1"/>
        <item name="well" max_variant="level_1" is_buildable="1" can_build="0" is_visible="0"/>
        <item name="barn" max_variant="level_1" is_buildable="1" can_build="1" priority="3"
              complete_event="barn_done" remove_on="flood" skip_suspend="1"/>
      </buildings></level></root>)");
    folder.write("level_settings1_1_1.xml", R"(<root><level><buildings>
        <item name="farm" max_variant="level_1" is_buildable="1" can_build="0"/>
        <item name="well" max_variant="level_1" is_buildable="0" can_build="0"/>
      </buildings></level></root>)");
    yasper::ptr<Sexy::UserLevelInfo> info = Sexy::UserLevelInfo::Create();
    // Set before the reads, which restore from it. The record equals farm's max_variant, so farm
    // counts as fully repaired: it leaves the queue and gets can_build although the file says 0.
    // The counter 2 becomes mill's placedCount.
    info->buildingRecords["farm"] = "level_2";
    info->levelCounters["mill"] = 2;

    drawtest::FakeImageHost images;
    ClusterBoard board;
    Sexy::LevelsReader reader;
    // The main location goes first: the sublevel's read takes permissions from the cluster filled
    // here.
    ASSERT_TRUE(reader.Read(&board, 1, 1, 0, folder.MapPath()));
    ASSERT_TRUE(reader.Read(&board, 1, 1, 1, folder.MapPath()));

    const PriorityCluster& main = *board.real[0];
    EXPECT_EQ(main.GetEntries().size(), 4u);
    EXPECT_EQ(QueueNames(main), (std::vector<std::string>{"mill", "barn"})) << "the repaired farm left the queue";
    EXPECT_TRUE(main.GetInfo("farm")->can_build) << "repaired to its highest variant";
    EXPECT_EQ(main.GetInfo("mill")->placedCount, 2);
    EXPECT_EQ(main.GetInfo("barn")->nameHash, Sexy::SuperFastHash("barn", 4));
    EXPECT_TRUE(main.GetInfo("barn")->skip_suspend);
    EXPECT_FALSE(main.GetInfo("well")->is_visible);
    EXPECT_TRUE(main.IsReady());

    // The sublevel takes over the farm's permission; its well is not buildable there and stays locked.
    const PriorityCluster& sub = *board.real[1];
    // Both files give farm can_build 0; the permission comes from the repair in the main location.
    EXPECT_TRUE(sub.GetInfo("farm")->can_build);
    EXPECT_FALSE(sub.GetInfo("well")->can_build);
    // Taking over adds no entries, so a building that only the main file declares stays unknown
    // here.
    EXPECT_FALSE(sub.HasInfo("mill"));
    Sexy::UserLevelInfo::ReleaseInstance();
}

}  // namespace
