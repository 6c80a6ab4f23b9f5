// The level machine's managers script (workers, buildings, yields, repairs, the sawmill and the farm)
// against stand-ins of what the level gives it.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// The workers' jobs of the units manager against stand-in workers (one of them without a way to the
// building) and buildings: who sets off, when the work starts and ends, who is free afterwards.
const char* const kWorkerJobsChecker = R"(from managers import *

class Place:
    def __init__(self, uid):
        self.uid = uid

    def get(self, key):
        if key == 'uid':
            return self.uid
        if key == 'cell':
            return {'row': 10, 'col': 10}
        return 'place'

    def HasAttr(self, name):
        return 0

    def FixAddCell(self, a, b):
        return {'row': a['row'] + b['row'], 'col': a['col'] + b['col']}

    def IsCellFree(self, cell):
        return 1

    def IsCellAccessible(self, cell):
        return 1

class Worker:
    def __init__(self, name, way):
        self.name = name
        self.way = way
        self.job = ''

    def go_to_job(self, cell, uid):
        if self.way:
            self.job = uid
        return self.way

def jobs_text(workers, jobs, done):
    text = ''
    for worker in workers:
        text = text + worker.name + '=' + worker.job + ' '
    for uid in jobs:
        text = text + uid + ':' + str(int(jobs[uid]['arrived'])) + ' '
    for entry in done:
        text = text + 'done ' + entry[0] + ' ' + entry[1] + ' '
    return text

def run():
    stuck = Worker('stuck', 0)
    a = Worker('a', 1)
    b = Worker('b', 1)
    c = Worker('c', 1)
    workers = [stuck, a, b, c]
    jobs = {}
    out = []
    out.append(str(send_to_job(jobs, workers, Place('7'), 'repair', 2)))
    out.append(str(send_to_job(jobs, [stuck], Place('8'), 'build', 1)))
    out.append(jobs_text(workers, jobs, advance_jobs(jobs, 5000)))
    note_arrival(jobs, '7')
    note_arrival(jobs, '9')
    out.append(jobs_text(workers, jobs, advance_jobs(jobs, JOB_WORK_MS - 1)))
    done = advance_jobs(jobs, 1)
    release_workers({0: workers}, '7')
    out.append(jobs_text(workers, jobs, done))
    text = ''
    for line in out:
        text = text + line + '|'
    return text
)";

// The work cells of one job's workers against stand-ins: a bridge worked on from the cell its
// "action_cell" names, a house without one, the map's free cells (the staggered grid's offsets as the
// native "FixAddCell" adds them) and workers that record where they were sent.
const char* const kWorkCellsChecker = R"(from managers import *

class Site:
    def __init__(self, uid, row, col, action, blocked):
        self.uid = uid
        self.row = row
        self.col = col
        self.action = action
        self.blocked = blocked

    def get(self, key):
        if key == 'uid':
            return self.uid
        if key == 'cell':
            return {'row': self.row, 'col': self.col}
        return 'site'

    def HasAttr(self, name):
        return name == 'action_cell' and self.action != None

    def GetAttrCellFixed(self, name):
        return self.FixAddCell({'row': self.row, 'col': self.col}, self.action)

    def FixAddCell(self, a, b):
        return {'row': a['row'] + b['row'], 'col': a['col'] + b['col'] + (a['row'] & b['row'] & 1)}

    def IsCellFree(self, cell):
        return not (str(cell['col']) + ';' + str(cell['row']) in self.blocked)

    # All of the site's land is opened.
    def IsCellAccessible(self, cell):
        return 1

class Walker:
    def __init__(self, name, way):
        self.name = name
        self.way = way
        self.cell = '-'

    def go_to_job(self, cell, uid):
        if self.way:
            self.cell = str(cell['col']) + ';' + str(cell['row'])
        return self.way

def cells_text(workers):
    text = ''
    for worker in workers:
        text = text + worker.name + '=' + worker.cell + ' '
    return text

