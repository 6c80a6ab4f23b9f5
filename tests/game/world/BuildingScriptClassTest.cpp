// The building's own script methods in a real script machine: the decision table of the next level's
// name and the table of next names kept per level board, the nearest reachable tree and its path (none
// when every tree is out of reach or the start cell is off the grid), the resources a level needs
// (while burning too), the fog and access check, level switches (an unknown level is a script error
// with nothing changed), the units around a cell, the boost multiplier, the home flag and the round bar.

#include "ItemScriptSupport.h"

#include "game/items/BuildingScriptClass.h"
#include "game/map/IPriorityCluster.h"

#include <string>
#include <vector>

using namespace Sexy;
using namespace tinypy;
using namespace worldtest;
using Strings = std::vector<std::string>;
using profiletest::Printed;

namespace {

// The build rules of the hut, as the buildings manager would answer them; other templates have none.
class FakeRules : public IPriorityCluster {
public:
    void AddBuildingInfo(const BuildingInfoFields&) override {}
    void Complete() override {}
    void InheritFrom(IPriorityCluster*) override {}
    bool CanBeRepaired(const AvString& templateName) override { return templateName != "hut" || canBeRepaired; }
    AvString GetMaxVariant(const AvString& templateName) override
    {
        return templateName == "hut" ? maxVariant : AvString();
    }
    bool CanBuild(const AvString& templateName) override { return templateName != "hut" || canBuild; }

    bool canBeRepaired = true;
    AvString maxVariant;
    bool canBuild = true;
};

// Levels that need resources: the mill names its list, the well only its list while burning.
const char* const kNeedy = R"(
<template type='building' subtype='mill' name='mill'>
  <variant index='0' name='level_1'>
    <attributes><a need_res_name='repair_res'/></attributes>
    <res_values><r name='repair_res' boards='5'/></res_values>
  </variant>
  <variant index='1' name='level_2'>
    <res_values><r name='repair_res' boards='8'/><r name='extinguish_res' food='6'/><r name='normal_needs_1' bricks='2'/></res_values>
  </variant>
</template>
<template type='building' subtype='well' name='well'>
  <variant index='0' name='level_1'>
    <attributes><a extinguish_resname='fire_res'/></attributes>
  </variant>
  <variant index='1' name='level_2'>
    <res_values><r name='normal_needs_1' bricks='4'/><r name='fire_res' food='9'/></res_values>
  </variant>
</template>)";

// A building class whose upgrades are logged, and trees that say whether they are fit to cut.
const char* const kClasses = "class Home(Building):\n"
                             "    def on_building_upgrade(self):\n"
                             "        LOG.append('upgrade:' + self.get('variant_name'))\n"
                             "class Wood(DifferentItem):\n"
                             "    def Is_tree_normal(self):\n"
                             "        return self.normal\n";

}  // namespace

