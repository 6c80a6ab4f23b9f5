// The shop's script (its tip, advice, rows and red prices) against stand-ins of a level's stock.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// The shop's rows under the pointer: the pointer comes in screen coordinates, the panel's buttons in the
// dialog's (the shop centred on the 1024 x 768 screen, its corner at 256, 124; each button 50 high from
// the panel's top at 122). What the shop showed for each move: the tip's building and its corner, or none.
const char* const kShopTipChecker = R"(from dlg_mgr import *

DONE = []

class FakeRes:
    def Get(self, kind):
        return 10

    def GetNotEnoughRes(self, price):
        return None

class FakeShopMgr:
    def GetTemplateRes(self, template, kind):
        return FakeRes()

    def GetCurrentRes(self):
        return FakeRes()

    def GetTemplateAttr(self, template, name):
        return ''

class FakeShop(BuildingsMenu):
    def __init__(self):
        self.mgr = FakeShopMgr()
        self.tip_for = ''
        self.new_hover = ''
        self.pointer = [0, 0]
        self.corner = {'x': 256, 'y': 124, 'w': 80, 'h': 24}
        self.entries = {}

    def GetWidgetRect(self, id):
        at = 0
        for button in SHOP_ORDER:
            if button == id:
                return {'x': 0, 'y': 122 + 50 * at, 'w': 512, 'h': 50}
            at = at + 1
        return None

    def IsWidgetVisible(self, id):
        return 1

    def GetLevelSettings(self):
        return {}

    def GetTextIDFromTemplate(self, template, attr):
        return template

    def ULI_CanBuildPriority(self, template):
        return 1

    def IsException(self, template):
        return 0

    def GetBuildTaskTemplate(self):
        return ['']

    def HasActiveBuilding(self, name):
        return 0

    def HasEnoughBuilders(self, template):
        return 1

    def HasBuilding(self, template, variant, a, b, c):
        return 0

    def HasActiveMapPlaces(self, template, subtype):
        return 0

    def ShowTips(self, text, x, y, normal=1):
        place = self.Get_tip_position({'x': x, 'y': y}, {'w': 300, 'h': 80})
        DONE.append(str(text[0][1]) + ' at ' + str(int(place['x'])) + ',' + str(int(place['y'])))

    def HideTips(self):
        DONE.append('none')

def hover(argument):
    while len(DONE) > 0:
        DONE.pop()
    dlg = FakeShop()
    for point in argument.split(';'):
        # "new=<building>": the list of new buildings lights that row under the pointer ("new=" alone: none).
        if point[0:4] == 'new=':
            row = point[4:]
            index = 0
            if row == '':
                index = -1
            dlg.on_msg('on_list_selection_change', 'shop_new', row, {'selected_index': index, 'old_index': -1})
            continue
        xy = point.split(',')
        dlg.on_mouse_move(int(xy[0]), int(xy[1]))
    return done_text()
)";

}  // namespace

// A row's tip belongs to the row under the pointer, and stays whole on the screen.
TEST(ScriptContractTest, TheShopsTipIsTheRowsUnderThePointerAndStaysOnTheScreen)
{
    ExpectAnswers("shop_tip_contract", kShopTipChecker, "hover",
                  {
                      {"400,271", "farm1 at 420,291;"},
                      {"400,421", "quarry1 at 420,441;"},
                      {"400,471", "well at 420,491;"},
                      // Within the same row nothing new; off the rows the tip goes.
                      {"400,271;420,280;400,230", "farm1 at 420,291;none;"},
                      // At the row's right end the tip moves left to stand on the screen.
                      {"760,321", "forester1 at 724,341;"},
                      // A row of the list of new buildings (its button hidden) has its building's tip too,
                      // whether the list or the dialog hears of the pointer first; off the row it goes.
                      {"400,600;new=sawmill1", "sawmill1 at 420,620;"},
                      {"400,590;new=sawmill1;400,600", "sawmill1 at 420,610;"},
                      {"400,600;new=sawmill1;new=;400,610", "sawmill1 at 420,620;none;"},
                      // Over a button the button's tip, whatever the list says.
                      {"400,600;new=sawmill1;400,271", "sawmill1 at 420,620;farm1 at 420,291;"},
                  });
}

