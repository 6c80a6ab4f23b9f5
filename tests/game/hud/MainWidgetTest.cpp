/*
 * Takes a real in-level interface through its life and checks what the game, the player, the level
 * script and a saved game get from it: creation, joining the widget tree, binding to a board,
 * updates, input, tips, panels, saving and loading. A test goes only as far as it needs: Bind ties
 * the interface to the board and its script, Join puts it in the widget tree, and Ticks runs
 * updates of 10 ms. Script calls are written to a log that TakeLog returns and empties, so tests
 * empty it just before the step they check. Child order is checked too, because later children are
 * drawn over earlier ones. The current game board and the serialize registries outlive a single
 * test, so the tests that use them clear them again.
 */
#include "HudSupport.h"

#include "framework/widgets/WidgetManager.h"
#include "game/draw/TipsWidget.h"
#include "game/hud/SlideWidget.h"
#include "game/level/Game.h"
#include "script/services/EventsManager.h"
#include "serialize/SavedGameStream.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeRegistries.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using hudtest::HudWorld;
using hudtest::RecordingBoard;
using Sexy::MainWidget;
using Sexy::Widget;

// The names come in child order, which is also the drawing order, so neighbours in the result lie
// directly behind and in front of each other.
std::vector<std::string> ChildNames(const Sexy::WidgetContainer& container)
{
    std::vector<std::string> names;
    for (const Widget* child : container.mChildren) names.push_back(child->mName);
    return names;
}

// Panels enter the id table at two moments: some can be found as soon as the interface exists,
// others only after it has joined the widget tree. Code that looks a panel up by name has to allow
// for a null before then.
TEST(MainWidgetTest, TheFactoryMakesTheInterfaceAndPanelsJoinTheIdTableWhenItJoinsTheWidgetTree)
{
    HudWorld world;
    // The factory is checked before it is called, since calling an empty one would end the test at
    // once.
    ASSERT_TRUE(Sexy::Game::HudFactory());
    Sexy::IGameHud* made = Sexy::Game::HudFactory()();
    ASSERT_NE(dynamic_cast<MainWidget*>(made), nullptr);
    EXPECT_EQ(made->GetHudWidget(), dynamic_cast<MainWidget*>(made));
    // The factory hands over ownership, so the caller deletes what it made, here through the base
    // interface.
    delete made;

    MainWidget& hud = *world.hud;
    EXPECT_EQ(hud.GetWidget("idOverLayer"), &hud.GetEffectsLayer());
    EXPECT_EQ(hud.GetWidget("no_such_panel"), nullptr);
    // These are found although Join has not been called yet.
    for (const char* early : {"task_1", "task_3", "unit_8", "res_coins", "res_ore", "res_subfood", "bonus_2"})
        EXPECT_NE(hud.GetWidget(early), nullptr) << early;
    for (const char* late : {"gold_bar", "tutorial_cloud", "top_cloud", "chest_cloud", "help_cloud", "tips",
                             "general_bar", "competitor_slide", "inventory"})
        EXPECT_EQ(hud.GetWidget(late), nullptr) << late << " is not found before the interface joins the tree";

    world.Join();
    // The same names as before joining, with enemy_bar added, must now all be found.
    for (const char* late : {"gold_bar", "tutorial_cloud", "top_cloud", "chest_cloud", "help_cloud", "tips",
                             "general_bar", "competitor_slide", "inventory", "enemy_bar"})
        EXPECT_NE(hud.GetWidget(late), nullptr) << late;
    EXPECT_EQ(hud.GetWidget(""), hud.GetPopupMenu());
    const std::vector<std::string> children = ChildNames(hud);
    // The last seven children are the topmost ones. The effects layer comes first among them, so
    // the resource panels, the help cloud and the rival's panel are drawn over effects.
    const std::vector<std::string> tail(children.end() - 7, children.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"idOverLayer", "res_food", "res_boards", "res_bricks", "res_coins",
                                              "help_cloud", "competitor_slide"}));
}

