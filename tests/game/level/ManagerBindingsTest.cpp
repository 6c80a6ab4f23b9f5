// The managers' script functions on a bootstrapped board with a real level script machine: the common
// functions every manager carries, the units, events and quests managers' own, and "BuildingsMgr_class"
// with its items, build priorities, water, refresh requests and saved clusters.

#include "BoardSupport.h"

#include "../profile/ScriptMachine.h"
#include "core/SuperFastHash.h"
#include "engine/TestFiles.h"
#include "game/draw/DrawTestSupport.h"
#include "game/items/NRes.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/map/LevelsReader.h"
#include "game/map/MapCell.h"
#include "game/world/LevelReaderSupport.h"
#include "script/bridge/TpFields.h"
#include "serialize/SavedGameRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

using Strings = std::vector<std::string>;

// The board tests' script with a buildings manager that answers the manager's questions from globals.
const std::string kManagerScript = std::string(boardtest::kLevelScript) + R"(
BUILDERS = 0
ACCESSIBLE = []
class AskedBuildingsMgr(RecBuildingsMgr):
    def on_msg(self, name, a='', b='', params=None):
        log('on_msg:buildings_mgr:' + name)
    def Remove_item(self, item):
        log('Remove_item:' + item.get('uid'))
    def Is_build_action_possible(self, location, name, with_worker):
        log('Is_build_action_possible:' + str(location) + ':' + name + ':' + str(with_worker))
        return BUILDERS
    def Has_active_building(self, name, location):
        log('Has_active_building:' + name + ':' + str(location))
        return name == 'well'
    def Has_accessible_building(self, location, name, extra):
        log('Has_accessible_building:' + str(location) + ':' + name + ':' + extra)
        return name in ACCESSIBLE
class HomeHouse(House):
    def Invalidate(self):
        pass
    def Get_units_count(self):
        if self.get('uid') in UNITS:
            return UNITS[self.get('uid')]
        return 0
    def Get_vacant_places_count(self):
        if self.get('uid') in VACANT:
            return VACANT[self.get('uid')]
        return 0
UNITS = {}
VACANT = {}
MANAGERS['buildings_mgr'] = AskedBuildingsMgr
def create_building(t, s, handle):
    log('create_building:' + t + ':' + s)
    return HomeHouse(handle)
)";

// Prices are set against the 20 boards that tests put in stock: the well costs 10 and is
// affordable, the farm costs 500 and is not. The farm also needs water, needs no worker, depends
// on two names and has a size padded with spaces. The waterpump shares the subtype "well".
const char* const kTemplates = R"(<root><templates>
  <buildings>
    <template type="building" subtype="well" name="well">
      <variant index="0" name="level_1"><attributes><a status="ready" t="str"/><a door="1;1" t="cell"/></attributes>
        <res_values><r name="normal_needs_1" boards="10"/><r name="repair" boards="3"/></res_values></variant>
    </template>
    <template type="building" subtype="well" name="waterpump">
      <variant index="0" name="level_1"><attributes><a status="ready" t="str"/></attributes></variant>
    </template>
    <template type="building" subtype="farm" name="farm">
      <variant index="0" name="level_1"><attributes><a need_water="1" t="bool"/><a depends_from="well;mill" t="str"/>
        <a need_no_worker="1" t="bool"/><a size=" small " t="str"/></attributes>
        <res_values><r name="normal_needs_1" boards="500"/></res_values></variant>
      <variant index="1" name="level_2"><attributes><a size="big" t="str"/></attributes></variant>
    </template>
    <template type="building" subtype="house" name="hut2">
      <variant index="0" name="level_1"><attributes><a status="ready" t="str"/><a pass_map="0;0;1;1;72"/></attributes></variant>
    </template>
  </buildings>
  <units>
    <template type="unit" subtype="worker" name="worker1"><variant index="0" name="level_1"/></template>
  </units>
  <different>
    <template type="tree" subtype="tree" name="tree"><variant index="0" name="level_1"/></template>
    <template type="different" subtype="bridge" name="bridge"><variant index="0" name="level_1"/></template>
    <template type="decor" subtype="decor" name="statue"><variant index="0" name="level_1"/></template>
    <template type="different" subtype="field" name="farm_field1"><variant index="0" name="v"/></template>
    <template type="different" subtype="field" name="forester_field1"><variant index="0" name="v"/></template>
  </different>
</templates></root>)";

