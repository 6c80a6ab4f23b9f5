// The tip bubble over the map: what the item's script gives for the normal and the pressed form, where
// it is placed, the periodic refresh, the red tip of a refused action and the popup menu's place.
#include "BoardSupport.h"

#include "game/level/NCamera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

// This text follows the common level script, so its create_item is the definition in force and
// items get TipThing objects. TIP holds answers that a test can change through set_tip. The text
// and position methods log their calls, which shows whether native code asked the script; the
// image method logs nothing. The fractions in the coordinates reveal where a value is truncated
// and where it is kept.
const std::string kTipScript = std::string(boardtest::kLevelScript) + R"(
TIP = {'suffix': '', 'pin': 0, 'x': 10.9, 'y': 20.2, 'popup': 'moved'}
POPUPS = {'none': None, 'a number': 5, 'empty': {}, 'y alone': {'x': 'left', 'y': 7.9}}
class TipThing(DifferentItem):
    def Get_tip_image(self):
        return 'IMG_TIP'
    def Get_tip_text(self, pressed):
        log('text:' + str(pressed) + ':' + self.get('uid'))
        if pressed:
            return 'pressed ' + self.get('uid')
        return 'normal ' + self.get('uid') + TIP['suffix']
    def Get_tip_position(self, size, cam, area, scale):
        log('position:' + str(cam['x']) + ',' + str(cam['y']) + ':' + str(area['x']) + ',' + str(area['y']) + ',' +
            str(area['w']) + ',' + str(area['h']))
        return [{'x': TIP['x'], 'y': TIP['y']}, TIP['pin']]
    def get_popup_position(self, point, size):
        if TIP['popup'] != 'moved':
            return POPUPS[TIP['popup']]
        return {'x': point['x'] + size['w'] + 0.7, 'y': point['y'] - 5.5}
def create_item(t, s, handle):
    return TipThing(handle)
def set_tip(key, value):
    TIP[key] = value
)";

// Each UTF-16 unit becomes one char, which is right for ASCII texts such as the ones this script
// returns. Other characters would be mangled.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

class TipWorld : public BoardWorld {
public:
    // The camera gets fractional coordinates so that truncation (30, 40) can be told from rounding
    // (31, 41).
    TipWorld() : BoardWorld(kTipScript) { board->camera->position = TPoint<float>(30.7f, 40.9f); }
    yasper::ptr<CoreItem> Add(int32_t row, int32_t col)
    {
        yasper::ptr<DifferentItem> item = Make<DifferentItem>("different", "stone", 0, row, col);
        board->CreateBuilding(yasper::ptr<CoreItem>(item), true);
        return yasper::ptr<CoreItem>(item);
    }
    void SetTip(const char* key, tinypy::tp_obj value)
    {
        // The format passes the key as a string and the value as a script object; nothing follows
        // the > because no result is read.
        board->GetVm()->Call("level_board", "set_tip", "st>", key, value);
    }
    // A hidden tip gives a fixed word, so one comparison covers both visibility and text.
    std::string Shown() const { return board->tooltip.shown ? Narrow(board->tooltip.text) : "(hidden)"; }
};

}  // namespace

