# The building dialog and the shop: its rows, prices, tips and advice.

from ui_menus import *


# The image groups of a building's picture in its dialog: the picture control hides every group it is not
# told to show.
BUILDING_PICTURE_GROUPS = ['shadow', 'default', 'flag']


# The building the player clicked, drawn from its template, with its name as the title and, under its
# picture, what it does, its level, and what it makes, needs or costs to upgrade. The level's items give
# the variant, how often it yields ("every", seconds, empty for a building without a yield) and whether it
# may be upgraded now ("upgrade"); the rest comes from the template.
class BuildingInfoDlg(GenericDlg):
    def on_added(self):
        if self.params != None and 'template' in self.params:
            template = self.params['template']
            variant = param_text(self.params, 'variant')
            self.SetTemplate('picture', template, variant, BUILDING_PICTURE_GROUPS)
            self.SetTextByTemplate('title', template, 'item_name')
            self.SetText('about', building_about(self, template, variant, self.params))
    def on_button(self, id):
        if id == 'ID_OK' or id == 'BtnInfoClose':
            self.mgr.close(self.name)


def param_text(params, key):
    if key in params:
        return str(params[key])
    return ''


# The "About" lines of a building: what it does, its level (or that it waits for its repair), what it
# yields at that level and how often (or that it stands idle, and why), its need of water, and the price of
# its repair or of its upgrade with what it yields after the upgrade. The yields and the upgrade's price
# come with the parameters (the building's own level's); the rest from the template.
def building_about(dlg, template, variant, params):
    mgr = dlg.mgr
    every = param_text(params, 'every')
    text = [['text', dlg.GetTextIDFromTemplate(template, 'item_about')], 'newline']
    if variant == 'map_place':
        text = text + [['text', 'UI_ABOUT_WAITS']]
    elif variant_level(variant) > 0:
        text = text + [['text', 'UI_ABOUT_LEVEL'], ['digit', variant_level(variant)]]
    makes = amounts_text(params, 'makes_')
    idle = param_text(params, 'idle')
    if idle in IDLE_ABOUT:
        # A building that stopped makes nothing: its yield would be a promise it does not keep.
        text = text + ['newline', ['text', IDLE_ABOUT[idle]]]
    elif every != '' and len(makes) > 0:
        text = text + ['newline', ['text', 'UI_ABOUT_MAKES']] + makes + every_text(every)
        if template == 'sawmill1':
            # Where its woodcutters find no tree, they plant one first and fell it at the next turn.
            text = text + ['newline', ['text', 'UI_SHOP_SAWMILL_PLANTS']]
    water = mgr.GetTemplateAttr(template, 'need_water')
    if water == '1' or water == 'true':
        text = text + ['newline', ['text', 'UI_ABOUT_WATER']]
    if variant == 'map_place':
        repair = mgr.GetTemplateRes(template, REPAIR_PRICE)
        if repair != None:
            text = text + ['newline', ['text', 'UI_ABOUT_REPAIR']] + price_text(repair)
    elif param_text(params, 'upgrade') == '1':
        cost = amounts_text(params, 'upgrade_')
        if len(cost) > 0:
            text = text + ['newline', ['text', 'UI_ABOUT_UPGRADE']] + cost
        after = amounts_text(params, 'next_')
        if every != '' and len(after) > 0:
            text = text + ['newline', ['text', 'UI_ABOUT_NEXT']] + after + every_text(every)
    return text


# Why a building stands idle (the text it told the player) as its "About" line.
IDLE_ABOUT = {'TIP_SAWMILL_NO_TREE': 'UI_ABOUT_IDLE_NO_TREE', 'TIP_QUARRY_NO_GRANITE': 'UI_ABOUT_IDLE_NO_GRANITE'}


# A list of amounts the parameters carry (prefix + resource name -> amount), written as a price is: no
# comma between them, as on the shop's rows.
def amounts_text(params, prefix):
    text = []
    for kind in PRICE_TEXTS:
        amount = param_text(params, prefix + kind[0])
        if amount != '' and int(amount) > 0:
            text = text + [['text', kind[1]], ['digit', int(amount)]]
    return text


