# The level machine's in-level interface: the script half of the native HUD ("UI_class"). It places the
# panels and binds the counters, shows the tasks with their icons, the workers' faces, the foreman's and the
# rival's portraits, the tutorial and help texts in their clouds, tips over the gold and time bars, the
# red gem's and the time bonus's moments, the night's effect on the foreman and the lantern in the
# inventory; build mode clears the left side of the screen for placing.

from common import *
from lvl_rules import *
from serializer import *
from items import *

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
    ['res_subfood', 904, 252, 'left'], ['res_wood', 904, 318, 'left'], ['res_stones', 904, 384, 'left'],
    ['res_ore', 904, 450, 'left'],
    ['enemy_bar', 960, 518, 'left'], ['news_bar', 824, 586, 'left'], ['chest_bar', 824, 626, 'left'],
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
# The left column leaves the map to the player in build mode and comes back after it.
BUILD_MODE_HIDDEN = ['workers_bar', 'task_1', 'task_2', 'task_3', 'inventory', 'enemy_bar', 'face_bar']
# The clouds stand in the upper right corner, clear of the map's middle: the foreman's cloud ends at
# CLOUD_Y, the workers' and the chest's begin below it.
CLOUD_X = 700
CLOUD_Y = 250
# A tutorial step's cloud has no time of its own: it stays until its task is done or the player closes it
# (a day of play stands for that).
TUTORIAL_STEP_MS = 86400000
# How long the reason of a refused click stays in the workers' cloud (ms).
REFUSAL_MS = 4000
# How long a find on the map is told (ms).
FIND_MS = 5000
# How long a building that stopped says why (ms).
IDLE_MS = 7000
# The help bubble (460 x 220) stands under the top row of counters, right of the task cards and left of
# the rival's panel, clear of the map's middle where build mode places a building (the interface moves it
# off a cloud that shows there); it stays until clicked, or as long as its text takes to read.
HELP_X = 262
HELP_Y = 52
HELP_MS = 9000
# The mouse zones over panels whose tip tells more: [zone, panel].
HUD_ZONES = [['gold', 'gold_bar'], ['time', 'time_bar'], ['task_1', 'task_1'], ['task_2', 'task_2'],
             ['task_3', 'task_3']]
# The other panels' tips: [zone (the panel's id), the tip's text ids, the side of the panel the tip stands
# on]. Each says what the panel is and what a click on it does; a hidden panel has no tip.
PANEL_TIPS = [['res_food', ['TIP_RES_FOOD', 'TIP_RES_COUNTER'], 'below'],
              ['res_boards', ['TIP_RES_BOARDS', 'TIP_RES_COUNTER'], 'below'],
              ['res_bricks', ['TIP_RES_BRICKS', 'TIP_RES_COUNTER'], 'below'],
              ['res_coins', ['TIP_RES_SILVER', 'TIP_RES_COUNTER', 'TIP_RES_SILVER_NOT_GOLD'], 'below'],
              ['res_wood', ['TIP_RES_WOOD', 'TIP_RES_RAW_COUNTER'], 'left'],
              ['res_stones', ['TIP_RES_STONES', 'TIP_RES_RAW_COUNTER'], 'left'],
              ['res_ore', ['TIP_RES_ORE', 'TIP_RES_RAW_COUNTER'], 'left'],
              ['enemy_bar', ['TIP_RAIDER_FACE'], 'left'], ['news_bar', ['TIP_LETTERS'], 'left'],
              ['bonus_1', ['TIP_BONUS_TIME'], 'left'], ['workers_bar', ['TIP_WORKERS_DIAL'], 'right'],
              ['inventory', ['TIP_INVENTORY'], 'right'], ['face_bar', ['TIP_FOREMAN'], 'right']]
# The workers' portraits along the bottom edge: the tip stands above each.
for n in range(8):
    PANEL_TIPS.append(['unit_' + str(n + 1), ['TIP_WORKER_FACE'], 'above'])
# The panels drawn over the tip box (the stock counters of the top row and the rival's panel): a tip keeps
# off them.
TIP_COVERS = ['res_food', 'res_boards', 'res_bricks', 'res_coins', 'competitor_slide']
# The panels a click on does something (the portraits, the workers' dial and faces, the letters and the
# chest), and the general's panel's buttons: a tip keeps off them too, the player may want them next.
TIP_KEEP_OFF = ['face_bar', 'enemy_bar', 'workers_bar', 'news_bar', 'chest_bar']
for n in range(8):
    TIP_KEEP_OFF.append('unit_' + str(n + 1))
GENERAL_BUTTONS = ['shop_button', 'help_button', 'menu_button']
# The zones over the general's panel, from its corner: each skill's name, number and bar, the foreman's
# portrait on its disc, and the panel's three buttons (the shop, the level's hint, the pause menu), each as
# large as its button: [zone, x, y, width, height].
GENERAL_ZONES = [['power', 145, 65, 142, 30], ['speed', 145, 97, 142, 30], ['oratory', 145, 129, 142, 30],
                 ['foreman', 68, 82, 74, 92], ['level', 0, 126, 68, 36], ['shop_button', 306, 74, 48, 44],
                 ['help_button', 355, 74, 48, 44], ['menu_button', 306, 122, 92, 32]]