def run():
    out = []
    bridge = Site('bridge', 100, 45, {'row': 0, 'col': -4}, ['41;98'])
    workers = [Walker('stuck', 0), Walker('a', 1), Walker('b', 1), Walker('c', 1)]
    out.append(str(send_to_job({}, workers, bridge, 'repair', 3)) + ' ' + cells_text(workers))
    # On an odd row the cells above and below the place shift by the grid's stagger.
    ford = Site('ford', 51, 20, {'row': 0, 'col': -2}, ['18;49', '18;53', '18;50'])
    workers = [Walker('a', 1), Walker('b', 1)]
    out.append(str(send_to_job({}, workers, ford, 'repair', 2)) + ' ' + cells_text(workers))
    house = Site('house', 50, 20, None, ['20;50'])
    workers = [Walker('a', 1), Walker('b', 1)]
    out.append(str(send_to_job({}, workers, house, 'build', 2)) + ' ' + cells_text(workers))
    # Nowhere free around the place: every worker goes to the place itself.
    walled = Site('walled', 50, 20, None, ['20;52', '20;50', '20;54', '19;51', '19;53', '20;51', '20;53', '19;52',
                                           '21;52'])
    workers = [Walker('a', 1), Walker('b', 1)]
    out.append(str(send_to_job({}, workers, walled, 'build', 2)) + ' ' + cells_text(workers))
    text = ''
    for line in out:
        text = text + line + '|'
    return text
)";

// A place's repair against stand-ins of the stock, the workers and the interface: what the stock pays
// ("-20" taken now, "apply" the shop's reservation, "undo" it given back), where the place stands after
// it and what the player is told, for each case of the table in run().
const char* const kRepairChecker = R"(import managers
from managers import *

class Price(Amounts):
    def Set(self, kind, amount):
        self.amounts[kind] = amount

    def Clone(self):
        copy = {}
        for kind in self.amounts:
            copy[kind] = self.amounts[kind]
        return Price(copy)

class Stock:
    def __init__(self, boards):
        self.boards = boards
        self.said = ''

    def IsResEnough(self, cost):
        return self.boards >= cost.Get('boards')

    def GetResCount(self, kind):
        if kind == 'boards':
            return self.boards
        return 0

    def SubRes(self, cost):
        self.boards = self.boards - cost.Get('boards')
        self.said = self.said + '-' + str(int(cost.Get('boards')))
        if cost.Get('bricks') > 0:
            self.said = self.said + '-' + str(int(cost.Get('bricks'))) + 'bricks'

    def ApplyReserveRes(self):
        self.said = self.said + 'apply'

    def UndoReserveRes(self):
        self.said = self.said + 'undo'

class Screen:
    def __init__(self):
        self.said = ''

    def show_refusal(self, obj, reason):
        self.said = self.said + rich_trace(reason)

    def CrossNoToLastClick(self):
        pass

class Workers:
    def send_workers(self, item, kind, count):
        return count

class Place:
    def __init__(self, name, status):
        self.name = name
        self.status = status
        self.paid = None

    def get(self, key):
        return self.name

class Buildings(BuildingsManager):
    def __init__(self):
        self.reserved = 0

    def GetTemplateRes(self, name, res):
        if name == 'bridge1' and res == 'repair_needs':
            return Price({'boards': 20})
        if name == 'house2' and res == 'repair_needs':
            return Price({'boards': 20, 'bricks': 5})
        return None

def repair(name, status, boards, reserved):
    stock = Stock(boards)
    screen = Screen()
    managers.UStats = stock
    managers.UI = screen
    managers.LBoard = screen
    managers.UMgr = Workers()
    mgr = Buildings()
    mgr.reserved = reserved
    place = Place(name, status)
    mgr.Build_fixed_item(place)
    return stock.said + ' ' + place.status + ' ' + screen.said + ' ' + str(int(stock.boards)) + ' ' + \
        str(int(mgr.reserved)) + '|'

