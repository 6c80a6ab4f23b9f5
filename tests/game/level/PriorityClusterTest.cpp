/*
 * Fills build-priority clusters from short item lists and checks what they answer about placing,
 * shop offers and repairs, and how suspensions, repairs and announcements change those answers.
 * Fill adds the items, completes the cluster and registers it with a fake owner, which passes
 * events on to the registered clusters and records what they request. The clusters of one test
 * share the player's level info: counts and repairs written through one are restored when a later
 * one is completed, so the order of fills matters. The exception and the shop switch live in the
 * owner, so a test can change them between two questions without filling again.
 */
#include "game/level/PriorityCluster.h"

#include "core/SuperFastHash.h"
#include "game/profile/UserLevelInfo.h"
#include "serialize/SavedGameRoundTrip.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Sexy::AvString;
using Sexy::BuildingInfo;
using Sexy::PriorityCluster;

// Hashes the characters without the terminating zero, as the reader's entries are hashed, so that
// a name and its nameHash agree.
uint32_t Hash(const std::string& name)
{
    return Sexy::SuperFastHash(name.data(), static_cast<int32_t>(name.size()));
}

// The buildings manager's side: an exception, the shop switch, the walks over its clusters, and
// recorded refreshes, blinks and script answers.
class FakeOwner : public Sexy::IPriorityClusterOwner {
public:
    // Goes through SetException so that the name and its hash agree from the start.
    FakeOwner() { SetException(""); }
    // The name and the hash change together, because a cluster may ask the owner for either one.
    void SetException(const std::string& name)
    {
        exception = name;
        exceptionHash = Hash(name);
    }
    const AvString& GetExceptionName() const override { return exception; }
    uint32_t GetExceptionHash() const override { return exceptionHash; }
    bool IsShopDisabled() const override { return shopDisabled; }
    // Reaches the registered clusters of every location, including the one that raised the event,
    // and counts one refresh for the whole walk however many entries changed.
    void SuspendByEvent(const AvString& event) override
    {
        for (PriorityCluster* cluster : clusters) cluster->SuspendQueuedByEvent(event);
        RequestRefresh();
    }
    void UnsuspendByEvent(const AvString& event) override
    {
        for (PriorityCluster* cluster : clusters) cluster->UnsuspendQueuedByEvent(event);
    }
    void RequestRefresh() override { ++refreshes; }
    void BlinkBuildButton(int32_t count) override { blinks.push_back(count); }
    // Notes each question as "location:name", for example "4:farm", so a test can check which
    // entries were asked about and in what order.
    bool HasAccessibleBuilding(int32_t location, const AvString& name) override
    {
        asked.push_back(std::to_string(location) + ":" + name.c_str());
        return accessible.count(name.c_str()) != 0;
    }
    // A null pointer stands for a building whose template is missing.
    yasper::ptr<Sexy::DlgBuildingInfo> MakeDlgBuildingInfo(const AvString& name) override
    {
        if (!templates.count(name.c_str())) return yasper::ptr<Sexy::DlgBuildingInfo>();
        yasper::ptr<Sexy::DlgBuildingInfo> item(new Sexy::DlgBuildingInfo());
        item->name = name;
        return item;
    }
    bool IsAffordable(const AvString& name) override { return affordable.count(name.c_str()) != 0; }

    AvString exception;
    uint32_t exceptionHash = 0;
    bool shopDisabled = false;
    // Not owned: the fixture keeps the clusters alive, and a test clears this list when the event
    // walks should no longer reach them.
    std::vector<PriorityCluster*> clusters;
    int refreshes = 0;
    std::vector<int32_t> blinks;
    std::vector<std::string> asked;
    std::set<std::string> accessible;
    std::set<std::string> templates;
    std::set<std::string> affordable;
};

