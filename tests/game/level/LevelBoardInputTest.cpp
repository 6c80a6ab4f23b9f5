// The level board's keyboard and mouse: the two hit tests, the click candidates, presses, drags and
// releases in both states, double clicks, the arrow keys and the developer keys.
#include "BoardSupport.h"

#include "core/SuperFastHash.h"
#include "engine/KInput.h"
#include "engine/KKeyIndex.h"
#include "engine/KSystemInput.h"
#include "framework/widgets/WidgetManager.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/level/PriorityCluster.h"
#include "game/map/MapCell.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

// What each test item answers, by uid (the items have no fields of their own, so they fit their base's
// pool).
std::map<std::string, std::string> gParts;
std::set<std::string> gButtons;
std::vector<std::string> gClicks;

class HitItem : public DifferentItem {
public:
    AvString PartAt(float, float) override { return Answer(); }
    AvString Click(float, float) override
    {
        gClicks.push_back("click:" + std::string(uid.c_str()));
        return Answer();
    }
    bool IsButtonAt(float, float) override { return gButtons.count(uid.c_str()) > 0; }
    bool ClickButton(float, float) override
    {
        gClicks.push_back("button:" + std::string(uid.c_str()));
        return gButtons.count(uid.c_str()) > 0;
    }

private:
    AvString Answer() const
    {
        const auto it = gParts.find(uid.c_str());
        return it == gParts.end() ? AvString() : AvString(it->second);
    }
};

class FakeButtons : public KSystemInput {
public:
    FakeButtons() { inputSetSystemInput(this); }
    ~FakeButtons() override { inputSetSystemInput(nullptr); }
    bool getPointerPosition(KWindowHandle, int& x, int& y) override
    {
        x = y = 0;
        return true;
    }
    void setPointerPosition(KWindowHandle, int, int) override {}
    bool isMouseButtonDown(int button) override { return down[button]; }
    bool isKeyDown(int) override { return false; }
    int showCursor(bool) override { return 0; }
    bool down[2] = {false, false};
};

// Items whose tips are empty.
const std::string kInputScript = std::string(boardtest::kLevelScript) + R"(
class QuietThing(Thing):
    def Get_tip_image(self):
        return ''
    def Get_tip_text(self, pressed):
        return ''
    def Get_tip_position(self, size, cam, area, scale):
        return [{'x': 0, 'y': 0}, 0]
def create_item(t, s, handle):
    return QuietThing(handle)
)";

class InputWorld : public BoardWorld {
public:
    InputWorld() : BoardWorld(kInputScript)
    {
        gParts.clear();
        gButtons.clear();
        gClicks.clear();
        map = board->GetPassMap(0);
        for (MapCell* cell : map->cells) {
            cell->fog = 0;
            cell->accessible = true;
        }
        board->camera->SetWorldSize(4000.0f, 4000.0f);
        board->camera->position = TPoint<float>(100.0f, 50.0f);
        board->clicksEnabled = true;
        board->SetGameState("game_default");
        board->states.Update(0);
        board->clicksEnabled = true;
    }
    // A scripted, clickable item at the cell, placed last in the draw list.
    yasper::ptr<CoreItem> Add(int32_t row, int32_t col, const char* part = "")
    {
        yasper::ptr<HitItem> item(new HitItem());
        item->type = "different";
        item->subtype = "stone";
        item->SetCell(col, row);
        item->locationIndex = 0;
        item->variant = yasper::ptr<NVariant>(new NVariant());
        item->sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
        board->CreateBuilding(yasper::ptr<CoreItem>(item), true);
        item->inFog = false;
        item->partlyInFog = false;
        const yasper::ptr<CoreItem> core(item);
        if (*part) gParts[item->uid.c_str()] = part;
        board->drawList.push_back(core);
        return core;
    }
    // An item whose images cover the map rectangle; clickable, it has a click rectangle over them.
    yasper::ptr<CoreItem> Place(int32_t top, int32_t left, int32_t width, int32_t height, bool clickable = true)
    {
        const yasper::ptr<CoreItem> item = Add(0, 0);
        item->x = float(left);
        item->y = float(top);
        item->inert = true;  // the board steps it; its script takes no messages
        item->variant->imagesRect = TRect<int>(0, 0, width, height);
        if (clickable) item->variant->clickRect = TRect<int>(0, 0, width, height);
        return item;
    }
    void Press(int32_t x, int32_t y, int32_t button)
    {
        buttons.down[button] = true;
        board->MouseMove(x, y);
        board->MouseDown(x, y, button, 1);
    }
    void Release(int32_t x, int32_t y, int32_t button)
    {
        buttons.down[button] = false;
        board->MouseUp(x, y, button, 1);
    }
    FakeButtons buttons;
    yasper::ptr<PassMap> map;
};

