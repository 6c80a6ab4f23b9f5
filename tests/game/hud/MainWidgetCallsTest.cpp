// What the board, the buildings manager and the level scripts ask of the in-level interface, on the real
// interface over a real board: comets over the panels, the build button, the workers dial's click, the tip
// box and the effects' running ids.

#include "HudSupport.h"

#include "core/SuperFastHash.h"
#include "framework/widgets/ButtonWidget.h"
#include "game/draw/Particle.h"
#include "game/draw/TipsWidget.h"
#include "game/items/Building.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/level/PriorityCluster.h"
#include "ui/NButton.h"
#include "ui/NImage.h"
#include "ui/NText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using hudtest::HudWorld;

// The interface's level script, able to make buildings.
const std::string kBuildingScript = std::string(hudtest::kHudScript) + R"(
class House(Building):
    def extra_init(self):
        pass
def create_building(t, s, handle):
    return House(handle)
)";

// The interface's effects table with one entry: a particle with neither picture nor trail.
void WriteCometTable()
{
    // The temporary stream is flushed and closed at the end of the statement, so the table is
    // whole on disk before a caller goes on to Bind. The path is relative to the working
    // directory.
    std::ofstream("res/xml/effects.xml") << R"(<effects><e name="coin"><String id="Type" value="coin"/></e></effects>)";
}

// A headquarters building of the board's first location, at a map pixel.
yasper::ptr<Sexy::Building> PlaceBuilding(HudWorld& world, float x, float y)
{
    // The script given to HudWorld must define create_building, so callers pass kBuildingScript.
    const yasper::ptr<Sexy::Building> building =
        world.world.Make<Sexy::Building>("building", "hq", 1, 4, 4, 0, "hq_small");
    // An EXPECT and not an ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(world.world.board->CreateBuilding(false, yasper::ptr<Sexy::CoreItem>(building)));
    // Set after the board has taken the building, so the pixel given here is the one that stands
    // for the test.
    building->x = x;
    building->y = y;
    return building;
}

// The pointers are borrowed from the effects layer. An update deletes a particle that has arrived,
// so collect them again after ticking.
std::vector<Sexy::IMoveItem*> Particles(HudWorld& world)
{
    std::vector<Sexy::IMoveItem*> items;
    world.hud->GetEffectsLayer().particles.CollectLive(items);
    return items;
}

// Interface updates until every particle has arrived and been deleted (at most ten seconds).
void TicksUntilNoParticle(HudWorld& world)
{
    // The limit keeps a particle that never arrives from hanging the run; callers therefore check
    // for themselves that none is left.
    for (int i = 0; i < 1000 && !Particles(world).empty(); ++i) world.Ticks(1);
}

// How long the button goes on blinking, in 10 ms updates of its own, up to the limit (ms).
int BlinkingFor(Sexy::ButtonWidget& button, int limit)
{
    // Only the button is updated, not the interface or its script. A result equal to the limit
    // means the button was still blinking when measuring stopped; a smaller one means the blink
    // ran out, which leaves the button at rest for the next measurement.
    int elapsed = 0;
    for (; button.mBlinkValue > 0.0f && elapsed < limit; elapsed += 10) button.Update();
    return elapsed;
}

