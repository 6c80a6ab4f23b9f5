// The board's item highlights over a real map and real item scripts: which items a request collects, the
// calls their scripts receive for each colour, and how refreshing and clearing keep the scripts in step.

#include "game/level/HLightsContainer.h"
#include "../world/ItemScriptSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Sexy;
using namespace worldtest;

namespace {

using Strings = std::vector<std::string>;

// Item scripts that log the highlight calls they receive into the builtin list CALLS, as "hl:uid:on" and
// "col:uid:colour:on" (the list outlives the modules that wrap the items).
const char* const kLitClass = "class Lit(DifferentItem):\n"
                              "    def Force_highlight(self, on):\n"
                              "        CALLS.append('hl:' + self.get('uid') + ':' + str(on))\n"
                              "    def Force_colorize(self, colour, on):\n"
                              "        CALLS.append('col:' + self.get('uid') + ':' + str(colour) + ':' + str(on))\n";

// A fake board that remembers the location of every map asked for.
class AskingBoard : public FakeBoard {
public:
    yasper::ptr<PassMap> GetPassMap(int32_t locationIndex) override
    {
        asked.push_back(locationIndex);
        return FakeBoard::GetPassMap(locationIndex);
    }
    std::vector<int32_t> asked;
};

class HLights : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.board.Build(Rows(10, "2222222222"));
        world.SetBuiltin("CALLS", tinypy::tp_make_list(world.tp));
    }

    // A one-cell item of the subtype standing on the map, with a script object unless told otherwise.
    yasper::ptr<CoreItem> Place(int32_t row, int32_t col, const char* subtype, bool scripted = true)
    {
        yasper::ptr<CoreItem> item(MakeItem<DifferentItem>(world.board, row, col, Footprint(0, 0, {"7"}), subtype));
        item->inFog = false;
        world.board.map->AddItem(item, false);
        if (scripted) {
            world.Give("ITEM", item);
            EXPECT_TRUE(world.Run(std::string(kLitClass) + "x = Lit(ITEM)\n")) << world.Error();
        }
        return item;
    }

    // The calls the scripts logged since the last take.
    Strings Take()
    {
        Strings out;
        tinypy::tp_obj calls =
            tinypy::tp_get(world.tp, tinypy::tp_get_builtins(world.tp), tinypy::tp_make_string("CALLS"));
        const int32_t count = tinypy::tp_len_raw(world.tp, calls);
        for (int32_t i = mTaken; i < count; ++i) out.push_back(TpStringToStd(tinypy::tp_list_get(world.tp, calls, i)));
        mTaken = count;
        return out;
    }

    ItemWorld world;
    HLightsContainer lights;

private:
    int32_t mTaken = 0;
};

TEST_F(HLights, EachColourSwitchesOnAndOffThroughItsOwnScriptCall)
{
    const yasper::ptr<CoreItem> tree = Place(4, 4, "tree");
    const std::string uid = tree->uid;
    struct Case {
        uint32_t colour;
        Strings on, off;
    };
    const Case cases[] = {
        {0xFFFFFF, {"hl:" + uid + ":1"}, {"hl:" + uid + ":0"}},
        {0x00FF00, {"col:" + uid + ":65280:1"}, {"col:" + uid + ":16777215:0"}},
        {0xFF000000, {"col:" + uid + ":-16777216:1"}, {"col:" + uid + ":16777215:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        lights.Set(&world.board, "tree", "tree", 3, c.colour, yasper::ptr<CoreItem>(), 4, 4);
        EXPECT_EQ(Take(), c.on);
        EXPECT_TRUE(lights.HasRequest());
        lights.Clear();
        EXPECT_EQ(Take(), c.off);
        EXPECT_FALSE(lights.HasRequest());
        EXPECT_TRUE(lights.GetItems().empty());
        lights.Clear();  // nothing held: no script hears of it
        EXPECT_EQ(Take(), Strings{});
    }
}

TEST_F(HLights, RequestCollectsTheKindInTheRadiusOfTheCentreItemsLocation)
{
    const yasper::ptr<CoreItem> near = Place(4, 5, "tree");
    const yasper::ptr<CoreItem> unscripted = Place(5, 4, "tree", false);
    const yasper::ptr<CoreItem> stone = Place(3, 4, "granite");
    const yasper::ptr<CoreItem> far = Place(4, 9, "tree");  // 2 * 5 columns away
    const yasper::ptr<CoreItem> centre = Place(4, 4, "tree");
    AskingBoard board;
    board.map = world.board.map;
    centre->locationIndex = 2;

    lights.Set(&board, "tree", "tree", 4, 0xFFFFFF, centre, 4, 4);
    EXPECT_EQ(board.asked, std::vector<int32_t>{2});
    // The centre item is not highlighted; the item without a script object is held but told nothing.
    EXPECT_EQ(Take(), Strings{"hl:" + near->uid + ":1"});
    ASSERT_EQ(lights.GetItems().size(), 2u);
    EXPECT_TRUE((lights.GetItems()[0] == near && lights.GetItems()[1] == unscripted) ||
                (lights.GetItems()[0] == unscripted && lights.GetItems()[1] == near));

    // Without a centre item the current location's map is searched.
    lights.Set(&board, "different", "granite", 4, 0xFFFFFF, yasper::ptr<CoreItem>(), 2, 4);
    EXPECT_EQ(board.asked, (std::vector<int32_t>{2, -1}));
    EXPECT_EQ(Take(), (Strings{"hl:" + near->uid + ":0", "hl:" + stone->uid + ":1"}));
    EXPECT_EQ(lights.GetType(), "different");
    EXPECT_EQ(lights.GetKind(), "granite");
}

TEST_F(HLights, RefreshFollowsTheMapAndKeepsTheRequest)
{
    // A request that finds nothing stays, and a later refresh finds what came into the radius.
    lights.Set(&world.board, "tree", "tree", 4, 0x00FF00, yasper::ptr<CoreItem>(), 4, 4);
    EXPECT_EQ(Take(), Strings{});
    EXPECT_TRUE(lights.HasRequest());
    const yasper::ptr<CoreItem> first = Place(4, 5, "tree");
    const yasper::ptr<CoreItem> second = Place(5, 5, "tree");
    lights.Refresh(&world.board);
    Strings on = Take();
    std::sort(on.begin(), on.end());
    EXPECT_EQ(on, (Strings{"col:" + first->uid + ":65280:1", "col:" + second->uid + ":65280:1"}));

    // A removed item is switched off and dropped; the rest are switched off and on again.
    world.board.map->RemoveItem(first);
    lights.Refresh(&world.board);
    Strings calls = Take();
    ASSERT_EQ(calls.size(), 3u);
    std::sort(calls.begin(), calls.begin() + 2);
    EXPECT_EQ(calls, (Strings{"col:" + first->uid + ":16777215:0", "col:" + second->uid + ":16777215:0",
                              "col:" + second->uid + ":65280:1"}));
    ASSERT_EQ(lights.GetItems().size(), 1u);
    EXPECT_EQ(lights.GetRadius(), 4);
    EXPECT_EQ(lights.GetColour(), 0x00FF00u);

    // Without a request a refresh switches off and collects nothing.
    lights.Clear();
    Take();
    lights.Refresh(&world.board);
    EXPECT_EQ(Take(), Strings{});
    EXPECT_TRUE(lights.GetItems().empty());
    EXPECT_FALSE(lights.HasRequest());
}

}  // namespace
