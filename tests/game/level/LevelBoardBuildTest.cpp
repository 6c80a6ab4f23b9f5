// Build mode: entering and leaving it, the placement check under the mouse with the rules of woodcutters,
// farms, foresters and fixed places, and the click lock after each state change.
#include "BoardSupport.h"

#include "engine/TestFiles.h"
#include "game/items/ItemTiles.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/level/PriorityCluster.h"
#include "game/map/MapCell.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/TpFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

const char* const kBuildTemplates = R"(<root><templates>
  <buildings>
    <template type="building" subtype="house" name="hut1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;0;1;1;20"/></attributes></variant>
    </template>
    <template type="building" subtype="house" name="no_first">
      <variant index="0" name="level_2"><attributes><a pass_map="0;0;1;1;20"/></attributes></variant>
    </template>
    <template type="building" subtype="woodcutter" name="woodcutter1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;0;1;1;20"/>
        <a action_cell="0;2" t="cell"/><a action_r="2" t="int"/></attributes></variant>
    </template>
    <template type="building" subtype="quarry" name="quarry1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;0;1;1;20"/>
        <a action_cell="0;2" t="cell"/><a action_r="2" t="int"/></attributes></variant>
    </template>
    <template type="building" subtype="farm" name="farm1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;0;1;1;20"/>
        <a field1_cell="0;-2" t="cell"/><a field2_cell="0;2" t="cell"/><a field3_cell="-2;0" t="cell"/>
        <a field4_cell="2;0" t="cell"/></attributes></variant>
    </template>
    <template type="building" subtype="farm" name="watered_farm1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;-1;1;3;20;20;20"/><a need_water="1" t="bool"/>
        <a field1_cell="0;-2" t="cell"/><a field2_cell="0;2" t="cell"/><a field3_cell="-2;0" t="cell"/>
        <a field4_cell="2;0" t="cell"/></attributes></variant>
    </template>
    <template type="building" subtype="forester" name="forester1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;0;1;1;20"/>
        <a field1_cell="0;-2" t="cell"/><a field2_cell="0;2" t="cell"/><a field3_cell="-2;0" t="cell"/>
        <a field4_cell="2;0" t="cell"/></attributes></variant>
    </template>
    <template type="building" subtype="house" name="wet_hut1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;0;1;1;20"/><a need_water="1" t="bool"/>
      </attributes></variant>
    </template>
    <template type="building" subtype="well" name="well1">
      <variant index="0" name="level_1"><attributes><a fixed_place="yes" t="bool"/></attributes></variant>
    </template>
  </buildings>
  <different>
    <template type="different" subtype="field" name="farm_field1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;0;1;1;20"/></attributes></variant>
    </template>
    <template type="different" subtype="field" name="forester_field1">
      <variant index="0" name="level_1"><attributes><a pass_map="0;0;1;1;20"/></attributes></variant>
    </template>
  </different>
</templates></root>)";

// The centre of a cell in map pixels.
TPoint<int32_t> CellCentre(int32_t row, int32_t col)
{
    return TPoint<int32_t>(11 * (2 * col + 1 + (row & 1)), 7 * (row + 1));
}

class BuildWorld : public BoardWorld {
public:
    BuildWorld() : BoardWorld(boardtest::kLevelScript, 30, 30, kBuildTemplates)
    {
        board->InitScriptPart(board);
        map = board->GetPassMap(0);
        for (MapCell* cell : map->cells) {
            cell->fog = 0;
            cell->accessible = true;
        }
        board->camera->position = TPoint<float>(0.0f, 0.0f);
        TakeLog();
    }
    void Block(int32_t row, int32_t col) { map->GetCell(row, col)->type = CELL_WATER; }
    // Enters build mode with the template and runs the placement check with the mouse on the cell.
    void PlaceAt(int32_t row, int32_t col)
    {
        board->mousePosition = CellCentre(row, col);
        board->UpdateBuildPlacement();
    }
    void Enter(const char* name)
    {
        board->OnMsg("switch_to_build_mode", name, "", LevelBoard::Params());
        board->states.Update(0);
    }
    yasper::ptr<DifferentItem> Tree(int32_t row, int32_t col)
    {
        yasper::ptr<DifferentItem> tree = Make<DifferentItem>("tree", "tree", 2, row, col, 0, "tree");
        map->GetCell(row, col)->owner = yasper::ptr<CoreItem>(tree);
        return tree;
    }
    yasper::ptr<PassMap> map;
};

}  // namespace