// Updates are counted while there is no game, while it is paused and while it runs. The script's
// update call comes every third tick and its shop question far less often, and both follow the
// tick counter, which stands still unless the game runs.
TEST(MainWidgetTest, ItsOwnUpdateRunsOnlyWhileTheGameRunsAndCallsTheScriptOnItsCadence)
{
    HudWorld world;
    world.Bind();
    world.TakeLog();
    // Posted before any tick, so the message has to survive both idle stretches and then be the
    // first thing the script hears.
    world.hud->PostMessage("hello", "p", "", {});

    // Two separate reasons for standing still are tried, five ticks each: no game at all, then a
    // game that is paused.
    world.app.hasGame = false;
    world.Ticks(5);
    world.app.hasGame = true;
    world.app.game.paused = true;
    world.Ticks(5);
    EXPECT_EQ(world.hud->GetTickCounter(), 0);
    EXPECT_TRUE(world.TakeLog().empty()) << "messages wait while there is no running game";

    world.app.game.paused = false;
    // This is the value the script answers when it is asked is_shop_red.
    world.SetScriptValue("SHOP_RED", tinypy::tp_number(1));
    world.Ticks(100);
    std::vector<std::string> log = world.TakeLog();
    ASSERT_FALSE(log.empty());
    // Waiting messages are delivered before the first periodic update call.
    EXPECT_EQ(log.front(), "on_msg:hello:p");
    int updates = 0;
    int shop = 0;
    for (const std::string& line : log) {
        updates += line == "on_update:30";
        shop += line == "is_shop_red";
    }
    // Updates come at ticks 3, 6 and so on up to 99, which makes 33 in 100 ticks. Each reports the
    // 30 ms since the last one.
    EXPECT_EQ(updates, 33);
    // Two questions in 100 ticks: one every 50.
    EXPECT_EQ(shop, 2);
    EXPECT_FALSE(world.hud->IsBuildEnabled()) << "a red shop draws the build button red";
    EXPECT_EQ(world.hud->GetTickCounter(), 100);

    world.SetScriptValue("SHOP_RED", tinypy::tp_number(0));
    // The counter goes on from 100, so two more ticks reach 102, a multiple of 3 but not of 50:
    // one update call and no shop question.
    world.Ticks(2);
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"on_update:30"}) << "the 102nd update";
    // Brings the counter to 150, where the shop is asked about again and the build button takes up
    // the new answer.
    world.Ticks(48);
    EXPECT_TRUE(world.hud->IsBuildEnabled());
}

// The board here only records the calls it gets, so the list shows exactly which input came
// through and in what order. Input is tried with no board, with a menu open, with the click that
// closes the menu, and then freely.
TEST(MainWidgetTest, InputReachesTheBoardOnlyOnceBoundAndNeverAsADoubleClickOrPastAnOpenMenu)
{
    HudWorld world;
    yasper::ptr<Sexy::LevelBoard> board(new RecordingBoard());
    // A borrowed pointer to the same board, kept to read its record; the smart pointer above owns
    // it.
    auto* recorded = static_cast<RecordingBoard*>(board.get());
    MainWidget& hud = *world.hud;

    // The menu is opened while there is no board, so the press that follows would close it if
    // input were already handled.
    hud.ShowPopupMenu(yasper::ptr<Sexy::CoreItem>(), {5.0f, 6.0f});
    hud.MouseDown(1, 2, 1, 1);
    hud.KeyDown(27);
    hud.MouseMove(3, 4);
    EXPECT_TRUE(recorded->calls.empty());
    EXPECT_TRUE(hud.IsPopupMenuVisible()) << "nothing changes before a board is bound";

    // Binds the recording board in place of the fixture's own, which is why this test does not
    // call Bind.
    hud.LoadEffects(false, board);
    hud.KeyDown(27);
    hud.KeyChar(u'a');
    // Double clicks come with a count of 2 or -2, and both signs have to be stopped.
    hud.MouseDown(10, 20, 1, 2);
    hud.MouseDown(10, 20, 1, -2);
    EXPECT_TRUE(hud.IsPopupMenuVisible()) << "a double click does not reach the menu";
    EXPECT_TRUE(recorded->calls.empty()) << "keys stop at the open menu, double clicks everywhere";

    // The click that closes the menu does only that: neither its press nor its release reaches the board.
    hud.MouseDown(10, 20, 1, 1);
    EXPECT_FALSE(hud.IsPopupMenuVisible());
    hud.KeyDown(27);
    hud.KeyChar(u'a');
    hud.MouseDrag(7, 8);
    hud.MouseUp(10, 20, 1, 1);
    hud.MouseDown(10, 20, 1, 1);
    hud.MouseUp(10, 20, 1, 1);
    hud.MouseLeave();
    // Only the second press and release appear, as the first pair was spent on closing the menu.
    // The drag arrives at the board as a plain move.
    EXPECT_EQ(recorded->calls,
              (std::vector<std::string>{"key:27", "char:97", "move:7,8", "down:10,20:1:1", "up:10,20:1:1", "leave"}));
    // So with the right button, whose release would move the view too.
    recorded->calls.clear();
    hud.ShowPopupMenu(yasper::ptr<Sexy::CoreItem>(), {5.0f, 6.0f});
    // The right button comes with negative numbers, and its press and release are swallowed in the
    // same way.
    hud.MouseDown(400, 300, -1, -1);
    hud.MouseUp(400, 300, -1, -1);
    EXPECT_FALSE(hud.IsPopupMenuVisible());
    EXPECT_TRUE(recorded->calls.empty());
    // Lets go of the board while it still exists: the local pointer, declared after the world, is
    // destroyed before the interface.
    hud.ReleaseBoard();
}