std::string Uid(const yasper::ptr<CoreItem>& item)
{
    return item.IsValid() ? item->uid.c_str() : "none";
}

}  // namespace

TEST(LevelBoardInput, HitTestsVisitTheFrontFirstButtonsFirstAndPassInactivePartsAndWorkers)
{
    struct Case {
        const char* name;
        const char* parts[3];  // back, middle, front
        int button;            // index with a button, or -1
        int pressWinner;       // -1: none
        const char* pressPart;
        int hoverWinner;
        const char* hoverPart;
        bool frontIsWorker;  // the front item is a worker (one at work at a building's foot)
    };
    const Case cases[] = {
        {"nothing hit", {"", "", ""}, -1, -1, "", -1, "", false},
        {"front part wins", {"wall", "", "roof"}, -1, 2, "roof", 2, "roof", false},
        {"inactive in front passes the press", {"", "wall", "_inactive_"}, -1, 1, "wall", 2, "_inactive_", false},
        {"inactive alone is kept", {"", "", "_inactive_"}, -1, 2, "_inactive_", 2, "_inactive_", false},
        {"first inactive is kept", {"_inactive_", "", "_inactive_"}, -1, 2, "_inactive_", 2, "_inactive_", false},
        {"button behind beats a part in front", {"", "", "roof"}, 0, 0, "button", 0, "button", false},
        {"a worker in front passes to the building behind", {"", "wall", "body"}, -1, 1, "wall", 1, "wall", true},
        {"a worker alone is hit", {"", "", "body"}, -1, 2, "body", 2, "body", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputWorld world;
        LevelBoard& board = *world.board;
        yasper::ptr<CoreItem> items[3];
        for (int i = 0; i < 3; ++i) items[i] = world.Add(5 + i, 5, c.parts[i]);
        if (c.frontIsWorker) items[2]->kindFlags = Unit::kWorker;
        if (c.button >= 0) gButtons.insert(Uid(items[c.button]));
        board.BuildClickCandidates();
        ASSERT_EQ(board.clickCandidates.size(), 3u);

        AvString part("stale");
        const yasper::ptr<CoreItem> pressed = board.FindItemAt(10, 10, &part);
        EXPECT_EQ(Uid(pressed), c.pressWinner < 0 ? "none" : Uid(items[c.pressWinner]));
        EXPECT_EQ(std::string(part.c_str()), c.pressPart);
        part = "stale";
        const yasper::ptr<CoreItem> hovered = board.FindHoverItemAt(10, 10, &part);
        EXPECT_EQ(Uid(hovered), c.hoverWinner < 0 ? "none" : Uid(items[c.hoverWinner]));
        EXPECT_EQ(std::string(part.c_str()), c.hoverPart);
    }
}

TEST(LevelBoardInput, ClickCandidatesLeaveOutWhatCannotBeClicked)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    const yasper::ptr<CoreItem> plain = world.Add(3, 3);
    const yasper::ptr<CoreItem> tree = world.Add(3, 4);
    tree->kindFlags = 2;
    const yasper::ptr<CoreItem> general = world.Add(3, 5);
    general->kindFlags = 32;
    const yasper::ptr<CoreItem> invisible = world.Add(3, 6);
    invisible->invisible = true;
    const yasper::ptr<CoreItem> decoration = world.Add(3, 7);
    decoration->noMessages = true;
    const yasper::ptr<CoreItem> fogged = world.Add(3, 8);
    fogged->partlyInFog = true;
    const yasper::ptr<CoreItem> hidden = world.Add(3, 9);
    hidden->drawer.SetHidden(true);
    const yasper::ptr<CoreItem> notShown = world.Add(3, 10);
    notShown->vmItem->SetFloat("is_shown", 0.0f);
    const yasper::ptr<CoreItem> flaggedHidden = world.Add(3, 11);
    flaggedHidden->vmItem->SetFloat("is_hidden", 1.0f);
    const yasper::ptr<CoreItem> shownOne = world.Add(3, 12);
    shownOne->vmItem->SetFloat("is_shown", 1.0f);
    shownOne->vmItem->SetFloat("is_hidden", 0.0f);
    yasper::ptr<Unit> barbarian = world.Make<Unit>("barb", "barb", 64, 9, 9);
    board.FindCluster(0)->extraUnits.push_back(barbarian);

    const auto uids = [&board] {
        std::vector<std::string> out;
        for (const yasper::ptr<CoreItem>& item : board.clickCandidates) out.push_back(Uid(item));
        return out;
    };
    // Without a general on the location its kind stays clickable; barbarians come last, untested.
    board.BuildClickCandidates();
    EXPECT_EQ(uids(), (std::vector<std::string>{Uid(plain), Uid(general), Uid(shownOne), Uid(barbarian)}));

    world.map->general = world.Make<Unit>("unit", "general", 32, 2, 2);
    board.BuildClickCandidates();
    EXPECT_EQ(uids(), (std::vector<std::string>{Uid(plain), Uid(shownOne), Uid(barbarian)}));
}

