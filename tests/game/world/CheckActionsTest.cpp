// Game-action checks with a real script machine: every condition against fakes of the player's progress,
// the quests manager and the board, items and the units manager answering from their scripts; the
// board's drive of the checks on global events (event matching, run once, removal); the dictionary that
// reaches "do_game_action"; and the checks and the board's list through a saved game.

#include "MapFixtures.h"
#include "StubProgress.h"
#include "WorldSaveSupport.h"

#include "game/items/CheckActions.h"
#include "game/items/CheckActionsList.h"
#include "game/items/GameKeys.h"
#include "game/items/IQuestsMgr.h"
#include "game/items/NRes.h"
#include "script/bridge/NVm.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "serialize/SerializePointers.h"

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

using namespace Sexy;
using namespace tinypy;
using namespace worldtest;

namespace {

// Exercises CheckActions from condition tests to event dispatch and saving, without loading a real
// level. A small compiled script supplies the item and units classes, and Scene ties instances of
// them to a fake board, fake progress and fake quests. Most tests change that state, parse
// conditions or game actions from XML, then either ask CheckActions directly or send an event
// through the board's list. What ran is read back from the log text that do_game_action builds in
// the owner's script object. The machine must be initialised and the module imported before a
// Scene is built, because its constructor creates script objects.
const char* const kScript = "class Item:\n"
                            "    def __init__(self):\n"
                            "        self.log = ''\n"
                            "        self.active = 0\n"
                            "        self.complete = 0\n"
                            "        self.workers = 0\n"
                            "    def is_active(self):\n"
                            "        return self.active\n"
                            "    def is_action_complete(self):\n"
                            "        return self.complete\n"
                            "    def Get_workers_count(self):\n"
                            "        return self.workers\n"
                            "    def do_game_action(self, act, ts):\n"
                            "        self.log = self.log + act['type'] + '|' + act['txt_param1'] + '|' + "
                            "act['txt_param2'] + '|' + act['txt_param3'] + '|' + str(act['int_param1']) + '|' + "
                            "str(act['int_param2']) + '|' + str(act['is_offscreen']) + '|' + str(ts) + '|' + "
                            "str(len(act)) + ';'\n"
                            "class Units:\n"
                            "    def Get_free_real_units_count(self, location):\n"
                            "        return 10 * location + 3\n";

// The player's progress: level values, stock, inventory, timer ratios and relax mode as the test sets them.
class FakeProgress : public StubProgress {
public:
    // The stock exists from the start, so a test can call SetValue on it without creating it
    // first.
    FakeProgress() : stock(new NRes()) {}
    // Tests for the name before indexing, because operator[] on a std::map would insert an entry.
    // An unset value therefore reads as 0 and leaves the map unchanged.
    int GetLevelValue(const AvString& name) override { return values.count(name) ? values[name] : 0; }
    void SetLevelValue(const AvString& name, int value) override { values[name] = value; }
    void AddLevelValue(const AvString& name, int delta) override { values[name] += delta; }
    yasper::ptr<NRes> GetStock() override { return stock; }
    float GetTimeLeftRatio() override { return timeLeft; }
    float GetTimeElapsedRatio() override { return timeElapsed; }
    bool IsRelaxMode() override { return relax; }
    // Derived from the count, so an entry with a count of 0 is the same as having no entry.
    bool HasInventoryItem(const AvString& name) override { return GetInventoryItemCount(name) > 0; }
    int GetInventoryItemCount(const AvString& name) override { return inventory.count(name) ? inventory[name] : 0; }

    yasper::ptr<NRes> stock;
    std::map<std::string, int> values;
    std::map<std::string, int> inventory;
    // Both timers are fractions of 1, not percentages: 0.25 is compared with i1="25".
    float timeLeft = 0;
    float timeElapsed = 0;
    bool relax = false;
};

// Quests by (name, location); records the locations asked.
class FakeQuests : public IQuestsMgr {
public:
    // The location is recorded before the lookup, so a question about an unknown quest is logged
    // too. The same name in two locations counts as two different quests.
    bool IsQuestStarted(const AvString& name, int32_t location) override
    {
        asked.push_back(location);
        return started.count({name, location}) > 0;
    }
    bool IsQuestComplete(const AvString& name, int32_t location) override
    {
        asked.push_back(location);
        return complete.count({name, location}) > 0;
    }
    // Looks across all locations and takes none, so it leaves the asked list alone.
    bool HasStartedQuests() override { return !started.empty(); }

