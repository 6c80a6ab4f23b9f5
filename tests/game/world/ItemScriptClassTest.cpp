// The map items' script classes in a real script machine: the tables and their order, the binding of a
// new script object to its item, scripts of the classes "Building", "Unit" and "DifferentItem" calling the
// base element's and the core item's methods, native code calling the scripts back, and an item and its
// twin both freed once the handle forgets the twin. The unit's own methods: walks to cells and items,
// stored paths, stops, the boat flag, teleports off the grid and the general's region.

#include "ItemScriptSupport.h"

#include "../draw/DrawTestSupport.h"
#include "engine/TestFiles.h"
#include "game/items/BaseElementScriptClass.h"
#include "game/items/BuildingScriptClass.h"
#include "game/items/CoreItemScriptClass.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/items/UnitScriptClass.h"
#include "game/map/MapPath.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/ToolsFakeHost.h"
#include "script/lib/TpImport.h"
#include "script/services/FSMScriptClass.h"
#include "script/services/SignalsScriptClass.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using namespace tinypy;
using namespace worldtest;
using Strings = std::vector<std::string>;
using profiletest::Printed;

namespace {

// Shows the fatal-error box on standard error, where a death test sees it.
class LoudBridgeHost : public IBridgeHost {
public:
    // Only the fatal-error box matters to the death test; the other overrides answer with null or
    // empty text so that the interface is complete.
    KSysLock* GetAppLock() override { return nullptr; }
    // The "BOX: " prefix is part of the pattern the death test matches, and a death test sees only
    // what the dying process writes to standard error. Changing the prefix or the stream breaks
    // that test.
    void ShowFatalError(const std::string& text) override { std::fprintf(stderr, "BOX: %s\n", text.c_str()); }
    std::u16string GetGlobalString(const std::string&) override { return std::u16string(); }
    std::u16string GetCurrentUserName() override { return std::u16string(); }
};

// The method names as the scripts know them, in registration order.
Strings Names(const ScriptMethodTable& table)
{
    // The result keeps the table's order, so comparing two of these vectors fails on a moved entry
    // as well as on a renamed, added or lost one.
    Strings out;
    for (const TpMethod& entry : table) out.push_back(entry.name);
    return out;
}

}  // namespace

// Two checks in one: the native tables are compared name by name and in order, then the script
// classes built from them are inspected from inside the machine. A method added to a table needs
// its name here and new totals in the last expectation.
TEST(ItemScriptClass, TablesInRegistrationOrder)
{
    // These 27 names and the core item's 25 make up the 52 methods that every kind of item shares,
    // the figure the class sizes below are built on.
    EXPECT_EQ(Names(BaseElementScriptMethods()), Strings({"get",
                                                          "set",
                                                          "SendMsg",
                                                          "RemoveMsg",
                                                          "HasMsg",
                                                          "IsTypeOf",
                                                          "IsSubTypeOf",
                                                          "FixAddCell",
                                                          "CellsDistance",
                                                          "SetMouseActive",
                                                          "IsInWindow",
                                                          "IsCellFree",
                                                          "IsCellAccessible",
                                                          "IsCellPassable",
                                                          "IsTeleportCellPassable",
                                                          "IsPassable",
                                                          "PlaySound",
                                                          "PlaySoundRandom",
                                                          "PlaySoundG",
                                                          "PlaySoundCycledG",
                                                          "StopSoundCycled",
                                                          "GetAnimationTime",
                                                          "ShowPopupMenu",
                                                          "SetAccessible",
                                                          "SetGeneralAccessible",
                                                          "UseFSM",
                                                          "FSM_GetStateID"}));
    EXPECT_EQ(Names(CoreItemScriptMethods()),
              Strings({"HasAttr",          "GetAttrStr",      "GetAttrInt",       "GetAttrBool",  "GetAttrCell",
                       "GetAttrCellFixed", "GetAttrPoint",    "GetAttrRect",      "AddFogCircle", "AddWaterCircle",
                       "BuildRoad",        "GetRes",          "GetSingleResName", "HasVariant",   "SwitchVariant",
                       "CheckIsInFog",     "HasAccess",       "HasGeneralAccess", "LinkCells",    "SetCellSubtype",
                       "IsPlaceFreeFor",   "ReservePlaceFor", "GetEpisodeIndex",  "AddEffect",    "AddXmlEffect"}));

    // The unit adds 16 names of its own and the building 11, while the different item adds none.
    // That is the whole difference between the three class sizes expected at the end.
    EXPECT_EQ(Names(UnitScriptMethods()),
              Strings({"TryRunTo", "RunByPath", "StopMove", "UnstopMove", "GetDirection", "SetDirection",
                       "GetRunFinalCoeff", "IsMoving", "IsOnBoat", "SetOnBoat", "SetNeedToTeleport",
                       "ClearGeneralAccess", "CheckGeneralAccess", "TeleportToCell", "SetNextPath", "GetNextPath"}));
    EXPECT_EQ(Names(BuildingScriptMethods()),
              Strings({"SetIsHome", "SwitchLevel", "GetBoostMultiplier", "GetNearestTreeInRadius", "GetUnitsInRadius",
                       "StartRoundBar", "StopRoundBar", "NeedRenewGenerationBoost", "GetNextLevelNameInt",
                       "GetNeedsRes", "IsFogDeactivatedNoAccessCheck"}));

    // Each kind's class holds exactly "__init__", the 52 methods, its own and its "__class__" record.
    ItemWorld world;
    // The names as one text split at run time, a line per table: the compiler takes only so many items in
    // a list literal and so many characters in a line.
    std::string names = "names = '__init__'\n";
    // All four tables go into one list, so each class is also asked for names that belong to
    // another kind. Those are not found and do not count, which is how a method that leaked into
    // the wrong class would show up.
    for (const ScriptMethodTable* table :
         {&BaseElementScriptMethods(), &CoreItemScriptMethods(), &UnitScriptMethods(), &BuildingScriptMethods()}) {
        names += "names = names + '";
        // The space goes before each name, so the text continues straight after '__init__' and
        // splitting at single spaces gives no empty entries, not even where one table ends and the
        // next begins.
        for (const TpMethod& entry : *table) names += std::string(" ") + entry.name;
        names += "'\n";
    }
    // For each class the script prints its size and how many of the listed names it holds. The
    // size must be one larger than the count, because "__class__" is in the class but not in the
    // list; a bigger gap would mean an entry nobody listed.
    ASSERT_TRUE(world.Run(names + "for cls in [DifferentItem, Building, Unit]:\n"
                                  "    n = 0\n"
                                  "    for m in names.split(' '):\n"
                                  "        if m in cls: n = n + 1\n"
                                  "    print(cls['__class__']['__name__'], len(cls), n)\n"))
        << world.Error();
    // Worked out: DifferentItem has 1 + 52 = 53 listed names and 54 entries with "__class__";
    // Building has 53 + 11 = 64 and 65; Unit has 53 + 16 = 69 and 70.
    EXPECT_EQ(Printed(), Strings({"DifferentItem 54 53", "Building 65 64", "Unit 70 69"}));
}