class ManagerBindings : public ::testing::Test {
protected:
    ManagerBindings() : world(kManagerScript)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before LoadFolder reads the file. It creates no directories, so the folder has to exist
        // by now.
        std::ofstream("res/xml/boardtest/templates.xml") << kTemplates;
        world.templates->LoadFolder("boardtest");
        // UserStat is reached through a single shared instance, so a new stock keeps amounts set
        // by one test out of the next.
        UserStat::Instance()->stock = yasper::ptr<NRes>(new NRes());
        world.board->InitScriptPart(world.board);
        // Drops what the script logged during startup, so tests compare only the calls they cause
        // themselves.
        world.TakeLog();
        // Made last because it wraps the machine of the board's script part, which InitScriptPart
        // sets up.
        guard = std::make_unique<profiletest::ScriptMachine>(world.board->GetVm()->GetMachine());
    }

    BuildingsMgr& Buildings() { return *world.board->GetBuildingsMgr(); }

    // Runs the script text (with the module imported as "lb"); the failure's text otherwise.
    void Run(const std::string& text)
    {
        // Tests that need a value in a later Run store it on the module, as in lb.A. A failed
        // ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(guard->Run("import level_board\nlb = level_board\n" + text)) << guard->ExceptionText();
    }
    std::string Fails(const std::string& text)
    {
        // An EXPECT, since gtest's ASSERT cannot be used in a function that returns a value. If
        // the script unexpectedly succeeds, the caller still gets whatever text the machine holds.
        EXPECT_FALSE(guard->Run("import level_board\nlb = level_board\n" + text)) << text;
        return guard->ExceptionText();
    }
    Strings Printed() const { return profiletest::Printed(); }

    // A rule of the "buildings" settings for the location's cluster.
    void Declare(int32_t location, const char* name, int32_t priority, bool buildable = true, bool visible = true)
    {
        IPriorityCluster::BuildingInfoFields fields;
        fields.name = name;
        // The hash covers the characters without the terminating zero, the same way the tests
        // compute the hash of an exception's name.
        fields.nameHash = SuperFastHash(name, static_cast<int32_t>(std::strlen(name)));
        fields.max_variant = "level_1";
        fields.is_buildable = buildable;
        fields.can_build = true;
        fields.priority = priority;
        // The flag works the other way round from the parameter: passing visible as false sets it,
        // and the entry starts hidden until something announces or unlocks it.
        fields.has_is_visible = !visible;
        // The rule goes straight into the location's cluster. Tests that look at the build queue
        // call Complete() on the cluster after the last rule.
        Buildings().GetPriorityCluster(location)->AddBuildingInfo(fields);
    }

    // Counts refresh messages still waiting in the queue. One that an Update has already delivered
    // is no longer there, so the result tells a pending request from a finished one.
    int32_t QueuedRefreshes()
    {
        int32_t count = 0;
        NMsgSystem& msgs = Buildings().GetMsgs();
        for (int i = 0; i < msgs.GetQueueSize(); ++i)
            if (msgs.GetQueued(i)->name == "refresh_next_res") ++count;
        return count;
    }

    // Members are destroyed in reverse order, so the world must stay declared before the guard,
    // which uses the machine of the world's board.
    BoardWorld world;
    std::unique_ptr<profiletest::ScriptMachine> guard;
    enginetest::LogCapture log;
};

TEST_F(ManagerBindings, EveryClassCarriesTheCommonFunctionsAndItsOwn)
{
    Run("for m in [UMgr, BMgr, TMgr, EMgr, QMgr]:\n"
        "    print(m.get('x') == '', m.set('x'), m.GetCurMapIndex(), m.IsSwitchingLevels(), "
        "len(m.GetLocationsIndexes()))\n"
        "print(UMgr.GetStepAsideCell != None, EMgr.AppendLetter != None, QMgr.GetQuestsCount(0), QMgr.GetQuestData(0, "
        "0))\n");
    // The script prints true as 1, so each of the five managers gives the same line: an empty get,
    // a set that returns None, map 0, no level switch and one location.
    Strings expected(5, "1 None 0 0 1");
    // The managers' own functions exist, and a board without quests counts 0 and answers None for
    // quest data.
    expected.push_back("1 1 0 None");
    EXPECT_EQ(Printed(), expected);
    // A function of one manager class called on another manager is refused.
    EXPECT_NE(Fails("BuildingsMgr_class.HasPriorities(UMgr, 0)\n").find("not a buildings manager"), std::string::npos);
}

TEST_F(ManagerBindings, TemplateAttrCases)
{
    // The spec is a template name with an optional variant after a colon. Spaces around the parts
    // are ignored, a third part is ignored, and with no variant the farm answers from level_1. The
    // value is trimmed too, so " small " comes back as "small". An unknown template, variant or
    // attribute gives an empty text, not an error.
    const struct {
        const char* spec;
        const char* attr;
        const char* value;
    } cases[] = {
        {"farm", "size", "small"},
        {" farm : level_2 ", "size", "big"},
        {"farm:level_2:x", "size", "big"},
        {"farm:level_9", "size", ""},
        {"farm", "absent", ""},
        {"nothing", "size", ""},
        {"", "size", ""},
        {"farm", "", ""},
        {"well", "status", "ready"},
    };
    for (const auto& c : cases) {
        // The printed output is shared and keeps growing across runs, so it is emptied before each
        // case.
        profiletest::Printed().clear();
        Run(std::string("print('[' + TMgr.GetTemplateAttr('") + c.spec + "', '" + c.attr + "') + ']')\n");
        // The brackets make an empty answer and any leftover spaces visible in the comparison.
        EXPECT_EQ(Printed(), Strings{std::string("[") + c.value + "]"}) << c.spec << " " << c.attr;
    }
}

TEST_F(ManagerBindings, FindNearestCellWithOneCellNoneOrACellInPlaceOfTheItem)
{
    // A lone candidate is answered with 0 although no cell can be reached, so it does not depend
    // on reachability. Two candidates do, and give -1, as does an empty list.
    Run("w = BMgr.AddItemToMap(0, 'well', '', {'row': 4, 'col': 4}, 1)\n"
        "print(BMgr.FindNearestCell(w, '', [{'row': 9, 'col': 9}]), BMgr.FindNearestCell(w, 'door', []))\n"
        "print(BMgr.FindNearestCell(w, '', [{'row': 1, 'col': 1}, {'row': 2, 'col': 2}]))\n");
    EXPECT_EQ(Printed(), (Strings{"0 -1", "-1"})) << "no cell of a fresh map is reachable";
    // A cell passed where the item belongs raises a script error instead of returning -1.
    EXPECT_NE(Fails("BMgr.FindNearestCell({'row': 1, 'col': 1}, '', [])\n").find("CELL in FindNearestCell function."),
              std::string::npos);
}