def every_text(every):
    return [['text', 'UI_ABOUT_EVERY'], ['digit', int(every)], ['text', 'UI_ABOUT_SECONDS']]


# The level of a building's variant "level_<n>", 0 for another variant.
def variant_level(variant):
    for n in range(1, 10):
        if variant == 'level_' + str(n):
            return n
    return 0


# The shop: a row's button sends the board into build mode for that building.
SHOP_BUTTONS = {'btn_farm': 'farm1', 'btn_forester': 'forester1', 'btn_sawmill': 'sawmill1',
                'btn_quarry': 'quarry1', 'btn_well': 'well', 'btn_repair': 'house1'}


# The repair button's buildings, each [template, subtype] of a place on the map that waits for it: the button
# repairs the first whose place waits in reach (the house when none does).
REPAIR_PLACES = [['bridge1', 'bridge'], ['house1', 'house']]


# The repair button's name for each place it repairs.
REPAIR_LABELS = {'bridge1': 'UI_REPAIR_BRIDGE', 'house1': 'UI_REPAIR_HOUSE'}


# The picture and price controls of each button: pic_<row>, price_<row>.
SHOP_ROWS = {'btn_farm': 'farm', 'btn_forester': 'forester', 'btn_sawmill': 'sawmill', 'btn_quarry': 'quarry',
             'btn_well': 'well', 'btn_repair': 'repair'}


# The buttons from the top down.
SHOP_ORDER = ['btn_farm', 'btn_forester', 'btn_sawmill', 'btn_quarry', 'btn_well', 'btn_repair']


# How far right of and below the pointer a row's tip begins: clear of the pointer's picture.
SHOP_TIP_GAP = 20


# The price a building of the shop costs (the template's resource list) and the variant it is built as;
# a place the shop repairs costs its repair, listed in the variant the place waits in.
SHOP_PRICE = 'normal_needs_1'


SHOP_VARIANT = 'level_1'


REPAIR_PRICE = 'repair_needs'


REPAIR_VARIANT = 'map_place'


# [resource list, variant] of what a shop button's building or repair costs; None when it costs nothing.
def shop_price(mgr, template):
    if mgr.GetTemplateRes(template, SHOP_PRICE) != None:
        return [SHOP_PRICE, SHOP_VARIANT]
    if mgr.GetTemplateRes(template, REPAIR_PRICE) != None:
        return [REPAIR_PRICE, REPAIR_VARIANT]
    return None


def shop_price_res(mgr, template):
    price = shop_price(mgr, template)
    if price == None:
        return None
    return mgr.GetTemplateRes(template, price[0])