namespace {

// The foreman's advice in a shop row's tip, over a stand-in whose build order lets one building through
// (the head; none at night) and whose farm needs the water no well gives yet ("watered": a well stands).
// Every price is food 10, which a "poor" stock lacks (no price without it).
// The argument is "<head>[+<head>],<row's building>[,<task's building>][,watered][,raider][,poor]"; the answer, the
// tip's text ids under its first line (the row's name), a template's texts as "<attribute>:<template>".
// A further ",has=<building>" says the player has one of that building (standing or going up).
const char* const kShopAdviceChecker = R"(from dlg_mgr import *

class Food:
    def __init__(self, amount):
        self.amount = amount

    def Get(self, kind):
        if kind == 'food':
            return self.amount
        return 0

class PoorStock:
    def GetNotEnoughRes(self, price):
        return Food(price.Get('food'))

class AdviceMgr:
    def __init__(self, poor):
        self.poor = poor

    def GetTemplateRes(self, template, kind):
        if self.poor:
            return Food(10)
        return None

    def GetCurrentRes(self):
        if self.poor:
            return PoorStock()
        return None

    def GetTemplateAttr(self, template, name):
        if template == 'farm1' and name == 'need_water':
            return '1'
        return ''

class AdviceShop(BuildingsMenu):
    def __init__(self, head, task, watered, raider, poor):
        self.mgr = AdviceMgr(poor)
        self.head = head
        self.task = task
        self.raider = raider
        self.entries = {}
        for name in ['farm1', 'forester1', 'sawmill1', 'quarry1', 'well', 'house1']:
            self.entries[name] = {'name': name, 'is_new': 0, 'has_no_water': flag(not watered)}

    def GetLevelSettings(self):
        return {}

    def GetTextIDFromTemplate(self, template, attr):
        return attr + ':' + template

    def ULI_CanBuildPriority(self, template):
        return flag(template in self.head.split('+'))

    def IsException(self, template):
        return 0

    def GetBuildTaskTemplate(self):
        return [self.task]

    def HasActiveBuilding(self, name):
        return 0

    def HasEnoughBuilders(self, template):
        return 1

    # Ready or not: a building still going up counts when "ready" is 0.
    def HasBuilding(self, template, variant, ready, anywhere, count):
        return flag(not ready and ('has=' + template) in self.has)

    def HasOnlyDeactivatedMapPlaces(self, template, subtype):
        return flag(self.raider)

    def HasActiveMapPlaces(self, template, subtype):
        return 1

    def HasGranite(self):
        return flag(not ('no_granite' in self.has))

def advice(argument):
    parts = argument.split(',')
    task = ''
    if len(parts) > 2 and parts[2] != 'watered' and parts[2] != 'raider' and parts[2] != 'poor' and \
            parts[2] != 'no_granite' and parts[2][:4] != 'has=':
        task = parts[2]
    dlg = AdviceShop(parts[0], task, 'watered' in parts, 'raider' in parts, 'poor' in parts)
    dlg.has = parts
    ids = []
    lines = 0
    for part in shop_tip(dlg, parts[1]):
        if not istype(part, 'list'):
            if part == 'newline':
                lines = lines + 1
        elif lines > 0 and istype(part, 'list'):
            ids.append(str(part[1]))
    return ' '.join(ids)
)";

}  // namespace

