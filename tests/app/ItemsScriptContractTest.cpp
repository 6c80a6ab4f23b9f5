// The map's items script (repair rows, a sawmill's area and felled trees, the raider's tip) against the
// native classes the level board registers.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// What a sawmill's "Show its area" lights, against stand-ins of the map's items: of the trees, only those the
// sawmill would fell (a stump, a falling tree and one half in the fog stay dark, and a tree lit before it
// fell goes dark); other items light as asked. Each case: "<uid> lit" or "<uid> dark", then the felled one.
const char* const kAreaChecker = R"(import items
from items import *

class Thing:
    def __init__(self, uid, name, variant, fading, fogged):
        self.values = {'uid': uid, 'name': name, 'variant_name': variant}
        self.fading = fading
        self.fogged = fogged
        self.lit = 0
        self.Drawer = self

    def get(self, key):
        return self.values[key]

    def HighlightImages(self, member, on):
        self.lit = on

    def IsPartiallyInFog(self):
        return self.fogged

def run():
    things = [Thing('standing', 'tree', 'level_1', 0, 0), Thing('stump', 'tree', 'cut', 0, 0),
              Thing('falling', 'tree', 'level_1', 1, 0), Thing('fogged', 'tree', 'level_1', 0, 1),
              Thing('rock', 'granite', 'level_1', 0, 1)]
    said = []
    for thing in things:
        area_highlight(thing, 1)
        said.append(thing.get('uid') + ' ' + ['dark', 'lit'][thing.lit])
    # Felled while lit: the highlight's off reaches it.
    things[0].fading = 1
    area_highlight(things[0], 0)
    said.append('felled ' + ['dark', 'lit'][things[0].lit])
    return '|'.join(said)
)";

// The tip over a unit on the map, against stand-ins of the units: the raider's while he is in the valley,
// none once he is going home, none over a worker. Each case: the tip's background, then its text ids.
const char* const kUnitTipChecker = R"(import items
from items import *

class FakeUnit:
    def __init__(self, uid, going):
        self.uid = uid
        self.is_going_home = going

    def get(self, key):
        if key == 'uid':
            return self.uid
        return ''

def tip(unit):
    text = UnitObject.Get_tip_image(unit) + ' '
    for part in UnitObject.Get_tip_text(unit, 0):
        text = text + part[1]
    return text

def run():
    return tip(FakeUnit('raider', 0)) + '|' + tip(FakeUnit('raider', 1)) + '|' + tip(FakeUnit('worker_1', 0))
)";

}  // namespace

namespace {

// The house's Repair row in its building menu, the repair costing boards 20 and bricks 5: the text under the
// row's name (its text ids and numbers) for stocks of boards 10 bricks 15, boards 30 none, none, and enough.
const char* const kRepairRowChecker = R"(import items
import managers
from items import *

class Stock(Amounts):
    def GetResCount(self, kind):
        return self.Get(kind)

    def IsResEnough(self, price):
        for kind in KEEP_KINDS:
            if price.Get(kind) > self.Get(kind):
                return 0
        return 1

class Buildings(BuildingsManager):
    def __init__(self):
        pass

    def GetTemplateRes(self, name, res):
        return Amounts({'boards': 20, 'bricks': 5})

class House:
    def __init__(self):
        self.is_deactivated = 0
        self.status = 'map_place'

    def get(self, key):
        if key == 'name':
            return 'house1'
        return 'map_place'

    def HasAttr(self, name):
        return 0

def row(boards, bricks):
    stock = Stock({'boards': boards, 'bricks': bricks})
    items.UStats = stock
    managers.UStats = stock
    items.BMgr = Buildings()
    return rich_trace(BuildingObject.Get_menu_item_res_text(House(), 'repair', ''))

def run():
    return '|'.join([row(10, 15), row(30, 0), row(0, 0), row(20, 5)])
)";

}  // namespace

// A building menu's Repair row the stock cannot pay shows in red only what the stock lacks, as the shop's
// rows do; one it pays is plain.
TEST(ScriptContractTest, ARepairRowShowsInRedOnlyWhatTheStockLacks)
{
    EXPECT_EQ(RunHudChecker("repair_row_contract", WithAmounts(kRepairRowChecker)),
              "NEED COLOR_RED WOOD 20 COLOR_PLAIN STONES 5|NEED WOOD 20 COLOR_RED STONES 5 COLOR_PLAIN|"
              "NEED COLOR_RED WOOD 20 COLOR_PLAIN COLOR_RED STONES 5 COLOR_PLAIN|NEED WOOD 20 STONES 5");
}

