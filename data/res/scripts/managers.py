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


# The level values that count the player's finished work by its kind: the level-complete dialog shows them.
PLAYER_WORK_VALUES = {'build': 'player_built', 'repair': 'player_repaired'}


# What the player's stock lacks of a price (None: nothing), as the text a refusal shows: each resource the
# price asks for more of than the stock holds, with the amount missing.
def stock_shortfall(cost):
    if cost == None:
        return [['text', 'UI_SHOP_NOT_ENOUGH']]
    missing = cost.Clone()
    for kind in PRICE_TEXTS:
        lack = int(cost.Get(kind[0])) - int(UStats.GetResCount(kind[0]))
        if lack < 0:
            lack = 0
        missing.Set(kind[0], lack)
    return shortfall_text(missing)


# The map items by uid, for the managers (items sets it: its module comes after this one).
FIND = {'item': None}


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


# The resource list of a place's template that its repair costs.
REPAIR_PRICE = 'repair_needs'

# The events the workers' finished jobs send, by job kind and building subtype.
WORK_EVENTS = {'repair bridge': 'bridge_repaired', 'build farm': 'farm_built', 'build quarry': 'quarry_built'}


# An item's "reward" goes into the stock and floats up over it (the gold of a repaired bridge, of a lit
# lantern post). Gold is also told beside the item, as a chest's is: it fills the gold task, and a number
# floating up alone passed unseen.
def pay_reward(item):
    reward = item.GetRes('reward')
    if reward == None or reward.Empty():
        return
    trace('Reward: ' + item_text(item, 'name'))
    fly_yield(item, reward)
    gold = reward.Get('gold')
    if gold > 0:
        UI.show_paid_gold(item, gold_reward_text(item_text(item, 'subtype'), gold))


# A chest's gold on its way to the gold bar (not saved: a loaded level has none in flight).
GOLD_FLIGHT = {'on': 0}


# The gold task counts down the gold the level still asks for; it is done once the stock holds enough.
# While a chest's gold flies to the gold bar the task waits for it to arrive.
def gold_changed():
    slots = task_slots()
    if not ('gold' in slots) or task_is_done('gold') or GOLD_FLIGHT['on']:
        return
    missing = gold_missing(UStats.GetResCount('gold'))
    if missing == 0:
        BMgr.complete_event('gold_gathered')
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


# The level is gone (its board unloaded): its managers no longer count anything in; a saved game loaded
# next keeps its items for its own managers.
def close_rolls():
    ROLLS['buildings'] = [None, []]
    ROLLS['units'] = [None, []]


# Level time (ms) before a working building's first yield (the wait between two, PRODUCE_MS, is in common).
FIRST_PRODUCE_MS = 4000
# The picture of each resource that floats up over a building that yields it.
RES_ICONS = {'food': 'IMG_FLY_FOOD', 'boards': 'IMG_FLY_BOARDS', 'bricks': 'IMG_FLY_BRICKS', 'coins': 'IMG_FLY_COIN',
             'gold': 'IMG_FLY_COIN'}
# How long a clicked sawmill or quarry shows the trees or stones it works (ms).
AREA_MS = 3000
# Level time between the last task done and the end dialog.
WIN_DIALOG_PAUSE_MS = 2000
# The rules a level's buildings follow that the level settings cannot say.
#   build_task: the building a task asks for (the shop marks it while it may be built)
#   first: the fixed place the build order lets through first (the tutorial's bridge)
#   unlocks: the building the repaired bridge lets through (announced: the build button blinks)
#   raider_blocks: the priority held back while the raider camps in the hollow
BUILD_RULES = {
    '1_1': {'build_task': 'farm1', 'first': 'bridge1', 'unlocks': 'sawmill1', 'raider_blocks': ''},
    '1_2': {'build_task': 'quarry1', 'first': '', 'unlocks': '', 'raider_blocks': 'quarry1'},
}


def build_rules():
    key = state()['level']
    if key in BUILD_RULES:
        return BUILD_RULES[key]
    return {'build_task': '', 'first': '', 'unlocks': '', 'raider_blocks': ''}


# Resource amounts for the log: " boards 20 bricks 5" (empty for none).
def amounts_trace(res):
    text = ''
    if res == None:
        return text
    for kind in PRICE_TEXTS:
        amount = int(res.Get(kind[0]))
        if amount > 0:
            text = text + ' ' + kind[0] + ' ' + str(amount)
    return text