TEST(LevelBoardInput, PressOnAnAccessibleItemDoesNotDragTheMap)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    const yasper::ptr<CoreItem> item = world.Add(5, 5, "roof");
    world.Press(300, 300, 0);
    EXPECT_EQ(Uid(board.hoveredItem), Uid(item));
    EXPECT_EQ(std::string(board.hoveredPart.c_str()), "roof");
    EXPECT_FALSE(board.dragHelper.armed);
    EXPECT_EQ(gClicks.back(), "click:" + Uid(item));
    board.MouseMove(360, 340);
    EXPECT_FLOAT_EQ(board.camera->position.x, 100.0f);
    EXPECT_FLOAT_EQ(board.camera->position.y, 50.0f);
    world.Release(360, 340, 0);
    EXPECT_FALSE(board.camera->IsLocked());

    // On an inaccessible item the press keeps the drag.
    world.map->GetCell(5, 5)->accessible = false;
    world.Press(300, 300, 0);
    EXPECT_TRUE(board.dragHelper.armed);
    board.MouseMove(340, 320);
    EXPECT_FLOAT_EQ(board.camera->position.x, 60.0f);
    EXPECT_FLOAT_EQ(board.camera->position.y, 30.0f);
    world.Release(340, 320, 0);
}

// An item keeps its mark only while the pointer is over it: once the pointer has left the map for a panel,
// a camera move (the view sent to an item, the arrow keys) marks nothing at the place it left from.
TEST(LevelBoardInput, AnItemIsHoveredOnlyWhileThePointerIsOverTheMap)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    const yasper::ptr<CoreItem> item = world.Add(5, 5, "roof");
    board.MouseMove(300, 300);
    EXPECT_EQ(Uid(board.hoveredItem), Uid(item));
    board.MouseLeave();
    EXPECT_EQ(Uid(board.hoveredItem), "none") << "the pointer over a panel leaves the item";
    board.camera->position = TPoint<float>(140.0f, 60.0f);
    board.RefreshTipsAtMouse();
    EXPECT_EQ(Uid(board.hoveredItem), "none") << "a camera move while the pointer is away";
    board.MouseMove(310, 300);
    EXPECT_EQ(Uid(board.hoveredItem), Uid(item)) << "back over the map";
    board.RefreshTipsAtMouse();
    EXPECT_EQ(Uid(board.hoveredItem), Uid(item));
}

TEST(LevelBoardInput, GroundClickCentresTheCameraOnThePressedPoint)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    world.Press(700, 500, 0);
    EXPECT_FALSE(board.hoveredItem.IsValid());
    world.Release(700, 500, 0);
    EXPECT_TRUE(board.camera->IsLocked());
    EXPECT_EQ(world.app.hud.calls.back(), "hide_menu");
    board.camera->Update(500);
    // The pressed map point (800, 550) is now the screen centre.
    EXPECT_FLOAT_EQ(board.camera->position.x, 800.0f - NCamera::kHalfWidth);
    EXPECT_FLOAT_EQ(board.camera->position.y, 550.0f - NCamera::kHalfHeight);
    EXPECT_FLOAT_EQ(board.lastClickPoint.x, 800.0f);

    // A right press-release without movement centres too.
    world.Press(300, 200, 1);
    world.Release(300, 200, 1);
    EXPECT_TRUE(board.camera->IsLocked());
}

