# The level machine's board module: the native level board calls these functions. It makes the
# managers' and the interface's script objects and the script objects of the map items (their classes
# live in the modules items and hud), keeps the level's task slots and, in the autoplay archive, plays
# the level by itself.

from common import *
from managers import *
# serializer brings lvl_rules, the level rules and their state, along.
from serializer import *
from items import *
from hud import *

BOARD = None
AWAITING_DLG_INFO = []
# Task slots handed out by UI.AddGameTask, by task name.
TASK_SLOTS = {}
# The level's opening tasks: (name, count, text id).
START_TASKS = [['build_farm', 1, 'TASK_BUILD_FARM'], ['repair_bridge', 1, 'TASK_REPAIR_BRIDGE']]


# ---- Functions the board calls -----------------------------------------------------------------------------

# The classes a saved game rebuilds, by key, with the global name of the single ones.
MANAGER_GLOBALS = {'buildings_mgr': 'BMgr', 'units_mgr': 'UMgr', 'tasks_mgr': 'TMgr', 'quests_mgr': 'QMgr',
                   'events_mgr': 'EMgr'}
for mgr_name in MANAGER_CLASSES:
    register_class(mgr_name, MANAGER_CLASSES[mgr_name], MANAGER_GLOBALS[mgr_name])
register_class('hud', Hud, 'UI')
register_class('building', BuildingObject, '', 1)
register_class('item', ItemObject)
register_class('unit', UnitObject)


def create_mgr(name, data):
    mgr = create_manager(name, data)
    mgr.serial_name = name
    return mgr


def create_ui(data):
    ui = Hud(data)
    ui.serial_name = 'hud'
    ui.setup()
    ui.AddSelfToGlobal('UI')
    return ui


def Set_level_board(board):
    global BOARD
    BOARD = board
    BOARD_REF['board'] = board
    if board == None:
        close_rolls()


def reset():
    global TASK_SLOTS
    global AWAITING_DLG_INFO
    TASK_SLOTS = {}
    AWAITING_DLG_INFO = []
    reset_rules()
    reset_items()


# The script object the board asks for as it makes a map item. Buildings and items whose variant has a
# fog radius clear the fog around them as they are made (clears_fog), so that the level's first picture
# of its fog shows what the items read with the level cleared.
def make_item_object(cls, serial_name, data, clears_fog):
    obj = cls(data)
    obj.serial_name = serial_name
    obj.setup()
    if clears_fog:
        obj.AddFogCircle(1)
    return obj


def create_building(kind, subtype, data):
    return make_item_object(BuildingObject, 'building', data, 1)


def create_item(kind, subtype, data):
    return make_item_object(ItemObject, 'item', data, 1)


def create_unit(kind, subtype, data):
    return make_item_object(UnitObject, 'unit', data, 0)


def show_ui():
    UI.show_panels()


def hide_ui():
    UI.hide_panels()


# The day's end loses the level; where the rival's bar reached its end first, the loss says the rival won.
def Time_is_up():
    trace('Time_is_up')
    dlg.Open('LevelFailedDlg', '', {'rival_won': flag(rival_won())})


# The developer key: every task of the level done at once, and the level won.
def Cheat_level_complete():
    slots = task_slots()
    for name in slots:
        if complete_task(name):
            UI.SendMessage(slots[name], 'task_complete', '')
    if all_tasks_done():
        BMgr.level_won()


def On_init_complete(location):
    pass


# The level's tasks come from its rules in lvl_rules (START_TASKS when the level has none of its own),
# each with its picture for the task panel. In the relaxed mode the night does not fall.
def Hardcode_on_start(episode, level, settings):
    rules = start_level(episode, level)
    relax = LBoard.GetUserInfo('game_mode') == 'relax'
    if relax:
        state()['night'] = 0
        state()['relax'] = 1
    tasks = rules['tasks']
    if len(tasks) == 0:
        tasks = START_TASKS
    for task in tasks:
        slot = UI.AddGameTask(task[0], task[1], task[2], task_picture(task[0]))
        if slot >= 0:
            TASK_SLOTS[task[0]] = slot
            set_task_slot(task[0], slot)
    # The rival company races us from the start where the level has one; its race is the level's clock, which
    # the relaxed mode stops, so there it does not come.
    if has_rival():
        UI.ShowCompetitorSlide(1)
        UI.SetOurProgress(0)
    bring_gems(episode, level)


# The player's profile as the level machine reaches it.
class BoardProfile:
    def Get_user_setting(self, key):
        return LBoard.GetUserSetting(key)


# The foreman brings the gems of every level he has won (this one's earlier win included) into the stock,
# where his panel's skill bars show them and the red ones make him walk faster. A new level's stock starts without gems; a saved game keeps
# its stock, gems and all, so only a new start brings them.
def bring_gems(episode, level):
    counts = carried_gems(BoardProfile(), episode, level)
    brought = ''
    for gem in GEM_KINDS:
        if counts[gem] > 0:
            UStats.AddResValue(gem, counts[gem])
        brought = brought + ' ' + gem + ' ' + str(int(counts[gem]))
    trace('Gems brought:' + brought)