// The script changes the signals and the state machine through the twin, and the native side then
// looks for the changes in the item's own members. This shows that the twin's companions refer to
// the item and do not hold copies.
TEST(ItemScriptClass, InitBindsTheTwinAndItsCompanions)
{
    ItemWorld world;
    yasper::ptr<DifferentItem> item = world.Item<DifferentItem>(1, 2);
    item->board = nullptr;  // the script value gives the item the current game's board
    world.Give("ITEM", item);
    EXPECT_EQ(item->board, &world.board);
    // Creating the script object is what ties it to the item handed over as ITEM. The later steps
    // depend on it: Signals and FSM are read from the new object, and the state printed last comes
    // back through a method of the item itself.
    ASSERT_TRUE(world.Run("t = Tree(ITEM)\n"
                          "t.Signals.Add('ring', 30)\n"
                          "t.FSM.AddTransition('go', 'idle', 'run')\n"
                          "t.FSM.Init('idle')\n"
                          "print(t.FSM_GetStateID())\n"))
        << world.Error();
    EXPECT_EQ(Printed(), Strings({"idle"}));
    tp_machine* tp = world.tp;
    // The handle is the native side's way to the twin. It has to be fetched after the script ran,
    // since the twin it is asked for is the object the script has just created.
    const yasper::ptr<NVmItem> handle = item->GetVmItem();
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle->GetNVm(), &world.vm);
    const tp_obj twin = handle->GetObject();
    // The twin must lead back to this very item, so addresses are compared. The same goes for the
    // three companions below, each read as an attribute of the twin and unwrapped with the magic
    // of its own type.
    EXPECT_EQ(GetNativePtr<CoreItem>(tp, twin, kItemMagic).get(), item.get());
    EXPECT_EQ(GetNative<LayeredDrawer>(tp, tp_get(tp, twin, tp_make_string("Drawer")), kDrawerMagic), &item->drawer);
    EXPECT_EQ(GetNative<NSignalsSystem>(tp, tp_get(tp, twin, tp_make_string("Signals")), kSignalsMagic),
              &item->signals);
    EXPECT_EQ(GetNative<AvFSM>(tp, tp_get(tp, twin, tp_make_string("FSM")), kFSMMagic), &item->fsm);
    EXPECT_TRUE(item->signals.HasSignal("ring"));
    EXPECT_EQ(item->fsm.GetCurrentState(), "idle");

    // Without a game there is no machine to make the value for.
    ILevelBoard::SetCurrentGameBoard(nullptr);
    EXPECT_EQ(item->ToScriptValue(item).type, TP_NONE);
}

// Control runs from native code into the script here: queued messages are delivered by updates,
// and the handle calls methods of the twin by name. The script methods write to the world's log,
// which is what the test reads.
TEST(ItemScriptClass, NativeCodeCallsTheScriptBack)
{
    ItemWorld world;
    yasper::ptr<DifferentItem> item = world.Item<DifferentItem>(1, 1);
    // Both fog flags are set by hand to match the board's fog, whose only fogged cell is the
    // item's own at row 1, column 1. The item therefore starts out hidden, and the later checks
    // can watch it being revealed.
    item->inFog = true;
    item->partlyInFog = true;
    world.board.Fog({"....", ".#..", "....", "...."});
    world.Give("ITEM", item);
    ASSERT_TRUE(world.Run("t = Tree(ITEM)\n")) << world.Error();

    BaseElement::Params params;
    // The single parameter turns up as the last part of the logged click, "msg:click:a:b:v", after
    // the message's name and its two text arguments.
    params.Insert("k", "v");
    item->SendMsg("on_create", "", "", BaseElement::Params());
    item->SendMsg("click", "a", "b", params);
    // The log is read only after both updates, so it does not pin which of the two delivers which
    // message, only that creation comes before the click.
    item->Update(10);
    item->Update(10);
    StrDict action;
    action.Insert("name", "harvest");
    const yasper::ptr<NVmItem> handle = item->GetVmItem();
    // In the call format the letters before '>' describe the arguments and those after it the
    // results: "t>" passes one script object and expects nothing back, "i>" passes a whole number,
    // "d>" a floating one, and ">i" reads a whole number.
    handle->Call("do_game_action", "t>", StrDictToTp(world.tp, &action));
    EXPECT_EQ(world.Log(), Strings({"create:" + item->uid, "msg:click:a:b:v", "action:harvest"}));

    // Still fogged: nothing to redraw. Once the fog lifts, the check finds the item out of it and has
    // the script redraw it; with the flag the item becomes accessible too.
    handle->Call("CheckIsInFog", "i>", 0);
    // The three entries from above are still all there is, so a check on an item that stays fogged
    // must not call the script.
    EXPECT_EQ(world.Log().size(), 3u);
    world.board.Fog({"....", "....", "....", "...."});
    handle->Call("CheckIsInFog", "i>", 0);
    EXPECT_EQ(world.Log().back(), "invalidate");
    EXPECT_FALSE(item->inFog);
    EXPECT_TRUE(item->revealed);
    // The check ran with flag 0, so lifting the fog reveals the item without making it accessible.
    // The two results are separate, and a caller that wants both has to pass a flag that is not
    // zero.
    EXPECT_FALSE(item->accessible);
    handle->Call("CheckIsInFog", "d>", 0.5);  // a flag is truncated: 0.5 is false
    EXPECT_FALSE(item->accessible);
    // The item has been out of the fog since the earlier call, yet the flag still takes effect, so
    // accessibility is not tied to the moment of the reveal.
    handle->Call("CheckIsInFog", "i>", 1);
    EXPECT_TRUE(item->accessible);
}

// Item and twin keep each other alive: the handle roots the twin, and the twin's data value holds
// a count of the item. Dropping the native pointers is therefore not enough, and the test checks
// both halves, alive before Forget and gone after it.
TEST(ItemScriptClass, ForgetFreesTheItemAndItsTwin)
{
    // A different item whose deletion the test watches.
    struct WatchedItem : DifferentItem {
        // The counter belongs to the test and outlives the item, so the deletion can still be read
        // once the object is gone.
        explicit WatchedItem(int* deleted) : mDeleted(deleted) {}
        ~WatchedItem() override { ++*mDeleted; }
        int* mDeleted;
    };
    ItemWorld world;
    int deleted = 0;
    // A plain pointer, so that the test adds no count of its own to the handle. It is used after
    // the inner block because the twin still keeps the item, and nothing reads it once Forget has
    // been followed by a collection.
    NVmItem* handle = nullptr;
    {
        yasper::ptr<WatchedItem> item(new WatchedItem(&deleted));
        // This item is made directly and not through the world's helper, so the board has to be
        // set by hand.
        item->SetBoard(&world.board);
        handle = item->vmItem.get();
        world.Give("ITEM", item);
        // The object is created inside a function and not assigned, so no script variable is left
        // holding the twin. A global would keep it reachable and the last collection could not
        // free it.
        ASSERT_TRUE(world.Run("def make():\n"
                              "    Tree(ITEM)\n"
                              "make()\n"))
            << world.Error();
        // The builtin holds a script value of the item, which counts as an owner as well.
        // Overwriting it leaves the twin's data value as the item's last holder once the block
        // ends.
        world.SetBuiltin("ITEM", tp_None);
        ASSERT_TRUE(item->GetVmItem().IsValid());
        // A script keeps the twin's drawer past the item.
        world.SetBuiltin("KEPT", tp_get(world.tp, handle->GetObject(), tp_make_string("Drawer")));
    }
    // The native side let go; the handle keeps the twin, and the twin the item.
    world.vm.CollectGarbage();
    // A full collection has just run and the item survived it, so the root held by the handle is
    // enough to keep both alive without any script variable or native pointer.
    EXPECT_EQ(deleted, 0);
    ASSERT_TRUE(handle->IsRooted());
    // Forgetting only takes the root away; the twin becomes garbage at this point and is freed by
    // the collection that follows. The deletion count is therefore read after that collection and
    // not right after this call.
    handle->Forget();
    world.vm.CollectGarbage();
    EXPECT_EQ(deleted, 1) << "the collector freed the twin, whose data value held the last count of the item";
    const tp_obj kept = tp_get(world.tp, tp_get_builtins(world.tp), tp_make_string("KEPT"));
    // The drawer was part of the item, so its memory went with it. The script value that survives
    // has to carry null, or a script still holding it would reach into a deleted object.
    EXPECT_EQ(GetCDataHolder(world.tp, kept)->object, nullptr) << "the kept drawer no longer points at the item";
}

