# The level machine's map items: one script class per family over its native class (buildings, units, and
# the rest: trees, stones, bushes, water, chests, doors, lanterns), each with every method native code
# calls. What a player sees of an item beyond its template is done here through the item's "Drawer"
# (Drawer_class): trees sway, bushes rustle, a placed building pops up and stands half built under its
# scaffold while its workers hammer, blinks when it is finished and bumps when it is clicked; a chest
# bursts open and fades away once its gold has flown to the gold bar; build mode tints the trees and
# stones a woodcutter or quarry would work.

from common import *
from lvl_rules import *
from managers import *

# The items of the level by uid (the autoplay and the story find them here), the random images and the
# work animations already written to the log, and the items now highlighted with the number last logged.
ITEMS = {'by_uid': {}, 'random_logged': {}, 'work_logged': {}, 'lit': {}, 'lit_logged': 0}

# The shear of a tree sways about a line this far below the top of its 96-pixel picture (the foot of the
# crown), by at most TREE_SWAY pixels.
TREE_PIVOT = 70.0
TREE_SWAY = 4.0
TREE_SWAY_SPEED = 0.6
# Colours as 0xRRGGBB numbers (the dialect writes them in decimal): the dark blue a building blinks while
# it has no water (0x4060FF), the red of a refused click (0xFF3020), the warm light of a finished
# building (0xFFE080).
NO_WATER_COLOUR = 4219135
REFUSED_COLOUR = 16724000
FINISHED_COLOUR = 16769152
# Thousandths: a building under construction is drawn at 55 percent.
BUILDING_ALPHA = 550
# How long the chest's fade and the fade of a removed item take (ms).
FADE_MS = 700


def reset_items():
    ITEMS['by_uid'] = {}
    ITEMS['random_logged'] = {}
    ITEMS['work_logged'] = {}
    ITEMS['lit'] = {}
    ITEMS['lit_logged'] = 0


def track_item(obj):
    ITEMS['by_uid'][obj.get('uid')] = obj


def item_by_uid(uid):
    if uid in ITEMS['by_uid']:
        return ITEMS['by_uid'][uid]
    return None


FIND['item'] = item_by_uid


# Whether the raider is in the valley: on the map and not fleeing.
def raider_here():
    raider = item_by_uid('raider')
    return raider != None and not raider.is_going_home


def item_pos(obj):
    return obj.get('pos')


# ---- Fields native code reads ------------------------------------------------------------------------------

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


# The screen's size in pixels.
SCREEN_W = 1024
SCREEN_H = 768


# value kept between low and high (low when the two cross).
def within(value, low, high):
    if value > high:
        value = high
    if value < low:
        value = low
    return value


# A map item's tip: centred above the item's position on the screen, not pinned.
def tip_position(obj, size, camera, scale):
    pos = item_pos(obj)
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


# ---- Highlights ----------------------------------------------------------------------------------------------
# The board asks the items around a placed woodcutter or quarry (and the sawmill's trees when it is
# clicked) to light up; each answers for its own picture. The board refreshes a highlight by switching it
# off and on again within one tick, so the log says only when the number of lit items went from none to
# some and back, once the interface's next update has seen it.

def set_lit(obj, on):
    uid = obj.get('uid')
    if on:
        ITEMS['lit'][uid] = item_text(obj, 'name')
    elif uid in ITEMS['lit']:
        del ITEMS['lit'][uid]


def log_highlights():
    count = len(ITEMS['lit'])
    if count > 0 and ITEMS['lit_logged'] == 0:
        names = ''
        for uid in ITEMS['lit']:
            names = ITEMS['lit'][uid]
        where = ''
        if LBoard.IsBuildMode():
            where = ' in build mode'
        trace('Highlights on: ' + str(int(count)) + ' ' + names + where)
    elif count == 0 and ITEMS['lit_logged'] > 0:
        trace('Highlights off')
    ITEMS['lit_logged'] = count


def highlight(obj, on):
    obj.Drawer.HighlightImages('default', on)
    set_lit(obj, on)


# What the board's highlight of an area lights: of the trees, only those a sawmill would fell, so that its
# "Show its area" lights what counts and no stump, falling tree or tree half in the fog. Off always goes
# through: a tree lit before it was felled goes dark.
def area_highlight(obj, on):
    if on and item_text(obj, 'name') == 'tree' and not tree_fellable(obj):
        return
    highlight(obj, on)


# A sawmill fells only a standing tree that is not already falling and that the player can see.
def tree_fellable(obj):
    return obj.get('variant_name') == 'level_1' and not obj.fading and not obj.Drawer.IsPartiallyInFog()