class BuildingsManager(manager_base(BuildingsMgr_class)):
    def setup(self):
        # The script objects of the buildings on the map, in the order they were made. None of it is
        # saved (the base's empty state): the buildings track themselves again when they are rebuilt.
        self.buildings = []
        self.reserved = 0
        # The building whose cancel question is open (the question stops the level, so no save holds it),
        # and its work if the workers finished it before the answer reached the level: [item, kind].
        self.cancel_asked = None
        self.held_work = None
        # The names the log has called new.
        self.announced = {}
        GOLD_FLIGHT['on'] = 0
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
        UI.no_free_worker()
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

    # ---- The level's build order ----

    # A new level: its settings' figures, which buildings its order lets through first, the build
    # button (blinking when something may be bought), the task's building for the shop.
    def level_started(self):
        location = self.GetCurMapIndex()
        settings = self.GetLevelSettings(location)
        if 'need_gold' in settings:
            state()['need_gold'] = int(settings['need_gold'])
        if 'time' in settings:
            trace('Level settings: time ' + settings['time'] + ' s, ' + str(len(self.GetLocationsIndexes())) +
                  ' location(s)')
        self.CompleteInitialize()
        rules = build_rules()
        if rules['first'] != '' and self.HasActiveMapPlaces(rules['first'], item_subtype_of(rules['first'])):
            self.AddException(rules['first'])
        if rules['raider_blocks'] != '':
            self.SuspendPriority(rules['raider_blocks'])
            self.deactivate_places(1)
        if rules['build_task'] != '':
            self.AddBuildTemplate(rules['build_task'])
        # The tutorial's arrow over the shop's button comes with the steps that are done there (its first
        # step, a repair, is done from the bridge's own menu).
        if self.HasPriorities(location):
            self.ShowBuildButton(self.CanAnythingToBuild())
        if not self.HasGranite():
            trace('No granite within reach')
        self.refresh_buildable()

    # What may be built now, after every change of the build order ("refresh_next_res"): the log names
    # it and the buildings just announced, the shop's task building waits while it lacks water.
    def refresh_buildable(self):
        location = self.GetCurMapIndex()
        names = ''
        task = self.GetBuildTaskTemplate()
        for entry in self.GetBuildableList():
            name = entry['name']
            if self.CanBeBuilded(name, location) and self.CanBuildPriority(name, location) and \
                    self.HasEnoughBuilders(name):
                names = names + ' ' + name
            if entry['is_new'] and not (name in self.announced):
                self.announced[name] = 1
                trace('New building: ' + name)
                # The build button blinks a few times to say the shop has something new.
                UI.ButtonStartBlink('idBuildings', 6)
            # The task's building waits in the shop while it lacks the water no well gives yet.
            if name == build_rules()['build_task'] and self.IsBuildingDeclaredForLevel(name, location):
                self.SuspendBuildTemplate(name, entry['has_no_water'] and not self.HasActiveBuilding('well'))
        trace('Buildable now:' + names + ' (task ' + task[0] + ')')

    # The cave declares no buildings: the build button leaves while the player is down there.
    def location_switched(self, location):
        if self.IsBuildingDeclaredForLevel('farm1', location):
            self.ShowBuildButton(0)
        else:
            self.HideBuildButton()

    # Night in the hollow: the shop is shut and the chimneys are cold until the day; the buildings stand in
    # the shade.
    def night_changed(self, night):
        self.EnableShopBuildings(not night)
        for obj in self.buildings:
            obj.Drawer.SetShaded('default', night)
            if night:
                obj.Drawer.StopEffect(['smoke', 'chimney'])
            else:
                obj.Drawer.RestartEffect(['smoke', 'chimney'])
        if night:
            trace('Night: the shop is shut')
        else:
            trace('Day: the shop is open')

    # The raider's camp keeps the builders off the hollow's house and its quarry until he flees.
    def deactivate_places(self, flag):
        for obj in self.find('house1', ''):
            obj.is_deactivated = flag
        if flag and self.HasOnlyDeactivatedMapPlaces('house1', 'house'):
            trace('The raider keeps the builders off the house')

    def raider_gone(self):
        rules = build_rules()
        if rules['raider_blocks'] != '':
            self.UnsuspendPriority(rules['raider_blocks'])
        self.deactivate_places(0)
        if self.HasActiveMapPlaces('house1', 'house'):
            trace('The house may be repaired')

    # A building of the repair menu: green while the build order lets it be repaired now, grey when
    # its turn has not come (it may still be repaired).
    def repair_allowed(self, obj):
        return self.CanBeRepairedPriority(item_text(obj, 'name'), self.GetCurMapIndex())

    # What the repair of a place costs (None: nothing), from the variant the place waits in.
    def repair_price(self, name):
        return self.GetTemplateRes(name, REPAIR_PRICE)

    def can_pay_repair(self, name):
        cost = self.repair_price(name)
        return cost == None or UStats.IsResEnough(cost)

    # Why the stock cannot pay a place's repair: the resources it lacks, with the amounts missing.
    def repair_shortfall(self, name):
        return stock_shortfall(self.repair_price(name))

    # A building may grow while the level lets its kind be built up to a best level and the building
    # has a level above its own, up to that best.
    def can_upgrade(self, obj):
        name = item_text(obj, 'name')
        location = self.GetCurMapIndex()
        allowed = self.CanBuildMaxVariant(name, location)
        best = self.GetMaxBuildingVariant(name, location)
        return allowed and best != '' and next_level(obj) != None

    # The next level of a building, paid from the stock: the building switches to it (and its script hears
    # "on_building_upgrade").
    def upgrade(self, obj):
        name = item_text(obj, 'name')
        level = next_level(obj)
        if level == None:
            return
        # The price of growing from the level it stands at.
        cost = obj.GetRes('upgrade_needs')
        if cost != None and not UStats.IsResEnough(cost):
            LBoard.CrossNoToLastClick()
            return
        if cost != None:
            UStats.SubRes(cost)
        obj.SwitchLevel(level)
        trace('Upgraded: ' + name)

    # What the stock keeps back for the level's tasks of this purchase's price (see kept_back): the level's
    # settings name what the tasks ask for, the map what stands and which places still wait.
    def kept_back_of(self, bought, price):
        names = keep_names(self.GetLevelSettings(self.GetCurMapIndex()))
        if len(names) == 0:
            return {}
        stock = {}
        for kind in KEEP_KINDS:
            stock[kind] = int(UStats.GetResCount(kind))
        sawmill = amounts_of(self.GetBuildingCost(KEEP_SAWMILL))
        return tasks_kept_back(self, names, bought, stock, amounts_of(price), sawmill)

    # The buildings of a name on the map, given up ones left out.
    def standing(self, name):
        found = []
        for obj in self.find(name, ''):
            if obj.status != 'cancelled':
                found.append(obj)
        return found

    # Whether a building of the name stands (given up ones left out): tasks_kept_back asks it.
    def stands(self, name):
        return len(self.standing(name)) > 0

    # What a building or a repair the tasks ask for still costs (None once it is paid for): a place's repair
    # while the place waits, a building's price while none stands.
    def still_needed(self, name):
        if self.repair_price(name) != None:
            for obj in self.find(name, ''):
                if obj.waits_for_repair():
                    return self.repair_price(name)
            return None
        if len(self.standing(name)) > 0:
            return None
        return self.GetBuildingCost(name)

    # The trees a sawmill cuts, or the stones a quarry breaks, light up a while around its work cell.
    def show_work_area(self, obj):
        name = item_text(obj, 'name')
        radius = work_radius(name)
        if name == 'sawmill1':
            LBoard.HighlightRadius(obj, 'tree', 'tree', work_cell(obj), radius)
        else:
            LBoard.HighlightRadius(obj, 'different', 'granite', work_cell(obj), radius)
        obj.Signals.Add('area_off', AREA_MS)
        # An area with nothing left in it would light nothing up, as if the row did nothing.
        if not self.raw_in_reach(obj):
            UI.show_idle_text(obj, NO_RAW_TEXTS[name])

    # A building given up before it is finished: what it cost comes back, and it fades away.
    def cancel_building(self, obj):
        if obj.status != 'building':
            return
        if obj.paid != None:
            UStats.AddRes(obj.paid)
        obj.status = 'cancelled'
        obj.fade_away()
        trace('Building cancelled: ' + item_text(obj, 'name') + amounts_trace(obj.paid))

    # The question's "Yes" for the building it was asked about (by its uid); a building finished or gone
    # since is left as it is.
    def cancel_confirmed(self, uid):
        obj = self.cancel_asked
        self.cancel_asked = None
        self.held_work = None
        if obj != None and item_text(obj, 'uid') == uid:
            self.cancel_building(obj)

    # The question's "No" (or Escape): the building goes on, and work its workers finished meanwhile is
    # done now.
    def cancel_declined(self, uid):
        obj = self.cancel_asked
        held = self.held_work
        self.cancel_asked = None
        self.held_work = None
        if obj != None and item_text(obj, 'uid') == uid and held != None:
            self.work_done(held[0], held[1])

    # Work finished on the building the cancel question asks about waits for the answer: the answer
    # reaches the level a moment after the level runs again, and a "Yes" must still find the building
    # to give up, as the question promised.
    def holds_work(self, item, kind):
        asked = self.cancel_asked
        if asked == None or kind != 'build' or item_text(asked, 'uid') != item_text(item, 'uid'):
            return 0
        self.held_work = [item, kind]
        trace('Work done waits for the cancel question: ' + item_text(item, 'name'))
        return 1

    # An event of the level: the task it completes is ticked off (once), with stars over its panel; the
    # tutorial moves on; the level is won when it was the last.
    def complete_event(self, event):
        task = task_of_event(event)
        if task == '' or not complete_task(task):
            return
        trace('Task complete: ' + task)
        slots = task_slots()
        if task in slots:
            UI.SendMessage(slots[task], 'task_complete', '')
            UI.task_done(slots[task])
        self.tutorial_moves_on(task)
        if all_tasks_done():
            self.level_won()

    # The tutorial's step that waited for this task or deed goes at once; the next one follows.
    def tutorial_moves_on(self, done):
        UI.tutorial_task_done(done)
        UI.Signals.Add('tutorial', 2000)

    # A deed of the player that a tutorial step waits for (no task of the level): noted once.
    def deed_done(self, name):
        if note_deed(name):
            trace('Deed done: ' + name)
            self.tutorial_moves_on(name)

    # The level is won: the clock stops, building ends, and after a short pause the end dialog opens. The
    # pause lets the player see what won it (the chest's coins landing, its cloud read) before the dialog
    # covers the map; the clouds go just before it opens, none of them stays over the dialog. The pause is
    # a signal of the manager, so a game saved in it opens the dialog once loaded.
    def level_won(self):
        if not win_level():
            return
        UStats.StopTime()
        if LBoard.IsBuildMode():
            LBoard.CancelBuildMode()
        if build_rules()['build_task'] != '':
            self.RemoveBuildTemplate(build_rules()['build_task'])
        if rules_for(state()['level'])['tutorial']:
            LBoard.SetUserSetting('tutorial_seen', 1)
        info = UStats.GetTimeInfo()
        if info['level_time'] > 0:
            bonus = ''
            if self.Signals.Has('time_bonus'):
                bonus = ' while the time bonus runs'
            trace('Level won with ' + str(int(info['time'] / 1000)) + ' s left' + bonus)
        UI.level_won()
        self.Signals.Add('win_dialog', WIN_DIALOG_PAUSE_MS)
        trace('Level won: the end dialog follows in ' + str(int(WIN_DIALOG_PAUSE_MS)) + ' ms')

    def open_win_dialog(self):
        UI.hide_clouds()
        UI.put_away_for_end_dialog()
        dlg.Open('LevelCompleteDlg', '')

    # The hourglass: the level's clock stands still for a while (the time bar turns gold, a bonus panel
    # shows the time the bonus has left).
    def start_time_bonus(self, ms):
        UStats.SetLevelValue('BONUS_TIME', 1)
        self.SendGlobalMsg('bonus_start', 'time')
        self.Signals.Add('time_bonus', ms)
        UI.time_bonus_started()
        trace('Time bonus: the clock stops for ' + str(int(ms / 1000)) + ' s')

    def stop_time_bonus(self):
        UStats.SetLevelValue('BONUS_TIME', 0)
        self.SendGlobalMsg('bonus_stop', 'time')
        UI.time_bonus_over()
        trace('Time bonus over')

    # A loaded level: the saved game brought the bonus's signal back; the time bar learns again that it runs.
    def level_loaded(self):
        if self.Signals.Has('time_bonus'):
            self.SendGlobalMsg('bonus_start', 'time')
        # A game saved before its rules noted deeds still has its well.
        if self.HasActiveBuilding('well'):
            note_deed('well_built')

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'refresh_next_res':
            self.refresh_buildable()
        elif name == 'signal_msg' and p1 == 'time_bonus':
            self.stop_time_bonus()
        elif name == 'signal_msg' and p1 == 'win_dialog':
            self.open_win_dialog()
        elif name == 'global_event' and p1 == 'location_switched':
            self.location_switched(int(p2))

    # ---- Building ----

    # The shop took the price of the building it sent into build mode from the stock: placed, the
    # building keeps it; build mode cancelled, the stock gets it back.
    def price_reserved(self, name):
        trace('Price reserved: ' + name)
        self.reserved = 1

    # A building placed in build mode: paid from the stock (what it cost is kept with it), standing at
    # once, finished by a worker.
    def Add_build_item(self, location, name, cell):
        reserved = self.reserved
        self.reserved = 0
        cost = self.GetBuildingCost(name)
        if not reserved and cost != None and not UStats.IsResEnough(cost):
            trace('Build refused: ' + name + ' costs more than the stock')
            return
        item = self.AddItemToMap(location, name, 'level_1', cell, 0)
        if item == None:
            if reserved:
                UStats.UndoReserveRes()
            return
        if reserved:
            UStats.ApplyReserveRes()
        elif cost != None:
            UStats.SubRes(cost)
        item.paid = cost
        item.status = 'building'
        item.placed()
        trace('Building placed: ' + name)
        UI.tutorial_building_placed()
        if UMgr.send_workers(item, 'build', 1) == 0:
            self.work_done(item, 'build')

    # A place that waits for its building (the bridge, the house): its repair is paid from the stock (the
    # price the shop reserved, else taken now; refused with its reason when the stock does not cover it),
    # workers walk there and repair it; the general repairs it at once when no worker can go.
    def Build_fixed_item(self, item):
        reserved = self.reserved
        self.reserved = 0
        name = item_text(item, 'name')
        if item.status != 'map_place':
            if reserved:
                UStats.UndoReserveRes()
            return
        cost = self.repair_price(name)
        if not reserved and not self.can_pay_repair(name):
            trace('Repair refused: ' + name + ' costs more than the stock')
            LBoard.CrossNoToLastClick()
            UI.show_refusal(item, self.repair_shortfall(name))
            return
        if reserved:
            UStats.ApplyReserveRes()
        elif cost != None:
            UStats.SubRes(cost)
        if cost != None:
            trace('Repair paid: ' + name + amounts_trace(cost))
        item.paid = cost
        item.status = 'repairing'
        if UMgr.send_workers(item, 'repair', 2) == 0:
            self.work_done(item, 'repair')

    # The workers' job is done: a repaired place becomes its building, enters the build order and clears
    # the land it opens (the bridge its far bank), a new building is ready, a well waters the land around
    # it; the building's reward is paid and the task the work completes is ticked off.
    def work_done(self, item, kind):
        if self.holds_work(item, kind):
            return
        name = item_text(item, 'name')
        if kind == 'repair':
            item.SwitchVariant('level_1')
            self.AddRepaired(name, 'level_1')
            item.AddFogCircle(1)
        item.status = 'normal'
        item.finish_work()
        trace('Work done: ' + kind + ' ' + name)
        # What the player had done, for the won level's count (the saved game keeps the level values).
        if kind in PLAYER_WORK_VALUES:
            UStats.AddLevelValue(PLAYER_WORK_VALUES[kind], 1)
        if item.IsSubTypeOf('well'):
            item.AddWaterCircle(1)
        if kind == 'repair':
            pay_reward(item)
        key = kind + ' ' + item_text(item, 'subtype')
        if key in WORK_EVENTS:
            self.complete_event(WORK_EVENTS[key])
        if kind == 'repair' and name == build_rules()['first']:
            self.let_through(build_rules()['unlocks'])
        if name == 'well':
            self.water_around(item)
            self.deed_done('well_built')
        if kind == 'build' and name in FIELD_TEMPLATES:
            self.sow_fields(item, FIELD_TEMPLATES[name])

    # A finished farm or forester sows the fields build mode showed beside it, on the first of its field
    # cells still free: a forester one, a farm as many as the level's best farm level allows (one, two at
    # "level_2", three at "level_3").
    def sow_fields(self, building, field):
        location = building.get('locind')
        allowed = 1
        if field == 'farm_field1':
            best = self.GetMaxBuildingVariant('farm1', location)
            if best in FIELDS_BY_LEVEL:
                allowed = FIELDS_BY_LEVEL[best]
        sown = 0
        for i in [1, 2, 3, 4]:
            key = 'field' + str(i) + '_cell'
            if sown < allowed and building.HasAttr(key):
                cell = building.GetAttrCellFixed(key)
                # Asked with the fog: the map refuses an item on fogged ground.
                if building.IsPlaceFreeFor(cell, field, 0):
                    if self.AddItemToMap(location, field, 'level_1', cell, 0) != None:
                        sown = sown + 1
        trace('Fields sown: ' + item_text(building, 'name') + ' ' + str(int(sown)))

    # The repaired bridge lets the next building through the build order: it is announced (the build
    # button blinks).
    def let_through(self, name):
        if name == '':
            self.AddException(None)
        else:
            self.AddException(name, 1)

    # A finished well waters the buildings around it.
    def water_around(self, well):
        for obj in self.GetUserBuildingsInRadius(well, '', 12):
            obj.show_water(1)

    # The gold has changed (a yield, a chest's gold arrived at the gold bar): the gold task counts down.
    def check_gold(self):
        gold_changed()

    # ---- Yields ----

    # Every working building with a yield gives it each PRODUCE_MS of level time: a sawmill cuts the
    # nearest tree of its area (the tree fades away), a farm needs water.
    def on_rare_update(self, dt):
        if self.IsSwitchingLevels():
            return
        for obj in self.buildings:
            if obj.status == 'normal' and not obj.is_deactivated and obj.get('locind') == self.GetCurMapIndex():
                self.produce(obj, dt)

    # A building yields what its own level makes: an upgraded farm more than a new one.
    def produce(self, obj, dt):
        name = item_text(obj, 'name')
        reward = obj.GetRes('reward')
        if reward == None or not (name in YIELDING):
            return
        if obj.GetAttrBool('need_water') and not self.HasActiveBuilding('well'):
            if obj.has_water:
                obj.show_water(0)
            return
        obj.produced = obj.produced + dt
        wait = PRODUCE_MS
        if obj.produced < PRODUCE_MS and not obj.first_done:
            wait = FIRST_PRODUCE_MS
        # The player's work pace shortens the wait.
        wait = wait / obj.GetBoostMultiplier()
        if obj.produced < wait:
            return
        obj.produced = 0
        obj.first_done = 1
        if name == 'sawmill1' and not self.cut_tree(obj):
            # Its woodcutters plant where they felled: the sawmill fells the young tree at its next turn.
            if self.plant_tree(obj):
                obj.idle = ''
            else:
                self.stand_idle(obj)
            return
        if name == 'quarry1' and not self.break_stone(obj):
            self.stand_idle(obj)
            return
        obj.idle = ''
        fly_yield(obj, reward)

    # A building out of its raw material stops without a sound of its own: the player is told why beside
    # it once when it stops, not at each of its waits; its About says it stands idle until it works again.
    def stand_idle(self, obj):
        reason = NO_RAW_TEXTS[item_text(obj, 'name')]
        if obj.idle == reason:
            return
        obj.idle = reason
        UI.show_idle_text(obj, reason)

    # Whether a sawmill has a tree (or ground it felled, where it plants), or a quarry granite, within its
    # reach.
    def raw_in_reach(self, obj):
        if item_text(obj, 'name') == 'sawmill1':
            if len(obj.felled) > 0:
                return 1
            return obj.GetNearestTreeInRadius('', 'tree', work_cell(obj), item_work_radius(obj)) != None
        return len(self.GetItemsInRadius(obj, work_cell(obj), item_work_radius(obj), 'granite')) > 0

    # The nearest standing tree the sawmill's workers have a way to, in its area, is felled.
    def cut_tree(self, mill):
        found = mill.GetNearestTreeInRadius('', 'tree', work_cell(mill), item_work_radius(mill))
        if found == None:
            trace('No tree within reach of ' + item_text(mill, 'uid'))
            return 0
        tree = found[0]
        tree.PlaySound('SND_CHOP')
        tree.fade_away()
        mill.felled.append(item_text(tree, 'uid'))
        trace('Tree felled by ' + item_text(mill, 'uid'))
        return 1

    # Where the sawmill felled a tree and the ground is free again, a young tree grows in the stump's place:
    # its woods never run out. 1 when one was planted.
    def plant_tree(self, mill):
        kept = []
        planted = 0
        for uid in mill.felled:
            stump = FIND['item'](uid)
            if planted or stump == None:
                if stump != None:
                    kept.append(uid)
            elif stump.fading or not mill.IsPlaceFreeFor(stump.get('cell'), 'tree', 0):
                kept.append(uid)
            else:
                cell = stump.get('cell')
                self.RemoveItemFromMap(stump)
                if self.AddItemToMap(mill.get('locind'), 'tree', 'level_1', cell, 0) != None:
                    planted = 1
                    trace('Tree planted by ' + item_text(mill, 'uid'))
        mill.felled = kept
        return planted

    # The quarry breaks its bricks from the granite nearest its work cell, where the blow sounds.
    def break_stone(self, quarry):
        stones = self.GetItemsInRadius(quarry, work_cell(quarry), item_work_radius(quarry), 'granite')
        if len(stones) == 0:
            trace('No granite within reach of ' + item_text(quarry, 'uid'))
            return 0
        cells = []
        for stone in stones:
            cells.append(stone.get('cell'))
        at = self.FindNearestCell(quarry, 'action_cell', cells)
        if at < 0:
            at = 0
        stones[int(at)].PlaySound('SND_HAMMER')
        return 1