TEST(LevelBoardInput, DoubleClicksOnlyResetTheIdleClock)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    world.Add(5, 5, "roof");
    board.MouseMove(300, 300);
    board.hoveredItem = yasper::ptr<CoreItem>();
    for (const int32_t count : {2, -2}) {
        board.idleClock = 500;
        board.MouseDown(300, 300, 0, count);
        EXPECT_EQ(board.idleClock, 0);
        EXPECT_FALSE(board.dragHelper.armed);
        EXPECT_FALSE(board.hoveredItem.IsValid());
        EXPECT_TRUE(gClicks.empty());
    }
}

// A building picked in the shop shows its preview under the pointer at once, where the shop's row was: the
// board heard the pointer leave for the shop, and the pointer may not move before the click that places it.
TEST(LevelBoardInput, ThePreviewStandsUnderTheRestingPointerAsBuildModeBegins)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    WidgetManager widgets;
    board.Resize(0, 0, 1024, 768);
    widgets.AddWidget(&board);
    widgets.MouseMoveEvent(420, 310);
    board.MouseLeave();
    board.OnMsg("switch_to_build_mode", "hut2", "", LevelBoard::Params());
    ASSERT_EQ(board.GetGameState(), "game_build");
    EXPECT_FALSE(board.buildPreview.IsHidden());
    EXPECT_EQ(board.mousePosition, TPoint<int32_t>(420, 310));
    widgets.RemoveWidget(&board);
}

TEST(LevelBoardInput, RightClickCancelsBuildModeAndARightDragOnlyScrolls)
{
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "drag" : "click");
        InputWorld world;
        LevelBoard& board = *world.board;
        board.OnMsg("switch_to_build_mode", "hut2", "", LevelBoard::Params());
        board.states.Update(0);
        ASSERT_EQ(board.GetGameState(), "game_build");
        board.clicksEnabled = true;
        world.Press(400, 300, 1);
        if (drag) board.MouseMove(430, 320);
        world.Release(drag ? 430 : 400, drag ? 320 : 300, 1);
        board.states.Update(0);
        EXPECT_EQ(board.GetGameState(), drag ? "game_build" : "game_default");
        EXPECT_FLOAT_EQ(board.camera->position.x, drag ? 70.0f : 100.0f);
        EXPECT_FLOAT_EQ(board.camera->position.y, drag ? 30.0f : 50.0f);
    }
}

