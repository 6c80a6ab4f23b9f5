// The level's interface script (task cards, help bubble, portraits, tips, the clock) against the native
// classes the level board registers.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// The interface script's tutorial cloud and task cards against stand-ins of the native interface and of the
// map's items: a saved game brings the step cloud back beside what it speaks of (with its arrow), or keeps
// it closed when the player had closed it, and the step done after the load still takes the arrow away;
// each task card is aimed at what its task needs on the map as the level goes on, and its tip promises a
// view only where the card has one.
const char* const kHudChecker = R"(import hud
from hud import *

SAID = []

class Thing:
    def __init__(self, uid, name, row, col):
        self.uid = uid
        self.name = name
        self.cell = {'row': row, 'col': col}
        self.opened = 0
        self.status = 'map_place'
        self.Drawer = self
        ITEMS['by_uid'][uid] = self

    def get(self, key):
        if key == 'uid':
            return self.uid
        if key == 'name':
            return self.name
        if key == 'cell':
            return self.cell
        return 0

    def ShowImages(self, names, show):
        SAID.append('arrow ' + self.uid + ' ' + str(int(show)))

class Buildings:
    def __init__(self):
        self.placed = []

    def find(self, name, subtype):
        found = []
        for building in self.placed:
            if building.name == name:
                found.append(building)
        return found

class Clock:
    def __init__(self):
        self.level_time = 1000

    def GetTimeInfo(self):
        return {'level_time': self.level_time}

class Dialogs:
    def Open(self, name, param):
        SAID.append('open ' + name)

class Screen(Hud):
    def __init__(self):
        self.cloud = 0
        self.where = [1, 1, 0]

    def GetLocationInfo(self):
        return self.where

    def ShowHelpText(self, x, y, texts, ms, cel):
        SAID.append('help')
        for text in texts:
            SAID.append(text[9:])

    def HideHelpText(self):
        SAID.append('help hidden')

    def ShowTutorialText(self, x, y, text, ms, kind, about):
        self.cloud = 1
        SAID.append('cloud ' + text + ' ' + about)

    def HideTutorialText(self):
        self.cloud = 0
        SAID.append('cloud gone')

    def IsGeneralCloudShown(self):
        return self.cloud

    def ShowWidget(self, id, show):
        SAID.append('arrow ' + id + ' ' + str(int(show)))

    def SetTaskInfo(self, panel, key, value):
        if key == 'uid':
            SAID.append(panel + '=' + value)

    def IsTotalHidden(self, panel):
        return 0

    def GetWidget(self, panel):
        return panel

    def GetWidth(self, panel):
        return 260

    def GetHeight(self, panel):
        return 60

    def ShowTips(self, text, x, y):
        ids = []
        for part in text:
            if istype(part, 'list'):
                ids.append(part[1])
        SAID.append('+'.join(ids))

    def HideTips(self):
        pass

    def SlideH(self, panel):
        SAID.append('in ' + panel)

def new_screen():
    screen = Screen()
    screen.setup()
    return screen

def phase():
    SAID.append('|')

def tutorial():
    reset_items()
    start_level(1, 1)
    Thing('bridge', 'bridge1', 100, 45)
    shown = new_screen()
    shown.show_tutorial()
    phase()
    # Saved with the cloud up: it comes back, and the step done takes it and the arrow away.
    loaded = new_screen()
    loaded.load_state(shown.save_state())
    loaded.restore_tutorial()
    phase()
    complete_task('repair_bridge')
    loaded.tutorial_task_done('repair_bridge')
    phase()
    # The next step's cloud closed by the player before the save stays closed; its arrow still goes.
    closed = new_screen()
    closed.show_tutorial()
    closed.cloud = 0
    phase()
    loaded = new_screen()
    loaded.load_state(closed.save_state())
    loaded.restore_tutorial()
    note_deed('well_built')
    loaded.tutorial_task_done('well_built')
    return ' '.join(SAID)