// A running signal named menu_dbl_block makes the interface drop row clicks. The row last clicked,
// as the menu remembers it, tells a dropped click from one that got through.
TEST(MainWidgetTest, AMenuRowClickedWhileTheDoubleClickBlockRunsIsIgnored)
{
    HudWorld world;
    world.Bind();
    MainWidget& hud = *world.hud;
    hud.ShowPopupMenu(yasper::ptr<Sexy::CoreItem>(), {5.0f, 6.0f});
    // The block lasts 250 ms: 24 ticks reach 240 ms and it still holds, two more reach 260 ms and
    // it is over.
    hud.RestartSignal("menu_dbl_block", 250);
    hud.ListClicked("idPopupList", 1, 1);
    EXPECT_TRUE(hud.IsPopupMenuVisible());
    world.Ticks(24);
    hud.ListClicked("idPopupList", 1, 1);
    EXPECT_TRUE(hud.IsPopupMenuVisible()) << "240 ms in";
    world.Ticks(2);
    hud.ListClicked("otherList", 1, 1);
    EXPECT_TRUE(hud.IsPopupMenuVisible()) << "only the menu's own list counts";
    EXPECT_EQ(hud.GetPopupMenu()->GetLastClickedRow(), -1) << "no click reached the menu yet";
    // Row 2 has not been clicked before, so the menu can only have it from this click and not from
    // one of the dropped ones.
    hud.ListClicked("idPopupList", 2, 1);
    EXPECT_EQ(hud.GetPopupMenu()->GetLastClickedRow(), 2);
    EXPECT_TRUE(hud.IsPopupMenuVisible()) << "the item's script decides whether a click closes the menu";
}

// The script is told the point where a tip is asked for and may answer with another. The answer is
// cut to whole pixels and then kept within the 1024x768 screen.
TEST(MainWidgetTest, TipsHideOnAnEmptyTextAndStandWhereTheScriptPutsThem)
{
    HudWorld world;
    world.Bind();
    MainWidget& hud = *world.hud;
    world.TakeLog();

    hud.ShowTips(100, 200, true, u"");
    EXPECT_TRUE(world.TakeLog().empty()) << "an empty text asks the script nothing";
    EXPECT_FALSE(world.world.board->tipShown);

    // No place has been set in the script yet, so it logs the question and gives no answer.
    hud.ShowTips(100, 200, false, u"Gold");
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"tip:100,200"});
    EXPECT_EQ(hud.GetTips()->mX, 100) << "no answer: the tip stays at the point";
    EXPECT_EQ(hud.GetTips()->mY, 200);
    EXPECT_TRUE(world.world.board->tipShown);
    EXPECT_FALSE(hud.AreTipsSuppressed());

    // 40.9 loses its fraction and becomes 40, while -3 lies off the screen and is moved to 0.
    ASSERT_TRUE(world.Run("import level_board\nlevel_board.TIP = {'x': 40.9, 'y': -3}\n")) << world.Error();
    hud.ShowTips(100, 200, true, u"Gold");
    EXPECT_EQ(hud.GetTips()->mX, 40);
    EXPECT_EQ(hud.GetTips()->mY, 0) << "wherever the script puts it, the tip stays on the screen";
    EXPECT_EQ(hud.GetTips()->mWidth, hud.GetTips()->GetContentWidth());

    // Both values lie past the far edges, so the tip is pushed back until its right and lower
    // sides touch the edges of the screen.
    ASSERT_TRUE(world.Run("import level_board\nlevel_board.TIP = {'x': 2000, 'y': 900}\n")) << world.Error();
    hud.ShowTips(100, 200, true, u"Gold");
    EXPECT_EQ(hud.GetTips()->mX, 1024 - hud.GetTips()->mWidth);
    EXPECT_EQ(hud.GetTips()->mY, 768 - hud.GetTips()->mHeight);

    // An empty text also takes down a tip that is already showing.
    hud.ShowTips(0, 0, true, u"");
    EXPECT_FALSE(hud.GetTips()->tooltip.shown);
}