TEST(LevelBoardBuild, EnteringNeedsTheTemplateAndItsFirstVariant)
{
    const struct {
        const char* name;
        bool enters;
    } cases[] = {{"hut1", true}, {"missing", false}, {"no_first", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildWorld world;
        LevelBoard& board = *world.board;
        board.clicksEnabled = true;
        world.Enter(c.name);
        EXPECT_EQ(board.GetGameState(), c.enters ? "game_build" : "game_default");
        EXPECT_EQ(board.clicksEnabled, !c.enters);
        EXPECT_EQ(world.TakeLog(), c.enters ? std::vector<std::string>{"hide_ui"} : std::vector<std::string>{});
        // Without a template a mouse move in the state stays harmless.
        board.MouseMove(200, 200);
        EXPECT_EQ(board.placeAllowed, c.enters);
    }
}

TEST(LevelBoardBuild, ClicksStayLockedFor200msAfterEachSwitch)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    board.clicksEnabled = true;
    world.Enter("hut1");
    board.mousePosition = CellCentre(10, 10);
    board.MouseDown(board.mousePosition.x, board.mousePosition.y, 0, 1);
    EXPECT_FALSE(board.dragHelper.armed);  // dropped while locked
    for (int i = 0; i < 19; ++i) board.signals.Update(10);
    board.messages.Update(0);
    EXPECT_FALSE(board.clicksEnabled);
    board.signals.Update(20);
    board.messages.Update(0);
    EXPECT_TRUE(board.clicksEnabled);
    board.MouseDown(board.mousePosition.x, board.mousePosition.y, 0, 1);
    EXPECT_TRUE(board.dragHelper.armed);

    board.CancelBuildMode();
    board.states.Update(0);
    EXPECT_EQ(board.GetGameState(), "game_default");
    EXPECT_FALSE(board.clicksEnabled);
    EXPECT_FALSE(board.dragHelper.armed);
    EXPECT_TRUE(board.buildPreview.IsHidden());
    EXPECT_EQ(world.TakeLog(), (std::vector<std::string>{"hide_ui", "cancel_build_mode", "show_ui"}));
    EXPECT_EQ(world.app.calls.back(), "Close_shop_dlg");

    // Outside build mode only the shop dialog is closed.
    world.app.calls.clear();
    board.CancelBuildMode();
    EXPECT_EQ(world.app.calls, std::vector<std::string>{"Close_shop_dlg"});
    EXPECT_TRUE(world.TakeLog().empty());
}

TEST(LevelBoardBuild, CursorCellIsClampedToTheMapEdge)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    world.Enter("hut1");
    const struct {
        TPoint<int32_t> mouse;
        int32_t row, col;
    } cases[] = {
        {TPoint<int32_t>(-40, -60), 0, 0},
        {TPoint<int32_t>(5000, 5000), 29, 29},
        {TPoint<int32_t>(-40, 5000), 29, 0},
        {CellCentre(12, 7), 12, 7},
    };
    for (const auto& c : cases) {
        board.mousePosition = c.mouse;
        board.UpdateBuildPlacement();
        EXPECT_EQ(board.placementPoint.x, CellCentre(c.row, c.col).x) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(board.placementPoint.y, CellCentre(c.row, c.col).y) << c.mouse.x << "," << c.mouse.y;
    }
    // The camera offset is taken off the screen position (truncated).
    board.camera->position = TPoint<float>(22.9f, 14.2f);
    board.mousePosition = TPoint<int32_t>(CellCentre(12, 7).x - 22, CellCentre(12, 7).y - 14);
    board.UpdateBuildPlacement();
    EXPECT_EQ(board.placementPoint.x, CellCentre(12, 7).x - 22);
    EXPECT_EQ(board.placementPoint.y, CellCentre(12, 7).y - 14);
}

TEST(LevelBoardBuild, FreeBuildingNeedsAFreeAccessibleCell)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    world.Enter("hut1");
    world.PlaceAt(10, 10);
    EXPECT_TRUE(board.placeAllowed);
    world.map->GetCell(10, 10)->accessible = false;
    world.PlaceAt(10, 10);
    EXPECT_FALSE(board.placeAllowed);
    world.Block(11, 11);
    world.PlaceAt(11, 11);
    EXPECT_FALSE(board.placeAllowed);
}