def cards():
    reset_items()
    start_level(1, 1)
    hud.BMgr = Buildings()
    set_task_slot('build_farm', 2)
    set_task_slot('repair_bridge', 1)
    set_task_slot('gold', 0)
    Thing('hq', 'hq1', 50, 20)
    Thing('bridge', 'bridge1', 100, 45)
    chest = Thing('chest', 'chest1', 108, 57)
    house = Thing('house', 'house1', 88, 51)
    screen = new_screen()
    for panel in ['task_1', 'task_2', 'task_3']:
        screen.on_zone(panel)
    phase()
    hud.BMgr.placed.append(Thing('1000001', 'well', 60, 30))
    chest.opened = 1
    screen.on_zone('task_2')
    screen.on_zone('task_1')
    screen.on_zone('task_3')
    phase()
    hud.BMgr.placed.append(Thing('1000002', 'farm1', 64, 30))
    house.status = 'normal'
    screen.on_zone('task_2')
    screen.on_zone('task_1')
    screen.on_zone('task_3')
    phase()
    # Lantern Hollow: the lantern post, and the granite nearest the headquarters until the quarry stands.
    reset_items()
    start_level(1, 2)
    hud.BMgr = Buildings()
    set_task_slot('light_lantern', 2)
    set_task_slot('build_quarry', 1)
    Thing('hq', 'hq1', 48, 12)
    Thing('lantern_post', 'lantern_post1', 70, 30)
    Thing('1000003', 'granite', 62, 63)
    Thing('1000004', 'granite', 100, 14)
    screen.on_zone('task_2')
    screen.on_zone('task_1')
    screen.on_zone('task_3')
    hud.BMgr.placed.append(Thing('1000005', 'quarry1', 98, 16))
    screen.on_zone('task_2')
    return ' '.join(SAID)

def advice():
    reset_items()
    start_level(1, 1)
    hud.UStats = Clock()
    Thing('bridge', 'bridge1', 100, 45)
    chest = Thing('chest', 'chest1', 108, 57)
    house = Thing('house', 'house1', 88, 51)
    screen = new_screen()
    # The foreman's step is up: the help button leaves it be.
    screen.cloud = 1
    screen.show_help()
    phase()
    complete_task('repair_bridge')
    note_deed('well_built')
    screen.show_help()
    chest.opened = 1
    screen.show_help()
    house.status = 'normal'
    screen.show_help()
    phase()
    complete_task('build_farm')
    complete_task('gold')
    screen.show_help()
    phase()
    # Lantern Hollow with its clock, then without one (the relaxed mode).
    reset_items()
    start_level(1, 2)
    chest = Thing('chest', 'chest1', 40, 26)
    house = Thing('house', 'house1', 96, 30)
    screen.where = [1, 2, 0]
    screen.show_help()
    hud.UStats.level_time = 0
    screen.show_help()
    complete_task('light_lantern')
    screen.show_help()
    # Gold still lacking with none left on the map: the level's own text, not a word of all being done.
    complete_task('build_quarry')
    chest.opened = 1
    house.status = 'normal'
    screen.show_help()
    phase()
    # A level without advice of its tasks has the text of its own.
    screen.where = [2, 1, 0]
    screen.show_help()
    return ' '.join(SAID)

def panels():
    reset_items()
    start_level(1, 2)
    raider = Thing('raider', 'raider1', 10, 10)
    raider.is_going_home = 0
    screen = new_screen()
    screen.show_panels()
    phase()
    raider.is_going_home = 1
    screen.show_panels()
    return ' '.join(SAID)

def button_tips():
    hud.dlg = Dialogs()
    screen = new_screen()
    screen.on_zone('shop_button')
    screen.on_button('idBuildings')
    screen.on_zone('shop_button')
    screen.on_zone('menu_button')
    return ' '.join(SAID)

def inventory_tips():
    reset_items()
    start_level(1, 2)
    screen = new_screen()
    for held in [0, 1, 0]:
        if held:
            add_quest_item(LANTERN_ITEM)
        else:
            remove_quest_item(LANTERN_ITEM)
        for zone in ['inventory', 'inventory_items']:
            screen.zone = ''
            screen.on_zone(zone)
    return ' '.join(SAID)

def menu():
    hud.dlg = Dialogs()
    screen = new_screen()
    screen.on_button('idMenu')
    phase()
    screen.on_msg('escape_pressed')
    phase()
    screen.Open_game_menu()
    return ' '.join(SAID)

class TimeLeft:
    def __init__(self, ms):
        self.ms = ms

    def GetTimeInfo(self):
        return {'time': self.ms, 'level_time': 1200000, 'norm_left_time': 0.5}

# The clock's tip as it is written: its minutes and seconds.
class ClockScreen(Screen):
    def ShowTips(self, text, x, y, normal=1):
        numbers = []
        for part in text:
            if istype(part, 'list') and part[0] == 'digit':
                numbers.append(str(int(part[1])))
        SAID.append('tip ' + ':'.join(numbers))

