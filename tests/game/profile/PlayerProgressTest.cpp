// The world's view of the player's progress: answers from the current stock, level info and profile,
// and empty answers between levels.

#include "game/profile/PlayerProgress.h"

#include "ProfileTestSupport.h"
#include "game/items/NRes.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"

#include <gtest/gtest.h>

using namespace Sexy;

namespace {

// Checks that the player's progress, asked through its world interface, follows whichever level
// info and statistics exist at the moment. The host supplies the game-mode folder and leaves other
// keys to its base. The test first asks with no level running, then creates both objects and
// changes them directly or through the interface, and releases them at the end.
class GameModeHost : public profiletest::FakeHost {
public:
    AvString GetUserInfo(const AvString& key) const override
    {
        return key == "game_mode_folder" ? AvString("campaign") : FakeHost::GetUserInfo(key);
    }
};

TEST(PlayerProgressTest, AnswersFromTheCurrentLevelAndEmptyBetweenLevels)
{
    GameModeHost host;
    PlayerProgress progress;
    IPlayerProgress* world = IPlayerProgress::Get();
    ASSERT_EQ(world, &progress);

    EXPECT_EQ(world->GetGameModeFolder(), "campaign");
    EXPECT_EQ(world->GetLevelValue("FREE_WATER"), 0);
    // With no level info this add is dropped: the sum further down is 2 + 3 = 5, not 7.
    world->AddLevelValue("FREE_WATER", 2);
    EXPECT_FALSE(world->GetStock().IsValid());
    EXPECT_EQ(world->GetTimeLeftRatio(), 0.0f);
    EXPECT_FALSE(world->HasInventoryItem("key"));
    EXPECT_FALSE(world->IsRelaxMode());

    yasper::ptr<UserLevelInfo> info = UserLevelInfo::Create();
    yasper::ptr<UserStat> stat = UserStat::Create();
    world->AddLevelValue("FREE_WATER", 2);
    world->AddLevelValue("FREE_WATER", 3);
    EXPECT_EQ(info->GetLevelValue("FREE_WATER"), 5);
    world->SetLevelValue("FREE_WATER", 1);
    EXPECT_EQ(world->GetLevelValue("FREE_WATER"), 1);
    stat->stock->SetValue("gold", 9);
    EXPECT_EQ(world->GetStock()->GetValue("gold"), 9);
    // The level's time has only just started, so the whole of it is left and the ratio is 1.
    stat->StartLevelTime(1000);
    EXPECT_EQ(world->GetTimeLeftRatio(), 1.0f);
    stat->relaxMode = true;
    EXPECT_TRUE(world->IsRelaxMode());
    InventoryItem::Params params;
    params["name"] = "key";
    params["count"] = "2";
    stat->inventory->AddItem(params);
    EXPECT_TRUE(world->HasInventoryItem("key"));
    EXPECT_EQ(world->GetInventoryItemCount("key"), 2);

    // The test's own pointers are let go first, so that none of them still holds an object when
    // the shared instances are released.
    stat = yasper::ptr<UserStat>();
    info = yasper::ptr<UserLevelInfo>();
    UserStat::ReleaseInstance();
    UserLevelInfo::ReleaseInstance();
}

}  // namespace