TEST(BuildingScriptClass, NextLevelNameDecisionTable)
{
    // The hut stands at "level_1"; the scripts' table names "level_2" next unless the case says otherwise.
    const struct {
        const char* what;
        const char* ignoreRepair;
        const char* names;
        const char* levels;
        bool canBeRepaired;
        const char* maxVariant;
        bool canBuild;
        const char* members;  // script statements on h
        const char* result;   // printed, or the error
    } cases[] = {
        {"no rules", "0", "{'level_1': 'level_2'}", "{}", true, "", true, "", "level_2"},
        {"no repair", "0.5", "{'level_1': 'level_2'}", "{}", false, "", true, "", "None"},
        {"no repair ignored", "1", "{'level_1': 'level_2'}", "{}", false, "", true, "", "level_2"},
        {"below the maximum", "0", "{'level_1': 'level_2'}", "{'level_1': 1, 'level_2': 2.9}", true, "level_2", true,
         "", "level_2"},
        {"at the maximum", "0", "{'level_1': 'level_2'}", "{'level_1': 2, 'level_2': 2.9}", true, "level_2", true, "",
         "None"},
        {"maximum not in the levels", "0", "{'level_1': 'level_2'}", "{'level_1': 1}", true, "level_2", true, "",
         "(_tp_dict_get) KeyError: level_2"},
        {"no next: levels not read", "0", "{'level_2': 'level_3'}", "{}", true, "level_2", true, "", "None"},
        {"script's maximum", "0", "{'level_1': 'level_2'}", "{}", true, "", true, "h.max_variant = 'level_1'", "None"},
        {"script's maximum elsewhere", "0", "{'level_1': 'level_2'}", "{}", true, "", true, "h.max_variant = 'level_2'",
         "level_2"},
        {"no next", "0", "{}", "{}", true, "", true, "", "None"},
        {"not buildable", "0", "{'level_1': 'level_2'}", "{'level_1': 1, 'level_2': 2}", true, "level_2", false,
         "h.status = 'normal'", "None"},
        {"not buildable, burning", "0", "{'level_1': 'level_2'}", "{'level_1': 1, 'level_2': 2}", true, "level_2",
         false, "h.status = 'burning'", "level_2"},
        {"buildable", "0", "{'level_1': 'level_2'}", "{'level_1': 1, 'level_2': 2}", true, "level_2", true,
         "h.status = 'normal'", "level_2"},
        {"next level missing", "0", "{'level_1': 'level_9'}", "{}", true, "", true, "", "None"},
    };
    HutTemplates templates;
    for (const auto& c : cases) {
        ItemWorld world;
        FakeRules rules;
        rules.canBeRepaired = c.canBeRepaired;
        rules.maxVariant = c.maxVariant;
        rules.canBuild = c.canBuild;
        // Cases without a rule run on a board that has no build rules at all.
        world.board.priorityCluster = *c.maxVariant || !c.canBeRepaired || !c.canBuild ? &rules : nullptr;
        world.Give("HUT", world.Item<Building>(1, 1, templates.hut));
        const std::string body = std::string("h = House(HUT)\n") + c.members + "\nprint(h.GetNextLevelNameInt(" +
                                 c.ignoreRepair + ", " + c.names + ", " + c.levels + "))\n";
        if (c.result[0] == '(') {
            EXPECT_FALSE(world.Run(body)) << c.what;
            EXPECT_EQ(world.Error(), c.result) << c.what;
        } else {
            ASSERT_TRUE(world.Run(body)) << c.what << world.Error();
            EXPECT_EQ(Printed(), Strings({c.result})) << c.what;
        }
    }
}

TEST(BuildingScriptClass, NextNamesAreKeptPerBoard)
{
    HutTemplates templates;
    const char* const body = "print(House(A).GetNextLevelNameInt(0, {'level_1': 'level_2'}, {}), "
                             "House(B).GetNextLevelNameInt(0, {}, {}))\n";
    {
        ItemWorld world;
        world.Give("A", world.Item<Building>(1, 1, templates.hut));
        world.Give("B", world.Item<Building>(2, 2, templates.hut));
        ASSERT_TRUE(world.Run(body)) << world.Error();
        EXPECT_EQ(Printed(), Strings({"level_2 level_2"})) << "the board keeps its first table";
    }
    // Another level (a new board) takes the table of its own first call, empty as it is.
    ItemWorld world;
    world.Give("A", world.Item<Building>(1, 1, templates.hut));
    world.Give("B", world.Item<Building>(2, 2, templates.hut));
    ASSERT_TRUE(world.Run("print(House(B).GetNextLevelNameInt(0, {}, {}), "
                          "House(A).GetNextLevelNameInt(0, {'level_1': 'level_2'}, {}))\n"))
        << world.Error();
    EXPECT_EQ(Printed(), Strings({"None None"}));
}