# Build mode tints in the colour the board gives, and lights the picture up so that a green tint shows on
# a green crown; switched off, the tint is taken back to white.
def colorize(obj, colour, on):
    obj.Drawer.ColorizeImages('default', colour, on)
    obj.Drawer.HighlightImages('default', on)
    set_lit(obj, on)


# ---- Looks -------------------------------------------------------------------------------------------------

# A tree's crown sways in the wind; an item loaded from a saved game keeps its saved sway.
def sway(obj):
    obj.Drawer.SetTreeMode('default', TREE_PIVOT, TREE_SWAY, TREE_SWAY_SPEED)


# The first start of each random image of a level goes to the log.
def note_random_start(obj, member):
    key = item_text(obj, 'name') + ' ' + member
    if key in ITEMS['random_logged']:
        return
    ITEMS['random_logged'][key] = 1
    trace('Random image started: ' + key)


def bump(obj):
    obj.Drawer.ScaleBump('', item_pos(obj), 400, 1.06, 'sine')


# An item leaves the map by fading out; its "item_is_hidden" then takes it off the map. A felled tree
# leaves its stump, which fades in and does not block the way.
def fade_away(obj):
    obj.fading = 1
    obj.Drawer.ShowOut('', FADE_MS)


def faded_out(obj):
    trace('Modifier finished: item_is_hidden ' + item_text(obj, 'name'))
    if item_text(obj, 'name') == 'tree':
        obj.SwitchVariant('cut')
        obj.Drawer.ShowIn('default', FADE_MS)
        LBoard.RemoveItemPassability(obj)
        obj.fading = 0
    else:
        BMgr.RemoveItemFromMap(obj)


# A comet from the item to a point of the interface; the item hears the signal when it arrives.
def send_comet(obj, effect, signal, target):
    LBoard.EnableClicksAfter(1200)
    LBoard.StartComet(obj, effect, signal, target)
    trace('Comet started: ' + effect + ' to ' + signal)


# ---- The map's things -----------------------------------------------------------------------------------------

# What a click on each kind of thing does: the chests of gold and the lantern, the red gem under a bush,
# the cave doors and the lantern post; other things only bump.
def thing_clicked(obj):
    uid = obj.get('uid')
    name = item_text(obj, 'name')
    if obj.fading:
        return
    if obj.Drawer.IsPartiallyInFog():
        # Half in the fog: the player cannot see what it is yet.
        refuse(obj, fog_refusal())
        return
    if uid == 'cave_door':
        open_cave_door(obj, 1)
    elif uid == 'cave_exit':
        open_cave_door(obj, 0)
    elif name == 'chest1':
        open_chest(obj)
    elif uid == 'gem_bush':
        find_red_gem(obj)
    elif name == 'lantern_post1':
        light_lantern(obj)
    elif name == 'tree' or name == 'granite' or name == 'bush2':
        bump(obj)


# What the fog's refusal names as lifting it: a level without a bridge has no repaired bridge to name.
def fog_refusal():
    if len(BMgr.find('', 'bridge')) > 0:
        return 'TIP_IN_FOG'
    return 'TIP_IN_FOG_NO_BRIDGE'


# The tip of the doors between the valley and the cave: where each leads.
DOOR_TIPS = {'cave_door': 'TIP_CAVE_DOOR', 'cave_exit': 'TIP_CAVE_EXIT'}


def door_tip(obj):
    uid = obj.get('uid')
    if uid in DOOR_TIPS:
        return DOOR_TIPS[uid]
    return ''


# The tip of a thing a click does something visible with: a door says where it leads, a closed chest that
# a click opens it, the dark lantern post that the lantern lights it. An opened chest, the lit post, a
# thing half in the fog (a click there is refused) and the decorations, which only bump, have none.
def thing_tip(obj):
    door = door_tip(obj)
    if door != '':
        return door
    if obj.fading or obj.Drawer.IsPartiallyInFog():
        return ''
    name = item_text(obj, 'name')
    if name == 'chest1' and not obj.opened:
        return 'TIP_CHEST'
    if name == 'lantern_post1' and not state()['lantern_lit']:
        return 'TIP_LANTERN_POST'
    return ''


# The cave door opens: the view first goes to where the player clicked, then the fade to the other
# location.
def open_cave_door(obj, index):
    LBoard.MoveCameraToLastClick()
    obj.Drawer.SetFrame('default', 1)
    obj.door_to = index
    obj.Signals.Add('door_open', 400)


