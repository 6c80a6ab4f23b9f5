// The level board's item registration, removal and purge, the uid and radius lookups and the unit speeds.
#include "BoardSupport.h"

#include "game/map/MapCell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

// Process-wide state shared by the tests that create tracked items. Each of them sets it to zero
// first, otherwise destructions from an earlier test would be counted in.
int gTrackedDestroyed = 0;

// A different item that counts its destructions (no fields of its own, so it fits its base's pool).
class TrackedItem : public DifferentItem {
public:
    ~TrackedItem() override { ++gTrackedDestroyed; }
};

// Compares addresses, so a different item with the same uid does not count as held.
bool Holds(const AvArray<yasper::ptr<CoreItem>>& list, const CoreItem* item)
{
    for (const yasper::ptr<CoreItem>& entry : list)
        if (entry.get() == item) return true;
    return false;
}

// The unit lists hold handles of another type, so they need their own helper. The parameter stays
// a CoreItem pointer, and each Unit pointer is converted to its base for the comparison.
bool HoldsUnit(const AvArray<yasper::ptr<Unit>>& list, const CoreItem* item)
{
    for (const yasper::ptr<Unit>& entry : list)
        if (entry.get() == item) return true;
    return false;
}

}  // namespace

TEST(LevelBoardItems, BuildingsAndItemsAreRegisteredWithTheirScriptTwins)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    yasper::ptr<Building> hq = world.Make<Building>("building", "hq_small", 1, 4, 4);
    yasper::ptr<DifferentItem> stone = world.Make<DifferentItem>("different", "hq_small", 8, 6, 6);
    // Empties the log after the setup, so that the exact comparison below sees only what the two
    // registrations write.
    world.TakeLog();

    // The position of the bool selects the overload: bool first returns whether the item was
    // accepted, bool last is called for the plain item. A refusal ends the test here, since every
    // later check presupposes the registration.
    ASSERT_TRUE(board.CreateBuilding(false, yasper::ptr<CoreItem>(hq)));
    board.CreateBuilding(yasper::ptr<CoreItem>(stone), true);

    // The items got the board and fresh uids, and joined both clusters' lists and the uid index.
    EXPECT_EQ(hq->board, static_cast<ILevelBoard*>(&board));
    // Uids are handed out in registration order, so swapping the two calls above would swap these
    // values.
    EXPECT_EQ(std::string(hq->uid.c_str()), "1000001");
    EXPECT_EQ(std::string(stone->uid.c_str()), "1000002");
    for (const MapCluster* cluster : {board.allItems.get(), board.FindCluster(0).get()}) {
        EXPECT_TRUE(Holds(cluster->items, hq.get()));
        EXPECT_TRUE(Holds(cluster->mapItems, stone.get()));
    }
    // The uid index is filled per location only. The all-items cluster lists the building but does
    // not index it, so a uid lookup has to go through a location's cluster.
    EXPECT_EQ(board.FindCluster(0)->byUid.count(hq->uid), 1u);
    EXPECT_EQ(board.allItems->byUid.count(hq->uid), 0u);
    EXPECT_EQ(board.FindCluster(0)->sorter.all.size(), 2u);
    // Only the building becomes the headquarters; only the building gets "extra_init".
    EXPECT_EQ(board.GetPassMap(0)->headquarters.get(), hq.get());
    EXPECT_TRUE(hq->GetVmItem().IsValid());
    EXPECT_TRUE(stone->GetVmItem().IsValid());
    // The whole vector is compared, which fixes the order as well: the building's creation, its
    // "extra_init" with the uid already assigned, then the item's creation with nothing after it.
    EXPECT_EQ(world.TakeLog(), (std::vector<std::string>{"create_building:building:hq_small", "extra_init:1000001",
                                                         "create_item:different:hq_small"}));
    // "on_create" waits in each item's queue.
    EXPECT_TRUE(hq->messages.HasMsg("on_create", ""));
    EXPECT_TRUE(stone->messages.HasMsg("on_create", ""));
}