// A tip asked for while the pointer is in a panel's zone belongs to that panel: it goes when the panel slides
// away (build mode hides the task cards, a bonus runs out), and none shows of a panel away or leaving. A tip
// of a zone that names no panel stays.
TEST(MainWidgetTest, APanelsTipGoesWhenThePanelLeavesAndAnAwayPanelShowsNone)
{
    HudWorld world;
    world.Bind();
    world.Join();
    MainWidget& hud = *world.hud;
    // The panel is fetched by its id, which is also the name the zone below has to carry for a tip
    // to belong to it.
    auto* card = dynamic_cast<Sexy::SlideWidget*>(hud.GetWidget("task_1"));
    ASSERT_NE(card, nullptr);
    Sexy::ZonesWatcher& zones = hud.GetZonesWatcher();
    // The first zone carries a panel's name and the second does not; that alone decides whether
    // the tip follows the card.
    zones.AddMoveZone("task_1", 10, 100, 200, 80);
    zones.AddMoveZone("gold", 500, 0, 100, 40);
    ASSERT_EQ(zones.zones.size(), 2u);
    // Puts the card straight into a state, without a slide, and makes a zone current, without
    // moving the pointer, before asking for the tip. The zone pointer leads into the watcher's own
    // list, so both zones are added before it is taken.
    const auto showIn = [&](size_t zone, const char* state) {
        card->GetStateMachine().Init(state);
        zones.currentZone = &zones.zones[zone];
        hud.ShowTips(220, 100, true, u"A task of the level");
    };

    showIn(0, "shown");
    EXPECT_TRUE(hud.GetTips()->tooltip.shown) << "a card in its place has its tip";
    world.Ticks(1);
    EXPECT_TRUE(hud.GetTips()->tooltip.shown) << "the tip stays while the card does";
    // The card takes the event on its own update, after the interface's: the tip goes on the next.
    card->SendEvent("hide_force_event");
    // In the first tick the interface updates before the card has changed state; in the second it
    // finds the card leaving and drops the tip.
    world.Ticks(2);
    ASSERT_NE(card->GetState(), "shown");
    EXPECT_FALSE(hud.GetTips()->tooltip.shown) << "the card slides away: its tip goes";

    // Sliding out and being gone count alike, in the ordinary and the forced form, so the tip is
    // refused from the start.
    for (const char* away : {"hiding", "hiding_force", "hidden", "hidden_force"}) {
        showIn(0, away);
        EXPECT_FALSE(hud.GetTips()->tooltip.shown) << "a card " << away << " shows no tip";
    }
    showIn(0, "shown");
    // The state still says shown here, so visibility has to be looked at as well as the state.
    card->mVisible = false;
    world.Ticks(1);
    EXPECT_FALSE(hud.GetTips()->tooltip.shown) << "a card made invisible takes its tip along";
    // Made visible again, so that the last case differs from the first only in its zone.
    card->mVisible = true;

    // The card gets the same event and the same two ticks as before, but the current zone is now
    // the gold's.
    showIn(1, "shown");
    card->SendEvent("hide_force_event");
    world.Ticks(2);
    EXPECT_TRUE(hud.GetTips()->tooltip.shown) << "the gold's tip belongs to no card";
}