def open_chest(obj):
    if obj.opened:
        bump(obj)
        return
    obj.opened = 1
    # The reward belongs to the closed chest's variant: read before the lid opens.
    reward = obj.GetRes('reward')
    # The lantern's chest holds the lantern only: it opens without the coin that stands for gold.
    if obj.get('uid') == 'lantern_chest':
        obj.SwitchVariant('emptied')
        obj.Drawer.StartEffectOnce('burst')
        trace('Chest opened: ' + obj.get('uid') + ' emptied')
        take_lantern_from(obj)
        return
    obj.SwitchVariant('open')
    obj.Drawer.StartEffectOnce('burst')
    obj.Drawer.ResIn('coin', item_pos(obj), 900, 'back')
    obj.PlaySound('SND_COIN')
    gold = 0
    if reward != None:
        gold = reward.Get('gold')
    # The gold is the player's at once (a saved game keeps it); its counter and the gold task wait for
    # the coin.
    UI.EnableResUpdates('gold_bar', 0)
    GOLD_FLIGHT['on'] = 1
    trace('Reward: ' + item_text(obj, 'name'))
    UStats.AddResValue('gold', gold)
    trace('Chest opened: ' + obj.get('uid'))
    # In a level with a clock the chest also holds an hourglass; its cloud says so with the gold.
    hourglass = chest_time_bonus() > 0 and UStats.GetTimeInfo()['level_time'] > 0
    UI.show_chest_text(obj, chest_text(hourglass))
    send_comet(obj, 'comet_gold', 'gold_arrived', UI.panel_centre('gold_bar'))
    if hourglass:
        BMgr.start_time_bonus(chest_time_bonus())


def chest_signal(obj, name):
    if name == 'gold_arrived':
        trace('Comet arrived: gold_arrived')
        UI.EnableResUpdates('gold_bar', 1)
        GOLD_FLIGHT['on'] = 0
        LBoard.AddOverEffect('sparkle', UI.panel_centre('gold_bar'))
        BMgr.check_gold()
        fade_away(obj)


# The red gem under its bush: it flies to the foreman's speed bar; a red gem makes him walk faster. The
# find is told beside the bush as it happens, as a chest's is.
def find_red_gem(obj):
    bump(obj)
    if state()['gem_found']:
        return
    state()['gem_found'] = 1
    obj.Drawer.SetAnimBoost('rustle', 3000)
    UI.show_find_text(obj, 'TIP_RED_GEM')
    send_comet(obj, 'comet_gem', 'gem_arrived', UI.panel_point('general_bar', 200, 103))


def gem_signal(obj, name):
    if name != 'gem_arrived':
        return
    trace('Comet arrived: gem_arrived')
    obj.Drawer.SetAnimBoost('rustle', 1000)
    UStats.AddResValue('gem_red', 1)
    UStats.AppendGem('gem_red')
    UI.red_gem_found(obj)
    trace('Red gem bonus: ' + str(int(UStats.GetResCount('gem_red'))) + ' red gem(s)')


def take_lantern_from(obj):
    if quest_item_count(LANTERN_ITEM) > 0:
        return
    take_lantern()
    # The foreman's letter names the lantern post on the main map, where the lantern goes.
    EMgr.AppendLetter([['text', LANTERN_LETTER]], 'lantern_post', 0)
    UStats.Inventory.AddQuestItem({'name': LANTERN_ITEM, 'count': '1', 'image': 'IMG_QI_LANTERN'})
    trace('Quest item: ' + LANTERN_ITEM)
    UI.lantern_taken()
    # The post's game action is not woken here: the player carries the lantern up and lights the post with
    # a click, as the level's hint says (light_lantern sends the event then).
    trace('Lantern taken')


# The lantern post lights by its game action once the lantern is carried back; before that a click says
# what is missing.
def light_lantern(obj):
    if state()['lantern_lit']:
        bump(obj)
        return
    if quest_item_count(LANTERN_ITEM) == 0:
        refuse(obj, 'TIP_NEED_LANTERN')
        return
    trace('Lantern post: ' + LANTERN_EVENT)
    BMgr.SendGlobalMsg(LANTERN_EVENT)


# A click the item cannot answer yet: the red cross where the player clicked, the item flashes red, and
# the workers' cloud says why (the text id of the reason).
def refuse(obj, reason):
    trace('Click refused: ' + item_text(obj, 'name'))
    LBoard.CrossNoToLastClick()
    obj.Drawer.BlinkEx('default', 150.0, 2, REFUSED_COLOUR, 0.7)
    UI.show_refusal(obj, reason)