    std::set<std::pair<std::string, int32_t>> started;
    std::set<std::pair<std::string, int32_t>> complete;
    std::vector<int32_t> asked;
};

// A board of two locations with a scripted owner ("1"), a scripted item "2" and an item "3" without a
// script object in location 1, and a scripted item "9" in location 0; the quests and units managers.
struct Scene {
    // The second location is entered in otherClusters before items are added to it. Units and
    // items get the machine through SetNVm before Init hands them their script instance. The owner
    // comes before the checks because these point back to it; that back pointer is a plain one,
    // while the owner holds the checks through a counted pointer.
    Scene(NVm& vm, tp_obj module) : mVm(vm), mModule(module), second(new MapCluster(false))
    {
        board.Build(Rows(4, "2222"));
        board.otherClusters[1] = second;
        board.quests = &quests;
        board.unitsMgr = yasper::ptr<NVmItem>(new NVmItem());
        board.unitsMgr->SetNVm(&vm);
        board.unitsMgr->Init(New("Units"));
        owner = Add(1, 1, true);
        scripted = Add(2, 1, true);
        plain = Add(3, 1, false);
        remote = Add(9, 0, true);
        checks = yasper::ptr<CheckActions>(new CheckActions());
        checks->enabled = true;
        checks->owner = owner.get();
        owner->checkActions = checks;
    }

    // Fetches the class from the imported module and calls it with an empty argument list, which
    // runs its __init__. Each call gives a separate instance, so items do not share a log or
    // flags.
    tp_obj New(const char* className)
    {
        const tp_obj cls = tp_get(mVm.GetMachine(), mModule, tp_make_string(className));
        return tp_call(mVm.GetMachine(), cls, tp_make_list(mVm.GetMachine()));
    }

    // Places an item on the board at a fixed cell. Without a script the item still has its vmItem,
    // but that is given neither a machine nor an instance, which is the "no script object" case of
    // the tables.
    yasper::ptr<Building> Add(int32_t uid, int32_t location, bool withScript)
    {
        yasper::ptr<Building> item(new Building());
        item->SetBoard(&board);
        item->uid = std::to_string(uid);
        item->locationIndex = location;
        item->SetCell(1, 1);
        if (withScript) {
            item->vmItem->SetNVm(&mVm);
            item->vmItem->Init(New("Item"));
        }
        (location == 0 ? board.cluster : second)->AddItem(yasper::static_pointer_cast<CoreItem>(item));
        return item;
    }

    // A reference to the fixture's machine, which must outlive the scene. Scenes are locals of the
    // test bodies, so they are gone before the fixture is destroyed.
    NVm& mVm;
    tp_obj mModule;
    FakeBoard board;
    yasper::ptr<MapCluster> second;
    FakeProgress progress;
    FakeQuests quests;
    // Kept here so that tests can change an item's state and compare its address with lookup
    // results.
    yasper::ptr<Building> owner, scripted, plain, remote;
    yasper::ptr<CheckActions> checks;
};

// Parses one element and lets a new record read itself from it. A parse error fails the test but
// does not stop it, and the text is printed to identify the bad literal. The document is local, so
// the record must not be expected to refer to it afterwards.
template <class Record>
yasper::ptr<Record> FromXml(const char* xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    yasper::ptr<Record> record(new Record());
    record->ReadXml(doc.first_child());
    return record;
}

// Gives each test a new machine with the script imported under a fixed module name, so script
// state cannot pass from one test to the next.
class CheckActionsScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The machine has to be initialised first, since the import below runs inside it.
        vm.Init();
        mCode = ScriptCompiler::Compile(kScript, "checks_test.py", false);
        module =
            tp_import_cstr(vm.GetMachine(), nullptr, "checks_test", mCode.data(), static_cast<int32_t>(mCode.size()));
    }

    NVm vm;
    tp_obj module{};
    // Holds the compiled code as a member, so the bytes passed to the import stay alive throughout
    // the test body.
    std::string mCode;
};