TEST_F(ManagerBindings, HomeBuildingsKeepActiveHomesOfTheLocation)
{
    // a: a plain home; b: switched off; c: not a home; d: flagged for removal; e: a home with units and
    // vacant places.
    Run("items = {}\n"
        "col = 2\n"
        "for uid in ['a', 'b', 'c', 'd', 'e']:\n"
        "    it = BMgr.AddItemToMap(0, 'hut2', '', {'row': 3, 'col': col}, 1)\n"
        "    it.is_deactivated = 0\n"
        "    items[uid] = it\n"
        "    col = col + 2\n"
        "items['b'].is_deactivated = 1\n"
        "lb.UNITS[items['e'].get('uid')] = 2\n"
        "lb.VACANT[items['e'].get('uid')] = 1\n"
        "lb.ITEMS = items\n");
    // The list is in order of creation, so indexes 0 to 4 stand for a to e.
    std::vector<yasper::ptr<CoreItem>> made;
    for (const yasper::ptr<CoreItem>& item : world.board->FindCluster(0)->mapItems) made.push_back(item);
    ASSERT_EQ(made.size(), 5u);
    // The home mark is set from here on all but c, which keeps c as the building that is not a
    // home.
    for (size_t i : {0u, 1u, 3u, 4u}) dynamic_cast<Building*>(made[i].get())->isHome = true;
    made[3]->removed = true;
    // Turns a result back into letters. The outer loop runs over the result, so the letters keep
    // the order in which the manager returned the buildings.
    Run("def uids(l):\n"
        "    out = ''\n"
        "    for it in l:\n"
        "        for k in lb.ITEMS:\n"
        "            if lb.ITEMS[k] == it:\n"
        "                out = out + k\n"
        "    return out\n"
        "print(uids(UMgr.GetHomeBuildings(0)), uids(UMgr.GetHomeBuildings(0, 1)), uids(UMgr.GetHomeBuildings(0, 1, "
        "1)))\n"
        "print(len(UMgr.GetHomeBuildings(5)), len(UMgr.GetHomeBuildings(-1)))\n");
    // Without the optional flags a and e remain. Only e has units and vacant places, so it alone
    // is left when the flags narrow the search. A location the board lacks, or a negative one,
    // gives an empty list.
    EXPECT_EQ(Printed(), (Strings{"ae e e", "0 0"}));
}

TEST_F(ManagerBindings, UnitsAreCreatedThroughTheBoardOrRefusedByName)
{
    // No variant is named here, and the unit comes out with level_1.
    Run("u = UMgr.CreateUnit(0, 'worker1')\n"
        "print(u.get('uid') != '', u.get('variant_name'))\n");
    EXPECT_EQ(Printed(), (Strings{"1 level_1"}));
    // This must stop the test on failure, because the next line reads the first unit.
    ASSERT_EQ(world.board->FindCluster(0)->units.size(), 1u);
    EXPECT_EQ(world.board->FindCluster(0)->units[0]->locationIndex, 0);
    // The error quotes the name that could not be found: the template's when that is missing, and
    // the variant's when the template exists but has no such variant.
    const std::string missing = Fails("UMgr.CreateUnit(0, 'ghost', 'level_1')\n");
    EXPECT_NE(missing.find("'ghost'"), std::string::npos) << missing;
    const std::string variant = Fails("UMgr.CreateUnit(0, 'worker1', 'level_9')\n");
    EXPECT_NE(variant.find("'level_9'"), std::string::npos) << variant;
    EXPECT_EQ(world.board->FindCluster(0)->units.size(), 1u) << "nothing made for a refused unit";
}

TEST_F(ManagerBindings, LettersTable)
{
    // The second argument decides how the rest is read. A text is the letter's uid, with an
    // optional location after it. The number 1 makes the letter a dialog with a header and a body,
    // while 0 leaves it plain and ignores what follows. A list as the letter's text is joined, so
    // 'text' and 'TXT_A' become "#text#TXT_A".
    Run("EMgr.AppendLetter('plain')\n"
        "EMgr.AppendLetter('zero', 0, 'ignored', 'ignored')\n"
        "EMgr.AppendLetter(['text', 'TXT_A'], 1, 'head', 'body')\n"
        "EMgr.AppendLetter('named', 'letter_7', 2)\n"
        "EMgr.AppendLetter('named_only', 'letter_8')\n");
    const AvArray<yasper::ptr<LetterItem>>& letters = UserStat::Instance()->letters;
    ASSERT_EQ(letters.size(), 5u);
    const struct {
        const char* text;
        const char* uid;
        int location;
        bool dialog;
        const char* header;
    } expected[] = {
        {"plain", "", 0, false, ""},
        {"zero", "", 0, false, ""},
        {"#text#TXT_A", "", 0, true, "head"},
        {"named", "letter_7", 2, false, ""},
        {"named_only", "letter_8", 0, false, ""},
    };
    for (size_t i = 0; i < letters.size(); ++i) {
        // Letters are filed newest first or last by the stock; find each by its text.
        const LetterItem* found = nullptr;
        // The texts differ in every row, so at most one letter matches and its place in the list
        // does not matter.
        for (const yasper::ptr<LetterItem>& letter : letters)
            if (letter->text == expected[i].text) found = letter.get();
        // Ends the test before the lines below would read through a null pointer.
        ASSERT_NE(found, nullptr) << expected[i].text;
        EXPECT_EQ(found->uid, expected[i].uid) << i;
        EXPECT_EQ(found->location, expected[i].location) << i;
        EXPECT_EQ(found->is_dlg, expected[i].dialog) << i;
        EXPECT_EQ(found->secret_header, expected[i].header) << i;
    }
}