// One building has ordinary values, the other sits at another location, is removed and has a
// fractional position, so each key is read in two differing states where that matters. The
// messages are then followed through a queue of three.
TEST(ItemScriptClass, BaseElementGetSetAndMessages)
{
    ItemWorld world;
    yasper::ptr<Building> house = world.Item<Building>(5, 3);
    house->uid = "7";
    house->name = "hut";
    house->type = "building";
    house->accessible = true;
    yasper::ptr<Building> away = world.Item<Building>(0, 0);
    // This second building provides the opposite answers: location 1 is not the active one, the
    // removed flag reads as dead, and the fractions show the rounding. -3.7 reads as -3 and 2.9 as
    // 2, so a position is cut towards zero and not rounded down.
    away->locationIndex = 1;
    away->x = -3.7f;
    away->y = 2.9f;
    away->removed = true;
    world.Give("HOUSE", house);
    world.Give("AWAY", away);
    ASSERT_TRUE(
        world.Run("t = House(HOUSE)\n"
                  "a = House(AWAY)\n"
                  "c = t.get('cell')\n"
                  "p = t.get('position')\n"
                  "q = a.get('pos')\n"
                  "print(c['col'], c['row'], p['x'], p['y'], q['x'], q['y'])\n"
                  "print(t.get('locind'), t.get('stype'), t.get('subtype'), t.get('uid'), t.get('type'))\n"
                  "print(t.get('name'), t.get('template_name'), t.get('is_loc_active'), a.get('is_loc_active'))\n"
                  "print(t.get('accessible'), t.get('is_accessible'), a.get('accessible'), t.get('is_dead'),"
                  " a.get('is_dead'))\n"
                  "t.set('cell', {'col': 1, 'row': 2})\n"
                  "t.set('uid', 'changed')\n"
                  "a.set('cell', 'not a cell')\n"
                  "t.SendMsg('a')\n"
                  "t.SendMsg('b', 'x', 'y', {'k': 'v'})\n"
                  "t.SendMsg('a', 'z', '', 'not a dict')\n"
                  "print(t.HasMsg('a'), t.HasMsg('a', 'z'), t.HasMsg('a', 'q'), t.HasMsg('c'))\n"
                  "t.RemoveMsg('a')\n"
                  "print(t.HasMsg('a'), t.HasMsg('a', 'z'))\n"
                  "t.RemoveMsg('a', 'z')\n"
                  "print(t.HasMsg('a'), t.HasMsg('b', 'x'))\n"))
        << world.Error();
    // The queue holds 'a' without a parameter, 'b' with 'x' and 'a' with 'z'. Asking for 'a' finds
    // either 'a', asking for 'a' with 'q' finds none. Removing plain 'a' leaves the one with 'z',
    // hence "1 1"; removing that one too gives "0 1", with 'b' untouched.
    EXPECT_EQ(Printed(), Strings({"3 5 88 42 -3 2", "0 house house 7 building", "hut hut 1 0", "1 1 0 0 1", "1 1 0 0",
                                  "1 1", "0 1"}));
    EXPECT_EQ(house->col, 1);
    EXPECT_EQ(house->row, 2);
    // Setting the cell moves the position along with it: row 5, column 3 was at 88, 42 and row 2,
    // column 1 is at 33, 21. Both fit columns 22 apart, rows 7 apart and odd rows pushed 11 to the
    // right.
    EXPECT_EQ(house->x, 33.0f);
    EXPECT_EQ(house->y, 21.0f);
    // The script tried to set the uid to 'changed'. The call raises no error and leaves the value
    // alone, so a script cannot rely on an error to learn that a key is not writable.
    EXPECT_EQ(house->uid, "7");
    EXPECT_EQ(away->col, 0);  // a value that is not a dict reads as row 0, column 0
    EXPECT_EQ(away->row, 0);
}