// Tries each code with a left value below, equal to and above the right one. The right value is
// -5, so signed comparison matters: -6 must count as less and 4 as greater. The codes 7 and -1 lie
// outside the known range on either side and must give false for all three pairs.
TEST(CheckActions, CompareByOpCoversTheSixCodesAndRefusesTheRest)
{
    struct Case {
        int32_t op;
        bool below, equal, above;
    };
    const Case cases[] = {
        {NGCondition::kEqual, false, true, false},
        {NGCondition::kNotEqual, true, false, true},
        {NGCondition::kGreater, false, false, true},
        {NGCondition::kLess, true, false, false},
        {NGCondition::kGreaterOrEqual, false, true, true},
        {NGCondition::kLessOrEqual, true, true, false},
        {NGCondition::kNever, false, false, false},
        {7, false, false, false},
        {-1, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareByOp(c.op, -6, -5), c.below) << c.op;
        EXPECT_EQ(CompareByOp(c.op, -5, -5), c.equal) << c.op;
        EXPECT_EQ(CompareByOp(c.op, 4, -5), c.above) << c.op;
    }
}

// Builds a new scene for each row, applies the row's change, parses its condition and compares the
// answer of TestCondition. Rows are independent of each other, so they can be added or reordered
// freely.
TEST_F(CheckActionsScript, EveryConditionAgainstTheGameState)
{
    using Arrange = std::function<void(Scene&)>;
    // Rows without preparation still need a callable, because the loop calls arrange for every row
    // and an empty std::function would throw.
    const Arrange none = [](Scene&) {};
    struct Case {
        const char* cond;
        Arrange arrange;
        bool expected;
    };
    // These helpers return lambdas that run later, inside the loop, so they capture their
    // arguments by value. Capturing by reference would leave them pointing at parameters that no
    // longer exist.
    const auto gold = [](int amount) { return [amount](Scene& s) { s.progress.stock->SetValue("gold", amount); }; };
    // Writes a member of item "2"'s script object, so rows using it must name t1="2". Setting
    // "active", "complete" or "workers" changes what the matching script method returns.
    const auto member = [](const char* name, float value) {
        return [name, value](Scene& s) { s.scripted->vmItem->SetFloat(name, value); };
    };
    const auto levelValue = [](const char* name, int value) {
        return [name, value](Scene& s) { s.progress.values[name] = value; };
    };
    // The quest name is fixed to "q"; the rows for quests use the same t1 and vary only the
    // location and the switch.
    const auto started = [](int32_t location) {
        return [location](Scene& s) { s.quests.started.insert({"q", location}); };
    };
    const auto complete = [](int32_t location) {
        return [location](Scene& s) { s.quests.complete.insert({"q", location}); };
    };
    // Only the flag is set and the item stays in its cluster, so these rows show that a removed
    // item counts as absent even though it can still be reached there.
    const Arrange removed = [](Scene& s) { s.scripted->removed = true; };
    // Items start out fogged, as the has_access row for item "3" shows, so both fog flags are
    // cleared to give access.
    const Arrange visible = [](Scene& s) {
        s.scripted->inFog = false;
        s.scripted->partlyInFog = false;
    };
    // The current variant and the visited one have different names, so in_variant and
    // was_in_variant cannot pass by reading each other's data. Visited variants are keyed by the
    // hash of their name, not by the text.
    const Arrange variant = [](Scene& s) {
        s.scripted->variant = yasper::ptr<NVariant>(new NVariant());
        s.scripted->variant->name = "level_2";
        s.scripted->visitedVariants[GameKeys::HashOfText("built")] = true;
    };
    // For switched conditions, i1="1" asks for the fact and i1="0" for its opposite. A missing
    // item often makes both false, as in the "active" row for "8", while has_item with i1="0" is
    // true for it. Time rows sit at the rounding edge: 0.495 is 49.5 percent and becomes 50, which
    // reaches 50, but 0.494 becomes 49 and does not. For time_left, 0.249 becomes 25 and equals
    // 25, while 0.244 becomes 24 and is less.
    const Case cases[] = {
        // Compared values; an op above 5 is false whatever the value.
        {R"(<cond id="resource_count" op=">" t1="gold" i1="100"/>)", gold(101), true},
        {R"(<cond id="resource_count" op=">" t1="gold" i1="100"/>)", gold(100), false},
        {R"(<cond id="resource_count" op="!" t1="gold" i1="100"/>)", gold(101), false},
        {R"(<cond id="resource_count" op="&lt;=" t1="wood" i1="0"/>)", none, true},
        {R"(<cond id="effectiveness_value" op="=" t1="2" i1="5"/>)", member("current_effectiveness", 5), true},
        {R"(<cond id="effectiveness_value" op="=" t1="2" i1="5"/>)", none, false},
        {R"(<cond id="effectiveness_value" op="!=" t1="3" i1="5"/>)", none, false},  // no script object
        {R"(<cond id="effectiveness_value" op="!=" t1="8" i1="5"/>)", none, false},  // no item
        {R"(<cond id="is_global_variable" op="=" t1="flag" i1="3"/>)", levelValue("flag", 3), true},
        {R"(<cond id="is_global_variable" op="=" t1="flag" i1="0"/>)", none, true},
        {R"(<cond id="is_global_variable" op="!=" t1="flag" i1="0"/>)", none, false},
        {R"(<cond id="has_inventory" op=">=" t1="key" i1="2"/>)", [](Scene& s) { s.progress.inventory["key"] = 2; },
         true},
        {R"(<cond id="has_inventory" op=">" t1="key" i1="0"/>)", none, false},
        {R"(<cond id="units_count" op="=" i1="13"/>)", none, true},  // the owner's location 1 asked
        {R"(<cond id="units_count" op="=" i1="0"/>)", [](Scene& s) { s.board.unitsMgr = yasper::ptr<NVmItem>(); },
         true},
        // Quests: i2 switches; a negative location is the owner's.
        {R"(<cond id="quest_started" t1="q" i1="-1" i2="1"/>)", started(1), true},
        {R"(<cond id="quest_started" t1="q" i1="0" i2="1"/>)", started(1), false},
        {R"(<cond id="quest_started" t1="q" i1="1" i2="0"/>)", none, true},
        {R"(<cond id="quest_completed" t1="q" i1="2" i2="1"/>)", complete(2), true},
        {R"(<cond id="quest_completed" t1="q" i1="2" i2="0"/>)", complete(2), false},
        {R"(<cond id="has_started_quests" i1="1"/>)", started(0), true},
        {R"(<cond id="has_started_quests" i1="0"/>)", none, true},
        {R"(<cond id="has_started_quests" i1="1"/>)", [](Scene& s) { s.board.quests = nullptr; }, false},
        // Facts of items, switched by i1.
        {R"(<cond id="onscreen" t1="2" i1="1"/>)", none, true},
        {R"(<cond id="onscreen" t1="2" i1="1"/>)", member("is_offscreen", 1), false},
        {R"(<cond id="onscreen" t1="2" i1="0"/>)", member("is_offscreen", 1), true},
        {R"(<cond id="onscreen" t1="3" i1="0"/>)", none, false},  // no script object
        {R"(<cond id="activated" t1="2" i1="1"/>)", none, true},
        {R"(<cond id="activated" t1="2" i1="0"/>)", member("is_deactivated", 1), true},
        {R"(<cond id="active" t1="2" i1="1"/>)", member("active", 1), true},
        {R"(<cond id="active" t1="2" i1="1"/>)", none, false},
        {R"(<cond id="active" t1="8" i1="0"/>)", none, false},  // no item
        {R"(<cond id="has_access" t1="2" i1="1"/>)", visible, true},
        {R"(<cond id="has_access" t1="3" i1="0"/>)", none, true},  // fogged; no script needed
        {R"(<cond id="has_access" t1="8" i1="0"/>)", none, false},
        {R"(<cond id="was_in_variant" t1="2" t2="built" i1="1"/>)", variant, true},
        {R"(<cond id="was_in_variant" t1="2" t2="ruin" i1="0"/>)", variant, true},
        {R"(<cond id="was_in_variant" t1="8" t2="ruin" i1="0"/>)", variant, false},
        {R"(<cond id="in_variant" t1="2" t2="level_2" i1="1"/>)", variant, true},
        {R"(<cond id="in_variant" t1="2" t2="level_2" i1="0"/>)", variant, false},
        {R"(<cond id="in_variant" t1="2" t2="" i1="1"/>)", none, false},  // no variant yet
        {R"(<cond id="has_item" t1="2" i1="1"/>)", none, true},
        {R"(<cond id="has_item" t1="2" i1="1"/>)", removed, false},
        {R"(<cond id="has_item" t1="2" i1="0"/>)", removed, true},
        {R"(<cond id="has_item" t1="8" i1="0"/>)", none, true},
        {R"(<cond id="has_item" t1="9:0" i1="1"/>)", none, true},
        {R"(<cond id="has_item" t1="9" i1="1"/>)", none, false},   // not in the owner's location
        {R"(<cond id="has_item" t1="9:5" i1="0"/>)", none, true},  // a location the board does not have
        {R"(<cond id="has_item" t1=":1" i1="1"/>)", none, true},   // the owner
        {R"(<cond id="no_item_or_action_complete" t1="8"/>)", none, true},
        {R"(<cond id="no_item_or_action_complete" t1="2"/>)", removed, true},
        {R"(<cond id="no_item_or_action_complete" t1="2"/>)", none, false},
        {R"(<cond id="no_item_or_action_complete" t1="2"/>)", member("complete", 1), true},
        {R"(<cond id="no_item_or_action_complete" t1="3"/>)", none, false},
        {R"(<cond id="building_has_workers" t1="2" i1="1"/>)", member("workers", 3), true},
        {R"(<cond id="building_has_workers" t1="2" i1="1"/>)", none, false},
        {R"(<cond id="building_has_workers" t1="2" i1="0"/>)", member("workers", -1), true},
        {R"(<cond id="building_has_workers" t1="3" i1="0"/>)", none, false},
        // Level values above 0, relax mode and the board's location, switched by i1.
        {R"(<cond id="m_global_missions_complete" i1="1"/>)", levelValue("main_tasks_complete", 1), true},
        {R"(<cond id="m_global_missions_complete" i1="0"/>)", none, true},
        {R"(<cond id="m_territory_explored" i1="1"/>)", levelValue("territory_complete", 2), true},
        {R"(<cond id="m_territory_explored" i1="1"/>)", levelValue("territory_complete", -2), false},
        {R"(<cond id="m_gold_gathered" i1="0"/>)", levelValue("gold_ship_complete", 1), false},
        {R"(<cond id="m_survived_saved" i1="1"/>)", levelValue("survived_complete", 1), true},
        {R"(<cond id="is_relax_mode" i1="1"/>)", [](Scene& s) { s.progress.relax = true; }, true},
        {R"(<cond id="is_relax_mode" i1="0"/>)", [](Scene& s) { s.progress.relax = true; }, false},
        {R"(<cond id="is_sublevel" i1="2"/>)", [](Scene& s) { s.board.currentLocation = 2; }, true},
        {R"(<cond id="is_sublevel" i1="1"/>)", [](Scene& s) { s.board.currentLocation = 2; }, false},
        {R"(<cond id="is_sublevel" i1="2"/>)",
         [](Scene& s) {
             // The location matches i1 here, so the expected false can come only from the level
             // switch in progress.
             s.board.currentLocation = 2;
             s.board.switchingLevels = true;
         },
         false},
        // Level time as a percentage rounded half up; time_elapsed ignores op.
        {R"(<cond id="time_elapsed" op="=" i1="50"/>)", [](Scene& s) { s.progress.timeElapsed = 0.495f; }, true},
        {R"(<cond id="time_elapsed" op="!" i1="50"/>)", [](Scene& s) { s.progress.timeElapsed = 0.7f; }, true},
        {R"(<cond id="time_elapsed" i1="50"/>)", [](Scene& s) { s.progress.timeElapsed = 0.494f; }, false},
        {R"(<cond id="time_left" op="=" i1="25"/>)", [](Scene& s) { s.progress.timeLeft = 0.249f; }, true},
        {R"(<cond id="time_left" op="&lt;" i1="25"/>)", [](Scene& s) { s.progress.timeLeft = 0.244f; }, true},
        {R"(<cond id="time_left" op="!" i1="25"/>)", [](Scene& s) { s.progress.timeLeft = 0.25f; }, false},
        // An identifier that names no test.
        {R"(<cond id="resource_counts" op="=" i1="0"/>)", none, false},
    };
    // The condition text is attached to each expectation, because a failing row cannot be told
    // from the line number alone.
    for (const Case& c : cases) {
        Scene scene(vm, module);
        c.arrange(scene);
        const yasper::ptr<NGCondition> condition = FromXml<NGCondition>(c.cond);
        EXPECT_EQ(scene.checks->TestCondition(*condition), c.expected) << c.cond;
    }

    // A code above 5 that no comparison text gives.
    Scene scene(vm, module);
    // The stock equals i1, so the condition without an op holds first. That shows the later false
    // result comes from the changed code and not from the amount.
    scene.progress.stock->SetValue("gold", 5);
    const yasper::ptr<NGCondition> condition = FromXml<NGCondition>(R"(<cond id="resource_count" t1="gold" i1="5"/>)");
    EXPECT_TRUE(scene.checks->TestCondition(*condition));
    condition->op = 7;
    EXPECT_FALSE(scene.checks->TestCondition(*condition));
}

