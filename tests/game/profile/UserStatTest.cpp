// The player stock: reservations and their release, the food fold, the order of the change notices,
// the level timer in its timed, untimed and bonus-time forms, letters, level records, and the whole
// object read back from a saved game.

#include "game/profile/UserStat.h"

#include "ProfileTestSupport.h"
#include "engine/TestFiles.h"
#include "game/profile/UserLevelInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Sexy;
using Log = std::vector<std::string>;

namespace {

yasper::ptr<NRes> Bag(const std::map<std::string, int>& amounts)
{
    yasper::ptr<NRes> bag(new NRes());
    for (const auto& entry : amounts) bag->SetValue(entry.first, entry.second);
    return bag;
}

class UserStatTest : public profiletest::PlayerStatTest {};

TEST_F(UserStatTest, ReserveUndoRestoresAndASecondUndoKeepsTheStock)
{
    enginetest::LogCapture log;
    // Reserving is not capped by the stock: taking 10 boards from 3 leaves -7, and the undo adds
    // the 10 back.
    stat->stock->SetValue("boards", 3);
    stat->Reserve(Bag({{"boards", 10}}));
    EXPECT_EQ(stat->GetResValue("boards"), -7);
    stat->UndoReserve();
    EXPECT_EQ(stat->GetResValue("boards"), 3);
    EXPECT_FALSE(stat->reserved.IsValid());
    EXPECT_FALSE(stat->reserveBackup.IsValid());

    stat->UndoReserve();
    EXPECT_EQ(stat->GetResValue("boards"), 3);
    EXPECT_TRUE(log.contains("UserStat::UndoReserve Resource was not reserved"));
    stat->ApplyReserve();
    EXPECT_TRUE(log.contains("UserStat::ApplyReserve Resource was not reserved"));
}

TEST_F(UserStatTest, ASecondReservationReplacesTheFirstAndGivesItsAmountsBack)
{
    // A well picked in the shop, then a quarry from the shop opened again in build mode, then build mode
    // left: the stock is whole again.
    stat->stock->SetValue("boards", 60);
    stat->stock->SetValue("coins", 5);
    stat->Reserve(Bag({{"boards", 10}, {"coins", 5}}));
    EXPECT_EQ(stat->GetResWithoutReserve()->GetValue("boards"), 60);
    stat->AddResValue("boards", 5);
    // Boards stand at 60 - 10 + 5 = 55. The new reservation first returns the old 10 boards and 5
    // coins, giving 65 and 5, then takes 25 boards, leaving 40.
    stat->Reserve(Bag({{"boards", 25}}));
    EXPECT_EQ(stat->GetResValue("boards"), 40);
    EXPECT_EQ(stat->GetResValue("coins"), 5);
    stat->UndoReserve();
    EXPECT_EQ(stat->GetResValue("boards"), 65);
    EXPECT_EQ(stat->GetResValue("coins"), 5);
    EXPECT_EQ(stat->GetResWithoutReserve()->GetValue("boards"), 65);
}

// A price of several kinds (the house's repair: boards and bricks) is taken whole at once, by either
// way of paying: straight from the stock, or reserved by the shop and then applied.
TEST_F(UserStatTest, APriceOfSeveralKindsIsTakenWholeAtOnce)
{
    // One bag serves both passes, so neither way of paying may change it: a price emptied by
    // SubRes would make the second pass take nothing.
    const yasper::ptr<NRes> price = Bag({{"boards", 20}, {"bricks", 5}});
    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "reserved" : "taken");
        stat->stock->SetValue("boards", 35);
        stat->stock->SetValue("bricks", 10);
        if (reserved) {
            stat->Reserve(price);
            stat->ApplyReserve();
        } else {
            stat->SubRes(price);
        }
        EXPECT_EQ(stat->GetResValue("boards"), 15);
        EXPECT_EQ(stat->GetResValue("bricks"), 5);
        EXPECT_EQ(stat->GetCurrentRes()->GetValue("bricks"), 5) << "the stock the counters read";
    }
}

TEST_F(UserStatTest, ApplyKeepsTheCostAndAnUndoAfterItChangesNothing)
{
    stat->stock->SetValue("coins", 8);
    stat->Reserve(Bag({{"coins", 5}}));
    stat->ApplyReserve();
    // The stock goes 8 - 5 + 1 = 4. ApplyReserve ended the reservation, so the undo has nothing to
    // give back; 9 would mean the paid cost was returned.
    stat->AddResValue("coins", 1);
    stat->UndoReserve();
    EXPECT_EQ(stat->GetResValue("coins"), 4);
}