// A row's tip says what its building gives (its About's words) and never advises against what the player is
// asked to do: the well the farm at the head of the order waits for (the tutorial asks for it first), the
// task's building; a shop shut for the night advises nothing; a repair is no part of the build order, and
// the house's names the raider that keeps it waiting. Advice against a building names those to build first.
// A building that can stand nowhere yet says why, as its row does, and neither advises nor says it may
// still be built (the quarry on land without granite said both).
TEST(ScriptContractTest, TheShopAdvisesAgainstNothingThePlayerIsAskedFor)
{
    ExpectAnswers(
        "shop_advice_contract", kShopAdviceChecker, "advice",
        {
            {"farm1,well", "item_about:well"},
            {"farm1,forester1", "item_about:forester1 UI_SHOP_LATER_FIRST item_name:farm1 UI_SHOP_LATER_STILL"},
            {"farm1,farm1", "item_about:farm1 UI_SHOP_NEEDS_WATER"},
            {"farm1,well,watered", "item_about:well UI_SHOP_LATER_FIRST item_name:farm1 UI_SHOP_LATER_STILL"},
            {"farm1,quarry1,quarry1", "item_about:quarry1 UI_SHOP_FOR_TASK"},
            {",forester1", "item_about:forester1"},
            {"farm1,house1", "item_about:house1"},
            {"farm1,house1,raider", "item_about:house1 UI_SHOP_REPAIR_RAIDER"},
            // Two buildings the order lets through: the advice names both.
            {"sawmill1+well,quarry1",
             "item_about:quarry1 UI_SHOP_LATER_FIRST item_name:sawmill1 ,  item_name:well UI_SHOP_LATER_STILL"},
            // A row the stock cannot pay is not one that "may still be built now": the advice stays, that
            // line goes.
            {"farm1,forester1,poor",
             "item_about:forester1 NEED FOOD 10 UI_SHOP_SHORT FOOD 10 UI_SHOP_LATER_FIRST item_name:farm1"},
            // A building the player already has (standing or going up) is not advised; with none left to
            // advise, no advice at all.
            {"sawmill1+well,quarry1,has=well",
             "item_about:quarry1 UI_SHOP_LATER_FIRST item_name:sawmill1 UI_SHOP_LATER_STILL"},
            {"farm1,forester1,has=farm1", "item_about:forester1"},
            {"sawmill1+well,quarry1,no_granite", "item_about:quarry1 UI_SHOP_NO_GRANITE"},
            {"farm1,farm1,no_granite", "item_about:farm1 UI_SHOP_NEEDS_WATER"},
        });
}

namespace {

// The shop's rows over a stand-in of its native half: a stock of food 40 and boards 5, every price food 10
// and boards 20, a farm that needs water where none is. "grey" greys the rows; a button's id clicks it.
// What the shop did, in order: each row greyed, each price set aside, each tip's words, build mode.
const char* const kShopRowsChecker = R"(from dlg_mgr import *

DONE = []
PRICES = []

class RowsMgr:
    def GetTemplateRes(self, template, kind):
        if kind == SHOP_PRICE and template == 'well':
            return Amounts({'food': 10})
        if kind == SHOP_PRICE:
            return Amounts({'food': 10, 'boards': 20})
        return None

    def GetBuildableList(self):
        return [{'name': 'farm1', 'is_new': 0, 'has_no_water': 1}, {'name': 'forester1', 'is_new': 0},
                {'name': 'sawmill1', 'is_new': 1}, {'name': 'well', 'is_new': 1}, {'name': 'bridge1', 'is_new': 0}]

    def SetBuildingClicked(self, template):
        DONE.append('no longer new ' + template)

    def GetCurrentRes(self):
        return Amounts({'food': 40, 'boards': 5})

    def GetTemplateAttr(self, template, name):
        if template == 'farm1' and name == 'need_water':
            return '1'
        return ''

    def SendMsg(self, name, param):
        DONE.append(name + ' ' + param)

    def close(self, name):
        pass

class RowsShop(BuildingsMenu):
    def __init__(self):
        self.mgr = RowsMgr()
        self.name = 'BuildingsMenu'
        self.pointer = [400, 300]
        self.settings = {}
        self.entries = {}
        for name in ['farm1', 'forester1', 'well']:
            self.entries[name] = {'name': name, 'is_new': 0, 'has_no_water': 1}

    def GetLevelSettings(self):
        return self.settings

    def HasBuilding(self, template, variant, a, b, c):
        return 0

    def HasGranite(self):
        return 1

    def HasActiveMapPlaces(self, template, subtype):
        return flag((self.bridge and template == 'bridge1') or (self.house and template == 'house1'))