def run():
    # Paid from the stock; too little stock refused with what it lacks; the shop's reservation taken; a place
    # repaired meanwhile gives the reservation back; a place without a price is repaired free.
    return repair('bridge1', 'map_place', 30, 0) + repair('bridge1', 'map_place', 19, 0) + \
        repair('bridge1', 'map_place', 10, 1) + repair('bridge1', 'repairing', 30, 1) + \
        repair('house1', 'map_place', 0, 0) + repair('house2', 'map_place', 35, 0)
)";

// A building's cancel question against the moment its workers finish it: the question stops the level,
// but its answer reaches the level a moment after the level runs again, and the workers' last stroke may
// come first. What the stock got back, the building's status and what was done, for each case of run().
const char* const kCancelChecker = R"(import managers
from managers import *

class Paid:
    def Get(self, kind):
        return 10

class Stock:
    def __init__(self):
        self.said = ''

    def AddRes(self, res):
        self.said = self.said + '+' + str(int(res.Get('food')))

    def AddLevelValue(self, name, amount):
        self.said = self.said + ' ' + name

class Hut:
    def __init__(self, uid):
        self.uid = uid
        self.status = 'building'
        self.paid = Paid()
        self.done = ''

    def get(self, key):
        if key == 'uid':
            return self.uid
        return 'hut'

    def finish_work(self):
        self.done = self.done + 'finished '

    def fade_away(self):
        self.done = self.done + 'faded '

    def IsSubTypeOf(self, subtype):
        return 0

class Buildings(BuildingsManager):
    def __init__(self):
        self.cancel_asked = None
        self.held_work = None

def case(steps):
    stock = Stock()
    managers.UStats = stock
    mgr = Buildings()
    hut = Hut('7')
    for step in steps.split(' '):
        if step == 'ask':
            mgr.cancel_asked = hut
        elif step == 'finish':
            mgr.work_done(hut, 'build')
        elif step == 'yes':
            mgr.cancel_confirmed('7')
        elif step == 'no':
            mgr.cancel_declined('7')
    return stock.said + ' ' + hut.status + ' ' + hut.done + '|'

def run():
    # Finished before the "Yes" arrives: still given up, the price back, never finished. Before a "No": done
    # on the answer. Without a question: done at once. A "Yes" for a building already done changes nothing.
    return case('ask finish yes') + case('ask finish no') + case('finish') + case('ask no finish') + \
        case('finish ask yes')
)";

// A farm's yield at each of its levels, against a template whose list is the first level's: what floats up
// over the farm, "food <amount>", once its first wait is over.
const char* const kYieldChecker = R"(import managers
from managers import *

class Farm:
    def __init__(self, level):
        self.level = level
        self.status = 'normal'
        self.produced = 0
        self.first_done = 0
        self.has_water = 1

    def get(self, key):
        return 'farm1'

    def GetRes(self, res, variant=''):
        if res == 'reward' and self.level == 'level_2':
            return Amounts({'food': 10})
        if res == 'reward':
            return Amounts({'food': 5})
        return None

    def GetAttrBool(self, name):
        return 0

    def GetBoostMultiplier(self):
        return 1

class Buildings(BuildingsManager):
    def __init__(self):
        self.reserved = 0

    def GetTemplateRes(self, name, res):
        if res == 'reward':
            return Amounts({'food': 5})
        return None

FLOWN = []

def flown(obj, reward):
    FLOWN.append('food ' + str(int(reward.Get('food'))))

def run():
    managers.fly_yield = flown
    mgr = Buildings()
    for level in ['level_1', 'level_2']:
        mgr.produce(Farm(level), FIRST_PRODUCE_MS)
    return ' '.join(FLOWN)
)";