# Each zone's tip: the text, and the point of the panel the tip stands on.
GENERAL_TIPS = {'power': ['TIP_BAR_POWER', 150, 65], 'speed': ['TIP_BAR_SPEED', 150, 97],
                'oratory': ['TIP_BAR_ORATORY', 150, 129], 'foreman': ['TIP_FOREMAN', 72, 82],
                'level': ['TIP_LEVEL_BADGE', 4, 126], 'shop_button': ['TIP_SHOP_BUTTON', 306, 74],
                'help_button': ['TIP_HELP_BUTTON', 355, 74], 'menu_button': ['TIP_MENU_BUTTON', 306, 122]}


# The tip of a thing in the inventory: what it is and where it is used.
INVENTORY_ITEM_TIPS = {'lantern': 'TIP_ITEM_LANTERN'}
# The inventory's own picture (the chest, IMG_I_INVENTORY) is this wide at the panel's left; the things it
# holds stand to its right. Each has its zone and its own tip: the chest says what the inventory is, a thing
# what it is.
INVENTORY_PICTURE_WIDTH = 64
INVENTORY_ITEMS_ZONE = 'inventory_items'


# The tip of the things in the inventory: each thing's own tip; while it holds nothing, what the inventory
# is (naming a thing before it is found would give the find away).
def inventory_tip_ids():
    ids = []
    for name in INVENTORY_ITEM_TIPS:
        if quest_item_count(name) > 0:
            ids.append(INVENTORY_ITEM_TIPS[name])
    if len(ids) == 0:
        return ['TIP_INVENTORY']
    return ids


def panel_tip(zone):
    for entry in PANEL_TIPS:
        if entry[0] == zone:
            return entry
    return None


def panel_place(name):
    for entry in HUD_PANELS:
        if entry[0] == name:
            return entry
    return [name, 0, 0, 'down']


# The task a card shows ('' for an empty one): card task_N shows slot HUD_TASK_SLOTS - N.
def task_of_panel(panel):
    slot = HUD_TASK_SLOTS - int(panel[5:])
    slots = task_slots()
    for name in slots:
        if int(slots[name]) == slot:
            return name
    return ''


# The uid of the item on the map, '' when there is none.
def uid_on_map(uid):
    if item_by_uid(uid) == None:
        return ''
    return uid


# The uid of the first of these buildings placed on the main map, '' when none is.
def building_on_map(names):
    for name in names:
        for building in BMgr.find(name, ''):
            if building.get('locind') == 0:
                return building.get('uid')
    return ''


# The granite nearest the headquarters, which a quarry works: its uid, '' when the map has none.
def granite_on_map():
    hq = item_by_uid('hq')
    best = ''
    best_distance = -1
    for uid in ITEMS['by_uid']:
        item = ITEMS['by_uid'][uid]
        if item_text(item, 'name') == 'granite' and item.get('locind') == 0:
            distance = 0
            if hq != None:
                a = item.get('cell')
                b = hq.get('cell')
                distance = abs(a['row'] - b['row']) + abs(a['col'] - b['col'])
            if best_distance < 0 or distance < best_distance:
                best = uid
                best_distance = distance
    return best


# Where a task's card takes the view: what the task asks for, once there (the bridge, the lantern post,
# the farm or the quarry placed), and before a building is placed where it is to stand (the well whose
# blue zone takes the farm, the granite the quarry works); the gold task's card, where gold still waits
# (the chest, then the house whose repair pays it). '' when the task has nothing on the map.
def task_target(name, done):
    if name == 'repair_bridge':
        return uid_on_map('bridge')
    if name == 'light_lantern':
        return uid_on_map('lantern_post')
    if name == 'build_farm':
        if done:
            return building_on_map(['farm1'])
        return building_on_map(['farm1', 'well'])
    if name == 'build_quarry':
        quarry = building_on_map(['quarry1'])
        if quarry != '' or done:
            return quarry
        return granite_on_map()
    if name == 'gold' and not done:
        chest = item_by_uid('chest')
        if chest != None and not chest.opened:
            return 'chest'
        house = item_by_uid('house')
        if house != None and house.status != 'normal':
            return 'house'
    return ''