// Three comets are asked for from script: one with a target and a signal, one with neither, and
// one naming an entry the table lacks. The first two are inspected before any tick moves them,
// then flown to their end to see what reaches the building's signals.
TEST(MainWidgetCallsTest, ALevelScriptsCometFliesOverTheInterfaceAndSignalsItsItemOnArrival)
{
    HudWorld world(kBuildingScript);
    WriteCometTable();
    world.Bind();
    Sexy::LevelBoard& board = *world.world.board;
    const yasper::ptr<Sexy::Building> hq = PlaceBuilding(world, 300.0f, 200.0f);
    // The script can name the building only through a global, so its script object is stored as HQ
    // before the calls below run.
    board.GetVm()->SetGlobal("HQ", hq->GetScriptObject());
    // Counted beforehand so that the check after the flight does not depend on signals the
    // building already has.
    const int signalsBefore = hq->signals.GetSignalCount();

    ASSERT_TRUE(world.Run("LBoard.StartComet(HQ, 'coin', 'arrived', {'x': 40, 'y': 30})\n"
                          "LBoard.StartComet(HQ, 'coin', '')\n"
                          "LBoard.StartComet(HQ, 'no_such_entry', 'lost')\n"))
        << world.Error();
    // Collected before the first tick, while both comets still exist and have their starting
    // values.
    const std::vector<Sexy::IMoveItem*> started = Particles(world);
    ASSERT_EQ(started.size(), 2u) << "an entry the table lacks starts nothing";
    // The building's place is in map pixels and the comet's in screen pixels; the camera position
    // is the difference between them.
    const Sexy::TPoint<float> view = board.camera->GetPosition();
    const struct {
        float targetX, targetY;
        const char* signal;
    } expected[] = {{40.0f, 30.0f, "arrived"}, {0.0f, 0.0f, ""}};
    // Particles are expected in the order of the calls: the one sent to 40,30 first, then the one
    // without a target, which heads for 0,0.
    for (size_t i = 0; i < started.size(); ++i) {
        SCOPED_TRACE(i);
        auto* comet = dynamic_cast<Sexy::ELParticle*>(started[i]);
        ASSERT_NE(comet, nullptr);
        EXPECT_EQ(comet->type, "coin");
        EXPECT_EQ(comet->startX, 300.0f - view.x) << "it starts at the item's place in the view";
        EXPECT_EQ(comet->startY, 200.0f - view.y);
        EXPECT_EQ(comet->targetX, expected[i].targetX);
        EXPECT_EQ(comet->targetY, expected[i].targetY);
        EXPECT_EQ(std::string(comet->signalName.c_str()), expected[i].signal);
        // The comet points at the item's own signals, and its arrival adds the named signal there.
        EXPECT_EQ(comet->GetSignals(), &hq->signals);
    }

    TicksUntilNoParticle(world);
    EXPECT_TRUE(Particles(world).empty()) << "both comets arrived";
    EXPECT_TRUE(hq->signals.HasSignal("arrived"));
    EXPECT_EQ(hq->signals.GetSignalCount(), signalsBefore + 1) << "an empty signal name starts nothing";
    // The interface's ticks left the signal waiting, since they do not update the building. One
    // step of 10 ms on the building's own signals ends it and turns it into a message.
    hq->signals.Update(10);
    EXPECT_TRUE(hq->messages.HasMsg("signal_msg", "arrived")) << "it runs out on the item's next signal update";
}

TEST(MainWidgetCallsTest, AnItemThatGoesWhileItsCometFliesIsNotSignalled)
{
    HudWorld world;
    WriteCometTable();
    world.Bind();
    // A plain item: its memory goes back to the allocator, which sees any use after its death.
    yasper::ptr<Sexy::CoreItem> doomed = world.world.Make<Sexy::CoreItem>("item", "stone", 0, 2, 2);
    Sexy::ILevelHud& level = *world.hud;
    level.StartComet(doomed, "coin", "arrived", true, {0.0f, 0.0f}, {200.0f, 0.0f});
    ASSERT_EQ(Particles(world).size(), 1u);
    // Checked before the item goes, to show that the comet really is linked to the signals that
    // are about to die.
    EXPECT_EQ(doomed->signals.GetHolderLinks().Count(), 1u) << "the comet holds the item's signals";

    doomed = yasper::ptr<Sexy::CoreItem>();  // the last hold on the item: it is deleted mid-flight
    TicksUntilNoParticle(world);
    EXPECT_TRUE(Particles(world).empty()) << "the comet arrived without touching the item's memory";
}