// "Show its area" lights only the trees the sawmill fells: the trees beside it it would never fell stay dark.
TEST(ScriptContractTest, ASawmillsAreaLightsOnlyTheTreesItFells)
{
    EXPECT_EQ(RunHudChecker("area_contract", kAreaChecker),
              "standing lit|stump dark|falling dark|fogged dark|rock lit|felled dark");
}

// Hovered or clicked on the map, the raider says who he is, as his portrait does; a worker has no tip.
TEST(ScriptContractTest, TheRaiderOnTheMapHasATipWhileHeIsInTheValley)
{
    EXPECT_EQ(RunHudChecker("unit_tip_contract", kUnitTipChecker), "IMG_I_TIP_BG TIP_RAIDER_MAP| | ");
}

namespace {

// A sawmill's saved state through the board's real stream functions (module "LBoard", without an object
// table): "save" writes the states BuildingObject.save_state makes of a holder with two felled trees and of
// one with none, then states with a damaged list of felled trees; "load" reads them back in order into
// holders through BuildingObject.load_state. A state: "<felled uids> <produced> <idle>"; a damaged one
// "refused" or what was loaded.
const char* const kFelledChecker = R"(from items import *

DAMAGED = [5, 'tree_3', None, {0: 7}, {0: 'tree_3', 2: 'tree_5'}, {'0': 'tree_3'}, {0: {}}]

# A building's holder with the fields its saved state carries.
class Holder:
    def __init__(self, felled, produced, idle):
        setup_item(self)
        self.felled = felled
        self.produced = produced
        self.idle = idle

def save():
    try:
        LBoard.SaveSimple(BuildingObject.save_state(Holder(['tree_3', 'tree_12'], 250, 'TIP_SAWMILL_NO_TREE')))
        LBoard.SaveSimple(BuildingObject.save_state(Holder([], 0, '')))
    except:
        return 'refused'
    for felled in DAMAGED:
        LBoard.SaveSimple({'felled': felled})
    return 'saved'

def load():
    out = []
    for i in range(2 + len(DAMAGED)):
        mill = Holder(['left from before'], 0, '')
        try:
            BuildingObject.load_state(mill, LBoard.LoadSimple())
            out.append(','.join(mill.felled) + ' ' + str(int(mill.produced)) + ' ' + mill.idle)
        except:
            out.append('refused')
    return '|'.join(out)
)";

SerializeContainer* gFelledStream = nullptr;

SerializeContainer* FelledStream(tinypy::tp_machine*)
{
    return gFelledStream;
}

bool NoObjectTable(tinypy::tp_machine*)
{
    return false;
}

}  // namespace

// A sawmill's felled trees, where its woodcutters plant again, come back with its saved game (a saved game
// keeps simple values only, a list none); a damaged list in the file fails the load.
TEST(ScriptContractTest, ASawmillsFelledTreesComeBackWithItsSavedGame)
{
    std::string saved = "not run";
    std::string loaded = "not run";
    WithHudChecker("felled_contract", kFelledChecker, [&](NVm& vm) {
        tinypy::tp_machine* tp = vm.GetMachine();
        const tinypy::tp_obj functions = tinypy::tp_make_dict(tp);
        tinypy::tp_set(tp, tinypy::tp_get(tp, tinypy::tp_get_modules(tp), tinypy::tp_make_string("contract")),
                       tinypy::tp_make_string("LBoard"), functions);
        LBoardSaveFunctions::Register<&FelledStream, &NoObjectTable>(tp, functions);
        SerializeContainer writing;
        gFelledStream = &writing;
        vm.Call("contract", "save", ">s", &saved);
        SerializeContainer reading;
        for (unsigned char b : writing.GetBuffer()) reading.GetBuffer().push_back(b);
        reading.SetWriting(false);
        reading.SetReading(true);
        gFelledStream = &reading;
        vm.Call("contract", "load", ">s", &loaded);
        gFelledStream = nullptr;
    });
    EXPECT_EQ(saved, "saved");
    EXPECT_EQ(loaded, "tree_3,tree_12 250 TIP_SAWMILL_NO_TREE| 0 |refused|refused|refused|refused|refused|refused|"
                      "refused");
}
