# The level machine's managers: the script halves of the five native level managers. The native
# managers call the methods below (every 2nd and 50th tick, after every tick, for their queued
# messages, and from the board, the interface and the game-action conditions); level_board's
# create_mgr makes one of each with the data value the board hands over, then calls setup().
# Buildings and workers count themselves in (their setup, also when a saved game rebuilds them); a saved
# game rebuilds the map items before the managers, so one made before its manager waits in ROLLS until
# the manager is made. save_state and load_state carry the rest of a manager's state (a dict of simple
# values).
#
# The dialect allows one parent per class: the hooks every manager answers stand in manager_base, made
# over each manager's native class, and a manager overrides those it needs.

from common import *
from lvl_rules import *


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


# The events the workers' finished jobs send, by job kind and building subtype.
WORK_EVENTS = {'repair bridge': 'bridge_repaired', 'build farm': 'farm_built', 'build quarry': 'quarry_built'}


# Ticks off the task the event completes (once), on the task panel too; the level is complete when it
# was the last.
def complete_task_of_event(event):
    task = task_of_event(event)
    if task == '' or not complete_task(task):
        return
    trace('Task complete: ' + task)
    slots = task_slots()
    if task in slots:
        UI.SendMessage(slots[task], 'task_complete', '')
    if all_tasks_done():
        dlg.Open('LevelCompleteDlg', '')


# An item's "reward" goes into the stock (the gold of a repaired bridge, of an opened chest).
def pay_reward(item):
    reward = item.GetRes('reward')
    if reward == None or reward.Empty():
        return
    trace('Reward: ' + item_text(item, 'name'))
    UStats.AddRes(reward)


# The gold task counts down the gold the level still asks for; it is done once the stock holds enough.
def gold_changed():
    slots = task_slots()
    if not ('gold' in slots) or task_is_done('gold'):
        return
    missing = gold_missing(UStats.GetResCount('gold'))
    if missing == 0:
        complete_task_of_event('gold_gathered')
    elif note_gold_missing(missing):
        UI.SendMessage(slots['gold'], 'set_task_count', str(int(missing)))


# ---- Buildings --------------------------------------------------------------------------------------------

# The buildings manager and the units manager of the level once they are made, each with what was counted in
# before it: [manager, waiting entries]. A manager takes an entry with its count_in.
ROLLS = {'buildings': [None, []], 'units': [None, []]}


# Counts a building (entry: the building) or a worker (entry: [worker, location]) in with its manager, or
# keeps it for the manager still to come.
def count_in(roll, entry):
    r = ROLLS[roll]
    if r[0] == None:
        r[1].append(entry)
    else:
        r[0].count_in(entry)


# The manager of the roll is made: it takes what waits.
def open_roll(roll, mgr):
    r = ROLLS[roll]
    r[0] = mgr
    for entry in r[1]:
        mgr.count_in(entry)
    r[1] = []


class BuildingsManager(manager_base(BuildingsMgr_class)):
    def setup(self):
        # The script objects of the buildings on the map, in the order they were made. None of it is
        # saved (the base's empty state): the buildings track themselves again when they are rebuilt.
        self.buildings = []
        self.reserved = 0
        open_roll('buildings', self)

    def count_in(self, obj):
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

    def find_uid(self, uid):
        for obj in self.buildings:
            if item_text(obj, 'uid') == uid:
                return obj
        return None

    # A building placed in build mode: paid from the stock, standing at once, finished by a worker.
    def Add_build_item(self, location, name, cell):
        self.reserved = 0
        cost = self.GetBuildingCost(name)
        if cost != None and not UStats.IsResEnough(cost):
            trace('Build refused: ' + name + ' costs more than the stock')
            return
        item = self.AddItemToMap(location, name, 'level_1', cell, 0)
        if item == None:
            return
        if cost != None:
            UStats.SubRes(cost)
        item.status = 'building'
        trace('Building placed: ' + name)
        if UMgr.send_workers(item, 'build', 1) == 0:
            self.work_done(item, 'build')

    # A place that waits for its building (the bridge, the house): workers walk there and repair it; the
    # general repairs it at once when no worker can go.
    def Build_fixed_item(self, item):
        self.reserved = 0
        if item.status != 'map_place':
            return
        item.status = 'repairing'
        if UMgr.send_workers(item, 'repair', 2) == 0:
            self.work_done(item, 'repair')

    # The workers' job is done: a repaired place becomes its building and clears the land it opens (the
    # bridge its far bank), a new building is ready, a well waters the land around it; the building's
    # reward is paid and the task the work completes is ticked off.
    def work_done(self, item, kind):
        if kind == 'repair':
            item.SwitchVariant('level_1')
            item.AddFogCircle(1)
        item.status = 'normal'
        trace('Work done: ' + kind + ' ' + item_text(item, 'name'))
        if item_text(item, 'subtype') == 'well':
            item.AddWaterCircle(1)
        pay_reward(item)
        key = kind + ' ' + item_text(item, 'subtype')
        if key in WORK_EVENTS:
            complete_task_of_event(WORK_EVENTS[key])


