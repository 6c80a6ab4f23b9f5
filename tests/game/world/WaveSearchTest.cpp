// Wave searches over the grid: territory floods, the general's region, the nearest free cell, the
// nearest of several cells, cells to step aside to, and the radius searches for buildings and trees.

#include "MapFixtures.h"

#include "game/map/MapPath.h"
#include "script/lib/IScriptHost.h"

#include <algorithm>
#include <random>
#include <set>

using namespace Sexy;
using namespace worldtest;

namespace {

// Only the random numbers are served; the map asks nothing else of the host.
class SeededHost : public IScriptHost {
public:
    // SetScriptHost hands back the host it replaces. Keeping that pointer lets the destructor put
    // the old host back, so nested hosts must be destroyed in the reverse order of their creation.
    explicit SeededHost(uint32_t seed) : generator(seed) { mPrevious = SetScriptHost(this); }
    ~SeededHost() override { SetScriptHost(mPrevious); }
    // Both bounds can be drawn, and min must not exceed max. The distribution is built anew for
    // each call, so the results depend on nothing but the seed and the sequence of calls.
    int RandomInt(int min, int max) override { return std::uniform_int_distribution<int>(min, max)(generator); }
    // Unlike RandomInt, the upper bound lies outside the range here.
    double RandomFloat(double min, double max) override
    {
        return std::uniform_real_distribution<>(min, max)(generator);
    }
    bool IsShuttingDown() override { return false; }
    void Shutdown() override {}
    void IncLoadingProgress() override {}
    NPrecompileTP* GetPrecompiler() override { return nullptr; }
    bool IsTpLog() override { return false; }
    bool IsTpMbox() override { return false; }
    ISoundManager* GetSoundManager() override { return nullptr; }
    IMusicManager* GetMusicManager() override { return nullptr; }
    int GetGlobalSound(const std::string&) override { return 0; }
    void PlaySample(int, bool, int) override {}
    void Mute(bool) override {}
    void Unmute(bool) override {}
    bool IsMuted() override { return false; }
    bool IsSoundSuspended() override { return false; }
    void SetGlobalSoundVolume(int) override {}
    void SetGlobalMusicVolume(int) override {}
    int GetSoundVolume() override { return 0; }
    int GetMusicVolume() override { return 0; }
    bool IsWindowed() override { return true; }
    void SwitchScreenMode(bool) override {}
    void SetGraphicCursor(bool) override {}
    bool IsCustomCursor() override { return false; }
    int WriteSettings() override { return 1; }
    bool HasManyLanguages() override { return false; }
    void NextLanguage() override {}
    void LanguageReloaded() override {}

    std::mt19937 generator;

private:
    IScriptHost* mPrevious = nullptr;
};

// A wall of CELL_NONE down column 3 splits the map; the left side is in the territory ('a') or in the
// general's region ('g').
void BuildSplitMap(FakeBoard& board, char leftSide)
{
    // The '0' at index 3 of every row string makes the wall; the columns on both sides of it are
    // open ground.
    board.Build(Rows(8, "2220222"), true, false);
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            // Both flags are written for every cell on the left, so the side that was not asked
            // for is certainly false there and a test can tell the two floods apart.
            board.Cell(r, c)->accessible = leftSide == 'a';
            board.Cell(r, c)->generalAccessible = leftSide == 'g';
        }
    }
}

// Runs one scenario for each of the two flags. The flag that starts on the left must cross over
// the road, while the other one must stay false on both sides.
TEST(Territory, ARoadThroughTheWallOpensTheRegionBehindIt)
{
    for (const char side : {'a', 'g'}) {
        FakeBoard board;
        BuildSplitMap(board, side);
        // The road covers (3, 3) and (4, 3): a way for edge steps through the wall.
        yasper::ptr<CoreItem> road(MakeItem<DifferentItem>(board, 4, 3, Footprint(0, -1, {"4", "4"}), "road"));
        // The test calls no search itself. The flood has to start from placing the tiles, because
        // the cells are checked right after this call.
        board.map->PlaceItemTiles(road, true, false, true);
        // The first two cells are the road itself; the other three lie right of the wall, one of
        // them in column 4 directly behind it and two rows above the road's lower end.
        for (const NCell& cell : std::vector<NCell>{{4, 3}, {3, 3}, {4, 5}, {5, 5}, {2, 4}}) {
            const MapCell* reached = board.Cell(cell.row, cell.col);
            EXPECT_EQ(reached->accessible, side == 'a') << side << " " << cell.row << "," << cell.col;
            EXPECT_EQ(reached->generalAccessible, side == 'g') << side << " " << cell.row << "," << cell.col;
        }
    }
    // Without a way through nothing changes.
    FakeBoard board;
    BuildSplitMap(board, 'a');
    // The rock stands at column 5, on the closed side, and touches no territory cell. Placing
    // tiles there must not open the region by itself.
    yasper::ptr<CoreItem> rock(MakeItem<DifferentItem>(board, 4, 5, Footprint(0, 0, {"1"}), "rock"));
    board.map->PlaceItemTiles(rock, true, false, true);
    EXPECT_FALSE(board.Cell(4, 5)->accessible);
}