TEST(LevelBoardBuild, WoodcutterNeedsTreesAndHighlightsThemOncePerActionCell)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    world.Enter("woodcutter1");
    // Action cell of (10, 10): two rows down on the same staggered column, (12, 10).
    world.PlaceAt(10, 10);
    EXPECT_FALSE(board.placeAllowed);
    EXPECT_FALSE(board.highlights.HasRequest());
    EXPECT_EQ(board.lastActionCell.x, -10000);

    world.Tree(12, 11);
    world.PlaceAt(10, 10);
    EXPECT_TRUE(board.placeAllowed);
    ASSERT_TRUE(board.highlights.HasRequest());
    EXPECT_EQ(board.highlights.GetItems().size(), 1u);
    EXPECT_EQ(board.highlights.GetKind(), "tree");
    EXPECT_EQ(board.highlights.GetColour(), 0x00FF00u);
    EXPECT_EQ(board.lastActionCell.x, 12);
    EXPECT_EQ(board.lastActionCell.y, 10);

    // Another pixel over the same cell asks for nothing new.
    board.highlights.Clear();
    board.mousePosition = TPoint<int32_t>(CellCentre(10, 10).x + 3, CellCentre(10, 10).y + 1);
    board.UpdateBuildPlacement();
    EXPECT_TRUE(board.placeAllowed);
    EXPECT_FALSE(board.highlights.HasRequest());
    // A new action cell asks again.
    world.PlaceAt(10, 11);
    EXPECT_TRUE(board.highlights.HasRequest());
    // An odd row's action cell shifts by the staggered rule: (11, 10) + (2, 0) stays (13, 10).
    world.Tree(13, 11);
    world.PlaceAt(11, 10);
    EXPECT_EQ(board.lastActionCell.x, 13);
    EXPECT_EQ(board.lastActionCell.y, 10);
}

// Build mode shows where a quarry, a sawmill or a farm may stand: exactly the cells whose placement under the
// pointer is allowed (granite or a tree in reach, a well's water, room for the field, free, reachable ground
// out of the fog), over the whole map, not the whole reach around the granite, the tree or the well.
TEST(LevelBoardBuild, TheShownWorkPlacesAreTheCellsWhereTheBuildingMayBePlaced)
{
    const struct {
        const char* building;
        const char* type;
        const char* wanted;
    } cases[] = {{"quarry1", "different", "granite"},
                 {"woodcutter1", "tree", "tree"},
                 {"farm1", "tree", "tree"},
                 {"watered_farm1", "tree", "tree"},
                 {"forester1", "tree", "tree"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.building);
        BuildWorld world;
        LevelBoard& board = *world.board;
        const yasper::ptr<DifferentItem> resource = world.Make<DifferentItem>(c.type, c.wanted, 2, 14, 12, 0, c.wanted);
        world.map->GetCell(14, 12)->owner = yasper::ptr<CoreItem>(resource);
        // Rock and water beside it, a cell no worker reaches and one in the fog.
        for (int32_t col = 9; col <= 14; ++col) world.Block(11, col);
        world.map->GetCell(12, 12)->accessible = false;
        world.map->GetCell(13, 11)->fog = 1;
        // Free ground whose four field cells are all water: no room for a farm's or forester's field.
        for (const NCell& field : {NCell(20, 18), NCell(20, 22), NCell(18, 20), NCell(22, 20)})
            world.Block(field.row, field.col);
        // A well's water over the upper half of the map: a farm that needs water stands where its footprint
        // (a row above and below its cell) reaches it, one row further than the water.
        for (int32_t row = 0; row < 15; ++row)
            for (int32_t col = 0; col < 30; ++col) world.map->GetCell(row, col)->water = 1;
        world.Enter(c.building);
        ASSERT_FALSE(board.workPlaces.empty());
        std::set<std::pair<int32_t, int32_t>> shown;
        for (const NCell& place : board.workPlaces) shown.insert({place.row, place.col});
        int32_t allowed = 0;
        for (int32_t row = 0; row < 30; ++row) {
            for (int32_t col = 0; col < 30; ++col) {
                world.PlaceAt(row, col);
                allowed += board.placeAllowed ? 1 : 0;
                EXPECT_EQ(board.placeAllowed, shown.count({row, col}) == 1) << row << "," << col;
            }
        }
        EXPECT_EQ(allowed, static_cast<int32_t>(shown.size()));
        for (const auto& refused : {std::pair<int32_t, int32_t>{11, 12}, {12, 12}, {13, 11}, {20, 20}})
            EXPECT_EQ(shown.count(refused), 0u) << refused.first << "," << refused.second;

        world.Enter("hut1");
        EXPECT_TRUE(board.workPlaces.empty()) << "a building that stands on any free ground shows no places";
    }
}