# The shop: one button per building, each with the building's picture and price; a building the level has
# just announced is a row of the list under them (its picture, price and "New" mark) in place of its
# button, until the player picks it. The pointer over a button tells the building's name, its price
# against the stock and what stands in its way.
class BuildingsMenu(GenericDlg):
    def on_added(self):
        self.EnableMouseMoveEvents(1)
        self.tip_for = ''
        self.new_hover = ''
        self.pointer = [0, 0]
        self.corner = self.GetWidgetRect('corner')
        self.entries = {}
        for entry in self.mgr.GetBuildableList():
            self.entries[entry['name']] = entry
        # A building just announced shows once: as a row of the list of new buildings, its button hidden
        # until it is picked. The panel lays its buttons out once, so the buttons under a hidden one (and
        # their pictures and prices) move up into its place, and the list comes up under the last one.
        self.ListClear('shop_new')
        self.new_rows = []
        up = 0
        for id in SHOP_ORDER:
            template = self.template_of(id)
            self.show_building(id, template)
            entry = self.entry(template)
            row = SHOP_ROWS[id]
            if entry != None and entry['is_new']:
                self.new_rows.append(template)
                self.ListAddBuilding('shop_new', {'name': template, 'can_build': flag(self.can_take(template)),
                                                  'is_flipped': 0, 'is_new': 1})
                for part in [id, 'pic_' + row, 'price_' + row]:
                    self.ShowWidget(part, 0)
                up = up + self.GetWidgetRect(id)['h']
            elif up > 0:
                for part in [id, 'pic_' + row, 'price_' + row]:
                    self.ShiftWidget(part, 0, -up)
        for id in ['lbl_new', 'shop_new']:
            r = self.GetWidgetRect(id)
            self.MoveControl(id, r['x'], r['y'] - up)
            self.ShowWidget(id, flag(len(self.new_rows) > 0))
        self.grey_rows()
        self.SetText('shop_hint', shop_hint(self))

    # Whether a building of the shop can be placed somewhere and its price paid from the stock now: its
    # row's price then reads in the plain colour, else in red.
    def can_take(self, template):
        if shop_nowhere_reason(self, template) != '':
            return False
        return self.stock_pays(template)

    def stock_pays(self, template):
        price = shop_price_res(self.mgr, template)
        stock = self.mgr.GetCurrentRes()
        if price != None and stock != None and stock.GetNotEnoughRes(price) != None:
            return False
        return len(shop_kept_back(self, template)) == 0

    # A building that can stand nowhere yet (a farm before any well, a quarry without granite) is greyed
    # and refused, its tip saying why; a repair needs a place in reach that the level lets the shop repair
    # (build mode then takes the view to the nearest such place).
    def grey_rows(self):
        for id in SHOP_ORDER:
            refused = shop_nowhere_reason(self, self.template_of(id)) != ''
            if id == 'btn_repair':
                refused = refused or not self.can_repair()
            self.DisableWidget(id, flag(refused))

    def entry(self, template):
        if template in self.entries:
            return self.entries[template]
        return None

    # The building a button places; the repair button's is the place that waits in reach.
    def template_of(self, id):
        if id[0:4] == 'new:':
            return id[4:]
        if id == 'btn_repair':
            for place in REPAIR_PLACES:
                if self.HasActiveMapPlaces(place[0], place[1]):
                    return place[0]
        return SHOP_BUTTONS[id]

    def can_repair(self):
        template = self.template_of('btn_repair')
        for place in REPAIR_PLACES:
            if place[0] == template:
                return self.entry(template) != None and flag(self.HasActiveMapPlaces(place[0], place[1]))
        return 0

    # A button's building as it stands when built (the repair button's, the place it repairs), and its price
    # (a repair's price for a place).
    def show_building(self, id, template):
        row = SHOP_ROWS[id]
        self.SetTemplate('pic_' + row, template, SHOP_VARIANT, ['default'])
        price = shop_price_res(self.mgr, template)
        reason = shop_nowhere_reason(self, template)
        # A reason stands where the price would, one space in as a price line begins (its resource words
        # lead with a space), so that the rows' second lines start alike.
        if reason != '':
            self.SetText('price_' + row, ['space', ['text', reason]])
            trace('Shop row refused: ' + template + ' ' + reason)
        elif price == None:
            self.SetText('price_' + row, [['debug', '']])
        elif self.stock_pays(template):
            self.SetText('price_' + row, price_text(price))
        else:
            # Only what the stock lacks, or keeps back for the level's tasks, is red.
            self.SetText('price_' + row, price_text_short(price, self.short_kinds(template)))
        # The repair button names the place it repairs: the bridge or the house.
        if id == 'btn_repair' and template in REPAIR_LABELS:
            self.SetText(id, [['text', REPAIR_LABELS[template]]])

    # The resources of a building's price the stock cannot give now: those it lacks and those it keeps back
    # for the level's tasks, each with a count above nothing.
    def short_kinds(self, template):
        short = shop_kept_back(self, template)
        price = shop_price_res(self.mgr, template)
        stock = self.mgr.GetCurrentRes()
        missing = None
        if price != None and stock != None:
            missing = stock.GetNotEnoughRes(price)
        if missing != None:
            for kind in PRICE_TEXTS:
                if int(missing.Get(kind[0])) > 0:
                    short[kind[0]] = int(missing.Get(kind[0]))
        # What is kept back may lie outside this price (a sawmill's boards kept while a well is bought): the
        # price cannot be paid as a whole then, and all of it is red.
        whole = {}
        for kind in PRICE_TEXTS:
            if price != None and int(price.Get(kind[0])) > 0:
                if kind[0] in short:
                    return short
                whole[kind[0]] = int(price.Get(kind[0]))
        return whole

    # The button under the pointer, or ''. The pointer comes in screen coordinates, the panel's buttons
    # count from the dialog's corner.
    def button_at(self, x, y):
        x = x - self.corner['x']
        y = y - self.corner['y']
        for id in SHOP_ORDER:
            r = self.GetWidgetRect(id)
            if r != None and self.IsWidgetVisible(id):
                if x >= r['x'] and x < r['x'] + r['w'] and y >= r['y'] and y < r['y'] + r['h']:
                    return id
        return ''

    # The list of new buildings tells which of its rows is under the pointer; that row's tip is shown as a
    # button's is, whichever of the list and the dialog hears of the move first.
    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'on_list_selection_change':
            if p1 == 'shop_new':
                self.new_hover = ''
                if int(params['selected_index']) >= 0:
                    self.new_hover = p2
                self.on_mouse_move(self.pointer[0], self.pointer[1])
            return
        GenericDlg.on_msg(self, name, p1, p2, params)

    # The tip of the row under the pointer, below and right of the pointer: a button's, or that of a row of
    # the list of new buildings ("new:" and its building).
    def on_mouse_move(self, x, y):
        self.pointer = [x, y]
        id = self.button_at(x, y)
        if id == '' and self.new_hover != '':
            id = 'new:' + self.new_hover
        if id == self.tip_for:
            return
        self.tip_for = id
        if id == '':
            self.HideTips()
            return
        template = self.template_of(id)
        self.ShowTips(shop_tip(self, template), x + SHOP_TIP_GAP, y + SHOP_TIP_GAP)
        trace('Shop tip: ' + template)

    # The tip stays whole on the screen: moved left or up by as much as it would stick out.
    def Get_tip_position(self, point, size):
        return {'x': max(0, min(point['x'], SCREEN_SIZE[0] - size['w'])),
                'y': max(0, min(point['y'], SCREEN_SIZE[1] - size['h']))}

    # A row of the list of new buildings picks its building as its button would.
    def on_list_click(self, list_id, row_id, params):
        at = int(params['selected_index'])
        if list_id == 'shop_new' and at >= 0 and at < len(self.new_rows):
            trace('Shop row clicked: ' + self.new_rows[at])
            self.pick(self.new_rows[at])

    def pick(self, template):
        # A building that can stand nowhere yet is not taken: nothing is set aside for it (its greyed row
        # tells why).
        if shop_nowhere_reason(self, template) != '':
            trace('Shop: ' + template + ' can stand nowhere yet')
            return
        # What the level's tasks still need stays in the stock: the click says what is kept, and why. A
        # price the stock cannot pay at all is told as the row's tip tells it: what the stock lacks (below).
        kept = shop_kept_back(self, template)
        price_res = shop_price_res(self.mgr, template)
        stock = self.mgr.GetCurrentRes()
        lacks = price_res != None and stock != None and stock.GetNotEnoughRes(price_res) != None
        if len(kept) > 0 and not lacks:
            trace('Shop: kept for the tasks: ' + template + amounts_line(kept))
            self.ShowTips([['text', 'COLOR_RED']] + kept_back_text(kept, price_res), self.pointer[0] + SHOP_TIP_GAP,
                          self.pointer[1] + SHOP_TIP_GAP, 0)
            return
        # A building or a repair with a price is paid for now (the level gives it back if build mode is
        # left); one the stock cannot pay stays in the shop.
        price = shop_price(self.mgr, template)
        if price != None:
            if not self.TryReserveRes(template, price[1], price[0]):
                trace('Shop: not enough for ' + template)
                # The click says why at once, in the red tip, where the pointer is: what the stock lacks.
                self.ShowTips([['text', 'COLOR_RED']] + shop_shortfall(self.mgr, template),
                              self.pointer[0] + SHOP_TIP_GAP, self.pointer[1] + SHOP_TIP_GAP, 0)
                return
            self.SendMsgTasks('price_reserved', template)
        entry = self.entry(template)
        # Picked, the building is no longer new.
        if entry != None and entry['is_new']:
            self.mgr.SetBuildingClicked(template)
        self.HideTips()
        self.mgr.close(self.name)
        # Through the dialog manager, which hands build mode to the level board (a dialog's own
        # messages only come back to the dialog).
        self.mgr.SendMsg('switch_to_build_mode', template)

    # A greyed row takes no click: the click says why, in the red tip where the pointer is, as the row and its
    # tip say it.
    def on_disabled_click(self, id):
        if not (id in SHOP_BUTTONS):
            return
        template = self.template_of(id)
        reason = shop_nowhere_reason(self, template)
        if reason == '':
            return
        trace('Shop row click refused: ' + template + ' ' + reason)
        self.ShowTips([['text', 'COLOR_RED'], ['text', NOWHERE_TIPS[reason]]], self.pointer[0] + SHOP_TIP_GAP,
                      self.pointer[1] + SHOP_TIP_GAP, 0)
        self.tip_for = id

    def on_button(self, id):
        if id in SHOP_BUTTONS:
            self.pick(self.template_of(id))
        elif id == 'BtnShopClose':
            self.mgr.close(self.name)