TEST(BuildingScriptClass, NearestReachableTreeAndItsPath)
{
    // Column 3 is water from top to bottom: the trees east of it cannot be reached from the west.
    ItemWorld world(Rows(8, "22262222"));
    HutTemplates templates;
    FakeBoard& board = world.board;
    // The hut on an odd row; its workers start one row down and one column right, which from an odd
    // row is two columns right: (4, 2).
    yasper::ptr<Building> hut = world.Item<Building>(3, 0, templates.hut);
    hut->variant->cellCache.Insert("start_cell", NCell(1, 1));
    world.Give("HUT", hut);
    std::vector<yasper::ptr<DifferentItem>> trees;
    auto plant = [&](int32_t row, int32_t col, const char* subtype, bool normal) {
        yasper::ptr<DifferentItem> tree = MakeItem<DifferentItem>(board, row, col, Footprint(0, 0, {"7"}), subtype);
        tree->inFog = tree->partlyInFog = false;
        tree->accessible = true;
        board.map->AddItem(tree, false);
        trees.push_back(tree);
        const std::string name = "T" + std::to_string(trees.size() - 1);
        world.Give(name.c_str(), tree);
        EXPECT_TRUE(
            world.Run(std::string(kClasses) + "w = Wood(" + name + ")\nw.normal = " + (normal ? "1" : "0") + "\n"))
            << world.Error();
        return tree;
    };
    plant(4, 5, "tree", false);  // nearest to the start cell, but not fit to cut
    plant(3, 5, "tree", true);
    plant(6, 6, "tree", true);
    const char* const call = "r = House(HUT).GetNearestTreeInRadius('x', 'tree', {'col': 5, 'row': 4}, 6)\n";
    ASSERT_TRUE(world.Run(std::string(call) + "print(r)\n")) << world.Error();
    EXPECT_EQ(Printed(), Strings({"None"})) << "every tree is beyond the water";

    // A ford: the nearest tree fit to cut is found, with the way there from the start cell.
    board.map->SetCellType(CELL_FREE_EARTH, 4, 3);
    ASSERT_TRUE(world.Run(std::string(call) + "TREE = r[0]\nPATH = r[1]\nprint(len(r), TREE.get('cell')['col'], "
                                              "TREE.get('cell')['row'])\n"))
        << world.Error();
    EXPECT_EQ(Printed(), Strings({"2 5 3"}));
    const yasper::ptr<MapPath> path =
        GetNativePtrFromScript<MapPath>(world.tp, world.Global("PATH"), MapPath::kScriptMagic);
    ASSERT_TRUE(path.IsValid());
    ASSERT_FALSE(path->nodes.empty());
    EXPECT_EQ(static_cast<MapCell*>(path->nodes.front()), board.Cell(4, 2));
    EXPECT_EQ(static_cast<MapCell*>(path->nodes.back()), board.Cell(3, 5));
    EXPECT_EQ(path->target.get(), trees[1].get());

    // A tree the building cannot see is dropped; the next one is reached.
    trees[1]->partlyInFog = true;
    ASSERT_TRUE(world.Run(std::string(call) + "print(r[0].get('cell')['col'], r[0].get('cell')['row'])\n"))
        << world.Error();
    EXPECT_EQ(Printed(), Strings({"6 6"}));

    // Start cells off the grid in either coordinate (a column past the row's end included) reach nothing.
    const NCell offsets[] = {NCell(1, 7), NCell(-4, 1), NCell(5, 1), NCell(0, -1)};
    for (const NCell& offset : offsets) {
        hut->variant->cellCache["start_cell"] = offset;
        ASSERT_TRUE(world.Run(std::string(call) + "print(r)\n")) << world.Error();
        EXPECT_EQ(Printed(), Strings({"None"})) << offset.row << ";" << offset.col;
    }
}

TEST(BuildingScriptClass, NeededResourcesWhileNormalAndBurning)
{
    const struct {
        const char* building;
        const char* status;
        const char* level;
        const char* printed;  // boards, food, bricks; or the error
    } cases[] = {
        {"MILL", "normal", "level_2", "8 0 0"},
        {"MILL", "burning", "level_2", "0 6 0"},  // no "extinguish_resname": "extinguish_res"
        {"WELL", "normal", "level_2", "0 0 4"},   // no "need_res_name": "normal_needs_1"
        {"WELL", "burning", "level_2", "0 9 0"},
        {"WELL", "normal", "level_1", "None"},
        {"MILL", "normal", "level_9",
         "(Building) RuntimeError: In building template 'mill' variant 'level_9' was not found"},
    };
    HutTemplates templates(kNeedy);
    for (const auto& c : cases) {
        ItemWorld world;
        world.Give("MILL", world.Item<Building>(1, 1, templates.reader->GetTemplate("mill")));
        world.Give("WELL", world.Item<Building>(2, 2, templates.reader->GetTemplate("well")));
        const std::string body = std::string("h = House(") + c.building + ")\nh.status = '" + c.status +
                                 "'\nr = h.GetNeedsRes('" + c.level +
                                 "')\nif r: print(r.Get('boards'), r.Get('food'), r.Get('bricks'))\nelse: print(r)\n";
        if (c.printed[0] == '(') {
            EXPECT_FALSE(world.Run(body)) << c.building << c.level;
            EXPECT_EQ(world.Error(), c.printed);
        } else {
            ASSERT_TRUE(world.Run(body)) << world.Error();
            EXPECT_EQ(Printed(), Strings({c.printed})) << c.building << " " << c.status << " " << c.level;
        }
    }
}