// One settings item: name, priority, can_build, max_variant and the optional attributes.
struct Item {
    // A name alone gives a building that is permitted and buildable but not queued, since the
    // default priority of -1 is not positive.
    Item(std::string itemName, int32_t itemPriority = -1, bool itemCanBuild = true,
         std::string itemMaxVariant = "level_1", bool itemBuildable = true, std::string itemCompleteEvent = "",
         std::string itemRemoveOn = "", bool itemSkip = false)
        : name(std::move(itemName)),
          priority(itemPriority),
          canBuild(itemCanBuild),
          maxVariant(std::move(itemMaxVariant)),
          buildable(itemBuildable),
          completeEvent(std::move(itemCompleteEvent)),
          removeOn(std::move(itemRemoveOn)),
          skip(itemSkip)
    {}
    std::string name;
    int32_t priority;
    bool canBuild;
    std::string maxVariant;
    bool buildable;
    std::string completeEvent;
    std::string removeOn;
    bool skip;
};

Sexy::IPriorityCluster::BuildingInfoFields Fields(const Item& item)
{
    Sexy::IPriorityCluster::BuildingInfoFields fields;
    fields.name = item.name;
    fields.nameHash = Hash(item.name);
    fields.max_variant = item.maxVariant;
    fields.is_buildable = item.buildable;
    fields.can_build = item.canBuild;
    fields.priority = item.priority;
    fields.complete_event = item.completeEvent;
    fields.remove_on = item.removeOn;
    fields.skip_suspend = item.skip;
    return fields;
}

// The four answers of the rules for one name.
struct Case {
    const char* name;
    // IsBuildable answers for placing, CanBuildPriority for the shop's offer and CanBeRepaired for
    // repairs. CanBuild follows the entry's own permission, but an open queue also holds it back
    // for entries behind the head.
    bool buildable, canBuild, canBuildPriority, canBeRepaired;
};

void ExpectAnswers(PriorityCluster& cluster, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        EXPECT_EQ(cluster.IsBuildable(c.name), c.buildable) << c.name;
        EXPECT_EQ(cluster.CanBuild(c.name), c.canBuild) << c.name;
        EXPECT_EQ(cluster.CanBuildPriority(c.name), c.canBuildPriority) << c.name;
        EXPECT_EQ(cluster.CanBeRepaired(c.name), c.canBeRepaired) << c.name;
    }
}

// A player's level info of its own for each test, and clusters filled as the settings reader does.
class PriorityClusterTest : public ::testing::Test {
protected:
    // Has to exist before Fill, because completing a cluster reads the level info and suspending
    // or repairing writes to it.
    PriorityClusterTest() { info = Sexy::UserLevelInfo::Create(); }
    ~PriorityClusterTest() override { Sexy::UserLevelInfo::ReleaseInstance(); }

    // Does what the settings reader does for one location, whose number is the key. The returned
    // reference stays valid when later fills grow the vector, because the vector holds pointers
    // and the clusters themselves do not move.
    PriorityCluster& Fill(const std::vector<Item>& items, int32_t key = 0)
    {
        clusters.emplace_back(new PriorityCluster(&owner, key));
        PriorityCluster& cluster = *clusters.back();
        owner.clusters.push_back(&cluster);
        for (const Item& item : items) cluster.AddBuildingInfo(Fields(item));
        // Called after the last item: it leaves the queue ordered and restores repairs and counts
        // from the level info, which needs the entries to be there.
        cluster.Complete();
        return cluster;
    }
    static std::vector<std::string> QueueNames(const PriorityCluster& cluster)
    {
        std::vector<std::string> names;
        for (const auto& entry : cluster.GetQueue()) names.push_back(entry->name.c_str());
        return names;
    }

    // Declared before the clusters, which keep its address, so it is destroyed after them.
    FakeOwner owner;
    yasper::ptr<Sexy::UserLevelInfo> info;
    std::vector<std::unique_ptr<PriorityCluster>> clusters;
};