TEST_F(UserStatTest, UndoKeepsGainsMadeAfterTheReservation)
{
    stat->stock->SetValue("boards", 10);
    stat->Reserve(Bag({{"boards", 4}}));
    stat->AddRes(Bag({{"coins", 5}}));
    // Boards go 10 - 4 - 1 = 5, and the undo adds the reserved 4 to make 9. Copying reserveBackup
    // over the stock instead would bring back 10 boards and lose the 5 coins.
    stat->SubResValue("boards", 1);
    stat->UndoReserve();
    EXPECT_EQ(stat->GetResValue("coins"), 5);
    EXPECT_EQ(stat->GetResValue("boards"), 9);
}

TEST_F(UserStatTest, FoodKindsFoldIntoFoodOnAddOnly)
{
    stat->stock->SetValue("food", 1);
    // One unit of either kind makes one food: 1 + 2 + 1 = 4.
    stat->AddRes(Bag({{"_berries", 2}, {"_bread", 1}}));
    EXPECT_EQ(stat->GetResValue("food"), 4);
    EXPECT_EQ(stat->GetResValue("_berries"), 0);
    EXPECT_EQ(stat->GetResValue("_bread"), 0);
    stat->AddResValue("_fish_sm", 3);
    EXPECT_EQ(stat->GetResValue("food"), 7);
    // Taking away does not fold: _berries falls to -2 while food stays at 7, so a price to be paid
    // from food has to name food.
    stat->SubRes(Bag({{"_berries", 2}}));
    EXPECT_EQ(stat->GetResValue("_berries"), -2);
    EXPECT_EQ(stat->GetResValue("food"), 7);
}

TEST_F(UserStatTest, NoticeOrderWithAndWithoutABoard)
{
    stat->AddResValue("gem_green", 1);
    EXPECT_EQ(host.Drain(),
              (Log{"board:gems_changed", "board:resources_changed", "bonus", "global:resources_changed"}));
    stat->SubResValue("gem_green", 1);
    EXPECT_EQ(host.Drain(), (Log{"board:resources_changed", "bonus", "global:resources_changed"}));
    // A gem kind with amount 0 is no gain, so the board gets no gem notice, and a bag of two kinds
    // sends one round of notices.
    stat->AddRes(Bag({{"gem_red", 0}, {"boards", 1}}));
    EXPECT_EQ(host.Drain(), (Log{"board:resources_changed", "bonus", "global:resources_changed"}));

    // Without a board only the global event goes, and nothing fails.
    host.board = false;
    stat->BeginLevelStat(1, 2);
    stat->AppendGem("gem_red");
    stat->AddResValue("gem_red", 1);
    EXPECT_EQ(host.Drain(), (Log{"global:resources_changed"}));
    EXPECT_EQ(stat->currentLevelStat->gems.Count(), 1);
}

TEST_F(UserStatTest, TimedLevelRefillsThenCountsDownAndRunsOutOnce)
{
    enginetest::LogCapture log;
    stat->stock->SetValue("boards", 6);
    // The bar first fills in 100 updates of 120000 / 100 = 1200 each. Until it is full the ratio
    // reads 1.0 and no elapsed time is counted.
    stat->StartLevelTime(120000);
    for (int step = 1; step <= 100; ++step) {
        EXPECT_EQ(stat->GetTimeLeftRatio(), 1.0f);
        stat->UpdateTime();
        ASSERT_EQ(stat->timeLeft, 1200 * step);
    }
    EXPECT_FALSE(stat->timeRefilling);
    EXPECT_EQ(stat->timeElapsed, 0);
    // Each update takes 10 off, so 12000 of them reach exactly 0, which still counts as in time.
    // The level runs out on the next one, at -10.
    for (int step = 1; step <= 12000; ++step) stat->UpdateTime();
    EXPECT_EQ(stat->timeLeft, 0);
    EXPECT_FALSE(stat->timeOver);
    EXPECT_FLOAT_EQ(stat->GetTimeElapsedRatio(), 1.0f);
    stat->UpdateTime();
    EXPECT_EQ(stat->timeLeft, -10);
    EXPECT_TRUE(stat->timeOver);
    EXPECT_TRUE(stat->timeRanOut);
    EXPECT_EQ(info->GetLevelValue("expert_boards"), 6);
    // The snapshot of 6 boards was written when time ran out. Changing the stock shows that later
    // updates do not write it again.
    stat->stock->SetValue("boards", 1);
    for (int step = 0; step < 5; ++step) stat->UpdateTime();
    EXPECT_EQ(stat->timeLeft, -10);
    EXPECT_EQ(info->GetLevelValue("expert_boards"), 6);
    const std::string text = log.text();
    // Equal positions mean at most one such line. An absent line would give npos twice and also
    // compare equal, so the next check is needed.
    EXPECT_EQ(text.find("__TIME IS UP!__"), text.rfind("__TIME IS UP!__"));
    EXPECT_NE(text.find("__TIME IS UP!__"), std::string::npos);
    int timeUps = 0;
    for (const std::string& line : host.Drain()) timeUps += line == "time_up";
    EXPECT_EQ(timeUps, 1);
}