def Hardcode_on_start_sublevel(episode, level, location, settings):
    pass


def Set_awaiting_dlg_info(info):
    global AWAITING_DLG_INFO
    AWAITING_DLG_INFO = info


def Get_awaiting_dlg_info():
    return AWAITING_DLG_INFO




# ---- Autoplay ---------------------------------------------------------------------------------------------
# With SAMPLE_AUTOPLAY set the level plays itself on the interface's updates, through the same calls a
# player's clicks make (a click on an item, a row of its popup menu, the shop's button, the help button).
# 1_1 finds the red gem, asks for help (the view goes to the bridge), takes the bridge's repair from the
# shop into build mode (the test input clicks its place, and the workers repair it), opens the chest on the far bank the repair cleared (a comet takes its gold to the gold bar),
# takes the sawmill into build mode (the test input moves the mouse over the map meanwhile, so the trees
# light up), then places a sawmill and a well,
# waits for the sawmill's first tree and the well, shows the sawmill's area from its popup menu and
# completes its tasks.
# 1_2 opens the chest (its hourglass stops the clock), asks the house's repair while the raider is there
# and the lantern post too early (both refused with their reasons), waits for the saved game the menu
# side makes, and once loaded from it goes down to the cave (the sublevel fade),
# takes the lantern, comes back, lights the post with it (the raider flees) and is won while the time bonus
# still runs. The progress is part of the level rules' state, so it survives the save; the time since the load
# starts at the save's zero.

# Level time the autoplay gives each stage of 1_1 before it goes on without it.
AUTOPLAY_REPAIR_MS = 60000
AUTOPLAY_BUILD_MS = 60000
# How long the autoplay keeps the board in build mode while the test input moves the mouse.
AUTOPLAY_BUILD_MODE_MS = 4000


def autoplay_state():
    s = state()
    if not ('autoplay' in s) or s['autoplay'] == None:
        s['autoplay'] = {'time': 0, 'loaded_time': 0, 'cave': 0, 'done': 0, 'stage': 0, 'at': 0}
    return s['autoplay']


# The next stage once the stage's time has come.
def autoplay_next(auto, wait):
    if auto['time'] - auto['at'] < wait:
        return 0
    auto['stage'] = auto['stage'] + 1
    auto['at'] = auto['time']
    return 1


def autoplay_level_tick(dt):
    auto = autoplay_state()
    auto['time'] = auto['time'] + dt
    level = state()['level']
    if auto['done'] or BMgr.IsSwitchingLevels():
        return
    if level == '1_2':
        autoplay_1_2(auto, dt)
    elif level == '1_1':
        autoplay_1_1(auto)
    elif auto['time'] >= 5000:
        autoplay_finish_level()


AUTOPLAY_TICK['tick'] = autoplay_level_tick


def autoplay_click(uid):
    item = item_by_uid(uid)
    if item == None:
        autoplay_trace('click ' + uid + ': no such item')
        return None
    autoplay_trace('click ' + uid)
    item.SendMsg('click')
    return item


def autoplay_1_1(auto):
    stage = auto['stage']
    if stage == 0 and autoplay_next(auto, 3500):
        autoplay_click('gem_bush')
    elif stage == 1 and autoplay_next(auto, 3000):
        autoplay_trace('help')
        UI.on_button('idHelp')
    elif stage == 2 and autoplay_next(auto, 1000):
        autoplay_repair_bridge()
    elif stage == 3:
        if bridge_repaired() or auto['time'] - auto['at'] >= AUTOPLAY_REPAIR_MS:
            if bridge_repaired():
                autoplay_trace('bridge repaired')
            else:
                autoplay_trace('bridge not repaired')
            autoplay_next(auto, 0)
    elif stage == 4 and autoplay_next(auto, 2000):
        # The repaired bridge has cleared the far bank, where the chest stands.
        autoplay_click('chest')
    elif stage == 5 and autoplay_next(auto, 5000):
        autoplay_build_mode()
    elif stage == 6 and autoplay_next(auto, AUTOPLAY_BUILD_MODE_MS):
        autoplay_place_buildings()
    elif stage == 7:
        mill = autoplay_building('sawmill1')
        well = autoplay_building('well')
        ready = mill != None and mill.first_done and well != None and well.status == 'normal'
        if ready or auto['time'] - auto['at'] >= AUTOPLAY_BUILD_MS:
            if not ready:
                autoplay_trace('buildings not ready')
            autoplay_next(auto, 0)
    elif stage == 8 and autoplay_next(auto, 2000):
        mill = autoplay_building('sawmill1')
        if mill != None and mill.status == 'normal':
            autoplay_click(item_text(mill, 'uid'))
    elif stage == 9 and autoplay_next(auto, 1000):
        # The click's popup menu is open by now: its row "Show its area".
        mill = autoplay_building('sawmill1')
        if mill != None and mill.status == 'normal':
            mill.On_menu_item_click('area')
    elif stage == 10 and autoplay_next(auto, 4000):
        autoplay_finish_level()