// An item keeps an access flag of its own beside the flags of its cells. The hut is added while
// its side is closed, and its flag has to change later, when a different item opens the region.
TEST(Territory, BorderItemsLearnTheirAccess)
{
    FakeBoard board;
    BuildSplitMap(board, 'a');
    yasper::ptr<CoreItem> hut(MakeItem<Building>(board, 2, 5, Footprint(0, 0, {"7"})));
    board.map->AddItem(hut, false);
    EXPECT_FALSE(hut->accessible);
    yasper::ptr<CoreItem> road(MakeItem<DifferentItem>(board, 4, 3, Footprint(0, -1, {"4", "4"}), "road"));
    board.map->PlaceItemTiles(road, true, false, true);
    EXPECT_TRUE(hut->accessible);  // its busy cell bordered the opened region
}

TEST(Territory, TheGeneralsRegion)
{
    FakeBoard board;
    BuildSplitMap(board, 'a');
    PassHelper& helper = board.map->passHelper;
    helper.CheckGeneralAccess(false, 0, 0);  // no general on the map: logged, nothing changes
    // With true the flood starts at the given row and column instead of at the general. (4, 5) is
    // right of the wall, so (4, 1) on the left stays outside the region.
    helper.CheckGeneralAccess(true, 4, 5);
    EXPECT_TRUE(board.Cell(4, 5)->generalAccessible);
    EXPECT_TRUE(board.Cell(5, 5)->generalAccessible);
    EXPECT_FALSE(board.Cell(4, 1)->generalAccessible);
    EXPECT_FALSE(board.Cell(4, 3)->generalAccessible);  // the wall

    // The left side is territory and the right side is now the general's region, so moving the
    // general across the wall shows the modes: 0 at (4, 1) and 2 once in column 5.
    yasper::ptr<Unit> general = MakeItem<Unit>(board, 4, 1, yasper::ptr<ItemTiles>(), "general");
    board.map->general = general;
    EXPECT_EQ(board.map->GetGeneralMode(), 0);
    general->SetCell(5, 4);
    EXPECT_EQ(board.map->GetGeneralMode(), 2);
    general->SetCell(50, 4);
    EXPECT_EQ(board.map->GetGeneralMode(), 0);  // outside the grid
    // SetCell takes the column first, unlike Cell and MakeItem. (1, 4) is therefore row 4, column
    // 1, an accessible cell left of the wall.
    general->SetCell(1, 4);
    helper.CheckGeneralAccess(false, 0, 0);  // from the general's accessible cell: all cleared
    for (MapCell* cell : board.map->cells) EXPECT_FALSE(cell->generalAccessible);
    // The map holds a reference of its own to the general, which is given up here while the board
    // still exists.
    board.map->general = yasper::ptr<Unit>();
}

// The start is busy and so is the rest of the grid, so the wave has to spread through busy cells.
// Two free neighbours of the start compete, and the shorter link must win whatever the order in
// which links are visited.
TEST(NearestFreeCell, EdgeLinksBeatCornerLinks)
{
    FakeBoard board;
    board.Build(Rows(8, "777777"));
    board.Cell(4, 3)->type = CELL_FREE_EARTH;  // E of (4, 2): a corner link, 142 away
    board.Cell(5, 2)->type = CELL_FREE_EARTH;  // SE of (4, 2): an edge link, 101 away
    yasper::ptr<MapPath> path(new MapPath());
    // The path begins with the start cell, although that cell is busy, and ends with the free cell
    // that was found.
    ASSERT_TRUE(board.map->passHelper.FindNearestFreePath(4, 2, path));
    EXPECT_EQ(CellsOf(path->nodes), (std::vector<NCell>{{4, 2}, {5, 2}}));

    // With the edge neighbour closed, the corner link is used directly in one step. It costs more
    // but is not forbidden. The same path object is passed again and must hold only the new
    // result.
    board.Cell(5, 2)->type = CELL_BUSY;
    ASSERT_TRUE(board.map->passHelper.FindNearestFreePath(4, 2, path));
    EXPECT_EQ(CellsOf(path->nodes), (std::vector<NCell>{{4, 2}, {4, 3}}));
}