# What the stock lacks of a shop button's price, each resource with the amount missing.
def shop_shortfall(mgr, template):
    price = shop_price_res(mgr, template)
    stock = mgr.GetCurrentRes()
    if price == None or stock == None or stock.GetNotEnoughRes(price) == None:
        return [['text', 'UI_SHOP_NOT_ENOUGH']]
    return shortfall_text(stock.GetNotEnoughRes(price))


# What the stock keeps back for the level's tasks of a shop button's price ({} when it may be bought): the
# level's settings name what the tasks ask for; the map says what stands and which places still wait.
def shop_kept_back(dlg, template):
    names = keep_names(dlg.GetLevelSettings())
    if len(names) == 0 or is_repair_place(template):
        return {}
    stock = dlg.mgr.GetCurrentRes()
    have = {}
    if stock != None:
        have = amounts_of(stock)
    price = amounts_of(shop_price_res(dlg.mgr, template))
    sawmill = amounts_of(dlg.mgr.GetTemplateRes(KEEP_SAWMILL, SHOP_PRICE))
    return tasks_kept_back(ShopTasks(dlg), names, template, have, price, sawmill)


# The map as the shop sees it, for tasks_kept_back: a place's repair price while the place waits, a
# building's shop price while none stands.
class ShopTasks:
    def __init__(self, dlg):
        self.dlg = dlg

    def still_needed(self, name):
        dlg = self.dlg
        if is_repair_place(name):
            if dlg.HasActiveMapPlaces(name, repair_subtype(name)) or \
                    dlg.HasOnlyDeactivatedMapPlaces(name, repair_subtype(name)):
                return dlg.mgr.GetTemplateRes(name, REPAIR_PRICE)
            return None
        if self.stands(name):
            return None
        return dlg.mgr.GetTemplateRes(name, SHOP_PRICE)

    def stands(self, name):
        return self.dlg.HasBuilding(name, '', 0, 1, 1)


