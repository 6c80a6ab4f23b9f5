# The level machine's board module: the native level board calls these functions. It makes the
# managers' and the interface's script objects, the script objects of the map items (one base class per
# family, every method native code calls with a harmless default), and keeps the level's task slots.

from common import *
from managers import *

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

    def on_create(self):
        # Items whose variant has a fog radius clear the fog around them; the others change nothing.
        self.AddFogCircle(1)

    def on_msg(self, name, p1='', p2='', params=None):
        pass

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

    def Is_tree_normal(self):
        return 1

    def DEBUG_get_info(self):
        return []

    def activate(self):
        pass


class BuildingObject(Building):
    def setup(self):
        setup_item(self)
        self.fsm_methods = FsmMethods()
        # Made or rebuilt from a saved game: the buildings manager counts it (when it exists already).
        try:
            BMgr.track(self)
        except:
            pass

    def on_create(self):
        # Items whose variant has a fog radius clear the fog around them; the others change nothing.
        self.AddFogCircle(1)

    def on_msg(self, name, p1='', p2='', params=None):
        pass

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
        if self.get('subtype') == 'worker':
            try:
                UMgr.add_worker(self.get('locind'))
            except:
                pass

    def on_create(self):
        # Items whose variant has a fog radius clear the fog around them; the others change nothing.
        self.AddFogCircle(1)

    def on_msg(self, name, p1='', p2='', params=None):
        pass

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

    def DEBUG_get_info(self):
        return []

    def activate(self):
        pass


# ---- The in-level interface -------------------------------------------------------------------------------

# Where each panel rests when shown and the edge it slides in from.
HUD_PANELS = [
    ['res_food', 10, 0, 'down'], ['res_boards', 140, 0, 'down'], ['res_bricks', 270, 0, 'down'],
    ['res_coins', 400, 0, 'down'], ['gold_bar', 530, 0, 'down'], ['time_bar', 760, 0, 'down'],
    ['res_wood', 140, 50, 'down'], ['res_stones', 270, 50, 'down'], ['res_ore', 400, 50, 'down'],
    ['res_subfood', 10, 50, 'down'],
    ['task_1', 0, 140, 'right'], ['task_2', 0, 280, 'right'], ['task_3', 0, 420, 'right'],
    ['unit_1', 200, 680, 'up'], ['unit_2', 280, 680, 'up'], ['unit_3', 360, 680, 'up'], ['unit_4', 440, 680, 'up'],
    ['unit_5', 520, 680, 'up'], ['unit_6', 600, 680, 'up'], ['unit_7', 680, 680, 'up'], ['unit_8', 760, 680, 'up'],
    ['bonus_1', 940, 140, 'left'], ['bonus_2', 940, 240, 'left'], ['bonus_3', 940, 340, 'left'],
    ['workers_bar', 930, 670, 'up'], ['face_bar', 0, 660, 'right'], ['competitor_slide', 820, 60, 'down'],
]
HUD_RESOURCES = [['res_food', 'food'], ['res_boards', 'boards'], ['res_bricks', 'bricks'], ['res_coins', 'coins'],
                 ['gold_bar', 'gold']]
HUD_RAW_MATERIALS = [['res_wood', '_wood'], ['res_stones', '_granite'], ['res_ore', '_ore']]


class Hud(UI_class):
    def setup(self):
        self.tasks = {}

    def place_panels(self):
        for entry in HUD_PANELS:
            self.InitSlide(entry[0], entry[1], entry[2], entry[3], 400, 'quart', 'out')
        for entry in HUD_RESOURCES:
            self.BindResName(entry[0], entry[1])
        for entry in HUD_RAW_MATERIALS:
            self.BindSubResName(entry[0], entry[1])
        self.ShowSlide('workers_bar', 1)

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'on_create' or name == 'on_create_widgets':
            self.place_panels()
        elif name == 'escape_pressed':
            self.Open_game_menu()

    def Get_tip_position(self, point, size):
        return {'x': point['x'], 'y': point['y'] - size['h']}

    def Prepare_to_serialize(self):
        self.HideTopText()

    def on_update(self, dt):
        pass

    def show_start_dlg(self, first):
        if first:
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

def create_mgr(name, data):
    return create_manager(name, data)


def create_ui(data):
    ui = Hud(data)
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


def create_building(kind, subtype, data):
    obj = BuildingObject(data)
    obj.setup()
    return obj


def create_item(kind, subtype, data):
    obj = ItemObject(data)
    obj.setup()
    return obj


def create_unit(kind, subtype, data):
    obj = UnitObject(data)
    obj.setup()
    return obj


def show_ui():
    UI.show_panels()


def hide_ui():
    UI.hide_panels()


def Time_is_up():
    dlg.Open('LevelFailedDlg', '')


def Cheat_level_complete():
    for name in TASK_SLOTS:
        UI.SendMessage(TASK_SLOTS[name], 'task_complete', '')


def On_init_complete(location):
    pass


def Hardcode_on_start(episode, level, settings):
    for task in START_TASKS:
        slot = UI.AddGameTask(task[0], task[1], task[2])
        if slot >= 0:
            TASK_SLOTS[task[0]] = slot


def Hardcode_on_start_sublevel(episode, level, location, settings):
    pass


def Set_awaiting_dlg_info(info):
    global AWAITING_DLG_INFO
    AWAITING_DLG_INFO = info


def Get_awaiting_dlg_info():
    return AWAITING_DLG_INFO