// The tip box lies over an item's open menu: a panel's tip beside the menu is read whole.
TEST(MainWidgetTest, TheTipBoxIsDrawnOverTheItemsMenu)
{
    HudWorld world;
    world.Bind();
    world.Join();
    MainWidget& hud = *world.hud;
    const auto& children = hud.mChildren;
    const auto tips = std::find(children.begin(), children.end(), hud.GetTips());
    const auto menu = std::find(children.begin(), children.end(), hud.GetPopupMenu());
    // Both have to be found first, as a missing child would make the distances below meaningless.
    ASSERT_NE(tips, children.end());
    ASSERT_NE(menu, children.end());
    EXPECT_GT(std::distance(children.begin(), tips), std::distance(children.begin(), menu))
        << "the tip box is a later child than the menu, drawn over it";
}

// One background widget is moved about among the children: behind a named child, or to the very
// end when the name is unknown. It leaves the list when it is switched off.
TEST(MainWidgetTest, TheDimmingBackgroundGoesBehindTheNamedChildOrOverEverything)
{
    HudWorld world;
    MainWidget& hud = *world.hud;
    world.Join();
    Widget* dim = hud.GetFakeBackground();

    hud.ShowFakeBG(true, "no_such_child");
    EXPECT_EQ(hud.mChildren.back(), dim);
    // The background is already a child from the call above, so this has to move it; the count
    // further down shows that it is in the list only once.
    hud.ShowFakeBG(true, "gold_bar");
    std::vector<std::string> names = ChildNames(hud);
    const auto gold = std::find(names.begin(), names.end(), "gold_bar");
    // There must be a child in front of the gold bar's place before the test steps back by one.
    ASSERT_NE(gold, names.begin());
    EXPECT_EQ(*(gold - 1), dim->mName) << "directly behind the gold bar";
    EXPECT_EQ(std::count(names.begin(), names.end(), dim->mName), 1);
    hud.ShowFakeBG(false, "gold_bar");
    // Switching off both removes the widget from the children and marks it invisible.
    EXPECT_FALSE(hud.HasWidget(dim));
    EXPECT_FALSE(dim->mVisible);
}

TEST(MainWidgetTest, WhatTheDialogsAskOfTheLevelInterfaceReachesItsParts)
{
    HudWorld world;
    MainWidget& hud = *world.hud;
    world.Join();
    // The calls go through the base interface, while the effects are read from the concrete parts.
    Sexy::IGameHud& level = hud;

    level.ShowFakeBG(true, "res_food");
    const std::vector<std::string> names = ChildNames(hud);
    const auto food = std::find(names.begin(), names.end(), "res_food");
    ASSERT_NE(food, names.end());
    ASSERT_NE(food, names.begin());
    EXPECT_EQ(*(food - 1), hud.GetFakeBackground()->mName) << "directly behind the food panel";
    level.ShowFakeBG(false, "res_food");
    EXPECT_FALSE(hud.HasWidget(hud.GetFakeBackground()));

    EXPECT_FALSE(level.IsGeneralCloudShown());
    // The cloud counts as shown as soon as it starts to fade in; no time has passed when this is
    // checked.
    hud.GetTutorialCloud()->ShowFade(true, 100);
    EXPECT_TRUE(level.IsGeneralCloudShown());
    // The top cloud is put up before the general's goes, so one cloud is showing when the answer
    // has to turn false.
    hud.GetTopCloud()->ShowFade(true, 100);
    hud.GetTutorialCloud()->ShowFade(false, 100);
    // A step of 110 ms goes past the 100 ms fade, so the general's cloud is fully gone.
    hud.GetTutorialCloud()->StepFade(110);
    EXPECT_FALSE(level.IsGeneralCloudShown()) << "only the general's cloud counts";

    // The tip box keeps its text but draws nothing while disabled.
    level.DisableTipsBox(true);
    EXPECT_TRUE(hud.GetTips()->tooltip.disabled);
    level.DisableTipsBox(false);
    EXPECT_FALSE(hud.GetTips()->tooltip.disabled);
}