// Uses conditions that do not depend on the owner's script for their data and would otherwise
// hold: item "8" is absent as asked, and the other two compare 0 with 0. A false result therefore
// comes from the owner check alone.
TEST_F(CheckActionsScript, WithoutTheOwnersScriptObjectEveryConditionIsFalse)
{
    Scene scene(vm, module);
    scene.checks->owner = scene.plain.get();
    for (const char* cond : {R"(<cond id="has_item" t1="8" i1="0"/>)", R"(<cond id="is_global_variable" i1="0"/>)",
                             R"(<cond id="resource_count" op=">=" t1="gold" i1="0"/>)"}) {
        EXPECT_FALSE(scene.checks->TestCondition(*FromXml<NGCondition>(cond))) << cond;
    }
}

// A negative location is replaced by the owner's and written back into the condition, so testing
// changes the record. Both -1 and -3 become 1.
TEST_F(CheckActionsScript, QuestConditionsKeepTheOwnersLocation)
{
    Scene scene(vm, module);
    scene.quests.started.insert({"q", 1});
    const yasper::ptr<NGCondition> started =
        FromXml<NGCondition>(R"(<cond id="quest_started" t1="q" i1="-1" i2="1"/>)");
    EXPECT_TRUE(scene.checks->TestCondition(*started));
    EXPECT_EQ(started->i1, 1);
    const yasper::ptr<NGCondition> done = FromXml<NGCondition>(R"(<cond id="quest_completed" t1="q" i1="-3" i2="0"/>)");
    EXPECT_TRUE(scene.checks->TestCondition(*done));
    EXPECT_EQ(done->i1, 1);
    // One question per condition, each already with the resolved location; a lookup with -1 or -3
    // would show up here.
    EXPECT_EQ(scene.quests.asked, (std::vector<int32_t>{1, 1}));
}