// Stand-ins of a sawmill's world for the managers' script: the trees its reach finds (TREES, the nearest
// taken first), the stumps a felled tree leaves (STUMPS, by uid), the cells a building took (TAKEN), the
// floating yields and the texts told beside it (SAID), and a buildings manager whose map takes a planted
// tree (which then stands in reach). A checker appends its own run().
const char* const kSawmillStandIns = R"(import managers
from managers import *

TREES = []
SAID = []
STUMPS = {}
TAKEN = {}

class Tree:
    def __init__(self, uid, cell):
        self.uid = uid
        self.cell = cell
        self.fading = 0

    def get(self, key):
        return {'uid': self.uid, 'cell': self.cell}[key]

    def PlaySound(self, name):
        pass

    def fade_away(self):
        STUMPS[self.uid] = self

class Sawmill:
    def __init__(self):
        self.status = 'normal'
        self.produced = 0
        self.first_done = 1
        self.has_water = 1
        self.idle = ''
        self.felled = []

    def get(self, key):
        return {'name': 'sawmill1', 'uid': 'mill_7', 'cell': 0, 'locind': 0}[key]

    def GetRes(self, res, variant=''):
        return Amounts({'boards': 5})

    def GetAttrBool(self, name):
        return 0

    def GetAttrInt(self, name):
        return 4

    def GetBoostMultiplier(self):
        return 1

    def GetNearestTreeInRadius(self, kind, subtype, cell, radius):
        if len(TREES) == 0:
            return None
        return [TREES.pop()]

    def IsPlaceFreeFor(self, cell, template, ignore_fog=1):
        return not (cell in TAKEN)

def stump_of(uid):
    if uid in STUMPS:
        return STUMPS[uid]
    return None

class Cloud:
    def show_idle_text(self, obj, text_id):
        SAID.append('told ' + text_id + ' ' + obj.get('uid'))

def flown(obj, reward):
    SAID.append('+' + str(int(reward.Get('boards'))))

class Mills(BuildingsManager):
    def __init__(self):
        self.reserved = 0

    def RemoveItemFromMap(self, item):
        SAID.append('stump gone ' + item.uid)
        del STUMPS[item.uid]

    def AddItemToMap(self, location, template, variant, cell, flag):
        SAID.append(template + ' ' + variant + ' on ' + cell)
        TREES.append(Tree('young', cell))
        return 1

def sawmill_world():
    managers.fly_yield = flown
    managers.UI = Cloud()
    managers.FIND['item'] = stump_of
    return Mills()
)";

// A sawmill whose reach has run out of trees: at each of its waits it finds none, but the player is told
// beside it only once; a tree within reach again sets it working (and its About right), and the next
// stop is told anew. Each wait's outcome: "told <text> <uid>", "idle <text>" (silent), "+<boards>".
const char* const kIdleChecker = R"(

# The felled trees' stumps are gone from the map: nothing is left to plant.
def no_stump(uid):
    return None

def run():
    mgr = sawmill_world()
    managers.FIND['item'] = no_stump
    mill = Sawmill()
    for trees in [1, 0, 0, 0, 1, 0]:
        if trees:
            TREES.append(Tree('tree_1', 'c1'))
        before = len(SAID)
        mgr.produce(mill, PRODUCE_MS)
        if len(SAID) == before:
            SAID.append('idle ' + mill.idle)
    return '|'.join(SAID)
)";

// A sawmill out of trees plants where it felled: the stump goes, a young tree stands on its cell, and the
// sawmill fells it at its next turn; a stump whose ground a building took since waits, and with nothing to
// plant the sawmill says it stands idle. Its area counts the ground it felled as within reach.
const char* const kPlantChecker = R"(

def run():
    mgr = sawmill_world()
    mill = Sawmill()
    TREES.append(Tree('tree_1', 'c1'))
    TREES.append(Tree('tree_2', 'c2'))
    for turn in [0, 1, 2, 3]:
        mgr.produce(mill, PRODUCE_MS)
    SAID.append('reach ' + str(int(mgr.raw_in_reach(mill))))
    # The young tree felled, a building stands on both stumps' ground.
    TAKEN['c1'] = 1
    TAKEN['c2'] = 1
    for turn in [0, 1]:
        mgr.produce(mill, PRODUCE_MS)
    SAID.append('waiting ' + str(len(mill.felled)))
    return '|'.join(SAID)
)";