class Hud(UI_class):
    def setup(self):
        self.tasks = {}
        # The side of its point the next tip stands on, and how far right of the point what it speaks of
        # reaches (a panel's width; Get_tip_position reads both).
        self.tip_side = 'above'
        self.tip_reach = 0
        # Where the last tip stood: "x,y,w,h".
        self.tip_at = ''
        # The help bubble was asked for with the pointer on its button: the button's tip keeps away until
        # the pointer leaves.
        self.help_quiet = 0
        # The arrow over the raider shows while the pointer is on his portrait.
        self.raider_pointed = 0
        # Not saved: the zone the mouse is in, the worker whose panel is selected, whether the night's
        # weariness and the rival's half panel are shown, our share on the rival's panel.
        self.zone = ''
        # The seconds left the clock's tip told when it was last written.
        self.time_tip_left = -1
        self.selected = ''
        self.night = -1
        self.half = 0
        self.tutorial_shown = ''
        # Where the shown step's arrow stands (an item's uid or the shop), '' when none does.
        self.tutorial_pointed = ''
        # The step's cloud put away for build mode, to come back after it.
        self.tutorial_parked = 0
        # A loaded game's step cloud was up at its save: it shows again once the interface is made.
        self.tutorial_cloud_saved = 0
        # The share our bar on the rival's panel shows (-1: none given yet).
        self.progress = -1
        # The workers' panels hidden at once by a change of location, which wait to be put on their hidden
        # places.
        self.leaving = []

    # The running level's key ("1_2"): asked when needed, the board is not known yet while the interface
    # is made.
    def level_key(self):
        info = self.GetLocationInfo()
        return level_key(info[0], info[1])

    # ---- Panels ----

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

    # The foreman's portrait (a click on it shows him), and in a level with a raider the raider's.
    def show_faces(self):
        self.set_faces()
        self.ShowSlide('face_bar', 1)
        if raider_here():
            self.ShowSlide('enemy_bar', 1)

    # The portraits' pictures. A saved game keeps where the face panels stand but not their pictures, so a
    # loaded level sets them again: a face panel without its picture shows the clock dial it starts with.
    # The raider's portrait shows only while he is in the valley: a game saved as he fled puts it away.
    def set_faces(self):
        self.SetFaceBarInfo('face_bar', 'IMG_FACE_PLAYER', 'general')
        trace('Face: face_bar IMG_FACE_PLAYER')
        if raider_here():
            self.SetFaceBarInfo('enemy_bar', 'IMG_FACE_RIVAL,0', 'raider', 1)
            trace('Face: enemy_bar IMG_FACE_RIVAL')
        elif not self.IsTotalHidden('enemy_bar'):
            self.raider_gone()

    # The raider flees: his portrait leaves with him, and so does the arrow its tip put over him.
    def raider_gone(self):
        self.point_at_raider(0)
        if not self.IsTotalHidden('enemy_bar'):
            self.SlideBack('enemy_bar')
        trace('Face gone: enemy_bar')

    # The tips of the gold and time bars: a zone over each panel.
    def add_zones(self):
        for entry in HUD_ZONES:
            place = panel_place(entry[1])
            handle = self.GetWidget(entry[1])
            self.AddMoveZone(entry[0], place[1], place[2], self.GetWidth(handle), self.GetHeight(handle))
        if has_rival():
            self.AddMoveZone('rival', 724, 44, self.GetWidth('competitor_slide'), self.GetHeight('competitor_slide'))
        bar = panel_place('general_bar')
        for zone in GENERAL_ZONES:
            self.AddMoveZone(zone[0], bar[1] + zone[1], bar[2] + zone[2], zone[3], zone[4])
        # A panel's zone is as large as the panel when shown; a panel not shown yet has its size already.
        for entry in PANEL_TIPS:
            place = panel_place(entry[0])
            handle = self.GetWidget(entry[0])
            w = self.GetWidth(handle)
            if entry[0] == 'inventory':
                # The chest's part, then the things' part beside it.
                w = min(w, INVENTORY_PICTURE_WIDTH)
                self.AddMoveZone(INVENTORY_ITEMS_ZONE, place[1] + w, place[2], max(0, self.GetWidth(handle) - w),
                                 self.GetHeight(handle))
            self.AddMoveZone(entry[0], place[1], place[2], w, self.GetHeight(handle))

    # A point of a panel where it rests when shown (comets fly there).
    def panel_point(self, name, dx, dy):
        place = panel_place(name)
        return {'x': place[1] + dx, 'y': place[2] + dy}

    def panel_centre(self, name):
        handle = self.GetWidget(name)
        w = self.GetWidth(handle)
        h = self.GetHeight(handle)
        if w == None or h == None:
            return self.panel_point(name, 0, 0)
        return self.panel_point(name, int(w / 2), int(h / 2))

    # ---- Tasks ----

    # Each task slot of the level shows in a task panel, the first task given (slot 2) on top: its picture,
    # text and count, a check mark once complete; the panel of an empty or removed slot slides away.
    def show_tasks(self):
        for slot in range(HUD_TASK_SLOTS):
            panel = 'task_' + str(HUD_TASK_SLOTS - slot)
            info = self.GetTaskSlotDefaultInfo(slot)
            if info['is_empty'] or info['is_hiding']:
                if not self.IsTotalHidden(panel):
                    self.SlideBack(panel)
            else:
                self.SetTaskInfo(panel, 'text', info['text_id'])
                self.show_task_picture(panel, self.GetTaskSlotExtraInfo(slot))
                self.SetTaskInfo(panel, 'location_index', info['location_index'])
                if info['is_complete']:
                    self.SetTaskInfo(panel, 'count', 0)
                else:
                    self.SetTaskInfo(panel, 'count_ne', info['count'])
                self.aim_task_card(panel)
                if self.IsTotalHidden(panel):
                    self.ShowSlide(panel, 1)
        self.show_progress()

    # A card's click brings its task's target into view (the native panel moves the camera to its "uid"
    # while work is left, to its "npc_uid" once done); what the target is changes as the level goes on (a
    # farm placed, a chest opened), so it is set again whenever the card is shown or the pointer comes
    # onto it. The target, '' when the task has none on the map.
    def aim_task_card(self, panel):
        name = task_of_panel(panel)
        target = ''
        if name != '':
            target = task_target(name, task_is_done(name))
        self.SetTaskInfo(panel, 'uid', target)
        self.SetTaskInfo(panel, 'npc_uid', target)
        return target

    # Our bar on the rival's panel follows the tasks (and the gold gathered for its task).
    def show_progress(self):
        if not has_rival():
            return
        progress = our_progress(UStats.GetResCount('gold'))
        if progress == self.progress:
            return
        self.progress = progress
        self.SetOurProgress(progress)
        trace('Our progress: ' + str(int(progress * 100 + 0.5)) + '%')

    # The task's picture, which its slot carries: the small "icon" of a building's template ("name" or
    # "name:variant"), or a picture.
    def show_task_picture(self, panel, extra):
        kind = ''
        if 'picture' in extra:
            kind = extra['picture']
        if kind == 'template':
            self.SetTaskInfo(panel, 'template', extra['of'], 'icon')
        else:
            self.SetTaskInfo(panel, 'template', '', '')
        if kind == 'image':
            self.SetTaskImage(panel, extra['of'], 0)
        else:
            self.SetTaskImage(panel, '', 0)

    # A task done: a burst of stars over its panel.
    def task_done(self, slot):
        self.show_tasks()
        panel = 'task_' + str(HUD_TASK_SLOTS - slot)
        LBoard.AddXmlOverEffect('star_burst', self.panel_point(panel, 40, 60))

    # The level is won: the tasks' panels leave and their slots are freed.
    def free_tasks(self):
        for slot in range(HUD_TASK_SLOTS):
            info = self.GetTaskSlotDefaultInfo(slot)
            if not info['is_empty']:
                self.FreeTaskSlot(slot)
        self.show_tasks()

    # ---- Workers ----

    # One panel per worker of the location along the bottom: the face, and whether the worker is free.
    def show_workers(self):
        workers = UMgr.workers_of(LBoard_location())
        n = 0
        for worker in workers:
            n = n + 1
            if n > 8:
                break
            panel = 'unit_' + str(n)
            text = 'free'
            if worker.job != '':
                text = 'at work'
            uid = worker.get('uid')
            self.SetUnitInfo(panel, 'IMG_AVATARS', (n - 1) % 4, uid, uid == self.selected, text)
            self.ShowSlide(panel, 1)
        while n < 8:
            n = n + 1
            panel = 'unit_' + str(n)
            if not self.IsTotalHidden(panel):
                self.SetUnitInfo(panel, '', 0, '', 0, '')
                self.SlideBack(panel)

    # Another location: the view is elsewhere at once, and so are the panels of the workers left behind (a
    # cave has none): they do not slide away from a place the player no longer sees. A fast slide back only
    # marks a panel hidden where it stands, so once it has taken effect (the panel's next update) the panel
    # is placed again, which puts it on its hidden place; an empty frame left standing would show on the
    # screen and in a game saved there.
    def switch_workers(self):
        count = min(len(UMgr.workers_of(LBoard_location())), 8)
        for n in range(count, 8):
            panel = 'unit_' + str(n + 1)
            if not self.IsTotalHidden(panel):
                self.SetUnitInfo(panel, '', 0, '', 0, '')
                self.SlideBackFast(panel)
                self.leaving.append(panel)
        self.show_workers()

    def place_leaving(self):
        waiting = []
        for panel in self.leaving:
            if self.IsTotalHidden(panel):
                place = panel_place(panel)
                self.InitSlide(panel, place[1], place[2], place[3], 400, 'quart', 'out')
                trace('Panel hidden at once: ' + panel)
            else:
                waiting.append(panel)
        self.leaving = waiting

    # A worker's panel clicked: that panel is the selected one.
    def select_worker(self, uid):
        self.selected = uid
        n = 0
        for worker in UMgr.workers_of(LBoard_location()):
            n = n + 1
            if n <= 8:
                self.SetUnitSlideColorInfo('unit_' + str(n), worker.get('uid') == uid)

    # A worker free again: its face blinks.
    def worker_free(self, worker):
        self.SendMsg('units_changed')
        n = 0
        for other in UMgr.workers_of(LBoard_location()):
            n = n + 1
            if other == worker and n <= 8:
                self.BlinkFace('unit_' + str(n), 3)

    # ---- Clouds and tips ----

    # Build mode asked for a worker and none is free.
    def no_free_worker(self):
        if not self.IsWorkersCloudShown():
            self.ShowTopText(CLOUD_X, CLOUD_Y + 10, 'TIP_NO_WORKER', 3000, '', 0)

    def show_top_text(self, obj, text_id):
        if not self.IsWorkersCloudShown():
            self.ShowTopText(CLOUD_X, CLOUD_Y + 10, text_id, 3000, obj.get('uid'), 0)

    # Why a click was refused, in the workers' cloud in its important look, whatever the cloud said before;
    # a click on the cloud shows the item.
    # The reason is a text id, or a rich text that names amounts (what the stock lacks).
    def show_refusal(self, obj, reason):
        self.ShowTopText(CLOUD_X, CLOUD_Y + 10, reason, REFUSAL_MS, obj.get('uid'), 1)
        trace('Refusal shown: ' + rich_trace(reason))

    def show_chest_text(self, obj, text_id):
        self.ShowChestText(CLOUD_X, CLOUD_Y + 130, text_id, 3000, obj.get('uid'), 2)
        trace('Chest text: ' + text_id)

    # A find on the map (the red gem) is told beside it in the chest's cloud, long enough for its longer
    # text.
    def show_find_text(self, obj, text_id):
        self.ShowChestText(CLOUD_X, CLOUD_Y + 130, text_id, FIND_MS, obj.get('uid'), 2)
        trace('Find told: ' + text_id)

    # Gold a repair or the lit lantern paid is told beside the thing that paid it, as a chest's is.
    def show_paid_gold(self, obj, text):
        self.ShowChestText(CLOUD_X, CLOUD_Y + 130, text, FIND_MS, obj.get('uid'), 2)
        trace('Gold told: ' + text[0][1] + ' ' + obj.get('uid'))

    # A building that stopped for want of its raw material says so beside it, long enough for the way out.
    def show_idle_text(self, obj, text_id):
        self.ShowChestText(CLOUD_X, CLOUD_Y + 130, text_id, IDLE_MS, obj.get('uid'), 2)
        trace('Idle told: ' + text_id + ' ' + obj.get('uid'))

    # The tutorial's step now due in the foreman's cloud, once, in place of the step before; a click on the
    # cloud closes it and shows its item. It stays until the player does what it asks (tutorial_task_done)
    # or closes it.
    def show_tutorial(self):
        step = tutorial_step()
        if step == None or step[0] == self.tutorial_shown:
            return
        self.point_tutorial(0)
        self.tutorial_shown = step[0]
        self.tutorial_pointed = step[3]
        self.ShowTutorialText(CLOUD_X, CLOUD_Y, step[0], TUTORIAL_STEP_MS, 1, step[1])
        trace('Tutorial: ' + step[0])
        self.point_tutorial(1)

    # The yellow arrow of the step now shown stands where the player acts: over the shop's button for a
    # building, over the item itself for its repair (its menu is opened there).
    def point_tutorial(self, show):
        target = self.tutorial_pointed
        if target == '':
            return
        if target == TUTORIAL_SHOP:
            self.ShowWidget('idTutArrow', show)
        elif item_by_uid(target) != None:
            item_by_uid(target).Drawer.ShowImages(['arrow'], show)
        if show:
            trace('Tutorial arrow: ' + target)
        else:
            self.tutorial_pointed = ''

    # A task or deed done: the step that asked for it goes at once, with its arrow (the next one follows on
    # the 'tutorial' signal).
    def tutorial_task_done(self, done):
        for step in TUTORIAL_STEPS:
            if step[2] == done and step[0] == self.tutorial_shown:
                self.HideTutorialText()
                self.point_tutorial(0)
                trace('Tutorial step done: ' + step[0])

    # The help button: the advice for what the level still asks, in the help bubble; the view stays where
    # the player has it. A step the player closed before doing it comes back in the foreman's cloud (a click
    # on that cloud shows its item). The button's own tip gives way to the bubble while the pointer stays
    # on the button.
    def show_help(self):
        self.HideTips()
        self.help_quiet = 1
        step = tutorial_step()
        if step != None and not self.IsGeneralCloudShown():
            self.tutorial_shown = ''
            self.show_tutorial()
        texts = help_texts(self.level_key(), UStats.GetTimeInfo()['level_time'] > 0, task_target('gold', 0))
        self.ShowHelpText(HELP_X, HELP_Y, texts, HELP_MS, 0)
        trace('Help shown: ' + ' '.join(texts))

    def on_zone(self, zone):
        if zone == self.zone:
            return
        self.zone = zone
        self.point_at_raider(zone == 'enemy_bar')
        if zone != 'help_button':
            self.help_quiet = 0
        elif self.help_quiet:
            return
        if zone == 'gold':
            self.tip_side = 'below'
            # The gold is the task's, not the shop's silver: the tip says what it is.
            self.ShowTips([['text', 'TIP_GOLD'], ['digit', int(UStats.GetResCount('gold'))], ['text', 'TIP_OF'],
                           ['digit', int(rules_for(state()['level'])['need_gold'])], 'newline',
                           ['text', 'TIP_GOLD_ABOUT']], 560, 48)
        elif zone == 'time':
            self.show_time_tip()
        elif zone == 'rival':
            self.show_rival_tip()
        elif panel_tip(zone) != None:
            self.show_panel_tip(panel_tip(zone))
        elif zone == INVENTORY_ITEMS_ZONE:
            self.show_panel_tip(['inventory', inventory_tip_ids(), 'right'])
        elif zone[0:5] == 'task_' and not self.IsTotalHidden(zone):
            # What a task card is and why it lights up, beside the card; only a card whose click shows
            # something on the map says so.
            # The gold task's card also says where the level's gold comes from.
            text = []
            for id in task_card_tip(task_of_panel(zone), self.aim_task_card(zone) != '', state()['level']):
                if len(text) > 0:
                    text.append('newline')
                text.append(['text', id])
            place = panel_place(zone)
            self.ShowTips(text, place[1] + self.GetWidth(self.GetWidget(zone)) + 8, place[2])
        elif zone in GENERAL_TIPS:
            self.show_general_tip(zone)
        else:
            self.HideTips()

    # The time left, in red in the last minute. The clock runs on under the pointer: on_update writes the
    # tip anew whenever its seconds have moved, so the tip never tells a time gone by.
    def show_time_tip(self):
        left = int(UStats.GetTimeInfo()['time'] / 1000)
        self.time_tip_left = left
        self.tip_side = 'below'
        self.ShowTips([['text', 'TIP_TIME_LEFT'], ['digit', int(left / 60)], ['text', 'TIP_MINUTES'],
                       ['digit', left % 60], ['text', 'TIP_SECONDS']], 780, 48, left > 60)

    def renew_time_tip(self):
        if self.zone != 'time':
            return
        if int(UStats.GetTimeInfo()['time'] / 1000) != self.time_tip_left:
            self.show_time_tip()

    # What the rival's panel shows, as it stands: the two shares, and the bars only once one of them is
    # drawn (an empty share has none, and the panel folded in the cave has no bars at all).
    def show_rival_tip(self):
        rival = 1 - UStats.GetTimeInfo()['norm_left_time']
        text = []
        for id in rival_tip(self.half, rival, self.progress):
            if len(text) > 0:
                text.append('newline')
            text.append(['text', id])
        self.ShowTips(text, 600, 250)
        trace('Rival tip: ' + ' '.join(rival_tip(self.half, rival, self.progress)))

    # The raider's portrait under the pointer: an arrow over him points him out on the map, wherever the
    # view is (a click on the portrait brings him into view); it goes when the pointer leaves.
    def point_at_raider(self, show):
        raider = item_by_uid('raider')
        if raider == None or show == self.raider_pointed:
            return
        self.raider_pointed = show
        raider.Drawer.ShowImages(['arrow'], show)
        if show:
            trace('Raider pointed out')

    # A panel's tip beside the panel, on the side away from the screen's edge it stands at.
    def show_panel_tip(self, entry):
        if self.IsTotalHidden(entry[0]):
            self.HideTips()
            return
        place = panel_place(entry[0])
        handle = self.GetWidget(entry[0])
        w = self.GetWidth(handle)
        h = self.GetHeight(handle)
        ids = entry[1]
        text = []
        for id in ids:
            if len(text) > 0:
                text.append('newline')
            text.append(['text', id])
        side = entry[2]
        self.tip_side = side
        self.tip_reach = w
        if side == 'below':
            self.ShowTips(text, place[1], place[2] + h + 6)
        elif side == 'left':
            self.ShowTips(text, place[1] - 6, place[2] + h)
        elif side == 'above':
            self.ShowTips(text, place[1], place[2] - 6)
        else:
            self.ShowTips(text, place[1] + w + 6, place[2] + h)
        trace('Panel tip: ' + entry[0] + ' at ' + self.tip_at)

    # What a skill bar of the general's panel counts, or who the portrait is (and, at night, why it is
    # red); the tip stands above the point it speaks of.
    def show_general_tip(self, zone):
        tip = GENERAL_TIPS[zone]
        text = [['text', tip[0]]]
        if zone == 'foreman' and self.night == 1:
            text = text + ['newline', ['text', 'TIP_FOREMAN_NIGHT']]
        # The blue gem is won against a clock: in a level without one, the power tip says that it gives none.
        if zone == 'power' and UStats.GetTimeInfo()['level_time'] <= 0:
            text = text + ['newline', ['text', 'TIP_BAR_POWER_NO_CLOCK']]
        bar = panel_place('general_bar')
        self.ShowTips(text, bar[1] + tip[1], bar[2] + tip[2])
        trace('General tip: ' + zone)

    # ---- Moments ----

    # The red gem arrived on the speed bar: the bar blinks and the foreman's panel lights up a while (its
    # find was told when the bush was clicked).
    def red_gem_found(self, obj):
        self.BlinkGem(3, 'speed')
        self.ForceGeneralView(1)
        self.Signals.Add('general_view_off', 3000)

    # The lantern in the inventory: its full view opens for a moment.
    def lantern_taken(self):
        self.SetSlideHasContent('inventory', 1)
        self.Slide('inventory')
        if not self.IsInventoryExtraShown():
            self.ShowInventoryExtra(1)
        self.Signals.Add('inventory_close', 2500)
        self.ShowTopText(CLOUD_X, CLOUD_Y + 10, 'TIP_LANTERN_TAKEN', 3000, '', 0)

    # The level is won: the general's panel takes no more clicks, but every panel stays as it stood through
    # the pause before the end dialog (the task cards with their check marks show what won it).
    def level_won(self):
        self.EnableWidget('general_bar', 0)

    # The end dialog opens: the tasks' panels leave with the help button, all at once under the dialog.
    def put_away_for_end_dialog(self):
        self.free_tasks()
        if self.IsWidgetVisible('idHelp'):
            self.ShowWidget('idHelp', 0)
        trace('HUD put away for the end dialog')

    # Before the end dialog: the foreman's, the workers' and the chest's clouds go, none is left over the
    # dialog. Says how many were still up.
    def hide_clouds(self):
        shown = flag(self.IsWorkersCloudShown()) + flag(self.IsGeneralCloudShown())
        self.HideTopText()
        self.HideChestText()
        self.HideTutorialText()
        trace('Clouds hidden for the end dialog: ' + str(int(shown)))

    # The hourglass's bonus: its panel with the time it has left (the buildings manager's signal).
    def time_bonus_started(self):
        self.SetBonusInfo('bonus_1', 3, 'The clock stands still', 'time_bonus')
        self.ShowSlide('bonus_1', 1)

    def time_bonus_over(self):
        self.SetBonusInfo('bonus_1', -1, '', '')
        self.SlideBack('bonus_1')

    # Night weighs on the foreman: he is weary until the day.
    def update_night(self):
        night = is_night(state()['clock'], DAY_START['ms'])
        if night == self.night:
            return
        self.night = night
        self.SetGeneralSick(night)
        BMgr.night_changed(night)
        # The red disc under the portrait and the shut shop say it is night: the workers' cloud says why,
        # a moment after the level runs (not under its start dialog).
        if night:
            self.Signals.Add('night_told', 2000)

    # In the cave the rival's panel folds to half its height, and opens again above ground.
    def fold_rival(self, half):
        if half == self.half:
            return
        self.half = half
        self.SetCompetitorHalf(half)
        self.ReplaceMoveZone('rival', 724, 44, self.GetWidth('competitor_slide'), self.GetHeight('competitor_slide'))

    # ---- Messages ----

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'on_create':
            self.place_panels()
            self.show_tasks()
            self.show_faces()
            self.add_zones()
            self.show_workers()
            if rules_for(state()['level'])['tutorial']:
                self.ShowWidget('idHelp', 1)
                # The help button blinks for a player who has not finished the tutorial yet.
                if not LBoard.GetUserSetting('tutorial_seen'):
                    self.StartBlinkingHelp()
                self.Signals.Add('tutorial', 1500)
            BMgr.level_started()
        elif name == 'on_create_widgets':
            self.set_faces()
            # A saved game keeps the rival's panel but not its fold: a level saved in the cave folds it again.
            if has_rival():
                self.fold_rival(LBoard_location() != 0)
            self.show_tasks()
            self.show_workers()
            self.restore_tutorial()
            BMgr.level_loaded()
        elif name == 'global_event':
            self.on_global_event(p1, p2)
        elif name == 'signal_msg':
            self.on_signal(p1)
        elif name == 'on_zone':
            self.on_zone(p1)
        elif name == 'units_changed':
            self.show_workers()
        elif name == 'escape_pressed':
            self.Open_game_menu()
        elif name == 'on_button':
            self.on_button(p1)

    def on_global_event(self, event, param):
        if event == 'task_added' or event == 'task_info_change':
            self.show_tasks()
        elif event == 'unit_clicked':
            self.select_worker(param)
        elif event == 'location_switched':
            if has_rival():
                self.fold_rival(param != '0')
            self.switch_workers()

    def on_signal(self, name):
        if name == 'tutorial':
            self.show_tutorial()
        elif name == 'night_told':
            if self.night == 1 and not self.IsWorkersCloudShown():
                # The cloud speaks of the foreman and the chimneys: its tail points at his office.
                office = ''
                for hq in BMgr.find('hq1', ''):
                    if hq.get('locind') == LBoard_location():
                        office = hq.get('uid')
                self.ShowTopText(CLOUD_X, CLOUD_Y + 10, 'TIP_NIGHT_SHOP', 6000, office, 0)
                trace('Night told: ' + office)
        elif name == 'general_view_off':
            self.ForceGeneralView(0)
        elif name == 'inventory_close':
            if self.IsInventoryExtraShown():
                self.ShowInventoryExtra(0)

    # The general's panel: the build button opens the shop, the menu button the in-game menu, the help
    # button the level's help.
    def on_button(self, id):
        trace('HUD button: ' + id)
        # What the button opens covers its tip, and no zone is reported while a dialog is open: the zone
        # under the pointer is taken afresh once it closes, so a button still under the pointer says again
        # what it does (the shop's button stayed without its tip after the shop was closed over it).
        self.zone = ''
        if id == 'idBuildings':
            dlg.Open('BuildingsMenu', '')
        elif id == 'idMenu':
            self.Open_game_menu()
        elif id == 'idHelp':
            self.show_help()
        elif id == 'idLetter':
            dlg.Open('LettersDlg', '')

    # A tip stands above its point (its left end at the point's x), below it for the top row's panels, or
    # ends left of it for the right column's; clear of the panels drawn over the tip box, and wholly on the
    # screen.
    def Get_tip_position(self, point, size):
        side = self.tip_side
        self.tip_side = 'above'
        x = point['x']
        y = point['y'] - size['h']
        if side == 'below':
            y = point['y']
        elif side == 'left':
            x = point['x'] - size['w']
        covers = []
        for name in TIP_COVERS + TIP_KEEP_OFF:
            if not self.IsTotalHidden(name):
                place = panel_place(name)
                covers.append({'x': place[1], 'y': place[2], 'w': self.GetWidth(name), 'h': self.GetHeight(name)})
        if not self.IsTotalHidden('general_bar'):
            bar = panel_place('general_bar')
            for zone in GENERAL_ZONES:
                if zone[0] in GENERAL_BUTTONS:
                    covers.append({'x': bar[1] + zone[1], 'y': bar[2] + zone[2], 'w': zone[3], 'h': zone[4]})
        reach = self.tip_reach
        self.tip_reach = 0
        keep_height_within = 0
        if side == 'below':
            keep_height_within = SCREEN_W
        asked = {'x': within(x, 0, SCREEN_W - size['w']), 'y': y}
        at = tip_clear_of(asked, size, covers, SCREEN_H, keep_height_within, reach)
        at = {'x': within(at['x'], 0, SCREEN_W - size['w']), 'y': within(at['y'], 0, SCREEN_H - size['h'])}
        self.tip_at = str(int(at['x'])) + ',' + str(int(at['y'])) + ',' + str(int(size['w'])) + ',' + str(int(size['h']))
        return at

    def Prepare_to_serialize(self):
        self.HideTopText()

    # The task panel's last messages by slot, each [message, param] saved as a simple dict; the tutorial's
    # step shown, where its arrow stands, and whether its cloud was up (or put away for build mode), so a
    # loaded game shows the screen it was saved with (the clouds are not saved with the interface).
    def save_state(self):
        tasks = {}
        for slot in self.tasks:
            tasks[slot] = simple_list(self.tasks[slot])
        cloud = flag(self.IsGeneralCloudShown() or self.tutorial_parked)
        return {'tasks': tasks, 'tutorial': {'shown': self.tutorial_shown, 'pointed': self.tutorial_pointed,
                                             'cloud': cloud}}

    def load_state(self, state):
        if state == None or not ('tasks' in state):
            return
        for slot in state['tasks']:
            self.tasks[int(slot)] = list_of(state['tasks'][slot])
        if 'tutorial' in state:
            tutorial = state['tutorial']
            self.tutorial_shown = tutorial['shown']
            self.tutorial_pointed = tutorial['pointed']
            self.tutorial_cloud_saved = tutorial['cloud']

    # A loaded level: the step whose cloud was up at the save shows it again, beside what it speaks of,
    # with its arrow. A step the player had closed stays closed, its arrow where it was until it is done.
    def restore_tutorial(self):
        if not self.tutorial_cloud_saved:
            return
        self.tutorial_cloud_saved = 0
        self.tutorial_shown = ''
        self.show_tutorial()

    def on_update(self, dt):
        state()['clock'] = state()['clock'] + dt
        if len(self.leaving) > 0:
            self.place_leaving()
        log_highlights()
        if has_rival():
            rival_update(dt)
        if state()['night']:
            self.update_night()
        self.renew_time_tip()
        if autoplay_mode() != '':
            AUTOPLAY_TICK['tick'](dt)

    # A level loaded from a saved game goes on where it was left: no start dialog; the view fades in on the
    # foreman.
    def show_start_dlg(self, first):
        if not first:
            return
        if state()['loaded']:
            LBoard.StartUnfade()
            LBoard.MoveCameraToGeneral()
        else:
            dlg.Open('LevelStartDlg', '')

    def On_external_msg(self, slot, message, param):
        self.tasks[slot] = [message, param]

    # The pause menu, however it is asked for (the menu button, Escape, the window losing the focus): the
    # level's hint goes first, a paused level would leave it standing under the menu.
    def Open_game_menu(self):
        self.HideHelpText()
        dlg.Open('IngameMenu', '')

    # Build mode: the left column slides away, and back afterwards. The workers' and the chest's clouds,
    # which spoke of the last things clicked, fade too: they would cover the preview and the red tip that
    # says why a place is refused. So does the foreman's, over the shop's button in the middle of the map's
    # lower half (where the player places a building); when nothing was placed its step comes back after
    # build mode, without the shop's arrow, which went when the shop was opened.
    def show_panels(self):
        for name in BUILD_MODE_HIDDEN:
            # The raider's portrait comes back only while he is in the valley: it left with him.
            if name != 'enemy_bar' or raider_here():
                self.SlideH(name)
        if self.tutorial_parked:
            self.tutorial_parked = 0
            self.tutorial_shown = ''
            self.show_tutorial()
            if self.tutorial_pointed == TUTORIAL_SHOP:
                self.ShowWidget('idTutArrow', 0)
                trace('Tutorial arrow gone: the shop was opened')

    # A building placed in build mode: the step that asked for it is under way, its cloud does not come back
    # after build mode (the next step follows once the building stands).
    def tutorial_building_placed(self):
        self.tutorial_parked = 0

    def hide_panels(self):
        for name in BUILD_MODE_HIDDEN:
            self.SlideBackH(name)
        self.HideTopText()
        self.HideChestText()
        if self.IsGeneralCloudShown():
            self.HideTutorialText()
            self.tutorial_parked = 1


# The day's start (ms of level time): the globals' DAY_START_TIME, at which the board lifts the night.
DAY_START = {'ms': 45000}
# The autoplay's level step, set by level_board.
AUTOPLAY_TICK = {'tick': None}


def LBoard_location():
    return BMgr.GetCurMapIndex()