// An empty uid gives the owner whatever the location, even 7, which the board lacks. Otherwise the
// uid is searched in the one location asked, and -1 stands for the owner's.
TEST_F(CheckActionsScript, FindItemByUid)
{
    Scene scene(vm, module);
    CheckActions& checks = *scene.checks;
    EXPECT_EQ(checks.FindItemByUid("", 7), scene.owner.get());
    EXPECT_EQ(checks.FindItemByUid("2", -1), scene.scripted.get());  // the owner's location
    EXPECT_EQ(checks.FindItemByUid("9", 0), scene.remote.get());
    EXPECT_EQ(checks.FindItemByUid("9", -1), nullptr);
    EXPECT_EQ(checks.FindItemByUid("2", 0), nullptr);
    EXPECT_EQ(checks.FindItemByUid("9", 4), nullptr);
    // Asking for an unknown location must not create it, as indexing a map with operator[] would.
    EXPECT_EQ(scene.board.otherClusters.count(4), 0u);
}

// Four ways to meet the event "gate_built": "a" names it in t1 of "_another_event", "b" has it as
// its second event, "c" adds a condition on gold, and "d" has no events and so cannot match. Other
// tests pick entries by index, so the order must be kept.
const char* const kGateActions[] = {
    R"(<gaction name="a"><events><ev id="_another_event" t1="gate_built"/></events>
       <actions><act id="open" t1="x" t2="y" t3="z" i1="-4" i2="0x10" oa="1" ts="3"/></actions></gaction>)",
    R"(<gaction name="b"><events><ev id="tick"/><ev id="gate_built"/></events>
       <actions><act id="second"/><act id="third" ts="1"/></actions></gaction>)",
    R"(<gaction name="c"><events><ev id="gate_built"/></events>
       <conditions><cond id="resource_count" op="&gt;=" t1="gold" i1="10"/></conditions>
       <actions><act id="paid"/></actions></gaction>)",
    R"(<gaction name="d"><actions><act id="never"/></actions></gaction>)",
};

