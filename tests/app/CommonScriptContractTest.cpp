// The common script's helpers (what the tasks still need, tips, prices, the strand of purchases, the
// hourglass's text) against stand-ins of a level.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// What the stock keeps back of a purchase for the level's tasks, with the prices of level 1_2 (a sawmill
// costs food 10 and silver 10; the quarry food 15 and boards 25; the house's repair boards 20 and bricks 5).
// "kept": stock | price | what the tasks still need | the resources a standing building yields without
// end. "tasks_kept", the map asked through a view as the shop and the buildings manager ask it: the names
// still to be paid for | the buildings standing | the purchase | stock | price. The answer: the amounts
// kept that the purchase would take, then "mill" when they are a sawmill's price alone, "and mill" when
// they hold one among what the tasks need.
const char* const kKeptBackChecker = R"(from common import *

PRICES = {'quarry1': {'food': 15, 'boards': 25}, 'house1': {'boards': 20, 'bricks': 5}}
SAWMILL = {'food': 10, 'coins': 10}

def words(short):
    out = []
    for kind in KEEP_KINDS:
        if kind in short:
            out.append(kind + ' ' + str(int(short[kind])))
    if KEEP_FOR_SAWMILL in short and short[KEEP_FOR_SAWMILL] == KEEP_SAWMILL_ALONE:
        out.append('mill')
    elif KEEP_FOR_SAWMILL in short:
        out.append('and mill')
    return ' '.join(out)

def kept(argument):
    parts = argument.split('|')
    sources = {}
    for name in parts[3].split(','):
        if name != '':
            sources[name] = 1
    return words(kept_back(parsed_amounts(parts[0]), parsed_amounts(parts[1]), parsed_amounts(parts[2]), sources, SAWMILL))

class View:
    def __init__(self, waiting, standing):
        self.waiting = waiting.split(',')
        self.standing = standing.split(',')

    def still_needed(self, name):
        if name in self.waiting:
            return Amounts(PRICES[name])
        return None

    def stands(self, name):
        return name in self.standing

def tasks_kept(argument):
    parts = argument.split('|')
    return words(tasks_kept_back(View(parts[0], parts[1]), ['quarry1', 'house1'], parts[2], parsed_amounts(parts[3]),
                                 parsed_amounts(parts[4]), SAWMILL))
)";

}  // namespace

// The shop and an upgrade leave in the stock what the level's tasks still need: the quarry (food 15, boards
// 25) and the house's repair (boards 20, bricks 5). Boards the tasks lack are no loss while a sawmill stands
// (its woodcutters plant where they fell), or while the stock still pays one; food none while a farm has a
// well; bricks none while the quarry stands or is still to be built.
TEST(ScriptContractTest, ThePurchasesLeaveWhatTheLevelsTasksStillNeed)
{
    const char* const needs = "food=15,boards=45,bricks=5";
    const auto at = [&](const std::string& stock, const std::string& price, const std::string& sources) {
        return stock + "|" + price + "|" + needs + "|" + sources;
    };
    ExpectAnswers("kept_back_contract", WithAmounts(kKeptBackChecker), "kept",
                  {
                      // A well at the start leaves the boards the tasks need.
                      {at("food=30,boards=60,bricks=10,coins=15", "boards=10,coins=5", "bricks"), ""},
                      // A farm by the well, no sawmill: the boards fall short, the silver still pays a sawmill.
                      {at("food=30,boards=50,bricks=10,coins=10", "food=10,boards=20", "bricks,food"), ""},
                      // The farm's upgrade after it takes every board and brick: the same.
                      {at("food=20,boards=30,bricks=10,coins=10", "boards=30,bricks=10", "bricks,food"), ""},
                      // A second well takes the sawmill's silver while the boards fall short.
                      {at("food=30,boards=50,bricks=10,coins=10", "boards=10,coins=5", "bricks"), "coins 10 mill"},
                      // Boards short without a sawmill: the food for the quarry and for a sawmill is kept.
                      {at("food=30,boards=50,bricks=10,coins=15", "food=10,boards=15", "bricks"), "food 25 and mill"},
                      // A sawmill stands: boards may go, the quarry's food not while no farm has water.
                      {at("food=20,boards=50,bricks=10", "food=10,boards=15", "bricks,boards"), "food 15"},
                      {at("food=20,boards=50,bricks=10", "food=10,boards=15", "bricks,boards,food"), ""},
                      // Without a quarry to come, the house's bricks are kept.
                      {at("food=30,boards=60,bricks=10", "boards=10,bricks=10", ""), "bricks 5"},
                  });
}