TEST_F(PriorityClusterTest, TheQueueHoldsPositivePrioritiesAscendingAndKeepsFileOrderAmongEquals)
{
    PriorityCluster& cluster = Fill({{"mill", 2}, {"farm", 1}, {"barn", 1}, {"hut", -1}, {"shed", 0}, {"well", 2}});
    EXPECT_EQ(QueueNames(cluster), (std::vector<std::string>{"farm", "barn", "mill", "well"}));
    EXPECT_EQ(cluster.GetEntries().size(), 6u);
    // The entry list and the queue share one record per building, so a change made through one is
    // seen through the other.
    EXPECT_EQ(cluster.GetInfo("farm").GetRawPointer(), cluster.GetQueue()[0].GetRawPointer());
    EXPECT_FALSE(cluster.GetInfo("tower"));
    EXPECT_EQ(std::string(cluster.GetMaxVariant("farm").c_str()), "level_1");
    EXPECT_TRUE(cluster.GetMaxVariant("tower").empty());
}

// The free branch: nothing queued, each entry's own flags decide.
TEST_F(PriorityClusterTest, WithoutAQueueEachEntryDecidesAndUndeclaredNamesMayBeBuiltButNotPlaced)
{
    // No priority is positive, so the queue stays empty. "mill" and "tower" both have can_build
    // clear and differ only in their highest variant, which is what separates their IsBuildable
    // answers.
    PriorityCluster& cluster = Fill({{"farm"},
                                     {"mill", -1, false, "level_1"},
                                     {"tower", -1, false, "level_3"},
                                     {"statue", -1, true, "level_1", false}});
    const std::vector<Case> cases = {
        {"farm", true, true, true, true},
        {"mill", false, false, false, true},  // locked: can_build clear, highest variant the first
        {"tower", true, false, true, true},   // usable through its higher variants, own permission clear
        {"statue", true, true, false, true},  // usable, though never offered in the shop
        {"ghost", false, true, true, true},   // undeclared
    };
    ExpectAnswers(cluster, cases);
    EXPECT_TRUE(cluster.HasBuildableNow());
    EXPECT_TRUE(cluster.GetCanBuildNow());

    // A disabled shop lets only the exception through.
    owner.shopDisabled = true;
    owner.SetException("farm");
    EXPECT_TRUE(cluster.CanBuildPriority("farm"));
    EXPECT_FALSE(cluster.CanBuildPriority("tower"));
    // The undeclared name was offered while the shop was open; being undeclared does not get it
    // past the switch.
    EXPECT_FALSE(cluster.CanBuildPriority("ghost"));
}

// The queue branch: the head and the exception only.
TEST_F(PriorityClusterTest, WithAnOpenQueueOnlyTheHeadAndTheExceptionPass)
{
    // "farm" is the head with priority 1 and "mill" waits behind it. "well" and "statue" are
    // declared without a place in the queue, so an open queue blocks them unless one is the
    // exception.
    PriorityCluster& cluster =
        Fill({{"farm", 1, false, "level_2"}, {"mill", 2}, {"well"}, {"statue", -1, true, "level_1", false}});
    owner.SetException("well");
    const std::vector<Case> cases = {
        {"farm", true, false, true, true},  // the head; its own can_build is clear
        {"mill", false, false, false, false},   {"well", true, true, true, true},  // the exception
        {"statue", false, false, false, false}, {"ghost", false, false, false, true},
    };
    ExpectAnswers(cluster, cases);
    EXPECT_TRUE(cluster.HasBuildableNow());

    // An exception the cluster does not declare changes nothing.
    owner.SetException("tower");
    EXPECT_FALSE(cluster.IsBuildable("tower"));
    EXPECT_TRUE(cluster.CanBeRepaired("tower")) << "undeclared";
}