TEST(BuildingScriptClass, FogDeactivationAndAccess)
{
    const struct {
        const char* what;
        bool partlyInFog, deactivated, accessible;
        const char* printed;
    } cases[] = {
        {"clear and reachable", false, false, true, "0"},
        {"partly in fog", true, false, true, "1"},
        {"deactivated", false, true, true, "1"},
        {"no access, neither fogged nor deactivated", false, false, false, "1"},
    };
    HutTemplates templates;
    for (const auto& c : cases) {
        ItemWorld world;
        yasper::ptr<Building> hut = world.Item<Building>(1, 1, templates.hut);
        hut->drawer.SetOwner(hut.get());
        hut->partlyInFog = c.partlyInFog;
        hut->accessible = c.accessible;
        world.board.Cell(1, 1)->accessible = c.accessible;
        world.Give("HUT", hut);
        ASSERT_TRUE(world.Run(std::string("h = House(HUT)\nh.is_deactivated = ") + (c.deactivated ? "1" : "0") +
                              "\nprint(h.IsFogDeactivatedNoAccessCheck())\n"))
            << world.Error();
        EXPECT_EQ(Printed(), Strings({c.printed})) << c.what;
    }
}

TEST(BuildingScriptClass, SwitchLevelAndAnUnknownLevel)
{
    HutTemplates templates;
    ItemWorld world;
    yasper::ptr<Building> hut = world.Item<Building>(1, 1, templates.hut);
    world.board.map->AddItem(hut, false);
    world.Give("HUT", hut);
    const int32_t footprint = world.board.Cell(1, 1)->type;
    EXPECT_FALSE(world.Run(std::string(kClasses) + "Home(HUT).SwitchLevel('level_9')\n"));
    EXPECT_EQ(world.Error(), "(Building) RuntimeError: In building template 'hut' variant 'level_9' was not found");
    EXPECT_EQ(hut->variant->name, "level_1");
    EXPECT_EQ(world.board.Cell(1, 1)->type, footprint) << "the map keeps the old footprint";
    EXPECT_EQ(world.board.Cell(1, 1)->owner, hut.get());

    ASSERT_TRUE(world.Run(std::string(kClasses) + "Home(HUT).SwitchLevel('level_2')\n")) << world.Error();
    EXPECT_EQ(hut->variant->name, "level_2");
    EXPECT_EQ(world.Log(), Strings({"upgrade:level_2"}));
}

TEST(BuildingScriptClass, UnitsAroundACell)
{
    HutTemplates templates;
    ItemWorld world(Rows(8, "22222222"));
    FakeBoard& board = world.board;
    auto unit = [&](int32_t row, int32_t col, const char* name, int32_t location, bool scripted) {
        yasper::ptr<Unit> item = world.Item<Unit>(row, col);
        item->name = name;
        item->locationIndex = location;
        board.searchedItems.push_back(item);
        if (scripted) {
            world.Give("U", item);
            EXPECT_TRUE(world.Run("Walker(U)\n")) << world.Error();
        }
        return item->uid;
    };
    // Around (4, 2) with radius 4: two rows or four columns away is the edge.
    const std::string near = unit(4, 2, "worker", 0, true);
    const std::string edge = unit(6, 2, "worker", 0, true);
    unit(4, 7, "worker", 0, true);   // too far
    unit(4, 4, "general", 0, true);  // another name
    unit(4, 4, "worker", 1, true);   // another location
    unit(3, 3, "worker", 0, false);  // no script object
    const std::string side = unit(4, 6, "worker", 0, true);
    world.Give("HUT", world.Item<Building>(1, 1, templates.hut));
    ASSERT_TRUE(world.Run("for u in House(HUT).GetUnitsInRadius('worker', {'col': 2, 'row': 4}, 4.9):\n"
                          "    print(u.get('uid'))\n"))
        << world.Error();
    EXPECT_EQ(Printed(), Strings({near, edge, side}));
}