# The interface's panels at their sizes on the screen, the tip box the size of a counter's long tip: where
# the native interface, asking Get_tip_position, puts each tip of the top row.
class TipScreen(Screen):
    def GetWidth(self, panel):
        if panel == 'competitor_slide':
            return 298
        if panel == 'workers_bar':
            return 88
        return 120

    def GetHeight(self, panel):
        if panel == 'competitor_slide':
            return 122
        if panel == 'workers_bar':
            return 90
        return 44

    def ShowTips(self, text, x, y, normal=1):
        at = self.Get_tip_position({'x': x, 'y': y}, {'w': 510, 'h': 125})
        SAID.append(str(int(at['x'])) + ',' + str(int(at['y'])))

def row_tips():
    reset_items()
    start_level(1, 2)
    screen = TipScreen()
    screen.setup()
    for name in ['res_food', 'res_boards', 'res_bricks', 'res_coins']:
        screen.show_panel_tip(panel_tip(name))
    return ' '.join(SAID)

def clock():
    reset_items()
    start_level(1, 1)
    AUTOPLAY['mode'] = ''
    hud.UStats = TimeLeft(868400)
    screen = ClockScreen()
    screen.setup()
    screen.on_zone('time')
    # Within the same second the tip stands as it is.
    hud.UStats.ms = 868100
    screen.on_update(30)
    phase()
    hud.UStats.ms = 867900
    screen.on_update(30)
    hud.UStats.ms = 568000
    screen.on_update(30)
    screen.on_update(30)
    phase()
    # The pointer gone, the clock's tip is not written again.
    screen.on_zone('')
    hud.UStats.ms = 500000
    screen.on_update(30)
    return ' '.join(SAID)
)";

}  // namespace

// A game saved with the foreman's step cloud up shows it again after the load, beside what it speaks of and
// with its arrow; a step the player had closed stays closed. Either way the step done after the load takes
// its arrow away.
TEST(ScriptContractTest, ASavedGameBringsTheTutorialStepsCloudBack)
{
    EXPECT_EQ(RunHudChecker("hud_tutorial_contract", kHudChecker, "tutorial"),
              "cloud TUT_REPAIR_BRIDGE bridge arrow bridge 1 | "
              "arrow bridge 0 cloud TUT_REPAIR_BRIDGE bridge arrow bridge 1 | "
              "cloud gone arrow bridge 0 | "
              "cloud TUT_BUILD_WELL idBuildings arrow idTutArrow 1 | "
              "cloud gone arrow idTutArrow 0");
}

// Each task card is aimed at what its task needs on the map (its "uid" for the native click) whenever the
// pointer comes onto it, and its tip says a click shows where only when it does: the farm's card at the
// well, then at the farm; the gold's at the unopened chest, then at the house whose repair pays gold, then
// nowhere, its tip also saying where the level's gold comes from; the quarry's at the granite nearest the
// headquarters, then at the quarry.
TEST(ScriptContractTest, EachTaskCardShowsWhereItsTaskIsOnTheMap)
{
    EXPECT_EQ(
        RunHudChecker("hud_cards_contract", kHudChecker, "cards"),
        "task_1= TIP_TASK_CARD_NO_MAP task_2=bridge TIP_TASK_CARD task_3=chest TIP_TASK_CARD+TIP_GOLD_WHERE_1_1 | "
        "task_2=bridge TIP_TASK_CARD task_1=1000001 TIP_TASK_CARD task_3=house TIP_TASK_CARD+TIP_GOLD_WHERE_1_1 | "
        "task_2=bridge TIP_TASK_CARD task_1=1000002 TIP_TASK_CARD task_3= TIP_TASK_CARD_NO_MAP+TIP_GOLD_WHERE_1_1 | "
        "task_2=1000004 TIP_TASK_CARD task_1=lantern_post TIP_TASK_CARD task_3= TIP_TASK_CARD_NO_MAP "
        "task_2=1000005 TIP_TASK_CARD");
}

// The help button's advice follows the tasks: a text for each task not yet done, in the level's task
// order, never one for a task done. The farm's speaks of the well until one stands; the gold's of where gold
// still waits (the chest across the meadow, then the ruined house, then nowhere), of the chest's hourglass
// only while a clock runs; once every task is done the bubble says so. A level without advice of its tasks,
// or with tasks left that none speaks of, keeps its own text.
TEST(ScriptContractTest, TheHelpBubbleAdvisesOnlyTheTasksNotYetDone)
{
    EXPECT_EQ(RunHudChecker("hud_advice_contract", kHudChecker, "advice"),
              "help WELL_FARM BRIDGE GOLD_CHEST_RIVER | "
              "help FARM GOLD_CHEST_RIVER help FARM GOLD_HOUSE help FARM | "
              "help ALL_DONE | "
              "help LANTERN QUARRY GOLD_CHEST_HOURGLASS help LANTERN QUARRY GOLD_CHEST help QUARRY GOLD_CHEST "
              "help 1_2_NO_CLOCK | "
              "help 2_1");
}