// The board is laid out so that each question has a differing answer nearby: territory on row 0
// and at row 1, column 0, one cell open to the general only, one cell in full fog, and a cell at
// column 4 that lies outside the four columns.
TEST(ItemScriptClass, BaseElementTypesCellsAndFlags)
{
    ItemWorld world;
    world.board.Territory({"####", "#...", "....", "...."});
    // This cell is outside the player's territory but open to the general. It separates the plain
    // passability test, which refuses it, from the one with the extra flag, which lets a unit
    // through.
    world.board.Cell(1, 2)->generalAccessible = true;
    world.board.Cell(2, 2)->fog = 255;
    yasper::ptr<Building> house = world.Item<Building>(0, 1);
    house->type = "building";
    house->subtype = "house";
    yasper::ptr<Unit> walker = world.Item<Unit>(1, 1);
    walker->type = "unit";
    world.Give("HOUSE", house);
    world.Give("WALKER", walker);
    // A type or subtype may be given as one name or as a list, and an empty list matches nothing.
    // A building asking about the general's cell is refused even with the flag that lets the unit
    // pass.
    ASSERT_TRUE(world.Run(
        "t = House(HOUSE)\n"
        "w = Walker(WALKER)\n"
        "print(t.IsTypeOf(['unit', 'building']), t.IsTypeOf([]), t.IsTypeOf('building'), t.IsTypeOf('unit'))\n"
        "print(t.IsTypeOf('building', 'house'), t.IsTypeOf('building', 'mill'))\n"
        "print(t.IsSubTypeOf('house'), t.IsSubTypeOf(['mill', 'house']), t.IsSubTypeOf(['mill']), t.IsSubTypeOf([]))\n"
        "f = t.FixAddCell({'row': 3, 'col': 2}, {'row': 1, 'col': 1})\n"
        "g = t.FixAddCell({'row': 2, 'col': 2}, {'row': 1, 'col': 1})\n"
        "print(f['row'], f['col'], g['row'], g['col'])\n"
        "print(t.CellsDistance({'row': 0, 'col': 0}, {'row': 3, 'col': 4}), t.CellsDistance(5, {'row': 1, 'col': "
        "-1}))\n"
        "inside = {'col': 0, 'row': 1}\n"
        "outside = {'col': 4, 'row': 1}\n"
        "print(t.IsCellFree(inside), t.IsCellFree(outside), t.IsCellAccessible(inside), "
        "t.IsCellAccessible({'col': 1, 'row': 1}), t.IsCellAccessible(outside))\n"
        "general = {'col': 2, 'row': 1}\n"
        "print(w.IsCellPassable(general), w.IsCellPassable(general, 1), w.IsCellPassable(outside, 1), "
        "t.IsCellPassable(general, 1))\n"
        "print(w.IsTeleportCellPassable(general), w.IsTeleportCellPassable({'col': 2, 'row': 2}, 3), "
        "w.IsTeleportCellPassable(outside))\n"
        "print(t.IsPassable(), w.IsPassable(), t.IsInWindow())\n"
        "t.SetMouseActive(0)\n"
        "w.SetMouseActive('yes')\n"
        "t.SetAccessible(1)\n"
        "t.SetGeneralAccessible(0.5)\n"
        "t.UseFSM(2)\n"
        "print(t.FSM_GetStateID() == '')\n"));
    // FixAddCell allows for the shifted odd rows: row 3, column 2 plus 1, 1 gives row 4, column 4,
    // one column extra, while the same step from row 2 gives row 3, column 3. CellsDistance is
    // squared, 3*3 + 4*4 = 25; the 5 that is not a dict counts as cell 0, 0, so 1 + 1 = 2.
    EXPECT_EQ(Printed(),
              Strings({"1 0 1 0", "1 0", "1 1 0 0", "4 4 3 3", "25 2", "1 0 1 0 0", "0 1 0 0", "1 0 0", "1 0 0", "1"}));
    EXPECT_FALSE(house->mouseActive);
    // SetMouseActive takes a string as true, while SetAccessible raises a type error for the same
    // 'yes' in the test of wrong arguments. The flags are not all read the same way.
    EXPECT_TRUE(walker->mouseActive);
    EXPECT_TRUE(house->accessible);
    // Set with 0.5, which counts as true here. The flag of CheckIsInFog is cut to a whole number
    // first and treats 0.5 as false, so the two must not be swapped for one shared conversion.
    EXPECT_TRUE(house->generalAccessible);
    EXPECT_TRUE(house->fsmInUse);
}

// Three items cover the two conditions: one on the current location and in the window, one on the
// location but out of the window, and one in the window of another location. Each call is made on
// several of them, and only the allowed ones may reach the sound host.
TEST(ItemScriptClass, SoundsPlayOnTheCurrentLocationAndInTheWindow)
{
    // The host comes first so that it is in place before the world exists and outlives it.
    tptest::FakeScriptHost host;
    host.soundIds = {{"SND_A", 1}, {"SND_B", 2}, {"SND_C", 3}};
    ItemWorld world;
    yasper::ptr<DifferentItem> seen = world.Item<DifferentItem>(0, 0);
    seen->inWindow = true;
    yasper::ptr<DifferentItem> hidden = world.Item<DifferentItem>(0, 1);
    yasper::ptr<DifferentItem> away = world.Item<DifferentItem>(0, 2);
    away->inWindow = true;
    away->locationIndex = 1;
    world.Give("SEEN", seen);
    world.Give("HIDDEN", hidden);
    world.Give("AWAY", away);
    ASSERT_TRUE(world.Run("s = Tree(SEEN)\n"
                          "h = Tree(HIDDEN)\n"
                          "a = Tree(AWAY)\n"
                          "for t in [s, h, a]: t.PlaySound('SND_A')\n"
                          "for t in [h, a]: t.PlaySoundG('SND_B')\n"
                          "for t in [s, h, a]: t.PlaySoundRandom(['SND_C'])\n"
                          "s.PlaySoundRandom([])\n"
                          "s.PlaySoundRandom(['SND_A', 'SND_B', 'SND_C'])\n"
                          "for t in [h, a]: t.PlaySoundCycledG('SND_A')\n"
                          "for t in [h, a]: t.StopSoundCycled('SND_A')\n"))
        << world.Error();
    // Of all the calls four samples remain: PlaySound and PlaySoundRandom sound only for the item
    // that is both in the window and on the location, and PlaySoundG only for the hidden one, as
    // it asks about the location alone. The empty list plays nothing and raises no error.
    ASSERT_EQ(host.samples.size(), 4u);
    EXPECT_EQ(Strings(host.samples.begin(), host.samples.begin() + 3), Strings({"1 0", "2 0", "3 0"}));
    // The choice among three names is random, so any of the three ids is accepted. Only the number
    // of samples is fixed.
    EXPECT_TRUE(host.samples[3] == "1 0" || host.samples[3] == "2 0" || host.samples[3] == "3 0") << host.samples[3];
    ASSERT_EQ(host.sounds.calls.size(), 2u);
    // The cycled sound follows the same rule as PlaySoundG: the hidden item starts and stops it,
    // and the item at the other location does neither, so there are exactly two calls.
    EXPECT_EQ(host.sounds.calls[0], "LoopSample 1 1.0");
    // Only the start of the call is compared; the value after the id is left open.
    EXPECT_EQ(host.sounds.calls[1].rfind("FadeOutLoopingSample 1 ", 0), 0u) << host.sounds.calls[1];
}

TEST(ItemScriptClass, AnimationTimeAndPopupMenu)
{
    drawtest::FakeImageHost images;
    images.AddImage("IMG_ANIM", 4, 4, 700);
    ItemWorld world;
    // The camera is moved off the origin so that the menu's place shows whether the view was
    // subtracted.
    world.board.cameras.at(0)->position = TPoint<float>(100.0f, 50.0f);
    yasper::ptr<Building> house = world.Item<Building>(5, 3);
    yasper::ptr<Building> loose = world.Item<Building>(0, 0);
    world.Give("HOUSE", house);
    world.Give("LOOSE", loose);
    // The board is taken away only after Give, because turning an item into a script value gives
    // it the current game's board again.
    loose->board = nullptr;  // an item without a board opens no menu
    ASSERT_TRUE(world.Run("t = House(HOUSE)\n"
                          "print(t.GetAnimationTime('IMG_ANIM'), t.GetAnimationTime('IMG_NONE'))\n"
                          "t.ShowPopupMenu()\n"
                          "House(LOOSE).ShowPopupMenu()\n"))
        << world.Error();
    // The known image reports its 700, and an unknown one gives -1 instead of an error.
    EXPECT_EQ(Printed(), Strings({"700 -1"}));
    // The item's position less the camera's view, plus the drawer's "button" image (none at first).
    LayeredDrawer::ImageDict buttons;
    yasper::ptr<NImg> button(new NImg());
    button->name = "button";
    button->image = "IMG_ANIM";
    button->pos = TPoint<int>(4, -6);
    buttons.Insert("1", button);
    // Only now does the drawer get a "button" image, so the second menu can be told from the first
    // by the image's offset alone.
    house->drawer.Build(&buttons, nullptr);
    house->GetVmItem()->Call("ShowPopupMenu", ">");
    // The building stands at 88, 42 and the camera at 100, 50, which gives -12, -8. The button's
    // offset of 4, -6 then moves the second menu to -8, -14. There is no third entry, since the
    // item without a board opened none.
    EXPECT_EQ(world.board.shown, Strings({"menu:" + house->uid + "@-12,-8", "menu:" + house->uid + "@-8,-14"}));
}