# ---- Units ------------------------------------------------------------------------------------------------

# How long the workers of a job work on its building once the first of them has arrived (ms of level time).
JOB_WORK_MS = 3000


# The cells around a work place where the workers of one job stand, nearest first (row and column steps
# on the staggered grid): the place itself, the cells above and below it, then those beside it.
WORK_CELL_STEPS = [[0, 0], [-2, 0], [2, 0], [-1, -1], [1, -1], [-1, 0], [1, 0], [0, -1], [0, 1]]


# Where a building is worked on: its "action_cell" when it has one (a bridge is repaired from its bank),
# else the cell below its footprint.
def work_place(item):
    if item.HasAttr('action_cell'):
        return item.GetAttrCellFixed('action_cell')
    return item.FixAddCell(item.get('cell'), {'row': 2, 'col': 0})


def same_cell(a, b):
    return a['row'] == b['row'] and a['col'] == b['col']


# The work cell of the next worker of a job: the first cell around the work place that a worker can
# stand on and no other worker of the job has taken (the work place itself when none is left).
def next_work_cell(item, taken):
    place = work_place(item)
    for step in WORK_CELL_STEPS:
        cell = item.FixAddCell(place, {'row': step[0], 'col': step[1]})
        free = item.IsCellFree(cell)
        for other in taken:
            if same_cell(other, cell):
                free = 0
        if free:
            return cell
    return place


# The workers' jobs by the uid of the job's building: its kind ('repair' or 'build'), how many of its
# workers have arrived and how long they have worked. Sends up to count of the free workers off to the
# building, each to a work cell of its own; answers how many set off (a worker with no way there stays
# free; without any, no job).
def send_to_job(jobs, free, item, kind, count):
    uid = item_text(item, 'uid')
    jobs[uid] = {'kind': kind, 'arrived': 0, 'time': 0}
    sent = 0
    taken = []
    for worker in free:
        if sent < count:
            cell = next_work_cell(item, taken)
            if worker.go_to_job(cell, uid):
                taken.append(cell)
                sent = sent + 1
    if sent == 0:
        del jobs[uid]
    return sent


def note_arrival(jobs, uid):
    if uid in jobs:
        jobs[uid]['arrived'] = jobs[uid]['arrived'] + 1


# The work goes on while a worker of the job is there. Answers the jobs done, [uid, kind] each, which
# leave the table.
def advance_jobs(jobs, dt):
    done = []
    for uid in jobs:
        job = jobs[uid]
        if job['arrived'] > 0:
            job['time'] = job['time'] + dt
            if job['time'] >= JOB_WORK_MS:
                done.append([uid, job['kind']])
    for entry in done:
        del jobs[entry[0]]
    return done


# The workers of a finished job are free again, where they stand.
def release_workers(workers, uid):
    for location in workers:
        for worker in workers[location]:
            if worker.job == uid:
                worker.job = ''


class UnitsManager(manager_base(UnitsMgr_class)):
    def setup(self):
        # The workers' script objects by location: they count themselves in when they are made or rebuilt
        # from a saved game, so this table is not saved. The jobs are (each worker saves its job's uid).
        self.workers = {}
        self.jobs = {}
        open_roll('units', self)

    def save_state(self):
        return {'jobs': self.jobs}

    def load_state(self, state):
        if state != None and 'jobs' in state:
            self.jobs = state['jobs']

    def count_in(self, entry):
        location = entry[1]
        if not (location in self.workers):
            self.workers[location] = []
        self.workers[location].append(entry[0])

    def free_workers(self, location):
        free = []
        if location in self.workers:
            for worker in self.workers[location]:
                if worker.job == '':
                    free.append(worker)
        return free

    def send_workers(self, item, kind, count):
        sent = send_to_job(self.jobs, self.free_workers(item.get('locind')), item, kind, count)
        trace('Workers sent: ' + str(int(sent)) + ' to ' + item_text(item, 'name'))
        return sent

    def worker_arrived(self, uid):
        note_arrival(self.jobs, uid)

    def on_update(self, dt):
        for entry in advance_jobs(self.jobs, dt):
            release_workers(self.workers, entry[0])
            item = BMgr.find_uid(entry[0])
            if item != None:
                BMgr.work_done(item, entry[1])

    def Get_free_real_units_count(self, location):
        return len(self.free_workers(location))

    def Get_total_units_text(self, location):
        total = 0
        if location in self.workers:
            total = len(self.workers[location])
        return [['digit', self.Get_free_real_units_count(location)], ['debug', '/'], ['digit', total]]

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
        if name == 'resources_changed':
            gold_changed()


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