TEST(LevelBoardItems, UnitsJoinTheirListsTheGeneralOccupiesNoCellAndBarbariansAreListed)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    yasper::ptr<Unit> general = world.Make<Unit>("unit", "general", Unit::kGeneral, 5, 5);
    yasper::ptr<Unit> worker = world.Make<Unit>("unit", "worker", Unit::kWorker, 6, 6);
    yasper::ptr<Unit> raptor = world.Make<Unit>("barb", "barb", Unit::kRaptor, 7, 7, 0, "raptor1");
    world.TakeLog();
    // The general goes first because the log checks at the end read its entries at positions 0 and
    // 1.
    for (const yasper::ptr<Unit>& unit : {general, worker, raptor}) board.CreateUnit(unit);

    EXPECT_EQ(board.GetPassMap(0)->general.get(), general.get());
    EXPECT_EQ(board.allItems->units.size(), 3u);
    EXPECT_EQ(board.FindCluster(0)->units.size(), 3u);
    EXPECT_TRUE(HoldsUnit(board.FindCluster(0)->extraUnits, raptor.get()));
    EXPECT_TRUE(HoldsUnit(board.allItems->extraUnits, raptor.get()));
    EXPECT_FALSE(HoldsUnit(board.allItems->extraUnits, worker.get()));
    // Units stay out of the sorter, unlike the building and the item of the previous test, which
    // both enter it.
    EXPECT_TRUE(board.FindCluster(0)->sorter.all.empty());
    const std::vector<std::string> log = world.TakeLog();
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "create_unit:unit:general");
    EXPECT_EQ(log[1], "extra_init:" + std::string(general->uid.c_str()));
}

TEST(LevelBoardItems, AnItemOfALocationWithoutMapIsRefused)
{
    BoardWorld world;
    // The last argument is the location. The world has a single map, for location 0, so location 4
    // has nothing to register into.
    yasper::ptr<DifferentItem> lost = world.Make<DifferentItem>("different", "stone", 8, 3, 3, 4);
    yasper::ptr<Unit> lostUnit = world.Make<Unit>("unit", "worker", Unit::kWorker, 3, 3, 4);
    world.TakeLog();
    EXPECT_FALSE(world.board->CreateBuilding(true, yasper::ptr<CoreItem>(lost)));
    // No result is checked for a unit, so its refusal shows only in the script log staying empty.
    world.board->CreateUnit(lostUnit);
    EXPECT_TRUE(world.board->allItems->items.empty());
    EXPECT_TRUE(world.TakeLog().empty());
    // A refusal must not add a map for the unknown location as a side effect.
    EXPECT_EQ(world.board->maps.size(), 1u);
}

TEST(LevelBoardItems, RemovedItemsArePurgedTheirTwinsReleasedAndTheItemsFreed)
{
    gTrackedDestroyed = 0;
    {
        // Declared first in the inner block and so destroyed last, after the test's own handles.
        // The final count is taken once the board is gone too.
        BoardWorld world;
        LevelBoard& board = *world.board;
        yasper::ptr<CoreItem> dropped(world.Make<TrackedItem>("different", "stone", 8, 5, 5));
        yasper::ptr<CoreItem> kept(world.Make<TrackedItem>("different", "stone", 8, 3, 3));
        board.CreateBuilding(true, dropped);
        board.CreateBuilding(true, kept);
        // Copied now because the item's own handle is released before the purge, and the twin
        // could not be reached through it afterwards.
        const yasper::ptr<NVmItem> droppedHandle = dropped->vmItem;
        // The count is the process's: boards of earlier tests may have left removals unpurged.
        const int32_t removedBefore = BaseElement::RemovedElementCount;
        // Two ways to remove an item: both set the removed flag and raise the global count by one,
        // and the purge treats their results alike.
        board.RemoveItemFromMap(dropped, false);
        board.SetItemRemoved(kept);
        EXPECT_TRUE(dropped->removed && kept->removed);
        EXPECT_EQ(BaseElement::RemovedElementCount, removedBefore + 2);
        // From here the test no longer holds this item, while it still holds the other one. Both
        // must nevertheless end up in the extra items.
        dropped.release();

        board.PurgeRemovedItems();
        // The purge sets the count to zero rather than back to its earlier value.
        EXPECT_EQ(BaseElement::RemovedElementCount, 0);
        EXPECT_TRUE(board.allItems->items.empty());
        EXPECT_TRUE(board.allItems->mapItems.empty());
        EXPECT_TRUE(board.FindCluster(0)->mapItems.empty());
        EXPECT_EQ(board.FindCluster(0)->byUid.size(), 0u);
        // The handles no longer keep the twins reachable; while a twin lives it holds its item, which
        // waits in the extra items meanwhile.
        EXPECT_FALSE(droppedHandle->IsRooted());
        EXPECT_FALSE(kept->vmItem->IsRooted());
        EXPECT_EQ(board.extraItems.size(), 2u);
        EXPECT_EQ(gTrackedDestroyed, 0);
    }
    // Nothing keeps an item and its twin alive in a cycle past the board.
    EXPECT_EQ(gTrackedDestroyed, 2);
}

