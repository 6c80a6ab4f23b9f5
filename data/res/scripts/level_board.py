# The level machine's board module: the native level board calls these functions. It makes the
# managers' and the interface's script objects, the script objects of the map items (one base class per
# family, every method native code calls with a harmless default), and keeps the level's task slots.

from common import *
from managers import *
# serializer brings lvl_rules, the level rules and their state, along.
from serializer import *

BOARD = None
AWAITING_DLG_INFO = []
# Task slots handed out by UI.AddGameTask, by task name.
TASK_SLOTS = {}
# The level's opening tasks: (name, count, text id).
START_TASKS = [['build_farm', 1, 'TASK_BUILD_FARM'], ['repair_bridge', 1, 'TASK_REPAIR_BRIDGE']]


# ---- Map items ----------------------------------------------------------------------------------------

def setup_item(obj):
    obj.status = 'normal'
    obj.is_shown = 1
    obj.is_hidden = 0
    obj.is_deactivated = 0
    obj.is_indians = 0
    obj.is_going_home = 0
    obj.energy = 100
    obj.is_under_attack = 0
    obj.restore_eff_k = 1
    obj.max_variant = ''
    obj.current_effectiveness = 100
    obj.is_offscreen = 0


# The fields of a map item's script object that a saved game keeps (native code reads them).
def item_state(obj):
    return {'status': obj.status, 'is_shown': obj.is_shown, 'is_hidden': obj.is_hidden,
            'is_deactivated': obj.is_deactivated, 'is_indians': obj.is_indians,
            'is_going_home': obj.is_going_home, 'energy': obj.energy, 'is_under_attack': obj.is_under_attack,
            'restore_eff_k': obj.restore_eff_k, 'max_variant': obj.max_variant,
            'current_effectiveness': obj.current_effectiveness, 'is_offscreen': obj.is_offscreen}


# A saved state read back: fields it lacks keep their values.
def restore_item_state(obj, state):
    if state == None:
        return
    if 'status' in state:
        obj.status = state['status']
    if 'is_shown' in state:
        obj.is_shown = state['is_shown']
    if 'is_hidden' in state:
        obj.is_hidden = state['is_hidden']
    if 'is_deactivated' in state:
        obj.is_deactivated = state['is_deactivated']
    if 'is_indians' in state:
        obj.is_indians = state['is_indians']
    if 'is_going_home' in state:
        obj.is_going_home = state['is_going_home']
    if 'energy' in state:
        obj.energy = state['energy']
    if 'is_under_attack' in state:
        obj.is_under_attack = state['is_under_attack']
    if 'restore_eff_k' in state:
        obj.restore_eff_k = state['restore_eff_k']
    if 'max_variant' in state:
        obj.max_variant = state['max_variant']
    if 'current_effectiveness' in state:
        obj.current_effectiveness = state['current_effectiveness']
    if 'is_offscreen' in state:
        obj.is_offscreen = state['is_offscreen']


# Clicks on the items of the levels: a chest opens once and pays its gold; in 1_2 the cave door leads
# down, the exit back up, the chest in the cave holds the lantern (taken once), and the lantern post,
# clicked while the lantern is carried, wakes its game action.
def item_clicked(obj):
    uid = obj.get('uid')
    if uid == 'chest':
        open_chest(obj)
    elif uid == 'cave_door':
        LBoard.OpenSublevel(1)
    elif uid == 'cave_exit':
        LBoard.OpenSublevel(0)
    elif uid == 'lantern_chest' and quest_item_count(LANTERN_ITEM) == 0:
        carry_lantern()
    elif uid == 'lantern_post' and quest_item_count(LANTERN_ITEM) > 0:
        trace('Lantern post: ' + LANTERN_EVENT)
        EMgr.SendGlobalMsg(LANTERN_EVENT)


def open_chest(obj):
    if obj.get('variant_name') == 'open' or not obj.HasVariant('open'):
        return
    # The reward belongs to the closed chest's variant: paid before the lid opens.
    pay_reward(obj)
    obj.SwitchVariant('open')
    trace('Chest opened: ' + obj.get('uid'))