// All four panels get content and a slide before the board is bound, so what differs afterwards is
// the work of binding. Each ends up hidden, but only the general and chest bars still have their
// content.
TEST(MainWidgetTest, BindingANewLevelResetsThePanelsButKeepsTheContentOfThoseThatStartWithIt)
{
    HudWorld world;
    world.Join();
    MainWidget& hud = *world.hud;
    // Gives null both for an unknown name and for a widget that is no sliding panel, which the
    // loop checks before using it.
    const auto panel = [&hud](const char* name) { return dynamic_cast<Sexy::SlideWidget*>(hud.GetWidget(name)); };
    const struct {
        const char* name;
        bool content;
    } panels[] = {{"general_bar", true}, {"chest_bar", true}, {"task_1", false}, {"inventory", false}};
    for (const auto& entry : panels) {
        ASSERT_NE(panel(entry.name), nullptr) << entry.name;
        panel(entry.name)->SetHasContent(true);
        panel(entry.name)->InitSlide(500, 300, Sexy::SLIDE_LEFT, 100, "quart", "out");
    }
    world.Bind();
    for (const auto& entry : panels) {
        EXPECT_EQ(panel(entry.name)->HasContent(), entry.content) << entry.name;
        EXPECT_EQ(std::string(panel(entry.name)->GetState().c_str()), "hidden") << entry.name;
    }
}

// A task panel and a unit panel are prepared in the same way, so any difference after loading
// comes from how the interface loads them. The unit panel loses its content and is sent away,
// while the task panel comes back as it was.
TEST(MainWidgetTest, ASavedInterfaceComesBackWithItsPanelsButTheUnitPanelsEmpty)
{
    HudWorld world;
    world.Bind();
    MainWidget& saved = *world.hud;
    for (Sexy::SlideWidget* panel :
         std::initializer_list<Sexy::SlideWidget*>{saved.GetTaskSlide(1), saved.GetUnitSlide(0)}) {
        panel->Resize(0, 0, 100, 40);
        panel->InitSlide(500, 300, Sexy::SLIDE_LEFT, 100, "quart", "out");
        panel->SetHasContent(true);
        panel->SendEvent("show_event");
    }
    // The panels get 600 ms to take the show event and move before they are saved.
    world.Ticks(60);
    // The unit panel must be away from its hidden state when it is saved, or its hiding after the
    // load would prove nothing.
    ASSERT_NE(std::string(saved.GetUnitSlide(0)->GetState().c_str()), "hidden");
    saved.GetZonesWatcher().AddMoveZone("left", 0, 0, 10, 768);
    // The signal and the message are added after the ticks, so they are saved untouched: the full
    // 500 ms is left and the message is still waiting.
    saved.GetSignals().AddSignal("alarm", 500);
    saved.PostMessage("waiting", "", "", {});

    // A bare interface that is never bound to a board, so what it holds afterwards comes from the
    // saved data.
    MainWidget loaded;
    hudtest::SaveAndLoad(saved, loaded);

    EXPECT_EQ(loaded.GetTaskSlide(1)->GetState(), saved.GetTaskSlide(1)->GetState());
    EXPECT_TRUE(loaded.GetTaskSlide(1)->HasContent());
    EXPECT_FALSE(loaded.GetUnitSlide(0)->HasContent());
    EXPECT_EQ(loaded.GetZonesWatcher().zones.size(), 1u);
    EXPECT_EQ(loaded.GetSignals().GetTimeLeft("alarm"), 500);
    EXPECT_TRUE(loaded.GetMessages().HasMsg("waiting", ""));
    // The queued event is taken on the panel's own update, so one update is needed before the
    // state changes.
    loaded.GetUnitSlide(0)->Update();
    EXPECT_EQ(std::string(loaded.GetUnitSlide(0)->GetState().c_str()), "hiding") << "the load queued hide_event";
}

// No tick runs between posting and saving, so both messages are still queued when the interface
// prepares. Only the zone message is removed, and the script hears of the save exactly once.
TEST(MainWidgetTest, ASaveDropsZoneMessagesAndTellsTheScript)
{
    HudWorld world;
    world.Bind();
    MainWidget& hud = *world.hud;
    hud.PostMessage("on_zone", "left", "", {});
    hud.PostMessage("kept", "", "", {});
    world.TakeLog();
    hud.PrepareToSerialize();
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"prepare"});
    EXPECT_FALSE(hud.GetMessages().HasMsg("on_zone", "left"));
    EXPECT_TRUE(hud.GetMessages().HasMsg("kept", ""));
}