# The level each level of a building grows to, and the levels' order (every variant a building may stand
# in has its rank).
NEXT_LEVEL = {'level_1': 'level_2'}
LEVEL_RANKS = {'map_place': 0, 'level_1': 1, 'level_2': 2}


# The level the building would grow to next, or None once it stands at its level's best or its template
# has no level above its own. Whether it could be repaired is no matter to a standing building.
def next_level(obj):
    return obj.GetNextLevelNameInt(1, NEXT_LEVEL, LEVEL_RANKS)


# The field each building with fields sows, and how many fields a farm gets by the best level the level
# lets farms grow to.
FIELD_TEMPLATES = {'farm1': 'farm_field1', 'forester1': 'forester_field1'}
FIELDS_BY_LEVEL = {'level_2': 2, 'level_3': 3}


# What a building that stops for want of its raw material tells the player.
NO_RAW_TEXTS = {'sawmill1': 'TIP_SAWMILL_NO_TREE', 'quarry1': 'TIP_QUARRY_NO_GRANITE'}


def item_subtype_of(name):
    if name == 'bridge1':
        return 'bridge'
    return BMgr.GetTemplateAttr(name, 'subtype')


# The cell a building's area is counted from (its work cell lies within reach of it: the area's radius is
# its "action_r" and two more).
def work_cell(obj):
    return obj.get('cell')