def repair_subtype(template):
    for place in REPAIR_PLACES:
        if place[0] == template:
            return place[1]
    return ''


# Amounts for the log: " boards 45 coins 10".
def amounts_line(amounts):
    text = ''
    for kind in KEEP_KINDS:
        if kind in amounts:
            text = text + ' ' + kind + ' ' + str(int(amounts[kind]))
    return text


# Why a building of the shop can stand nowhere on the land yet, or a repair be done nowhere ('' when it can
# somewhere), in a few words:
# the row says it in place of its price, which its tip still tells with the longer reason.
def shop_nowhere_reason(dlg, template):
    water = dlg.mgr.GetTemplateAttr(template, 'need_water')
    entry = dlg.entry(template)
    if (water == '1' or water == 'true') and entry != None and entry['has_no_water']:
        return 'UI_SHOP_ROW_NEEDS_WATER'
    if template == 'quarry1' and not dlg.HasGranite():
        return 'UI_SHOP_ROW_NO_GRANITE'
    # A place the raider keeps the workers off (the house by his camp) cannot be repaired until he goes.
    if is_repair_place(template) and dlg.HasOnlyDeactivatedMapPlaces(template, repair_subtype(template)):
        return 'UI_SHOP_ROW_RAIDER'
    # A place the level does not let the shop repair (the house in the hollow) is repaired from its own menu:
    # the row says so rather than take a click that does nothing.
    if is_repair_place(template) and entry == None and dlg.HasActiveMapPlaces(template, repair_subtype(template)):
        return 'UI_SHOP_ROW_BY_MENU'
    return ''