// Every case must stop with its exact error text and leave the building and the board as they
// were. The methods have to read and check their arguments before they change anything, and a new
// method with side effects belongs in this table.
TEST(ItemScriptClass, WrongArgumentsRaiseScriptErrors)
{
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"t.get(5)", "(tp_type) TypeError: unexpected type"},
        {"t.SendMsg('a', 'b', 3)", "(tp_type) TypeError: unexpected type"},
        {"t.SetAccessible('yes')", "(tp_type) TypeError: unexpected type"},
        {"t.IsTeleportCellPassable({'col': 0, 'row': 0}, 'x')", "(tp_type) TypeError: unexpected type"},
        {"t.PlaySoundRandom('SND_A')", "(tp_type) TypeError: unexpected type"},
        {"t.IsTypeOf(5)", "(tp_type) TypeError: unexpected type"},
        {"t.GetAttrInt('hp', 'x')", "(tp_type) TypeError: unexpected type"},
        {"t.BuildRoad({'col': 0, 'row': 0}, 'x')", "(tp_type) TypeError: unexpected type"},
        {"t.LinkCells({'col': 0, 'row': 0}, {'col': 1, 'row': 0}, 'x')", "(tp_type) TypeError: unexpected type"},
        {"t.AddEffect('boom', 5)", "(tp_get) TypeError: ?y"},
        {"t.SetCellSubtype({'col': 0, 'row': 0})", "(_tp_list_pop) KeyError: index out of bounds"},
        {"t.SwitchVariant('level_9')", "In template 'hut' variant 'level_9' was not found"},
    };
    HutTemplates templates;
    for (const auto& c : cases) {
        // A new world for each case, so an error or a change left by one call cannot hide or cause
        // a failure in the next. The templates are only read here and are shared by all cases.
        ItemWorld world;
        yasper::ptr<Building> hut = world.Item<Building>(1, 1, templates.hut);
        // Taken before the call, because the failed SwitchVariant must leave the building on the
        // very variant it had.
        const yasper::ptr<NVariant> variant = hut->variant;
        world.Give("HUT", hut);
        EXPECT_FALSE(world.Run(std::string("t = House(HUT)\n") + c.call + "\n")) << c.call;
        EXPECT_EQ(world.Error(), c.error) << c.call;
        EXPECT_EQ(hut->variant.get(), variant.get()) << c.call;
        EXPECT_FALSE(hut->accessible) << c.call;
        // Row 0, column 0 is the cell that the map calls in the table name, so a change made
        // before the error was noticed would show here.
        EXPECT_EQ(world.board.Cell(0, 0)->subtype, 0) << c.call;
        EXPECT_TRUE(world.board.shown.empty()) << c.call;
    }
}

TEST(ItemScriptClassDeathTest, GetOfAKeyNobodyKnowsEndsTheProgram)
{
    // The block runs in a child process, so the replaced bridge host does not reach the other
    // tests. The last argument is a regular expression matched against the child's error output,
    // which is why the final full stop is escaped.
    EXPECT_DEATH(
        {
            LoudBridgeHost host;
            SetBridgeHost(&host);
            ItemWorld world;
            world.Give("HOUSE", world.Item<Building>(1, 1));
            world.Run("House(HOUSE).get('nonsense')\n");
        },
        "BOX: Unknown BaseElement parameter 'nonsense'\\.");
}

// Two buildings of one template stand on an odd and an even row and at different locations. This
// shows what depends on the place, such as shifted cells and effects, and what is shared through
// the template.
TEST(ItemScriptClass, CoreItemAttributesVariantsAndResources)
{
    HutTemplates templates;
    ItemWorld world;
    world.board.episode = 3;
    yasper::ptr<Building> odd = world.Item<Building>(1, 1, templates.hut);
    yasper::ptr<Building> even = world.Item<Building>(2, 1, templates.hut);
    // Moving the second building to another location must silence its effects, although its
    // attributes and resources still answer.
    even->locationIndex = 1;
    world.Give("ODD", odd);
    world.Give("EVEN", even);
    ASSERT_TRUE(world.Run(
        "t = House(ODD)\n"
        "e = House(EVEN)\n"
        "print(t.HasAttr('hp'), t.HasAttr('speed'), t.GetAttrStr('label'), t.GetAttrStr('missing') == '', "
        "t.GetAttrStr('missing', 'dflt'), t.GetAttrStr('label', 'dflt'))\n"
        "print(t.GetAttrInt('hp'), t.GetAttrInt('hp', 7), t.GetAttrInt('speed', 7.9))\n"
        "print(t.GetAttrInt('speed'), t.HasAttr('speed'), t.GetAttrInt('speed', 7))\n"
        "print(t.GetAttrBool('open'), t.GetAttrBool('missing'))\n"
        "c = t.GetAttrCell('door')\n"
        "f = t.GetAttrCellFixed('door')\n"
        "g = e.GetAttrCellFixed('door')\n"
        "print(c['col'], c['row'], f['col'], f['row'], g['col'], g['row'])\n"
        "p = t.GetAttrPoint('flag_pos')\n"
        "r = t.GetAttrRect('area')\n"
        "print(p['x'], p['y'], r['x'], r['y'], r['w'], r['h'])\n"
        "print(t.HasVariant('level_2'), t.HasVariant('level_9'))\n"
        "price = t.GetRes('price')\n"
        "print(price.Get('gold'), t.GetRes('price', 'level_2').Get('gold'), t.GetRes('nothing'), "
        "t.GetRes('nothing', 'level_2'))\n"
        "price.Set('gold', 99)\n"
        "print(t.GetRes('price', 'level_9').Get('gold'), e.GetRes('price').Get('gold'), t.GetSingleResName('gift'), "
        "t.GetSingleResName('nothing'))\n"
        "print(t.GetEpisodeIndex())\n"
        "for x in [t, e]:\n"
        "    x.AddEffect('boom', {'x': 1.5, 'y': 2})\n"
        "    x.AddXmlEffect('glow', {'x': 3, 'y': 4.9})\n"
        "t.AddFogCircle(1)\n"
        "t.AddWaterCircle(2.5)\n"
        "t.BuildRoad({'col': 1, 'row': 1}, 2)\n"))
        << world.Error();
    // Reading 'speed' with a default gives 7 and stores nothing, but reading it without one gives
    // 0 and leaves the attribute behind, so HasAttr turns to 1 and the default no longer applies.
    // The door, one row down, is row 2, column 2 from the odd row 1 and row 3, column 1 from the
    // even row 2. An unknown variant in GetRes falls back to the same bag, hence the first 99.
    EXPECT_EQ(Printed(), Strings({"1 0 Hut 1 dflt Hut", "100 100 7", "0 1 0", "1 0", "0 1 2 2 1 3", "5 -7 1 2 3 4",
                                  "1 0", "10 20 None None", "99 99 boards None", "3"}));
    // The script changed the template's own bag, which every item of the variant shares.
    EXPECT_EQ(templates.hut->GetDefaultVariant()->GetRes("price")->GetValue("gold"), 99);
    // Both buildings asked for both effects, but only the one on the current location got them.
    // Fractions are cut, 1.5 to 1 and 4.9 to 4.
    EXPECT_EQ(world.board.shown, Strings({"pyro:boom@1,2", "xml:glow@3,4"}));
    EXPECT_EQ(world.board.Cell(1, 1)->type, CELL_FREE_EARTH);
}