def autoplay_1_2(auto, dt):
    if not state()['loaded']:
        # Before the save: the lantern post cannot light without its lantern; the chest's hourglass
        # stops the clock (the saved game keeps the bonus running).
        if auto['cave'] == 0 and auto['time'] >= 500:
            auto['cave'] = -1
            autoplay_click('chest')
        elif auto['cave'] == -1 and auto['time'] >= 1000:
            # The house's repair while the raider keeps the builders away: refused, with its reason.
            auto['cave'] = -2
            house = autoplay_click('house')
            if house != None:
                house.On_menu_item_click('repair')
        elif auto['cave'] == -2 and auto['time'] >= 1500:
            auto['cave'] = -3
            autoplay_click('lantern_post')
        return
    if not ('loaded_time' in auto):
        auto['loaded_time'] = 0
    auto['loaded_time'] = auto['loaded_time'] + dt
    if auto['cave'] <= 0 and auto['loaded_time'] >= 2000:
        auto['cave'] = 1
        autoplay_trace('sublevel')
        autoplay_click('cave_door')
    elif auto['cave'] == 1 and auto['loaded_time'] >= 5000:
        auto['cave'] = 2
        autoplay_click('lantern_chest')
        autoplay_trace('lantern taken')
    elif auto['cave'] == 2 and auto['loaded_time'] >= 7000:
        auto['cave'] = 3
        autoplay_click('cave_exit')
    elif auto['cave'] == 3 and auto['loaded_time'] >= 9000:
        # Back on the main map: the foreman's letter, read from the news panel.
        auto['cave'] = 4
        UI.on_button('idLetter')
    elif auto['cave'] == 4 and auto['loaded_time'] >= 11000:
        # The letter showed the post: the lantern carried up lights it.
        auto['cave'] = 5
        autoplay_click('lantern_post')
    elif auto['cave'] == 5 and auto['loaded_time'] >= 13000:
        # The raider has had the time to flee.
        if state()['lantern_lit']:
            autoplay_trace('lantern lit')
        else:
            autoplay_trace('lantern not lit')
        autoplay_finish_level()


def autoplay_building(name):
    for item in BMgr.find(name, ''):
        return item
    return None


def level_bridge():
    return autoplay_building('bridge1')


def bridge_repaired():
    bridge = level_bridge()
    return bridge != None and bridge.status == 'normal'


# The shop's repair button takes the bridge into build mode: the view goes to its place, over which the
# repaired bridge follows the mouse; the test input clicks the place (the played runs repair it from its
# popup menu).
def autoplay_repair_bridge():
    bridge = level_bridge()
    if bridge == None:
        autoplay_trace('repair no bridge')
        return
    autoplay_trace('repair bridge1')
    dlg.Open('BuildingsMenu', '', {'pick': 'btn_repair'})


# The tree the sawmill will stand by, and the free cells beside it for the sawmill and the well: the
# trees nearest the headquarters first.
def autoplay_site():
    hq = autoplay_building('hq1')
    if hq == None:
        return None
    trees = BMgr.GetItemsInRadius(hq, hq.get('cell'), 60, 'tree')
    for tree in trees:
        if tree.get('variant_name') == 'level_1':
            mill = free_cell_near(tree, 'sawmill1', [])
            if mill != None:
                well = free_cell_near(tree, 'well', [mill])
                if well != None:
                    return [tree, mill, well]
    return None


def free_cell_near(item, name, taken):
    cell = item.get('cell')
    for dr in [4, -4, 6, -6, 8, -8, 2, -2, 10, -10]:
        for dc in [0, 2, -2, 3, -3]:
            spot = {'row': cell['row'] + dr, 'col': cell['col'] + dc}
            clash = 0
            for other in taken:
                if abs(other['row'] - spot['row']) < 5 and abs(other['col'] - spot['col']) < 3:
                    clash = 1
            if not clash and item.IsPlaceFreeFor(spot, name, 0):
                return spot
    return None


# The shop's sawmill puts the board into build mode (the test input moves the mouse meanwhile); the view
# goes to the trees first.
def autoplay_build_mode():
    site = autoplay_site()
    if site == None:
        autoplay_trace('no building site')
        return
    autoplay_state()['site'] = [site[1], site[2]]
    Camera.SetTo(site[0])
    autoplay_trace('build mode sawmill1')
    dlg.Open('BuildingsMenu', '', {'pick': 'btn_sawmill'})


# Build mode ends; the sawmill and the well are placed where the site has room, as the board places them.
def autoplay_place_buildings():
    if LBoard.IsBuildMode():
        LBoard.CancelBuildMode()
    site = None
    if 'site' in autoplay_state():
        site = autoplay_state()['site']
    if site == None:
        autoplay_trace('no building site')
        return
    location = BMgr.GetCurMapIndex()
    BMgr.Add_build_item(location, 'sawmill1', site[0])
    BMgr.Add_build_item(location, 'well', site[1])


def autoplay_finish_level():
    autoplay_state()['done'] = 1
    autoplay_trace('tasks_done ' + state()['level'])
    Cheat_level_complete()