// Follows one set of actions through several events. The log shows what ran and in which order,
// and the joined names show which actions are still waiting.
TEST_F(CheckActionsScript, TheBoardDrivesMatchingActionsOnceAndDropsThem)
{
    Scene scene(vm, module);
    for (const char* xml : kGateActions) scene.checks->actions.Add(FromXml<NGameAction>(xml));
    // Puts the checks on the board's list; from here on they are reached through OnGlobalEvent
    // rather than called directly.
    scene.checks->Register();
    ASSERT_EQ(scene.board.checksList.GetEntries().Count(), 1);
    CheckActionsList& list = scene.board.checksList;
    const auto log = [&scene]() { return scene.owner->vmItem->GetString("log"); };
    const auto names = [&scene]() {
        std::string out;
        for (const yasper::ptr<NGameAction>& action : scene.checks->actions) out += action->name;
        return out;
    };

    // A shorter name, a longer name and the t1 of an act, which is not an event, must all leave
    // everything untouched: event names are compared whole.
    for (const char* event : {"gate", "gate_built_2", "x"}) list.OnGlobalEvent(event);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(names(), "abcd");

    list.OnGlobalEvent("gate_built");
    // Each entry lists type, three texts, two integers, the offscreen flag, the time and the
    // dictionary size. For "open", i2="0x10" arrives as 16 and ts="3" as 3000, so seconds become
    // milliseconds. The time is a separate argument, which leaves 7 keys in the dictionary. "b"
    // runs both of its acts in order.
    EXPECT_EQ(log(), "open|x|y|z|-4|16|1|3000|7;second||||0|0|0|0|7;third||||0|0|0|1000|7;");
    EXPECT_EQ(names(), "cd") << "the actions that ran are dropped; the one whose condition failed waits";

    // Exactly the required amount, so "c" passes its >= condition from now on. The "tick" that
    // follows still runs nothing, because the only action listening for it was "b", already
    // dropped.
    scene.progress.stock->SetValue("gold", 10);
    list.OnGlobalEvent("tick");
    EXPECT_EQ(names(), "cd");
    list.OnGlobalEvent("gate_built");
    // The repeated event must add nothing to the log, as "c" left the list after its first run.
    list.OnGlobalEvent("gate_built");
    EXPECT_EQ(log(), "open|x|y|z|-4|16|1|3000|7;second||||0|0|0|0|7;third||||0|0|0|1000|7;paid||||0|0|0|0|7;");
    EXPECT_EQ(names(), "d");
}