TEST_F(UserStatTest, UntimedLevelsTakeTheExpertSnapshotAtTheNormTime)
{
    struct Case {
        const char* what;
        bool relax;
        int episode;
        int level;
    };
    const Case cases[] = {{"relax", true, 2, 3}, {"first level", false, 1, 1}, {"level zero episode", false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An expert_gold of 4 left by the case before would let the last check pass even if this
        // one wrote nothing.
        info->Reset();
        stat->ResetForLevel();
        stat->relaxMode = c.relax;
        host.episode = c.episode;
        host.level = c.level;
        stat->stock->SetValue("gold", 4);
        // Without a countdown the 50 is only the norm time: levelTime stays 0 and both ratios give
        // 0 instead of dividing by it.
        stat->StartLevelTime(50);
        EXPECT_EQ(stat->levelTime, 0);
        EXPECT_EQ(stat->GetTimeLeftRatio(), 0.0f);
        EXPECT_EQ(stat->GetTimeElapsedRatio(), 0.0f);
        stat->UpdateTime();  // the refill ends at once
        // Four updates of 10 reach 40 and the fifth reaches 50. Equalling the norm is enough,
        // whereas the countdown has to pass below zero.
        for (int i = 0; i < 4; ++i) stat->UpdateTime();
        EXPECT_FALSE(stat->timeOver);
        stat->UpdateTime();
        EXPECT_TRUE(stat->timeOver);
        EXPECT_FALSE(stat->timeRanOut);
        EXPECT_EQ(info->GetLevelValue("expert_gold"), 4);
    }
}

TEST_F(UserStatTest, BonusTimeStopsAndPausedGameSkipsTheClock)
{
    stat->StartLevelTime(1000);
    for (int i = 0; i < 100; ++i) stat->UpdateTime();
    info->SetLevelValue("BONUS_TIME", 1);
    stat->UpdateTime();
    // Bonus time holds timeLeft while elapsed time goes on, so the two no longer add up to
    // levelTime.
    EXPECT_EQ(stat->timeLeft, 1000);
    EXPECT_EQ(stat->timeElapsed, 10);
    host.running = false;
    stat->UpdateTime();
    EXPECT_EQ(stat->timeElapsed, 10);
    host.running = true;
    info->SetLevelValue("BONUS_TIME", 0);
    stat->UpdateTime();
    EXPECT_EQ(stat->timeLeft, 990);
}

TEST_F(UserStatTest, FifteenthLetterPushesOutTheFirst)
{
    // Uids run from 0 to 14 and 14 letters are kept, so the last one pushes out uid 0. That letter
    // was unread and leaves the unread count too, hence 14 and not 15.
    for (int i = 0; i < 15; ++i) {
        yasper::ptr<LetterItem> letter(new LetterItem());
        letter->uid = std::to_string(i);
        stat->AppendLetter(letter);
    }
    EXPECT_EQ(stat->letters.Count(), 14);
    EXPECT_EQ(stat->letters[0]->uid, "1");
    EXPECT_EQ(stat->unreadLetters, 14);
    stat->ResetLettersUnread();
    EXPECT_EQ(stat->unreadLetters, 0);
    EXPECT_FALSE(stat->letters[5]->unread);
}

TEST_F(UserStatTest, LevelRecords)
{
    ASSERT_EQ(stat->levelStats.Count(), 12);
    EXPECT_EQ(stat->levelStats[11]->episode, 2);
    EXPECT_EQ(stat->levelStats[11]->level, 6);

    stat->AppendGem("gem_red");  // no current record: nothing
    stat->BeginLevelStat(1, 2);
    stat->AppendGem("gem_red");
    stat->AppendGem("gem_blue");
    AvArray<AvString> gems;
    // Gems of the level still open are included, before ApplyLevelStat stores its record.
    stat->GetAllGems(gems);
    EXPECT_EQ(gems, (AvArray<AvString>(std::vector<AvString>{"gem_red", "gem_blue"})));
    stat->ApplyLevelStat();
    EXPECT_FALSE(stat->currentLevelStat.IsValid());
    EXPECT_EQ(stat->levelStats[2]->gems.Count(), 2);

    // The list ends at 2_6, with no place for 3_1. Applying still closes the current record, but
    // its gem is dropped and the total stays at two.
    stat->BeginLevelStat(3, 1);
    stat->AppendGem("gem_green");
    stat->ApplyLevelStat();
    EXPECT_FALSE(stat->currentLevelStat.IsValid());
    gems.Clear();
    stat->GetAllGems(gems);
    EXPECT_EQ(gems.Count(), 2);
}

TEST_F(UserStatTest, DebugTextListsAllSeventeenResources)
{
    stat->stock->SetValue("coins", -3);
    const std::u16string text = stat->GetDebugText();
    EXPECT_EQ(text.substr(0, 28), u"food: 0\nboards: 0\nbricks: 0\n");
    EXPECT_NE(text.find(u"coins: -3\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"_fish_sm: 0\n"), std::u16string::npos);
}

TEST_F(UserStatTest, SavedStockReadsBackInPlace)
{
    stat->stock->SetValue("boards", 5);
    // This leaves 3 boards, 2 reserved and a backup of 5. All three must survive a save for a
    // later undo or apply to work.
    stat->Reserve(Bag({{"boards", 2}}));
    stat->StartLevelTime(3000);
    // One refill step of 3000 / 100 = 30 puts the save in the middle of the refill.
    stat->UpdateTime();
    stat->needGold = 40;
    stat->BeginLevelStat(2, 4);
    stat->AppendGem("gem_blue");
    InventoryItem::Params params;
    params["name"] = "key";
    params["image"] = "IMG_KEY";
    params["frame"] = "2";
    stat->inventory->AddItem(params);
    yasper::ptr<LetterItem> letter(new LetterItem());
    letter->text = "hello";
    letter->uid = "L1";
    letter->location = 3;
    stat->AppendLetter(letter);
    stat->levelStats[1]->gems.Add("gem_red");

    // The lambda reads the fixture's stat and info when it runs, so once they point at the loaded
    // objects it writes those. The load must read info and stat in this same order.
    const auto writeBoth = [&](SerializeContainer& c) {
        info->Serialize(&c);
        stat->Serialize(&c);
    };
    const AvArray<unsigned char> bytes = profiletest::SaveGame(writeBoth);

    yasper::ptr<UserLevelInfo> info2 = UserLevelInfo::Create();
    yasper::ptr<UserStat> loaded = UserStat::Create();
    profiletest::LoadGame(bytes, [&](SerializeContainer& c) {
        info2->Serialize(&c);
        loaded->Serialize(&c);
    });
    EXPECT_EQ(loaded->GetResValue("boards"), 3);
    EXPECT_EQ(loaded->reserved->GetValue("boards"), 2);
    EXPECT_EQ(loaded->reserveBackup->GetValue("boards"), 5);
    EXPECT_EQ(loaded->levelTime, 3000);
    EXPECT_EQ(loaded->timeLeft, 30);
    EXPECT_TRUE(loaded->timeRefilling);
    EXPECT_EQ(loaded->needGold, 40);
    EXPECT_EQ(loaded->currentLevelStat->episode, 2);
    EXPECT_EQ(loaded->currentLevelStat->gems.Count(), 1);
    EXPECT_EQ(loaded->inventory->GetItemCount("key"), 1);
    EXPECT_EQ(loaded->inventory->GetItem(0)->frame, 2);
    ASSERT_EQ(loaded->letters.Count(), 1);
    EXPECT_EQ(loaded->letters[0]->uid, "L1");
    EXPECT_EQ(loaded->letters[0]->location, 3);
    EXPECT_EQ(loaded->unreadLetters, 1);
    ASSERT_EQ(loaded->levelStats.Count(), 12);
    EXPECT_EQ(loaded->levelStats[1]->gems.Count(), 1);

    // The object table is ordered by address, so compare sizes and the main stream of a second save.
    stat = loaded;
    info = info2;
    const AvArray<unsigned char> again = profiletest::SaveGame(writeBoth);
    EXPECT_EQ(again.size(), bytes.size());
    // A saved value that the load dropped or changed would make the second stream differ, even one
    // with no check of its own above.
    EXPECT_EQ(profiletest::MainStream(again), profiletest::MainStream(bytes));
}

}  // namespace