TEST(BuildingScriptClass, BoostHomeFlagAndRoundBar)
{
    HutTemplates templates;
    ItemWorld world;
    world.board.speeds.workCoeff = 1.5f;
    world.board.speeds.boostValue = 3.0f;
    yasper::ptr<Building> hut = world.Item<Building>(1, 1, templates.hut);
    world.Give("HUT", hut);
    ASSERT_TRUE(world.Run("h = House(HUT)\nprint(h.GetBoostMultiplier())\n")) << world.Error();
    EXPECT_EQ(Printed(), Strings({"1.5"}));
    world.board.speeds.boostOn = true;
    ASSERT_TRUE(world.Run("h = House(HUT)\nB = h.GetBoostMultiplier()\n")) << world.Error();
    EXPECT_EQ(world.Global("B").num, 3.0);

    // The home flag takes the script's truth of any value.
    const struct {
        const char* value;
        bool isHome;
    } flags[] = {{"1", true}, {"0", false}, {"[1]", true}, {"''", false}, {"'yes'", true}, {"None", false}};
    for (const auto& f : flags) {
        ASSERT_TRUE(world.Run(std::string("House(HUT).SetIsHome(") + f.value + ")\n")) << world.Error();
        EXPECT_EQ(hut->isHome, f.isHome) << f.value;
    }

    ASSERT_TRUE(world.Run("House(HUT).StartRoundBar(1000.9)\nHouse(HUT).NeedRenewGenerationBoost()\n"))
        << world.Error();
    EXPECT_TRUE(hut->roundBarShown);
    EXPECT_EQ(hut->roundBar.mValue, 1.0f);
    EXPECT_EQ(hut->roundBar.mStyle, 3);
    EXPECT_EQ(hut->signals.GetProgress("round_bar_complete"), 0.0f);
    EXPECT_EQ(hut->lastBoost, 0.0f);
    ASSERT_TRUE(world.Run("House(HUT).StopRoundBar()\n")) << world.Error();
    EXPECT_FALSE(hut->roundBarShown);
    EXPECT_FALSE(hut->signals.HasSignal("round_bar_complete"));
}

TEST(BuildingScriptClass, WrongArgumentsAndOtherKinds)
{
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"h.SwitchLevel(2)", "(tp_type) TypeError: unexpected type"},
        {"h.GetNearestTreeInRadius(1, 'tree', {'col': 1, 'row': 1}, 3)", "(tp_type) TypeError: unexpected type"},
        {"h.GetNeedsRes(None)", "(tp_type) TypeError: unexpected type"},
        {"h.StartRoundBar('soon')", "(tp_type) TypeError: unexpected type"},
        // Another kind's item is refused by the class itself, before any method.
        {"House(TREE).SetIsHome(1)", "(BindElementScriptObject) TypeError: the script class is not the item's own"},
    };
    HutTemplates templates;
    for (const auto& c : cases) {
        ItemWorld world;
        yasper::ptr<Building> hut = world.Item<Building>(1, 1, templates.hut);
        world.Give("HUT", hut);
        world.Give("TREE", world.Item<DifferentItem>(2, 2));
        EXPECT_FALSE(world.Run(std::string("h = House(HUT)\n") + c.call + "\n")) << c.call;
        EXPECT_EQ(world.Error(), c.error) << c.call;
        EXPECT_FALSE(hut->roundBarShown) << c.call;
        EXPECT_EQ(hut->variant->name, "level_1") << c.call;
    }
}
