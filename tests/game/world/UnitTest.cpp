// The unit itself: a new unit, the update's barbarian rules (fog of the own cell, energy on even ticks),
// the drawer's animation speed, the speed coefficient and walking speed by kind, the sample speed
// globals, and the saved form.

#include "UnitSupport.h"
#include "WorldSaveSupport.h"

#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/SerializeCoreItemPtr.h"
#include "script/services/NGlobals.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeRegistries.h"

#include <unistd.h>

#include <filesystem>

using namespace Sexy;
using namespace worldtest;

namespace {

using UnitUpdate = UnitFixture;

// The path starts as a valid but empty object, so its nodes can be read straight away, while
// nextPath and both segment cells start out null. The restore time is filled in during
// construction: it is 0 here and 20000 in the sample globals test, which builds its unit while
// globals are installed.
TEST(Unit, ANewUnitStandsWithAnEmptyPath)
{
    yasper::ptr<Unit> unit(new Unit());
    EXPECT_EQ(unit->GetTypeName(), "unit");
    EXPECT_STREQ(unit->className, "Unit");
    EXPECT_EQ(unit->itemKind, 0);
    ASSERT_TRUE(unit->path.IsValid());
    EXPECT_TRUE(unit->path->nodes.empty());
    EXPECT_FALSE(unit->nextPath.IsValid());
    EXPECT_EQ(unit->fromCell, nullptr);
    EXPECT_EQ(unit->toCell, nullptr);
    EXPECT_EQ(unit->direction, 0);
    EXPECT_EQ(unit->energyRestoreTime, 0);  // no globals
    EXPECT_FALSE(unit->moving);
}

// The hooks are called with non-zero arguments and a unit and a tree are checked afterwards, so a
// hook that started to move the unit or change the tree's kind would show up here.
TEST(Unit, UnitsAndOtherItemsAddThreeOperationsThatChangeNothing)
{
    yasper::ptr<Unit> unit(new Unit());
    yasper::ptr<DifferentItem> tree(new DifferentItem());
    unit->ReservedHook1(1);
    unit->ReservedHook2(2);
    tree->ReservedHook1(1);
    tree->ReservedHook2(2);
    EXPECT_TRUE(unit->ReservedAccepts("a", "b"));
    EXPECT_TRUE(tree->ReservedAccepts("", ""));
    EXPECT_FALSE(unit->moving);
    EXPECT_EQ(tree->itemKind, 2);
}

// The fog rule needs both a barbarian or raptor kind and a script object: the worker fails the
// first condition, the unscripted barbarian the second, and both keep the flags they were given.
TEST_F(UnitUpdate, BarbariansHideWhileFogLiesOnTheirCell)
{
    board.Build(Rows(4, "222"));
    board.Cell(1, 1)->fog = 1;
    // The cell's accessible flag changes together with its fog, both here and when the fog lifts,
    // so this test does not tell which of the two the unit's own flag follows.
    board.Cell(1, 1)->accessible = false;
    yasper::ptr<Unit> barbarian = Walker(1, 1, Unit::kBarbarian);
    yasper::ptr<Unit> raptor = Walker(1, 1, Unit::kRaptor);
    yasper::ptr<Unit> worker = Walker(1, 1, Unit::kWorker);
    yasper::ptr<Unit> unscripted = Walker(1, 1, Unit::kBarbarian, false);
    // Each flag is first set to the opposite of what fog should give, so the values checked below
    // can only come from this one update.
    for (const yasper::ptr<Unit>& unit : {barbarian, raptor, worker, unscripted}) {
        unit->inFog = false;
        unit->partlyInFog = false;
        unit->revealed = true;
        unit->accessible = true;
        unit->Update(10);
    }
    for (const yasper::ptr<Unit>& unit : {barbarian, raptor}) {
        EXPECT_TRUE(unit->inFog);
        EXPECT_TRUE(unit->partlyInFog);
        EXPECT_FALSE(unit->revealed);
        EXPECT_FALSE(unit->accessible);
    }
    for (const yasper::ptr<Unit>& unit : {worker, unscripted}) {
        EXPECT_FALSE(unit->inFog);
        EXPECT_TRUE(unit->revealed);
    }
    // The fog lifts: shown again on the next update.
    board.Cell(1, 1)->fog = 0;
    board.Cell(1, 1)->accessible = true;
    barbarian->Update(10);
    EXPECT_FALSE(barbarian->inFog);
    EXPECT_FALSE(barbarian->partlyInFog);
    EXPECT_TRUE(barbarian->revealed);
    EXPECT_TRUE(barbarian->accessible);

    // A cell off the grid (a column past the row's end is not the next row's first cell): the fog rule
    // is skipped.
    board.Cell(2, 0)->fog = 255;
    // SetCell takes the column first, so this is row 1, column 3 on a grid three columns wide.
    // Counted row by row that would be 1 * 3 + 3 = 6, the same index as row 2, column 0, which was
    // just given fog 255. Without a separate column check the barbarian would hide here.
    barbarian->SetCell(3, 1);
    barbarian->Update(10);
    EXPECT_FALSE(barbarian->inFog);
    // Row 9 of a four-row grid, so the row limit is covered as well as the column limit.
    barbarian->SetCell(0, 9);
    barbarian->Update(10);
    EXPECT_FALSE(barbarian->inFog);
}

// Energy grows only on every other 10 ms tick, so each step covers 20 ms: 100 * 20 / 20000 = 0.1.
// A thousand such steps, or 20000 ms, make up the full 100.
TEST_F(UnitUpdate, BarbarianEnergyIsRestoredOnEvenTicks)
{
    board.Build(Rows(4, "222"));
    yasper::ptr<Unit> barbarian = Walker(1, 1, Unit::kBarbarian);
    barbarian->energyRestoreTime = 20000;
    barbarian->vmItem->SetFloat("energy", 50.0f);
    barbarian->Update(10);  // tick counter 0: even
    EXPECT_FLOAT_EQ(barbarian->vmItem->GetFloat("energy"), 50.1f);
    barbarian->Update(10);
    EXPECT_FLOAT_EQ(barbarian->vmItem->GetFloat("energy"), 50.1f);
    barbarian->Update(10);
    EXPECT_FLOAT_EQ(barbarian->vmItem->GetFloat("energy"), 50.2f);

    // Capped at 100; 0 and 100 are left alone; a worker's energy is not the unit's business.
    struct Case {
        int32_t kind, restoreTime;
        float before, after;
    };
    // The first row would reach 99.95 + 0.1 = 100.05 and is cut to 100. The 120 row stays at 120,
    // so the cap belongs to the restoring step and does not pull down a value that is already
    // above it.
    const Case cases[] = {
        {Unit::kRaptor, 20000, 99.95f, 100.0f},
        {Unit::kBarbarian, 20000, 0.0f, 0.0f},
        {Unit::kBarbarian, 20000, 100.0f, 100.0f},
        {Unit::kBarbarian, 20000, 120.0f, 120.0f},
        {Unit::kWorker, 20000, 50.0f, 50.0f},
        // No restore time: full energy at once, without a division by zero.
        {Unit::kBarbarian, 0, 50.0f, 100.0f},
    };
    for (const Case& c : cases) {
        // A new unit for each case starts its tick counter at 0, so the single update below falls
        // on a restoring tick. Reusing one unit would put every second case on an odd tick, where
        // nothing changes.
        yasper::ptr<Unit> unit = Walker(1, 1, c.kind);
        unit->energyRestoreTime = c.restoreTime;
        unit->vmItem->SetFloat("energy", c.before);
        unit->Update(10);
        EXPECT_FLOAT_EQ(unit->vmItem->GetFloat("energy"), c.after) << c.kind << " " << c.before;
    }
}

TEST_F(UnitUpdate, TheDrawerAnimatesAtTheSpeedOfTheUnitsKindAndCell)
{
    board.Build(Rows(4, "2232"));
    board.Cell(1, 1)->baseCost = 2.0f;
    board.Cell(1, 3)->baseCost = 0.0f;
    board.speeds.generalSpeedCoeff = 1.25f;
    board.speeds.workerSpeedCoeff = 1.5f;
    board.speeds.workCoeff = 0.8f;
    board.speeds.boostValue = 3.0f;
    struct Case {
        int32_t kind;
        bool moving;
        int32_t toCol;  // -1: no segment
        bool boost;
        float speed;
    };
    // With the cost of 2 in column 1, a worker gets 1.5 / 2 = 0.75, a doctor 2 / 2 = 1.0 and a
    // boosted worker 3 / 2 = 1.5, the boost taking the place of the worker's coefficient. Standing
    // workers and generals use workCoeff, 0.8, instead.
    const Case cases[] = {
        {Unit::kWorker, true, 1, false, 0.75f},
        {Unit::kWorker, true, 2, false, 1.0f},  // slow cell
        {Unit::kWorker, true, 0, false, 1.5f},
        {Unit::kGeneral, true, 0, false, 1.25f},
        {Unit::kDoctor, true, 1, false, 1.0f},
        {0, true, 1, false, 0.5f},
        {Unit::kBarbarian, true, 0, false, 1.0f},
        {Unit::kWorker, true, 1, true, 1.5f},
        {Unit::kWorker, true, 2, true, 1.0f},
        {Unit::kWorker, true, 3, false, 1.0f},  // no cost factor
        {Unit::kWorker, true, -1, false, 1.5f},
        {Unit::kWorker, false, -1, false, 0.8f},
        {Unit::kGeneral, false, 1, false, 0.8f},
        {Unit::kDoctor, false, -1, false, 1.0f},
        {0, false, -1, true, 3.0f},
    };
    for (const Case& c : cases) {
        yasper::ptr<Unit> unit = Walker(1, 0, c.kind, false);
        // Units advance only in "run". In "idle" the update still sets the drawer's speed but
        // leaves alone the moving flag and target cell, which are set by hand here without a
        // planned path.
        unit->fsm.Init("idle");
        unit->moving = c.moving;
        unit->toCell = c.toCol < 0 ? nullptr : board.Cell(1, c.toCol);
        board.speeds.boostOn = c.boost;
        unit->Update(10);
        EXPECT_FLOAT_EQ(unit->drawer.GetSpeed(), c.speed) << c.kind << " " << c.moving << " " << c.toCol;
    }
}

// The walking speed and the coefficient treat the boost differently. A boosted worker walks at 8 *
// 1.5 * 3 = 36, yet GetRunFinalCoeff answers 3, not 4.5; a boosted general likewise walks at 10 *
// 1.25 * 3 = 37.5 with a coefficient of 3.
TEST_F(UnitUpdate, SpeedCoefficientsAndWalkingSpeedsByKind)
{
    board.Build(Rows(4, "2232"));
    UnitSpeeds& speeds = board.speeds;
    speeds.unitSpeed = 8.0f;
    speeds.generalSpeed = 10.0f;
    speeds.barbSpeed = 6.0f;
    speeds.barbRunSpeed = 12.0f;
    speeds.raptorSpeed = 9.0f;
    speeds.raptorRunSpeed = 16.0f;
    speeds.generalSpeedCoeff = 1.25f;
    speeds.workerSpeedCoeff = 1.5f;
    speeds.boostValue = 3.0f;
    struct Case {
        int32_t kind;
        bool goingHome, onSlowCell, boost;
        float speed, coefficient;
    };
    // For barbarians and raptors only is_going_home matters, choosing the run speed over the
    // walking speed; slow cells and the boost change nothing. On a slow cell a boosted general
    // drops to 8.0, the same as a worker there.
    const Case cases[] = {
        {Unit::kBarbarian, false, false, false, 6.0f, 1.0f},
        {Unit::kBarbarian, true, true, true, 12.0f, 1.0f},
        {Unit::kRaptor, false, false, true, 9.0f, 1.0f},
        {Unit::kRaptor, true, false, false, 16.0f, 1.0f},
        {Unit::kGeneral, false, false, false, 12.5f, 1.25f},
        {Unit::kGeneral, false, true, true, 8.0f, 1.0f},
        {Unit::kGeneral, false, false, true, 37.5f, 3.0f},
        {Unit::kDoctor, false, false, false, 16.0f, 2.0f},
        {Unit::kWorker, false, false, false, 12.0f, 1.5f},
        {Unit::kWorker, false, true, false, 8.0f, 1.0f},
        {Unit::kWorker, false, false, true, 36.0f, 3.0f},
        {0, false, false, false, 8.0f, 1.0f},
        {0, false, false, true, 24.0f, 3.0f},
    };
    for (const Case& c : cases) {
        yasper::ptr<Unit> unit = Walker(1, 0, c.kind);
        unit->vmItem->SetFloat("is_going_home", c.goingHome ? 1.0f : 0.0f);
        unit->moving = true;
        // The unit stands in column 0, a normal cell, so the slow cases show that the cell being
        // entered decides, not the cell under the unit.
        unit->toCell = board.Cell(1, c.onSlowCell ? 2 : 1);
        speeds.boostOn = c.boost;
        EXPECT_FLOAT_EQ(speeds.GetUnitSpeed(*unit), c.speed) << c.kind << " " << c.onSlowCell << " " << c.boost;
        EXPECT_FLOAT_EQ(unit->GetRunFinalCoeff(), c.coefficient) << c.kind << " " << c.onSlowCell << " " << c.boost;
    }
}

TEST(UnitGlobals, TheSampleGlobalsHoldTheSpeedsAndTheRestoreTime)
{
    // The resource layer reads below the working folder: the sample file is copied there first.
    std::filesystem::create_directories("res/test");
    // The process id keeps test processes running at the same time from sharing, and deleting,
    // each other's copy.
    const std::string copy = "res/test/Unit_globals_" + std::to_string(getpid()) + ".xml";
    std::filesystem::copy_file(std::string(HARROWIND_SOURCE_DIR) + "/data/res/xml/globals.xml", copy + ".tmp",
                               std::filesystem::copy_options::overwrite_existing);
    // The copy is written under a temporary name and renamed once complete, so the final name
    // never refers to a half-written file.
    std::filesystem::rename(copy + ".tmp", copy);
    NGlobals globals;
    globals.Load(copy);
    std::filesystem::remove(copy);
    // The unit and the building must be constructed while these globals are installed, since they
    // pick up their restore times then.
    NGlobals::SetApplicationGlobals(&globals);
    UnitSpeeds speeds;
    speeds.ReadGlobals();
    yasper::ptr<Unit> unit(new Unit());
    yasper::ptr<Building> building(new Building());
    // The globals object is local to this test, so the pointer to it is withdrawn before it goes
    // out of scope. The checks below still work because the values were already copied into the
    // fields.
    NGlobals::SetApplicationGlobals(nullptr);
    EXPECT_EQ(speeds.unitSpeed, 8.0f);
    EXPECT_EQ(speeds.generalSpeed, 10.0f);
    EXPECT_EQ(speeds.barbSpeed, 6.0f);
    EXPECT_EQ(speeds.barbRunSpeed, 12.0f);
    EXPECT_EQ(speeds.raptorSpeed, 9.0f);
    EXPECT_EQ(speeds.raptorRunSpeed, 16.0f);
    EXPECT_EQ(speeds.boostValue, 3.0f);
    EXPECT_EQ(unit->energyRestoreTime, 20000);
    EXPECT_EQ(building->energyRestoreTime, 30000);
}

// The unit is saved in the middle of a segment. At 0.5 units a tick the first link of 31.02 units
// takes 63 ticks, so after 80 ticks the unit is 17 ticks into the second link, from column 1 to
// column 2.
TEST(UnitSave, AWalkingUnitRoundTripsWithoutItsNextPath)
{
    yasper::ptr<FakeBoard> owner(new FakeBoard());
    FakeBoard& board = *owner;
    board.Build(Rows(6, "22222"));
    yasper::ptr<Unit> unit = MakeItem<Unit>(board, 2, 0, yasper::ptr<ItemTiles>(), "worker");
    board.speeds.unitSpeed = 5.0f;
    // This unit does not come from Walker, so it has to be put into "run" by hand or the 80
    // updates would not move it.
    unit->fsm.Init("run");
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 2, 4, yasper::ptr<ItemTiles>()));
    ASSERT_TRUE(unit->TryRunToElement(1, house, 0, 0));
    for (int32_t i = 0; i < 80; ++i) unit->Update(10);
    // These fields get values a new unit would not have, so finding them after loading shows they
    // were really stored. The next path is set for the opposite reason: it must be missing
    // afterwards.
    unit->waterStepSound = true;
    unit->onBoat = true;
    unit->energyRestoreTime = 1234;
    unit->nextPath = yasper::ptr<MapPath>(new MapPath());
    // The path is kept as row and column pairs, because its node pointers refer to this map's
    // cells and cannot match those of the loaded map.
    const std::vector<NCell> nodes = CellsOf(unit->path->nodes);

    // The house goes first: the map keeps it as its last search's target without its kind.
    yasper::ptr<CoreItem> item(unit);
    yasper::ptr<CoreItem> readHouse;
    const auto bytes = SaveGame([&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &owner);
        SerializeCoreItemPtr(&main, &house);
        SerializeSharedPtr(&main, &board.map);
        SerializeCoreItemPtr(&main, &item);
    });
    yasper::ptr<FakeBoard> readBoard;
    yasper::ptr<PassMap> map;
    yasper::ptr<CoreItem> readItem;
    // The reading side names the same four objects in the same order as the writing side; the two
    // lists have to be changed together.
    LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &readBoard);
        SerializeCoreItemPtr(&main, &readHouse);
        SerializeSharedPtr(&main, &map);
        SerializeCoreItemPtr(&main, &readItem);
    });
    // The item was saved through a base class pointer, so this cast also checks that it came back
    // as a unit.
    yasper::ptr<Unit> read = yasper::dynamic_pointer_cast<Unit>(readItem);
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read->segmentLeft, unit->segmentLeft);
    EXPECT_EQ(read->segmentLength, unit->segmentLength);
    EXPECT_TRUE(read->waterStepSound);
    // The segment cells have to point into the loaded map, not merely hold equal coordinates.
    EXPECT_EQ(read->fromCell, map->GetCell(2, 1));
    EXPECT_EQ(read->toCell, map->GetCell(2, 2));
    EXPECT_EQ(CellsOf(read->path->nodes), nodes);
    EXPECT_EQ(read->direction, 2);
    EXPECT_EQ(read->nodeIndex, unit->nodeIndex);
    EXPECT_TRUE(read->moving);
    EXPECT_EQ(read->passType, 1);
    EXPECT_TRUE(read->onBoat);
    EXPECT_EQ(read->energyRestoreTime, 1234);
    ASSERT_TRUE(read->targetItem.IsValid());
    // The target must be the very house that was loaded earlier, not a second copy of it.
    EXPECT_EQ(read->targetItem, readHouse);
    EXPECT_FALSE(read->startItem.IsValid());
    EXPECT_FALSE(read->nextPath.IsValid());

    // A negative path index is refused.
    unit->nodeIndex = -1;
    const auto damaged = SaveGame([&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &owner);
        SerializeCoreItemPtr(&main, &house);
        SerializeSharedPtr(&main, &board.map);
        SerializeCoreItemPtr(&main, &item);
    });
    // Saving accepts the bad index; it is the load that checks it and throws.
    EXPECT_THROW(LoadGame(damaged,
                          [&](SerializeContainer& main) {
                              SerializeSharedPtr(&main, &readBoard);
                              SerializeCoreItemPtr(&main, &readHouse);
                              SerializeSharedPtr(&main, &map);
                              SerializeCoreItemPtr(&main, &readItem);
                          }),
                 SerializeError);
    // The load above was broken off by an exception, so the registries are emptied here to keep
    // its leftovers out of later tests.
    ClearSerializeRegistries();
}

}  // namespace