// The cell at column 4, row 1 is the interesting one: on a board four columns wide its running
// index is 1 * 4 + 4 = 8, which is a real cell, row 2, column 0. Each operation therefore has to
// check the column by itself and not just the index.
TEST(ItemScriptClass, CoreItemMapOperationsStayOnTheGrid)
{
    HutTemplates templates;
    ItemWorld world;
    // The fogged cell tells apart the values of IsPlaceFreeFor's last argument: left out it
    // accepts fog, 0 refuses it, and 0.5 is cut to 0 and refuses it as well.
    world.board.Cell(1, 3)->fog = 255;
    yasper::ptr<Building> hut = world.Item<Building>(1, 1, templates.hut);
    world.Give("HUT", hut);
    ASSERT_TRUE(world.Run("t = House(HUT)\n"
                          "a = {'col': 1, 'row': 1}\n"
                          "b = {'col': 2, 'row': 2}\n"
                          "c = {'col': 3, 'row': 0}\n"
                          "fogged = {'col': 3, 'row': 1}\n"
                          "free = {'col': 0, 'row': 2}\n"
                          "outside = {'col': 4, 'row': 1}\n"
                          "t.LinkCells(a, b)\n"
                          "t.LinkCells(outside, c)\n"
                          "t.LinkCells(c, outside)\n"
                          "t.LinkCells(c, a)\n"
                          "t.LinkCells(a, c, 1)\n"
                          "t.SetCellSubtype({'col': 0, 'row': 3}, 2.9)\n"
                          "t.SetCellSubtype(outside, 5)\n"
                          "print(t.IsPlaceFreeFor(free, 'hut'), t.IsPlaceFreeFor(fogged, 'hut'), "
                          "t.IsPlaceFreeFor(fogged, 'hut', 0), t.IsPlaceFreeFor(fogged, 'hut', 0.5), "
                          "t.IsPlaceFreeFor(outside, 'hut'), t.IsPlaceFreeFor(free, 'nothing'))\n"
                          "t.ReservePlaceFor({'col': 3, 'row': 3}, 'hut')\n"
                          "t.ReservePlaceFor({'col': 2, 'row': 3}, 'nothing')\n"
                          "t.ReservePlaceFor(outside, 'hut')\n"))
        << world.Error();
    // In order: a free cell, the fogged cell with the flag left out, then refused with 0 and with
    // 0.5, a cell off the grid, and a template name that does not exist. The last two answer 0 and
    // raise no error.
    EXPECT_EQ(Printed(), Strings({"1 1 0 0 0 0"}));
    FakeBoard& board = world.board;
    EXPECT_EQ(board.Cell(1, 1)->link, nullptr);  // unlinked from c, whatever it was linked to
    EXPECT_EQ(board.Cell(0, 3)->link, nullptr);
    // The first call linked a and b both ways. Linking c to a and then undoing that pair cleared a
    // and c only, so b still points at a while a points at nothing; a link is not sure to be
    // mutual.
    EXPECT_EQ(board.Cell(2, 2)->link, board.Cell(1, 1));
    // The subtype was given as 2.9 and is cut to 2.
    EXPECT_EQ(board.Cell(3, 0)->subtype, 2);
    // Reserving a place for the hut writes the subtype 2 into the cell. The next line is the
    // counterpart: with an unknown template name the cell stays at 0.
    EXPECT_EQ(board.Cell(3, 3)->subtype, 2);
    EXPECT_EQ(board.Cell(3, 2)->subtype, 0);
    for (int32_t r = 0; r < 4; ++r)  // the cell one past a row's end is the next row's first
        EXPECT_EQ(board.Cell(r, 0)->subtype, r == 3 ? 2 : 0) << r;
}

// One item stands in the player's territory, the other on a cell open only to the general. The
// answer to HasGeneralAccess changes with the general's state, while HasAccess must not follow it.
TEST(ItemScriptClass, GeneralAccessFollowsTheGeneralsMode)
{
    ItemWorld world;
    FakeBoard& board = world.board;
    board.Territory({"#...", "....", "....", "...."});
    board.Cell(1, 2)->generalAccessible = true;
    board.Cell(2, 2)->generalAccessible = true;
    yasper::ptr<DifferentItem> inTerritory = world.Item<DifferentItem>(0, 0);
    yasper::ptr<DifferentItem> generalOnly = world.Item<DifferentItem>(1, 2);
    world.Give("IN", inTerritory);
    world.Give("GEN", generalOnly);
    // The script objects have to exist before native code can call methods on them. The results
    // need no variable, since each item's handle keeps its twin.
    ASSERT_TRUE(world.Run("Tree(IN)\nTree(GEN)\n")) << world.Error();
    yasper::ptr<Unit> general = world.Item<Unit>(2, 2);
    // Without a general the territory alone counts; with one on a boat both kinds of cell do; with
    // one on foot only the cells marked for the general do, and even the player's own territory is
    // refused.
    const struct {
        const char* mode;
        bool onBoat;
        bool present;
        int32_t inTerritory, generalOnly;
    } cases[] = {{"no general", false, false, 1, 0}, {"on a boat", true, true, 1, 1}, {"stranded", false, true, 0, 1}};
    for (const auto& c : cases) {
        general->onBoat = c.onBoat;
        board.map->general = c.present ? general : yasper::ptr<Unit>();
        // Starting from -1, which is not a valid answer, makes a call that writes no result fail
        // the comparison.
        int32_t in = -1, gen = -1, access = -1;
        inTerritory->GetVmItem()->Call("HasGeneralAccess", ">i", &in);
        generalOnly->GetVmItem()->Call("HasGeneralAccess", ">i", &gen);
        generalOnly->GetVmItem()->Call("HasAccess", ">i", &access);
        EXPECT_EQ(in, c.inTerritory) << c.mode;
        EXPECT_EQ(gen, c.generalOnly) << c.mode;
        EXPECT_EQ(access, 0) << c.mode;
    }
    // In fog no access of either kind.
    inTerritory->inFog = true;
    // Without a general this item had access in the first case above, so the 0 that follows comes
    // from the fog alone.
    board.map->general = yasper::ptr<Unit>();
    int32_t in = -1;
    inTerritory->GetVmItem()->Call("HasGeneralAccess", ">i", &in);
    EXPECT_EQ(in, 0);
}

// Covers the identity of the type and its memory pool. The item is created and deleted directly,
// without a world, because neither needs a board or a script machine.
TEST(DifferentItem, KindTypeNameAndPool)
{
    DifferentItem* first = new DifferentItem();
    EXPECT_EQ(first->itemKind, 2);
    EXPECT_STREQ(first->className, "DifferentItem");
    EXPECT_EQ(first->GetTypeName(), "DifferentItem");
    // The address is kept only to be compared; the object behind it is not read after the delete.
    void* const block = first;
    delete first;
    yasper::ptr<ISerializeItem> second(new DifferentItem());
    // The second item is held through a base class, whose address may differ from that of the
    // whole object. It is cast back first, so that like is compared with like.
    EXPECT_EQ(static_cast<void*>(dynamic_cast<DifferentItem*>(second.get())), block)
        << "the pool hands the freed block out again";
}

