// The searches and moves over a location's cluster behind the board's map actions: uid lookup, the
// radius rule for units found by name, the items a building clears from its cells, and moving a unit
// between two locations' lists.

#include "game/level/LocationQueries.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/ItemTiles.h"
#include "game/items/NVariant.h"
#include "game/items/Unit.h"
#include "game/map/MapCluster.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

// Builds a fresh item of the wanted class and fills just the fields the searches read. A test
// therefore names only what its case depends on, and the rest keep these defaults.
template <class T>
yasper::ptr<T> Make(const char* uid, int32_t row = 0, int32_t col = 0, const char* subtype = "")
{
    yasper::ptr<T> item(new T());
    item->uid = uid;
    item->row = row;
    item->col = col;
    item->subtype = subtype;
    return item;
}

// Reduces a list to its uids in list order, so one comparison checks both who is in it and in what
// order. Each entry is dereferenced, so the list must hold no null pointer.
std::vector<std::string> Uids(const AvArray<yasper::ptr<CoreItem>>& items)
{
    std::vector<std::string> out;
    for (const yasper::ptr<CoreItem>& item : items) out.push_back(item->uid);
    return out;
}

TEST(LocationQueries, FindByUidPrefersUnitsAndSkipsRemovedItemsOnly)
{
    MapCluster cluster;
    const yasper::ptr<Unit> unit = Make<Unit>("7");
    const yasper::ptr<CoreItem> sameUid = Make<DifferentItem>("7");
    const yasper::ptr<Unit> removedUnit = Make<Unit>("8");
    removedUnit->removed = true;
    const yasper::ptr<CoreItem> removedItem = Make<DifferentItem>("9");
    removedItem->removed = true;
    const yasper::ptr<CoreItem> laterItem = Make<DifferentItem>("9");
    // A null entry leads both lists, so the lookup has to step over empty pointers. Uid "9" is
    // there twice with the removed item first, so the search must go on past it to the later one.
    cluster.mapItems.assign({yasper::ptr<CoreItem>(), sameUid, removedItem, laterItem});
    cluster.units.assign({yasper::ptr<Unit>(), removedUnit, unit});

    EXPECT_EQ(FindClusterItemByUID(cluster, "7"), yasper::ptr<CoreItem>(unit));
    // The removed flag hides entries of mapItems only; a removed unit is still found by its uid.
    EXPECT_EQ(FindClusterItemByUID(cluster, "8"), yasper::ptr<CoreItem>(removedUnit));
    EXPECT_EQ(FindClusterItemByUID(cluster, "9"), laterItem);
    EXPECT_FALSE(FindClusterItemByUID(cluster, "10").IsValid());
    EXPECT_FALSE(FindClusterItemByUID(cluster, "").IsValid());
}