    def DisableWidget(self, id, off):
        if off:
            DONE.append('grey ' + id)

    def TryReserveRes(self, template, variant, key):
        DONE.append('set aside ' + template)
        return flag(self.mgr.GetCurrentRes().GetNotEnoughRes(self.mgr.GetTemplateRes(template, key)) == None)

    def SendMsgTasks(self, name, param):
        pass

    def ShowTips(self, text, x, y, normal=1):
        DONE.append('tip ' + parts_text(text))

    def HideTips(self):
        pass

    def GetWidgetRect(self, id):
        return {'x': 0, 'y': 0, 'w': 512, 'h': 50}

    def EnableMouseMoveEvents(self, on):
        pass

    def SetTemplate(self, id, template, variant, shown):
        pass

    def SetText(self, id, text):
        if id[:6] == 'price_' or id == 'btn_repair':
            PRICES.append(id + ' ' + parts_text(text))

    def ListClear(self, id):
        DONE.append('clear ' + id)

    def ListAddBuilding(self, id, info):
        DONE.append('row ' + info['name'] + ' can build ' + str(info['can_build']) + ' new ' + str(info['is_new']))

    def ShowWidget(self, id, shown):
        if not shown:
            DONE.append('hide ' + id)
        else:
            DONE.append('show ' + id)

    def ShiftWidget(self, id, dx, dy):
        DONE.append('move ' + id + ' ' + str(dy))

    def MoveControl(self, id, x, y):
        DONE.append('place ' + id + ' ' + str(x) + ',' + str(y))

    def HasOnlyDeactivatedMapPlaces(self, template, subtype):
        return flag(self.raider and template == 'house1' and subtype == 'house')

    def WasBuilding(self, template):
        return 0

def act(argument):
    while len(DONE) > 0:
        DONE.pop()
    while len(PRICES) > 0:
        PRICES.pop()
    dlg = RowsShop()
    dlg.raider = 0
    dlg.bridge = 0
    dlg.house = 0
    # The house waits for its repair, which the level does not let the shop do (no entry of its own).
    if argument[:6] == 'house ':
        dlg.house = 1
        argument = argument[6:]
    # The bridge waits for its repair.
    if argument[:7] == 'bridge ':
        dlg.bridge = 1
        argument = argument[7:]
    # The raider camps by the house: the workers cannot reach it.
    if argument[:7] == 'raider ':
        dlg.raider = 1
        argument = argument[7:]
    # A level whose task asks for a quarry: the stock keeps what it costs.
    if argument[:5] == 'keep ':
        dlg.settings = {'keep_for_tasks': 'quarry1'}
        argument = argument[5:]
    if argument == 'prices':
        dlg.on_added()
        return ';'.join(PRICES)
    if argument == 'grey':
        dlg.grey_rows()
    elif argument == 'open':
        dlg.on_added()
    elif argument[:4] == 'row ':
        dlg.on_added()
        while len(DONE) > 0:
            DONE.pop()
        dlg.on_list_click('shop_new', '', {'selected_index': argument[4:]})
    else:
        dlg.on_button(argument)
    return done_text()
)";

}  // namespace

// A row whose building can stand nowhere yet is greyed and a click takes nothing from the stock; a row the
// stock cannot pay says what it lacks, and how much.
TEST(ScriptContractTest, TheShopRefusesARowThatCanStandNowhereAndNamesWhatTheStockLacks)
{
    ExpectAnswers("shop_rows_contract", WithAmounts(kShopRowsChecker), "act",
                  {
                      // The farm needs water and none is; the repair has no place waiting.
                      {"grey", "grey btn_farm;grey btn_repair;"},
                      {"btn_farm", ""},
                      // The house the raider keeps the workers off: its row is refused and takes nothing.
                      {"raider btn_repair", ""},
                      // A house the level lets only its own menu repair: the row is refused, and says so.
                      {"house grey", "grey btn_farm;grey btn_repair;"},
                      {"house btn_repair", ""},
                      // Boards 20 asked, 5 held: 15 missing; the food is covered.
                      {"btn_forester", "set aside forester1;tip COLOR_RED UI_SHOP_SHORT WOOD 15;"},
                      // The well is paid, but the boards fall short of the quarry and a sawmill's boards are
                      // kept: nothing is set aside, and the red tip says what is kept, and that it is kept
                      // for a sawmill (no task asks for what a sawmill costs).
                      {"btn_well", "set aside well;switch_to_build_mode well;"},
                      {"keep btn_well", "tip COLOR_RED UI_SHOP_KEEP_FOR_TASKS FOOD 10 UI_SHOP_KEEP_SHORT WOOD 15 space "
                                        "UI_SHOP_KEEP_SAWMILL;"},
                      // A price the stock cannot pay at all says what it lacks, as the row's tip does, even
                      // where the tasks would keep some of it too.
                      {"keep btn_forester", "set aside forester1;tip COLOR_RED UI_SHOP_SHORT WOOD 15;"},
                  });
}

