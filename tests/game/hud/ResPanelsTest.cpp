/*
 * Drives the resource counters of the HUD with a real stock behind them and checks what they
 * display. A test writes an amount into the stock, ticks the panel so that it notices the change,
 * then reads back its slide state, text and flags. The panels are never handed the stock, they are
 * only given a resource name, so a Stock object has to exist before they are ticked and is
 * declared ahead of them. Saving and loading goes through a second panel that takes over the state
 * of the first, and drawing is checked by counting image calls.
 */
#include "HudSupport.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "game/hud/ResPanels.h"
#include "game/items/NRes.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using hudtest::Narrow;
using hudtest::Ticks;

using Sexy::GoldBar;
using Sexy::ResFoodSubSlide;
using Sexy::ResSlide;
using Sexy::ResSubSlide;

// The player's stock and level info, and an events manager that records the global events.
class Stock {
public:
    Stock()
    {
        // The pointer is not kept because the manager is reachable as a singleton: PendingEvents
        // finds it through Instance() and the destructor gives it up through Release().
        new Sexy::EventsManager();
        stat = Sexy::UserStat::Create();
        info = Sexy::UserLevelInfo::Create();
    }
    // Releases the singletons in the reverse order of their creation. The members are destroyed
    // after this body, installed last of all, so the host it holds is still there while stat and
    // info go.
    ~Stock()
    {
        Sexy::UserLevelInfo::ReleaseInstance();
        Sexy::UserStat::ReleaseInstance();
        Sexy::EventsManager::Release();
    }
    // Writes the stock and nothing else. A panel takes the new amount up when it is next ticked,
    // so a check on its text needs a tick in between.
    void Set(const char* name, int value) { stat->stock->SetValue(name, value); }
    // Counts the events of the whole manager, not of one panel, so an exact number can be expected
    // only where a single panel is at work.
    int PendingEvents() { return Sexy::EventsManager::Instance()->GetPendingCount(); }

    hudtest::Installed installed;
    yasper::ptr<Sexy::UserStat> stat;
    yasper::ptr<Sexy::UserLevelInfo> info;
};

std::string StateOf(const Sexy::SlideWidget& panel)
{
    return panel.GetState().c_str();
}

TEST(ResPanelsTest, AResourcePanelSlidesInOnItsFirstChangeAndStays)
{
    Stock stock;
    ResSlide food("res_food");
    food.Resize(0, 0, 100, 40);
    food.InitSlide(10, 10, Sexy::SLIDE_DOWN, 100, "quart", "out");
    food.BindResName("food");
    EXPECT_FALSE(food.HasContent());
    Ticks(food, 5);
    EXPECT_EQ(StateOf(food), "hidden") << "no food, no panel";

    stock.Set("food", 5);
    // One tick to notice the amount and one to apply the queued show event, since the state
    // machine handles an event on the tick after it was sent.
    Ticks(food, 2);
    EXPECT_EQ(StateOf(food), "showing");
    EXPECT_EQ(Narrow(food.GetText()), "5");
    EXPECT_TRUE(food.GetReshowOnLoad());
    EXPECT_FALSE(food.ShowsRawImage());

    stock.Set("_fish", 1);
    Ticks(food, 1);
    EXPECT_TRUE(food.ShowsRawImage()) << "a raw material of food is held";

    stock.Set("food", 0);
    // Both "hidden" and "hiding" are ruled out below, so a slide-out would be caught whether it
    // was still running or already over.
    Ticks(food, 30);
    EXPECT_EQ(Narrow(food.GetText()), "0");
    EXPECT_NE(StateOf(food), "hidden") << "it never hides itself";
    EXPECT_NE(StateOf(food), "hiding");

    // From here the stock holds 9 while the text stays at the last amount it counted, 0.
    food.countingEnabled = false;
    stock.Set("food", 9);
    Ticks(food, 2);
    EXPECT_EQ(Narrow(food.GetText()), "0") << "counting switched off";
}