// A finished farm sows its fields only where the map takes them: a field cell under the fog is passed over
// (the map refuses an item on fogged ground and logs an error), the next free one sown instead.
const char* const kSowChecker = R"(from managers import *

FOGGED = '2'
DONE = []

class Farm:
    def get(self, key):
        return {'locind': 0, 'name': 'farm1'}[key]

    def HasAttr(self, key):
        return key in ['field1_cell', 'field2_cell', 'field3_cell']

    def GetAttrCellFixed(self, key):
        return key[5]

    # As the map answers: ground under the fog counts as free unless the fog is asked about.
    def IsPlaceFreeFor(self, cell, template, ignore_fog=1):
        return cell != FOGGED or not ignore_fog == 0

class Buildings(BuildingsManager):
    def __init__(self):
        pass

    def GetMaxBuildingVariant(self, name, location):
        return 'level_2'

    def AddItemToMap(self, location, template, variant, cell, flag):
        if cell == FOGGED:
            DONE.append('refused ' + cell)
            return None
        DONE.append('sown ' + cell)
        return 1

def run():
    Buildings().sow_fields(Farm(), 'farm_field1')
    return ' '.join(DONE)
)";

// A saved game rebuilds the map items before the managers: the buildings and workers made first wait for
// their manager and are counted in when it is made; the ones made after it are counted in at once.
const char* const kRollsChecker = R"(from managers import *

class Units(UnitsManager):
    def __init__(self):
        pass

class Buildings(BuildingsManager):
    def __init__(self):
        pass

class Worker:
    def __init__(self):
        self.job = ''

def run():
    count_in('units', [Worker(), 0])
    count_in('units', [Worker(), 1])
    count_in('buildings', 'hq')
    text = str(len(ROLLS['units'][1])) + ' ' + str(len(ROLLS['buildings'][1])) + ' '
    units = Units()
    units.setup()
    buildings = Buildings()
    buildings.setup()
    count_in('units', [Worker(), 0])
    count_in('buildings', 'farm')
    text = text + str(units.Get_free_real_units_count(0)) + ' ' + str(units.Get_free_real_units_count(1)) + ' '
    text = text + str(len(buildings.buildings)) + ' ' + str(len(ROLLS['units'][1])) + ' '
    return text + str(len(ROLLS['buildings'][1]))
)";

}  // namespace

TEST(ScriptContractTest, SentWorkersWorkFromTheFirstArrivalAndAreFreeWhenTheJobIsDone)
{
    const std::string result = RunManagersChecker("worker_jobs_contract", kWorkerJobsChecker);
    // Two of the three workers with a way go (the one without stays free); a job nobody can reach is
    // not kept; the time counts only once a worker has arrived (an arrival at an unknown job changes
    // nothing); the job ends after the whole work time and frees exactly its workers.
    EXPECT_EQ(result, "2|0|stuck= a=7 b=7 c= 7:0 |stuck= a=7 b=7 c= 7:1 |stuck= a= b= c= done 7 repair |");
}

TEST(ScriptContractTest, WorkersOfOneJobStandOnCellsOfTheirOwn)
{
    const std::string result = RunManagersChecker("work_cells_contract", kWorkCellsChecker);
    // The bridge's bank cell, then (the cell above it being water) the one below it, then the one up and
    // to the left; the worker with no way takes no cell. On an odd row the diagonal steps shift right. A
    // building without a work cell is worked on from below its footprint (not from its own cell); with
    // no free cell left around the place the workers share it.
    EXPECT_EQ(result, "3 stuck=- a=41;100 b=41;102 c=40;99 |"
                      "2 a=18;51 b=18;52 |"
                      "2 a=20;52 b=20;54 |"
                      "2 a=20;52 b=20;52 |");
}

