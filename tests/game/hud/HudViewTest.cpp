#include "HudSupport.h"

#include "game/hud/HudView.h"
#include "game/hud/UnitPanels.h"
#include "game/profile/UserStat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using hudtest::HudWorld;
using hudtest::ShownRivalPanel;

// The view's line of the panel.
std::string ViewLineOf(Sexy::MainWidget& hud, const std::string& name)
{
    for (const std::string& line : Sexy::DescribeHudView(hud))
        if (line.rfind("hud " + name + " ", 0) == 0) return line;
    return "no line";
}

TEST(HudViewTest, APanelIsSeenWhereItsPictureStandsWhateverItsStateSays)
{
    HudWorld world;
    Sexy::CompetitorSlide& rival = ShownRivalPanel(world);
    Sexy::MainWidget& hud = *world.hud;
    ASSERT_EQ(std::string(rival.GetState().c_str()), "shown");
    EXPECT_EQ(ViewLineOf(hud, "competitor_slide").rfind("hud competitor_slide seen 724,44 300x200:", 0), 0u)
        << ViewLineOf(hud, "competitor_slide");
    EXPECT_EQ(ViewLineOf(hud, "unit_1"), "hud unit_1 unseen") << "a panel never placed";

    // Marked hidden where it stands (a fast slide back), its picture is still on the screen.
    rival.SendEvent("hide_fast_event");
    world.Ticks(1);
    ASSERT_TRUE(rival.IsTotalHidden());
    EXPECT_EQ(ViewLineOf(hud, "competitor_slide").rfind("hud competitor_slide seen 724,44 300x200:", 0), 0u)
        << ViewLineOf(hud, "competitor_slide");

    rival.Move(900, 44);
    EXPECT_EQ(ViewLineOf(hud, "competitor_slide").rfind("hud competitor_slide seen 900,44 300x200 cut:", 0), 0u)
        << "the screen's right edge cuts it: " << ViewLineOf(hud, "competitor_slide");
    rival.Move(1024, 44);
    EXPECT_EQ(ViewLineOf(hud, "competitor_slide"), "hud competitor_slide unseen");
}

TEST(HudViewTest, TheViewWaitsForSlidingPanelsAndLeavesOutWhatMovesWithTheClock)
{
    HudWorld world;
    Sexy::CompetitorSlide& rival = ShownRivalPanel(world);
    Sexy::MainWidget& hud = *world.hud;
    EXPECT_TRUE(Sexy::IsHudAtRest(hud));
    rival.SendEvent("hide_event");
    world.Ticks(2);
    ASSERT_EQ(std::string(rival.GetState().c_str()), "hiding");
    EXPECT_FALSE(Sexy::IsHudAtRest(hud)) << "sliding out";
    world.Ticks(100);
    EXPECT_TRUE(Sexy::IsHudAtRest(hud));
    EXPECT_EQ(ViewLineOf(hud, "competitor_slide"), "hud competitor_slide unseen");

    rival.SendEvent("show_event");
    world.Ticks(100);
    rival.SetOurProgress(0.25f);
    const std::string before = ViewLineOf(hud, "competitor_slide");
    EXPECT_NE(before.find("text=\"25%\""), std::string::npos) << before;
    // The rival's share follows the level's clock.
    Sexy::UserStat& stat = *Sexy::UserStat::Instance();
    stat.levelTime = 1000;
    stat.timeLeft = 600;
    world.Ticks(10);
    EXPECT_EQ(ViewLineOf(hud, "competitor_slide"), before);
}

// The foreman's step cloud is part of the view: what it says and of what while it is up (fading in or
// shown), wherever the view has put it; on its way out or gone, unseen.
TEST(HudViewTest, TheStepCloudIsSeenWithItsTextAndItemWhileItIsUp)
{
    HudWorld world;
    Sexy::MainWidget& hud = *world.hud;
    EXPECT_EQ(ViewLineOf(hud, "tutorial_cloud"), "hud tutorial_cloud unseen");
    hud.ShowTutorialText(700, 250, "HELLO", 100000, "bridge", 1);
    const std::string fadingIn = ViewLineOf(hud, "tutorial_cloud");
    // The fixture's language answers each text id with the id itself.
    EXPECT_EQ(fadingIn, "hud tutorial_cloud seen: look=important about=bridge text=\"COLOR_CLOUD_TEXTHELLO\"");
    for (int32_t i = 0; i < 200; ++i) hud.GetTutorialCloud()->Update();
    hud.GetTutorialCloud()->Move(10, 10);
    EXPECT_EQ(ViewLineOf(hud, "tutorial_cloud"), fadingIn) << "shown, wherever it stands";
    hud.GetTutorialCloud()->ShowFade(false, 1000);
    hud.GetTutorialCloud()->Update();
    EXPECT_EQ(ViewLineOf(hud, "tutorial_cloud"), "hud tutorial_cloud unseen") << "fading out";
}

}  // namespace