// The events manager is shared and outlives the interface, so each message queue has to be taken
// out of it when its owner goes.
TEST(MainWidgetTest, TheQueueLeavesTheEventsManagerWithTheInterface)
{
    HudWorld world;
    // The fixture's own interface is already counted here, so the test compares against this
    // number and not against zero.
    const int before = Sexy::EventsManager::Instance()->GetMsgSystemCount();
    {
        MainWidget other;
        EXPECT_EQ(Sexy::EventsManager::Instance()->GetMsgSystemCount(), before + 2) << "its queue and its time bar's";
    }
    EXPECT_EQ(Sexy::EventsManager::Instance()->GetMsgSystemCount(), before);
    world.Bind();
    Sexy::EventsManager::Instance()->AddEvent("task_added", "1", "", nullptr);
    // This hands the event to the registered queues. The script hears of it only on the
    // interface's next tick, as a global_event message.
    Sexy::EventsManager::Instance()->Update(10);
    world.TakeLog();
    world.Ticks(1);
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"on_msg:global_event:task_added"});
}

}  // namespace

// The interface's record in a saved game's main stream, through the level game's record hook: the read
// makes a new interface with the saved panels; a damaged record fails with SerializeError and leaves no
// interface behind.
TEST(MainWidgetTest, TheSavedGameRecordMakesTheInterfaceAgainAndADamagedOneMakesNone)
{
    HudWorld world;
    world.Bind();
    world.hud->GetSignals().AddSignal("alarm", 700);
    // The hook is checked before use because both the writing and the reading below go through it.
    ASSERT_TRUE(Sexy::Game::HudRecordSerializer());
    Sexy::SerializeContainer main;
    Sexy::SerializeContainer script;
    // The hook takes the address of an interface pointer in both directions: it writes the object
    // found there, or stores a newly made one there.
    Sexy::IGameHud* saved = world.hud;
    Sexy::Game::HudRecordSerializer()(&main, &saved);
    // Built once the record has been written, since the table holds the objects the record refers
    // to. The caller owns the result.
    std::unique_ptr<Sexy::SerializeContainer> table(main.BuildObjectTable());
    Sexy::AvArray<unsigned char> bytes;
    Sexy::AssembleSavedGame(*table, script, main, &bytes);

    // Reads a stream as loading a game does: split it, link the table, then run the hook. Errors
    // are passed on to the caller.
    const auto read = [](const Sexy::AvArray<unsigned char>& stream, Sexy::IGameHud** hud) {
        Sexy::SerializeContainer readTable;
        Sexy::SerializeContainer readScript;
        Sexy::SerializeContainer readMain;
        Sexy::SplitSavedGame(stream.data(), stream.size(), &readTable, &readScript, &readMain);
        // The main part refers to objects in the table, so the two are linked before the record is
        // read.
        readMain.LinkObjectTable(&readTable);
        try {
            Sexy::Game::HudRecordSerializer()(&readMain, hud);
        } catch (...) {
            // The registries are cleared on failure as well as on success, so a broken read leaves
            // nothing behind for the next one.
            Sexy::ClearSerializeRegistries();
            throw;
        }
        Sexy::ClearSerializeRegistries();
    };
    Sexy::IGameHud* loaded = nullptr;
    read(bytes, &loaded);
    auto* made = dynamic_cast<MainWidget*>(loaded);
    ASSERT_NE(made, nullptr);
    // The read has to make an object of its own and not hand back the one that was saved.
    EXPECT_NE(made, world.hud);
    EXPECT_EQ(made->GetSignals().GetTimeLeft("alarm"), 700);
    delete made;

    // Cuts through the interface's body (its length is fixed up so the blocks still split).
    const size_t tableLength = size_t(bytes[0]) | size_t(bytes[1]) << 8;
    // One cut near the start, one in the middle, and one that loses only the last byte.
    for (size_t cut : {size_t(12), tableLength / 2, tableLength - 1}) {
        Sexy::AvArray<unsigned char> damaged;
        const uint32_t length = static_cast<uint32_t>(cut);
        // Writes the shortened length in the same low-byte-first order: 500 becomes 0xF4, 0x01, 0,
        // 0.
        for (int i = 0; i < 4; ++i) damaged.push_back(static_cast<unsigned char>(length >> (8 * i)));
        // With a table of 1000 bytes and a cut at 500, bytes 4 to 503 are kept here, and the next
        // line goes on from byte 1004. The script and main parts therefore stay whole, and only
        // the table is damaged.
        damaged.insert(damaged.end(), bytes.begin() + 4, bytes.begin() + 4 + long(cut));
        damaged.insert(damaged.end(), bytes.begin() + 4 + long(tableLength), bytes.end());
        Sexy::IGameHud* none = nullptr;
        EXPECT_THROW(read(damaged, &none), Sexy::SerializeError) << cut;
        // The caller's pointer has to stay null, so that nobody goes on with a half-read
        // interface.
        EXPECT_EQ(none, nullptr) << cut;
    }
}