// The workers' dial in each location: the valley's two workers, one busy; the cave has none of its own and
// shows the valley's count (not "0/0"), which is not critical while one of them is free.
const char* const kWorkersDialChecker = R"(from managers import *

class Units(UnitsManager):
    def __init__(self):
        pass

class Worker:
    def __init__(self, job):
        self.job = job

def dial(units, location):
    text = ''
    for part in units.Get_total_units_text(location):
        text = text + str(part[1])
    return text + ' ' + str(int(units.Is_units_count_critical(location)))

def run():
    units = Units()
    units.setup()
    count_in('units', [Worker(''), 0])
    count_in('units', [Worker('build'), 0])
    text = dial(units, 0) + ';' + dial(units, 1) + ';'
    units.workers[0][0].job = 'repair'
    return text + dial(units, 1)
)";

TEST(ScriptContractTest, WorkersDialInALocationWithoutWorkersCountsTheValleys)
{
    EXPECT_EQ(RunManagersChecker("workers_dial_contract", kWorkersDialChecker), "1/2 0;1/2 0;0/2 1");
}

TEST(ScriptContractTest, BuildingsAndWorkersMadeBeforeTheirManagerAreCountedInWhenItIsMade)
{
    const std::string result = RunManagersChecker("rolls_contract", kRollsChecker);
    // Two workers and a building wait; made, the managers hold them and the ones made afterwards (two free
    // workers in location 0, one in 1, two buildings), and nothing waits any more.
    EXPECT_EQ(result, "2 1 2 1 2 0 0");
}

// A building the player gives up is given up even when its workers finished it while the question was
// open; one the player keeps is finished on the answer.
TEST(ScriptContractTest, ACancelQuestionsYesGivesUpABuildingItsWorkersFinishedMeanwhile)
{
    EXPECT_EQ(RunManagersChecker("cancel_contract", kCancelChecker), "+10 cancelled faded |"
                                                                     " player_built normal finished |"
                                                                     " player_built normal finished |"
                                                                     " player_built normal finished |"
                                                                     " player_built normal finished |");
}

// A repair costs its price: the stock pays it (or the shop's reservation is taken), every kind of it at once
// (the house's boards and bricks), a stock that does not cover it refuses the repair with its reason and
// keeps the place waiting.
TEST(ScriptContractTest, ARepairIsPaidFromTheStockOrRefusedWithItsReason)
{
    EXPECT_EQ(RunManagersChecker("repair_contract", WithAmounts(kRepairChecker)),
              "-20 repairing  10 0|"
              " map_place UI_SHOP_SHORT WOOD 1 19 0|"
              "apply repairing  10 0|"
              "undo repairing  30 0|"
              " repairing  0 0|"
              "-20-5bricks repairing  15 0|");
}

// An upgraded building yields what its new level makes, not the first level's yield.
TEST(ScriptContractTest, ABuildingYieldsWhatItsOwnLevelMakes)
{
    EXPECT_EQ(RunManagersChecker("yield_contract", WithAmounts(kYieldChecker)), "food 5 food 10");
}

TEST(ScriptContractTest, ABuildingOutOfItsRawMaterialSaysSoOncePerStop)
{
    EXPECT_EQ(RunManagersChecker("idle_contract", WithAmounts(std::string(kSawmillStandIns) + kIdleChecker)),
              "+5|told TIP_SAWMILL_NO_TREE mill_7|idle TIP_SAWMILL_NO_TREE|idle TIP_SAWMILL_NO_TREE|+5|"
              "told TIP_SAWMILL_NO_TREE mill_7");
}