# What a row that can stand nowhere yet says at length, in its tip and when it is clicked: the row's few
# words in a sentence of their own.
NOWHERE_TIPS = {'UI_SHOP_ROW_NEEDS_WATER': 'UI_SHOP_NEEDS_WATER', 'UI_SHOP_ROW_NO_GRANITE': 'UI_SHOP_NO_GRANITE',
                'UI_SHOP_ROW_RAIDER': 'UI_SHOP_REPAIR_RAIDER', 'UI_SHOP_ROW_BY_MENU': 'UI_SHOP_ROW_BY_MENU'}


def is_repair_place(template):
    for place in REPAIR_PLACES:
        if place[0] == template:
            return True
    return False


# Whether a building of the shop may go up now without going against the foreman's advice: what his build
# order lets through (its head, the level's exception), the building a task of the level asks for, and the
# well while a building of the shop waits for its water (the order may put the farm first, but the farm
# cannot stand before a well, and the tutorial asks for the well first). A shop whose order lets nothing
# through (shut for the night) has no "others" to advise, so it advises nothing.
def shop_in_order(dlg, template):
    return len(shop_advised_first(dlg, template)) == 0


# The buildings of the shop the foreman's order lets through before this one (none when it goes against
# nothing): the tip names them. One the player already has, standing or being built, is no advice: the
# order may still let it through, but it asks for nothing more of the player.
def shop_advised_first(dlg, template):
    if allowed_by_order(dlg, template) or dlg.GetBuildTaskTemplate()[0] == template:
        return []
    if template == 'well' and shop_waits_for_water(dlg):
        return []
    first = []
    for id in SHOP_ORDER:
        other = SHOP_BUTTONS[id]
        if other != template and not is_repair_place(other) and allowed_by_order(dlg, other) and \
                not dlg.HasBuilding(other, '', 0, 1, 1):
            first.append(other)
    return first


def allowed_by_order(dlg, template):
    return dlg.ULI_CanBuildPriority(template) or dlg.IsException(template)


def shop_waits_for_water(dlg):
    for name in dlg.entries:
        entry = dlg.entries[name]
        water = dlg.mgr.GetTemplateAttr(name, 'need_water')
        if (water == '1' or water == 'true') and 'has_no_water' in entry and entry['has_no_water']:
            return True
    return False