TEST_F(PriorityClusterTest, AnAccessibleHeadBlocksEverythingButTheException)
{
    PriorityCluster& cluster = Fill({{"farm", 1}, {"mill", 2}, {"well"}}, 4);
    owner.accessible = {"farm"};
    // Asks the owner about the queued names in queue order. "well" is not queued, so it is not
    // asked about.
    cluster.CheckAccessible();
    EXPECT_EQ(owner.asked, (std::vector<std::string>{"4:farm", "4:mill"}));
    // GetCanBuildNow returns a stored answer, so it is brought up to date after accessibility
    // changes, and again below after the exception changes.
    cluster.UpdateCanBuildNow();
    EXPECT_FALSE(cluster.GetCanBuildNow());
    EXPECT_FALSE(cluster.HasBuildableNow());
    for (const char* name : {"farm", "mill", "well"}) {
        EXPECT_FALSE(cluster.IsBuildable(name)) << name;
        EXPECT_FALSE(cluster.CanBuildPriority(name)) << name;
    }

    owner.SetException("well");
    cluster.UpdateCanBuildNow();
    EXPECT_TRUE(cluster.GetCanBuildNow());
    EXPECT_TRUE(cluster.HasBuildableNow());
    EXPECT_TRUE(cluster.IsBuildable("well"));
    EXPECT_TRUE(cluster.CanBuildPriority("well"));
    // The exception opens the way for itself alone; the accessible head still blocks the queue.
    EXPECT_FALSE(cluster.IsBuildable("farm"));
}

TEST_F(PriorityClusterTest, AForeignSkipEntryBlocksRepairsButNotPlacing)
{
    // "Foreign" means that the skip entry is not the current exception. Here the exception is
    // "well", so "tower" is passed over and "farm" becomes the head in spite of its priority of 2.
    PriorityCluster& cluster = Fill({{"tower", 1, true, "level_1", true, "", "", true}, {"farm", 2}, {"well"}});
    owner.SetException("well");
    EXPECT_TRUE(cluster.HasOpenEntry());
    EXPECT_TRUE(cluster.IsBuildable("farm")) << "the head passes over the skip entry";
    EXPECT_FALSE(cluster.IsBuildable("tower"));
    // Even the head cannot be repaired: the skip entry is passed over when a head is sought, but
    // still counts as active for repairs.
    EXPECT_FALSE(cluster.CanBeRepaired("farm"));
    EXPECT_FALSE(cluster.CanBeRepaired("tower"));
    EXPECT_TRUE(cluster.CanBeRepaired("well"));

    // The skip entry of the exception itself is open, and is the head.
    owner.SetException("tower");
    EXPECT_TRUE(cluster.IsBuildable("tower"));
    EXPECT_FALSE(cluster.IsBuildable("farm"));
    EXPECT_TRUE(cluster.CanBeRepaired("tower"));
    EXPECT_FALSE(cluster.CanBeRepaired("farm"));

    // A queue of a foreign skip entry alone is not open but still active: repairs stay blocked.
    owner.SetException("");
    PriorityCluster& lone = Fill({{"tower", 1, true, "level_1", true, "", "", true}, {"farm"}}, 1);
    // Placing and repairing look at different things. With no open entry, placing falls back to
    // each entry's own flags, so "farm" passes; repairs are held back as long as an active entry
    // remains.
    EXPECT_FALSE(lone.HasOpenEntry());
    EXPECT_TRUE(lone.HasActiveEntries());
    EXPECT_FALSE(lone.CanBeRepaired("farm"));
    EXPECT_TRUE(lone.IsBuildable("farm"));
}