// Build mode sets the building's price aside at once: the counters that pay it say so until the
// building is placed (the price spent) or the placing is cancelled (the amounts back).
TEST(ResPanelsTest, ACounterShowsWhileItsAmountIsSetAsideForABuilding)
{
    Stock stock;
    ResSlide boards("res_boards");
    ResSlide food("res_food");
    boards.BindResName("boards");
    food.BindResName("food");
    // Food is held but missing from the price, so its counter proves that the flag depends on the
    // price and not on merely having an amount.
    stock.Set("food", 40);
    yasper::ptr<Sexy::NRes> price(new Sexy::NRes());
    price->SetValue("boards", 20);
    // The order of the two ends matters: the check after the loop expects 30, which holds only if
    // the last round was the cancelled one.
    for (const char* end : {"placed", "cancelled"}) {
        SCOPED_TRACE(end);
        // Starts each round from 30 again, because the placed round really spends its 20 and
        // leaves 10.
        stock.Set("boards", 30);
        stock.stat->Reserve(price);
        Ticks(boards, 1);
        Ticks(food, 1);
        // Reserve has already taken the price off the stock: 30 - 20 = 10.
        EXPECT_EQ(Narrow(boards.GetText()), "10");
        EXPECT_TRUE(boards.ShowsReserved());
        EXPECT_FALSE(food.ShowsReserved()) << "not part of the price";
        if (std::string(end) == "placed")
            stock.stat->ApplyReserve();
        else
            stock.stat->UndoReserve();
        Ticks(boards, 1);
        EXPECT_FALSE(boards.ShowsReserved());
    }
    EXPECT_EQ(Narrow(boards.GetText()), "30") << "the cancelled placing gave the price back";
}

// A price paid shows on every counter it lowers, in red for a while, though a yield brings one of them back
// up soon after (the house's repair took its 5 bricks while the quarry's 5 came in: the bricks seemed
// untouched). Nothing is shown for a rise, for the first amount of a level or of a loaded game.
TEST(ResPanelsTest, EveryCounterAPriceLowersShowsThePaymentInRed)
{
    Stock stock;
    ResSlide boards("res_boards");
    ResSlide bricks("res_bricks");
    boards.BindResName("boards");
    bricks.BindResName("bricks");
    // Advances both counters by the same number of ticks, so that their red periods run side by
    // side and can be compared.
    const auto tick = [&](int count) {
        Ticks(boards, count);
        Ticks(bricks, count);
    };
    stock.Set("boards", 45);
    stock.Set("bricks", 15);
    tick(1);
    EXPECT_FALSE(boards.ShowsSpent());
    EXPECT_FALSE(bricks.ShowsSpent());

    yasper::ptr<Sexy::NRes> price(new Sexy::NRes());
    price->SetValue("boards", 20);
    price->SetValue("bricks", 5);
    // Pays from both stocks in one call: boards 45 - 20 = 25, bricks 15 - 5 = 10.
    stock.stat->SubRes(price);
    tick(1);
    EXPECT_EQ(Narrow(boards.GetText()) + " " + Narrow(bricks.GetText()), "25 10");
    EXPECT_TRUE(boards.ShowsSpent());
    EXPECT_TRUE(bricks.ShowsSpent());
    // The tick that noticed the drop is the first one in red. With these kSpentTicks - 1 more the
    // red has lasted kSpentTicks ticks, and the next tick ends it.
    tick(ResSlide::kSpentTicks - 1);
    EXPECT_TRUE(bricks.ShowsSpent()) << "still in red";
    tick(1);
    EXPECT_FALSE(boards.ShowsSpent());
    EXPECT_FALSE(bricks.ShowsSpent());

    // A yield: the amount rises, and a rise ends the red at once.
    stock.stat->SubRes(price);
    tick(1);
    // The second payment left 5 boards and 5 bricks. Raising the bricks to 10 plays the yield,
    // while the boards stay at 5 and must keep their red.
    stock.Set("bricks", 10);
    tick(1);
    EXPECT_TRUE(boards.ShowsSpent());
    EXPECT_FALSE(bricks.ShowsSpent()) << "risen again";

    // A new level starting with fewer bricks has paid nothing.
    bricks.Reset();
    // Reset has to forget the last amount seen. Otherwise going from 10 to 2 would look like a
    // payment of 8 and turn the counter red.
    stock.Set("bricks", 2);
    tick(1);
    EXPECT_FALSE(bricks.ShowsSpent());
}