# The game actions of the level files: "light" switches the item to its lit variant (whose reward is
# paid), "show_tip" says a text in the workers' cloud.
def game_action(obj, params):
    kind = params['type']
    if kind == 'light':
        obj.SwitchVariant(params['txt_param1'])
        trace('Lit: ' + obj.get('uid'))
        lantern_lit(obj)
    elif kind == 'show_tip':
        trace('Hint: ' + params['txt_param1'])
        UI.show_top_text(obj, params['txt_param1'])


# The lantern post lit: the task is done, the raider flees and the clouds over the hollow break up.
def lantern_lit(obj):
    if state()['lantern_lit']:
        return
    state()['lantern_lit'] = 1
    trace('Lantern lit')
    # The lantern now hangs on the post: it leaves the inventory, whose panel goes once it is empty.
    remove_quest_item(LANTERN_ITEM)
    UStats.Inventory.RemoveQuestItem(LANTERN_ITEM, 1)
    trace('Quest item used: ' + LANTERN_ITEM)
    pay_reward(obj)
    obj.Drawer.ShowIn('default', 800)
    LBoard.DisableClouds(BOARD_REF['board'])
    UMgr.raider_flees(item_by_uid('raider'))
    BMgr.complete_event('lantern_lit')


# The methods native code calls on every map item, with what most items answer, over the item's native
# class (the dialect allows one parent per class): a family's class overrides those it answers otherwise.
def item_base(native):
    class ItemBase(native):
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
            area_highlight(self, on)

        def Force_colorize(self, color, on):
            colorize(self, color, on)

        def Get_tip_image(self):
            return ''

        def Get_tip_text(self, full):
            return []

        def Get_tip_position(self, size, camera, area, scale):
            return tip_position(self, size, camera, scale)

        # The popup menu stays where the interface placed it, moved in just far enough to stand wholly on
        # the screen (a row with a long second line makes it wide).
        def get_popup_position(self, point, size):
            return {'x': within(point['x'], 0, SCREEN_W - size['w']),
                    'y': within(point['y'], 0, SCREEN_H - size['h'])}

        def DEBUG_get_info(self):
            return []

        def activate(self):
            pass

    return ItemBase


class ItemObject(item_base(DifferentItem)):
    def setup(self):
        setup_item(self)
        self.fsm_methods = FsmMethods()
        self.opened = 0
        self.fading = 0
        self.door_to = 0
        # Not saved: whether the door's tip was told in the log.
        self.tip_told = 0
        track_item(self)
        if item_text(self, 'name') == 'tree':
            sway(self)

    def save_state(self):
        saved = item_state(self)
        saved['opened'] = self.opened
        return saved

    def load_state(self, state):
        restore_item_state(self, state)
        if state != None and 'opened' in state:
            self.opened = state['opened']

    def on_create(self):
        # The fog around it was cleared as the board made it (create_item, create_building). The
        # headquarters house the workers.
        if self.GetAttrBool('set_is_home'):
            self.SetIsHome(1)

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'click':
            if not LBoard.IsBuildMode():
                thing_clicked(self)
        elif name == 'on_random_anim_start':
            note_random_start(self, p1)
        elif name == 'item_is_hidden':
            faded_out(self)
        elif name == 'signal_msg':
            if p1 == 'door_open':
                LBoard.OpenSublevel(self.door_to)
            else:
                chest_signal(self, p1)
                gem_signal(self, p1)

    def do_game_action(self, params, time=0):
        game_action(self, params)

    # A door says where it leads before the click that takes the view there; a chest or the lantern post
    # what a click on it does.
    def Get_tip_image(self):
        if thing_tip(self) == '':
            return ''
        return 'IMG_I_TIP_BG'

    def Get_tip_text(self, full):
        tip = thing_tip(self)
        if tip == '':
            return []
        if not self.tip_told:
            self.tip_told = 1
            if door_tip(self) != '':
                trace('Door tip: ' + tip)
            else:
                trace('Thing tip: ' + tip)
        return [['text', tip]]

    def fade_away(self):
        fade_away(self)

    def Is_tree_normal(self):
        return tree_fellable(self)


# The board's script object, for the functions that take it (level_board sets it).
BOARD_REF = {'board': None}


# ---- Buildings ----------------------------------------------------------------------------------------------