// Separates two states: disabled checks ignore the event and keep the action for later, while
// enabled checks whose owner has no script object use the action up without running its acts.
TEST_F(CheckActionsScript, DisabledChecksAndOwnersWithoutScripts)
{
    Scene scene(vm, module);
    // The test keeps its own counted pointer, so done can still be read after the action has been
    // dropped from the list. "b" suits this test because it has no conditions, which would be
    // false without the owner's script object.
    const yasper::ptr<NGameAction> action = FromXml<NGameAction>(kGateActions[1]);
    scene.checks->actions.Add(action);
    scene.board.RegisterChecks(scene.checks.get());
    scene.checks->enabled = false;
    EXPECT_FALSE(scene.checks->FindEvent("tick", action).IsValid());
    scene.board.checksList.OnGlobalEvent("tick");
    EXPECT_EQ(scene.checks->actions.Count(), 1);
    EXPECT_FALSE(action->done);

    // Without the owner's script object the actions are skipped, and the game action still counts as run.
    scene.checks->enabled = true;
    // Replaces the vmItem by a null pointer, which goes further than the plain item, whose vmItem
    // exists but has no instance.
    scene.owner->vmItem = yasper::ptr<NVmItem>();
    EXPECT_EQ(scene.checks->FindEvent("tick", action).get(), action.get());
    scene.board.checksList.OnGlobalEvent("tick");
    EXPECT_TRUE(action->done);
    EXPECT_EQ(scene.checks->actions.Count(), 0);
}