// An interface panel where the red tip would stand (the letters bar at the right edge): the tip moves the
// least that shows it whole, clear of the panel and inside the map's part of the screen.
TEST(LevelBoardBuild, TheRedTipKeepsClearOfThePanelsInView)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    world.Tree(12, 11);
    world.Enter("woodcutter1");
    // Without fonts the box has its least size.
    board.tooltip.minWidth = 300;
    board.tooltip.minHeight = 40;
    const auto tip = [&board] {
        return TRect<int32_t>(static_cast<int32_t>(board.tooltip.x), static_cast<int32_t>(board.tooltip.y),
                              board.tooltip.boxWidth, board.tooltip.boxHeight);
    };
    world.PlaceAt(20, 20);
    ASSERT_TRUE(board.tooltip.shown);
    const TRect<int32_t> free = tip();
    ASSERT_EQ(free.width, 300);
    // The letters bar over the tip's right half: the least move is down, past the bar and 4 pixels on.
    const TRect<int32_t> letters(free.x + 150, free.y + 4, 200, 32);
    world.app.hud.panels = {letters, TRect<int32_t>(0, 0, 10, 10)};
    world.PlaceAt(20, 20);
    const TRect<int32_t> placed = tip();
    EXPECT_FALSE(placed.Intersects(letters));
    EXPECT_EQ(placed.x, free.x);
    EXPECT_EQ(placed.y, letters.y + letters.height + 4);
    world.app.hud.panels.clear();
    world.PlaceAt(20, 20);
    EXPECT_TRUE(tip() == free) << "back under the preview once the panel is gone";
}

// A place refused for want of trees says so in the red tip under the preview, logged once per reason; a
// place refused for another reason shows that one; an allowed place and the end of build mode take the
// tip away.
TEST(LevelBoardBuild, APlaceWithNothingToWorkInReachSaysWhyUnderThePreview)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    enginetest::LogCapture log;
    world.Tree(12, 11);
    world.Enter("woodcutter1");
    auto shown = [&board] {
        return board.tooltip.shown && !board.tooltip.suppressed
                   ? std::string(board.tooltip.text.begin(), board.tooltip.text.end())
                   : std::string("(hidden)");
    };
    auto refusals = [&log] {
        const std::string text = log.text();
        size_t count = 0;
        for (size_t at = text.find("Build place refused: NO_TREES_IN_REACH"); at != std::string::npos;
             at = text.find("Build place refused: NO_TREES_IN_REACH", at + 1))
            ++count;
        return count;
    };

    world.PlaceAt(20, 20);
    EXPECT_FALSE(board.placeAllowed);
    EXPECT_EQ(shown(), "COLOR_REDNO_TREES_IN_REACH");
    // Centred under the cursor cell, below its centre.
    EXPECT_FLOAT_EQ(board.tooltip.x + static_cast<float>(board.tooltip.boxWidth / 2),
                    static_cast<float>(CellCentre(20, 20).x));
    EXPECT_GT(board.tooltip.y, static_cast<float>(CellCentre(20, 20).y));
    // Moving on over places with the same reason keeps the tip and logs nothing new.
    board.MouseMove(CellCentre(21, 20).x, CellCentre(21, 20).y);
    EXPECT_EQ(shown(), "COLOR_REDNO_TREES_IN_REACH");
    EXPECT_EQ(refusals(), 1u);
    // Near the foot of the map's part of the screen the tip stands above the preview, never over it.
    board.camera->position = TPoint<float>(0.0f, static_cast<float>(CellCentre(28, 20).y - 640));
    board.mousePosition = TPoint<int32_t>(CellCentre(28, 20).x, 640);
    board.UpdateBuildPlacement();
    ASSERT_EQ(board.placementPoint.y, 640);
    EXPECT_EQ(shown(), "COLOR_REDNO_TREES_IN_REACH");
    const TRect<int> pictures = board.buildPreview.GetImagesRect(true);
    EXPECT_LT(board.tooltip.y + static_cast<float>(board.tooltip.boxHeight),
              static_cast<float>(board.placementPoint.y + pictures.y));
    board.camera->position = TPoint<float>(0.0f, 0.0f);

    // Trees in reach: the tip goes.
    board.MouseMove(CellCentre(10, 10).x, CellCentre(10, 10).y);
    EXPECT_TRUE(board.placeAllowed);
    EXPECT_EQ(shown(), "(hidden)");
    // Water near the trees is refused for its own reason.
    world.Block(10, 11);
    world.PlaceAt(10, 11);
    EXPECT_FALSE(board.placeAllowed);
    EXPECT_EQ(shown(), "COLOR_REDPLACE_ON_WATER");

    // Back to a place without trees: the reason again, logged again; build mode left, it goes.
    world.PlaceAt(20, 20);
    EXPECT_EQ(shown(), "COLOR_REDNO_TREES_IN_REACH");
    EXPECT_EQ(refusals(), 2u);
    board.CancelBuildMode();
    board.states.Update(0);
    EXPECT_EQ(shown(), "(hidden)");
}

