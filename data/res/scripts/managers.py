# The level machine's managers: the script halves of the five native level managers. The native
# managers call the methods below (every 2nd and 50th tick, after every tick, for their queued
# messages, and from the board, the interface and the game-action conditions); level_board's
# create_mgr makes one of each with the data value the board hands over, then calls setup().
# Buildings and workers count themselves in (their setup, also when a saved game rebuilds them), so
# the saved game must rebuild the managers before the map items; save_state and load_state carry the
# rest of a manager's state (a dict of simple values).
#
# The dialect allows one parent per class: the hooks every manager answers stand in manager_base, made
# over each manager's native class, and a manager overrides those it needs.

from common import *


# A text the map item's native side answers ("name", "subtype", "uid"; an unknown key is fatal).
def item_text(obj, key):
    return obj.get(key)


# The hooks the native managers call on every manager, doing nothing, over the manager's native class:
# no state to save, nothing to do on an update, no cache, no messages to answer.
def manager_base(native):
    class ManagerBase(native):
        def save_state(self):
            return {}

        def load_state(self, state):
            pass

        def on_update(self, dt):
            pass

        def on_rare_update(self, dt):
            pass

        def Reset_cache(self):
            pass

        def on_msg(self, name, p1='', p2='', params=None):
            pass

    return ManagerBase


# ---- Buildings --------------------------------------------------------------------------------------------

class BuildingsManager(manager_base(BuildingsMgr_class)):
    def setup(self):
        # The script objects of the buildings on the map, in the order they were made. None of it is
        # saved (the base's empty state): the buildings track themselves again when they are rebuilt.
        self.buildings = []
        self.reserved = 0

    def track(self, obj):
        self.buildings.append(obj)

    def find(self, name, subtype):
        found = []
        for obj in self.buildings:
            if name != '' and item_text(obj, 'name') == name:
                found.append(obj)
            elif subtype != '' and item_text(obj, 'subtype') == subtype:
                found.append(obj)
        return found

    def Is_build_action_possible(self, location, name, fixed):
        # A fixed place is repaired by the general; anything else needs a free worker.
        if fixed:
            return 1
        if UMgr.Get_free_real_units_count(location) > 0:
            return 1
        return 0

    def Has_active_building(self, name, location):
        for obj in self.find(name, ''):
            if obj.status == 'normal' and not obj.is_deactivated:
                return 1
        return 0

    def Has_building(self, name, subtype, ready, location, count):
        found = 0
        for obj in self.find(name, subtype):
            if not ready or obj.status == 'normal':
                found = found + 1
        if found >= count:
            return 1
        return 0

    def Has_accessible_building(self, location, name, subtype):
        for obj in self.find(name, subtype):
            if obj.status == 'normal':
                return 1
        return 0

    def Remove_item(self, item):
        uid = item_text(item, 'uid')
        kept = []
        for obj in self.buildings:
            if item_text(obj, 'uid') != uid:
                kept.append(obj)
        self.buildings = kept

    def is_shop_red(self):
        return 0

    def cancel_build_mode(self):
        if self.reserved:
            UStats.UndoReserveRes()
            self.reserved = 0

    def Add_build_item(self, location, name, cell):
        self.reserved = 0
        UMgr.send_worker(location, cell)

    def Build_fixed_item(self, item):
        self.reserved = 0
        item.status = 'normal'


# ---- Units ------------------------------------------------------------------------------------------------

class UnitsManager(manager_base(UnitsMgr_class)):
    def setup(self):
        # Workers of each location, and how many of them walk to a building site. None of it is saved
        # (the base's empty state): the workers count themselves again when they are rebuilt.
        self.workers = {}
        self.walking = {}

    def count(self, table, location):
        if location in table:
            return table[location]
        return 0

    def add_worker(self, location):
        self.workers[location] = self.count(self.workers, location) + 1

    # A worker leaves for the site and is free again when the next rare update comes.
    def send_worker(self, location, cell):
        if self.Get_free_real_units_count(location) > 0:
            self.walking[location] = self.count(self.walking, location) + 1

    def on_rare_update(self, dt):
        self.walking = {}

    def Get_free_real_units_count(self, location):
        return self.count(self.workers, location) - self.count(self.walking, location)

    def Get_total_units_text(self, location):
        return [['digit', self.Get_free_real_units_count(location)], ['debug', '/'],
                ['digit', self.count(self.workers, location)]]

    def Is_units_count_critical(self, location):
        if self.Get_free_real_units_count(location) > 0:
            return 0
        return 1


# ---- Tasks ------------------------------------------------------------------------------------------------

class TasksManager(manager_base(TasksMgr_class)):
    def setup(self):
        self.paused = 0
        # Waiting tasks: [location, kind].
        self.tasks = []

    def cancel_tasks(self, location, kind, flag):
        kept = []
        for task in self.tasks:
            if task[0] != location or task[1] != kind:
                kept.append(task)
        self.tasks = kept

    def Inform_pause_state(self, paused):
        self.paused = paused

    def Get_debug_tasks_info(self):
        return [['debug', 'tasks: '], ['digit', len(self.tasks)]]


# ---- Quests -----------------------------------------------------------------------------------------------

class QuestsManager(manager_base(QuestsMgr_class)):
    def setup(self):
        # Quest states by name: 'started' or 'complete'.
        self.quests = {}

    def save_state(self):
        return {'quests': self.quests}

    def load_state(self, state):
        self.quests = state['quests']

    def state(self, name):
        if name in self.quests:
            return self.quests[name]
        return ''

    def is_quest_started(self, name, location):
        if self.state(name) != '':
            return 1
        return 0

    def is_quest_complete(self, name, location):
        if self.state(name) == 'complete':
            return 1
        return 0

    def Has_started_quests(self):
        for name in self.quests:
            if self.quests[name] == 'started':
                return 1
        return 0


# ---- Events -----------------------------------------------------------------------------------------------

class EventsManager(manager_base(EventsMgr_class)):
    def setup(self):
        self.events = []

    def Send_event(self, name):
        self.events.append(name)


MANAGER_CLASSES = {
    'buildings_mgr': BuildingsManager,
    'units_mgr': UnitsManager,
    'tasks_mgr': TasksManager,
    'quests_mgr': QuestsManager,
    'events_mgr': EventsManager,
}


def create_manager(name, data):
    mgr = MANAGER_CLASSES[name](data)
    mgr.setup()
    return mgr