// Build mode over, the panels it put away come back; the raider's portrait only while he is in the valley:
// a portrait back after he fled would speak of a raider and an arrow the map no longer shows.
TEST(ScriptContractTest, AfterBuildModeTheRaidersPortraitComesBackOnlyWhileHeIsThere)
{
    EXPECT_EQ(RunHudChecker("hud_panels_contract", kHudChecker, "panels"),
              "in workers_bar in task_1 in task_2 in task_3 in inventory in enemy_bar in face_bar | "
              "in workers_bar in task_1 in task_2 in task_3 in inventory in face_bar");
}

// A button of the interface says what it does under the pointer, and says it again when the pointer is
// still on it after what it opened has closed (the shop's button stood without its tip after the shop was
// closed over it).
TEST(ScriptContractTest, AButtonSaysWhatItDoesAgainAfterWhatItOpenedClosed)
{
    EXPECT_EQ(RunHudChecker("hud_button_tips_contract", kHudChecker, "button_tips"),
              "TIP_SHOP_BUTTON open BuildingsMenu TIP_SHOP_BUTTON TIP_MENU_BUTTON");
}

// The inventory's tips name only the things it holds: its chest says what the inventory is, whatever it
// holds; beside it, the lantern's own tip says what it is and where it is used while it is held, and what
// the inventory is while nothing is (naming a thing still to be found would give the find away).
TEST(ScriptContractTest, TheInventorysTipNamesOnlyTheThingsItHolds)
{
    EXPECT_EQ(RunHudChecker("hud_inventory_contract", kHudChecker, "inventory_tips"),
              "TIP_INVENTORY TIP_INVENTORY TIP_INVENTORY TIP_ITEM_LANTERN TIP_INVENTORY TIP_INVENTORY");
}

// The pause menu, however it opens (the HUD's menu button, Escape, the program's call when the window
// loses the focus), takes the level's hint away first: a paused level would leave it under the menu.
TEST(ScriptContractTest, ThePauseMenuOpensWithoutTheLevelsHintUnderIt)
{
    EXPECT_EQ(RunHudChecker("hud_menu_contract", kHudChecker, "menu"),
              "help hidden open IngameMenu | help hidden open IngameMenu | help hidden open IngameMenu");
}

// The clock runs on under the pointer, and its tip with it: written anew as its seconds move (a tip shown
// at 14:28 said so still five minutes later), and no more once the pointer has left the clock.
TEST(ScriptContractTest, TheClocksTipFollowsTheClockWhileItIsShown)
{
    EXPECT_EQ(RunHudChecker("hud_clock_contract", kHudChecker, "clock"), "tip 14:28 | tip 14:27 tip 9:28 |");
}

// The tips under the top row's counters all hang at one height under their counters: one that would meet
// the rival's panel moves left of it, still under its counter (the bricks' and the silver's tips once
// dropped below the rival's panel, far under the boards' tip). One that cannot stay under its point so
// (the clock's, over the rival's panel) moves above or below the panel, whichever is nearer, as before.
TEST(ScriptContractTest, TheCountersTipsHangAtOneHeightUnderTheirCounters)
{
    EXPECT_EQ(RunHudChecker("hud_row_tips_contract", kHudChecker, "row_tips"), "92,50 140,50 210,50 210,50");
    const std::string row = ";0,44,88,90;10,0,120,44;140,0,120,44;270,0,120,44;400,0,120,44;724,44,298,122";
    ExpectAnswers("tip_row_contract", kTipAndPriceChecker, "place",
                  {
                      // Right of the workers' dial, still under the food counter.
                      {"10,50,510,125,1024,120" + row, "92,50"},
                      {"140,50,510,125,1024,120" + row, "140,50"},
                      {"270,50,510,125,1024,120" + row, "210,50"},
                      {"400,50,510,125,1024,120" + row, "210,50"},
                      {"780,48,250,30,1024,0" + row, "780,10"},
                      // A tip too wide to stay under its counter beside the rival's panel moves down.
                      {"400,50,700,125,1024,120" + row, "400,170"},
                      // Without the screen's width the tip moves down, as every other tip.
                      {"400,50,510,125" + row, "400,170"},
                  });
}