TEST(ResPanelsTest, ARawMaterialPanelWaitsUntilItsAmountHasBeenAboveZero)
{
    Stock stock;
    ResSubSlide wood("res_wood");
    wood.BindResName("_wood");
    // An amount of 0 written on purpose must not count as having held the material; only the 3
    // further down does.
    stock.Set("_wood", 0);
    Ticks(wood, 3);
    EXPECT_EQ(StateOf(wood), "hidden");
    EXPECT_FALSE(wood.HasSeenPositive());
    stock.Set("_wood", 3);
    Ticks(wood, 2);
    EXPECT_TRUE(wood.HasContent());
    EXPECT_EQ(Narrow(wood.GetText()), "3");
}

TEST(ResPanelsTest, TheFoodPanelPicksItsPictureFromTheMaterialsSeen)
{
    // The texts read 9999 until one of the materials is seen. After that both are filled in, so
    // with 0 fish and 4 flour the fish text becomes 0 and does not stay at 9999.
    const struct {
        int fish;
        int flour;
        ResFoodSubSlide::Picture picture;
        const char* fishText;
        const char* flourText;
    } rows[] = {
        {0, 0, ResFoodSubSlide::kNoPicture, "9999", "9999"},
        {0, 4, ResFoodSubSlide::kSack, "0", "4"},
        {2, 0, ResFoodSubSlide::kFish, "2", "0"},
        {2, 4, ResFoodSubSlide::kSackAndFish, "2", "4"},
    };
    for (const auto& row : rows) {
        // A new stock and a new panel for each row, so that a material seen in one row cannot
        // influence the picture of the next.
        Stock stock;
        ResFoodSubSlide food;
        stock.Set("_fish", row.fish);
        stock.Set("_flour", row.flour);
        Ticks(food, 2);
        EXPECT_EQ(food.GetPicture(), row.picture) << row.fish << "/" << row.flour;
        EXPECT_EQ(Narrow(food.GetFishText()), row.fishText) << row.fish << "/" << row.flour;
        EXPECT_EQ(Narrow(food.GetFlourText()), row.flourText) << row.fish << "/" << row.flour;
        EXPECT_EQ(food.HasContent(), row.fish > 0 || row.flour > 0);
    }
}

TEST(ResPanelsTest, TheGoldBarShowsItsQuotaAndFlashesOnEveryChange)
{
    Stock stock;
    // The quota is set before the first tick because the text is put together from both numbers.
    stock.stat->needGold = 120;
    GoldBar gold;
    gold.BindResName("gold");
    stock.Set("gold", 3);
    Ticks(gold, 1);
    EXPECT_EQ(Narrow(gold.GetShownText()), "3/120");
    EXPECT_EQ(stock.PendingEvents(), 1) << "first_slide_gold";
    Ticks(gold, 50);
    // About half of the 1000 ms flash has passed, so the alpha must lie strictly between its two
    // ends. That makes the jump above 240 after the next change a real restart.
    EXPECT_GT(gold.GetFlashAlpha(), 0.0f);
    EXPECT_LT(gold.GetFlashAlpha(), 255.0f);

    stock.Set("gold", 4);
    Ticks(gold, 1);
    EXPECT_EQ(Narrow(gold.GetShownText()), "4/120");
    EXPECT_GT(gold.GetFlashAlpha(), 240.0f) << "the flash restarts from full strength";
    Ticks(gold, 100);
    EXPECT_EQ(gold.GetFlashAlpha(), 0.0f) << "1000 ms later";

    stock.info->SetLevelValue("gold_ship_complete", 1);
    stock.Set("gold", 7);
    Ticks(gold, 1);
    EXPECT_EQ(Narrow(gold.GetShownText()), "7") << "no quota once the gold ship is complete";

    // Makes sure there is content to lose, so the check after Reset shows that Reset cleared it.
    gold.SetHasContent(true);
    gold.Reset();
    EXPECT_TRUE(gold.GetReshowOnLoad());
    EXPECT_FALSE(gold.HasContent());
    EXPECT_EQ(gold.GetFlashAlpha(), 0.0f);
    stock.Set("gold", 8);
    Ticks(gold, 2);
    EXPECT_EQ(StateOf(gold), "hidden") << "after a reset with gold held, only a script brings it back";
}