TEST(LocationQueries, NameRadiusRule)
{
    // The rows fit a rule where dy weighs double: with radius 2, dx 2 passes and so does dy 1, but
    // 1 and 1 give 1 + 4, more than 4. Offsets are 64 bits wide because 1 << 32 cut to 32 bits
    // would become 0 and pass. A radius of -1 still accepts the centre.
    const struct {
        int64_t dx, dy;
        int32_t radius;
        bool within;
    } cases[] = {
        {2, 0, 2, true},
        {0, 1, 2, true},
        {1, 1, 2, false},
        {0, 0, 0, true},
        {-2, 0, 2, true},
        {0, -2, 3, false},
        {40000, 0, 50000, true},  // squares beyond 32 bits
        {0, 30000, 50000, false},
        {INT_MIN, INT_MIN, INT_MAX, false},
        {-(int64_t{1} << 32), 0, INT_MAX, false},
        {0, int64_t{1} << 32, INT_MAX, false},
        {INT_MAX, 0, INT_MAX, true},
        {0, 0, -1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWithinNameRadius(c.dx, c.dy, c.radius), c.within) << c.dx << "," << c.dy << " r" << c.radius;

    // Units of the subtype only, in unit-list order, appended to what out holds.
    MapCluster cluster;
    // Seen from (10, 10), a is two columns away and b one row away, both just inside radius 2,
    // while c is off by one of each and falls outside. So dx is the column difference and dy the
    // row difference.
    cluster.units.assign({Make<Unit>("a", 10, 12, "worker"), Make<Unit>("b", 11, 10, "worker"),
                          Make<Unit>("c", 11, 11, "worker"), Make<Unit>("d", 10, 10, "soldier"), yasper::ptr<Unit>()});
    AvArray<yasper::ptr<CoreItem>> out;
    out.push_back(Make<DifferentItem>("old"));
    FindUnitsByNameInRadius(cluster, "worker", NCell(10, 10), 2, &out);
    EXPECT_EQ(Uids(out), (std::vector<std::string>{"old", "a", "b"}));
}

TEST(LocationQueries, BuildingClearsOnlySmallVisibleItemsOfItsCell)
{
    auto footprint = [](int32_t width, int32_t height) {
        yasper::ptr<NVariant> variant(new NVariant());
        variant->tiles = yasper::ptr<ItemTiles>(new ItemTiles());
        variant->tiles->rect.width = width;
        variant->tiles->rect.height = height;
        return variant;
    };
    MapCluster cluster;
    // Puts the item on row 4, column 6 and returns the same object the cluster now holds, so a
    // field changed after the call is changed in the cluster too.
    auto add = [&cluster](const yasper::ptr<CoreItem>& item) {
        item->row = 4;
        item->col = 6;
        cluster.mapItems.push_back(item);
        return item;
    };
    add(Make<DifferentItem>("plain"));
    add(Make<Building>("building"));
    add(Make<DifferentItem>("invisible"))->invisible = true;
    add(Make<DifferentItem>("removed"))->removed = true;
    // The value 4 spares an item but 5 does not, although both have that bit set, so the rule
    // compares the whole value and is not a bit test.
    add(Make<DifferentItem>("flags4"))->kindFlags = 4;
    add(Make<DifferentItem>("flags5"))->kindFlags = 5;
    // An item with a real footprint stays. The next two have one side of zero, 3 by 0 and 0 by 2,
    // and are cleared like items without a variant.
    add(Make<DifferentItem>("onecell"))->variant = footprint(1, 1);
    add(Make<DifferentItem>("flat"))->variant = footprint(3, 0);
    add(Make<DifferentItem>("thin"))->variant = footprint(0, 2);
    add(Make<Unit>("unit"));
    add(Make<DifferentItem>("othercell"))->row = 5;
    add(Make<DifferentItem>("othercol"))->col = 4;
    cluster.mapItems.push_back(yasper::ptr<CoreItem>());

    EXPECT_EQ(Uids(CollectItemsClearedFromCell(cluster, NCell(4, 6))),
              (std::vector<std::string>{"plain", "flags5", "flat", "thin", "unit"}));
    // The same numbers swapped find nothing, which would catch a mix-up of row and column.
    EXPECT_TRUE(CollectItemsClearedFromCell(cluster, NCell(6, 4)).empty());
}

TEST(LocationQueries, UnitMovesBetweenLocationLists)
{
    MapCluster from;
    MapCluster to;
    const yasper::ptr<Unit> unit = Make<Unit>("5");
    const yasper::ptr<Unit> other = Make<Unit>("6");
    const yasper::ptr<CoreItem> tree = Make<DifferentItem>("7");
    const yasper::ptr<CoreItem> rock = Make<DifferentItem>("8");
    for (const yasper::ptr<CoreItem>& item :
         {yasper::ptr<CoreItem>(unit), yasper::ptr<CoreItem>(other), tree, yasper::ptr<CoreItem>(unit), rock})
        from.AddItem(item);
    // The unit stands twice in both lists, so taking it out must remove each copy and not stop at
    // the first. The items 5, 6, 7, 5, 8 end as 8, 6, 7, whichever copy goes first.
    from.units.assign({unit, other, unit});

    TakeUnitOutOfCluster(from, unit);
    // Each removal moves the last entry into the freed place.
    EXPECT_EQ(Uids(from.items), (std::vector<std::string>{"8", "6", "7"}));
    ASSERT_EQ(from.units.size(), 1u);
    EXPECT_EQ(from.units[0], other);
    yasper::ptr<CoreItem> indexed;
    EXPECT_FALSE(from.byUid.TryGet("5", &indexed));
    EXPECT_TRUE(from.byUid.TryGet("6", &indexed));

    // The uid changes before the unit enters the new cluster, because the index there must file it
    // under the new key.
    unit->uid = "1000001";
    PutUnitIntoCluster(to, unit);
    EXPECT_EQ(Uids(to.items), std::vector<std::string>{"1000001"});
    ASSERT_EQ(to.units.size(), 1u);
    ASSERT_TRUE(to.byUid.TryGet("1000001", &indexed));
    EXPECT_EQ(indexed, yasper::ptr<CoreItem>(unit));
}

}  // namespace