# The popup menu rows of a building: a place that waits for its building offers its repair until workers
# are on it (when the build order lets it be repaired now), a standing building its picture in the
# building dialog, a farm that may grow its upgrade, a sawmill or quarry the trees or stones it works.
def building_menu(obj):
    name = item_text(obj, 'name')
    if obj.waits_for_repair():
        return ['repair']
    rows = ['info']
    if obj.status == 'normal' and BMgr.can_upgrade(obj):
        rows.append('upgrade')
    if obj.status == 'normal' and (name == 'sawmill1' or name == 'quarry1'):
        rows.append('area')
    if obj.status == 'building':
        rows.append('cancel')
    return rows


# The rows' texts in the player's language.
MENU_TEXTS = {'repair': 'UI_REPAIR', 'info': 'UI_ABOUT', 'upgrade': 'UI_UPGRADE', 'area': 'UI_SHOW_AREA',
              'cancel': 'UI_CANCEL_BUILDING'}


# Why a place cannot be repaired now, as a text id ('' when it can): the raider keeps the workers off it,
# or the stock does not cover the repair's price.
def repair_blocked_reason(obj):
    if obj.is_deactivated:
        return 'TIP_RAIDER_BLOCKS'
    if not BMgr.can_pay_repair(item_text(obj, 'name')):
        return 'UI_SHOP_NOT_ENOUGH'
    return ''


# Whether the stock covers the price of a building's next level (a building without one grows for free).
def upgrade_affordable(obj):
    cost = obj.GetRes('upgrade_needs')
    return cost == None or UStats.IsResEnough(cost)


# What an upgrade's price would take of what the level's tasks still need ({} when nothing).
def upgrade_kept_back(obj):
    return BMgr.kept_back_of('', obj.GetRes('upgrade_needs'))


def building_menu_click(obj, id):
    if id == 'repair' and obj.waits_for_repair():
        reason = repair_blocked_reason(obj)
        if reason == 'UI_SHOP_NOT_ENOUGH':
            # The refusal names what the stock lacks, and how much.
            reason = BMgr.repair_shortfall(item_text(obj, 'name'))
        if reason != '':
            refuse(obj, reason)
            return
        if not BMgr.repair_allowed(obj):
            trace('Repair out of the build order: ' + item_text(obj, 'name'))
        BMgr.Build_fixed_item(obj)
    elif id == 'info':
        dlg.Open('BuildingInfoDlg', '', about_params(obj))
    elif id == 'upgrade':
        if not upgrade_affordable(obj):
            cost = obj.GetRes('upgrade_needs')
            # The refusal names what the stock lacks, and how much.
            refuse(obj, stock_shortfall(cost))
            return
        kept = upgrade_kept_back(obj)
        if len(kept) > 0:
            # What the level's tasks still need stays in the stock: the refusal says what is kept.
            refuse(obj, kept_back_text(kept, obj.GetRes('upgrade_needs')))
            return
        BMgr.upgrade(obj)
    elif id == 'area':
        BMgr.show_work_area(obj)
    elif id == 'cancel':
        ask_cancel(obj)


# Giving up a building loses the work on it: the question says what comes back to the stock, and only its
# "Yes" cancels it (through the tasks manager, which hears the answer).
def ask_cancel(obj):
    if obj.status != 'building':
        return
    name = item_text(obj, 'name')
    params = {'template': name, 'uid': item_text(obj, 'uid')}
    put_amounts(params, 'refund_', obj.paid)
    BMgr.cancel_asked = obj
    trace('Cancel question: ' + name + amounts_trace(obj.paid))
    dlg.Open('ConfirmCancelBuildDlg', '', params)


# What the building dialog tells of the building beyond its template: its variant, how often it yields
# (seconds; empty for a building without a yield), what it yields at its own level ("makes_<resource>")
# and whether it may be upgraded now, then with what the upgrade costs ("upgrade_<resource>") and what
# it yields after it ("next_<resource>"). The level's variants differ in these, the template holds only
# its first level's.
def about_params(obj):
    name = item_text(obj, 'name')
    params = {'template': name, 'variant': obj.get('variant_name'), 'every': '', 'upgrade': '0'}
    if name in YIELDING:
        params['idle'] = obj.idle
        params['every'] = str(int(PRODUCE_MS / 1000))
        put_amounts(params, 'makes_', obj.GetRes('reward'))
    if obj.status == 'normal' and BMgr.can_upgrade(obj):
        params['upgrade'] = '1'
        put_amounts(params, 'upgrade_', obj.GetRes('upgrade_needs'))
        if name in YIELDING:
            put_amounts(params, 'next_', obj.GetRes('reward', next_level(obj)))
    return params