// Whatever refuses a place, the red tip under the preview tells the player why.
TEST(LevelBoardBuild, EveryRefusedPlaceSaysWhyUnderThePreview)
{
    struct Case {
        const char* building;
        std::function<void(BuildWorld&)> spoil;  // what is wrong with cell (10, 10)
        const char* reason;
    };
    const Case cases[] = {
        {"hut1", [](BuildWorld& w) { w.Block(10, 10); }, "PLACE_ON_WATER"},
        // A level without a bridge is not told that a repaired one lifts the fog; one with a bridge is.
        {"hut1", [](BuildWorld& w) { w.map->GetCell(10, 10)->fog = 255; }, "TIP_IN_FOG_NO_BRIDGE"},
        {"hut1",
         [](BuildWorld& w) {
             w.map->GetCell(10, 10)->fog = 255;
             w.board->currentCluster->items.push_back(
                 yasper::ptr<CoreItem>(w.Make<Building>("building", "bridge", 1, 4, 4, 0, "bridge1")));
         },
         "TIP_IN_FOG"},
        {"hut1", [](BuildWorld& w) { w.map->GetCell(10, 10)->type = CELL_FREE_STONES; }, "PLACE_ROUGH_GROUND"},
        // A road is drawn as bare earth: "rough ground" would deny what the player sees.
        {"hut1", [](BuildWorld& w) { w.map->GetCell(10, 10)->type = CELL_FREE_ROAD; }, "PLACE_ON_ROAD"},
        {"hut1", [](BuildWorld& w) { w.map->GetCell(10, 10)->type = CELL_BUSY; }, "PLACE_OCCUPIED"},
        // A tree or a field holds its stony cell: the player is told which stands there.
        {"hut1",
         [](BuildWorld& w) {
             w.Tree(10, 10);
             w.map->GetCell(10, 10)->type = CELL_FREE_STONES;
         },
         "PLACE_ON_TREE"},
        {"hut1",
         [](BuildWorld& w) {
             w.map->GetCell(10, 10)->owner =
                 yasper::ptr<CoreItem>(w.Make<DifferentItem>("different", "field", 2, 10, 10, 0, "farm_field1"));
             w.map->GetCell(10, 10)->type = CELL_FREE_STONES;
         },
         "PLACE_ON_FIELD"},
        {"hut1", [](BuildWorld& w) { w.map->GetCell(10, 10)->accessible = false; }, "NO_PATH"},
        // No well anywhere: the player is told to build one.
        {"wet_hut1", [](BuildWorld&) {}, "UI_SHOP_NEEDS_WATER"},
        // No room for the field here, while the green cells show where there is.
        {"farm1",
         [](BuildWorld& w) {
             for (const NCell& field : {NCell(8, 10), NCell(12, 10), NCell(10, 8), NCell(10, 12)})
                 w.Block(field.row, field.col);
         },
         "PLACE_NO_FIELD_GREEN"},
        // No room for a field anywhere: no green cell to send the player to.
        {"farm1",
         [](BuildWorld& w) {
             for (int32_t row = 0; row < 30; ++row)
                 for (int32_t col = 0; col < 30; ++col)
                     if (row != 10 || col != 10) w.Block(row, col);
         },
         "PLACE_NO_FIELD"},
        // A repair anywhere but on its place.
        {"well1", [](BuildWorld&) {}, "PLACE_NOT_ITS_PLACE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        BuildWorld world;
        LevelBoard& board = *world.board;
        enginetest::LogCapture log;
        c.spoil(world);
        world.Enter(c.building);
        world.PlaceAt(10, 10);
        EXPECT_FALSE(board.placeAllowed);
        EXPECT_TRUE(board.tooltip.shown && !board.tooltip.suppressed);
        EXPECT_EQ(std::string(board.tooltip.text.begin(), board.tooltip.text.end()),
                  std::string("COLOR_RED") + c.reason);
        EXPECT_NE(log.text().find(std::string("Build place refused: ") + c.reason), std::string::npos);
    }
}

TEST(LevelBoardBuild, FarmFieldsFollowTheLevelsAllowanceFreeFieldsFirst)
{
    struct Case {
        const char* maxVariant;
        std::vector<NCell> blocked;
        bool allowed;
        std::vector<unsigned int> states;
    };
    // Field cells of (10, 10): (8, 10), (12, 10), (10, 8), (10, 12).
    const Case cases[] = {
        {"", {}, true, {0}},
        {"level_2", {}, true, {0, 2}},
        {"level_3", {}, true, {0, 2, 2}},
        {"level_3", {NCell(8, 10)}, true, {1, 0, 2, 2}},
        {"level_3", {NCell(8, 10), NCell(12, 10), NCell(10, 8), NCell(10, 12)}, false, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maxVariant) + " blocked " + std::to_string(c.blocked.size()));
        BuildWorld world;
        LevelBoard& board = *world.board;
        if (*c.maxVariant) {
            IPriorityCluster::BuildingInfoFields fields;
            fields.name = "farm1";
            fields.max_variant = c.maxVariant;
            board.GetPriorityCluster(0)->AddBuildingInfo(fields);
            board.GetPriorityCluster(0)->Complete();
        }
        for (const NCell& cell : c.blocked) world.Block(cell.row, cell.col);
        world.Enter("farm1");
        world.PlaceAt(10, 10);
        EXPECT_EQ(board.placeAllowed, c.allowed);
        EXPECT_EQ(std::vector<unsigned int>(board.fieldStates.begin(), board.fieldStates.end()), c.states);
        EXPECT_EQ(board.fieldPositions.size(), c.states.size());
        EXPECT_EQ(board.fieldPositions[0].x, CellCentre(8, 10).x);
        if (!c.allowed) {
            // Nothing free: the field preview stands on the first field cell.
            EXPECT_EQ(board.placementPreviewPoint.x, CellCentre(8, 10).x);
            EXPECT_EQ(board.placementPreviewPoint.y, CellCentre(8, 10).y);
        }
    }
}