// Each case starts a walk in a fresh world and checks the printed result, the stored target, the
// end of the path and the log. A destination is either a cell, or an item with the name of one of
// its cell attributes as an offset.
TEST(UnitScriptClass, TryRunToCellsItemsAndOffsets)
{
    // The walker stands on (0, 0) and has walked to OTHER before; huts on an odd and an even row, and one
    // whose "door" (one row down) lies off the grid.
    const struct {
        // The door is one row down with the odd-row shift: from row 1, column 1 it is row 2,
        // column 2, and from row 2, column 1 it is row 3, column 1. From row 3 it would be row 4,
        // which does not exist. The last argument defaults to 1 and is cut, 2.7 to 2 and 0.9 to 0.
        // A name given with a plain cell changes only the logged text.
        const char* call;
        const char* printed;
        int32_t passType;  // -1: not checked
        const char* target;
        int32_t row, col;  // the path's last cell
        const char* logged;
    } cases[] = {
        {"w.TryRunTo({'col': 3, 'row': 2})", "1", 1, "", 2, 3, nullptr},
        {"w.TryRunTo({'col': 3, 'row': 2}, 'spot', 2.7)", "1", 2, "", 2, 3, nullptr},
        {"w.TryRunTo(House(ODD))", "1", 1, "ODD", 1, 1, nullptr},
        {"w.TryRunTo(House(ODD), '')", "1", 1, "ODD", 1, 1, nullptr},
        {"w.TryRunTo(House(ODD), 'door')", "1", 1, "ODD", 2, 2, nullptr},
        {"w.TryRunTo(House(EVEN), 'door', 0.9)", "1", 0, "EVEN", 3, 1, nullptr},
        {"w.TryRunTo({'col': 4, 'row': 1}, 'far')", "0", -1, "", -1, -1,
         "unit_TryRunTo (cell) failed. {c:4, r:1}, 'far', 1"},
        {"w.TryRunTo(House(EDGE), 'door', 2)", "0", -1, "", -1, -1, "unit_TryRunTo failed. house, 'door', 2"},
    };
    HutTemplates templates;
    for (const auto& c : cases) {
        enginetest::LogCapture log;
        ItemWorld world;
        yasper::ptr<Unit> walker = world.Item<Unit>(0, 0);
        // The map gives each building the name the scripts and the table use, and keeps them all
        // alive while the walker points at one.
        const std::map<std::string, yasper::ptr<CoreItem>> items = {
            {"ODD", world.Item<Building>(1, 1, templates.hut)},
            {"EVEN", world.Item<Building>(2, 1, templates.hut)},
            {"EDGE", world.Item<Building>(3, 3, templates.hut)},
            {"OTHER", world.Item<Building>(3, 0, templates.hut)},
        };
        for (const auto& item : items) world.Give(item.first.c_str(), item.second);
        // The old target makes a forgotten reset visible: a walk to a plain cell and a failed
        // attempt must both leave the target empty, and not merely unchanged.
        walker->targetItem = items.at("OTHER");
        world.Give("WALKER", walker);
        ASSERT_TRUE(world.Run(std::string("w = Walker(WALKER)\nprint(") + c.call + ")\n")) << world.Error();
        EXPECT_EQ(Printed(), Strings({c.printed})) << c.call;
        if (c.passType >= 0) {
            EXPECT_EQ(walker->passType, c.passType) << c.call;
        }
        EXPECT_EQ(walker->targetItem.get(), *c.target ? items.at(c.target).get() : nullptr) << c.call;
        // A row of -1 marks the cases that must fail, and these may not leave the unit moving.
        EXPECT_EQ(walker->moving, c.row >= 0) << c.call;
        if (c.row >= 0) {
            ASSERT_FALSE(walker->path->nodes.empty()) << c.call;
            // Only the last cell is compared, so the route may change freely as long as it ends at
            // the right place.
            const NCell last = CellsOf(walker->path->nodes).back();
            EXPECT_EQ(last.row, c.row) << c.call;
            EXPECT_EQ(last.col, c.col) << c.call;
        }
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.call << "\n" << log.text();
        }
    }
}

// The first half reads the flags back through the script, the second lets the native update run a
// unit whose path was stopped and released again.
TEST(UnitScriptClass, FlagsDirectionAndStops)
{
    ItemWorld world;
    world.board.speeds.unitSpeed = 5.0f;
    yasper::ptr<Unit> walker = world.Item<Unit>(0, 0);
    // The state is set before the script reads the coefficient, and the same native method is
    // asked again below, so the test compares the two answers and pins no number.
    walker->fsm.Init("run");
    world.Give("WALKER", walker);
    ASSERT_TRUE(world.Run("w = Walker(WALKER)\n"
                          "w.SetOnBoat(1)\n"
                          "w.SetOnBoat(1.5)\n"
                          "a = w.IsOnBoat()\n"
                          "w.SetOnBoat(0.5)\n"
                          "print(a, w.IsOnBoat())\n"
                          "w.SetDirection(5.9)\n"
                          "w.SetNeedToTeleport()\n"
                          "print(w.GetDirection(), w.IsMoving())\n"
                          "RUN = w.GetRunFinalCoeff()\n"
                          "w.TryRunTo({'col': 3, 'row': 2})\n"
                          "a = w.IsMoving()\n"
                          "w.StopMove()\n"
                          "b = w.IsMoving()\n"
                          "w.UnstopMove()\n"
                          "print(a, b, w.IsMoving())\n"))
        << world.Error();
    // 1.5 counts as 1 and 0.5 as 0 for the boat flag, and direction 5.9 becomes 5. The last line
    // shows the walk running, halted by StopMove and running again after UnstopMove.
    EXPECT_EQ(Printed(), Strings({"1 0", "5 0", "1 0 1"}));
    EXPECT_EQ(world.Global("RUN").num, walker->GetRunFinalCoeff());
    EXPECT_FALSE(walker->needTeleport) << "the walk start used the teleport flag up";
    // "SetOnBoat" twice with the same value switches once; the stop switches too.
    EXPECT_EQ(world.Log(), Strings({"switch", "switch", "switch"}));

    // Moving again without a path: the unit stays and, once its segment is used up, gets "at_target".
    walker->onCreateSent = true;
    const float x = walker->x;
    const float y = walker->y;
    int32_t ticks = 0;
    // The limit keeps a unit that does not come to rest from hanging the test; the check after the
    // loop then fails instead.
    while (walker->moving && ticks < 200) {
        walker->Update(10);
        ++ticks;
    }
    EXPECT_FALSE(walker->moving);
    // Two more updates after the unit has stopped give the "at_target" message time to reach the
    // script before the log is read.
    walker->Update(10);
    walker->Update(10);
    EXPECT_EQ(walker->x, x);
    EXPECT_EQ(walker->y, y);
    EXPECT_EQ(walker->row, 0);
    EXPECT_EQ(walker->col, 0);
    EXPECT_EQ(world.Log().back(), "msg:at_target:");
}