TEST(LevelBoardInput, ArrowKeysSteerUnlessAMoveRunsAndTheirReleaseAlwaysStops)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    NCamera& camera = *board.camera;
    board.KeyDown(3);
    board.KeyDown(2);
    EXPECT_FLOAT_EQ(camera.requestedDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(camera.requestedDirection.y, 1.0f);
    EXPECT_FLOAT_EQ(camera.rememberedDirection.x, 1.0f);
    // Either key of an axis lets it go, the view on a whole pixel; it brakes along the remembered direction.
    camera.position = TPoint<float>(100.6f, 50.2f);
    board.KeyUp(0);
    board.KeyUp(1);
    EXPECT_FLOAT_EQ(camera.requestedDirection.x, 0.0f);
    EXPECT_FLOAT_EQ(camera.requestedDirection.y, 0.0f);
    EXPECT_FLOAT_EQ(camera.rememberedDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(camera.position.x, 101.0f);
    EXPECT_FLOAT_EQ(camera.position.y, 50.0f);

    // A tap asks for no scrolling once let go: the view brakes where it stands.
    board.KeyDown(0);
    board.KeyUp(0);
    EXPECT_FLOAT_EQ(camera.requestedDirection.x, 0.0f);
    for (int t = 0; t < 200; ++t) camera.Update(10);
    EXPECT_FLOAT_EQ(camera.requestedDirection.x, 0.0f);
    EXPECT_EQ(camera.speed, 0.0f);
    EXPECT_LE(camera.position.x, 101.0f);

    camera.MoveTo(2000.0f, 2000.0f, false);
    ASSERT_TRUE(camera.IsLocked());
    board.KeyDown(3);
    EXPECT_FLOAT_EQ(camera.requestedDirection.x, 0.0f);

    // Escape outside build mode goes to the interface; with an item's menu open it closes the menu only,
    // and the next Escape goes to the interface.
    board.KeyDown(24);
    EXPECT_EQ(world.app.hud.calls.back(), "post:escape_pressed");
    world.app.hud.calls.clear();
    world.app.hud.popupVisible = true;
    board.KeyDown(24);
    EXPECT_EQ(world.app.hud.calls, std::vector<std::string>{"hide_menu"});
    world.app.hud.popupVisible = false;
    board.KeyDown(24);
    EXPECT_EQ(world.app.hud.calls.back(), "post:escape_pressed");

    // So with the level's hint up: Escape closes the hint, not opening the pause menu over it.
    world.app.hud.calls.clear();
    world.app.hud.helpShown = true;
    board.KeyDown(24);
    EXPECT_EQ(world.app.hud.calls, std::vector<std::string>{"hide_help"});
    world.app.hud.helpShown = false;
    board.KeyDown(24);
    EXPECT_EQ(world.app.hud.calls.back(), "post:escape_pressed");
}

TEST(LevelBoardInput, DeveloperKeysActOnlyInCheatMode)
{
    const struct {
        char16_t key;
        bool LevelBoard::*flag;
    } toggles[] = {
        {u'M', &LevelBoard::drawPassability}, {u'W', &LevelBoard::wavesOn},        {u'I', &LevelBoard::drawItems},
        {u'Q', &LevelBoard::drawStatus},      {u'!', &LevelBoard::drawScriptInfo},
    };
    for (const bool cheat : {false, true}) {
        SCOPED_TRACE(cheat ? "cheat" : "no cheat");
        InputWorld world;
        LevelBoard& board = *world.board;
        world.app.cheat = cheat;
        for (const auto& t : toggles) {
            const bool before = board.*t.flag;
            board.KeyChar(t.key);
            EXPECT_EQ(board.*t.flag, cheat ? !before : before) << static_cast<char>(t.key);
        }
        board.KeyChar(u'm');  // compared exactly
        board.KeyChar(u'F');
        EXPECT_EQ(board.unitSpeeds.boostOn, cheat);
        board.KeyChar(u'A');
        board.KeyChar(u'G');
        const yasper::ptr<UserStat> stat = UserStat::Instance();
        EXPECT_EQ(stat->GetResValue("boards"), cheat ? 10 : 0);
        EXPECT_EQ(stat->GetResValue("_ore"), cheat ? 10 : 0);
        EXPECT_EQ(stat->GetResValue("gem_red"), cheat ? 1 : 0);
        board.KeyChar(u'Z');
        EXPECT_EQ(stat->GetResValue("boards"), 0);

        // B opens the build priorities: a declared but hidden building becomes visible.
        board.KeyChar(u'B');  // without a buildings manager: nothing
        board.buildingsMgr = yasper::ptr<BuildingsMgr>(new BuildingsMgr());
        board.buildingsMgr->SetOwner(&board);
        const yasper::ptr<PriorityCluster> priorities = board.buildingsMgr->GetPriorityCluster(0);
        IPriorityCluster::BuildingInfoFields fields;
        fields.name = "well";
        fields.nameHash = SuperFastHash("well", 4);
        fields.max_variant = "level_1";
        fields.is_buildable = true;
        fields.can_build = true;
        fields.priority = 1;
        fields.has_is_visible = true;
        priorities->AddBuildingInfo(fields);
        priorities->Complete();
        ASSERT_FALSE(priorities->GetInfo("well")->is_visible);
        board.KeyChar(u'b');
        EXPECT_FALSE(priorities->GetInfo("well")->is_visible) << "compared exactly";
        board.KeyChar(u'B');
        EXPECT_EQ(priorities->GetInfo("well")->is_visible, cheat);
    }
}

TEST(LevelBoardInput, TheViewScrollsFarEnoughThatNoPartOfTheMapStaysUnderAPanelAtAnEdge)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    NCamera& camera = *board.camera;
    // The items nearest each edge: 100 px from the left one, 20 from the top, 200 from the right one (the
    // panel there reaches only 144) and one reaching past the bottom; nearer the left edge, an item the
    // player cannot click.
    world.Place(1000, 100, 50, 50);
    world.Place(20, 2000, 50, 50);
    world.Place(1500, 4000 - 200 - 60, 60, 60);
    world.Place(4000 - 40, 500, 80, 80);
    world.Place(1200, 0, 80, 80, false);
    // The task cards at the left, a bar along the top, one in the bottom right corner (cleared more
    // cheaply upward than sideways), a panel against the right edge and a dialog in the middle that stands
    // against no edge.
    world.app.hud.panels = {TRect<int32_t>(0, 60, 230, 400), TRect<int32_t>(0, 0, 1024, 48),
                            TRect<int32_t>(600, 700, 424, 68), TRect<int32_t>(880, 200, 144, 300),
                            TRect<int32_t>(300, 250, 400, 250)};
    board.Update(10);
    world.app.hud.panels.clear();
    board.Update(10);
    const struct {
        int32_t key;
        TPoint<float> reached;
    } keys[] = {{KKeyIndex::kLeft, {-(230.0f - 100.0f), 1000.0f}},
                {KKeyIndex::kUp, {1000.0f, -(48.0f - 20.0f)}},
                {KKeyIndex::kRight, {4000.0f - 1024.0f, 1000.0f}},
                {KKeyIndex::kDown, {1000.0f, 4000.0f - 768.0f + 68.0f}}};
    for (const auto& k : keys) {
        // Held once the view stops at the map's edge; held again there it goes on past it.
        camera.SetPosition(1000.0f, 1000.0f);
        for (int press = 0; press < 2; ++press) {
            board.KeyDown(k.key);
            for (int t = 0; t < 2000; ++t) camera.Update(10);
            board.KeyUp(k.key);
            for (int t = 0; t < 100; ++t) camera.Update(10);
        }
        EXPECT_EQ(camera.GetPosition(), k.reached) << "key " << k.key << ", the panels long gone";
    }
}