TEST(LevelBoardTips, PressedTextStaysOverTheSameItemUntilAnotherItemIsHovered)
{
    TipWorld world;
    LevelBoard& board = *world.board;
    const yasper::ptr<CoreItem> first = world.Add(4, 4);
    const yasper::ptr<CoreItem> second = world.Add(8, 8);
    const std::string a = first->uid.c_str();
    const std::string b = second->uid.c_str();
    // Creating the items may have logged and called the interface, so both records are emptied
    // before the first step.
    world.TakeLog();
    world.app.hud.calls.clear();

    // The rows form one sequence on the same board, and each starts from the state the row before
    // left. In the third row the normal form is asked for while the pressed one shows for the same
    // item: the text stays and the script isn't called. In the last row the first item is back,
    // but its earlier press is forgotten because the second item was hovered in between.
    const struct {
        const yasper::ptr<CoreItem>* hovered;
        bool pressed;
        std::string shown;
        bool scriptAsked;
    } steps[] = {
        {&first, false, "normal " + a, true},   {&first, true, "pressed " + a, true},
        {&first, false, "pressed " + a, false}, {&second, false, "normal " + b, true},
        {&second, true, "pressed " + b, true},  {&first, false, "normal " + a, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        board.hoveredItem = *step.hovered;
        // The flag is raised before every refresh, otherwise the check that it gets cleared would
        // prove nothing after the first step.
        board.tipShown = true;
        board.RefreshTip(step.pressed);
        EXPECT_EQ(world.Shown(), step.shown);
        // An empty log means that the script wasn't asked, as its text method logs on every call.
        EXPECT_EQ(!world.TakeLog().empty(), step.scriptAsked);
        EXPECT_EQ(std::string(board.tipItemUid.c_str()), (*step.hovered)->uid.c_str());
        if (step.scriptAsked) {
            // Placed by the script, which saw the truncated camera offset and the fixed screen area; the
            // interface's tips box gives way, and the interface's own tip flag is cleared.
            EXPECT_FLOAT_EQ(board.tooltip.x, 10.9f);
            EXPECT_FLOAT_EQ(board.tooltip.y, 20.2f);
            EXPECT_FALSE(board.tooltip.suppressed);
            EXPECT_FALSE(board.tipShown);
            EXPECT_EQ(world.app.hud.calls.back(), "suppress_tips");
        }
    }
}

TEST(LevelBoardTips, ScriptSeesTruncatedCameraAndTheScreenArea)
{
    TipWorld world;
    LevelBoard& board = *world.board;
    board.hoveredItem = world.Add(4, 4);
    world.TakeLog();
    board.RefreshTip(false);
    const std::vector<std::string> log = world.TakeLog();
    // One refresh makes two logged calls, first for the text and then for the position, so the
    // position entry is at index 1.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "position:30,40:83,43,860,606");
}

TEST(LevelBoardTips, ANewItemAtAFreedAddressDoesNotInheritAPressedTip)
{
    TipWorld world;
    LevelBoard& board = *world.board;
    yasper::ptr<CoreItem> pressed = world.Add(4, 4);
    board.hoveredItem = pressed;
    board.RefreshTip(true);
    // The address is kept for the trace message and is not dereferenced after the item is gone.
    const CoreItem* address = pressed.get();
    // Every holder has to let go before the slot can be reused: the hovered pointer, the board's
    // array, its list of removed items and finally the local pointer.
    board.hoveredItem = yasper::ptr<CoreItem>();
    board.RemoveItemFromArray(pressed);
    board.PurgeRemovedItems();
    pressed = yasper::ptr<CoreItem>();

    const yasper::ptr<CoreItem> next = world.Add(6, 6);
    // The item pool gives the freed slot back; either way the new item has its own uid.
    SCOPED_TRACE(next.get() == address ? "same address" : "other address");
    board.hoveredItem = next;
    board.RefreshTip(false);
    // The pressed state is tied to the uid. If it were tied to the address, a reused slot would
    // make this show the pressed text of an item that no longer exists.
    EXPECT_EQ(world.Shown(), "normal " + std::string(next->uid.c_str()));
    EXPECT_FALSE(board.tipPressed);
}

TEST(LevelBoardTips, PeriodicRefreshMovesOnlyAnUnpinnedTip)
{
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned ? "pinned" : "unpinned");
        TipWorld world;
        LevelBoard& board = *world.board;
        board.hoveredItem = world.Add(4, 4);
        // The pin has to be set before the refresh, which reads it from the script's answer and
        // stores it in tipPinned.
        world.SetTip("pin", tinypy::tp_number(pinned ? 1 : 0));
        board.RefreshTip(false);
        EXPECT_EQ(board.tipPinned, pinned);

        // Position and text change together. The new text reaches both kinds of tip, but a pinned
        // one stays at 10.9 while an unpinned one moves to 300.
        world.SetTip("x", tinypy::tp_number(300));
        world.SetTip("suffix", tinypy::tp_make_string("!"));
        board.UpdateTip();
        EXPECT_EQ(world.Shown(), "normal " + std::string(board.hoveredItem->uid.c_str()) + "!");
        EXPECT_FLOAT_EQ(board.tooltip.x, pinned ? 10.9f : 300.0f);

        // The same text again places nothing, pinned or not.
        world.SetTip("x", tinypy::tp_number(500));
        // The text still ends in one "!", so the update finds no change and 500 is not used, even
        // for the unpinned tip.
        board.UpdateTip();
        EXPECT_FLOAT_EQ(board.tooltip.x, pinned ? 10.9f : 300.0f);
    }
}