TEST_F(PriorityClusterTest, SuspendingCountsOnceAndIsMirroredInTheLevelInfo)
{
    // "farm" completes with the event that also removes it: the event walk counts it, the name does not
    // count it again. "barn" in another location waits for the same event.
    PriorityCluster& cluster = Fill({{"farm", 1, true, "level_1", true, "farm_done", "farm_done"}, {"mill", 2}});
    PriorityCluster& other = Fill({{"barn", 1, true, "level_1", true, "", "farm_done"}}, 1);
    // The complete event "farm_done" goes into suspendedNames, and the owner's walk then raises
    // each queued entry whose remove_on matches: "farm" and "barn" go from 0 to 1, and their level
    // counters follow.
    cluster.SuspendEntry("farm");
    EXPECT_EQ(cluster.GetInfo("farm")->placedCount, 1);
    EXPECT_EQ(other.GetInfo("barn")->placedCount, 1);
    EXPECT_EQ(info->suspendedNames.size(), 1u);
    EXPECT_EQ(info->levelCounters["farm"], 1);
    EXPECT_EQ(info->levelCounters["barn"], 1);
    EXPECT_EQ(owner.refreshes, 1);
    EXPECT_TRUE(cluster.IsBuildable("mill")) << "the suspended head is passed over";
    EXPECT_FALSE(other.HasOpenEntry());

    // The event is walked again, so the count goes from 1 to 2, while the list of stored events
    // keeps its single copy.
    cluster.SuspendEntry("farm");
    EXPECT_EQ(info->suspendedNames.size(), 1u) << "no duplicate event";
    EXPECT_EQ(cluster.GetInfo("farm")->placedCount, 2);

    // Two calls undo the two suspensions, 2 to 1 to 0, and the event leaves the stored list.
    cluster.UnsuspendEntry("farm");
    cluster.UnsuspendEntry("farm");
    EXPECT_EQ(cluster.GetInfo("farm")->placedCount, 0);
    EXPECT_TRUE(info->suspendedNames.empty());
    EXPECT_EQ(info->levelCounters["barn"], 0);

    // A name without a complete event counts by itself; unsuspending at 0 stays at 0.
    cluster.SuspendEntry("mill");
    EXPECT_EQ(cluster.GetInfo("mill")->placedCount, 1);
    // Two refreshes came from the walks for "farm" and the third from "mill", which has no event
    // to walk and so requests its own.
    EXPECT_EQ(owner.refreshes, 3);
    cluster.UnsuspendEntry("mill");
    cluster.UnsuspendEntry("mill");
    EXPECT_EQ(cluster.GetInfo("mill")->placedCount, 0);
    EXPECT_EQ(owner.refreshes, 3) << "unsuspending requests no refresh";

    // Unsuspending by an event never suspended has no floor: the entry stays suspended at -1.
    owner.UnsuspendByEvent("farm_done");
    EXPECT_EQ(other.GetInfo("barn")->placedCount, -1);
    // An entry is open only at a count of exactly 0, so -1 closes it just as 1 does.
    EXPECT_FALSE(other.HasOpenEntry());
    EXPECT_EQ(info->levelCounters["barn"], -1);

    // An undeclared name is ignored, and no refresh is requested for it.
    cluster.SuspendEntry("ghost");
    EXPECT_EQ(owner.refreshes, 3);
}

TEST_F(PriorityClusterTest, ARepairBelowTheHighestVariantLeavesTheQueueButKeepsItsPermission)
{
    PriorityCluster& cluster =
        Fill({{"farm", 1, false, "level_3"}, {"mill", 2, true}, {"statue", 3, true, "level_1", false}});
    // The result tells whether the name is declared and buildable, not whether the highest variant
    // was reached. "level_2" is below "level_3", so "farm" gives up its place in the queue, which
    // lets "mill" move up, but can_build stays clear.
    EXPECT_TRUE(cluster.ApplyRepaired("farm", "level_2"));
    EXPECT_EQ(QueueNames(cluster), (std::vector<std::string>{"mill", "statue"}));
    EXPECT_FALSE(cluster.GetInfo("farm")->can_build);
    EXPECT_TRUE(cluster.GetInfo("farm")->is_visible);
    EXPECT_EQ(std::string(info->buildingRecords["farm"].c_str()), "level_2");
    EXPECT_TRUE(cluster.IsBuildable("mill"));

    // Reaching the highest variant grants the permission, even though the entry left the queue
    // with the earlier repair.
    EXPECT_TRUE(cluster.ApplyRepaired("farm", "level_3"));
    EXPECT_TRUE(cluster.GetInfo("farm")->can_build);
    EXPECT_FALSE(cluster.ApplyRepaired("statue", "level_1")) << "not buildable";
    EXPECT_FALSE(cluster.ApplyRepaired("ghost", "level_1"));
    EXPECT_EQ(QueueNames(cluster), (std::vector<std::string>{"mill", "statue"}));
    EXPECT_EQ(std::string(info->buildingRecords["ghost"].c_str()), "level_1") << "every repair is recorded";
}