# The lantern taken in the cave: the quest item in the player's inventory too, where the lantern post's
# game action looks for it.
def carry_lantern():
    take_lantern()
    UStats.Inventory.AddQuestItem({'name': LANTERN_ITEM, 'image': 'IMG_QI_LANTERN', 'count': '1'})
    trace('Quest item: ' + LANTERN_ITEM)


# The game actions of the level files: the lantern post lights (its variant "lit"), which completes
# the lantern's task and pays the post's reward; a hint shows its text over the item.
def item_game_action(obj, params):
    kind = params['type']
    if kind == 'light':
        obj.SwitchVariant(params['t1'])
        trace('Lit: ' + obj.get('uid'))
        pay_reward(obj)
        complete_task_of_event('lantern_lit')
    elif kind == 'show_tip':
        trace('Hint: ' + params['t1'])


# A map item's tip: centred above the item's position on the screen, not pinned.
def tip_position(obj, size, camera, scale):
    pos = obj.get('pos')
    x = (pos['x'] - camera['x']) * scale - size['w'] / 2
    y = (pos['y'] - camera['y']) * scale - size['h']
    return [{'x': x, 'y': y}, 0]


class FsmMethods:
    def fsm_on_can_enter(self, state, event):
        return 1

    def fsm_on_can_exit(self, state, event):
        return 1

    def fsm_on_enter(self, state, event):
        pass

    def fsm_on_exit(self, state, event):
        pass

    def fsm_on_handle(self, state, event):
        pass

    def fsm_on_state_changed(self):
        pass


# The methods every family answers, in each family's class (one parent per class).
class ItemObject(DifferentItem):
    def setup(self):
        setup_item(self)
        self.fsm_methods = FsmMethods()

    def save_state(self):
        return item_state(self)

    def load_state(self, state):
        restore_item_state(self, state)

    def on_create(self):
        # The fog around it was cleared as the board made it (create_item, create_building).
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'click':
            item_clicked(self)

    def on_msg_now(self, name, p1='', p2='', params=None):
        pass

    def extra_init(self):
        pass

    def do_game_action(self, params, time=0):
        item_game_action(self, params)

    def is_active(self):
        return 1

    def is_action_complete(self):
        return 1

    def Invalidate(self):
        pass

    def Force_highlight(self, on):
        pass

    def Force_colorize(self, color, on):
        pass

    def Get_tip_image(self):
        return ''

    def Get_tip_text(self, full):
        return []

    def Get_tip_position(self, size, camera, area, scale):
        return tip_position(self, size, camera, scale)

    # The popup menu stays where the interface placed it.
    def get_popup_position(self, point, size):
        return point

    def Is_tree_normal(self):
        return 1

    def DEBUG_get_info(self):
        return []

    def activate(self):
        pass


class BuildingObject(Building):
    def setup(self):
        setup_item(self)
        # A place that waits for its building says so until it is repaired.
        if self.waits_for_building():
            self.status = 'map_place'
        self.fsm_methods = FsmMethods()
        # Made or rebuilt from a saved game: the buildings manager counts it (or will, once it is made).
        count_in('buildings', self)

    def save_state(self):
        return item_state(self)

    def load_state(self, state):
        restore_item_state(self, state)

    def on_create(self):
        # The fog around it was cleared as the board made it (create_item, create_building).
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'click':
            self.ShowPopupMenu()

    def waits_for_building(self):
        return self.get('variant_name') == 'map_place'

    # The popup menu a click opens: a place that waits for its building (the bridge, the house) offers its
    # repair until workers are on it, a standing building its picture in the building dialog.
    def waits_for_repair(self):
        return self.waits_for_building() and self.status == 'map_place'

    def _Get_menu_items_id_int(self):
        if self.waits_for_repair():
            return ['repair']
        return ['info']

    # The menu's title is the building's name in the player's language.
    def Get_menu_item_header_text(self):
        if self.HasAttr('item_name'):
            return [['text', self.GetAttrStr('item_name')]]
        return self.get('name')

    def Get_menu_item_text(self, id, over, first=0):
        if id == 'repair':
            return [['text', 'UI_REPAIR']]
        return [['text', 'UI_ABOUT']]

    def Get_menu_item_res_text(self, id, variant):
        return ''

    def Is_menu_item_green(self, id):
        return 1

    def On_menu_item_click(self, id):
        trace('Popup menu: ' + self.get('name') + ' ' + id)
        UI.HidePopup()
        if id == 'repair' and self.waits_for_repair():
            BMgr.Build_fixed_item(self)
        elif id == 'info':
            dlg.Open('BuildingInfoDlg', '', {'template': self.get('name')})

    def on_msg_now(self, name, p1='', p2='', params=None):
        pass

    def extra_init(self):
        pass

    def do_game_action(self, params, time=0):
        pass

    def is_active(self):
        return 1

    def is_action_complete(self):
        return 1

    def Get_workers_count(self):
        return 0

    def Get_vacant_places_count(self):
        return 0

    def Get_units_count(self):
        return 0

    def Invalidate(self):
        pass

    def on_restore_eff_bonus_stop(self):
        pass

    def on_restore_eff_bonus_start(self, k):
        pass

    def on_building_upgrade(self):
        pass

    def Force_highlight(self, on):
        pass

    def Force_colorize(self, color, on):
        pass

    def Get_tip_image(self):
        return ''

    def Get_tip_text(self, full):
        return []

    def Get_tip_position(self, size, camera, area, scale):
        return tip_position(self, size, camera, scale)

    # The popup menu stays where the interface placed it.
    def get_popup_position(self, point, size):
        return point

    def DEBUG_get_info(self):
        return []

    def activate(self):
        pass


