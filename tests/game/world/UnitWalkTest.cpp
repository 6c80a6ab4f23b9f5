// Units walking on real maps with the real path search, driven by their update in 10 ms ticks: segment
// lengths and speeds, the direction table, walks that start where they end, cells off the grid, re-planning
// around a new footprint (and a blocked way), arrival at a target's footprint, the skip over hidden
// nodes, the water step sound and the general leaving his boat.

#include "UnitSupport.h"

#include "engine/TestFiles.h"
#include "game/map/MapPath.h"
#include "platform/yasper.h"
#include "script/bridge/IBridgeHost.h"
#include "script/lib/ToolsFakeHost.h"

#include <vector>

using namespace Sexy;
using namespace worldtest;

namespace {

class RecordingBridgeHost : public IBridgeHost {
public:
    RecordingBridgeHost() { mPrevious = SetBridgeHost(this); }
    ~RecordingBridgeHost() override { SetBridgeHost(mPrevious); }
    KSysLock* GetAppLock() override { return nullptr; }
    void ShowFatalError(const std::string& text) override { fatal.push_back(text); }
    std::u16string GetGlobalString(const std::string&) override { return u""; }
    std::u16string GetCurrentUserName() override { return u""; }

    std::vector<std::string> fatal;

private:
    IBridgeHost* mPrevious = nullptr;
};

int gDumps = 0;
void CountDump()
{
    ++gDumps;
}

using UnitWalk = UnitFixture;

TEST(UnitDirection, DirectionTable)
{
    struct Case {
        int32_t r1, c1, r2, c2, expected;
    };
    const Case cases[] = {
        // The eight neighbours of a cell on an even row and of one on an odd row.
        {4, 3, 6, 3, 0},
        {4, 3, 5, 3, 1},
        {4, 3, 4, 4, 2},
        {4, 3, 3, 3, 3},
        {4, 3, 2, 3, 4},
        {4, 3, 3, 2, 5},
        {4, 3, 4, 2, 6},
        {4, 3, 5, 2, 7},
        {5, 3, 7, 3, 0},
        {5, 3, 6, 4, 1},
        {5, 3, 5, 4, 2},
        {5, 3, 4, 4, 3},
        {5, 3, 3, 3, 4},
        {5, 3, 4, 3, 5},
        {5, 3, 5, 2, 6},
        {5, 3, 6, 3, 7},
        // The same cell, and rough headings to distant cells.
        {4, 3, 4, 3, 0},
        {0, 0, 6, 5, 1},
        {0, 5, 6, 0, 7},
        {6, 0, 0, 5, 3},
        {6, 5, 0, 0, 5},
        {0, 0, 3, -2, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unit::GetDirectionTo(c.r1, c.c1, c.r2, c.c2), c.expected)
            << c.r1 << "," << c.c1 << " -> " << c.r2 << "," << c.c2;
}

TEST_F(UnitWalk, ANeighbourIsReachedIn44Or63TicksFacingItsLink)
{
    board.Build(Rows(10, "2222222"));
    struct Case {
        int32_t row, col, direction;
    };
    // From (4, 3), an even row: edge links take 22.0 units, corner links 31.02, at 0.5 units a tick.
    const Case cases[] = {{6, 3, 0}, {5, 3, 1}, {4, 4, 2}, {3, 3, 3}, {2, 3, 4}, {3, 2, 5}, {4, 2, 6}, {5, 2, 7}};
    for (const Case& c : cases) {
        yasper::ptr<Unit> unit = Walker(4, 3);
        ASSERT_TRUE(unit->TryRunToCell(1, c.row, c.col));
        EXPECT_TRUE(unit->moving);
        EXPECT_TRUE(RunEventQueued(unit));
        EXPECT_EQ(unit->direction, c.direction);
        // 22 x 1.41 computed in double precision from the single-precision 1.41, stored as a float.
        EXPECT_EQ(unit->segmentLength, (c.direction & 1) ? 22.0f : static_cast<float>(22.0 * 1.41f));
        EXPECT_EQ(unit->segmentLeft, unit->segmentLength);
        // Half way the unit stands half way between the centres, still on its cell.
        for (int32_t i = 0; i < 22; ++i) unit->Update(10);
        const MapCell* from = board.Cell(4, 3);
        const MapCell* to = board.Cell(c.row, c.col);
        if (c.direction & 1) {
            EXPECT_FLOAT_EQ(unit->x, (from->x + to->x) / 2.0f) << c.direction;
            EXPECT_FLOAT_EQ(unit->y, (from->y + to->y) / 2.0f) << c.direction;
        }
        EXPECT_EQ(unit->row, 4);
        EXPECT_EQ(WalkUntilStopped(unit) + 22, (c.direction & 1) ? 44 : 63) << c.direction;
        EXPECT_EQ(unit->row, c.row);
        EXPECT_EQ(unit->col, c.col);
        EXPECT_EQ(unit->toCell, unit->fromCell);
        EXPECT_EQ(Log(unit), "switch;at_target:;");
    }
}

TEST_F(UnitWalk, SpeedCellCostAndStateMachineGovernTheAdvance)
{
    board.Build(Rows(6, "2222"));
    // Only in "run" does a unit advance.
    yasper::ptr<Unit> idle = Walker(2, 0);
    idle->fsm.Init("idle");
    ASSERT_TRUE(idle->TryRunToCell(1, 3, 0));
    for (int32_t i = 0; i < 100; ++i) idle->Update(10);
    EXPECT_TRUE(idle->moving);
    EXPECT_EQ(idle->segmentLeft, 22.0f);

    // A cell cost of 2 doubles the ticks of an edge link; the speed 10 halves them.
    board.Cell(3, 1)->baseCost = 2.0f;
    yasper::ptr<Unit> unit = Walker(2, 1);
    ASSERT_TRUE(unit->TryRunToCell(1, 3, 1));
    EXPECT_EQ(WalkUntilStopped(unit), 88);
    board.speeds.unitSpeed = 10.0f;
    ASSERT_TRUE(unit->TryRunToCell(1, 2, 1));
    EXPECT_EQ(WalkUntilStopped(unit), 22);

    // A cell without a cost factor counts as reached at once.
    board.Cell(3, 1)->baseCost = 0.0f;
    ASSERT_TRUE(unit->TryRunToCell(1, 3, 1));
    EXPECT_EQ(WalkUntilStopped(unit), 1);
    EXPECT_EQ(unit->row, 3);

    // Moving without ever having walked: no segment, no step.
    yasper::ptr<Unit> fresh = Walker(4, 0);
    fresh->moving = true;
    for (int32_t i = 0; i < 10; ++i) fresh->Update(10);
    EXPECT_TRUE(fresh->moving);
    EXPECT_EQ(fresh->col, 0);
    EXPECT_EQ(fresh->drawer.GetSpeed(), 1.0f);
}

TEST_F(UnitWalk, StandingOnTheEndCellArrivesAtOnceFacingTheTarget)
{
    board.Build(Rows(6, "2222"));
    yasper::ptr<Unit> unit = Walker(2, 1);
    unit->targetItem = MakeItem<Building>(board, 2, 3, yasper::ptr<ItemTiles>());
    ASSERT_TRUE(unit->TryRunToCell(1, 2, 1));
    EXPECT_FALSE(unit->moving);
    EXPECT_FALSE(RunEventQueued(unit));
    EXPECT_EQ(unit->direction, 2);  // towards the target, east
    EXPECT_TRUE(unit->targetItem.IsValid());
    EXPECT_EQ(Log(unit), "switch;at_target:;");
}

TEST_F(UnitWalk, CellsOffTheGridAreReportedOrIgnored)
{
    board.Build(Rows(4, "222"));
    RecordingBridgeHost host;
    yasper::SetNullGuardDumpHook(&CountDump);
    gDumps = 0;
    enginetest::LogCapture log;
    yasper::ptr<Unit> unit = Walker(1, 1);
    // A column past the row's end must not reach the next row's first cell; rows and columns are both
    // tested, for the target and for the unit's own cell.
    struct Case {
        int32_t unitRow, unitCol, row, col;
    };
    for (const Case& c : {Case{1, 1, 1, 3}, Case{1, 1, 4, 0}, Case{1, 1, -1, 2}, Case{1, 1, 0, -1}, Case{0, 3, 1, 1}}) {
        unit->SetCell(c.unitCol, c.unitRow);
        EXPECT_FALSE(unit->TryRunToCell(2, c.row, c.col)) << c.row << "," << c.col;
        EXPECT_FALSE(unit->moving);
    }
    EXPECT_EQ(gDumps, 5);
    ASSERT_EQ(host.fatal.size(), 5u);
    EXPECT_EQ(host.fatal[0], "TryRunToCell ERROR. Cell(c=3, r=1), passUnitType=2");
    EXPECT_TRUE(log.contains("TryRunToCell ERROR!"));
    EXPECT_TRUE(log.contains("Cell(c=-1, r=0), passUnitType=2"));
    yasper::SetNullGuardDumpHook(nullptr);

    // Towards an item whose offset cell lies off the grid: the item is not kept as target.
    unit->SetCell(1, 1);
    const yasper::ptr<CoreItem> house(MakeItem<Building>(board, 1, 2, yasper::ptr<ItemTiles>()));
    EXPECT_FALSE(unit->TryRunToElement(1, house, 0, 1));
    EXPECT_FALSE(unit->targetItem.IsValid());
    EXPECT_FALSE(unit->TryRunToElement(1, yasper::ptr<CoreItem>(), 0, 0));
    EXPECT_TRUE(log.contains("TryRunToElement: no target specified"));

    // Placing: off the grid nothing happens; on it the unit stands on the cell.
    EXPECT_FALSE(unit->PlaceAt(1, 3));
    EXPECT_FALSE(unit->PlaceAt(4, 0));
    EXPECT_EQ(unit->col, 1);
    EXPECT_TRUE(unit->PlaceAt(3, 2));
    EXPECT_EQ(unit->row, 3);
    EXPECT_EQ(unit->col, 2);
    EXPECT_EQ(unit->fromCell, board.Cell(3, 2));
}

TEST_F(UnitWalk, NoPathAnswersFalseQuietly)
{
    board.Build({"2222", "2222", "0000", "0000", "2222", "2222"});
    yasper::ptr<Unit> unit = Walker(0, 1);
    const yasper::ptr<CoreItem> house(MakeItem<Building>(board, 5, 1, yasper::ptr<ItemTiles>()));
    enginetest::LogCapture log;
    EXPECT_FALSE(unit->TryRunToElement(1, house, 0, 0));
    EXPECT_FALSE(unit->targetItem.IsValid());
    EXPECT_FALSE(unit->moving);
    EXPECT_FALSE(log.contains("TryRunTo"));
}

TEST_F(UnitWalk, StaggeredOffsetsFromATargetItem)
{
    board.Build(Rows(8, "22222"));
    // From an odd row, an odd row offset lands half a cell to the right.
    struct Case {
        int32_t itemRow, dr, dc, row, col;
    };
    for (const Case& c : {Case{3, 1, 0, 4, 3}, Case{2, 1, 0, 3, 2}, Case{3, 2, 1, 5, 3}, Case{3, -1, -1, 2, 2}}) {
        yasper::ptr<Unit> unit = Walker(0, 0);
        const yasper::ptr<CoreItem> tree(MakeItem<DifferentItem>(board, c.itemRow, 2, yasper::ptr<ItemTiles>()));
        ASSERT_TRUE(unit->TryRunToElement(1, tree, c.dr, c.dc));
        EXPECT_EQ(unit->targetItem, tree);
        WalkUntilStopped(unit);
        EXPECT_EQ(unit->row, c.row);
        EXPECT_EQ(unit->col, c.col);
    }
}

TEST_F(UnitWalk, ANewFootprintOnThePathMakesTheUnitSearchAgain)
{
    board.Build(Rows(9, "222222222"));
    yasper::ptr<Unit> unit = Walker(4, 0);
    ASSERT_TRUE(unit->TryRunToCell(1, 4, 8));
    const std::vector<NCell> planned = CellsOf(unit->path->nodes);
    ASSERT_EQ(planned.size(), 9u);  // straight along row 4
    // A shed lands on row 4 ahead of the unit.
    const yasper::ptr<CoreItem> shed(MakeItem<Building>(board, 4, 4, Footprint(0, 0, {"7"})));
    board.map->AddItem(shed, false);
    const int32_t ticks = WalkUntilStopped(unit);
    EXPECT_GT(ticks, 8 * 63);
    EXPECT_EQ(unit->row, 4);
    EXPECT_EQ(unit->col, 8);
    EXPECT_EQ(Log(unit), "switch;at_target:;");

    // Walled off on the way: the walk ends where the unit stands, and the message says so.
    yasper::ptr<Unit> second = Walker(4, 0);
    ASSERT_TRUE(second->TryRunToCell(1, 4, 8));
    const yasper::ptr<CoreItem> wall(MakeItem<Building>(board, 0, 5, Footprint(0, 0, Rows(9, "7"))));
    board.map->AddItem(wall, false);
    WalkUntilStopped(second);
    EXPECT_LT(second->col, 5);
    EXPECT_EQ(Log(second), "switch;at_target:blocked;");
}

TEST_F(UnitWalk, AWalkToAnItemEndsAtItsFootprint)
{
    board.Build(Rows(9, "222222222"));
    const yasper::ptr<CoreItem> house(MakeItem<Building>(board, 4, 6, Footprint(0, 0, {"77"})));
    board.map->AddItem(house, false);
    yasper::ptr<Unit> unit = Walker(4, 0);
    ASSERT_TRUE(unit->TryRunToElement(1, house, 0, 0));
    WalkUntilStopped(unit);
    EXPECT_EQ(unit->row, 4);
    EXPECT_EQ(unit->col, 5);  // the last cell before the footprint
    EXPECT_EQ(unit->direction, 2);
    EXPECT_EQ(unit->segmentLeft, 0.0f);
    EXPECT_FALSE(unit->startItem.IsValid());
    EXPECT_EQ(unit->targetItem, house);
    EXPECT_EQ(Log(unit), "switch;at_target:;");

    // Leaving the item it stands in: its footprint is open to the search for the first steps.
    yasper::ptr<Unit> leaving = Walker(4, 6);
    ASSERT_TRUE(leaving->TryRunToCell(1, 4, 1));
    EXPECT_EQ(leaving->startItem, house);
    WalkUntilStopped(leaving);
    EXPECT_EQ(leaving->col, 1);
}

TEST_F(UnitWalk, HiddenNodesAreSkipped)
{
    board.Build(Rows(5, "2222222222"));
    enginetest::LogCapture log;
    // The camera shows columns 6 to 9: the unit jumps to column 5 and walks the rest.
    board.visibleCells = TRect<int>(6, 0, 4, 5);
    yasper::ptr<Unit> unit = Walker(2, 0);
    unit->needTeleport = true;
    ASSERT_TRUE(unit->TryRunToCell(1, 2, 9));
    EXPECT_FALSE(unit->needTeleport);
    EXPECT_EQ(unit->col, 5);
    EXPECT_EQ(unit->fromCell, board.Cell(2, 5));
    EXPECT_EQ(CellsOf(unit->path->nodes).front(), NCell(2, 5));
    EXPECT_TRUE(log.contains("TELE_1 5/10/5"));
    EXPECT_EQ(WalkUntilStopped(unit), 4 * 63);

    // Nothing visible: the unit lands just before the target's footprint, and so has arrived.
    board.visibleCells = TRect<int>();
    const yasper::ptr<CoreItem> house(MakeItem<Building>(board, 2, 7, Footprint(0, 0, {"77"})));
    board.map->AddItem(house, false);
    yasper::ptr<Unit> second = Walker(2, 0);
    second->needTeleport = true;
    ASSERT_TRUE(second->TryRunToElement(1, house, 0, 1));
    EXPECT_TRUE(log.contains("TELE_2 6/9/3"));
    EXPECT_EQ(second->col, 6);
    EXPECT_FALSE(second->moving);
    EXPECT_EQ(Log(second), "switch;at_target:;");
}

TEST_F(UnitWalk, TheWaterStepSoundGoesWithEverySecondSplash)
{
    board.Build(Rows(5, "2333322222"));
    board.Cell(0, 4)->type = CELL_WATER;
    tptest::FakeScriptHost sounds;
    sounds.soundIds["SND_STEPS_WATER"] = 7;
    // Arrivals directly: slow, slow, slow, water, slow.
    yasper::ptr<Unit> unit = Walker(0, 0);
    unit->inWindow = true;
    for (int32_t col : {1, 2, 3, 4, 1}) unit->ArriveAt(board.Cell(0, col));
    EXPECT_EQ(sounds.samples, (std::vector<std::string>{"7 0", "7 0", "7 0"}));
    EXPECT_EQ(board.shown.size(), 5u);
    EXPECT_EQ(board.shown[0], "pyro:splash_circle@33,7");
    // The same cell again, and out of the window: splashes without a sound.
    sounds.samples.clear();
    unit->ArriveAt(board.Cell(0, 1));
    unit->inWindow = false;
    unit->ArriveAt(board.Cell(0, 2));
    EXPECT_TRUE(sounds.samples.empty());
    EXPECT_EQ(board.shown.size(), 6u);

    // A real walk over four slow cells, in the window.
    board.shown.clear();
    yasper::ptr<Unit> walker = Walker(2, 0);
    walker->inWindow = true;
    ASSERT_TRUE(walker->TryRunToCell(1, 2, 5));
    size_t slow = 0;
    for (void* node : walker->path->nodes) slow += static_cast<MapCell*>(node)->type == CELL_FREE_SLOW ? 1 : 0;
    ASSERT_GE(slow, 4u);
    WalkUntilStopped(walker);
    EXPECT_EQ(walker->col, 5);
    EXPECT_EQ(sounds.samples.size(), (slow + 1) / 2);
    EXPECT_EQ(board.shown.size(), slow);
}

TEST_F(UnitWalk, TheGeneralLeavingWaterCallsOnBoatOff)
{
    board.Build({"22222", "22222", "66622", "22222", "22222"});
    yasper::ptr<Unit> general = Walker(2, 0, Unit::kGeneral);
    general->onBoat = true;
    board.map->general = general;
    ASSERT_TRUE(general->TryRunToCell(2, 2, 4));
    WalkUntilStopped(general);
    EXPECT_EQ(general->col, 4);
    EXPECT_EQ(Log(general), "boat_off:2,2;switch;at_target:;");
    board.map->general = yasper::ptr<Unit>();

    // Land to land, water to water and land to water call nothing.
    yasper::ptr<Unit> other = Walker(2, 3, Unit::kGeneral);
    for (int32_t col : {4, 3, 2, 1, 2}) other->PlaceAt(2, col);
    EXPECT_EQ(Log(other), "");
    // Only the general: a worker leaving water calls nothing.
    yasper::ptr<Unit> worker = Walker(2, 1, Unit::kWorker);
    worker->PlaceAt(2, 1);
    worker->PlaceAt(2, 3);
    EXPECT_EQ(Log(worker), "");
}

TEST_F(UnitWalk, RunByPathAndStopping)
{
    board.Build(Rows(6, "222222"));
    yasper::ptr<Unit> unit = Walker(2, 0);
    yasper::ptr<MapPath> path(new MapPath());
    ASSERT_TRUE(board.map->FindPath(board.Cell(2, 0), board.Cell(2, 3), 1, yasper::ptr<CoreItem>(), path,
                                    yasper::ptr<CoreItem>()));
    unit->RunByPath(path);
    EXPECT_NE(unit->path.get(), path.get());  // a copy
    EXPECT_TRUE(unit->moving);
    EXPECT_TRUE(RunEventQueued(unit));
    for (int32_t i = 0; i < 70; ++i) unit->Update(10);
    EXPECT_EQ(unit->col, 1);
    // Stopped mid-segment and set moving again: the rest of the segment is walked on the spot.
    unit->StopMove();
    EXPECT_TRUE(unit->path->nodes.empty());
    EXPECT_EQ(unit->toCell, unit->fromCell);
    unit->moving = true;
    EXPECT_GT(WalkUntilStopped(unit), 1);
    EXPECT_EQ(unit->col, 1);
    EXPECT_EQ(Log(unit), "switch;switch;at_target:;");

    // An empty path: the unit faces its target and arrives at once.
    yasper::ptr<MapPath> empty(new MapPath());
    empty->target = MakeItem<Building>(board, 4, 1, yasper::ptr<ItemTiles>());
    unit->needTeleport = true;
    unit->RunByPath(empty);
    EXPECT_FALSE(unit->moving);
    EXPECT_FALSE(unit->needTeleport);
    EXPECT_EQ(unit->direction, 0);
    EXPECT_EQ(Log(unit), "switch;switch;at_target:;switch;at_target:;");
}

}  // namespace