# The amounts of a resource list as texts of a dialog's parameters: prefix + resource name -> amount.
def put_amounts(params, prefix, res):
    if res == None:
        return
    for kind in PRICE_TEXTS:
        amount = int(res.Get(kind[0]))
        if amount > 0:
            params[prefix + kind[0]] = str(amount)


# Placed: the building pops up from the ground and stands half seen, cold, under its scaffold until it is
# finished.
def building_placed(obj):
    d = obj.Drawer
    d.ScaleIn('default', item_pos(obj), 700, 'back')
    d.SetImagesAlpha('default', BUILDING_ALPHA)
    d.StopEffect('chimney')
    d.ShowImages(['scaffold', 'floor'])
    d.ShowIn('scaffold', 400)
    d.SetProgressedAnimation('scaffold')
    d.SetFramesProgress('scaffold', 0.0)


# The workers start: the hammer (a build) or the saw (a repair) plays once per stroke, sounding at its
# middle and raising dust near its end; each stroke's end starts the next while the job lasts.
def start_work(obj, kind):
    obj.working = kind
    # The end of a stroke of the job before, still queued, would start a second chain of strokes beside
    # this one's.
    if obj.HasMsg('work_stroke'):
        drop_strokes(obj)
    d = obj.Drawer
    d.ShowImages('work')
    if kind == 'repair':
        d.SetSequence('work', 1)
    else:
        d.SetSequence('work', 0)
    d.SetAnimationEvent('work', 50, 'work_hit')
    d.AddAnimationEvent(['work'], 85, 'work_dust')
    d.ResetAnimTime('work')
    d.PlayAnimationOnce('work', 'work_stroke', kind)


def work_stroke(obj, kind):
    key = item_text(obj, 'uid')
    if not (key in ITEMS['work_logged']):
        ITEMS['work_logged'][key] = 1
        trace('Play-once animation ended: work_stroke ' + kind + ' ' + item_text(obj, 'name'))
    if obj.working == '':
        return
    obj.Drawer.PlayAnimationOnce('work', 'work_stroke', kind)


def drop_strokes(obj):
    for kind in ['build', 'repair']:
        obj.RemoveMsg('work_stroke', kind)


def work_progress(obj, progress):
    obj.Drawer.SetFramesProgress('scaffold', progress, 0, 0)


# The job is done: the tools are put away, the scaffold comes down in a puff, the building stands whole and
# blinks.
def finish_work(obj):
    obj.working = ''
    drop_strokes(obj)
    # Heard wherever the view is on the location: the workers are free again.
    obj.PlaySoundG('SND_BUILDING_SET')
    obj.AddEffect('burst_small', item_pos(obj))
    d = obj.Drawer
    d.StopAnimation('work', 100)
    d.ShowImages(['work', 'scaffold', 'floor'], 0)
    d.SetImagesAlpha('default', 1000)
    d.SetImagesScale('default', 1000)
    d.RestartEffect('chimney')
    d.Blink('default', 3, FINISHED_COLOUR, 0.6)
    LBoard.RefreshTips()


# A building without the water it needs stands shaded with its chimney cold, and blinks blue once.
def show_water(obj, has_water):
    obj.has_water = has_water
    d = obj.Drawer
    d.SetShaded('default', not has_water)
    if has_water:
        d.RestartEffect('chimney')
    else:
        d.StopEffect(['chimney'])
        d.BlinkEx('default', 400.0, 1, NO_WATER_COLOUR)


# A sawmill's felled trees as its saved state keeps them: the uids in a dict keyed 0..n-1 (a saved game keeps
# simple values only, no lists).
def felled_saved(felled):
    saved = {}
    for i in range(len(felled)):
        saved[i] = felled[i]
    return saved


# The felled trees' uids read back from a saved state; a list that is not such a dict of uids is damaged
# and fails the load.
def felled_list(saved):
    if not istype(saved, 'dict'):
        raise 'items: the saved list of felled trees is damaged'
    felled = []
    while len(felled) in saved:
        uid = saved[len(felled)]
        if not istype(uid, 'string'):
            raise 'items: the saved list of felled trees is damaged'
        felled.append(uid)
    if len(felled) != len(saved):
        raise 'items: the saved list of felled trees is damaged'
    return felled