// The same button is taken through hidden, refused, shown plainly and blinking. Each step starts
// from the state the one before left, so their order matters.
TEST(MainWidgetCallsTest, TheBuildingsManagerShowsHidesAndBlinksTheBuildButton)
{
    HudWorld world;
    world.Bind();
    world.Join();
    Sexy::BuildingsMgr& buildings = *world.world.board->GetBuildingsMgr();
    Sexy::NButton& button = *world.hud->GetGeneralBar()->GetBuildButton();
    Sexy::Widget& arrow = *world.hud->GetGeneralBar()->GetTutorialArrow();

    // Hidden first, so that the refusal checked next is not mistaken for a button that was already
    // showing.
    buildings.HideBuildButton();
    EXPECT_FALSE(button.mVisible);
    buildings.ShowBuildButtonIfAllowed(true, true);
    EXPECT_FALSE(button.mVisible) << "nothing can be built yet";

    // A farm to build now, and a well not shown yet.
    for (const char* name : {"farm", "well"}) {
        // The farm gets priority 1 and the well 2, and only the well has has_is_visible set. That
        // leaves the farm as the building that lets the button show, and the well as one that can
        // still be announced.
        Sexy::IPriorityCluster::BuildingInfoFields fields;
        fields.name = name;
        // The hash covers the characters of the name without the closing zero, so "farm" is hashed
        // over 4 bytes.
        fields.nameHash = Sexy::SuperFastHash(name, static_cast<int32_t>(std::strlen(name)));
        fields.max_variant = "level_1";
        fields.is_buildable = true;
        fields.can_build = true;
        fields.priority = name[0] == 'f' ? 1 : 2;
        fields.has_is_visible = name[0] == 'w';
        buildings.GetPriorityCluster(0)->AddBuildingInfo(fields);
    }
    // Called after both entries are in and before the button is asked for again.
    buildings.GetPriorityCluster(0)->Complete();

    // With both flags false the button appears alone: no arrow, and a blink time of 0.
    buildings.ShowBuildButtonIfAllowed(false, false);
    EXPECT_TRUE(button.mVisible);
    EXPECT_FALSE(arrow.mVisible);
    EXPECT_EQ(BlinkingFor(button, 5000), 0);
    // The rows run in order on one button. The third repeats the second and gets no blink, because
    // the well has been announced by then. A blink lasts about 1000 ms, so 3000 stands for three.
    const struct {
        const char* call;
        std::function<void()> ask;
        int blinking;
    } blinks[] = {
        {"shown with blink and arrow", [&] { buildings.ShowBuildButtonIfAllowed(true, true); }, 3000},
        {"the well announced as new", [&] { buildings.SetException("well", false); }, 3000},
        {"the well announced again", [&] { buildings.SetException("well", false); }, 0},
        {"one blink asked", [&] { static_cast<Sexy::ILevelHud*>(world.hud)->BlinkBuildButton(1); }, 1000},
    };
    for (const auto& b : blinks) {
        b.ask();
        // The limit of 10000 lies well above the longest blink expected, so each blink ends within
        // its own row. The tolerance is one 10 ms update.
        EXPECT_NEAR(BlinkingFor(button, 10000), b.blinking, 10) << b.call;
    }
    // The first row put the arrow up, and neither the later rows nor the end of the blinking took
    // it away.
    EXPECT_TRUE(arrow.mVisible);
}

TEST(MainWidgetCallsTest, AScriptBlinkWithoutCountLastsUntilTheButtonIsClicked)
{
    HudWorld world;
    world.Bind();
    world.Join();
    Sexy::NButton& button = *world.hud->GetGeneralBar()->GetBuildButton();
    world.hud->ShowBuildButton(false, true);

    // Two blinks take about 2000 ms. The second call names a button that does not exist, and the
    // script must still run without an error.
    ASSERT_TRUE(world.Run("UI.ButtonStartBlink('idBuildings', 2)\nUI.ButtonStartBlink('no_such_button')\n"))
        << world.Error();
    EXPECT_NEAR(BlinkingFor(button, 10000), 2000, 10);

    ASSERT_TRUE(world.Run("UI.ButtonStartBlink('idBuildings')\n")) << world.Error();
    // The measured time equals the limit, so the loop stopped at its limit and not because the
    // blink ended.
    EXPECT_EQ(BlinkingFor(button, 20000), 20000) << "still blinking after twenty seconds";

    // Empties the log, so that the next look at it holds only what the click causes.
    world.TakeLog();
    // The release goes straight to the button with no mouse move before it, so the pointer-over
    // flag is set by hand.
    button.mIsOver = true;
    button.MouseUp(5, 5, 0, 1);
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"on_msg:on_button:idBuildings"});
    EXPECT_FALSE(world.hud->GetGeneralBar()->GetTutorialArrow()->mVisible) << "the click hides the arrow";
    // At most the rest of one 1000 ms blink may still run after the click.
    EXPECT_LE(BlinkingFor(button, 10000), 1000) << "the running fade ends, no other follows";
}

