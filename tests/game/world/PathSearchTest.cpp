// Walking rules and A* over the map: blocking, corner steps, fog by pass type, water and boats, entering
// the target building, the search state kept after a search, and the estimate.

#include "MapFixtures.h"

#include "game/map/MapPath.h"

#include <cfloat>

using namespace Sexy;
using namespace worldtest;

namespace {

bool CornerStepAllowed(const Rows& rows, int32_t row, int32_t col, int32_t link)
{
    FakeBoard board;
    board.Build(rows);
    const MapCell* cell = board.Cell(row, col);
    return board.map->CanStep(cell, link, cell->neighbours[link]);
}

TEST(PathSearch, CornerStepsNeedBothFlankingCellsOpen)
{
    // From (4, 2) northwards to (2, 2); the flanks are NW (3, 1) and NE (3, 2).
    struct Case {
        const char* what;
        Rows rows;
        bool allowed;
    };
    const Case cases[] = {
        {"open ground", {"2222", "2222", "2222", "2222", "2222", "2222"}, true},
        {"busy NE flank", {"2222", "2222", "2222", "2272", "2222", "2222"}, false},
        {"none NW flank", {"2222", "2222", "2222", "2022", "2222", "2222"}, false},
        {"water flanks", {"2222", "2222", "2222", "2662", "2222", "2222"}, true},
        {"busy target", {"2222", "2222", "2272", "2222", "2222", "2222"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CornerStepAllowed(c.rows, 4, 2, kLinkN), c.allowed) << c.what;
    // A missing flank: (4, 0) has no NW link, so its N step is refused.
    EXPECT_FALSE(CornerStepAllowed({"2222", "2222", "2222", "2222", "2222", "2222"}, 4, 0, kLinkN));
}

TEST(PathSearch, AdjacentCostsFollowStepKindAndCellCost)
{
    FakeBoard board;
    board.Build({"2222", "2322", "2242", "7222", "2222"});
    std::vector<micropather::StateCost> adjacent;
    board.map->AdjacentCost(board.Cell(2, 1), &adjacent);
    ASSERT_EQ(adjacent.size(), 8u);
    struct Expect {
        int32_t link;
        int32_t row, col;  // row -1: refused
        float cost;
    };
    const Expect expected[] = {
        {kLinkN, 0, 1, 1.41f * 64.0f},
        {kLinkNE, 1, 1, 4.0f * 64.0f},  // slow: ten times 0.4
        {kLinkE, 2, 2, 1.41f * 0.7f * 64.0f},
        {kLinkSE, 3, 1, 64.0f},
        {kLinkS, -1, 0, FLT_MAX},
        {kLinkSW, -1, 0, FLT_MAX},  // busy, and a busy flank
        {kLinkW, -1, 0, FLT_MAX},
        {kLinkNW, 1, 0, 64.0f},
    };
    for (const Expect& e : expected) {
        const micropather::StateCost& entry = adjacent[static_cast<size_t>(e.link)];
        EXPECT_EQ(entry.state, e.row < 0 ? nullptr : board.Cell(e.row, e.col)) << "link " << e.link;
        EXPECT_FLOAT_EQ(entry.cost, e.cost) << "link " << e.link;
    }
}

TEST(PathSearch, CellsAreNumberedByTheirPlaceInTheGrid)
{
    FakeBoard board;
    board.Build({"2222", "2322", "2242", "7222", "2222"});
    PassMap& map = *board.map;
    EXPECT_EQ(map.StateCount(), 20);
    EXPECT_EQ(map.StateIndex(board.Cell(3, 2)), 14);
    std::vector<micropather::StateCost> adjacent;
    map.AdjacentCost(board.Cell(2, 1), &adjacent);
    for (const micropather::StateCost& entry : adjacent) {
        const MapCell* cell = static_cast<const MapCell*>(entry.state);
        EXPECT_EQ(entry.index, cell ? cell->row * 4 + cell->col : -1);
    }
    const MapCell stray;  // a cell of no grid
    EXPECT_EQ(map.StateIndex(const_cast<MapCell*>(&stray)), -1);

    // The map's one search serves its grid built afresh, larger, smaller and larger again.
    const yasper::ptr<CoreItem> none;
    yasper::ptr<MapPath> path(new MapPath());
    for (const Rows& rows : {Rows(12, "222222222"), Rows(4, "22"), Rows(14, "2222222222")}) {
        board.Build(rows);
        // The far corner, short of the last rows and column, which have no links downwards or eastwards.
        const NCell last(static_cast<int32_t>(rows.size()) - 3, static_cast<int32_t>(rows[0].size()) - 2);
        ASSERT_TRUE(map.FindPath(board.Cell(0, 0), board.Cell(last.row, last.col), 0, none, path, none));
        EXPECT_EQ(CellsOf(path->nodes).front(), NCell(0, 0));
        EXPECT_EQ(CellsOf(path->nodes).back(), last);
    }
}

TEST(PathSearch, FogBlocksUnlessPassTypeIsZero)
{
    FakeBoard board;
    board.Build(Rows(6, "22222"));
    board.Fog({".....", ".....", "..#..", ".....", ".....", "....."});
    const yasper::ptr<CoreItem> none;
    yasper::ptr<MapPath> path(new MapPath());
    EXPECT_TRUE(board.map->FindPath(board.Cell(2, 1), board.Cell(2, 2), 0, none, path, none));
    EXPECT_EQ(CellsOf(path->nodes), (std::vector<NCell>{{2, 1}, {2, 2}}));
    EXPECT_TRUE(board.map->IsCellFree(2, 2));
    EXPECT_FALSE(board.map->FindPath(board.Cell(2, 1), board.Cell(2, 2), 1, none, path, none));
    EXPECT_FALSE(board.map->IsCellFree(2, 2));  // the pass type of the last search stays
    EXPECT_TRUE(board.map->FindPath(board.Cell(2, 1), board.Cell(2, 1), 1, none, path, none));
    EXPECT_TRUE(path->nodes.empty());  // start equals end
    EXPECT_FALSE(board.map->IsCellFree(-1, 0));
    EXPECT_FALSE(board.map->IsCellFree(0, 5));
}

TEST(PathSearch, WaterOpensOnlyToTheGeneralOnABoat)
{
    FakeBoard board;
    board.Build({"22222", "22222", "26662", "26662", "26662", "22222", "22222"});
    const yasper::ptr<CoreItem> none;
    yasper::ptr<MapPath> path(new MapPath());
    EXPECT_FALSE(board.map->FindPath(board.Cell(2, 1), board.Cell(2, 3), 2, none, path, none));  // no general
    yasper::ptr<Unit> general = MakeItem<Unit>(board, 2, 1, yasper::ptr<ItemTiles>(), "general");
    board.map->general = general;
    general->onBoat = true;
    EXPECT_TRUE(board.map->FindPath(board.Cell(2, 1), board.Cell(2, 3), 2, none, path, none));
    EXPECT_EQ(CellsOf(path->nodes), (std::vector<NCell>{{2, 1}, {2, 2}, {2, 3}}));
    EXPECT_FLOAT_EQ(path->totalCost, 2 * 1.41f * 2.0f);  // water to water: no step unit of 64
    EXPECT_FALSE(board.map->FindPath(board.Cell(2, 1), board.Cell(2, 3), 1, none, path, none));
    // Stepping from land into water is refused even on a boat.
    EXPECT_FALSE(board.map->FindPath(board.Cell(2, 0), board.Cell(2, 1), 2, none, path, none));
    general->onBoat = false;
    EXPECT_FALSE(board.map->FindPath(board.Cell(2, 1), board.Cell(2, 3), 2, none, path, none));
    board.map->general = yasper::ptr<Unit>();
}

TEST(PathSearch, ATargetBuildingOpensOnlyWhenTheWalkEndsInside)
{
    FakeBoard board;
    board.Build(Rows(10, "22222222"));
    // The sample's busy cost is finite (1): a negative one would price a busy cell at the largest float,
    // which no search takes, and no walker could enter its target building.
    yasper::ptr<Building> house = MakeItem<Building>(board, 4, 2, Footprint(0, 0, {"777", "000", "777"}));
    board.map->AddItem(house, false);
    yasper::ptr<CoreItem> target(house);
    const yasper::ptr<CoreItem> none;
    yasper::ptr<MapPath> path(new MapPath());
    // Into the building: its busy cells are open.
    EXPECT_TRUE(board.map->FindPath(board.Cell(4, 0), board.Cell(4, 3), 0, target, path, none));
    ASSERT_FALSE(path->nodes.empty());
    EXPECT_EQ(CellsOf(path->nodes).back(), NCell(4, 3));
    EXPECT_EQ(path->target, target);
    EXPECT_TRUE(board.map->IsCellFree(4, 2));
    // Past it, to a cell outside: its busy cells block.
    EXPECT_TRUE(board.map->FindPath(board.Cell(4, 0), board.Cell(4, 7), 0, target, path, none));
    for (const NCell& cell : CellsOf(path->nodes)) EXPECT_NE(board.Cell(cell.row, cell.col)->type, CELL_BUSY);
    EXPECT_FALSE(board.map->IsCellFree(4, 2));
    // An extra item's cells are open whatever the destination, until the next search.
    EXPECT_TRUE(board.map->FindPath(board.Cell(4, 0), board.Cell(4, 7), 0, none, path, target));
    EXPECT_TRUE(board.map->IsCellFree(4, 3));
    EXPECT_TRUE(board.map->FindPath(board.Cell(4, 0), board.Cell(4, 7), 0, none, path, none));
    EXPECT_FALSE(board.map->IsCellFree(4, 3));
}

TEST(PathSearch, EstimateCountsAColumnStepAsOne)
{
    FakeBoard board;
    board.Build({"2222", "2222", "2222"});
    PassMap& map = *board.map;
    EXPECT_NEAR(map.LeastCostEstimate(board.Cell(0, 0), board.Cell(0, 1)), 1.0f, 0.002f);
    EXPECT_NEAR(map.LeastCostEstimate(board.Cell(0, 0), board.Cell(1, 0)), 0.7071f, 0.002f);
    EXPECT_EQ(map.LeastCostEstimate(board.Cell(1, 1), board.Cell(1, 1)), 0.0f);
}

TEST(PathSearch, ScriptCellTests)
{
    FakeBoard board;
    board.Build({"222", "222"});
    board.Fog({"#..", "..."});
    board.Territory({"...", "#.#"});
    board.Cell(1, 1)->generalAccessible = true;
    yasper::ptr<Building> house = MakeItem<Building>(board, 0, 1, Footprint(0, 0, {"7"}));
    board.map->AddItem(house, false);
    yasper::ptr<Unit> walker = MakeItem<Unit>(board, 1, 0, yasper::ptr<ItemTiles>(), "worker");
    yasper::ptr<CoreItem> building(house);
    yasper::ptr<CoreItem> unit(walker);
    const PassMap& map = *board.map;
    EXPECT_TRUE(map.IsCellPassable(false, 0, 0, yasper::ptr<CoreItem>()));
    EXPECT_FALSE(map.IsCellPassable(false, 5, 0, yasper::ptr<CoreItem>()));  // outside the grid
    EXPECT_TRUE(map.IsCellPassable(false, 1, 0, building));                  // accessible and clear
    EXPECT_FALSE(map.IsCellPassable(false, 0, 2, building));
    EXPECT_FALSE(map.IsCellPassable(false, 0, 1, building));  // its own cell, but outside the territory
    EXPECT_FALSE(map.IsCellPassable(false, 0, 0, unit));      // fogged
    EXPECT_FALSE(map.IsCellPassable(false, 1, 1, unit));
    EXPECT_TRUE(map.IsCellPassable(true, 1, 1, unit));  // reachable by the general
    EXPECT_TRUE(map.IsCellPassable(false, 1, 2, unit));
    EXPECT_FALSE(map.IsTeleportCellPassable(0, 1, yasper::ptr<CoreItem>()));
    EXPECT_TRUE(map.IsTeleportCellPassable(0, 1, building));  // its own cell
    EXPECT_FALSE(map.IsTeleportCellPassable(0, 0, unit));
    EXPECT_FALSE(map.IsTeleportCellPassable(9, 9, unit));
}

}  // namespace