# The tip of a shop button: the building's name, its price against the stock, and what keeps it from
# being built now.
def shop_tip(dlg, template):
    mgr = dlg.mgr
    name = [['text', dlg.GetTextIDFromTemplate(template, 'item_name')]]
    # The repair row's tip names the row's action and the place it repairs.
    if is_repair_place(template):
        name = [['text', 'UI_REPAIR'], ['text', 'UI_SHOP_REPAIR_OF'], 'space'] + name
    # What the building gives, in its About's words, and how fast.
    text = name + ['newline', ['text', dlg.GetTextIDFromTemplate(template, 'item_about')], 'newline']
    text = text + shop_yield_text(mgr, template)
    price = shop_price_res(mgr, template)
    stock = mgr.GetCurrentRes()
    # A row the stock refuses (too little, or kept for the tasks) is not one that "may still be built now",
    # nor is one that can stand nowhere yet, of which the foreman's advice is no longer the point either.
    nowhere = shop_nowhere_reason(dlg, template)
    refused = 0
    if nowhere != '':
        refused = 1
    if price != None:
        text = text + [['text', 'NEED']] + price_text(price)
        if stock != None and stock.GetNotEnoughRes(price) != None:
            text = text + ['newline'] + shortfall_text(stock.GetNotEnoughRes(price))
            refused = 1
        # What the tasks keep is told too, also beside what the stock lacks: the row shows both in red.
        kept = shop_kept_back(dlg, template)
        if len(kept) > 0:
            text = text + ['newline'] + kept_back_text(kept, price)
            refused = 1
    entry = dlg.entry(template)
    repair = is_repair_place(template)
    if not repair and entry == None:
        if not refused:
            text = text + ['newline', ['text', 'UI_SHOP_LATER']]
    elif not repair and nowhere == '' and not shop_in_order(dlg, template):
        # The advice names the buildings the foreman wants first.
        first = []
        for other in shop_advised_first(dlg, template):
            if len(first) > 0:
                first.append(['debug', ', '])
            first.append(['text', dlg.GetTextIDFromTemplate(other, 'item_name')])
        text = text + ['newline', ['text', 'UI_SHOP_LATER_FIRST'], 'space'] + first
        if not refused:
            text = text + ['newline', ['text', 'UI_SHOP_LATER_STILL']]
    # A repair is no part of the build order: what keeps the house's from being done is the raider.
    if repair and template == 'house1' and dlg.HasOnlyDeactivatedMapPlaces('house1', 'house'):
        text = text + ['newline', ['text', 'UI_SHOP_REPAIR_RAIDER']]
    # Why the row can stand nowhere yet, as the row says it (the water and the raider are told below and
    # above).
    if nowhere == 'UI_SHOP_ROW_NO_GRANITE' or nowhere == 'UI_SHOP_ROW_BY_MENU':
        text = text + ['newline', ['text', NOWHERE_TIPS[nowhere]]]
    if dlg.GetBuildTaskTemplate()[0] == template:
        text = text + ['newline', ['text', 'UI_SHOP_FOR_TASK']]
    water = mgr.GetTemplateAttr(template, 'need_water')
    if water == '1' or water == 'true':
        well = dlg.HasActiveBuilding('well')
        if entry != None and entry['has_no_water']:
            text = text + ['newline', ['text', 'UI_SHOP_NEEDS_WATER']]
        elif well:
            text = text + ['newline', ['text', 'UI_SHOP_WELL_STANDS']]
    if not dlg.HasEnoughBuilders(template):
        text = text + ['newline', ['text', 'UI_SHOP_NO_BUILDERS']]
    if dlg.HasBuilding(template, '', 1, 1, 1):
        text = text + ['newline', ['text', 'UI_SHOP_HAVE_ONE']]
    return text


# A yielding building's rate on its shop tip, as its About tells it once it stands ([] for another): what it
# makes and how often. A sawmill whose trees are all felled plants one first, and that turn brings nothing.
def shop_yield_text(mgr, template):
    reward = mgr.GetTemplateRes(template, 'reward')
    if not (template in YIELDING) or reward == None or len(price_text(reward)) == 0:
        return []
    text = [['text', 'UI_ABOUT_MAKES']] + price_text(reward) + every_text(int(PRODUCE_MS / 1000)) + ['newline']
    if template == KEEP_SAWMILL:
        text = text + [['text', 'UI_SHOP_SAWMILL_PLANTS'], 'newline']
    return text


# The shop's foot: the places on the map that wait for their repair (the house, the bridge), or the
# bridge that stands again; without granite on the land, that no quarry can work.
# The only thing that keeps every house off the repair list is the raider's camp (the managers' deactivate_places):
# the house itself stands in plain view, so the foot names the raider and what sends him off.
def shop_hint(dlg):
    waits = dlg.HasActiveMapPlaces('house1', 'house') or dlg.HasActiveMapPlaces('bridge1', 'bridge')
    blocked = dlg.HasOnlyDeactivatedMapPlaces('house1', 'house')
    bridge = dlg.WasBuilding('bridge1')
    text = [['debug', '']]
    if waits:
        text = [['text', 'UI_SHOP_REPAIR_WAITS']]
    elif blocked:
        text = [['text', 'UI_SHOP_REPAIR_RAIDER']]
    elif bridge:
        text = [['text', 'UI_SHOP_BRIDGE_STANDS']]
    if len(text[0]) > 1 and text[0][1] != '':
        trace('Shop hint: ' + text[0][1])
    if not dlg.HasGranite():
        text = text + ['newline', ['text', 'UI_SHOP_NO_GRANITE']]
    return text