TEST(MainWidgetCallsTest, ASingleClickOnTheWorkersDialLooksAtTheHeadquarters)
{
    HudWorld world(kBuildingScript);
    Sexy::LevelBoard& board = *world.world.board;
    PlaceBuilding(world, 1500.0f, 900.0f);
    // The world is large enough for the building to be centred: the view's corner goes to 988,516,
    // and a 1024x768 view there ends at 2012,1284, inside 4400x1400.
    board.camera->SetWorldSize(4400.0f, 1400.0f);
    Sexy::TimeBar& dial = *world.hud->GetWorkersBar();
    // Each click starts with the camera back at the origin, so an earlier look cannot pass for a
    // new one. The 50 updates give the camera 500 ms to settle.
    const auto clickAndSettle = [&](int32_t button, int32_t clicks) {
        board.camera->SetPosition(0.0f, 0.0f);
        dial.MouseDown(40, 40, button, clicks);
        for (int i = 0; i < 50; ++i) board.camera->Update(10);
        return board.camera->GetPosition();
    };

    EXPECT_EQ(clickAndSettle(0, 1).x, 0.0f) << "no board bound yet";
    world.Bind();
    // The sign of the click count goes with the button, so 1 and -1 are single clicks and 2 and -2
    // double ones. The last row is a proper single click that does nothing because the workers'
    // count is hidden.
    const struct {
        int32_t button, clicks;
        bool countShown, looks;
    } clicks[] = {
        {0, 1, true, true}, {1, -1, true, true}, {0, 2, true, false}, {1, -2, true, false}, {0, 1, false, false},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(std::to_string(c.button) + " x" + std::to_string(c.clicks) + (c.countShown ? "" : " hidden"));
        dial.GetCountTextControl()->SetVisible(c.countShown);
        const Sexy::TPoint<float> at = clickAndSettle(c.button, c.clicks);
        // Half the 1024x768 screen is taken off the building's place to centre it: 1500 - 512 =
        // 988 across and 900 - 384 = 516 down.
        EXPECT_EQ(at.x, c.looks ? 1500.0f - 512.0f : 0.0f);
        EXPECT_EQ(at.y, c.looks ? 900.0f - 384.0f : 0.0f);
    }
}

TEST(MainWidgetCallsTest, TheBoardsTipSuppressesTheTipBoxAndEffectsOverTheInterfaceGetRunningIds)
{
    HudWorld world;
    world.Bind();
    world.Join();
    Sexy::MainWidget& hud = *world.hud;
    Sexy::ILevelHud& level = hud;

    // A tip is put up first, so that the suppression below has a shown text to act on.
    hud.ShowTips(10, 20, true, u"Gold");
    EXPECT_FALSE(level.AreTipsSuppressed());
    level.SuppressTipsBox();
    EXPECT_TRUE(level.AreTipsSuppressed());
    EXPECT_TRUE(hud.GetTips()->tooltip.shown) << "the text stays, undrawn";
    hud.ShowTips(10, 20, true, u"Wood");
    EXPECT_FALSE(level.AreTipsSuppressed()) << "the next tip of the script shows again";

    // Both kinds of effect draw their ids from one running count, which is why the XML effect
    // between the two plain ones gets 2.
    EXPECT_EQ(level.AddOverEffect("task_end", {1.0f, 2.0f}), 1);
    EXPECT_EQ(level.AddXmlOverEffect("star", {3.0f, 4.0f}), 2);
    EXPECT_EQ(level.AddOverEffect("task_end", {5.0f, 6.0f}), 3);
    // All three effects end up in the same list of the effects layer, whichever call added them.
    std::vector<Sexy::IMoveItem*> effects;
    hud.GetEffectsLayer().effects.CollectLive(effects);
    EXPECT_EQ(effects.size(), 3u);
}

}  // namespace