TEST(LevelBoardItems, ExtraItemsAreUpdatedWhileHeldAndDroppedWhenOnlyTheListHoldsThem)
{
    gTrackedDestroyed = 0;
    BoardWorld world;
    LevelBoard& board = *world.board;
    yasper::ptr<CoreItem> held(world.Make<TrackedItem>("different", "stone", 8, 3, 3));
    board.extraItems.push_back(held);
    // The temporary handle dies with this statement, which leaves the list as the only owner.
    board.extraItems.push_back(yasper::ptr<CoreItem>(world.Make<TrackedItem>("different", "stone", 8, 4, 4)));
    held->tickCounter = 0;
    // A single update does both jobs: it drops the item that only the list holds, and it ticks the
    // one still held outside.
    board.Update(10);
    EXPECT_EQ(gTrackedDestroyed, 1);
    ASSERT_EQ(board.extraItems.size(), 1u);
    EXPECT_EQ(board.extraItems[0].get(), held.get());
    EXPECT_GT(held->tickCounter, 0);
    held.release();
    board.Update(10);
    EXPECT_TRUE(board.extraItems.empty());
    EXPECT_EQ(gTrackedDestroyed, 2);
}

TEST(LevelBoardItems, RemoveItemFromArrayTakesTheItemOutOfItsLocationAtOnce)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    yasper::ptr<CoreItem> stone(world.Make<DifferentItem>("different", "stone", 8, 3, 3));
    board.CreateBuilding(true, stone);
    // Only the location's lists, index and sorter lose the item at once. The all-items cluster
    // keeps it until the next purge, as the last checks show.
    board.RemoveItemFromArray(stone);
    EXPECT_TRUE(stone->removed);
    EXPECT_FALSE(Holds(board.FindCluster(0)->items, stone.get()));
    EXPECT_FALSE(Holds(board.FindCluster(0)->mapItems, stone.get()));
    EXPECT_EQ(board.FindCluster(0)->byUid.count(stone->uid), 0u);
    EXPECT_TRUE(board.FindCluster(0)->sorter.all.empty());
    EXPECT_TRUE(Holds(board.allItems->items, stone.get()));
    board.PurgeRemovedItems();
    EXPECT_FALSE(Holds(board.allItems->items, stone.get()));
}

TEST(LevelBoardItems, FindItemByUidPrefersUnitsAndSkipsRemovedItemsOnly)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    yasper::ptr<CoreItem> stone(world.Make<DifferentItem>("different", "stone", 8, 3, 3));
    yasper::ptr<Unit> worker = world.Make<Unit>("unit", "worker", Unit::kWorker, 4, 4);
    board.CreateBuilding(true, stone);
    board.CreateUnit(worker);
    EXPECT_EQ(board.FindItemByUID(0, stone->uid).get(), stone.get());
    // Gives both the same uid, so the lookup has to choose, and the unit wins.
    worker->uid = stone->uid;
    EXPECT_EQ(board.FindItemByUID(0, stone->uid).get(), static_cast<CoreItem*>(worker.get()));
    worker->uid = "w";
    worker->removed = true;
    // A unit is still found after its removed flag is set; the flag hides only the other items.
    EXPECT_EQ(board.FindItemByUID(0, "w").get(), static_cast<CoreItem*>(worker.get()));
    // This works only because the worker's uid was changed above; with the shared uid the worker
    // would still answer.
    stone->removed = true;
    EXPECT_FALSE(board.FindItemByUID(0, stone->uid).IsValid());
    // A location without a map, or a negative one, yields an empty handle.
    EXPECT_FALSE(board.FindItemByUID(3, "w").IsValid());
    EXPECT_FALSE(board.FindItemByUID(-1, "w").IsValid());
}