class UnitObject(Unit):
    def setup(self):
        setup_item(self)
        self.fsm_methods = FsmMethods()
        self.UseFSM(1)
        self.FSM.Init('idle')
        self.FSM.AddTransition('run_event', 'idle', 'run')
        self.FSM.AddTransition('at_target', 'run', 'idle')
        # The uid of the building the worker was sent to work on ('' while free).
        self.job = ''
        if self.get('subtype') == 'worker':
            count_in('units', [self, self.get('locind')])

    def save_state(self):
        saved = item_state(self)
        saved['job'] = self.job
        return saved

    def load_state(self, state):
        restore_item_state(self, state)
        if state != None and 'job' in state:
            self.job = state['job']

    # Sets off on the map's paths for the work cell the units manager chose beside the job's building.
    # False when no way leads there.
    def go_to_job(self, cell, uid):
        if not self.TryRunTo(cell, '', 0):
            return 0
        self.job = uid
        trace('Work cell: ' + self.get('uid') + ' ' + str(int(cell['col'])) + ';' + str(int(cell['row'])))
        return 1

    def on_create(self):
        # Items whose variant has a fog radius clear the fog around them; the others change nothing.
        self.AddFogCircle(1)

    # The end of a walk: back to standing; a worker sent to a job starts work there (also where a blocked
    # way stopped it).
    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'at_target':
            self.FSM.HandleEvent('at_target')
            if self.job != '':
                UMgr.worker_arrived(self.job)

    def on_msg_now(self, name, p1='', p2='', params=None):
        pass

    def extra_init(self):
        pass

    def do_game_action(self, params, time=0):
        pass

    def is_active(self):
        return 1

    def is_action_complete(self):
        return 1

    def switch_animation(self):
        pass

    def On_boat_off(self, col, row):
        pass

    def Invalidate(self):
        pass

    def Force_highlight(self, on):
        pass

    def Force_colorize(self, color, on):
        pass

    def Get_tip_image(self):
        return ''

    def Get_tip_text(self, full):
        return []

    def Get_tip_position(self, size, camera, area, scale):
        return tip_position(self, size, camera, scale)

    # The popup menu stays where the interface placed it.
    def get_popup_position(self, point, size):
        return point

    def DEBUG_get_info(self):
        return []

    def activate(self):
        pass


# ---- The in-level interface -------------------------------------------------------------------------------