TEST(LevelBoardBuild, WithoutFieldTemplatesFarmsAndForestersAreRefusedEverywhere)
{
    for (const char* name : {"farm1", "forester1"}) {
        SCOPED_TRACE(name);
        BuildWorld world;
        LevelBoard& board = *world.board;
        world.Enter(name);
        world.PlaceAt(10, 10);
        EXPECT_TRUE(board.placeAllowed);
        board.farmFieldTemplate = yasper::ptr<ItemTemplate>();
        board.foresterFieldTemplate = yasper::ptr<ItemTemplate>();
        world.PlaceAt(10, 10);
        EXPECT_FALSE(board.placeAllowed);
    }
}

TEST(LevelBoardBuild, ForesterTakesTheFirstFreeField)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    world.Enter("forester1");
    world.Block(8, 10);
    world.Block(12, 10);
    world.PlaceAt(10, 10);
    EXPECT_TRUE(board.placeAllowed);
    EXPECT_EQ(board.placementPreviewPoint.x, CellCentre(10, 8).x);
    EXPECT_EQ(board.placementPreviewPoint.y, CellCentre(10, 8).y);
}

TEST(LevelBoardBuild, FixedPlaceNeedsAnAccessibleActiveItem)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    world.Enter("well1");
    EXPECT_TRUE(board.fixedPlace);
    EXPECT_EQ(board.fixedName, "well1");
    yasper::ptr<DifferentItem> place = world.Make<DifferentItem>("different", "well", 0, 10, 10, 0, "well1");
    place->inFog = false;
    place->partlyInFog = false;
    world.map->GetCell(10, 10)->owner = yasper::ptr<CoreItem>(place);
    place->variant->name = "map_place";
    place->board = world.board.get();

    // The cell of a fixed place answers for the item standing there.
    world.PlaceAt(10, 10);
    EXPECT_TRUE(board.placeAllowed);
    world.map->GetCell(10, 10)->accessible = false;
    world.PlaceAt(10, 10);
    EXPECT_FALSE(board.placeAllowed);
    // An empty cell is not allowed for a fixed building.
    world.PlaceAt(14, 14);
    EXPECT_FALSE(board.placeAllowed);

    // The ruin's picture rises above its cell: a pointer on the picture, up to about a ruin's height above
    // the cell, places the repair on the ruin; farther off it stays refused.
    world.map->GetCell(10, 10)->accessible = true;
    for (const int32_t above : {0, 20, 40, 60}) {
        SCOPED_TRACE(above);
        board.mousePosition = TPoint<int32_t>(CellCentre(10, 10).x, CellCentre(10, 10).y - above);
        board.UpdateBuildPlacement();
        EXPECT_EQ(board.placeAllowed, above <= 40);
        if (board.placeAllowed) EXPECT_EQ(board.fixedPlaceCell, NCell(10, 10));
    }
}