// The level opens centred on its foreman near the map's left edge, before the task cards are up: once they
// are, the view goes on past the edge as far as brings the item nearest it clear of the cards, and no
// further. A view the player has moved since stays where it is; the game's later moves go as far.
TEST(LevelBoardInput, TheGamesMovesGoPastTheEdgeAsFarAsBringsTheNearestItemClearOfAPanel)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    NCamera& camera = *board.camera;
    world.Place(1000, 200, 150, 120);  // the headquarters, 200 px from the left edge
    camera.position = TPoint<float>(0.0f, 0.0f);
    camera.SetTo(363.0f, 1300.0f);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(0.0f, 1300.0f - 384.0f)) << "no panel known yet";

    world.app.hud.panels = {TRect<int32_t>(0, 60, 260, 400)};
    board.Update(10);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(-60.0f, 1300.0f - 384.0f)) << "the cards came up";
    EXPECT_FLOAT_EQ(camera.GetScrollMargin(0), 60.0f);

    // Moved by the player, the view stays when a margin grows.
    camera.SetPosition(-30.0f, 916.0f);
    world.Place(1600, 150, 40, 40);
    board.Update(10);
    EXPECT_FLOAT_EQ(camera.GetScrollMargin(0), 110.0f);
    EXPECT_EQ(camera.GetPosition(), TPoint<float>(-30.0f, 916.0f));

    // A move the game makes ends in the margin, clear of the cards; one away from the edge is not held.
    const struct {
        TPoint<float> asked, reached;
    } moves[] = {{{100.0f, 1500.0f}, {-110.0f, 1500.0f - 384.0f}},
                 {{1000.0f, 1500.0f}, {1000.0f - 512.0f, 1500.0f - 384.0f}},
                 {{0.0f, 0.0f}, {-110.0f, 0.0f}}};
    for (const auto& m : moves) {
        camera.MoveTo(m.asked.x, m.asked.y, true);
        for (int t = 0; t < 50; ++t) camera.Update(10);
        EXPECT_EQ(camera.GetPosition(), m.reached) << m.asked.x << "," << m.asked.y;
        EXPECT_FALSE(camera.IsLocked());
    }
}