TEST(ScriptContractTest, ASawmillOutOfTreesPlantsWhereItFelled)
{
    EXPECT_EQ(RunManagersChecker("plant_contract", WithAmounts(std::string(kSawmillStandIns) + kPlantChecker)),
              "+5|+5|stump gone tree_2|tree level_1 on c2|+5|reach 1|told TIP_SAWMILL_NO_TREE mill_7|waiting 2");
}

TEST(ScriptContractTest, AFarmSowsItsFieldsOnlyWhereTheFogHasLifted)
{
    EXPECT_EQ(RunManagersChecker("sow_contract", kSowChecker), "sown 1 sown 3");
}

namespace {

// A reward paid (managers' pay_reward) by a thing of a subtype, "<subtype>,<gold>,<food>": what was told
// beside it ("told <its words> at <uid>") after what floated up, or "silent".
const char* const kPaidGoldChecker = R"(import managers
from managers import *

SAID = []

class Thing:
    def __init__(self, subtype, reward):
        self.subtype = subtype
        self.reward = reward

    def get(self, key):
        return {'name': self.subtype + '1', 'uid': 'the_' + self.subtype, 'subtype': self.subtype}[key]

    def GetRes(self, res, variant=''):
        if res == 'reward':
            return self.reward
        return None

class Cloud:
    # The cloud receives the text in its flat form, as the program passes it on: what that form cannot
    # carry is lost on the way to the screen.
    def show_paid_gold(self, obj, text):
        SAID.append('told ' + tools.ListToStr(text) + ' at ' + obj.get('uid'))

def flown(obj, reward):
    SAID.append('flown')

def paid(argument):
    values = argument.split(',')
    amounts = {}
    if int(values[1]) > 0:
        amounts['gold'] = int(values[1])
    if int(values[2]) > 0:
        amounts['food'] = int(values[2])
    managers.fly_yield = flown
    managers.UI = Cloud()
    while len(SAID) > 0:
        SAID.pop()
    pay_reward(Thing(values[0], Amounts(amounts)))
    if len(SAID) == 0:
        return 'silent'
    return '|'.join(SAID)

def card(argument):
    values = argument.split(',')
    return ' '.join(task_card_tip(values[0], int(values[1]), values[2]))
)";

}  // namespace

// Gold that a repair or the lit lantern pays fills the gold task as a chest's does: it is told beside the
// thing that paid it, with the amount and the task it counts toward; a reward without gold says nothing.
// The gold task's card tells where the level's gold comes from.
TEST(ScriptContractTest, GoldPaidByARepairOrTheLanternIsToldWhereItIsPaid)
{
    // The flat form the cloud receives: the source's text, the amount, its full stop, the task's line.
    const auto told = [](const std::string& source, int gold, const std::string& uid) {
        return "flown|told #text#TIP_GOLD_FROM_" + source + "#space#digit#" + std::to_string(gold) +
               "#text#TIP_GOLD_AMOUNT_END#newline#text#TIP_GOLD_COUNTS at " + uid;
    };
    ExpectManagersAnswers("paid_gold_contract", WithAmounts(kPaidGoldChecker), "paid",
                          {
                              {"bridge,2,0", told("BRIDGE", 2, "the_bridge")},
                              {"house,2,0", told("HOUSE", 2, "the_house")},
                              {"lantern,3,0", told("LANTERN", 3, "the_lantern")},
                              {"farm,1,5", told("WORK", 1, "the_farm")},
                              {"farm,0,5", "flown"},
                              {"bridge,0,0", "silent"},
                          });
    ExpectManagersAnswers("gold_card_contract", WithAmounts(kPaidGoldChecker), "card",
                          {
                              {"gold,1,1_1", "TIP_TASK_CARD TIP_GOLD_WHERE_1_1"},
                              {"gold,0,1_2", "TIP_TASK_CARD_NO_MAP TIP_GOLD_WHERE_1_2"},
                              {"build_farm,1,1_1", "TIP_TASK_CARD"},
                              {"light_lantern,0,1_2", "TIP_TASK_CARD_NO_MAP"},
                          });
}