TEST(LevelBoardBuild, AFixedBuildingTakesTheCameraToTheNearestMapPlaceInSight)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    // Map places of "well1" around the screen's centre (512, 384): one under fog and one deactivated
    // nearer than the one that counts; another farther off; a place of another name nearest of all.
    const struct {
        const char* name;
        float x, y;
        bool fogged, deactivated;
    } places[] = {
        {"well1", 3000, 400, false, false}, {"well1", 2000, 400, true, false}, {"well1", 1900, 400, false, true},
        {"well1", 4000, 400, false, false}, {"hut1", 600, 400, false, false},
    };
    int32_t col = 2;
    for (const auto& p : places) {
        yasper::ptr<Building> place = world.Make<Building>("building", "well", 1, 4, col, 0, p.name);
        col += 2;
        board.CreateBuilding(yasper::ptr<CoreItem>(place), true);
        place->x = p.x;
        place->y = p.y;
        place->inFog = false;
        place->partlyInFog = p.fogged;
        const yasper::ptr<NVmItem> script = place->GetVmItem();
        ASSERT_TRUE(script.IsValid());
        SetField(script->GetTP(), script->GetObject(), "status", tinypy::tp_make_string("map_place"));
        script->SetFloat("is_deactivated", p.deactivated ? 1.0f : 0.0f);
    }
    // A move already running does not keep build mode from taking the camera.
    board.camera->SetWorldSize(100000.0f, 100000.0f);
    board.camera->MoveTo(900.0f, 900.0f, false);
    ASSERT_TRUE(board.camera->IsLocked());

    world.Enter("well1");
    ASSERT_EQ(board.GetGameState(), "game_build");
    for (int i = 0; i < 60; ++i) board.camera->Update(10);
    EXPECT_FALSE(board.camera->IsLocked());
    EXPECT_EQ(board.camera->GetPosition().x + NCamera::kHalfWidth, 3000.0f);
    EXPECT_EQ(board.camera->GetPosition().y + NCamera::kHalfHeight, 400.0f);
}

TEST(LevelBoardBuild, ALeftClickOnAnAllowedPlaceOrdersTheBuildingAndLeavesBuildMode)
{
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "refused");
        BuildWorld world;
        LevelBoard& board = *world.board;
        world.Enter("hut1");
        board.clicksEnabled = true;
        if (!allowed) world.Block(10, 10);
        const TPoint<int32_t> at = CellCentre(10, 10);
        board.MouseMove(at.x, at.y);
        EXPECT_EQ(board.placeAllowed, allowed);
        board.MouseDown(at.x, at.y, 0, 1);
        board.MouseUp(at.x, at.y, 0, 1);
        board.states.Update(0);
        const std::vector<std::string> ordered{"hide_ui", "Add_build_item:0:hut1:10,10", "show_ui"};
        EXPECT_EQ(world.TakeLog(), allowed ? ordered : std::vector<std::string>{"hide_ui"});
        EXPECT_EQ(board.GetGameState(), allowed ? "game_default" : "game_build");
        EXPECT_EQ(board.clicksEnabled, !allowed);
        EXPECT_FALSE(board.dragHelper.armed);
    }
}