TEST_F(PriorityClusterTest, AnnouncingANameTwiceBlinksOnce)
{
    // "statue" is not buildable: announcing it marks the name as new without blinking the button.
    PriorityCluster& cluster = Fill({{"farm", -1, false, "level_1"}, {"statue", -1, true, "level_1", false}});
    cluster.AnnounceNew("farm");
    cluster.AnnounceNew("farm");
    cluster.AnnounceNew("statue");
    // The list holds the argument of each blink call, so a single 3 is one call, made for the
    // first announcement of "farm".
    EXPECT_EQ(owner.blinks, (std::vector<int32_t>{3}));
    EXPECT_TRUE(cluster.IsNewName("farm"));
    EXPECT_TRUE(cluster.IsNewName("statue"));
    cluster.ForgetNewName("farm");
    EXPECT_FALSE(cluster.IsNewName("farm"));

    // The head is announced when it becomes buildable now and is not yet visible.
    PriorityCluster& queued = Fill({{"mill", 1, true, "level_2"}}, 1);
    // Cleared by hand after the fill, so that the next update finds a buildable head that has not
    // been shown yet.
    queued.GetInfo("mill")->is_visible = false;
    queued.UpdateCanBuildNow();
    queued.UpdateCanBuildNow();
    EXPECT_TRUE(queued.GetInfo("mill")->is_visible);
    // The two updates add one blink between them: once the head is visible it is not announced
    // again.
    EXPECT_EQ(owner.blinks, (std::vector<int32_t>{3, 3}));
}

TEST_F(PriorityClusterTest, CompleteRestoresRepairsAndSuspensionsFromTheLevelInfo)
{
    const std::vector<Item> items = {
        {"farm", 1, false, "level_2"}, {"mill", 2, true, "level_1", true, "mill_done", "mill_done"}, {"barn", 3}};
    {
        PriorityCluster& first = Fill(items);
        first.ApplyRepaired("farm", "level_2");
        first.SuspendEntry("mill");
        first.SuspendEntry("barn");
        // Suspended twice, so that the restored value shows a count and not just a suspended
        // state.
        first.SuspendEntry("barn");
        // The owner forgets the first cluster, though the fixture still holds it. From here on,
        // only the level info carries the repairs and counts over to the second one.
        owner.clusters.clear();
    }
    // The location is read again from its settings.
    PriorityCluster& again = Fill(items);
    EXPECT_TRUE(again.IsReady());
    // The record "level_2" equals farm's highest variant, so completing repeats the full repair:
    // "farm" leaves the queue and gains its permission.
    EXPECT_EQ(QueueNames(again), (std::vector<std::string>{"mill", "barn"}));
    EXPECT_TRUE(again.GetInfo("farm")->can_build);
    // Both the stored event and the stored counter stand for the same suspension. Adding them up
    // would give 2.
    EXPECT_EQ(again.GetInfo("mill")->placedCount, 1) << "the stored count replaces the event walk's";
    EXPECT_EQ(again.GetInfo("barn")->placedCount, 2);
    // Both entries left in the queue are suspended, with counts of 1 and 2, so neither can be the
    // head.
    EXPECT_FALSE(again.HasOpenEntry());
    EXPECT_EQ(info->buildingRecords.size(), 1u);
}