TEST(LevelBoardItems, FindItemsByNameInRadiusTable)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    struct Case {
        // A row step counts double and a column step once; the squared sum is compared with the
        // squared radius, here 4, and the limit itself is still inside.
        int32_t row, col;
        const char* subtype;
        bool taken;
    } cases[] = {
        {10, 12, "worker", true},    // 2 * 2 = 4
        {11, 10, "worker", true},    // (2 * 1)^2 = 4
        {11, 11, "worker", false},   // 1 + 4 = 5
        {10, 10, "soldier", false},  // another subtype
        {8, 10, "worker", false},    // (2 * 2)^2 = 16
    };
    // Filled in registration order, and the results are compared by index, so the search must
    // return units in that order.
    std::vector<const CoreItem*> expected;
    for (const Case& c : cases) {
        yasper::ptr<Unit> unit = world.Make<Unit>("unit", c.subtype, Unit::kWorker, c.row, c.col);
        board.CreateUnit(unit);
        if (c.taken) expected.push_back(unit.get());
    }
    AvArray<yasper::ptr<CoreItem>> out;
    // An empty handle placed beforehand shows that the search appends, hence the offset of one in
    // the comparison.
    out.push_back(yasper::ptr<CoreItem>());
    board.FindItemsByNameInRadius(&out, 2, 0, "worker", 10, 10);
    ASSERT_EQ(out.size(), expected.size() + 1);  // what was there stays
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out[i + 1].get(), expected[i]);

    // Radii and cells from scripts near the 32-bit limits neither overflow nor take far units.
    AvArray<yasper::ptr<CoreItem>> far;
    // In 32 bits 65536 squared would wrap to 0, and the doubled row distance, 2 * 2000000010,
    // would exceed the largest signed value.
    board.FindItemsByNameInRadius(&far, 65536, 0, "worker", -2000000000, 10);
    EXPECT_TRUE(far.empty());
    board.FindItemsByNameInRadius(&far, 2000000000, 0, "worker", 10, 10);
    // All four workers lie inside the huge radius; the soldier is still left out by its subtype.
    EXPECT_EQ(far.size(), 4u);
}

TEST(LevelBoardItems, UnitSpeedTable)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    board.unitSpeeds.ReadGlobals();
    // Set after the globals are read, so that these values hold whatever the read supplies. A
    // worker then gets 10 * 1.5 = 15, and 45 with the boost.
    board.unitSpeeds.workerSpeedCoeff = 1.5f;
    board.unitSpeeds.generalSpeedCoeff = 1.25f;
    struct Case {
        const char* type;
        const char* subtype;
        int32_t kind;
        bool goingHome;
        bool boost;
        float speed;
    } cases[] = {
        {"unit", "worker", Unit::kWorker, false, false, 15.0f},
        {"unit", "worker", Unit::kWorker, false, true, 45.0f},
        {"unit", "general", Unit::kGeneral, false, false, 15.0f},
        {"unit", "unit_doctor", Unit::kDoctor, false, false, 20.0f},
        {"barb", "barb", Unit::kBarbarian, false, true, 7.0f},
        {"barb", "barb", Unit::kBarbarian, true, false, 14.0f},
        {"barb", "barb", Unit::kRaptor, false, false, 9.0f},
        {"barb", "barb", Unit::kRaptor, true, true, 18.0f},
    };
    for (const Case& c : cases) {
        yasper::ptr<Unit> unit = world.Make<Unit>(c.type, c.subtype, c.kind, 5, 5);
        board.CreateUnit(unit);
        // The flag lives in the script twin, not in the unit, so the unit has to be registered
        // before it can be set.
        unit->GetVmItem()->SetFloat("is_going_home", c.goingHome ? 1.0f : 0.0f);
        // The boost belongs to the whole board, so every row sets it anew. The rows show it
        // tripling a worker's speed and leaving barbarians and raptors unchanged.
        board.unitSpeeds.boostOn = c.boost;
        EXPECT_FLOAT_EQ(board.GetUnitSpeed(*unit), c.speed) << c.subtype << " " << c.kind;
    }
    // A unit stepping onto a slow cell walks at the plain unit speed, boost or not.
    yasper::ptr<Unit> walker = world.Make<Unit>("unit", "worker", Unit::kWorker, 5, 5);
    board.CreateUnit(walker);
    MapCell slow;
    slow.type = CELL_FREE_SLOW;
    walker->moving = true;
    walker->toCell = &slow;
    board.unitSpeeds.boostOn = true;
    // The same worker would reach 45 on other ground; the slow cell cancels both the coefficient
    // and the boost.
    EXPECT_FLOAT_EQ(board.GetUnitSpeed(*walker), 10.0f);
    // The cell is a local that is destroyed before the walker and the board, so the pointer is
    // cleared to keep the unit from referring to a dead cell.
    walker->toCell = nullptr;
}