TEST(NearestFreeCell, TeleportExitsAndFailures)
{
    FakeBoard board;
    board.Build(Rows(10, "777777"));
    MapCell* exit = board.Cell(8, 5);
    exit->type = CELL_FREE_EARTH;
    yasper::ptr<MapPath> path(new MapPath());
    ASSERT_TRUE(board.map->passHelper.FindNearestFreePath(2, 1, path));
    EXPECT_GT(path->nodes.size(), 3u);  // the long way round
    // A teleport entrance walks back through its partner's neighbours, next to the start.
    exit->subtype = 1;
    // The link is set on the exit alone, and (2, 2) gets no link back. (2, 2) lies beside the
    // start at (2, 1), so the long path shrinks to two nodes: the start and the exit.
    exit->link = board.Cell(2, 2);
    ASSERT_TRUE(board.map->passHelper.FindNearestFreePath(2, 1, path));
    EXPECT_EQ(CellsOf(path->nodes), (std::vector<NCell>{{2, 1}, {8, 5}}));

    // A free start finds itself and has nothing to walk back to: no path, logged.
    board.Cell(2, 1)->type = CELL_FREE_EARTH;
    // The path still holds two nodes from the search before, so a failing search has to empty it
    // and not just return false.
    EXPECT_FALSE(board.map->passHelper.FindNearestFreePath(2, 1, path));
    EXPECT_TRUE(path->nodes.empty());
    // No free cell at all.
    board.Cell(2, 1)->type = CELL_BUSY;
    exit->type = CELL_BUSY;
    EXPECT_FALSE(board.map->passHelper.FindNearestFreePath(2, 1, path));
}

TEST(NearestOf, ReachedCandidatesOnly)
{
    FakeBoard board;
    board.Build({"222222", "222222", "222222", "222222", "222222", "222220"});
    board.Territory({"######", "######", "######", "######", "######", "#####."});
    PassMap& map = *board.map;
    // Starts at a value that no call here should return, so the 0 below proves that the index was
    // written.
    int32_t index = 7;
    // The lone candidate is the closed corner (5, 5), which no wave can reach. Success with one
    // candidate therefore says nothing about whether the cell can be reached.
    EXPECT_TRUE(map.FindNearestCell(AvArray<NCell>(1, NCell(5, 5)), &index, 0, 0, yasper::ptr<CoreItem>()));
    EXPECT_EQ(index, 0);  // a single candidate is taken without a search

    AvArray<NCell> unreachable;
    unreachable.push_back(NCell(5, 5));
    // Lies outside the 6 by 6 grid. The search has to accept a candidate with no cell behind it
    // and simply not find it.
    unreachable.push_back(NCell(9, 9));
    EXPECT_FALSE(map.FindNearestCell(unreachable, &index, 0, 0, yasper::ptr<CoreItem>()));
    EXPECT_EQ(index, -1);

    AvArray<NCell> candidates;
    candidates.push_back(NCell(5, 5));  // never reached
    candidates.push_back(NCell(4, 4));
    candidates.push_back(NCell(2, 0));
    candidates.push_back(NCell(2, 1));
    // The start is (2, 2). Candidate 3 is one column away, candidate 2 is two columns away and
    // candidate 1 is two rows and two columns away. The result is the position in the list, so the
    // unreachable first entry still counts and the answer is 3.
    EXPECT_TRUE(map.FindNearestCell(candidates, &index, 2, 2, yasper::ptr<CoreItem>()));
    EXPECT_EQ(index, 3);
}

