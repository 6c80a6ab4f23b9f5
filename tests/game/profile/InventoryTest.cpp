// The quest-item inventory and its notices, the building settings' initial state, and byte-exact round
// trips of the small records through the serializer.

#include "game/profile/Inventory.h"
#include "game/profile/BuildingInfo.h"
#include "game/profile/LetterItem.h"
#include "game/profile/LevelStat.h"

#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

using namespace Sexy;
using profiletest::FakeHost;
using Log = std::vector<std::string>;

namespace {

// Drives the inventory through adding, removing, changing and clearing items, and checks its
// slots, counts and the messages each step sends. Items are described by string maps, and Drain
// hands over the messages gathered since its last call, so a test drains once after its setup to
// leave only those of the step under test. The host is made before the inventory in each of these
// tests. The remaining tests check the building flags after InitState against a table, and write
// records, read them into blank ones and write them again to compare the bytes.
InventoryItem::Params Item(const char* name, const char* count = nullptr)
{
    InventoryItem::Params params;
    // A null name leaves the key out of the map, which is how the tests make a nameless item.
    // Without "count" an add is worth one.
    if (name) params["name"] = name;
    params["image"] = "IMG";
    params["frame"] = "3";
    if (count) params["count"] = count;
    return params;
}

TEST(InventoryTest, NewInventoryHasFourNullSlots)
{
    FakeHost host;
    Inventory inventory;
    EXPECT_EQ(inventory.items.Count(), 4);
    EXPECT_FALSE(inventory.HasAnyItem());
    EXPECT_FALSE(inventory.GetItem(4).IsValid());
    EXPECT_FALSE(inventory.GetItem(-1).IsValid());
    EXPECT_EQ(host.manager->GetMsgSystemCount(), 2);
}

TEST(InventoryTest, AddingTheSameItemTwiceCountsItWithoutANewNotice)
{
    FakeHost host;
    Inventory inventory;
    inventory.AddItem(Item("key"));
    EXPECT_EQ(host.Drain(),
              (Log{"global:inventory_add_qitem,key param2=0 slot=0", "global:inventory_new", "global:tasks_refresh"}));
    // The name is found in slot 0 and its count goes from 1 to 2, so "inventory_new" is not sent
    // again.
    inventory.AddItem(Item("key"));
    EXPECT_EQ(host.Drain(), (Log{"global:inventory_add_qitem,key param2=0 slot=0", "global:tasks_refresh"}));
    EXPECT_EQ(inventory.GetItemCount("key"), 2);
    EXPECT_EQ(inventory.GetItem(0)->frame, 3);
    // The count arrives as text and is added to the stock: 2 + 5 = 7.
    inventory.AddItem(Item("key", "5"));
    EXPECT_EQ(inventory.GetItemCount("key"), 7);
}

TEST(InventoryTest, FifthItemAppendsASlot)
{
    FakeHost host;
    Inventory inventory;
    for (const char* name : {"a", "b", "c", "d"}) inventory.AddItem(Item(name));
    host.Drain();
    inventory.AddItem(Item("e"));
    EXPECT_EQ(inventory.items.Count(), 5);
    EXPECT_EQ(inventory.GetItem(4)->name, "e");
    EXPECT_EQ(host.Drain(),
              (Log{"global:inventory_add_qitem,e param2=4 slot=4", "global:inventory_new", "global:tasks_refresh"}));

    // The ordinal counts the non-null slots before the item.
    inventory.RemoveItem("b", 1);
    host.Drain();
    // Slot 1 is null now, so a, c and d stand before e: the ordinal is 3 while the slot stays 4.
    // As e is already held, its count rises and the free slot is not used.
    inventory.AddItem(Item("e"));
    EXPECT_EQ(host.Drain(), (Log{"global:inventory_add_qitem,e param2=3 slot=4", "global:tasks_refresh"}));
}

TEST(InventoryTest, RemoveAndChange)
{
    FakeHost host;
    Inventory inventory;
    inventory.AddItem(Item("key", "2"));
    inventory.AddItem(Item("map"));
    host.Drain();

    inventory.RemoveItem("key", 1);
    EXPECT_EQ(inventory.GetItemCount("key"), 1);
    EXPECT_EQ(host.Drain(), (Log{"board:inventory_remove_qitem", "global:inventory_remove", "global:tasks_refresh"}));
    // Taking the last one nulls the slot, but the list keeps its four slots, so "map" stays in
    // slot 1.
    inventory.RemoveItem("key", 1);
    EXPECT_FALSE(inventory.GetItem(0).IsValid());
    EXPECT_EQ(inventory.items.Count(), 4);
    inventory.RemoveItem("nothing", 1);
    host.Drain();

    // A new item takes the first free slot, here 0, ahead of "map".
    inventory.AddItem(Item("gem"));
    EXPECT_EQ(inventory.GetItem(0)->name, "gem");
    EXPECT_EQ(inventory.GetNonEmptyCount(), 2);
    host.Drain();

    inventory.ChangeItem("map", Item("chart"));
    EXPECT_EQ(inventory.GetItem(1)->name, "chart");
    EXPECT_EQ(inventory.GetItem(1)->count, 1);
    EXPECT_EQ(host.Drain(), (Log{"global:tasks_refresh", "global:inventory_change,1"}));
    // A replacement without a name empties the slot, and no "inventory_change" follows.
    inventory.ChangeItem("chart", Item(nullptr));
    EXPECT_FALSE(inventory.GetItem(1).IsValid());
    EXPECT_EQ(host.Drain(), (Log{"global:tasks_refresh"}));
}

TEST(InventoryTest, ItemWithoutANameTakesASlotButCountsAsFree)
{
    FakeHost host;
    Inventory inventory;
    inventory.AddItem(Item(nullptr));
    EXPECT_TRUE(inventory.HasAnyItem());
    EXPECT_EQ(inventory.GetNonEmptyCount(), 0);
    // The nameless item makes slot 0 non-null, yet the slot still counts as free, so "key"
    // replaces it there instead of going to slot 1.
    inventory.AddItem(Item("key"));
    EXPECT_EQ(inventory.GetItem(0)->name, "key");
    inventory.Clear();
    EXPECT_EQ(inventory.items.Count(), 4);
    EXPECT_FALSE(inventory.HasAnyItem());
}

TEST(BuildingInfoTest, InitStateTable)
{
    struct Case {
        bool canBuild;
        const char* maxVariant;
        bool open;
    };
    // A building stays closed only when it cannot be built and its highest variant is "level_1";
    // the second and third cases change one of the two and open it.
    const Case cases[] = {
        {false, "level_1", false}, {false, "level_2", true}, {true, "level_1", true}, {false, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxVariant);
        BuildingInfo info;
        info.can_build = c.canBuild;
        info.max_variant = c.maxVariant;
        // These start away from their reset values, so that the checks below prove InitState
        // clears them.
        info.placed = true;
        info.placedCount = 4;
        info.skip_suspend = true;
        info.InitState();
        EXPECT_EQ(info.unlocked, c.open);
        EXPECT_EQ(info.is_visible, c.open);
        EXPECT_FALSE(info.placed);
        EXPECT_EQ(info.placedCount, 0);
        EXPECT_FALSE(info.skip_suspend);
    }
}

// Writes the record's body, reads it into a blank one and writes that again.
template <class T>
std::pair<AvArray<unsigned char>, AvArray<unsigned char>> RoundTrip(T& record, T& blank)
{
    SerializeContainer out;
    record.Serialize(&out);
    SerializeContainer in;
    // A container writes unless told otherwise, so the reading side has to switch both flags
    // before Serialize.
    in.SetWriting(false);
    in.SetReading(true);
    in.GetBuffer() = out.GetBuffer();
    blank.Serialize(&in);
    // Bytes left over would mean that reading and writing disagree on the record's layout.
    EXPECT_EQ(in.GetBytesLeft(), 0);
    SerializeContainer again;
    blank.Serialize(&again);
    return {out.GetBuffer(), again.GetBuffer()};
}

TEST(RecordRoundTripTest, RecordsReadBackByteForByte)
{
    BuildingInfo building;
    building.name = "mill";
    building.nameHash = 0xDEADBEEF;
    building.max_variant = "level_3";
    building.is_buildable = true;
    building.priority = 7;
    building.placedCount = 2;
    building.complete_event = "done";
    building.remove_on = "x";
    building.is_visible = true;
    BuildingInfo building2;
    auto b = RoundTrip(building, building2);
    EXPECT_EQ(b.first, b.second);
    EXPECT_EQ(building2.nameHash, 0xDEADBEEFu);
    EXPECT_EQ(building2.priority, 7);

    LevelStat stat(2, 5);
    stat.gems.Add("gem_red");
    stat.gems.Add("gem_blue");
    LevelStat stat2;
    // Reading must replace the list: a gem kept from before would show in both the bytes and the
    // comparison.
    stat2.gems.Add("stale");
    auto s = RoundTrip(stat, stat2);
    EXPECT_EQ(s.first, s.second);
    EXPECT_EQ(stat2.gems, stat.gems);

    LetterItem letter;
    letter.text = "t";
    letter.uid = "u";
    letter.location = 4;
    letter.unread = false;
    letter.is_dlg = true;
    LetterItem letter2;
    auto l = RoundTrip(letter, letter2);
    EXPECT_EQ(l.first, l.second);
    EXPECT_EQ(letter2.location, 4);
    // This flag is not carried by the record: it was set on the source and is still false here.
    // Equal bytes alone could not show that.
    EXPECT_FALSE(letter2.is_dlg);

    InventoryItem item;
    item.Set("key", "a", "b", "IMG", 9);
    item.count = 3;
    InventoryItem item2;
    auto i = RoundTrip(item, item2);
    EXPECT_EQ(i.first, i.second);
    EXPECT_EQ(item2.text2, "b");
    EXPECT_EQ(item2.count, 3);
}

}  // namespace