// A saved game's script part rebuilds the interface's script object from the data value
// "GetCDataByUIID" finds for it: a value over the interface on the current game board's machine.
TEST(MainWidgetTest, ASavedGamesScriptPartGetsTheInterfacesDataValueOnTheCurrentBoard)
{
    HudWorld w;
    // The interface is not bound in this test, so the machine for the data value can only come
    // from the current game board.
    Sexy::ILevelBoard::SetCurrentGameBoard(w.world.board.get());
    const tinypy::tp_obj data = w.hud->ToScriptValue(yasper::ptr<Sexy::ISerializeItem>());
    // The current board is shared by the whole program and held here as a bare pointer, so it is
    // reset before the board goes away with the fixture.
    Sexy::ILevelBoard::SetCurrentGameBoard(nullptr);
    EXPECT_EQ(data.type, tinypy::TP_DATA);
    EXPECT_EQ(w.hud->ToScriptValue(yasper::ptr<Sexy::ISerializeItem>()).type, tinypy::TP_NONE)
        << "no game board, no machine to bind to";
}

// The fonts a level's first frame uses for the interface's texts: the task panels' looks name theirs,
// the raw materials' counts always have theirs (both drawn), the inventory's title is measured; each font
// once, drawn where any of its uses draws, and a look without a font names none.
TEST(MainWidgetTest, FirstFrameFontsAreTheTaskTextsTheCountsAndTheInventoryTitle)
{
    using Font = MainWidget::FirstFrameFont;
    // The expected lists are in order: task text, task count, the fixed FONT_14, then the
    // inventory title. In the third case FONT_14 is named by the task text and by the title and is
    // also the fixed font; it appears once and stays marked as drawn, although the title alone
    // would only measure it. The count's look there has a font element without a name and adds
    // nothing.
    const struct {
        const char* styles;
        std::vector<Font> fonts;
    } cases[] = {
        {"", {{"FONT_14", true}}},
        {R"(<style name="TaskActionText"><font name="FONT_A"/></style>
            <style name="TaskActionsCountText"><font name="FONT_DIGITS"/></style>
            <style name="InventoryTitleText"><font name="FONT_B"/></style>)",
         {{"FONT_A", true}, {"FONT_DIGITS", true}, {"FONT_14", true}, {"FONT_B", false}}},
        {R"(<style name="TaskActionText"><font name="FONT_14"/></style>
            <style name="TaskActionsCountText"><font text_color="0x102030"/></style>
            <style name="InventoryTitleText"><font name="FONT_14"/></style>)",
         {{"FONT_14", true}}},
        {R"(<style name="InventoryTitleText"><font name="FONT_B"/></style>)", {{"FONT_14", true}, {"FONT_B", false}}},
    };
    for (const auto& c : cases) {
        // FirstFrameFonts takes no arguments and reads the styles loaded here, so the manager is
        // kept in a local until the fonts have been compared.
        const auto dialogs = ui_test::LoadManager(std::string("<root><styles>") + c.styles + "</styles></root>");
        const std::vector<Font> fonts = MainWidget::FirstFrameFonts();
        EXPECT_EQ(fonts, c.fonts) << c.styles;
    }
}