# Where each panel rests when shown and the edge it slides in from. A hidden panel rests beside its
# shown place by its own width or height, so each is placed to hide wholly off the screen: the top row
# slides down from above, the right column in from the right edge, the left column in from the left
# edge and the bottom row up from below. The left column ends with the player's face above the general's
# panel (whose picture is clear above its skill bars), the right column with the rival's face, the
# letters and the chest. The three bonuses share the places of the last unit panels at the bottom right:
# there is no other room on the screen for them.
HUD_PANELS = [
    ['res_food', 10, 0, 'down'], ['res_boards', 140, 0, 'down'], ['res_bricks', 270, 0, 'down'],
    ['res_coins', 400, 0, 'down'], ['gold_bar', 530, 0, 'down'], ['time_bar', 764, 0, 'down'],
    ['competitor_slide', 724, 44, 'left'],
    ['res_subfood', 904, 242, 'left'], ['res_wood', 904, 284, 'left'], ['res_stones', 904, 326, 'left'],
    ['res_ore', 904, 368, 'left'],
    ['enemy_bar', 960, 412, 'left'], ['news_bar', 824, 480, 'left'], ['chest_bar', 824, 520, 'left'],
    ['bonus_1', 876, 670, 'up'], ['bonus_2', 924, 670, 'up'], ['bonus_3', 972, 670, 'up'],
    ['workers_bar', 0, 44, 'right'],
    ['task_1', 0, 140, 'right'], ['task_2', 0, 262, 'right'], ['task_3', 0, 384, 'right'],
    ['inventory', 0, 510, 'right'], ['face_bar', 0, 578, 'right'],
    ['general_bar', 0, 592, 'up'],
]
# The eight unit panels stand side by side along the bottom edge, right of the general's panel (410 wide),
# each as wide as a cel of its background (76).
for n in range(8):
    HUD_PANELS.append(['unit_' + str(n + 1), 414 + n * 76, 702, 'up'])
HUD_RESOURCES = [['res_food', 'food'], ['res_boards', 'boards'], ['res_bricks', 'bricks'], ['res_coins', 'coins'],
                 ['gold_bar', 'gold']]
HUD_RAW_MATERIALS = [['res_wood', '_wood'], ['res_stones', '_granite'], ['res_ore', '_ore']]
HUD_TASK_SLOTS = 3
# The picture of each task in its panel, by the task's name: the small "icon" of a building's template
# ("name" or "name:variant"), or a picture.
TASK_PICTURES = {'build_farm': ['template', 'farm1'], 'repair_bridge': ['template', 'bridge1:level_1'],
                 'build_quarry': ['template', 'quarry1'], 'light_lantern': ['template', 'lantern_post1:dark'],
                 'gold': ['image', 'IMG_I_TASK_GOLD']}