// Follows a path from one unit to another through the script, then tries teleports on and off the
// grid.
TEST(UnitScriptClass, NextPathsAndTeleports)
{
    ItemWorld world;
    yasper::ptr<Unit> walker = world.Item<Unit>(1, 1);
    yasper::ptr<Unit> follower = world.Item<Unit>(0, 0);
    world.Give("WALKER", walker);
    world.Give("FOLLOWER", follower);
    ASSERT_TRUE(world.Run("w = Walker(WALKER)\n"
                          "f = Walker(FOLLOWER)\n"
                          "EMPTY = f.GetNextPath()\n"))
        << world.Error();
    // A fresh unit's next path is an object without a path.
    EXPECT_EQ(GetCDataHolder(world.tp, world.Global("EMPTY"))->object, nullptr);

    // The path is built by hand from the first three cells of row 0, starting where the follower
    // stands, so its first step is known beforehand.
    yasper::ptr<MapPath> path(new MapPath());
    for (int32_t col = 0; col < 3; ++col) path->nodes.push_back(world.board.Cell(0, col));
    walker->nextPath = path;
    ASSERT_TRUE(world.Run("f = Walker(FOLLOWER)\n"
                          "w = Walker(WALKER)\n"
                          "f.SetNextPath(w.GetNextPath())\n"
                          "f.RunByPath()\n"))
        << world.Error();
    EXPECT_EQ(follower->nextPath.get(), path.get()) << "the path is shared, not copied";
    EXPECT_TRUE(follower->moving);
    EXPECT_EQ(follower->path->nodes.size(), 3u);
    // The follower is already on the path's first cell, so it heads for the second.
    EXPECT_EQ(follower->toCell, world.board.Cell(0, 1));

    // Off the grid in either coordinate (a column past the row's end included) the teleport is ignored.
    const char* const outside[] = {"{'col': 4, 'row': 1}", "{'col': -1, 'row': 2}", "{'col': 0, 'row': 4}",
                                   "{'col': 3, 'row': -1}"};
    // The four cells fail in different ways. On four columns, column 4 of row 1 has the index 8
    // and column -1 of row 2 has 7, both of them real cells, while the other two give 16 and -1. A
    // check of the index alone would let the first two through.
    for (const char* cell : outside) {
        ASSERT_TRUE(world.Run(std::string("Walker(WALKER).TeleportToCell(") + cell + ")\n")) << world.Error();
        EXPECT_EQ(walker->row, 1) << cell;
        EXPECT_EQ(walker->col, 1) << cell;
    }
    ASSERT_TRUE(world.Run("Walker(WALKER).TeleportToCell({'col': 2, 'row': 3})\n")) << world.Error();
    EXPECT_EQ(walker->row, 3);
    EXPECT_EQ(walker->col, 2);
    // A teleport has to move everything at once: row and column, the position on the map, and the
    // cell the next walk starts from. Leaving one behind would put the unit in two places.
    EXPECT_EQ(walker->x, world.board.Cell(3, 2)->x);
    EXPECT_EQ(walker->fromCell, world.board.Cell(3, 2));
}

// Checks when the general's region is recomputed and from which cell, using a single marked cell
// as the witness.
TEST(UnitScriptClass, GeneralAccessClearsAndChecks)
{
    // A flood that starts in the player's territory clears the general's region, so a marked cell
    // tells whether the check ran and where it started.
    ItemWorld world;
    FakeBoard& board = world.board;
    board.Territory({"....", "....", "..#.", "...."});
    yasper::ptr<Unit> general = world.Item<Unit>(2, 2);
    world.Give("GENERAL", general);
    // Marks the cell at row 3, column 3 again before each call and returns whether the mark
    // survived. False means the region was cleared, true that the call left it alone, so the calls
    // do not depend on one another.
    const auto run = [&world](const char* call) {
        world.board.Cell(3, 3)->generalAccessible = true;
        EXPECT_TRUE(world.Run(std::string("Walker(GENERAL).") + call + "\n")) << call << world.Error();
        return world.board.Cell(3, 3)->generalAccessible;
    };
    EXPECT_FALSE(run("ClearGeneralAccess()"));
    // Row 0, column 1 is outside the territory, so the mark survives; row 2, column 2 in the next
    // line is the only territory cell, so it does not.
    EXPECT_TRUE(run("CheckGeneralAccess({'col': 1, 'row': 0})"));
    EXPECT_FALSE(run("CheckGeneralAccess({'col': 2, 'row': 2})"));
    EXPECT_TRUE(run("CheckGeneralAccess()")) << "no general: nothing to start from";
    board.map->general = general;
    // Without an argument the check starts from the general's own cell. Now that the map knows him
    // and he stands on the territory cell, the same call that did nothing before clears the mark.
    EXPECT_FALSE(run("CheckGeneralAccess()"));
}

// The unit's counterpart of the table for buildings: every failing call must leave both units of
// the scene as they were, so arguments and stored paths are checked before anything moves.
TEST(UnitScriptClass, WrongArgumentsRaiseScriptErrors)
{
    // Two cases turn on a missing path rather than a wrong type: RunByPath needs a next path to be
    // set, and the empty object that GetNextPath returns for a fresh unit is refused when handed
    // to SetNextPath.
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"w.TryRunTo({'col': 1, 'row': 1}, 5)", "(tp_type) TypeError: unexpected type"},
        {"w.TryRunTo({'col': 1, 'row': 1}, 'a', 'b')", "(tp_type) TypeError: unexpected type"},
        {"w.TryRunTo(House(HOUSE), 'door', 'b')", "(tp_type) TypeError: unexpected type"},
        {"w.SetOnBoat('yes')", "(tp_type) TypeError: unexpected type"},
        {"w.SetDirection('north')", "(tp_type) TypeError: unexpected type"},
        {"w.RunByPath()", "(Unit) RuntimeError: RunByPath without a next path"},
        {"w.SetNextPath(w.GetNextPath())", "(GetNativePtr) TypeError: the object's native object is gone"},
        // Another kind's item is refused by the class itself, before any method.
        {"Walker(HOUSE).IsMoving()", "(BindElementScriptObject) TypeError: the script class is not the item's own"},
    };
    for (const auto& c : cases) {
        ItemWorld world;
        yasper::ptr<Unit> walker = world.Item<Unit>(1, 1);
        yasper::ptr<Building> house = world.Item<Building>(2, 2);
        world.Give("WALKER", walker);
        world.Give("HOUSE", house);
        EXPECT_FALSE(world.Run(std::string("w = Walker(WALKER)\n") + c.call + "\n")) << c.call;
        EXPECT_EQ(world.Error(), c.error) << c.call;
        // These are the values of a fresh unit, so a call that set a flag, a direction or a walk
        // before it raised its error would be caught.
        EXPECT_FALSE(walker->moving) << c.call;
        EXPECT_FALSE(walker->onBoat) << c.call;
        EXPECT_EQ(walker->direction, 0) << c.call;
        EXPECT_EQ(house->row, 2) << c.call;
        EXPECT_EQ(house->col, 2) << c.call;
    }
}