class BuildingObject(item_base(Building)):
    def setup(self):
        setup_item(self)
        # A place that waits for its building says so until it is repaired.
        if self.waits_for_building():
            self.status = 'map_place'
        self.fsm_methods = FsmMethods()
        self.working = ''
        # What the building cost when it was placed (a resource bag, kept in the saved game): a building
        # given up before it is finished returns it.
        self.paid = None
        # Level time since the building last produced (ms).
        self.produced = 0
        self.first_done = 0
        # Why the building stands idle (the text id told to the player), '' while it works.
        self.idle = ''
        # The uids of the trees a sawmill felled, where its woodcutters plant again.
        self.felled = []
        self.has_water = 1
        self.fading = 0
        track_item(self)
        # Made or rebuilt from a saved game: the buildings manager counts it (or will, once it is made).
        count_in('buildings', self)

    def save_state(self):
        saved = item_state(self)
        saved['produced'] = self.produced
        saved['idle'] = self.idle
        saved['felled'] = felled_saved(self.felled)
        return saved

    def load_state(self, state):
        restore_item_state(self, state)
        if state != None and 'produced' in state:
            self.produced = state['produced']
        if state != None and 'idle' in state:
            self.idle = state['idle']
        if state != None and 'felled' in state:
            self.felled = felled_list(state['felled'])
        if self.status == 'building':
            building_placed(self)

    def placed(self):
        building_placed(self)

    def start_work(self, kind):
        start_work(self, kind)

    def work_progress(self, progress):
        work_progress(self, progress)

    def finish_work(self):
        finish_work(self)

    def show_water(self, has_water):
        show_water(self, has_water)

    def fade_away(self):
        fade_away(self)

    # The serializer keeps this resource bag beside the saved state.
    def saved_res(self):
        return self.paid

    def load_res(self, res):
        self.paid = res

    def on_create(self):
        # The fog around it was cleared as the board made it (create_item, create_building). The
        # headquarters house the workers.
        if self.GetAttrBool('set_is_home'):
            self.SetIsHome(1)

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'click':
            if LBoard.IsBuildMode():
                return
            bump(self)
            self.ShowPopupMenu()
        elif name == 'work_stroke':
            work_stroke(self, p1)
        elif name == 'work_hit':
            # A repair's strokes are the hammer's or the axe's, at random; a build's the hammer's.
            if self.working == 'repair':
                self.PlaySoundRandom(['SND_HAMMER', 'SND_CHOP'])
            else:
                self.PlaySound('SND_HAMMER')
        elif name == 'work_dust':
            # Dust nobody sees would only spend its particles.
            if self.IsInWindow():
                self.Drawer.StartEffectOnce('work_dust')
        elif name == 'item_is_hidden':
            faded_out(self)
        elif name == 'signal_msg' and p1 == 'area_off':
            LBoard.HighlightRadius(0)

    # The pointer over a building marks its ground.
    def on_msg_now(self, name, p1='', p2='', params=None):
        if name == 'mouse_in':
            self.Drawer.ShowImages('select_under', 1)
        elif name == 'mouse_out':
            self.Drawer.ShowImages(['select_under'], 0)

    def waits_for_building(self):
        return self.get('variant_name') == 'map_place'

    def waits_for_repair(self):
        return self.waits_for_building() and self.status == 'map_place'

    def _Get_menu_items_id_int(self):
        return building_menu(self)

    # The menu's title is the building's name in the player's language.
    def Get_menu_item_header_text(self):
        if self.HasAttr('item_name'):
            return [['text', self.GetAttrStr('item_name')]]
        return self.get('name')

    def Get_menu_item_text(self, id, over, first=0):
        if id in MENU_TEXTS:
            return [['text', MENU_TEXTS[id]]]
        return id

    # Under a repair's name: its price, as the shop lists it, what the stock lacks of it in red; or
    # why the raider's camp keeps it from being done now. Under an upgrade's name its price, alike.
    def Get_menu_item_res_text(self, id, variant):
        if id == 'upgrade':
            price = self.GetRes('upgrade_needs')
            if price == None:
                return ''
            text = [['text', 'NEED']] + price_text(price)
            if not UStats.IsResEnough(price) or len(upgrade_kept_back(self)) > 0:
                text = [['text', 'COLOR_RED']] + text
            return text
        if id != 'repair':
            return ''
        reason = repair_blocked_reason(self)
        if reason == 'TIP_RAIDER_BLOCKS':
            return [['text', reason]]
        # A place may name the list of its price itself (the house's); otherwise it is its repair's.
        if self.HasAttr('need_res_name'):
            price = self.GetNeedsRes(self.get('variant_name'))
        else:
            price = BMgr.repair_price(item_text(self, 'name'))
        if price == None:
            return ''
        if reason == '':
            return [['text', 'NEED']] + price_text(price)
        # Only what the stock lacks is red, as the shop's rows show it.
        short = {}
        for kind in PRICE_TEXTS:
            lack = int(price.Get(kind[0])) - int(UStats.GetResCount(kind[0]))
            if lack > 0:
                short[kind[0]] = lack
        return [['text', 'NEED']] + price_text_short(price, short, 'COLOR_RED')

    # A repair that cannot be done now is offered blocked, its reason under its name. One out of the build
    # order's turn is offered as any other: the order is the foreman's advice, and the repair is done.
    def Is_menu_item_green(self, id):
        if id == 'repair' and repair_blocked_reason(self) != '':
            return 0
        if id == 'upgrade' and (not upgrade_affordable(self) or len(upgrade_kept_back(self)) > 0):
            return 0
        return 1

    def On_menu_item_click(self, id):
        trace('Popup menu: ' + self.get('name') + ' ' + id)
        UI.HidePopup()
        building_menu_click(self, id)

    def Get_workers_count(self):
        return 0

    def Get_vacant_places_count(self):
        return 0

    def Get_units_count(self):
        return 0

    def on_restore_eff_bonus_stop(self):
        pass

    def on_restore_eff_bonus_start(self, k):
        pass

    # Grown to its next level: its work pace may differ there, and it stands finished.
    def on_building_upgrade(self):
        self.NeedRenewGenerationBoost()
        finish_work(self)