// Covers the small counts, where the choice is fixed. With more candidates the cell is drawn at
// random, which the next test checks under a seeded host.
TEST(StepAside, CandidateCountDecides)
{
    // Around (4, 2) only the listed neighbours are open ground.
    struct Case {
        std::vector<int32_t> open;  // link numbers
        int32_t expectedLink;       // -1: none
    };
    // A caller must expect a null cell even when one free neighbour exists, as the first case
    // shows.
    const Case cases[] = {
        {{kLinkNE}, -1},              // a single candidate is never chosen
        {{kLinkNE, kLinkN}, kLinkN},  // two: the farther first (rows weigh 11/7)
    };
    for (const Case& c : cases) {
        FakeBoard board;
        board.Build(Rows(8, "000000"));
        MapCell* start = board.Cell(4, 2);
        start->type = CELL_FREE_EARTH;
        // The link numbers index the neighbours array, both here and in the expected result, so
        // the cases need no row and column arithmetic.
        for (int32_t link : c.open) start->neighbours[link]->type = CELL_FREE_EARTH;
        MapCell* chosen = board.map->GetStepAsideCell(1, yasper::ptr<CoreItem>(), 4, 2);
        EXPECT_EQ(chosen, c.expectedLink < 0 ? nullptr : start->neighbours[c.expectedLink]);
    }
}

TEST(StepAside, SeveralCandidatesAreDrawnBySeed)
{
    FakeBoard board;
    board.Build(Rows(8, "222222"));
    // This cell lies right beside the start and its ground is open, so it is its subtype alone
    // that keeps it from being picked.
    board.Cell(4, 1)->subtype = 3;  // never chosen
    std::vector<MapCell*> first;
    for (int32_t round = 0; round < 2; ++round) {
        // A new host in each round starts the generator again from the same seed. Within a round
        // the 20 picks share one generator and may differ from each other.
        SeededHost host(1234);
        std::vector<MapCell*> picks;
        for (int32_t i = 0; i < 20; ++i) picks.push_back(board.map->GetStepAsideCell(1, yasper::ptr<CoreItem>(), 4, 2));
        if (round == 0) first = picks;
        // In round 0 the list is compared with itself; the check gains its meaning in round 1.
        EXPECT_EQ(picks, first);  // the same seed draws the same cells
    }
    // Rebuilds the pool that the picks are drawn from: the first five listed cells whose subtype
    // is not 3. The order in which StepAsideCells lists its cells therefore matters.
    AvArray<MapCell*> listed;
    board.map->passHelper.StepAsideCells(1, &listed, yasper::ptr<CoreItem>(), 4, 2);
    std::vector<MapCell*> allowed;
    for (MapCell* cell : listed)
        if (cell->subtype != 3 && allowed.size() < 5) allowed.push_back(cell);
    std::set<MapCell*> seen(first.begin(), first.end());
    // More than one distinct cell in 20 picks shows that the choice really varies and is not
    // always the first of the pool.
    EXPECT_GT(seen.size(), 1u);
    for (MapCell* cell : seen) EXPECT_NE(std::find(allowed.begin(), allowed.end(), cell), allowed.end());
}

TEST(RadiusSearch, BuildingsWithinTheRowWeightedRadius)
{
    FakeBoard board;
    board.Build(Rows(10, "2222222"));
    // Adds a building of one cell and then clears both fog flags, because a building in fog is
    // left out of the search, as the end of the test shows.
    auto building = [&board](int32_t row, int32_t col) {
        yasper::ptr<CoreItem> item(MakeItem<Building>(board, row, col, Footprint(0, 0, {"7"})));
        board.map->AddItem(item, false);
        item->inFog = false;
        item->partlyInFog = false;
        return item;
    };
    yasper::ptr<CoreItem> twoRows = building(6, 3);
    yasper::ptr<CoreItem> twoColumns = building(4, 5);
    yasper::ptr<CoreItem> indians = building(4, 2);
    // This building is just one column from the centre, nearer than the others, yet no result
    // contains it: the variant's flag excludes it at every radius.
    indians->variant->boolCache["is_indians"] = true;
    AvArray<yasper::ptr<CoreItem>> found;
    // At radius 2 the building two rows away is inside and the one two columns away is not, so a
    // row counts for less than a column.
    board.map->GetBuildingsInRadius(false, 2, &found, yasper::ptr<CoreItem>(), 4, 3);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], twoRows);
    // The same array is passed again, and the count is 2 rather than 3. The search replaces the
    // old contents instead of adding to them.
    board.map->GetBuildingsInRadius(false, 4, &found, yasper::ptr<CoreItem>(), 4, 3);
    EXPECT_EQ(found.size(), 2u);
    twoRows->inFog = true;  // no access in fog
    board.map->GetBuildingsInRadius(false, 4, &found, yasper::ptr<CoreItem>(), 4, 3);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], twoColumns);
}