class Hud(UI_class):
    def setup(self):
        self.tasks = {}

    # A new level places the panels and binds the counters; a panel bound to a resource the player
    # already holds has its content then but no reason yet to move, so it is sent in here (a saved game
    # sends it in itself). A saved game brings every panel back where it was: placing one again would
    # move it to its hidden position whatever its state.
    def place_panels(self):
        for entry in HUD_PANELS:
            self.InitSlide(entry[0], entry[1], entry[2], entry[3], 400, 'quart', 'out')
            # A panel that slid in by itself before it was placed (the time bar) now stands on its
            # hidden place: it comes in again from there.
            if not self.IsTotalHidden(entry[0]):
                self.SlideBackFast(entry[0])
                self.Slide(entry[0])
        for entry in HUD_RESOURCES:
            self.BindResName(entry[0], entry[1])
            self.Slide(entry[0])
        for entry in HUD_RAW_MATERIALS:
            self.BindSubResName(entry[0], entry[1])
            self.Slide(entry[0])
        self.ShowSlide('workers_bar', 1)
        # The general's panel with the shop's and the in-game menu's buttons slides in from below.
        self.ShowSlide('general_bar', 1)

    # Each task slot of the level shows in a task panel, the first task given (slot 2) on top: its text
    # and count, a check mark once complete; the panel of an empty or removed slot slides away.
    def show_tasks(self):
        for slot in range(HUD_TASK_SLOTS):
            panel = 'task_' + str(HUD_TASK_SLOTS - slot)
            info = self.GetTaskSlotDefaultInfo(slot)
            if info['is_empty'] or info['is_hiding']:
                if not self.IsTotalHidden(panel):
                    self.SlideBack(panel)
            else:
                self.SetTaskInfo(panel, 'text', info['text_id'])
                self.show_task_picture(panel, info['template_name'])
                self.SetTaskInfo(panel, 'location_index', info['location_index'])
                if info['is_complete']:
                    self.SetTaskInfo(panel, 'count', 0)
                else:
                    self.SetTaskInfo(panel, 'count_ne', info['count'])
                if self.IsTotalHidden(panel):
                    self.ShowSlide(panel, 1)

    def show_task_picture(self, panel, task):
        picture = ['', '']
        if task in TASK_PICTURES:
            picture = TASK_PICTURES[task]
        if picture[0] == 'template':
            self.SetTaskInfo(panel, 'template', picture[1], 'icon')
        else:
            self.SetTaskInfo(panel, 'template', '', '')
        if picture[0] == 'image':
            self.SetTaskImage(panel, picture[1], 0)
        else:
            self.SetTaskImage(panel, '', 0)

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'on_create':
            self.place_panels()
            self.show_tasks()
        elif name == 'on_create_widgets':
            self.show_tasks()
        elif name == 'global_event' and (p1 == 'task_added' or p1 == 'task_info_change'):
            self.show_tasks()
        elif name == 'escape_pressed':
            self.Open_game_menu()
        elif name == 'on_button':
            self.on_button(p1)

    # The general's panel: the build button opens the shop, the menu button the in-game menu.
    def on_button(self, id):
        trace('HUD button: ' + id)
        if id == 'idBuildings':
            dlg.Open('BuildingsMenu', '')
        elif id == 'idMenu':
            self.Open_game_menu()

    def Get_tip_position(self, point, size):
        return {'x': point['x'], 'y': point['y'] - size['h']}

    def Prepare_to_serialize(self):
        self.HideTopText()

    # The task panel's last messages by slot, each [message, param] saved as a simple dict.
    def save_state(self):
        tasks = {}
        for slot in self.tasks:
            tasks[slot] = simple_list(self.tasks[slot])
        return {'tasks': tasks}

    def load_state(self, state):
        if state == None or not ('tasks' in state):
            return
        for slot in state['tasks']:
            self.tasks[int(slot)] = list_of(state['tasks'][slot])

    def on_update(self, dt):
        if has_rival():
            rival_update(dt)
        if autoplay_mode() != '':
            autoplay_level_tick(dt)

    # A level loaded from a saved game goes on where it was left: no start dialog.
    def show_start_dlg(self, first):
        if first and not state()['loaded']:
            dlg.Open('LevelStartDlg', '')

    def On_external_msg(self, slot, message, param):
        self.tasks[slot] = [message, param]

    def Open_game_menu(self):
        dlg.Open('IngameMenu', '')

    def show_panels(self):
        pass

    def hide_panels(self):
        pass


# ---- Functions the board calls -----------------------------------------------------------------------------

# The classes a saved game rebuilds, by key, with the global name of the single ones.
MANAGER_GLOBALS = {'buildings_mgr': 'BMgr', 'units_mgr': 'UMgr', 'tasks_mgr': 'TMgr', 'quests_mgr': 'QMgr',
                   'events_mgr': 'EMgr'}
for mgr_name in MANAGER_CLASSES:
    register_class(mgr_name, MANAGER_CLASSES[mgr_name], MANAGER_GLOBALS[mgr_name])
register_class('hud', Hud, 'UI')
register_class('building', BuildingObject)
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


def reset():
    global TASK_SLOTS
    global AWAITING_DLG_INFO
    TASK_SLOTS = {}
    AWAITING_DLG_INFO = []
    reset_rules()


def create_building(kind, subtype, data):
    obj = BuildingObject(data)
    obj.serial_name = 'building'
    obj.setup()
    # Items whose variant has a fog radius clear the fog around them as they are made, so that the
    # level's first picture of its fog shows what the items read with the level cleared.
    obj.AddFogCircle(1)
    return obj


def create_item(kind, subtype, data):
    obj = ItemObject(data)
    obj.serial_name = 'item'
    obj.setup()
    # Items whose variant has a fog radius clear the fog around them as they are made, so that the
    # level's first picture of its fog shows what the items read with the level cleared.
    obj.AddFogCircle(1)
    return obj


def create_unit(kind, subtype, data):
    obj = UnitObject(data)
    obj.serial_name = 'unit'
    obj.setup()
    return obj


def show_ui():
    UI.show_panels()


def hide_ui():
    UI.hide_panels()


def Time_is_up():
    trace('Time_is_up')
    dlg.Open('LevelFailedDlg', '')