// Registers checks for two owners and removes one of them; the sweep must drop that entry and keep
// the other.
TEST_F(CheckActionsScript, TheBoardsSweepDropsTheChecksOfRemovedItems)
{
    Scene scene(vm, module);
    // A local object can be registered because the list holds plain pointers and does not own its
    // entries. Whatever is registered must therefore stay alive while it is listed.
    CheckActions other;
    other.owner = scene.scripted.get();
    scene.board.RegisterChecks(scene.checks.get());
    scene.board.RegisterChecks(&other);
    scene.scripted->removed = true;
    scene.board.checksList.DropRemovedOwners();
    ASSERT_EQ(scene.board.checksList.GetEntries().Count(), 1);
    EXPECT_EQ(scene.board.checksList.GetEntries()[0], scene.checks.get());
}

// Checks that pointers keep their identity through a save, not just that values return. No script
// machine is needed, since nothing is run.
TEST(CheckActions, SavedWithTheirActionsAndTheBoardsList)
{
    const yasper::ptr<NGameAction> shared = FromXml<NGameAction>(kGateActions[2]);
    yasper::ptr<CheckActions> first(new CheckActions());
    yasper::ptr<CheckActions> second(new CheckActions());
    first->enabled = true;
    first->actions.Add(FromXml<NGameAction>(kGateActions[0]));
    first->actions.Add(shared);
    // Set on one action, to show that the flag is saved with the action.
    first->actions[0]->done = true;
    second->actions.Add(shared);
    CheckActionsList list;
    // Listed in the opposite order to the one in which the checks are saved, so a list rebuilt in
    // saving order would fail the last two expectations.
    list.Add(second.get());
    list.Add(first.get());

    const auto bytes = worldtest::SaveGame([&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &first);
        SerializeSharedPtr(&main, &second);
        list.Serialize(&main);
    });
    yasper::ptr<CheckActions> readFirst;
    yasper::ptr<CheckActions> readSecond;
    CheckActionsList readList;
    // Reads in the same order as the writing: both checks first, then the list that refers to
    // them.
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &readFirst);
        SerializeSharedPtr(&main, &readSecond);
        readList.Serialize(&main);
    });
    ASSERT_TRUE(readFirst.IsValid() && readSecond.IsValid());
    EXPECT_TRUE(readFirst->enabled);
    EXPECT_FALSE(readSecond->enabled);
    // No owner was set before saving, and the loaded checks have none either.
    EXPECT_EQ(readFirst->owner, nullptr);
    ASSERT_EQ(readFirst->actions.Count(), 2);
    ASSERT_EQ(readSecond->actions.Count(), 1);
    EXPECT_TRUE(readFirst->actions[0]->done);
    // The time is saved already converted, so the 3 of the XML must come back as 3000 and not be
    // multiplied again.
    EXPECT_EQ(readFirst->actions[0]->actions[0]->ts, 3000);
    EXPECT_EQ(readFirst->actions[1]->name, "c");
    EXPECT_EQ(readFirst->actions[1]->conditions[0]->i1, 10);
    EXPECT_EQ(readFirst->actions[1].get(), readSecond->actions[0].get()) << "a shared game action is stored once";
    ASSERT_EQ(readList.GetEntries().Count(), 2);
    // The entries must be the loaded objects themselves, so the comparison is by address.
    EXPECT_EQ(readList.GetEntries()[0], readSecond.get());
    EXPECT_EQ(readList.GetEntries()[1], readFirst.get());
}

}  // namespace