// Trees occupy busy cells, yet the wave passes through the ones it is looking for. Otherwise the
// trees in column 4 would stay hidden behind those in column 3 when the search comes from column
// 1.
TEST(RadiusSearch, TreesAreFoundThroughEachOther)
{
    FakeBoard board;
    board.Build(Rows(12, "22222222"));
    auto tree = [&board](int32_t row, int32_t col, const char* subtype = "tree") {
        yasper::ptr<CoreItem> item(MakeItem<DifferentItem>(board, row, col, Footprint(0, 0, {"7"}), subtype));
        board.map->AddItem(item, false);
        return item;
    };
    // A dense block: its inner trees are reached only through the outer ones.
    std::vector<yasper::ptr<CoreItem>> grove;
    // Five rows of two columns make ten trees, and the first one, grove[0], stands at (3, 3).
    for (int32_t r = 3; r <= 7; ++r)
        for (int32_t c = 3; c <= 4; ++c) grove.push_back(tree(r, c));
    AvArray<yasper::ptr<CoreItem>> found;
    board.map->GetItemsInRadius(8, "tree", true, &found, yasper::ptr<CoreItem>(), 5, 1);
    EXPECT_EQ(found.size(), grove.size());
    // Excluding one tree must not hide others behind it: the remaining nine are still found.
    board.map->GetItemsInRadius(8, "tree", true, &found, grove[0], 5, 1);
    EXPECT_EQ(found.size(), grove.size() - 1);  // the excluded tree is never returned
    EXPECT_EQ(std::find(found.begin(), found.end(), grove[0]), found.end());
    EXPECT_TRUE(board.map->HasItemInRadius(6, "tree", true, yasper::ptr<CoreItem>(), 5, 1));
    EXPECT_FALSE(board.map->HasItemInRadius(6, "granite", true, yasper::ptr<CoreItem>(), 5, 1));
}

TEST(RadiusSearch, RadiusMetricAndRemovableItems)
{
    struct Case {
        int32_t row, col;
        bool found;
    };
    // Radius 2 around (4, 3): two rows or one column away is inside, while two columns or three
    // rows away is outside.
    const Case cases[] = {{6, 3, true}, {4, 4, true}, {4, 5, false}, {7, 3, false}};
    for (const Case& c : cases) {
        // Every case gets a fresh board, so a tree from an earlier case cannot answer for the one
        // being checked.
        FakeBoard board;
        board.Build(Rows(10, "2222222"));
        yasper::ptr<CoreItem> item(MakeItem<DifferentItem>(board, c.row, c.col, Footprint(0, 0, {"7"}), "tree"));
        board.map->AddItem(item, false);
        EXPECT_EQ(board.map->HasItemInRadius(2, "tree", true, yasper::ptr<CoreItem>(), 4, 3), c.found)
            << c.row << "," << c.col;
    }
    // A wall of busy cells hides a tree, unless the wall is removable.
    FakeBoard board;
    board.Build({"22222", "22222", "22222", "22222", "22222", "22222", "22222"});
    // The fence fills rows 2 and 3 over the full width of the board. There is no way round it from
    // the start at (5, 2) to the pine at (0, 2).
    yasper::ptr<CoreItem> wall(MakeItem<DifferentItem>(board, 2, 0, Footprint(0, 0, {"77777", "77777"}), "fence"));
    board.map->AddItem(wall, false);
    yasper::ptr<CoreItem> pine(MakeItem<DifferentItem>(board, 0, 2, Footprint(0, 0, {"7"}), "tree"));
    board.map->AddItem(pine, false);
    // Distance is not the reason for this failure, since the same radius finds the pine as soon as
    // the fence is removable.
    EXPECT_FALSE(board.map->HasItemInRadius(9, "tree", true, yasper::ptr<CoreItem>(), 5, 2));
    // The flag changes after the fence was placed, and nothing is added again. The search has to
    // read it from the variant at the time of the call.
    wall->variant->boolCache["is_removable"] = true;
    EXPECT_TRUE(board.map->HasItemInRadius(9, "tree", true, yasper::ptr<CoreItem>(), 5, 2));
}

}  // namespace