def work_radius(name):
    return int(BMgr.GetTemplateAttr(name, 'action_r')) + 2


# The same of a building that stands.
def item_work_radius(obj):
    return obj.GetAttrInt('action_r') + 2


# A yield goes into the stock and floats up over the building: the first main resource of it, as a number
# beside its picture.
def fly_yield(obj, reward):
    UStats.AddRes(reward)
    # What may be afforded has changed: the build order is looked at again.
    BMgr.SendMsg('refresh_next_res')
    for res in ['food', 'boards', 'bricks', 'coins', 'gold']:
        amount = reward.Get(res)
        if amount > 0:
            LBoard.FlyResCount(obj, RES_ICONS[res], amount)
            trace('Floating number: +' + str(int(amount)) + ' ' + res)
            if res == 'gold':
                BMgr.check_gold()
            return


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
        # Land the player has not opened yet is no place to stand on.
        free = item.IsCellFree(cell) and item.IsCellAccessible(cell)
        for other in taken:
            if same_cell(other, cell):
                free = 0
        if free:
            return cell
    return place


# How near a building a worker stands to go to its work before the others (the board's cell distance).
NEAR_JOB_CELLS = 20


# The workers sorted by their distance to the item's cell, one more put in its place.
def nearest_first(item, workers, worker):
    cell = item.get('cell')
    distance = item.CellsDistance(worker.get('cell'), cell)
    sorted = []
    placed = 0
    for other in workers:
        if not placed and distance < item.CellsDistance(other.get('cell'), cell):
            sorted.append(worker)
            placed = 1
        sorted.append(other)
    if not placed:
        sorted.append(worker)
    return sorted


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