TEST(ResPanelsTest, ALoadedPanelKeepsItsFlagsAndRebuildsItsText)
{
    Stock stock;
    ResSlide saved("res_boards");
    saved.BindResName("boards");
    stock.Set("boards", 6);
    Ticks(saved, 2);
    ASSERT_TRUE(saved.GetReshowOnLoad());

    // Changed between saving and loading, so a text of "0" can only come from the present stock
    // and not from the saved 6.
    stock.Set("boards", 0);
    // Not bound to a resource here: the name checked below has to come out of the saved data.
    ResSlide loaded("res_boards");
    hudtest::SaveAndLoad(saved, loaded);

    EXPECT_EQ(loaded.GetResName(), "boards");
    EXPECT_TRUE(loaded.IsRestored());
    EXPECT_TRUE(loaded.HasContent());
    EXPECT_EQ(Narrow(loaded.GetText()), "0") << "rebuilt at once although the amount is 0";
    loaded.BindResName("boards");
    EXPECT_TRUE(loaded.HasContent()) << "a restored panel keeps its flags when bound again";
}

// A level that never held bricks or gold saved and loaded: their counters stay away, and still come in
// when the amount first moves.
TEST(ResPanelsTest, ALoadedCounterThatHadNotAppearedStaysAwayUntilItsAmountMoves)
{
    Stock stock;
    GoldBar savedGold;
    ResSlide savedBricks("res_bricks");
    // Handles both counters through their common ResSlide base; comparing the address tells which
    // resource name to bind.
    for (ResSlide* saved : std::initializer_list<ResSlide*>{&savedGold, &savedBricks}) {
        saved->BindResName(saved == &savedGold ? "gold" : "bricks");
        Ticks(*saved, 2);
        // A counter that had already come in would make the checks after loading meaningless, so
        // the test stops here in that case.
        ASSERT_EQ(StateOf(*saved), "hidden");
    }
    GoldBar loadedGold;
    ResSlide loadedBricks("res_bricks");
    hudtest::SaveAndLoad(savedGold, loadedGold);
    hudtest::SaveAndLoad(savedBricks, loadedBricks);
    for (ResSlide* loaded : std::initializer_list<ResSlide*>{&loadedGold, &loadedBricks}) {
        Ticks(*loaded, 2);
        EXPECT_EQ(StateOf(*loaded), "hidden") << loaded->mName;
        EXPECT_FALSE(loaded->HasContent()) << loaded->mName;
    }
    stock.Set("bricks", 3);
    Ticks(loadedBricks, 2);
    EXPECT_EQ(StateOf(loadedBricks), "showing");
    EXPECT_EQ(Narrow(loadedBricks.GetText()), "3");
}

}  // namespace

// Counts what a panel draws.
class CountingGraphics : public Sexy::Graphics {
public:
    // Overrides this one image call and paints nothing; text or other drawing does not raise the
    // count.
    void DrawImageF(Sexy::SexyImage*, float, float) override { ++drawn; }
    int drawn = 0;
};

TEST(ResPanelsTest, AnAmountPanelDrawsNothingUntilTheLevelPlacesIt)
{
    Stock stock;
    Sexy::SexyImage picture;
    picture.Create(60, 40);
    stock.installed.host.AddImage(u"IMG_TEST_RAW_PANEL", &picture);
    ResSubSlide panel("res_wood");
    // The picture is looked up by name, so it has to be registered with the host first.
    panel.SetImage("IMG_TEST_RAW_PANEL");
    CountingGraphics g;
    panel.Draw(&g);
    EXPECT_FALSE(panel.IsPlaced());
    EXPECT_EQ(g.drawn, 0) << "a panel without its box is drawn";
    // Being placed is the one thing that changes between the two Draw calls. The panel is still in
    // its hidden state, but Draw is called directly.
    panel.InitSlide(12, 40, Sexy::SLIDE_DOWN, 400, "quart", "out");
    EXPECT_TRUE(panel.IsPlaced());
    panel.Draw(&g);
    EXPECT_EQ(g.drawn, 1);
}