def Cheat_level_complete():
    slots = task_slots()
    for name in slots:
        complete_task(name)
        UI.SendMessage(slots[name], 'task_complete', '')
    if all_tasks_done():
        dlg.Open('LevelCompleteDlg', '')


def On_init_complete(location):
    pass


# The level's tasks come from its rules in lvl_rules (START_TASKS when the level has none of its own).
def Hardcode_on_start(episode, level, settings):
    rules = start_level(episode, level)
    tasks = rules['tasks']
    if len(tasks) == 0:
        tasks = START_TASKS
    for task in tasks:
        slot = UI.AddGameTask(task[0], task[1], task[2])
        if slot >= 0:
            TASK_SLOTS[task[0]] = slot
            set_task_slot(task[0], slot)
    # The rival company races us from the start where the level has one.
    if rules['rival']:
        UI.ShowCompetitorSlide(1)
        UI.SetOurProgress(0)


def Hardcode_on_start_sublevel(episode, level, location, settings):
    pass


def Set_awaiting_dlg_info(info):
    global AWAITING_DLG_INFO
    AWAITING_DLG_INFO = info


def Get_awaiting_dlg_info():
    return AWAITING_DLG_INFO


# ---- Autoplay ---------------------------------------------------------------------------------------------
# With SAMPLE_AUTOPLAY set the level plays itself on the interface's updates: 1_1 sends workers to
# repair the bridge, waits for the repair (at most AUTOPLAY_REPAIR_MS) and completes its tasks;
# 1_2 waits for the saved game the menu side makes, and once loaded from it goes down to the cave (the
# sublevel fade), takes the lantern, comes back and completes its tasks. The progress is part of the
# level rules' state, so it survives the save; the time since the load starts at the save's zero.

def autoplay_state():
    s = state()
    if not ('autoplay' in s) or s['autoplay'] == None:
        s['autoplay'] = {'time': 0, 'loaded_time': 0, 'cave': 0, 'done': 0}
    return s['autoplay']


def autoplay_level_tick(dt):
    auto = autoplay_state()
    auto['time'] = auto['time'] + dt
    level = state()['level']
    if auto['done']:
        return
    if level == '1_2':
        if not state()['loaded']:
            return
        if not ('loaded_time' in auto):
            auto['loaded_time'] = 0
        auto['loaded_time'] = auto['loaded_time'] + dt
        if auto['cave'] == 0 and auto['loaded_time'] >= 2000:
            auto['cave'] = 1
            autoplay_trace('sublevel')
            LBoard.OpenSublevel(1)
        elif auto['cave'] == 1 and auto['loaded_time'] >= 5000:
            auto['cave'] = 2
            autoplay_trace('lantern ' + take_lantern())
            LBoard.OpenSublevel(0)
        elif auto['cave'] == 2 and auto['loaded_time'] >= 8000:
            autoplay_finish_level()
    elif level == '1_1':
        if not ('repair' in auto):
            auto['repair'] = 0
        if auto['repair'] == 0 and auto['time'] >= 3000:
            auto['repair'] = 1
            autoplay_repair_bridge()
        elif auto['repair'] == 1 and (bridge_repaired() or auto['time'] >= AUTOPLAY_REPAIR_MS):
            if bridge_repaired():
                autoplay_trace('bridge repaired')
            else:
                autoplay_trace('bridge not repaired')
            autoplay_finish_level()
    elif auto['time'] >= 5000:
        autoplay_finish_level()


# Level time the autoplay gives the workers to walk to the bridge and repair it.
AUTOPLAY_REPAIR_MS = 60000


def level_bridge():
    for item in BMgr.find('bridge1', ''):
        return item
    return None


def bridge_repaired():
    bridge = level_bridge()
    return bridge != None and bridge.status == 'normal'


def autoplay_repair_bridge():
    bridge = level_bridge()
    if bridge == None:
        autoplay_trace('repair no bridge')
        return
    autoplay_trace('repair bridge1')
    BMgr.Build_fixed_item(bridge)


def autoplay_finish_level():
    autoplay_state()['done'] = 1
    autoplay_trace('tasks_done ' + state()['level'])
    Cheat_level_complete()
    dlg.Open('LevelCompleteDlg', '')