// The item nearest an edge is kept between updates, and found again when an item changes: one added, one
// made clickable (its click areas built again, as a variant switch does) and one moved nearer the edge each
// bring the cards' margin further out at the next update.
TEST(LevelBoardInput, TheItemNearestAnEdgeIsFoundAgainWhenAnItemChanges)
{
    const struct {
        const char* what;
        std::function<void(InputWorld&, const yasper::ptr<CoreItem>&)> change;
    } cases[] = {
        {"added", [](InputWorld& world, const yasper::ptr<CoreItem>&) { world.Place(1700, 121, 40, 40); }},
        {"made clickable",
         [](InputWorld&, const yasper::ptr<CoreItem>& other) {
             other->x = 121.0f;
             other->variant->clickRect = TRect<int>(0, 0, 40, 40);
             other->BuildClickAreas();
         }},
        {"moved", [](InputWorld&, const yasper::ptr<CoreItem>& other) { other->SetCell(5, 200); }},
    };
    for (const auto& c : cases) {
        InputWorld world;
        LevelBoard& board = *world.board;
        world.Place(1000, 200, 150, 120);  // 200 px from the left edge
        // Clickable only where the case makes it so (far from the edge, or without click areas).
        const bool clickable = std::string(c.what) != "made clickable";
        const yasper::ptr<CoreItem> other = world.Place(1800, clickable ? 600 : 121, 40, 40, clickable);
        world.app.hud.panels = {TRect<int32_t>(0, 60, 260, 400)};
        board.Update(10);
        board.Update(10);
        ASSERT_FLOAT_EQ(board.camera->GetScrollMargin(0), 60.0f) << c.what;
        c.change(world, other);
        board.Update(10);
        EXPECT_FLOAT_EQ(board.camera->GetScrollMargin(0), 260.0f - 121.0f) << c.what;
    }
}

// In build mode the pointer scrolls the view in the zones along the screen's edges (x < 102, x > 922,
// y < 153, y > 576); anywhere else the edge scroll stops the axis, an arrow key's scroll with it.
TEST(LevelBoardInput, InBuildModeThePointerScrollsInTheEdgeZonesAndStopsTheAxisElsewhere)
{
    InputWorld world;
    LevelBoard& board = *world.board;
    NCamera& camera = *board.camera;
    const struct {
        const char* name;
        int32_t x, y;
        TPoint<float> direction;
    } cases[] = {
        {"in the middle", 500, 400, {0.0f, 0.0f}},
        {"at x 101", 101, 400, {-1.0f, 0.0f}},
        {"at x 102", 102, 400, {0.0f, 0.0f}},
        {"at x 922", 922, 400, {0.0f, 0.0f}},
        {"at x 923", 923, 400, {1.0f, 0.0f}},
        {"at y 152", 500, 152, {0.0f, -1.0f}},
        {"at y 153", 500, 153, {0.0f, 0.0f}},
        {"at y 576", 500, 576, {0.0f, 0.0f}},
        {"at y 577", 500, 577, {0.0f, 1.0f}},
        {"in the top left corner", 3, 3, {-1.0f, -1.0f}},
        {"in the bottom right corner", 1000, 700, {1.0f, 1.0f}},
    };
    board.SetGameState("game_build");
    board.states.Update(0);
    const auto text = [](TPoint<float> d) { return std::to_string(int(d.x)) + "," + std::to_string(int(d.y)); };
    for (const bool keys : {false, true}) {
        for (const auto& c : cases) {
            camera.requestedDirection = TPoint<float>(0.0f, 0.0f);
            // Both arrow keys held: the edge scroll decides each axis all the same.
            if (keys) {
                board.KeyDown(KKeyIndex::kDown);
                board.KeyDown(KKeyIndex::kLeft);
            }
            board.mousePosition = TPoint<int32_t>(c.x, c.y);
            board.idleClock = board.edgeDelay + 10;
            board.UpdateEdgeScroll();
            EXPECT_EQ(text(camera.requestedDirection), text(c.direction))
                << c.name << (keys ? ", arrow keys held" : "");
            EXPECT_EQ(board.edgeScrolling, c.direction.x != 0.0f || c.direction.y != 0.0f) << c.name;
        }
    }
    // Too soon after the pointer moved, nothing scrolls, the keys' scroll no more than the edge's.
    board.KeyDown(KKeyIndex::kDown);
    board.mousePosition = TPoint<int32_t>(5, 400);
    board.idleClock = 0;
    board.UpdateEdgeScroll();
    EXPECT_EQ(text(camera.requestedDirection), "0,0");
}