// The tasks' needs are what the named buildings and repairs still cost, summed; what stands decides which
// resources are endless; the purchase of one the tasks ask for is never kept back.
TEST(ScriptContractTest, WhatTheTasksStillNeedComesFromTheMap)
{
    ExpectAnswers("tasks_kept_back_contract", WithAmounts(kKeptBackChecker), "tasks_kept",
                  {
                      // Boards short and no sawmill standing: a sawmill's silver is kept; one standing, none.
                      {"quarry1,house1||well|food=30,boards=30,bricks=10,coins=5|boards=10", "coins 10 mill"},
                      {"quarry1,house1|sawmill1|well|food=30,boards=30,bricks=10,coins=5|boards=10", ""},
                      // The quarry's food is kept until a farm and a well stand.
                      {"quarry1,house1|sawmill1,farm1|farm1|food=20,boards=50,bricks=10|food=10", "food 15"},
                      {"quarry1,house1|sawmill1,farm1,well|farm1|food=20,boards=50,bricks=10|food=10", ""},
                      // The quarry paid for: its food no longer kept, and the house's bricks only while no
                      // quarry stands.
                      {"house1|sawmill1|well|food=0,boards=50,bricks=5|bricks=5", "bricks 5"},
                      {"house1|sawmill1,quarry1|well|food=0,boards=50,bricks=5|bricks=5", ""},
                      // The quarry itself may be bought with what it needs.
                      {"quarry1,house1||quarry1|food=15,boards=25,bricks=0|food=15,boards=25", ""},
                  });
}

// A tip is never drawn under a panel drawn over it (the rival's panel, the stock's counters): it moves just
// below or above one of them, whichever clear place is nearest; clear of them it stays where it was asked.
TEST(ScriptContractTest, ATipKeepsOffThePanelsDrawnOverIt)
{
    ExpectAnswers("tip_place_contract", WithAmounts(kTipAndPriceChecker), "place",
                  {
                      // The rival's tip asked above (600, 250), the rival's panel at (724, 44).
                      {"600,210,420,40;724,44,298,202", "600,250"},
                      {"600,300,420,40;724,44,298,202", "600,300"},
                      // The clock's tip, a few pixels into the rival's panel: above it.
                      {"780,12,200,36;724,44,298,202", "780,4"},
                      // A counter's tip: just below the counters it would meet the rival's panel.
                      {"540,10,300,40;530,0,130,44;724,44,298,202", "540,250"},
                      // A panel at the screen's foot: the tip goes above it.
                      {"100,700,200,40;50,690,300,60", "100,646"},
                      {"100,100,200,40", "100,100"},
                  });
}

// A price lists its resources each after its name, one after another, as the list of new buildings does.
TEST(ScriptContractTest, APriceListsItsResourcesAsTheListOfNewBuildingsDoes)
{
    ExpectAnswers("price_contract", WithAmounts(kTipAndPriceChecker), "price",
                  {
                      {"10,20,0,0", "FOOD 10WOOD 20"},
                      {"0,20,5,0", "WOOD 20STONES 5"},
                      {"0,0,0,7", "SILVER 7"},
                      {"0,0,0,0", ""},
                  });
}

namespace {

// Each level whose chest holds an hourglass: its key, the chest's text and the seconds the hourglass stops
// the clock for, as "key text seconds;".
const char* const kHourglassChecker = R"(
from common import *
from lvl_rules import *

def run():
    out = ''
    for key in LEVEL_RULES:
        ms = LEVEL_RULES[key]['time_bonus']
        if ms > 0:
            out = out + key + ' ' + chest_text(1) + ' ' + str(int(ms / 1000)) + ';'
    return out
)";

// The text of the string id in the sample's strings file of a language; empty when there is none.
std::string SampleString(const char* file, const std::string& id)
{
    std::ifstream in(std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/xml" / file);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string start = "id=\"" + id + "\">";
    const size_t at = all.find(start);
    if (at == std::string::npos) return "";
    const size_t from = at + start.size();
    return all.substr(from, all.find("</String>", from) - from);
}

}  // namespace