TEST(LevelBoardTips, NoTipWhileThePopupShowsOrWithoutAHoveredItem)
{
    TipWorld world;
    LevelBoard& board = *world.board;
    board.hoveredItem = world.Add(4, 4);
    board.RefreshTip(true);
    ASSERT_TRUE(board.tooltip.shown);

    // A visible popup makes the refresh hide the tip and also forget its item and pressed state,
    // so that nothing is carried over when the popup closes.
    world.app.hud.popupVisible = true;
    board.RefreshTip(false);
    EXPECT_FALSE(board.tooltip.shown);
    EXPECT_TRUE(board.tipItemUid.empty());
    EXPECT_FALSE(board.tipPressed);

    // The tip is brought back first, so that the periodic update has something to hide by itself.
    world.app.hud.popupVisible = false;
    board.RefreshTip(true);
    world.app.hud.popupVisible = true;
    board.UpdateTip();
    EXPECT_EQ(world.Shown(), "(hidden)");
    EXPECT_TRUE(board.tooltip.text.empty());

    world.app.hud.popupVisible = false;
    // The board still points to the item here. Its removed flag alone must make it count as no
    // hovered item.
    board.hoveredItem->removed = true;
    board.RefreshTip(false);
    EXPECT_FALSE(board.tooltip.shown);
}

TEST(LevelBoardTips, RedTipShowsWithoutATipItemAndTheNextRefreshReplacesIt)
{
    TipWorld world;
    LevelBoard& board = *world.board;
    const yasper::ptr<CoreItem> item = world.Add(4, 4);
    board.hoveredItem = item;
    board.RefreshTip(true);
    // The red tip takes the place of a pressed tip for the same item. It is placed by that item's
    // script too, hence the x of 10.9 below.
    board.ShowRedTip(item, "NO_PATH");
    // The application's strings: the colour code and the text of the id.
    EXPECT_EQ(world.Shown(), "COLOR_REDNO_PATH");
    EXPECT_TRUE(board.tipItemUid.empty());
    EXPECT_FALSE(board.tipPressed);
    EXPECT_FLOAT_EQ(board.tooltip.x, 10.9f);

    // The item hasn't changed, yet the normal text appears: the red tip cleared the stored uid and
    // pressed state, so there is no pressed text left to hold on to.
    board.RefreshTip(false);
    EXPECT_EQ(world.Shown(), "normal " + std::string(item->uid.c_str()));
}

TEST(LevelBoardTips, PopupPositionComesFromTheScriptTruncatedOrStaysWithoutOne)
{
    TipWorld world;
    LevelBoard& board = *world.board;
    const yasper::ptr<CoreItem> scripted = world.Add(4, 4);
    // This item is made but not given to the board, so no script answers for it and the rectangle
    // must come back as it was.
    yasper::ptr<CoreItem> bare(world.Make<DifferentItem>("different", "stone", 0, 5, 5));

    TRect<int> rect(100, 200, 50, 60);
    board.GetPopupPosition(scripted, &rect);
    EXPECT_EQ(rect.x, 150);  // 100 + 50 + 0.7, truncated
    EXPECT_EQ(rect.y, 194);  // 200 - 5.5, truncated toward zero
    // The script's answer replaces the corner alone; the size is input for it and stays.
    EXPECT_EQ(rect.width, 50);

    TRect<int> untouched(100, 200, 50, 60);
    board.GetPopupPosition(bare, &untouched);
    EXPECT_EQ(untouched.x, 100);
    EXPECT_EQ(untouched.y, 200);
}

TEST(LevelBoardTips, APopupAnswerWithoutANumberKeepsTheProposedCoordinate)
{
    TipWorld world;
    LevelBoard& board = *world.board;
    const yasper::ptr<CoreItem> item = world.Add(4, 4);
    // Each answer names an entry of POPUPS in the script. Coordinates are judged one by one: in
    // the last case x is a string, so 100 stays, while y is 7.9 and becomes 7.
    const struct {
        const char* answer;
        int x;
        int y;
    } cases[] = {{"none", 100, 200}, {"a number", 100, 200}, {"empty", 100, 200}, {"y alone", 100, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Any value other than 'moved' makes the script return the POPUPS entry of that name.
        world.SetTip("popup", tinypy::tp_make_string(c.answer));
        TRect<int> rect(100, 200, 50, 60);
        board.GetPopupPosition(item, &rect);
        EXPECT_EQ(rect.x, c.x);
        EXPECT_EQ(rect.y, c.y);
    }
}

TEST(LevelBoardTips, DisablingTipsDisablesTheTooltip)
{
    TipWorld world;
    LevelBoard& board = *world.board;
    // The board's flag and the tooltip's own flag must change together, in both directions.
    board.SetTipsDisabled(true);
    EXPECT_TRUE(board.tipsDisabled);
    EXPECT_TRUE(board.tooltip.disabled);
    board.SetTipsDisabled(false);
    EXPECT_FALSE(board.tooltip.disabled);
}