TEST_F(ManagerBindings, QuestsOfALocation)
{
    // A quest is a pair of a name and its attributes. The attributes are held by unique_ptr, so
    // both the attribute and the finished quest have to be moved into place, and neither local is
    // used afterwards.
    MapCluster::Quest quest;
    quest.first = "find_gold";
    std::unique_ptr<NAttr> count(new NAttr());
    count->name = "count";
    count->type = NAttr::kInt;
    count->value = "3";
    quest.second.push_back(std::move(count));
    world.board->FindCluster(0)->quests.push_back(std::move(quest));
    // The script gets the name first and then a dictionary of attributes. An index of -1 gives
    // None and does not count from the end as in Python; index 1 is just past the only quest, and
    // location 9 does not exist.
    Run("print(QMgr.GetQuestsCount(0), QMgr.GetQuestsCount(9))\n"
        "q = QMgr.GetQuestData(0, 0)\n"
        "print(q[0], q[1]['count'], QMgr.GetQuestData(0, -1), QMgr.GetQuestData(0, 1), QMgr.GetQuestData(9, 0))\n");
    EXPECT_EQ(Printed(), (Strings{"1 0", "find_gold 3 None None None"}));
}

TEST_F(ManagerBindings, CreateItemMapsTemplateTypesToItemKinds)
{
    // The template's type picks the class: "tree" and "different" make a DifferentItem, "building"
    // a Building, and "decor" stays a CoreItem. The last three rows are refused, for a missing
    // template, a negative location and a location the board does not have.
    const struct {
        const char* name;
        int32_t location;
        bool made;
        const char* kind;
    } cases[] = {
        {"tree", 0, true, "DifferentItem"},
        {"bridge", 0, true, "DifferentItem"},
        {"well", 0, true, "Building"},
        {"statue", 0, true, "CoreItem"},
        {"ghost", 0, false, ""},
        {"well", -1, false, ""},
        {"well", 7, false, ""},
    };
    // Each case, refused ones included, uses its own column, so a log entry can be traced to its
    // row. Columns run 2, 4, 6, 8 and reach 10 for the ghost and 12 for the negative location.
    int32_t col = 2;
    for (const auto& c : cases) {
        const yasper::ptr<CoreItem> item = Buildings().CreateItem(c.location, c.name, "", NCell(5, col), true);
        col += 2;
        ASSERT_EQ(item.IsValid(), c.made) << c.name;
        if (!c.made) continue;
        // "CoreItem" here means that neither cast matched.
        const std::string kind = dynamic_cast<Building*>(item.get())        ? "Building"
                                 : dynamic_cast<DifferentItem*>(item.get()) ? "DifferentItem"
                                                                            : "CoreItem";
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(item->row, 5);
        EXPECT_EQ(item->locationIndex, c.location);
        EXPECT_TRUE(item->GetVmItem().IsValid()) << "the board made its script object";
    }
    // The position is logged with the column first: column 10, row 5 reads as 10;5.
    EXPECT_NE(log.text().find("ERROR! Unable to create template 'ghost', pos=10;5"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("pos=12;5"), std::string::npos) << "a negative location logs nothing";
    EXPECT_NE(log.text().find("ERROR! Unable to add building building,well"), std::string::npos) << log.text();
}

TEST_F(ManagerBindings, WaterComesFromFreeWaterOrAWorkingWellOfTheLocation)
{
    const yasper::ptr<CoreItem> well = Buildings().CreateItem(0, "well", "", NCell(3, 3), true);
    const yasper::ptr<CoreItem> pump = Buildings().CreateItem(0, "waterpump", "", NCell(3, 9), true);
    // The pump stays out of the fog and on the map during the table, so its status alone decides
    // whether it supplies water.
    pump->partlyInFog = false;
    // Writes the field on the item's script object, which is where the manager looks for the
    // building's status.
    const auto status = [](const yasper::ptr<CoreItem>& item, const char* text) {
        SetField(item->GetVmItem()->GetTP(), item->GetVmItem()->GetObject(), "status", tinypy::tp_make_string(text));
    };
    // Each row isolates one reason. A "normal" well supplies water unless it is fogged or removed,
    // FREE_WATER does so with nothing working, and in the last row the pump does it alone.
    const struct {
        int freeWater;
        const char* wellStatus;
        bool wellFogged, wellRemoved;
        const char* pumpStatus;
        bool water;
    } cases[] = {
        {0, "normal", false, false, "broken", true}, {0, "broken", false, false, "broken", false},
        {1, "broken", false, false, "broken", true}, {0, "normal", true, false, "broken", false},
        {0, "normal", false, true, "broken", false}, {0, "broken", false, false, "normal", true},
    };
    for (const auto& c : cases) {
        world.levelInfo->levelValues["FREE_WATER"] = c.freeWater;
        status(well, c.wellStatus);
        status(pump, c.pumpStatus);
        well->partlyInFog = c.wellFogged;
        well->removed = c.wellRemoved;
        EXPECT_EQ(Buildings().HasWaterSupply(0), c.water) << c.freeWater << c.wellStatus << c.wellFogged;
    }
    // The well is made to work again and free water is switched off, so the refusal below can only
    // come from the unknown location.
    well->removed = false;
    pump->removed = true;
    status(well, "normal");
    world.levelInfo->levelValues["FREE_WATER"] = 0;
    EXPECT_FALSE(Buildings().HasWaterSupply(5)) << "a location the board does not have";
}

TEST_F(ManagerBindings, RefreshIsQueuedOnceUntilTheScriptHadIt)
{
    world.TakeLog();
    Buildings().RequestRefresh();
    Buildings().RequestRefresh();
    // Whichever of these calls ask for a refresh, at most one message may wait at a time.
    Run("BMgr.AddException('farm')\nBMgr.AddException(None)\n");
    EXPECT_EQ(QueuedRefreshes(), 1);
    // Over the two updates the script gets the message once and first, followed by a single
    // on_update.
    Buildings().Update(10);
    Buildings().Update(10);
    EXPECT_EQ(world.TakeLog(), (Strings{"on_msg:buildings_mgr:refresh_next_res", "on_update:buildings_mgr"}));
    Buildings().RequestRefresh();
    EXPECT_EQ(QueuedRefreshes(), 1) << "a new request after the delivery";
}

TEST_F(ManagerBindings, BuildersCheckLetsTheExceptionThroughUnlessStrict)
{
    // The script's yes is enough for any building. When it says no, only the building named as the
    // exception passes, and only if the exception is not strict: farm passes in the second row,
    // fails when strict in the third, and does not help the well in the fourth.
    const struct {
        int scriptSays;
        const char* exception;  // null: none
        bool strict;
        const char* name;
        bool expected;
    } cases[] = {
        {0, nullptr, false, "farm", false}, {0, "farm", false, "farm", true},  {0, "farm", true, "farm", false},
        {0, "farm", false, "well", false},  {1, nullptr, false, "well", true}, {1, "farm", true, "farm", true},
    };
    for (const auto& c : cases) {
        // Every case sets the exception afresh. Passing None clears it, and the strict flag given
        // along with None does not stick, as the check below shows.
        Run("lb.BUILDERS = " + std::to_string(c.scriptSays) + "\n" +
            (c.exception ? std::string("BMgr.AddException('") + c.exception + "', " + (c.strict ? "1" : "0") + ")\n"
                         : std::string("BMgr.AddException(None, 1)\n")));
        EXPECT_EQ(Buildings().IsExceptionStrict(), c.exception && c.strict);
        EXPECT_EQ(Buildings().HasEnoughBuilders(c.name), c.expected) << c.name << c.exception << c.strict;
    }
    world.TakeLog();
    // This still runs under the last row's state, with the script saying yes and farm as a strict
    // exception.
    Run("print(BMgr.HasEnoughBuilders('farm'), BMgr.HasEnoughBuilders('well'), BMgr.HasEnoughBuilders('ghost'))\n");
    EXPECT_EQ(Printed().back(), "1 1 0");
    // The last number tells the script whether a worker is needed. It is 0 for the farm because
    // its template sets need_no_worker, and 1 for the well.
    EXPECT_EQ(world.TakeLog(), (Strings{"Is_build_action_possible:0:farm:0", "Is_build_action_possible:0:well:1"}))
        << "a farm needs no worker; a missing template is not asked";
    EXPECT_NE(log.text().find("BuildingsMgr: Template 'ghost' was not found"), std::string::npos);
    EXPECT_EQ(Buildings().GetExceptionHash(), SuperFastHash("farm", 4));
    Run("BMgr.AddException(None, 1)\n");
    EXPECT_EQ(Buildings().GetExceptionName(), "");
    EXPECT_EQ(Buildings().GetExceptionHash(), SuperFastHash("", 0));
}

TEST_F(ManagerBindings, BuildingsClassTable)
{
    // The farm has the lower priority number and so becomes the head of the queue. The ghost is
    // declared but has no template.
    Declare(0, "farm", 1);
    Declare(0, "well", 2);
    Declare(0, "ghost", 0);
    Buildings().GetPriorityCluster(0)->Complete();
    UserStat::Instance()->stock->SetValue("boards", 20);
    world.TakeLog();
    // The building cost handed to the script is a copy, so setting 99 leaves the price at 10.
    // GetTemplateRes hands out the template's own amounts, so the 7 stays. The farm can be built
    // as the head of the queue although 20 boards do not cover its 500, while the well waits. With
    // shop buildings switched off, only the exception, the well, gets through. Suspending the
    // task's template empties both its name and its subtype.
    Run("c = BMgr.GetBuildingCost('well')\n"
        "c.Set('boards', 99)\n"
        "r = BMgr.GetTemplateRes('well', 'repair')\n"
        "r.Set('boards', 7)\n"
        "print(BMgr.GetBuildingCost('well').Get('boards'), BMgr.GetTemplateRes('well', 'repair').Get('boards'))\n"
        "print(BMgr.GetBuildingCost('ghost'), BMgr.GetTemplateRes('ghost', 'repair'))\n"
        "print(BMgr.CanBeBuilded('farm', 0), BMgr.CanBeBuilded('well', 0), BMgr.CanBuildPriority('well', 0))\n"
        "print(BMgr.HasPriorities(0), BMgr.HasPriorities(3), BMgr.IsBuildingDeclaredForLevel('well', 0),"
        " BMgr.IsBuildingDeclaredForLevel('well', 3), BMgr.GetMaxBuildingVariant('well', 0))\n"
        "BMgr.EnableShopBuildings(0)\n"
        "BMgr.AddException('well')\n"
        "print(BMgr.CanBuildPriority('farm', 0), BMgr.CanBuildPriority('well', 0))\n"
        "BMgr.EnableShopBuildings(1)\n"
        "BMgr.HideMapButton()\n"
        "BMgr.AddBuildTemplate('farm')\n"
        "t = BMgr.GetBuildTaskTemplate()\n"
        "print(t[0] + '|' + t[1])\n"
        "BMgr.SuspendBuildTemplate('farm', 1)\n"
        "t = BMgr.GetBuildTaskTemplate()\n"
        "print(t[0] + '|' + t[1])\n"
        "print(BMgr.CanAnythingToBuild())\n"
        "BMgr.CompleteInitialize()\n");
    EXPECT_EQ(Printed(), (Strings{"10 7", "None None", "1 0 0", "1 0 1 0 level_1", "0 1", "farm|farm", "|", "1"}));
    const yasper::ptr<NRes> repair = world.templates->GetTemplate("well")->GetRes("repair");
    EXPECT_EQ(repair->GetValue("boards"), 7) << "the template's own amounts";
    EXPECT_EQ(world.templates->GetTemplate("well")->GetRes("normal_needs_1")->GetValue("boards"), 10);
    const Strings asked = world.TakeLog();
    // The count compares whole log entries, so a repeated question or a filled third argument
    // would change it.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Has_accessible_building:0:farm:"), 1) << "location 0's queue";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Has_accessible_building:0:well:"), 1);
    EXPECT_FALSE(Buildings().GetClusters().count(3)) << "an unknown location files no cluster";
}

TEST_F(ManagerBindings, RemovalTellsTheScriptUnlessKept)
{
    // The second argument keeps the item: its removed flag stays clear. The unit is stored on the
    // module for the next run.
    Run("lb.U = UMgr.CreateUnit(0, 'worker1')\n"
        "BMgr.RemoveItemFromMap(lb.U, 1)\n"
        "print(lb.U.get('uid') != '')\n");
    // This pointer holds the unit, so its flag and uid can still be read after the removal below.
    const yasper::ptr<Unit> unit = world.board->FindCluster(0)->units[0];
    world.TakeLog();
    EXPECT_FALSE(unit->removed) << "kept";
    // Without the flag the unit is marked as removed and the script's Remove_item is called with
    // it.
    Run("BMgr.RemoveItemFromMap(lb.U)\n");
    EXPECT_TRUE(unit->removed);
    EXPECT_EQ(world.TakeLog(), (Strings{"Remove_item:" + std::string(unit->uid.c_str())}));
    // Taking an item from the array drops it from the cluster's list, where the call above only
    // marked the unit.
    Run("w = BMgr.AddItemToMap(0, 'well', '', {'row': 2, 'col': 2}, 1)\nBMgr.RemoveItemFromArray(w)\n");
    EXPECT_EQ(world.board->FindCluster(0)->mapItems.size(), 0u);
}

TEST_F(ManagerBindings, BuildableListDescribesTheCurrentLocationsEntries)
{
    // Four rules but two rows in the list: the ghost is logged and left out because it has no
    // template, and hut2 is left out because it is not buildable.
    Declare(0, "farm", 0);
    Declare(0, "well", 0);
    Declare(0, "ghost", 0);
    Declare(0, "hut2", 0, false);
    Buildings().GetPriorityCluster(0)->Complete();
    UserStat::Instance()->stock->SetValue("boards", 20);
    // The farm lacks boards, 20 against 500, and lacks water, since it needs some and no well
    // stands. The well has enough boards and never asks for water. "well;mill" is split into two
    // names, and mill is listed although no template has that name.
    Run("for d in BMgr.GetBuildableList():\n"
        "    print(d['name'], d['subtype'], d['can_build'], d['is_visible'], d['is_new'], d['is_res_enough'],"
        " d['has_no_water'], len(d['depends_from']))\n"
        "print(BMgr.GetBuildableList()[0]['depends_from'][1])\n");
    EXPECT_EQ(Printed(), (Strings{"farm farm 1 1 0 0 1 2", "well well 1 1 0 1 0 0", "mill"}));
    EXPECT_NE(log.text().find("BuildingsMgr: Template 'ghost' was not found"), std::string::npos);
}

TEST_F(ManagerBindings, SaveAndLoadKeepTheClustersSharedRecords)
{
    Declare(0, "farm", 1);
    Declare(0, "well", 2);
    Buildings().GetPriorityCluster(0)->Complete();
    // A second cluster that is not the current one, so the test can see that each loaded cluster
    // gets its owner.
    Declare(1, "well", 1);
    // The tick counts calls, not time: three updates of 10 give 3.
    for (int i = 0; i < 3; ++i) Buildings().Update(10);
    // These changes come after the last Update, which would deliver a waiting message, so a
    // refresh is still queued when the manager is saved.
    Buildings().SetException("farm", true);
    Buildings().AddBuildTemplate("farm");
    // Suspending the entry also counts the farm as placed once, which the loaded record must still
    // show.
    Buildings().GetPriorityCluster(0)->SuspendEntry("farm");

    yasper::ptr<BuildingsMgr> saved = world.board->GetBuildingsMgr();
    const yasper::ptr<BuildingsMgr> loaded = savedgametest::RoundTripShared(saved);
    ASSERT_TRUE(loaded.IsValid());

    EXPECT_EQ(loaded->GetTick(), 3);
    EXPECT_EQ(loaded->GetExceptionName(), "farm");
    EXPECT_EQ(loaded->GetBuildTaskTemplateName(), "farm");
    EXPECT_EQ(loaded->GetBuildTaskTemplateSubtype(), "") << "the subtype is not saved";
    ASSERT_EQ(loaded->GetClusters().size(), 2u);
    const yasper::ptr<PriorityCluster> main = loaded->GetPriorityCluster(0);
    // Compares addresses, not contents: a separate copy would look equal but drift apart at the
    // first change.
    EXPECT_EQ(main.get(), loaded->GetCurrentPriority().get()) << "the current cluster is its dictionary entry";
    // The cast takes the address of the interface part inside the manager, which can differ from
    // the manager's own address.
    EXPECT_EQ(main->GetOwner(), static_cast<IPriorityClusterOwner*>(loaded.get()));
    EXPECT_EQ(loaded->GetPriorityCluster(1)->GetOwner(), static_cast<IPriorityClusterOwner*>(loaded.get()));
    ASSERT_EQ(main->GetQueue().size(), 2u);
    // If loading made two records, a change made through the queue would not reach lookups by
    // name.
    EXPECT_EQ(main->GetQueue()[0].get(), main->GetInfo("farm").get()) << "one record in queue and dictionary";
    EXPECT_EQ(main->GetEntries()[0].get(), main->GetInfo("farm").get());
    EXPECT_EQ(main->GetInfo("farm")->placedCount, 1);
    EXPECT_TRUE(loaded->GetMsgs().HasMsg("refresh_next_res", "")) << "the queued refresh";
    // The loaded clusters answer through their new owner.
    EXPECT_TRUE(main->CanBeRepaired("farm")) << "the exception";
}

// The level settings reader fills the buildings manager's clusters of a bootstrapped board.
TEST_F(ManagerBindings, TheReaderFillsTheManagersClusters)
{
    worldtest::LevelFolder folder;
    // The well comes first in the text but has priority 2, so finding the farm at the head shows
    // that the queue follows priority and not file order.
    folder.write("level_settings1_1.xml", R"(<root><level><buildings>
        <item name="well" max_variant="level_1" is_buildable="1" can_build="1" priority="2"/>
        <item name="farm" max_variant="level_1" is_buildable="1" can_build="0" priority="1"/>
      </buildings></level></root>)");
    // Has to exist while the reader runs, so it is declared before it.
    drawtest::FakeImageHost images;
    LevelsReader reader;
    ASSERT_TRUE(reader.Read(world.board.get(), 1, 1, 0, folder.MapPath()));
    const yasper::ptr<PriorityCluster> main = Buildings().GetPriorityCluster(0);
    ASSERT_EQ(main->GetQueue().size(), 2u);
    EXPECT_EQ(main->GetQueue()[0]->name, "farm");
    EXPECT_EQ(main->GetOwner(), static_cast<IPriorityClusterOwner*>(&Buildings()));
    // The farm answers 1 as the head of the queue although its settings say can_build="0"; the
    // well behind it answers 0.
    Run("print(BMgr.CanBeBuilded('farm', 0), BMgr.CanBeBuilded('well', 0), BMgr.HasPriorities(0))\n");
    EXPECT_EQ(Printed(), (Strings{"1 0 1"}));
}

TEST_F(ManagerBindings, BuildButtonShowsOnlyWhileSomethingCanBeBuiltNow)
{
    // A reference to the recorder itself, so clearing it here clears what the next calls write to.
    std::vector<std::string>& hud = world.app.hud.calls;
    hud.clear();
    // With nothing declared, the request to show is dropped and only the hide call reaches the
    // screen.
    Run("BMgr.ShowBuildButton(1, 1)\nBMgr.HideBuildButton()\n");
    EXPECT_EQ(hud, (Strings{"hide_build_button"})) << "location 0 declares nothing";
    Declare(0, "farm", 1);
    // The well starts hidden, so that it still has to be announced when the farm ahead of it is
    // repaired.
    Declare(0, "well", 2, true, false);
    Buildings().GetPriorityCluster(0)->Complete();
    hud.clear();
    // The two arguments turn on the blink and the arrow; with 0 the button appears plain.
    Run("BMgr.ShowBuildButton(1, 1)\nBMgr.ShowBuildButton(0)\n");
    EXPECT_EQ(hud, (Strings{"build_button:blink:arrow", "build_button"}));
    // A repair of the head announces the next entry once: one blink however often it is announced.
    hud.clear();
    Run("BMgr.AddRepaired('farm', 'level_1')\nBMgr.AddRepaired('farm', 'level_1')\n");
    EXPECT_EQ(std::count(hud.begin(), hud.end(), "blink:3"), 1);
    // The repaired building's variant is recorded under its name in the level info.
    EXPECT_EQ(world.levelInfo->buildingRecords[AvString("farm")], "level_1");
    EXPECT_EQ(QueuedRefreshes(), 1);
}

TEST_F(ManagerBindings, RadiusSearchesFindScriptVisibleItems)
{
    const yasper::ptr<PassMap> map = world.board->GetPassMap(0);
    // No cell of a fresh map is reachable, so every cell the test uses is opened and cleared of
    // fog before the searches.
    for (int32_t row = 0; row < 20; ++row)
        for (int32_t col = 0; col < 20; ++col) {
            map->GetCell(row, col)->accessible = true;
            map->GetCell(row, col)->fog = 0;
        }
    // Measured from a, b is one column away, c two rows, and far twelve rows and twelve columns,
    // well past the radius of 5.
    Run("a = BMgr.AddItemToMap(0, 'hut2', '', {'row': 6, 'col': 6}, 1)\n"
        "lb.A = a\n"
        "b = BMgr.AddItemToMap(0, 'hut2', '', {'row': 6, 'col': 7}, 1)\n"
        "c = BMgr.AddItemToMap(0, 'hut2', '', {'row': 8, 'col': 6}, 1)\n"
        "far = BMgr.AddItemToMap(0, 'hut2', '', {'row': 18, 'col': 18}, 1)\n"
        "for it in [a, b, c, far]:\n"
        "    it.is_indians = 0\n"
        "    it.is_deactivated = 0\n"
        "c.is_indians = 1\n"
        "lb.B = b\n"
        "lb.C = c\n"
        "lb.FAR = far\n");
    // Items carry fog and access flags of their own besides those of the cells, so these are
    // opened as well.
    for (const yasper::ptr<CoreItem>& item : world.board->FindCluster(0)->mapItems) {
        item->inFog = false;
        item->partlyInFog = false;
        item->accessible = true;
    }
    Run("a = lb.A\n"
        "found = BMgr.GetUserBuildingsInRadius(a, '', 5)\n"
        "print(len(found), lb.B in found, lb.C in found, lb.FAR in found, a in found)\n"
        "print(len(BMgr.GetItemsInRadius(a, {'row': 6, 'col': 6}, 5, 'house')))\n");
    EXPECT_EQ(Printed(), (Strings{"1 1 0 0 0", "2"})) << "c is the indians'; far is out of reach; a is the centre";
    EXPECT_NE(log.text().find("<>GetUserBuildingsInRadius"), std::string::npos);
}

TEST_F(ManagerBindings, DeveloperUnlockOpensEveryClusterOnce)
{
    // Three cases in one cluster: the farm is visible already, the well is hidden but buildable,
    // and hut2 is hidden and not buildable, so it must stay hidden.
    Declare(0, "farm", 1);
    Declare(0, "well", 2, true, false);
    Declare(0, "hut2", 3, false, false);
    Buildings().GetPriorityCluster(0)->Complete();
    Declare(1, "well", 1, true, false);
    Buildings().GetPriorityCluster(1)->Complete();
    std::vector<std::string>& hud = world.app.hud.calls;
    hud.clear();
    Buildings().UnlockAllBuildings();
    for (int32_t location : {0, 1}) {
        const yasper::ptr<PriorityCluster> cluster = Buildings().GetPriorityCluster(location);
        // The unlock empties the queue, so no building waits for another any more.
        EXPECT_TRUE(cluster->GetQueue().empty()) << location;
        EXPECT_TRUE(cluster->GetInfo("well")->is_visible) << location;
        EXPECT_TRUE(cluster->IsNewName("well")) << location;
    }
    EXPECT_FALSE(Buildings().GetPriorityCluster(0)->GetInfo("hut2")->is_visible) << "not buildable";
    // Two clusters are opened, yet they share a single queued refresh.
    EXPECT_EQ(QueuedRefreshes(), 1);
    // Each cluster announces its hidden well (one blink each), then the button shows and blinks.
    EXPECT_EQ(hud, (Strings{"blink:3", "blink:3", "build_button:blink"}));
}

TEST_F(ManagerBindings, StepAsideCellOfAUnit)
{
    const yasper::ptr<PassMap> map = world.board->GetPassMap(0);
    for (int32_t row = 0; row < 20; ++row)
        for (int32_t col = 0; col < 20; ++col) {
            map->GetCell(row, col)->accessible = true;
            map->GetCell(row, col)->fog = 0;
        }
    // The cell comes back as a dictionary. The test asks only that one is found with coordinates
    // that are not negative, not which one it is.
    Run("u = UMgr.CreateUnit(0, 'worker1')\n"
        "c = UMgr.GetStepAsideCell(u, {'row': 5, 'col': 5}, 1)\n"
        "print(c != None, c['row'] >= 0, c['col'] >= 0)\n");
    EXPECT_EQ(Printed(), (Strings{"1 1 1"}));
}

TEST_F(ManagerBindings, BuildModeFocusesTheNearestActiveMapPlace)
{
    ASSERT_TRUE(world.board->camera.IsValid());
    NCamera& camera = *world.board->camera;
    camera.SetWorldSize(20000.0f, 20000.0f);
    camera.SetPosition(5000.0f, 5000.0f);  // the screen centre is (5512, 5384)
    // Only the first two places qualify. From the screen centre, (6000, 6000) is about 786 away
    // and (3000, 3000) about 3463, so the second row wins. The other four lie closer but each
    // breaks one condition: deactivated, in the fog, the wrong status or the wrong name.
    const struct {
        const char* name;
        float x, y;
        const char* status;
        bool deactivated, fogged;
    } places[] = {
        {"well", 3000, 3000, "map_place", false, false}, {"well", 6000, 6000, "map_place", false, false},
        {"well", 5600, 5400, "map_place", true, false},  {"well", 5500, 5390, "map_place", false, true},
        {"well", 5520, 5380, "ready", false, false},     {"waterpump", 5510, 5384, "map_place", false, false},
    };
    AvArray<yasper::ptr<CoreItem>> items;
    int32_t col = 1;
    for (const auto& p : places) {
        const yasper::ptr<CoreItem> item = Buildings().CreateItem(0, p.name, "", NCell(2, col), true);
        ASSERT_TRUE(item.IsValid());
        // Opens the cell under each place, so that access does not rule any of them out.
        world.board->GetPassMap(0)->GetCell(2, col)->accessible = true;
        col += 2;
        item->x = p.x;
        item->y = p.y;
        item->inFog = false;
        item->partlyInFog = p.fogged;
        tinypy::tp_machine* tp = item->GetVmItem()->GetTP();
        SetField(tp, item->GetVmItem()->GetObject(), "status", tinypy::tp_make_string(p.status));
        item->GetVmItem()->SetFloat("is_deactivated", p.deactivated ? 1.0f : 0.0f);
        items.push_back(item);
    }
    Buildings().FocusNearestMapPlace(items, "well", "map_place");
    // The focus call only starts the move; this update carries the camera to its end.
    camera.Update(500);
    // The camera's position is the top left corner of the view, so centring on 6000 means
    // subtracting half the screen: 5488 across and 5616 down.
    EXPECT_FLOAT_EQ(camera.GetPosition().x, 6000.0f - 512.0f);
    EXPECT_FLOAT_EQ(camera.GetPosition().y, 6000.0f - 384.0f);
}

TEST_F(ManagerBindings, SharedFunctionsIgnoreSelfAndAskTheRunningBoard)
{
    world.TakeLog();
    // Called through the class with None as self, the functions still answer, because they ask the
    // current board. The script's manager calls only the well active, which gives the 1 and the 0.
    Run("f = BuildingsMgr_class.HasActiveBuilding\n"
        "print(f(None, 'well'), f(None, 'farm'), BMgr.HasActiveBuilding('well'), BuildingsMgr_class.HasGranite(None))\n"
        "print(BuildingsMgr_class.HasActiveMapPlaces(None, 'well', 'well'), BuildingsMgr_class.GetTemplateRes(None, "
        "'well', 'repair').Get('boards'))\n");
    EXPECT_EQ(Printed(), (Strings{"1 0 1 0", "0 3"}));
    // With no location given, the script is asked with -1.
    EXPECT_EQ(world.TakeLog(),
              (Strings{"Has_active_building:well:-1", "Has_active_building:farm:-1", "Has_active_building:well:-1"}));
    // Without a current board even the well, which the script would call active, gives 0. This
    // stays at the end because the checks above need the board.
    ILevelBoard::SetCurrentGameBoard(nullptr);
    Run("print(BMgr.HasActiveBuilding('well'), BMgr.HasGranite())\n");
    EXPECT_EQ(Printed().back(), "0 0") << "no running level";
}

}  // namespace