TEST(ScriptContractTest, TheChestsHourglassSaysHowLongItStopsTheClock)
{
    const std::string result = RunManagersChecker("hourglass_contract", kHourglassChecker);
    ASSERT_FALSE(result.empty()) << "no level's chest holds an hourglass";
    size_t at = 0;
    while (at < result.size()) {
        const size_t end = result.find(';', at);
        std::istringstream entry(result.substr(at, end - at));
        at = end + 1;
        std::string level, text, seconds;
        entry >> level >> text >> seconds;
        for (const char* file : {"strings_en.xml", "strings_ru.xml"}) {
            const std::string said = SampleString(file, text);
            EXPECT_NE(said.find(" " + seconds + " "), std::string::npos)
                << "level " << level << ": the hourglass stops the clock for " << seconds << " s; " << file
                << " says: " << said;
        }
    }
}

namespace {

// What the shop keeps for level 1_1's tasks as its settings name them (the bridge's repair, the well, the
// farm), with the level's prices. "refusal": the places still waiting | the buildings standing | the
// purchase | the stock; the answer: "bought", or the refusal's text ids and amounts.
const char* const kStrandChecker = R"(from common import *

STRAND_PRICES = {'bridge1': {'boards': 20}, 'well': {'boards': 10, 'coins': 5}, 'farm1': {'food': 10, 'boards': 20},
                 'sawmill1': {'food': 10, 'coins': 10}, 'forester1': {'food': 10, 'boards': 15}}

class StrandView:
    def __init__(self, waiting, standing):
        self.waiting = waiting.split(',')
        self.standing = standing.split(',')

    def still_needed(self, name):
        if name == 'bridge1' and not (name in self.waiting):
            return None
        if name in self.standing:
            return None
        return Amounts(STRAND_PRICES[name])

    def stands(self, name):
        return name in self.standing

def refusal(argument):
    parts = argument.split('|')
    price = STRAND_PRICES[parts[2]]
    short = tasks_kept_back(StrandView(parts[0], parts[1]), ['bridge1', 'well', 'farm1'], parts[2],
                            parsed_amounts(parts[3]), price, STRAND_PRICES['sawmill1'])
    if len(short) == 0:
        return 'bought'
    return parts_text(kept_back_text(short, Amounts(price)))
)";

}  // namespace

// Level 1_1 cannot be stranded by the shop: wells bought before any sawmill leave the silver one costs, the
// boards the bridge and the farm need come from it; a farm still to be built brings no food for its own
// price. The refusal names what the purchase takes and what the tasks would then lack (not what is kept).
TEST(ScriptContractTest, TheShopKeepsLevelOneOnesTasksPayableAndSaysWhatAPurchaseTakesAndWhatWouldLack)
{
    ExpectAnswers(
        "strand_contract", WithAmounts(kStrandChecker), "refusal",
        {
            // The first well is one the tasks ask for.
            {"bridge1||well|food=40,boards=50,bricks=15,coins=20", "bought"},
            // A second leaves a sawmill's silver: the boards the tasks lack come from it.
            {"bridge1|well|well|food=40,boards=40,bricks=15,coins=15", "bought"},
            // A third would leave none for one: it takes boards 10 and silver 5, and 5 silver would
            // be missing, all of it for the sawmill.
            {"bridge1|well|well|food=40,boards=30,bricks=15,coins=10",
             "UI_SHOP_KEEP_FOR_TASKS WOOD 10 SILVER 5 UI_SHOP_KEEP_SHORT SILVER 5 space UI_SHOP_KEEP_SAWMILL"},
            // A third forester would leave 10 food of the 20 the farm and a sawmill need: the farm
            // still to be built is no food for its own price.
            {"bridge1||forester1|food=20,boards=20,bricks=15,coins=20",
             "UI_SHOP_KEEP_FOR_TASKS FOOD 10 WOOD 15 UI_SHOP_KEEP_SHORT FOOD 10 space UI_SHOP_KEEP_WITH_SAWMILL"},
            // Once a well waters the farm bought, its food is endless.
            {"|well|farm1|food=10,boards=20,bricks=15,coins=15", "bought"},
            // A sawmill standing, what is kept is the tasks' own: the sentence ends after what they would
            // lack, with its full stop.
            {"bridge1|sawmill1|forester1|food=10,boards=40,bricks=15,coins=20",
             "UI_SHOP_KEEP_FOR_TASKS FOOD 10 WOOD 15 UI_SHOP_KEEP_SHORT FOOD 10 UI_SHOP_KEEP_END"},
        });
}