# ---- Units --------------------------------------------------------------------------------------------------

# The tip over a unit on the map: the raider's while he is in the valley, none for anyone else. "told": the
# log says the first time it was shown.
RAIDER_TIP = {'told': 0}


def raider_tip(unit):
    if item_text(unit, 'uid') != 'raider' or unit.is_going_home:
        return ''
    return 'TIP_RAIDER_MAP'


class UnitObject(item_base(Unit)):
    def setup(self):
        setup_item(self)
        self.fsm_methods = FsmMethods()
        self.UseFSM(1)
        # A unit read back from a saved game comes here with its state machine as it was saved: a worker
        # saved on his way walks on (a unit steps only in 'run'). A new one starts standing.
        if self.FSM.GetCurrentStateID() == '':
            self.FSM.Init('idle')
        self.FSM.AddTransition('run_event', 'idle', 'run')
        self.FSM.AddTransition('at_target', 'run', 'idle')
        # The uid of the building the worker was sent to work on ('' while free).
        self.job = ''
        track_item(self)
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
        if self.is_going_home:
            self.Drawer.Hide(1)

    # Sets off on the map's paths for the work cell the units manager chose beside the job's building.
    # False when no way leads there.
    def go_to_job(self, cell, uid):
        if not self.TryRunTo(cell, '', 0):
            return 0
        self.job = uid
        trace('Work cell: ' + self.get('uid') + ' ' + str(int(cell['col'])) + ';' + str(int(cell['row'])))
        return 1

    # The raider leaves the hollow: he fades away and is gone.
    def fade_away(self):
        self.Drawer.ShowOut('', 1500)

    # The raider under the pointer (or clicked) says who he is and what he does, as his portrait does, while
    # he is in the valley; the workers have no tip.
    def Get_tip_image(self):
        if raider_tip(self) == '':
            return ''
        return 'IMG_I_TIP_BG'

    def Get_tip_text(self, full):
        tip = raider_tip(self)
        if tip == '':
            return []
        if not RAIDER_TIP['told']:
            RAIDER_TIP['told'] = 1
            trace('Raider tip: ' + tip)
        return [['text', tip]]

    # Back to the building the workers live in, when one stands on the map.
    def go_home(self):
        homes = BMgr.GetHomeBuildings(self.get('locind'))
        if len(homes) > 0:
            self.TryRunTo(homes[0], '', 0)

    def on_create(self):
        # Items whose variant has a fog radius clear the fog around them; the others change nothing.
        self.AddFogCircle(1)

    # The end of a walk: back to standing; a worker sent to a job starts work there (also where a blocked
    # way stopped it). A raider who reached the edge of the map is gone.
    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'at_target':
            self.FSM.HandleEvent('at_target')
            if self.job != '':
                UMgr.worker_arrived(self.job)
        elif name == 'item_is_hidden':
            self.Drawer.Hide(1)
            trace('Modifier finished: item_is_hidden ' + item_text(self, 'name'))
            BMgr.RemoveItemFromArray(self)

    def switch_animation(self):
        pass

    def On_boat_off(self, col, row):
        pass