namespace {

// Rough ground, where nothing is built but the granite's reach is searched, everywhere but the cells given;
// a granite at (14, 12) in the reach of a quarry on (11, 12) or (12, 12).
void GroundOnlyAt(BuildWorld& world, std::initializer_list<NCell> open)
{
    PassMap& map = *world.map;
    const int32_t ground = map.GetCell(0, 0)->type;
    for (MapCell* cell : map.cells) cell->type = CELL_FREE_STONES;
    for (const NCell& at : open) map.GetCell(at.row, at.col)->type = ground;
    const yasper::ptr<DifferentItem> granite = world.Make<DifferentItem>("different", "granite", 2, 14, 12, 0);
    map.GetCell(14, 12)->owner = yasper::ptr<CoreItem>(granite);
}

}  // namespace

// A level whose tasks ask for a quarry ("keep_for_tasks"), with two places by its granite: build mode refuses
// another building, or a farm whose field would be sown there, on the last place left, saying why; it allows
// it while the other place stays, once a quarry stands, for the quarry itself and on a level that needs none.
TEST(LevelBoardBuild, NoPlacementTakesTheLastPlaceLeftToTheQuarryTheTasksNeed)
{
    const NCell first(11, 12), last(12, 12);
    // A farm out of the granite's reach whose only free field cell (its third) is the last place.
    const NCell farm(12, 14);
    struct Case {
        const char* what;
        const char* keep;
        bool firstTaken;
        bool quarryStands;
        const char* building;
        NCell at;
        bool allowed;
    };
    const Case cases[] = {
        {"a hut while another place stays", "quarry1;house1", false, false, "hut1", last, true},
        {"a hut on the last place", "quarry1;house1", true, false, "hut1", last, false},
        {"a farm whose field takes the last place", "quarry1;house1", true, false, "farm1", farm, false},
        {"a farm whose field leaves the first place", "quarry1;house1", false, false, "farm1", farm, true},
        {"the quarry itself", "quarry1;house1", true, false, "quarry1", last, true},
        {"a quarry stands already", "quarry1;house1", true, true, "hut1", last, true},
        {"a level whose tasks need no quarry", "house1", true, false, "hut1", last, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildWorld world;
        LevelBoard& board = *world.board;
        PassMap& map = *world.map;
        map.settings.Insert("keep_for_tasks", c.keep);
        GroundOnlyAt(world, {first, last, farm});
        world.Enter("quarry1");
        ASSERT_EQ(board.workPlaces.size(), 2u) << "the quarry may stand on the two places only";
        if (c.firstTaken) world.Block(first.row, first.col);
        if (c.quarryStands)
            board.currentCluster->items.push_back(
                yasper::ptr<CoreItem>(world.Make<Building>("building", "quarry", 1, 4, 4, 0, "quarry1")));
        world.Enter(c.building);
        world.PlaceAt(c.at.row, c.at.col);
        EXPECT_EQ(board.placeAllowed, c.allowed);
        const std::string tip(board.tooltip.text.begin(), board.tooltip.text.end());
        if (!c.allowed) EXPECT_EQ(tip, "COLOR_REDPLACE_KEEP_ROOM_QUARRY");
    }
}

// The places left to the quarry are found again when a footprint is laid on the map in build mode (a
// building placed, a field sown), not only when build mode starts.
TEST(LevelBoardBuild, TheQuarrysPlacesAreFoundAgainWhenTheMapChanges)
{
    BuildWorld world;
    LevelBoard& board = *world.board;
    PassMap& map = *world.map;
    map.settings.Insert("keep_for_tasks", "quarry1");
    const NCell first(11, 12), last(12, 12);
    GroundOnlyAt(world, {first, last});
    world.Enter("hut1");
    world.PlaceAt(last.row, last.col);
    EXPECT_TRUE(board.placeAllowed);

    // A hut laid on the first place through the map, as a placed building's footprint is.
    const yasper::ptr<Building> hut = world.Make<Building>("building", "house", 1, first.row, first.col, 0, "hut1");
    hut->variant->tiles = yasper::ptr<ItemTiles>(new ItemTiles());
    hut->variant->tiles->Parse("0;0;1;1;7");
    map.PlaceItemTiles(yasper::ptr<CoreItem>(hut), false, false, true);
    world.PlaceAt(last.row, last.col);
    EXPECT_FALSE(board.placeAllowed);
}