// A building just announced shows once: a row of the list of new buildings (its flag "can build" set only
// when it can stand somewhere and the stock pays it, which turns its price red or not) in place of its
// button, the buttons under it moved up into its place with their pictures and prices, and the list under
// the last of them. A click on the row picks the building as its button did.
TEST(ScriptContractTest, TheShopShowsANewBuildingOnceAsARowOfItsList)
{
    ExpectAnswers("shop_rows_contract", WithAmounts(kShopRowsChecker), "act",
                  {
                      {"open", "clear shop_new;"
                               "row sawmill1 can build 0 new 1;hide btn_sawmill;hide pic_sawmill;hide price_sawmill;"
                               "move btn_quarry -50;move pic_quarry -50;move price_quarry -50;"
                               "row well can build 1 new 1;hide btn_well;hide pic_well;hide price_well;"
                               "move btn_repair -100;move pic_repair -100;move price_repair -100;"
                               "place lbl_new 0,-100;show lbl_new;place shop_new 0,-100;show shop_new;"
                               "grey btn_farm;grey btn_repair;"},
                      {"row 1", "set aside well;no longer new well;switch_to_build_mode well;"},
                      // The stock lacks boards for the sawmill: its row says what, as its button did.
                      {"row 0", "set aside sawmill1;tip COLOR_RED UI_SHOP_SHORT WOOD 15;"},
                      {"row 2", ""},
                  });
}

// Of a button's price, the amounts the stock cannot give are red and the rest plain; a price it pays is
// plain; a building that can stand nowhere says why in its place.
TEST(ScriptContractTest, TheShopsButtonsShowAPriceTheStockCannotPayInRed)
{
    ExpectAnswers("shop_rows_contract", WithAmounts(kShopRowsChecker), "act",
                  {
                      // The food is covered and reads plain; only the boards the stock lacks are red.
                      {"prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                 "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                 "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                 "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                 "price_well FOOD 10;"
                                 "price_repair FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                 "btn_repair UI_REPAIR_HOUSE"},
                      // A sawmill's boards kept for the quarry's task, outside the well's price: the well
                      // cannot be paid, and its whole price is red.
                      {"keep prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                      "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                      "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                      "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                      "price_well COLOR_PRICE_SHORT FOOD 10 COLOR_PLAIN;"
                                      "price_repair FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                      "btn_repair UI_REPAIR_HOUSE"},
                      // The house the raider keeps the workers off: its repair row says so in place of its
                      // price, as the farm's says it needs water.
                      {"raider prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                        "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_well FOOD 10;"
                                        "price_repair space UI_SHOP_ROW_RAIDER;btn_repair UI_REPAIR_HOUSE"},
                      // The house waits for a repair the shop may not do: the row says where it is done.
                      {"house prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                       "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                       "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                       "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                       "price_well FOOD 10;"
                                       "price_repair space UI_SHOP_ROW_BY_MENU;btn_repair UI_REPAIR_HOUSE"},
                      // The bridge waits for its repair: the repair button names it.
                      {"bridge prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                        "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_well FOOD 10;"
                                        "price_repair FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "btn_repair UI_REPAIR_BRIDGE"},
                  });
}