TEST_F(PriorityClusterTest, UnlockInheritListAndAffordability)
{
    PriorityCluster& main =
        Fill({{"farm", 1, true}, {"mill", -1, false, "level_1"}, {"statue", -1, false, "level_1", false}, {"tower"}});
    // Empties the queue and opens the buildable entries, "mill" among them although its can_build
    // was clear; "statue" is left out as not buildable. It has to run before InheritFrom, which
    // passes on what is unlocked at that moment.
    main.UnlockAll();
    EXPECT_TRUE(main.GetQueue().empty());
    EXPECT_TRUE(main.GetInfo("mill")->can_build);
    EXPECT_TRUE(main.GetInfo("mill")->unlocked);
    EXPECT_TRUE(main.GetInfo("mill")->is_visible);
    EXPECT_FALSE(main.GetInfo("statue")->unlocked);

    // A sublevel takes over what the main location unlocked, for what it declares as buildable; it
    // gains no entries.
    PriorityCluster& sub = Fill({{"mill", -1, false, "level_1"}, {"tower", -1, false, "level_1", false}}, 1);
    sub.InheritFrom(&main);
    EXPECT_TRUE(sub.GetInfo("mill")->can_build);
    EXPECT_TRUE(sub.GetInfo("mill")->unlocked);
    EXPECT_FALSE(sub.GetInfo("tower")->can_build) << "not buildable in the sublevel";
    EXPECT_FALSE(sub.HasInfo("farm"));

    // The build list leaves out entries whose template is missing.
    owner.templates = {"farm", "statue"};
    // Announced before the list is built, because the item's is_new is filled in from the names
    // that are new at that time.
    main.AnnounceNew("farm");
    Sexy::AvArray<yasper::ptr<Sexy::DlgBuildingInfo>> list;
    main.BuildDialogList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::string(list[0]->name.c_str()), "farm");
    EXPECT_TRUE(list[0]->can_build);
    EXPECT_TRUE(list[0]->is_new);

    EXPECT_FALSE(main.HasAffordable());
    owner.affordable = {"statue"};
    EXPECT_FALSE(main.HasAffordable()) << "not buildable";
    // "mill" has no template here; affordability does not depend on one.
    owner.affordable = {"mill"};
    EXPECT_TRUE(main.HasAffordable());
}

TEST_F(PriorityClusterTest, ASavedClusterSharesEachRecordBetweenItsLists)
{
    // The file order is farm, mill, well, while the queue runs mill (1), farm (2). The two orders
    // differ so that the checks below can tell the lists apart.
    PriorityCluster& filled = Fill({{"farm", 2}, {"mill", 1}, {"well"}}, 3);
    filled.AnnounceNew("well");
    filled.SuspendEntry("mill");
    // The fixture's unique_ptr owns the filled cluster, so the shared pointer needs a copy of its
    // own to manage.
    yasper::ptr<PriorityCluster> saved(new PriorityCluster(filled));

    const yasper::ptr<PriorityCluster> loaded = savedgametest::RoundTripShared(saved);

    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetKey(), 3);
    EXPECT_TRUE(loaded->IsReady());
    EXPECT_TRUE(loaded->GetCanBuildNow());
    EXPECT_EQ(loaded->GetOwner(), nullptr) << "the manager sets itself as the owner after reading";
    EXPECT_EQ(QueueNames(*loaded), (std::vector<std::string>{"mill", "farm"}));
    EXPECT_EQ(loaded->GetEntries().size(), 3u);
    EXPECT_TRUE(loaded->IsNewName("well"));
    EXPECT_EQ(loaded->GetInfo("mill")->placedCount, 1);
    // One record per building, whichever list reaches it.
    EXPECT_EQ(loaded->GetInfo("mill").GetRawPointer(), loaded->GetQueue()[0].GetRawPointer());
    EXPECT_EQ(loaded->GetInfo("farm").GetRawPointer(), loaded->GetEntries()[0].GetRawPointer());
    // Writes through the queue, whose head is "mill", and reads through the entries, where "mill"
    // is second. Had loading made a record for each list, the count there would still be 1 and
    // suspensions would no longer agree between the lists.
    loaded->GetQueue()[0]->placedCount = 5;
    EXPECT_EQ(loaded->GetEntries()[1]->placedCount, 5);
}

}  // namespace