def job_progress(jobs, uid):
    if not (uid in jobs):
        return 1.0
    return min(1.0, jobs[uid]['time'] / JOB_WORK_MS)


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

    # The free workers of the building's location, those standing near it first: they are there soonest.
    # Those near it go nearest first.
    def free_workers_for(self, item):
        near = []
        for unit in item.GetUnitsInRadius('worker', item.get('cell'), NEAR_JOB_CELLS):
            near.append(unit.get('uid'))
        first = []
        rest = []
        for worker in self.free_workers(item.get('locind')):
            if worker.get('uid') in near:
                first = nearest_first(item, first, worker)
            else:
                rest.append(worker)
        return first + rest

    def send_workers(self, item, kind, count):
        sent = send_to_job(self.jobs, self.free_workers_for(item), item, kind, count)
        trace('Workers sent: ' + str(int(sent)) + ' to ' + item_text(item, 'name'))
        return sent

    def workers_of(self, location):
        if location in self.workers:
            return self.workers[location]
        return []

    # The first worker at a job starts the work's animation.
    def worker_arrived(self, uid):
        note_arrival(self.jobs, uid)
        item = BMgr.find_uid(uid)
        if item != None and uid in self.jobs and self.jobs[uid]['arrived'] == 1:
            item.start_work(self.jobs[uid]['kind'])
        UI.SendMsg('units_changed')

    def on_update(self, dt):
        for uid in self.jobs:
            item = BMgr.find_uid(uid)
            if item != None and self.jobs[uid]['arrived'] > 0:
                item.work_progress(job_progress(self.jobs, uid))
        for entry in advance_jobs(self.jobs, dt):
            freed = self.job_workers(entry[0])
            release_workers(self.workers, entry[0])
            item = BMgr.find_uid(entry[0])
            if item != None:
                BMgr.work_done(item, entry[1])
            for worker in freed:
                worker.go_home()
                UI.worker_free(worker)

    def job_workers(self, uid):
        found = []
        for location in self.workers:
            for worker in self.workers[location]:
                if worker.job == uid:
                    found.append(worker)
        return found

    # The lantern is lit: the raider runs off the map and is gone.
    def raider_flees(self, raider):
        if raider == None or raider.is_going_home:
            return
        raider.is_going_home = 1
        if not raider.Drawer.IsHided():
            raider.fade_away()
        BMgr.raider_gone()
        UI.raider_gone()

    def Get_free_real_units_count(self, location):
        return len(self.free_workers(location))

    # The location whose workers the dial counts: a location without workers of its own (the cave, which
    # the workers never enter) counts the valley's, so that the dial says what the player has, not "0/0".
    def dial_location(self, location):
        if location in self.workers and len(self.workers[location]) > 0:
            return location
        return 0

    def Get_total_units_text(self, location):
        location = self.dial_location(location)
        total = 0
        if location in self.workers:
            total = len(self.workers[location])
        return [['digit', self.Get_free_real_units_count(location)], ['debug', '/'], ['digit', total]]

    def Is_units_count_critical(self, location):
        if self.Get_free_real_units_count(self.dial_location(location)) > 0:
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

    # The interface's word to the level: the start dialog is closed (its OK), and the tasks it told of are
    # shown on their panels; the shop reserved a building's price.
    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'start_dialog_closed':
            trace('Tasks: the start dialog is closed')
            UI.show_tasks()
        elif name == 'price_reserved':
            BMgr.price_reserved(p1)
        elif name == 'cancel_building':
            BMgr.cancel_confirmed(p1)
        elif name == 'cancel_declined':
            BMgr.cancel_declined(p1)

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
