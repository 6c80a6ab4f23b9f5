// The popup menu, the letters, chest and inventory panels, the general's panel and the speech clouds,
// driven 10 ms at a time over a real board and its level script.
#include "HudSupport.h"

#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "game/draw/Tooltip.h"
#include "game/hud/CloudWidgets.h"
#include "game/hud/GeneralBar.h"
#include "game/hud/InventoryPanels.h"
#include "game/hud/PopupMenu.h"
#include "game/hud/ResPanels.h"
#include "game/hud/UnitPanels.h"
#include "game/items/DifferentItem.h"
#include "game/level/NCamera.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/IBridgeHost.h"
#include "script/services/BitMatrix.h"
#include "script/services/EventsManager.h"
#include "ui/NButton.h"
#include "ui/NImage.h"
#include "ui/NList.h"
#include "ui/NProgressBar.h"
#include "ui/NText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
using hudtest::Narrow;

using hudtest::HudWorld;
using Sexy::SexyImage;

const std::string kMenuScript = std::string(hudtest::kHudScript) + R"(
MENU = {'ids': [], 'green': 1, 'dx': 0}
class MenuThing(DifferentItem):
    def _Get_menu_items_id_int(self):
        return MENU['ids']
    def Get_menu_item_header_text(self):
        return 'Well'
    def Get_menu_item_text(self, id, over, measure=False):
        return 'do ' + id
    def Get_menu_item_res_text(self, id, over):
        return 'costs'
    def Is_menu_item_green(self, id):
        return MENU['green']
    def On_menu_item_click(self, id):
        log('click:' + id)
    def get_popup_position(self, point, size):
        return {'x': point['x'] + MENU['dx'], 'y': point['y']}
def create_item(t, s, handle):
    return MenuThing(handle)
def set_menu(key, value):
    MENU[key] = value
)";

// Images the panels look up by id, owned here.
class Images {
public:
    explicit Images(HudWorld& world) : mWorld(world) {}
    SexyImage* Add(const char* id, int32_t width, int32_t height, int32_t columns = 1, int32_t rows = 1)
    {
        auto image = std::make_unique<SexyImage>();
        image->Create(width, height);
        image->SetColumns(columns);
        image->SetRows(rows);
        SexyImage* raw = image.get();
        mWorld.installed.host.AddImage(std::u16string(id, id + std::char_traits<char>::length(id)), raw);
        mImages.push_back(std::move(image));
        return raw;
    }

private:
    HudWorld& mWorld;
    std::vector<std::unique_ptr<SexyImage>> mImages;
};

// A drawing context that records image cels and text without drawing.
class RecordingGraphics : public Sexy::Graphics {
public:
    // A cel drawn by column and row is recorded by the cel of the picture that shows (they count along
    // the rows), as the drawing context picks it.
    struct Cel {
        SexyImage* image;
        int32_t x, y, width, cel;
        bool operator==(const Cel& o) const
        {
            return image == o.image && x == o.x && y == o.y && width == o.width && cel == o.cel;
        }
    };
    static int32_t CelOf(SexyImage* image, int32_t column, int32_t row)
    {
        const int32_t columns = std::max(1, image->GetColumns()), rows = std::max(1, image->GetRows());
        return column % columns + columns * (row % rows);
    }
    void DrawImageCel(SexyImage* image, int32_t x, int32_t y, int32_t column, int32_t row) override
    {
        cels.push_back({image, x, y, -1, CelOf(image, column, row)});
    }
    void DrawImageCel(SexyImage* image, const Sexy::TRect<int32_t>& dest, int32_t column, int32_t row) override
    {
        cels.push_back({image, dest.x, dest.y, dest.width, CelOf(image, column, row)});
    }
    void DrawImage(SexyImage* image, int32_t x, int32_t y) override { cels.push_back({image, x, y, -2, 0}); }
    int32_t WriteString(const std::u16string& text, int32_t x, int32_t, int32_t, int32_t, bool, int32_t, int32_t,
                        int32_t) override
    {
        texts.push_back(Narrow(text));
        textLefts.push_back(x);
        return 0;
    }
    int32_t DrawString(const std::u16string& text, int32_t x, int32_t y) override
    {
        strings.push_back({Narrow(text), x, y, GetFont()});
        return 0;
    }
    struct Text {
        std::string text;
        int32_t x, y;
        Sexy::SexyFont* font;
    };
    std::vector<Cel> cels;
    std::vector<std::string> texts;
    std::vector<int32_t> textLefts;
    std::vector<Text> strings;
};

class MenuWorld : public HudWorld {
public:
    MenuWorld() : HudWorld(kMenuScript) { Bind(); }
    yasper::ptr<Sexy::CoreItem> AddItem()
    {
        yasper::ptr<Sexy::DifferentItem> item = world.Make<Sexy::DifferentItem>("different", "stone", 0, 4, 4);
        world.board->CreateBuilding(yasper::ptr<Sexy::CoreItem>(item), true);
        return yasper::ptr<Sexy::CoreItem>(item);
    }
    void SetMenu(const char* key, tinypy::tp_obj value)
    {
        world.board->GetVm()->Call("level_board", "set_menu", "st>", key, value);
    }
    void SetIds(std::initializer_list<const char*> ids)
    {
        tinypy::tp_obj list = tinypy::tp_make_list(Tp());
        for (const char* id : ids)
            tinypy::tp_list_append(Tp(), list, tinypy::tp_make_string_copy(Tp(), id, static_cast<int32_t>(strlen(id))));
        SetMenu("ids", list);
    }
    Sexy::PopupMenu& Menu() { return *hud->GetPopupMenu(); }
};

TEST(PopupMenuTest, TheMenuIsSizedByItsRowsAndStandsBesideThePoint)
{
    MenuWorld world;
    const yasper::ptr<Sexy::CoreItem> item = world.AddItem();
    struct Case {
        std::vector<const char*> ids;
        double dx;
        int32_t x, y, width, height;
    };
    // No fonts in the tests: the text width is 0 + 10, a row 72 wide (the icon, its gap and the text).
    // Without rows the row height is 1.
    const Case cases[] = {
        {{}, 0, 164, 273, 1, 32},
        {{"upgrade", "repair", "remove"}, 0, 164, 148, 72, 188},
        {{"upgrade"}, 7.9, 171, 252, 72, 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.size());
        tinypy::tp_obj list = tinypy::tp_make_list(world.Tp());
        for (const char* id : c.ids)
            tinypy::tp_list_append(world.Tp(), list,
                                   tinypy::tp_make_string_copy(world.Tp(), id, static_cast<int32_t>(strlen(id))));
        world.SetMenu("ids", list);
        world.SetMenu("dx", tinypy::tp_number(c.dx));
        world.hud->ShowPopupMenu(item, {200.0f, 300.0f});
        Sexy::PopupMenu& menu = world.Menu();
        EXPECT_TRUE(menu.IsShown());
        EXPECT_EQ(menu.mX, c.x);
        EXPECT_EQ(menu.mY, c.y);
        EXPECT_EQ(menu.mWidth, c.width);
        EXPECT_EQ(menu.mHeight, c.height);
        EXPECT_EQ(menu.GetList()->mHeight, c.height - 22);
        EXPECT_EQ(menu.GetProxy()->mY, 22);
        EXPECT_TRUE(menu.GetList()->mVisible);
        EXPECT_EQ(menu.GetRows().size(), c.ids.size());
        EXPECT_EQ(Narrow(menu.GetHeaderText()), "Well");
    }
    EXPECT_EQ(world.Menu().mY + world.Menu().mHeight, 336)
        << "the bottom edge lies half a row and 5 pixels below the point";

    world.Menu().ItemClicked(0);
    world.Menu().ItemClicked(1);
    world.Menu().ItemClicked(-1);
    EXPECT_EQ(world.TakeLog(), (std::vector<std::string>{"click:upgrade"})) << "rows outside the ids are ignored";
    EXPECT_TRUE(world.Menu().IsShown()) << "a click leaves closing to the script";
    world.Menu().Hide();
    EXPECT_FALSE(world.Menu().GetList()->mVisible);
    EXPECT_EQ(world.Menu().GetRows().size(), 1u) << "rows stay until the next show";
}

// Wherever the item's script puts it, the menu shows whole: on the screen, and clear of the panels in view
// (the house's title once stood under the rival's panel, the bridge's rows past the bottom edge).
TEST(PopupMenuTest, TheMenuStandsWhollyOnTheScreenAndClearOfThePanelsInView)
{
    MenuWorld world;
    const yasper::ptr<Sexy::CoreItem> item = world.AddItem();
    world.SetIds({"upgrade", "repair"});
    world.hud->Resize(0, 0, 1024, 768);
    Sexy::CompetitorSlide& rival = hudtest::ShownRivalPanel(world);
    ASSERT_EQ(rival.mX, 724);
    struct Case {
        float x, y;
        int32_t menuX, menuY;
        const char* where;
    };
    // Two rows: 72 x 136; the proposed top is the point's y - 100, its left the point's x - 36.
    const Case cases[] = {
        {400.0f, 300.0f, 364, 200, "clear already: where the script put it"},
        {800.0f, 300.0f, 764, 246, "its title under the rival's panel: just below it"},
        {300.0f, 900.0f, 264, 632, "past the bottom edge: on the screen"},
        {1100.0f, 700.0f, 952, 600, "past the right edge: on the screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        world.hud->ShowPopupMenu(item, {c.x, c.y});
        const Sexy::PopupMenu& menu = world.Menu();
        ASSERT_EQ(menu.mHeight, 136);
        EXPECT_EQ(std::to_string(menu.mX) + "," + std::to_string(menu.mY),
                  std::to_string(c.menuX) + "," + std::to_string(c.menuY));
    }
}

// Nor does the menu stand over a cloud that speaks: the headquarters' menu stood over the foreman's cloud
// above it and hid its words. With the cloud gone it stands where the script put it again.
TEST(PopupMenuTest, TheMenuStandsClearOfACloudThatSpeaks)
{
    MenuWorld world;
    Images images(world);
    SexyImage* normal = images.Add("IMG_I_CLOUD", 200, 80);
    SexyImage* important = images.Add("IMG_I_CLOUD_IMPORTANT", 200, 80);
    world.hud->GetTutorialCloud()->SetImages(normal, important);
    const yasper::ptr<Sexy::CoreItem> item = world.AddItem();
    world.SetIds({"upgrade", "repair"});
    world.hud->Resize(0, 0, 1024, 768);
    Sexy::CloudWidget& cloud = *world.hud->GetTutorialCloud();
    world.hud->ShowTutorialText(400, 320, "HELLO", 100000, "", 1);
    // Its size as its words lay it out (this world has no font to measure them).
    cloud.Resize(380, 240, 200, 80);
    const Sexy::TRect<int32_t> said(cloud.mX, cloud.mY, cloud.mWidth, cloud.mHeight);
    const Sexy::PopupMenu& menu = world.Menu();
    // Proposed at 364,200, 72 x 136: over the cloud.
    world.hud->ShowPopupMenu(item, {400.0f, 300.0f});
    ASSERT_TRUE(said.Intersects(Sexy::TRect<int32_t>(364, 200, 72, 136)));
    EXPECT_FALSE(said.Intersects(Sexy::TRect<int32_t>(menu.mX, menu.mY, menu.mWidth, menu.mHeight)))
        << menu.mX << "," << menu.mY << " over the cloud at " << said.x << "," << said.y;
    cloud.ShowFade(false, 1000);
    cloud.StepFade(5000);
    world.hud->ShowPopupMenu(item, {400.0f, 300.0f});
    EXPECT_EQ(std::to_string(menu.mX) + "," + std::to_string(menu.mY), "364,200");
}

TEST(PopupMenuTest, RowsDrawTheirBackgroundAndIconCelByAvailabilityAndHover)
{
    MenuWorld world;
    Images images(world);
    SexyImage* normal = images.Add("IMG_I_POPUP_NORMAL_BG", 10, 10);
    SexyImage* over = images.Add("IMG_I_POPUP_OVER_BG", 10, 10);
    SexyImage* blocked = images.Add("IMG_I_POPUP_BLOCKED_BG", 10, 10);
    SexyImage* gray = images.Add("IMG_I_POPUP_GRAY_BG", 10, 10);
    // The icon strip of the sample: six cels a row, three rows (upgrade, repair, remove and restore).
    SexyImage* icons = images.Add("IMG_I_BUILDING_BTN", 288, 144, 6, 3);
    const yasper::ptr<Sexy::CoreItem> item = world.AddItem();
    world.SetIds({"remove", "restore_eff", "build", "repair"});
    world.hud->ShowPopupMenu(item, {200.0f, 300.0f});
    const auto& rows = world.Menu().GetRows();
    ASSERT_EQ(rows.size(), 4u);

    struct Case {
        size_t row;
        int green;
        bool underMouse;
        SexyImage* background;
        int32_t icon;
    };
    const Case cases[] = {
        {0, 0, false, blocked, 14}, {1, 1, true, over, 16}, {2, 1, false, normal, 0},
        {2, 1, true, over, 1},      {2, 2, true, gray, 2},  {3, 0, true, blocked, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " green " + std::to_string(c.green));
        world.SetMenu("green", tinypy::tp_number(c.green));
        RecordingGraphics g;
        rows[c.row]->Draw(&g, 5, 100, c.underMouse, false);
        EXPECT_TRUE(g.cels.empty()) << "nothing on the first pass";
        rows[c.row]->Draw(&g, 5, 100, c.underMouse, true);
        const std::vector<RecordingGraphics::Cel> expected{{c.background, 5, 100, 72, 0}, {icons, 21, 107, -1, c.icon}};
        EXPECT_EQ(g.cels, expected);
        ASSERT_EQ(g.texts.size(), 2u);
        // Both lines begin a gap to the right of the 38 pixels of the icon, not against its rim.
        for (const int32_t left : g.textLefts) EXPECT_GE(left, 21 + 38 + 6);
    }
    world.SetMenu("green", tinypy::tp_number(3));
    RecordingGraphics g;
    rows[0]->Draw(&g, 0, 0, false, true);
    EXPECT_TRUE(g.cels.empty()) << "an unknown availability draws no background or icon";
}

// A building that finishes (or whose repair begins) while its menu is open: the menu shows its present rows,
// and a click on a row from before reaches no action that would now do nothing while the menu closed. The
// menu keeps its top where it stood, so the rows that stay keep their places under the pointer (a forester's
// About once slid down to where its Cancel had been, and the click meant for Cancel opened About). A row that
// would come where another stood waits for the menu's next opening (a farm's Upgrade came where its Cancel had
// been, and the click meant for Cancel spent the stock on the upgrade), and a click just after the change on a
// row that was not there a moment before does nothing.
TEST(PopupMenuTest, AnOpenMenuFollowsItsItemsRowsWhenTheyChangeKeepingTheRowsThatStayInPlace)
{
    MenuWorld world;
    world.hud->Resize(0, 0, 1024, 768);
    const yasper::ptr<Sexy::CoreItem> item = world.AddItem();
    world.SetIds({"info", "cancel"});
    world.hud->ShowPopupMenu(item, {200.0f, 300.0f});
    Sexy::PopupMenu& menu = world.Menu();
    ASSERT_TRUE(menu.IsShown());
    const int32_t step = menu.GetList()->mHeight / 2 - Sexy::PopupListItem::kOverlap / 2;
    world.TakeLog();
    const auto ids = [&menu] {
        std::string text;
        for (const Sexy::AvString& id : menu.GetIds()) text += std::string(id.c_str()) + " ";
        return text;
    };
    const auto settle = [&world] {
        for (int i = 0; i < 50; ++i) world.hud->Update();
    };
    // The rows' actions the script heard (the updates' own calls aside).
    const auto clicks = [&world] {
        std::vector<std::string> heard;
        for (const std::string& line : world.TakeLog())
            if (line.rfind("click:", 0) == 0) heard.push_back(line);
        return heard;
    };

    // Finished under the menu, with an action of its own where Cancel stood: the menu stays with About where
    // it stood, and a click on Cancel does nothing, whatever the new row would have done. The rows it gained
    // show when the menu opens again.
    const int32_t firstLeft = menu.mX;
    const int32_t firstTop = menu.mY;
    world.SetIds({"info", "upgrade", "area"});
    world.hud->ListClicked("idPopupList", 1, 1);
    EXPECT_TRUE(menu.IsShown());
    EXPECT_EQ(ids(), "info ") << "no row where Cancel stood";
    EXPECT_EQ(menu.mX, firstLeft);
    EXPECT_EQ(menu.mY, firstTop);
    EXPECT_EQ(clicks(), std::vector<std::string>{}) << "the click meant for Cancel reached the new row";
    for (int i = 0; i < 30; ++i) world.hud->Update();
    EXPECT_EQ(ids(), "info ") << "the rows it gained stay away while it is open";
    world.hud->ListClicked("idPopupList", 0, 1);
    EXPECT_EQ(clicks(), std::vector<std::string>{"click:info"}) << "the row that stayed takes its click";
    world.hud->ShowPopupMenu(item, {200.0f, 300.0f});
    EXPECT_EQ(ids(), "info upgrade area ") << "opened again";
    settle();

    // Rows that come below the rows that stay: the menu shows them, its top where it stood; the rows that
    // came take no click at once, and do half a second later.
    world.SetIds({"info"});
    world.hud->ShowPopupMenu(item, {200.0f, 300.0f});
    ASSERT_TRUE(menu.IsShown());
    const int32_t left = menu.mX;
    const int32_t top = menu.mY;
    const int32_t secondTop = top + menu.GetList()->mY + step;
    world.SetIds({"info", "upgrade", "area"});
    world.hud->ListClicked("idPopupList", 1, 1);
    EXPECT_TRUE(menu.IsShown());
    EXPECT_EQ(ids(), "info upgrade area ");
    EXPECT_EQ(menu.GetRows().size(), 3u);
    EXPECT_EQ(menu.mX, left);
    EXPECT_EQ(menu.mY, top) << "the first row stays where it stood";
    world.hud->ListClicked("idPopupList", 1, 1);
    world.hud->ListClicked("idPopupList", 0, 1);
    EXPECT_EQ(clicks(), std::vector<std::string>{"click:info"}) << "upgrade came under the pointer just now";
    settle();
    world.hud->ListClicked("idPopupList", 1, 1);
    EXPECT_EQ(clicks(), std::vector<std::string>{"click:upgrade"});

    // Without a click, the open menu takes the new rows within a tenth of a second; About stays at the top
    // and nothing of the menu is left where the rows below it stood.
    world.SetIds({"info"});
    for (int i = 0; i < 10; ++i) world.hud->Update();
    EXPECT_TRUE(menu.IsShown());
    EXPECT_EQ(ids(), "info ");
    EXPECT_EQ(menu.mY, top) << "About stays where it stood";
    EXPECT_LE(menu.mY + menu.mHeight - Sexy::PopupListItem::kOverlap, secondTop) << "no row where Upgrade stood";
    settle();

    // Rows that would move to another place: the menu closes rather than put another row under the pointer.
    world.SetIds({"upgrade", "info"});
    for (int i = 0; i < 10; ++i) world.hud->Update();
    EXPECT_FALSE(menu.IsShown()) << ids();

    // A menu that would now reach past the screen's bottom from where its top stood closes too.
    world.SetIds({"info"});
    world.hud->ShowPopupMenu(item, {200.0f, 730.0f});
    ASSERT_TRUE(menu.IsShown());
    world.SetIds({"info", "upgrade", "area"});
    for (int i = 0; i < 10; ++i) world.hud->Update();
    EXPECT_FALSE(menu.IsShown()) << menu.mY << " + " << menu.mHeight;
    EXPECT_EQ(clicks(), std::vector<std::string>{});
}

// A menu whose building finishes while the pointer goes for its Cancel loses the row under the pointer,
// or closes; or the game closes the menu (the view sent elsewhere). A click where the menu stood is taken by
// neither the map's press nor its release (it opened the menu of the house behind it, or moved the view):
// while the shrunk menu stands, any click only closes it; for a second after the menu closed, one where it
// stood does nothing. Elsewhere, and later, a click on the map is taken.
TEST(PopupMenuTest, AClickWhereAMenuJustLostItsRowsDoesNotReachTheMap)
{
    struct Case {
        std::initializer_list<const char*> rowsAfter;
        bool shownAfter;
    };
    const Case cases[] = {
        {{"info"}, true},              // finished: About stays where it stood, Cancel is gone
        {{"info", "upgrade"}, true},   // finished with an Upgrade: it waits, no row where Cancel stood
        {{"upgrade", "info"}, false},  // About would move: the menu closes
        {{}, false},                   // the game closed the menu, its rows as they were
    };
    for (const Case& c : cases) {
        MenuWorld world;
        world.hud->Resize(0, 0, 1024, 768);
        yasper::ptr<Sexy::LevelBoard> board(new hudtest::RecordingBoard());
        auto* recorded = static_cast<hudtest::RecordingBoard*>(board.get());
        world.hud->LoadEffects(false, board);
        const yasper::ptr<Sexy::CoreItem> item = world.AddItem();
        world.SetIds({"info", "cancel"});
        world.hud->ShowPopupMenu(item, {200.0f, 300.0f});
        Sexy::PopupMenu& menu = world.Menu();
        ASSERT_TRUE(menu.IsShown());
        const int32_t x = menu.mX + menu.mWidth / 2;
        const int32_t cancelY = menu.mY + menu.mHeight - Sexy::PopupListItem::kHeight / 2;
        const auto click = [&world, recorded](int32_t atX, int32_t atY) {
            recorded->calls.clear();
            world.hud->MouseDown(atX, atY, 1, 1);
            world.hud->MouseUp(atX, atY, 1, 1);
            return recorded->calls;
        };
        const std::vector<std::string> none;
        const std::string where = c.shownAfter ? "menu shrunk" : "menu closed";
        const std::vector<std::string> away{"down:900,700:1:1", "up:900,700:1:1"};
        const std::string at = std::to_string(x) + "," + std::to_string(cancelY);
        const std::vector<std::string> there{"down:" + at + ":1:1", "up:" + at + ":1:1"};

        if (c.rowsAfter.size() == 0)
            world.hud->HidePopupMenu();
        else
            world.SetIds(c.rowsAfter);
        world.Ticks(10);
        ASSERT_EQ(menu.IsShown(), c.shownAfter) << where;
        if (c.shownAfter) {
            // Long after the change the shrunk menu still stands: the click on Cancel's place closes it only.
            world.Ticks(200);
            EXPECT_EQ(click(x, cancelY), none) << where << ": the click closes the menu";
            EXPECT_FALSE(menu.IsShown()) << where;
            EXPECT_EQ(click(x, cancelY), there) << where << ": the next click is the map's";
            world.hud->ReleaseBoard();
            continue;
        }
        EXPECT_EQ(click(x, cancelY), none) << where;
        EXPECT_EQ(click(900, 700), away) << where << ": away from the menu a click is taken";
        world.Ticks(85);
        EXPECT_EQ(click(x, cancelY), none) << where << ": still within the second";
        world.Ticks(15);
        EXPECT_EQ(click(x, cancelY), there) << where << ": a second on";
        world.hud->ReleaseBoard();
    }
}

// The sample's icon strip as its asset list draws it: one picture name a cel, "name:state".
std::vector<std::string> SampleMenuIcons()
{
    std::ifstream assets(std::string(HARROWIND_SOURCE_DIR) + "/data/assets.xml");
    const std::string text((std::istreambuf_iterator<char>(assets)), std::istreambuf_iterator<char>());
    const size_t entry = text.find("id=\"IMG_I_BUILDING_BTN\"");
    const size_t from = entry == std::string::npos ? entry : text.find("icons=\"", entry);
    if (from == std::string::npos) return {};
    const size_t begin = from + 7;
    std::istringstream words(text.substr(begin, text.find('"', begin) - begin));
    std::vector<std::string> icons;
    for (std::string word; words >> word;) icons.push_back(word);
    return icons;
}

// Each row of a building's menu in the sample shows a picture of what it does, in its three states
// (normal, under the mouse, refused): About no upgrade arrow, nor Cancel.
TEST(PopupMenuTest, EachRowOfTheSampleMenusShowsItsOwnPicture)
{
    const std::vector<std::string> icons = SampleMenuIcons();
    ASSERT_EQ(icons.size(), 18u) << "the strip's icons in data/assets.xml";
    const std::pair<const char*, const char*> rows[] = {
        {"upgrade", "upgrade"}, {"info", "help"}, {"repair", "repair"}, {"area", "area"}, {"cancel", "remove"}};
    for (const auto& [id, picture] : rows) {
        const int32_t base = Sexy::PopupListItem::GetIconBase(id);
        ASSERT_GE(base, 0) << id;
        ASSERT_LE(base + 2, 17) << id;
        for (int32_t state = 0; state < 3; ++state)
            EXPECT_EQ(icons[static_cast<size_t>(base + state)], std::string(picture) + ":" + std::to_string(state))
                << "row " << id << ", cel " << base + state;
    }
}

TEST(PopupMenuTest, TheHoverSoundPlaysOnEveryMoveOntoAnotherRow)
{
    MenuWorld world;
    world.world.host.soundIds["SND_BTN_OVER_PAPER"] = 7;
    world.SetIds({"upgrade", "repair"});
    world.hud->ShowPopupMenu(world.AddItem(), {200.0f, 300.0f});
    Sexy::PopupMenu& menu = world.Menu();
    const int hovered[] = {0, 0, 1, 1, -1, 1};
    const size_t expectedSounds[] = {1, 1, 2, 2, 2, 3};
    for (size_t i = 0; i < 6; ++i) {
        menu.GetList()->mHoverIndex = hovered[i];
        menu.Update();
        EXPECT_EQ(world.world.host.samples.size(), expectedSounds[i]) << "step " << i;
    }
    menu.Hide();
    menu.GetList()->mHoverIndex = 0;
    menu.Update();
    EXPECT_EQ(world.world.host.samples.size(), 3u) << "a hidden menu is silent";
}

TEST(PopupMenuTest, LeavingTheMenuForThreeSecondsTellsTheInterfaceScriptOnce)
{
    MenuWorld world;
    world.hud->ShowPopupMenu(world.AddItem(), {200.0f, 300.0f});
    Sexy::PopupMenu& menu = world.Menu();
    auto hides = [&world]() {
        int count = 0;
        for (const std::string& line : world.TakeLog()) count += line == "on_msg:signal_msg:hide_popup_menu";
        return count;
    };
    hides();
    menu.MouseLeave();
    world.Ticks(200);
    menu.MouseMove(3, 3);
    world.Ticks(200);
    EXPECT_EQ(hides(), 0) << "returning within 3 s cancels the timer";
    menu.GetProxy()->MouseLeave();  // leaving the list reaches the menu through the proxy
    world.Ticks(299);
    EXPECT_EQ(hides(), 0) << "2.99 s away";
    world.Ticks(400);
    EXPECT_EQ(hides(), 1);
}

TEST(LettersPanelTest, TheFirstCountChangeSlidesItInOnceAndEveryChangeBlinks)
{
    HudWorld world;
    Sexy::NewsBar& news = *world.hud->GetNewsBar();
    Sexy::UserStat& stat = *Sexy::UserStat::Instance();
    auto pending = []() { return Sexy::EventsManager::Instance()->GetPendingCount(); };
    const int before = pending();
    news.Update();
    EXPECT_EQ(pending(), before) << "an unchanged count does nothing";
    EXPECT_FALSE(news.HasContent());

    stat.unreadLetters = 1;
    news.Update();
    EXPECT_EQ(pending(), before + 1) << "first_slide_letter";
    EXPECT_EQ(Narrow(news.GetNumberText()->text), "1");
    EXPECT_FLOAT_EQ(news.GetButton()->mBlinkValue, 255.0f);
    news.Update();
    EXPECT_EQ(std::string(news.GetState().c_str()), "showing");

    news.GetButton()->mBlinkValue = 0.0f;
    stat.unreadLetters = 0;
    news.Update();
    EXPECT_EQ(Narrow(news.GetNumberText()->text), "") << "no unread letters shows no number";
    EXPECT_FLOAT_EQ(news.GetButton()->mBlinkValue, 255.0f);
    stat.unreadLetters = 2;
    news.Update();
    EXPECT_EQ(pending(), before + 1) << "announced once";
    EXPECT_EQ(Narrow(news.GetNumberText()->text), "2");
}

// The bar says what it holds beside its count, and that no letter is new once all are read: it is never
// an empty bar.
TEST(LettersPanelTest, TheBarSaysLettersBesideItsCountAndThatNoneIsNewWhenAllAreRead)
{
    HudWorld world;
    Sexy::NewsBar& news = *world.hud->GetNewsBar();
    Sexy::UserStat& stat = *Sexy::UserStat::Instance();
    const auto shown = [&news] {
        return news.GetLabelText()->textId + " [" + Narrow(news.GetNumberText()->text) + "]";
    };
    EXPECT_EQ(shown(), "UI_LETTERS_NONE_NEW []") << "as made, and as loaded with every letter read";
    for (const auto& [count, text] :
         {std::pair<int32_t, const char*>{1, "UI_LETTERS [1]"}, {3, "UI_LETTERS [3]"}, {0, "UI_LETTERS_NONE_NEW []"}}) {
        stat.unreadLetters = count;
        news.Update();
        EXPECT_EQ(shown(), text);
    }
}

// The panel's pictures: the one- and two-item panels, the full view, a slot's background.
struct InventorySizes {
    int32_t panelWidth = 150, panelHeight = 90, fullHeight = 170, slot = 50;
};

class InventoryWorld : public HudWorld {
public:
    explicit InventoryWorld(const InventorySizes& sizes = InventorySizes()) : images(*this)
    {
        Bind();
        images.Add("IMG_I_INVENTORY", sizes.panelWidth, sizes.panelHeight);
        images.Add("IMG_I_INVENTORY_2", sizes.panelWidth, sizes.panelHeight);
        images.Add("IMG_I_INVENTORY_4", sizes.panelWidth, sizes.fullHeight);
        images.Add("IMG_I_INVENTORY_BG_BLUE", sizes.slot, sizes.slot);
        itemImage = images.Add("IMG_ITEMS", 368, 46, 4);  // cels of 92 x 46
        // The stock was made before the events manager: its queue joins it now, as in a running level.
        Sexy::EventsManager::Instance()->AddMsgSystem(&Stock().messages);
        panel = new Sexy::InventorySlide("test_inventory");
        panel->InitSlide(800, 600, Sexy::SLIDE_UP, 200, "quart", "out");
    }
    ~InventoryWorld()
    {
        delete panel;
        Sexy::EventsManager::Instance()->RemoveMsgSystem(&Stock().messages);
    }
    Sexy::Inventory& Stock() { return *Sexy::UserStat::Instance()->inventory; }
    void Add(const char* name, const char* image = "IMG_ITEMS")
    {
        Sexy::Inventory::Params params;
        params["name"] = name;
        params["image"] = image;
        Stock().AddItem(params);
        Deliver();
    }
    void Deliver()
    {
        Sexy::EventsManager::Instance()->Update(10);
        Stock().messages.Update(10);
    }
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i) panel->Update();
    }
    std::string State() { return panel->GetState().c_str(); }

    Images images;
    SexyImage* itemImage = nullptr;
    Sexy::InventorySlide* panel = nullptr;
};

TEST(InventoryPanelTest, PresentItemsArePackedFromTheFirstSlotWithCountsFromTwo)
{
    InventoryWorld world;
    Sexy::Inventory& stock = world.Stock();
    stock.items[0] = yasper::ptr<Sexy::InventoryItem>(new Sexy::InventoryItem());
    stock.items[0]->Set("key", "", "", "IMG_ITEMS", 1);
    stock.items[0]->count = 1;
    stock.items[2] = yasper::ptr<Sexy::InventoryItem>(new Sexy::InventoryItem());
    stock.items[2]->Set("ring", "", "", "IMG_ITEMS", 3);
    stock.items[2]->count = 3;
    stock.items.Add(yasper::ptr<Sexy::InventoryItem>(new Sexy::InventoryItem()));
    stock.items[4]->Set("coin", "", "", "NO_SUCH_IMAGE", 0);
    stock.items[4]->count = 5;
    world.panel->UpdateLayout(true);

    EXPECT_EQ(world.panel->GetMode(), 3);
    const struct {
        SexyImage* image;
        int32_t cel, count;
        const char* text;
    } slots[] = {{world.itemImage, 1, 1, ""}, {world.itemImage, 3, 3, "3"}, {nullptr, 0, 5, ""}, {nullptr, 0, 0, ""}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(world.panel->GetSlotImage(i), slots[i].image);
        EXPECT_EQ(world.panel->GetSlotCel(i), slots[i].cel);
        EXPECT_EQ(world.panel->GetSlotCount(i), slots[i].count);
        EXPECT_EQ(Narrow(world.panel->GetCountText(i)->text), slots[i].text) << "no picture, no number";
    }

    // The 92 x 46 cel is drawn at half size centred in its grid cell; the slot without a picture is skipped.
    RecordingGraphics g;
    world.panel->Draw(&g);
    std::vector<RecordingGraphics::Cel> items;
    for (const auto& cel : g.cels)
        if (cel.image == world.itemImage) items.push_back(cel);
    const std::vector<RecordingGraphics::Cel> expected{{world.itemImage, 20, 51, 46, 1},
                                                       {world.itemImage, 80, 51, 46, 3}};
    EXPECT_EQ(items, expected);
}

// The sample's one-item panel is a 64 x 64 picture, too small for the slot, which is drawn beside it, past
// its right edge: slid out to the left (as build mode clears the left side), the item leaves the screen
// with the panel.
TEST(InventoryPanelTest, SlidOutTheOneItemPanelTakesItsItemOffTheScreen)
{
    InventoryWorld world(InventorySizes{64, 64, 64, 64});
    world.panel->InitSlide(0, 510, Sexy::SLIDE_RIGHT, 200, "quart", "out");
    world.Add("lantern");
    world.Tick(60);
    ASSERT_EQ(world.State(), "shown");
    ASSERT_EQ(world.panel->mX, 0);
    EXPECT_EQ(world.panel->GetContentWidth(), 130) << "the slot's right edge";
    world.panel->SendEvent("hide_event");
    world.Tick(60);
    RecordingGraphics g;
    world.panel->Draw(&g);
    SexyImage* const slot = Sexy::GetGlobalImage("IMG_I_INVENTORY_BG_BLUE", false);
    int32_t right = -1000;
    for (const auto& cel : g.cels)
        if (cel.image == slot) right = std::max(right, world.panel->mX + cel.x + 64);
    EXPECT_EQ(right, 0) << "the slot's right edge, the panel hidden at x " << world.panel->mX;
}

// The one-item view draws its slot and item inside the panel's own size, whatever the picture's: a slot
// drawn below a small picture (the sample's chest) lay over the foreman's portrait under the panel, and the
// portrait's tip showed over the lantern. A picture large enough for the slot holds it at its place.
TEST(InventoryPanelTest, TheOneItemViewDrawsWithinThePanelsSize)
{
    struct Case {
        InventorySizes sizes;
        int32_t slotX, slotY;
    } const cases[] = {{InventorySizes{64, 64, 64, 64}, 66, 0},
                       {InventorySizes{64, 64, 64, 50}, 66, 7},
                       {InventorySizes{150, 90, 170, 50}, 48, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sizes.panelWidth) + "x" + std::to_string(c.sizes.panelHeight) + " slot " +
                     std::to_string(c.sizes.slot));
        InventoryWorld world(c.sizes);
        world.images.Add("IMG_LANTERN_ITEM", 30, 44);
        world.panel->InitSlide(0, 510, Sexy::SLIDE_RIGHT, 200, "quart", "out");
        world.Add("lantern", "IMG_LANTERN_ITEM");
        world.Tick(60);
        ASSERT_EQ(world.State(), "shown");
        RecordingGraphics g;
        world.panel->Draw(&g);
        SexyImage* const slot = Sexy::GetGlobalImage("IMG_I_INVENTORY_BG_BLUE", false);
        bool slotDrawn = false;
        for (const auto& cel : g.cels) {
            const int32_t width = cel.width >= 0 ? cel.width : cel.image->GetCelWidth();
            EXPECT_GE(cel.x, 0);
            EXPECT_GE(cel.y, 0);
            EXPECT_LE(cel.x + width, world.panel->GetContentWidth());
            EXPECT_LE(cel.y + cel.image->GetCelHeight(), world.panel->GetContentHeight());
            if (cel.image != slot) continue;
            slotDrawn = true;
            EXPECT_EQ(cel.x, c.slotX);
            EXPECT_EQ(cel.y, c.slotY);
        }
        EXPECT_TRUE(slotDrawn);
        const Sexy::TPoint<float> effect = world.panel->SlotPosition(0);
        EXPECT_EQ(effect.x, float(c.slotX + c.sizes.slot / 2)) << "the item's effect starts on its slot";
        EXPECT_EQ(effect.y, float(c.slotY + c.sizes.slot / 2));
    }
}

TEST(InventoryPanelTest, AThirdItemOpensTheFullViewWhichFoldsBackAfterFiveSeconds)
{
    InventoryWorld world;
    const int before = Sexy::EventsManager::Instance()->GetPendingCount();
    world.Add("key");
    EXPECT_TRUE(world.panel->HasContent());
    EXPECT_GE(Sexy::EventsManager::Instance()->GetPendingCount(), before + 1) << "first_slide_inventory";
    world.Tick(60);  // slides in over 500 ms
    EXPECT_EQ(world.State(), "shown");
    EXPECT_EQ(world.panel->mY, 600);

    world.Add("ring");
    EXPECT_EQ(world.panel->GetPanelImage(), Sexy::GetGlobalImage("IMG_I_INVENTORY_2", false));
    world.Tick(10);
    EXPECT_FALSE(world.panel->IsFullShown());

    world.Add("coin");
    EXPECT_EQ(world.panel->GetPanelImage(), Sexy::GetGlobalImage("IMG_I_INVENTORY_4", false));
    world.Tick(1);
    EXPECT_EQ(world.State(), "showing_full");
    world.Tick(55);
    EXPECT_EQ(world.State(), "shown_full");
    EXPECT_EQ(world.panel->mY, 600 + 90 - 170) << "the full view rises by the height difference";
    EXPECT_TRUE(world.panel->IsFullShown());

    world.Tick(440);
    EXPECT_TRUE(world.panel->IsFullShown()) << "4.96 s after the third item";
    world.Tick(300);
    EXPECT_EQ(world.State(), "shown");
    EXPECT_EQ(world.panel->mY, 600);
    EXPECT_FALSE(world.panel->IsFullShown());
}

TEST(InventoryPanelTest, RemovingDownToTwoInTheFullViewKeepsItsLookUntilShown)
{
    InventoryWorld world;
    for (const char* name : {"key", "ring", "coin"}) {
        world.Add(name);
        world.Tick(60);
    }
    ASSERT_EQ(world.State(), "shown_full");
    world.Stock().RemoveItem("coin", 1);
    world.Deliver();
    EXPECT_EQ(world.panel->GetPanelImage(), Sexy::GetGlobalImage("IMG_I_INVENTORY_4", false));
    EXPECT_EQ(world.panel->GetCountText(0)->mX, 50);
    EXPECT_EQ(world.panel->GetSlotImage(2), nullptr) << "the slots are rebuilt";
    world.panel->HideFull();
    world.Tick(60);
    EXPECT_EQ(world.State(), "shown");
    EXPECT_EQ(world.panel->GetPanelImage(), Sexy::GetGlobalImage("IMG_I_INVENTORY_2", false));

    for (const char* name : {"key", "ring"}) world.Stock().RemoveItem(name, 1);
    world.Deliver();
    EXPECT_FALSE(world.panel->HasContent());
    world.Tick(60);
    EXPECT_EQ(world.State(), "hidden");
}

TEST(InventoryPanelTest, TheStockForgetsAPanelThatIsGone)
{
    InventoryWorld world;
    Sexy::NMsgSystem& messages = world.Stock().messages;
    const auto listens = [&messages](const Sexy::IMsgListener* listener) {
        for (const Sexy::IMsgListener* each : messages.GetListeners())
            if (each == listener) return true;
        return false;
    };
    const Sexy::IMsgListener* panel = world.panel;
    ASSERT_TRUE(listens(panel));
    delete world.panel;
    world.panel = nullptr;
    EXPECT_FALSE(listens(panel));
    EXPECT_TRUE(listens(world.hud->GetInventory())) << "the interface's own panel still listens";
    world.Add("key");  // delivering reaches only live panels
    EXPECT_TRUE(world.hud->GetInventory()->HasContent());
}

TEST(GeneralBarTest, SkillsFollowTheStockAndBlinkWhenTheyRise)
{
    HudWorld world;
    Sexy::GeneralBar& general = *world.hud->GetGeneralBar();
    Sexy::UserStat& stat = *Sexy::UserStat::Instance();
    general.Update();
    using Skill = Sexy::GeneralBar::Skill;
    EXPECT_EQ(Narrow(general.GetNumberText(Skill::kPower)->text), "1");
    EXPECT_FLOAT_EQ(general.GetBar(Skill::kPower)->progress, 0.0f);
    EXPECT_FLOAT_EQ(general.GetBar(Skill::kPower)->blinkAlpha, 0.0f) << "a value of 0 does not blink";

    stat.AddResValue("gem_blue", 3);
    general.Update();
    EXPECT_EQ(Narrow(general.GetNumberText(Skill::kPower)->text), "4");
    EXPECT_FLOAT_EQ(general.GetBar(Skill::kPower)->progress, 0.375f);
    EXPECT_GT(general.GetBar(Skill::kPower)->blinkAlpha, 0.0f);
    EXPECT_EQ(Narrow(general.GetNumberText(Skill::kOratory)->text), "1");

    general.GetBar(Skill::kPower)->SetProgress(0.9f);
    general.Update();
    EXPECT_FLOAT_EQ(general.GetBar(Skill::kPower)->progress, 0.9f) << "an unchanged value does nothing";

    general.BlinkBar("speed", 2);
    EXPECT_GT(general.GetBar(Skill::kSpeed)->blinkAlpha, 0.0f);
    general.BlinkBar("charm", 2);
}

// A bar alone does not say what it counts: each skill's name stands over the left end of its bar, its box
// ending where the bar begins and clear of the bar above, in the language in use.
TEST(GeneralBarTest, EachSkillBarHasItsNameOverIt)
{
    HudWorld world;
    Sexy::GeneralBar& general = *world.hud->GetGeneralBar();
    using Skill = Sexy::GeneralBar::Skill;
    const struct {
        Skill skill;
        const char* textId;
    } skills[] = {{Skill::kPower, "BAR_POWER"}, {Skill::kSpeed, "BAR_SPEED"}, {Skill::kOratory, "BAR_ORATORY"}};
    int32_t above = 0;
    for (const auto& s : skills) {
        const Sexy::NText* label = general.GetLabelText(s.skill);
        const Sexy::NProgressBar* bar = general.GetBar(s.skill);
        ASSERT_NE(label, nullptr) << s.textId;
        EXPECT_EQ(label->mParent, &general) << s.textId;
        EXPECT_EQ(Narrow(label->text), Narrow(Sexy::GetLanguageString(s.textId)));
        EXPECT_EQ(label->mX, bar->mX) << s.textId;
        EXPECT_LT(label->mY, bar->mY) << s.textId << " is not over its bar";
        EXPECT_LE(label->mY + label->mHeight, bar->mY) << s.textId << " covers its bar";
        EXPECT_GE(label->mY, above) << s.textId << " covers the bar above";
        above = bar->mY + bar->mHeight / 2;
    }
}

TEST(GeneralBarTest, TheLevelNumberCountsTheSecondEpisodeOnFromSix)
{
    HudWorld world;
    const struct {
        int32_t episode, level, number;
    } cases[] = {{1, 12, 12}, {2, 6, 11}, {1, 1, 1}};
    for (const auto& c : cases) {
        world.world.board->episode = c.episode;
        world.world.board->level = c.level;
        world.Bind();
        EXPECT_EQ(world.hud->GetGeneralBar()->GetLevelNumber(), c.number);
        EXPECT_EQ(Narrow(world.hud->GetGeneralBar()->GetLevelText()), std::to_string(c.number));
    }
}

TEST(GeneralBarTest, SicknessWinsOverTheHighlightAndTheBuildButtonTurnsRed)
{
    HudWorld world;
    Images images(world);
    images.Add("IMG_I_GENERAL_BG", 400, 180);
    SexyImage* back = images.Add("IMG_I_GENERAL_CIRCLE_BACK", 60, 60);
    SexyImage* red = images.Add("IMG_I_GENERAL_CIRCLE_RED", 60, 60);
    SexyImage* portrait = images.Add("IMG_I_GENERAL_PORT", 180, 60, 3);
    SexyImage* redButton = images.Add("IMG_I_BUILD_BUTTON_RED", 40, 40);
    Sexy::GeneralBar general("general_bar", nullptr);
    const struct {
        bool sick, highlight;
        SexyImage* circle;
        int32_t portraitCel;
    } cases[] = {{false, false, back, 0}, {false, true, back, 1}, {true, true, red, 2}};
    for (const auto& c : cases) {
        general.SetSick(c.sick);
        general.SetScriptHighlight(c.highlight);
        RecordingGraphics g;
        general.Draw(&g);
        bool circleDrawn = false;
        int32_t cel = -1;
        for (const auto& drawn : g.cels) {
            circleDrawn |= drawn.image == c.circle;
            EXPECT_TRUE(drawn.image != (c.circle == back ? red : back));
            if (drawn.image == portrait) cel = drawn.cel;
        }
        EXPECT_TRUE(circleDrawn);
        EXPECT_EQ(cel, c.portraitCel);
    }
    general.SetBuildEnabled(false);
    EXPECT_EQ(general.GetBuildButton()->mButtonImage, redButton);
    EXPECT_FALSE(general.GetBuildButton()->blinkEnabled);
}

// The general's panel with its pictures, its two fonts and hit masks of its own: the panel's base mask is
// solid on its top 40 rows, the circle mask (placed at (0, 33)) on 16 x 16 pixels and the portrait mask
// (placed at (9, 1)) on 8 x 8 pixels.
class GeneralWorld : public HudWorld {
public:
    GeneralWorld() : images(*this)
    {
        images.Add("IMG_I_GENERAL_BG", 400, 180);
        images.Add("IMG_I_GENERAL_CIRCLE_BACK", 60, 60);
        red = images.Add("IMG_I_GENERAL_CIRCLE_RED", 60, 60);
        selected = images.Add("IMG_I_GENERAL_CIRCLE_SEL", 60, 60);
        portrait = images.Add("IMG_I_GENERAL_PORT", 180, 60, 3);
        installed.host.AddFont(u"FONT_16_YELLOW", &labelFont);
        installed.host.AddFont(u"FONT_DIGIT_20", &digitFont);
        AddSolidMask("IMG_I_GENERAL_BG", 400, 40);
        AddSolidMask("IMG_I_GENERAL_CIRCLE_BACK", 16, 16);
        AddSolidMask("IMG_I_GENERAL_PORT", 8, 8);
        general = std::make_unique<Sexy::GeneralBar>("test_general", nullptr);
    }
    ~GeneralWorld()
    {
        general.reset();
        Sexy::BitMatrix::GetRegistry().Clear();
    }
    static void AddSolidMask(const char* id, int32_t width, int32_t height)
    {
        const size_t words = static_cast<size_t>(Sexy::BitMatrix::StrideWords(width) * ((height + 3) / 4));
        auto bits = std::make_shared<const Sexy::BitMatrix::Bits>(words, ~0u);
        Sexy::BitMatrix::GetRegistry()[id] = {
            yasper::ptr<Sexy::BitMatrix>(new Sexy::BitMatrix(width, height, bits, false))};
    }
    // The strings the panel draws itself.
    std::vector<RecordingGraphics::Text> Strings()
    {
        RecordingGraphics g;
        general->Draw(&g);
        return g.strings;
    }
    // How often the camera was sent to the general while the log was captured.
    static int CameraMoves(const enginetest::LogCapture& log)
    {
        const std::string text = log.text();
        int count = 0;
        for (size_t at = text.find("MoveCameraTogeneral"); at != std::string::npos;
             at = text.find("MoveCameraTogeneral", at + 1))
            ++count;
        return count;
    }

    Images images;
    Sexy::SexyFont labelFont;
    Sexy::SexyFont digitFont;
    SexyImage* red = nullptr;
    SexyImage* selected = nullptr;
    SexyImage* portrait = nullptr;
    std::unique_ptr<Sexy::GeneralBar> general;
};

// A resource panel the script has not placed yet (no size) draws nothing, not its placeholder amount at the
// screen's corner; placed, it draws its amount.
TEST(ResPanelDrawTest, APanelDrawsOnlyOnceItIsPlaced)
{
    // Counts the panel's pictures (the tests have no fonts, so its amount draws no text).
    class PanelRecorder : public RecordingGraphics {
    public:
        using RecordingGraphics::DrawImageF;
        void DrawImageF(SexyImage*, float, float) override { ++pictures; }
        int32_t pictures = 0;
    };
    HudWorld world;
    Images images(world);
    images.Add("IMG_TEST_RES", 120, 40);
    Sexy::ResSlide panel("res_food");
    panel.SetImages("IMG_TEST_RES", "IMG_TEST_RES");
    PanelRecorder before;
    panel.Draw(&before);
    EXPECT_EQ(before.pictures, 0);
    EXPECT_TRUE(before.texts.empty());
    panel.InitSlide(10, 0, Sexy::SLIDE_DOWN, 100, "quart", "out");
    PanelRecorder placed;
    panel.Draw(&placed);
    EXPECT_EQ(placed.pictures, 1);
}

// The tutorial's arrow points at the build button, from right above its middle.
TEST(GeneralBarTest, TheTutorialArrowStandsOnTheBuildButton)
{
    HudWorld world;
    Images images(world);
    images.Add("IMG_I_BUILD_BUTTON", 48, 176, 1, 4);
    images.Add("IMG_TUT_ARROW", 30, 64);
    Sexy::GeneralBar general("general_bar", nullptr);
    const Sexy::Widget& arrow = *general.GetTutorialArrow();
    const Sexy::Widget& button = *general.GetBuildButton();
    EXPECT_EQ(arrow.mY + arrow.mHeight, button.mY);
    EXPECT_EQ(arrow.mX + arrow.mWidth / 2, button.mX + button.mWidth / 2);
}

TEST(GeneralBarTest, TwoDigitLevelNumbersMoveFivePixelsLeftAlsoAfterALoad)
{
    GeneralWorld world;
    const struct {
        int32_t episode, level;
        const char* text;
        int32_t x;
    } cases[] = {{1, 9, "9", 15}, {1, 10, "10", 10}, {1, 12, "12", 10}, {2, 4, "9", 15}, {2, 6, "11", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        world.world.board->episode = c.episode;
        world.world.board->level = c.level;
        world.general->SetLevelBoard(world.world.board);
        const std::vector<RecordingGraphics::Text> strings = world.Strings();
        ASSERT_EQ(strings.size(), 2u);
        EXPECT_EQ(strings[0].font, &world.labelFont);
        EXPECT_EQ(strings[0].x, 37);
        EXPECT_EQ(strings[0].y, 135);
        EXPECT_EQ(strings[1].font, &world.digitFont);
        EXPECT_EQ(strings[1].text, c.text);
        EXPECT_EQ(strings[1].x, c.x);
        EXPECT_EQ(strings[1].y, 134);
    }

    Sexy::GeneralBar loaded("loaded_general", nullptr);
    hudtest::SaveAndLoad(*world.general, loaded);
    RecordingGraphics g;
    loaded.Draw(&g);
    ASSERT_EQ(g.strings.size(), 2u);
    EXPECT_EQ(g.strings[1].text, "11");
    EXPECT_EQ(g.strings[1].x, 10) << "the loaded number keeps its place";
}

TEST(GeneralBarTest, TheCircleAndPortraitMasksDecideTheHitAndTheHighlight)
{
    GeneralWorld world;
    Sexy::GeneralBar& general = *world.general;
    const struct {
        int32_t x, y;
        bool over, visible;
    } points[] = {
        {5, 47, true, true},      // circle only: the panel is hit below its own mask
        {15, 48, true, true},     // the circle's far corner
        {5, 50, false, false},    // just below the circle
        {16, 45, false, false},   // just right of the circle
        {5, 30, false, true},     // the panel's mask above the circle
        {10, 2, true, true},      // the portrait
        {16, 8, true, true},      // the portrait's far corner
        {5, 2, false, true},      // left of the portrait
        {100, 20, false, true},   // the panel only
        {100, 45, false, false},  // nothing
    };
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        general.MouseMove(p.x, p.y);
        EXPECT_EQ(general.IsMouseOverGeneral(), p.over);
        EXPECT_EQ(general.IsPointVisible(p.x, p.y), p.visible);
    }

    // Over the general the selection circle and the highlighted portrait are drawn; sickness keeps the
    // selection circle but shows the sick portrait on the red circle.
    const struct {
        bool sick;
        int32_t portraitCel;
        SexyImage* circle;
    } looks[] = {{false, 1, nullptr}, {true, 2, world.red}};
    for (const auto& look : looks) {
        general.SetSick(look.sick);
        general.MouseMove(5, 40);
        RecordingGraphics g;
        general.Draw(&g);
        int32_t cel = -1;
        bool selection = false, red = false;
        for (const auto& drawn : g.cels) {
            if (drawn.image == world.portrait) cel = drawn.cel;
            selection |= drawn.image == world.selected && drawn.x == 69 && drawn.y == 102;
            red |= drawn.image == world.red;
        }
        EXPECT_EQ(cel, look.portraitCel);
        EXPECT_TRUE(selection);
        EXPECT_EQ(red, look.circle == world.red);
    }
    general.MouseLeave();
    EXPECT_FALSE(general.IsMouseOverGeneral());
    general.SetSick(false);
    RecordingGraphics g;
    general.Draw(&g);
    for (const auto& drawn : g.cels) {
        EXPECT_NE(drawn.image, world.selected) << "leaving the panel drops the highlight";
        if (drawn.image == world.portrait) {
            EXPECT_EQ(drawn.cel, 0);
        }
    }
}

TEST(GeneralBarTest, OnlyASingleClickOnTheCircleMovesTheCameraToTheGeneral)
{
    GeneralWorld world;
    enginetest::LogCapture log;
    const struct {
        int32_t x, y, clickCount, moves;
    } clicks[] = {
        {5, 40, 1, 1},   {5, 40, 2, 0}, {5, 40, -2, 0},
        {5, 40, -1, 1},  {5, 40, 3, 1}, {10, 2, 1, 0},  // the portrait alone is not the circle
        {100, 20, 1, 0},
    };
    int expected = 0;
    for (const auto& c : clicks) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " x" + std::to_string(c.clickCount));
        world.general->MouseDown(c.x, c.y, c.clickCount < 0 ? -1 : 1, c.clickCount);
        expected += c.moves;
        EXPECT_EQ(GeneralWorld::CameraMoves(log), expected);
    }
}

TEST(CloudTest, ACloudFadesInStaysFadesOutAndTellsItsOwner)
{
    HudWorld world;
    world.Bind();
    Sexy::CloudWidget& cloud = *world.hud->GetTopCloud();
    world.hud->ShowTopText(100, 50, "HELLO", 500, "", 0);
    EXPECT_TRUE(cloud.IsShown());
    EXPECT_FALSE(cloud.IsPointVisible(5, 5)) << "a cloud still transparent lets the mouse through";
    cloud.MouseDown(5, 5, 0, 1);
    for (int i = 0; i < 100; ++i) cloud.Update();
    EXPECT_FLOAT_EQ(cloud.GetAlpha(), 255.0f) << "a click while fading in does not hide it";
    EXPECT_TRUE(cloud.IsPointVisible(5, 5));
    for (int i = 0; i < 49; ++i) cloud.Update();
    EXPECT_FLOAT_EQ(cloud.GetAlpha(), 255.0f) << "shown for its display time";
    for (int i = 0; i < 2; ++i) cloud.Update();
    EXPECT_LT(cloud.GetAlpha(), 255.0f);
    EXPECT_FALSE(world.hud->GetMessages().HasMsg("on_cloud_hidden", ""));
    for (int i = 0; i < 100; ++i) cloud.Update();
    EXPECT_FLOAT_EQ(cloud.GetAlpha(), 0.0f);
    EXPECT_TRUE(world.hud->GetMessages().HasMsg("on_cloud_hidden", "workers_cloud"));

    world.hud->ShowTopText(100, 50, "HELLO", 500, "", 0);
    for (int i = 0; i < 100; ++i) cloud.Update();
    cloud.MouseDown(5, 5, 0, 2);
    cloud.Update();
    EXPECT_FLOAT_EQ(cloud.GetAlpha(), 255.0f) << "a double click does nothing";
    cloud.MouseDown(5, 5, 0, 1);
    cloud.Update();
    EXPECT_LT(cloud.GetAlpha(), 255.0f) << "a click on a shown cloud fades it out";
}

TEST(CloudTest, ARightClickOnACloudLeavesBuildModeAndHidesNothingElse)
{
    // Leaving build mode shows the interface again through the level script.
    HudWorld world(std::string(hudtest::kHudScript) + R"(
class LeavingShop(Shop):
    def cancel_build_mode(self):
        log('cancel_build_mode')
MANAGERS['buildings_mgr'] = LeavingShop
def show_ui():
    log('show_ui')
)");
    world.Bind();
    Sexy::LevelBoard& board = *world.world.board;
    Sexy::CloudWidget& cloud = *world.hud->GetTutorialCloud();
    // Outside build mode a right click on a cloud does nothing; in it, a cloud that popped up under the
    // pointer takes the right click meant for the map, which leaves build mode all the same.
    const struct {
        const char* state;
        int32_t clickCount;
        const char* after;
    } cases[] = {
        {"game_default", 1, "game_default"}, {"game_build", 2, "game_build"}, {"game_build", 1, "game_default"}};
    for (const auto& c : cases) {
        board.SetGameState(c.state);
        board.states.Update(0);
        cloud.MouseDown(5, 5, 1, c.clickCount);
        board.states.Update(0);
        EXPECT_STREQ(board.GetGameState().c_str(), c.after) << c.state << " click " << c.clickCount;
    }
}

TEST(CloudTest, KindsChooseThePictureMarginAndTheGeneralsHighlight)
{
    HudWorld world;
    Images images(world);
    SexyImage* normal = images.Add("IMG_I_CLOUD", 200, 80);
    SexyImage* important = images.Add("IMG_I_CLOUD_IMPORTANT", 200, 80);
    SexyImage* blue = images.Add("IMG_I_CLOUD_BLUE", 200, 80);
    images.Add("IMG_I_CLOUD_UP", 150, 60);
    images.Add("IMG_I_CLOUD_UP_R", 150, 60);
    world.hud->GetTutorialCloud()->SetImages(normal, important);
    Sexy::CloudWidget blueCloud("test_cloud");  // made now, so it finds the blue picture
    blueCloud.wideMargin = true;
    blueCloud.SetImages(normal, important);
    blueCloud.SetSpeaksForGeneral(world.hud->GetGeneralBar());
    Sexy::GeneralBar& general = *world.hud->GetGeneralBar();

    world.hud->ShowTutorialText(10, 400, "HELLO", 1000, "", 1);
    Sexy::CloudWidget& tutorial = *world.hud->GetTutorialCloud();
    EXPECT_EQ(tutorial.textBox.background, important);
    EXPECT_EQ(tutorial.textBox.textOffsetX, 21);
    EXPECT_TRUE(general.IsScriptHighlighted()) << "the general speaks";
    EXPECT_EQ(tutorial.mY + tutorial.mHeight, 400) << "the general's cloud stands above its point";
    tutorial.ShowFade(false, 1000);
    EXPECT_FALSE(general.IsScriptHighlighted());

    world.hud->ShowTopText(10, 40, "HELLO", 1000, "", 1);
    EXPECT_EQ(world.hud->GetTopCloud()->textBox.textOffsetX, 0) << "no wide margin on the workers' cloud";
    EXPECT_EQ(world.hud->GetTopCloud()->mY, 40);

    blueCloud.SetKind(2, 0, 0, 1000, false, u"a\\nb");
    blueCloud.ShowFade(true, 1000);
    EXPECT_TRUE(blueCloud.IsBlue());
    EXPECT_EQ(blueCloud.textBox.background, blue);
    EXPECT_FALSE(general.IsScriptHighlighted()) << "a blue cloud leaves the portrait alone";
    const std::string text = Narrow(blueCloud.GetText());
    EXPECT_EQ(text.substr(text.size() - 3), "a\nb");
    EXPECT_EQ(blueCloud.textBox.minWidth, 200) << "as wide as the normal picture's cel whatever the kind";
}

TEST(CloudTest, CloudsOfAnItemPointTheirTailAtItAndStayBesideItWhileTheCameraScrolls)
{
    HudWorld world(kMenuScript);  // its items have scripts
    world.Bind();
    world.Join();
    Sexy::LevelBoard& board = *world.world.board;
    board.camera->SetWorldSize(4000.0f, 4000.0f);
    board.camera->position = Sexy::TPoint<float>(100.0f, 50.0f);
    yasper::ptr<Sexy::DifferentItem> chest = world.world.Make<Sexy::DifferentItem>("different", "chest", 0, 6, 6);
    board.CreateBuilding(yasper::ptr<Sexy::CoreItem>(chest), true);
    chest->x = 400.0f;
    chest->y = 300.0f;
    Sexy::CloudWidget& cloud = *world.hud->GetChestCloud();
    Sexy::CloudWidget& top = *world.hud->GetTopCloud();
    // The chest stands at (300, 250) on the screen. Without pictures the clouds are 0 x 0 and their tips
    // stand on their tails' bases: the blue cloud (kind 2) stands above the point, 6 pixels away; the
    // workers' cloud (kind 0, its tail pointing up) below it.
    world.hud->ShowChestText(330, 280, "HELLO", 3000, chest->uid, 2);
    world.hud->ShowTopText(700, 260, "HELLO", 3000, chest->uid, 0);
    EXPECT_EQ(Sexy::TPoint<int32_t>(cloud.mX, cloud.mY), Sexy::TPoint<int32_t>(300, 244));
    EXPECT_EQ(Sexy::TPoint<int32_t>(top.mX, top.mY), Sexy::TPoint<int32_t>(300, 256));

    struct Step {
        float cameraX, cameraY;
        int32_t cloudX, cloudY;
    };
    // The camera's fractions are rounded from the placing, never added up step by step.
    const Step steps[] = {
        {160.0f, 20.0f, 240, 274}, {160.4f, 20.4f, 240, 274}, {160.8f, 20.8f, 239, 273}, {100.0f, 50.0f, 300, 244}};
    for (const Step& step : steps) {
        board.camera->position = Sexy::TPoint<float>(step.cameraX, step.cameraY);
        world.Ticks(1);
        EXPECT_EQ(Sexy::TPoint<int32_t>(cloud.mX, cloud.mY), Sexy::TPoint<int32_t>(step.cloudX, step.cloudY))
            << "camera at " << step.cameraX << ", " << step.cameraY;
        EXPECT_EQ(Sexy::TPoint<int32_t>(top.mX, top.mY), Sexy::TPoint<int32_t>(step.cloudX, step.cloudY + 12))
            << "the workers' cloud goes with the item too";
    }

    // Fading out, the cloud still goes with its chest; faded out, it stands still.
    cloud.ShowFade(false, 1000);
    board.camera->position = Sexy::TPoint<float>(110.0f, 50.0f);
    world.Ticks(1);
    EXPECT_EQ(cloud.mX, 290);
    world.Ticks(150);
    board.camera->position = Sexy::TPoint<float>(100.0f, 50.0f);
    world.Ticks(1);
    EXPECT_EQ(cloud.mX, 290);

    // A chest text without an item stands where it was put and then goes with the map, its tail on the
    // same ground (it stood still on the screen, its tail at nothing); so does one whose item is gone.
    world.hud->ShowChestText(330, 280, "HELLO", 3000, "", 2);
    EXPECT_EQ(Sexy::TPoint<int32_t>(cloud.mX, cloud.mY), Sexy::TPoint<int32_t>(330, 280));
    board.camera->position = Sexy::TPoint<float>(200.0f, 100.0f);
    world.Ticks(1);
    EXPECT_EQ(Sexy::TPoint<int32_t>(cloud.mX, cloud.mY), Sexy::TPoint<int32_t>(230, 230)) << "no item";
    board.camera->position = Sexy::TPoint<float>(100.0f, 50.0f);
    world.hud->ShowChestText(330, 280, "HELLO", 3000, chest->uid, 2);
    board.RemoveItemFromArray(yasper::ptr<Sexy::CoreItem>(chest));
    world.Ticks(1);
    board.camera->position = Sexy::TPoint<float>(200.0f, 100.0f);
    world.Ticks(1);
    EXPECT_EQ(Sexy::TPoint<int32_t>(cloud.mX, cloud.mY), Sexy::TPoint<int32_t>(200, 194)) << "its item gone";

    // Its ground scrolled toward the screen's edge: the cloud stops whole at the edge (its text ran half off
    // the screen), and comes back over its ground as the view comes back.
    world.hud->Resize(0, 0, 1024, 768);
    board.camera->position = Sexy::TPoint<float>(-700.0f, 100.0f);
    world.Ticks(1);
    EXPECT_EQ(Sexy::TPoint<int32_t>(cloud.mX, cloud.mY), Sexy::TPoint<int32_t>(1016, 194)) << "at the edge";
    board.camera->position = Sexy::TPoint<float>(200.0f, 100.0f);
    world.Ticks(1);
    EXPECT_EQ(Sexy::TPoint<int32_t>(cloud.mX, cloud.mY), Sexy::TPoint<int32_t>(200, 194)) << "back";
}

// A cloud the script puts at a corner of the screen (the lantern's, in the cave) does not cover a panel:
// it stood over the log's panel at the right edge. It moves the least that clears the panel, and stays whole
// on the screen.
TEST(CloudTest, ACloudOfNoItemStandsClearOfThePanels)
{
    HudWorld world(kMenuScript);
    world.Bind();
    world.hud->Resize(0, 0, 1024, 768);
    const Sexy::CompetitorSlide& rival = hudtest::ShownRivalPanel(world);
    const Sexy::TRect<int32_t> panel(rival.mX, rival.mY, 300, 200);
    Images images(world);
    SexyImage* picture = images.Add("TEST_CLOUD", 200, 120);
    for (Sexy::CloudWidget* cloud : {world.hud->GetTopCloud(), world.hud->GetChestCloud()}) {
        cloud->SetImages(picture, picture);
        SCOPED_TRACE(cloud->mName);
        for (const Sexy::TPoint<int32_t> at :
             {Sexy::TPoint<int32_t>(panel.x + 20, panel.y + 20), Sexy::TPoint<int32_t>(panel.x - 150, panel.y + 100)}) {
            if (cloud == world.hud->GetTopCloud())
                world.hud->ShowTopText(at.x, at.y, "HELLO", 3000, "", 0);
            else
                world.hud->ShowChestText(at.x, at.y, "HELLO", 3000, "", 2);
            const Sexy::TRect<int32_t> box(cloud->mX, cloud->mY, cloud->mWidth, cloud->mHeight);
            ASSERT_EQ(box.width, 200);
            EXPECT_FALSE(box.Intersects(panel)) << box.x << "," << box.y << " over the panel";
            EXPECT_TRUE(box.x >= 8 && box.y >= 8 && box.x + box.width <= 1016 && box.y + box.height <= 760)
                << box.x << "," << box.y << " off the screen";
        }
    }
}

// The tutorial's cloud of an item stands beside it; scrolled off the screen, the item has the cloud at the
// screen's edge toward it, its tail at the edge's point nearest the item, and the cloud goes with the item
// back into view (it used to go back to its corner and point beside nothing).
TEST(CloudTest, TheTutorialsCloudOfAnItemOffTheScreenStandsAtTheEdgeTowardIt)
{
    HudWorld world(kMenuScript);  // its items have scripts
    world.Bind();
    world.Join();
    world.hud->Resize(0, 0, 1024, 768);
    Sexy::LevelBoard& board = *world.world.board;
    board.camera->SetWorldSize(8000.0f, 8000.0f);
    board.camera->position = Sexy::TPoint<float>(100.0f, 50.0f);
    yasper::ptr<Sexy::DifferentItem> bridge = world.world.Make<Sexy::DifferentItem>("different", "bridge", 0, 6, 6);
    board.CreateBuilding(yasper::ptr<Sexy::CoreItem>(bridge), true);
    bridge->x = 400.0f;
    bridge->y = 300.0f;
    Sexy::CloudWidget& cloud = *world.hud->GetTutorialCloud();
    // Without pictures the cloud is 0 x 0, its tail's tip on its corner, 6 pixels below it; it keeps 8
    // pixels from the screen's edges.
    world.hud->ShowTutorialText(700, 260, "HELLO", 3000, bridge->uid, 1);
    struct Step {
        float cameraX, cameraY;
        int32_t cloudX, cloudY;
        const char* where;
    };
    const Step steps[] = {
        {100.0f, 50.0f, 300, 244, "in view: above it"},
        {1000.0f, 50.0f, 8, 244, "off the left edge"},
        {-2000.0f, 50.0f, 1016, 244, "off the right edge"},
        {100.0f, 2000.0f, 300, 8, "above the top edge"},
        {100.0f, -1000.0f, 300, 754, "below the bottom edge"},
        {120.0f, 60.0f, 280, 234, "back in view: beside it again"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.where);
        board.camera->position = Sexy::TPoint<float>(step.cameraX, step.cameraY);
        world.Ticks(1);
        EXPECT_EQ(Sexy::TPoint<int32_t>(cloud.mX, cloud.mY), Sexy::TPoint<int32_t>(step.cloudX, step.cloudY));
    }
}

// A cloud aimed at a point under a panel, with no room beside that panel (the foreman's cloud of a place in
// the screen's corner under the top row and the left column), stands whole on the screen and clear of the
// panels in view: it stayed half under the panel, its first line cut by the screen's top edge.
TEST(CloudTest, ACloudWithNoRoomBesideAPanelStandsWholeAndClearOfIt)
{
    HudWorld world(kMenuScript);
    world.Bind();
    world.hud->Resize(0, 0, 1024, 768);
    const Sexy::CompetitorSlide& rival = hudtest::ShownRivalPanel(world);
    const Sexy::TRect<int32_t> panel(rival.mX, rival.mY, 300, 200);
    Images images(world);
    SexyImage* picture = images.Add("TEST_CLOUD", 200, 120);
    Sexy::CloudWidget& cloud = *world.hud->GetTutorialCloud();
    cloud.SetImages(picture, picture);
    Sexy::LevelBoard& board = *world.world.board;
    board.camera->SetWorldSize(8000.0f, 8000.0f);
    yasper::ptr<Sexy::DifferentItem> bridge = world.world.Make<Sexy::DifferentItem>("different", "bridge", 0, 6, 6);
    board.CreateBuilding(yasper::ptr<Sexy::CoreItem>(bridge), true);
    bridge->x = 400.0f;
    bridge->y = 300.0f;
    // The bridge at (900, 100) on the screen, under the rival's panel near its right end; then at the
    // screen's top right corner.
    for (const Sexy::TPoint<float> camera :
         {Sexy::TPoint<float>(-500.0f, 200.0f), Sexy::TPoint<float>(-700.0f, 300.0f)}) {
        SCOPED_TRACE(std::to_string(400.0f - camera.x) + "," + std::to_string(300.0f - camera.y));
        board.camera->position = camera;
        world.hud->ShowTutorialText(700, 260, "HELLO", 3000, bridge->uid, 1);
        world.Ticks(1);
        const Sexy::TRect<int32_t> box(cloud.mX, cloud.mY, cloud.mWidth, cloud.mHeight);
        ASSERT_EQ(box.width, 200);
        EXPECT_FALSE(box.Intersects(panel)) << box.x << "," << box.y << " under the panel";
        EXPECT_TRUE(box.x >= 8 && box.y >= 8 && box.x + box.width <= 1016 && box.y + box.height <= 760)
            << box.x << "," << box.y << " " << box.width << "x" << box.height << " off the screen";
    }
}

// A tutorial step done in the shop speaks of the shop's button: its cloud stands above the general's
// panel, over the button (the panel's arrow between them points on at it), not beside some map item.
TEST(CloudTest, TheCloudOfTheShopsButtonStandsAboveThePanelOverTheButton)
{
    HudWorld world(kMenuScript);
    world.Bind();
    world.Join();
    world.hud->Resize(0, 0, 1024, 768);
    Images images(world);
    SexyImage* picture = images.Add("TEST_CLOUD", 200, 120);
    Sexy::CloudWidget& cloud = *world.hud->GetTutorialCloud();
    cloud.SetImages(picture, picture);
    Sexy::GeneralBar& bar = *world.hud->GetGeneralBar();
    bar.InitSlide(0, 592, Sexy::SLIDE_UP, 100, "quart", "out");
    bar.SetHasContent(true);
    bar.SendEvent("show_event");
    world.Ticks(100);
    ASSERT_EQ(bar.mY, 592);
    world.hud->ShowBuildButton(false, true);
    world.hud->ShowTutorialText(700, 260, "HELLO", 3000, "idBuildings", 1);
    world.Ticks(1);
    const Sexy::Widget* button = bar.GetBuildButton();
    const int32_t middle = bar.mX + button->mX + button->mWidth / 2;
    EXPECT_LE(cloud.mY + cloud.mHeight, bar.mY) << "above the panel";
    EXPECT_GE(cloud.mY + cloud.mHeight, bar.mY - 10) << "just above it";
    EXPECT_TRUE(cloud.mX < middle && middle < cloud.mX + cloud.mWidth) << cloud.mX << " over the button at " << middle;
}

// Where a cloud's tail points is the picture's own geometry, given with it: the tail's base along the
// width ("tail_at", percent) and the tip's lean from it ("tip_lean", pixels). A cloud aimed at a point puts
// the tip of the picture it shows there, 6 pixels off; a picture whose base lies outside its width is
// logged and gets the fallback (its tip on a base three tenths along).
TEST(CloudTest, TheTailsTipStandsWhereItsPictureSaysItIs)
{
    HudWorld world;
    Images images(world);
    std::map<std::string, std::string>& attributes = world.installed.host.imageAttributes;
    struct Case {
        const char* picture;
        int32_t width;
        const char* tailAt;
        const char* tipLean;
        bool tailUp;
        int32_t x;
        bool warned;
    };
    const Case cases[] = {
        {"CLOUD_DOWN", 200, "30", "-14", false, 500 - 46, false},
        {"CLOUD_UP_RIGHT", 200, "75", "12", true, 500 - 162, false},
        {"CLOUD_WIDE", 460, "50", "0", false, 500 - 230, false},
        {"CLOUD_BASE_OUTSIDE", 200, "140", "3", true, 500 - 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string id = c.picture;
        attributes[id + " tail_share"] = "5";
        attributes[id + " body_edge"] = "4";
        attributes[id + " tail_at"] = c.tailAt;
        attributes[id + " tip_lean"] = c.tipLean;
        SexyImage* picture = images.Add(c.picture, c.width, 80);
        enginetest::LogCapture log;
        const Sexy::CloudShape shape = Sexy::CloudShapeOf(c.picture);
        EXPECT_EQ(log.text().find("the picture " + id + " gives a shape") != std::string::npos, c.warned);
        Sexy::CloudWidget cloud("test_cloud");
        cloud.tailUp = c.tailUp;
        cloud.SetImages(picture, picture);
        cloud.SetShapes(shape, shape);
        cloud.SetKind(0, 0, 0, 1000, false, u"a");
        cloud.PointTailAt(Sexy::TPoint<float>(500.0f, 300.0f), Sexy::TRect<int32_t>(0, 0, 1024, 768));
        EXPECT_EQ(cloud.mWidth, c.width);
        EXPECT_EQ(cloud.mX, c.x);
        EXPECT_EQ(cloud.mY, c.tailUp ? 306 : 294 - cloud.mHeight) << "6 pixels below or above the point";
    }
}

namespace {

// The language: every id is its own text, except the colour prefix of the clouds, which is empty.
class CloudLanguage : public Sexy::IBridgeHost {
public:
    KSysLock* GetAppLock() override { return nullptr; }
    void ShowFatalError(const std::string&) override { ADD_FAILURE() << "no fatal error expected"; }
    std::u16string GetGlobalString(const std::string& id) override
    {
        return id == "COLOR_CLOUD_TEXT" ? std::u16string() : std::u16string(id.begin(), id.end());
    }
    std::u16string GetCurrentUserName() override { return u"TESTER"; }
};

// The interface's clouds with a bitmap font over the recording render back end ("A" advances 8, "B" 10,
// the others 6) and a language.
class CloudFontTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        font = std::make_unique<Sexy::SexyFont>(u"CLOUDFONT",
                                                Sexy::StringToWString(widgets_test::WriteBitmapFont(folder)));
        previousLanguage = Sexy::SetBridgeHost(&language);
    }
    void TearDown() override
    {
        Sexy::SetBridgeHost(previousLanguage);
        font.reset();
        FakeRenderTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder = "cloudfont-" + std::to_string(getpid());
    std::unique_ptr<Sexy::SexyFont> font;
    CloudLanguage language;
    Sexy::IBridgeHost* previousLanguage = nullptr;
};

// A level's interface whose clouds write in the font given, the general's cloud and the chest's with pictures
// 144 pixels wide.
struct GeneralAndChestClouds {
    explicit GeneralAndChestClouds(Sexy::SexyFont* font)
        : images(world), tutorial(*world.hud->GetTutorialCloud()), chest(*world.hud->GetChestCloud())
    {
        world.installed.host.AddFont(u"FONT_16", font);
        SexyImage* normal = images.Add("IMG_I_CLOUD", 144, 80);
        SexyImage* chestImage = images.Add("IMG_I_CLOUD_UP_CHEST", 144, 60);
        tutorial.SetImages(normal, normal);
        chest.SetImages(chestImage, chestImage);
    }
    // Shows the text (or text identifier) in the cloud, the general's or the chest's, pointing at (10, 400).
    void Show(Sexy::CloudWidget* cloud, const char* text, int32_t kind)
    {
        if (cloud == &tutorial)
            world.hud->ShowTutorialText(10, 400, text, 1000, "", kind);
        else
            world.hud->ShowChestText(10, 400, text, 1000, "", kind);
    }
    // The general's cloud stands with its foot on the point, the chest's hangs with its top from it.
    void ExpectAtThePoint(const Sexy::CloudWidget* cloud, const char* what) const
    {
        if (cloud == &tutorial)
            EXPECT_EQ(cloud->mY + cloud->mHeight, 400) << "the general's cloud " << what;
        else
            EXPECT_EQ(cloud->mY, 400) << "the chest's cloud " << what;
    }

    HudWorld world;
    Images images;
    Sexy::CloudWidget& tutorial;
    Sexy::CloudWidget& chest;
};

}  // namespace

// A modal box (the pause menu, the exit question) dims what lies below it alike: a speech bubble below it
// is not drawn while it is up (it stood out bright and pink among the dimmed map), and is again after.
TEST_F(CloudFontTest, NoBubbleIsDrawnBelowAModalBox)
{
    HudWorld world;
    world.Bind();
    world.Join();
    Images images(world);
    world.installed.host.AddFont(u"FONT_16", font.get());
    SexyImage* picture = images.Add("TEST_CLOUD", 200, 120);
    Sexy::CloudWidget& cloud = *world.hud->GetTopCloud();
    cloud.SetImages(picture, picture);
    world.hud->ShowTopText(100, 50, "HELLO", 3000, "", 0);
    for (int i = 0; i < 100; ++i) cloud.Update();
    const auto drawn = [&cloud] {
        RecordingGraphics g;
        cloud.Draw(&g);
        return g.cels.size() + g.texts.size() + g.strings.size();
    };
    ASSERT_GT(drawn(), 0u);
    Sexy::Widget modal;
    world.manager.AddWidget(&modal);
    world.manager.AddBaseModal(&modal, world.manager.mDefaultModalModifier);
    EXPECT_EQ(drawn(), 0u) << "drawn below the modal box";
    world.manager.RemoveBaseModal(&modal);
    EXPECT_GT(drawn(), 0u);
    world.manager.RemoveWidget(&modal);
}

TEST_F(CloudFontTest, ALongTextWrapsInsideItsCloudWhichGrowsDownOrUp)
{
    GeneralAndChestClouds clouds(font.get());
    Sexy::CloudWidget& tutorial = clouds.tutorial;
    Sexy::CloudWidget& chest = clouds.chest;

    struct Case {
        Sexy::CloudWidget* cloud;
        int32_t kind;
        const char* text;
        int32_t lines;
    };
    // The tutorial cloud's important kind shifts its text 21 right, so it wraps 42 narrower: 144 less the
    // paddings (44) and the margin leaves 58 (two words of "AB"), or 100 without it (four words).
    const Case cases[] = {
        {&tutorial, 0, "AB", 1},
        {&tutorial, 0, "AB AB AB AB", 1},
        {&tutorial, 0, "AB AB AB AB AB", 2},
        {&tutorial, 1, "AB AB AB AB AB", 3},
        {&tutorial, 1, "AB AB\nAB", 2},
        {&chest, 2, "AB AB AB AB AB AB AB AB AB", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " of kind " + std::to_string(c.kind));
        // The same number of lines, broken by hand.
        Sexy::Tooltip reference;
        reference.font = font.get();
        std::u16string lines = u"AB";
        for (int32_t n = 1; n < c.lines; ++n) lines += u"\nAB";
        reference.SetText(lines);
        clouds.Show(c.cloud, c.text, c.kind);
        const Sexy::Tooltip& box = c.cloud->textBox;
        EXPECT_EQ(c.cloud->mWidth, 144) << "as wide as the picture's cel";
        const int32_t left = (box.boxWidth - box.textWidth) / 2 + box.textOffsetX;
        EXPECT_GE(left, box.horizontalPadding) << "the text starts inside the cloud";
        EXPECT_LE(left + box.textWidth, box.boxWidth - box.horizontalPadding) << "and ends inside it";
        EXPECT_EQ(box.textHeight, reference.textHeight);
        EXPECT_EQ(c.cloud->mHeight, box.boxHeight);
        EXPECT_GE(box.boxHeight - box.faceTop - box.faceBottom, box.textHeight + 2 * box.verticalPadding)
            << "the cloud's body, without its tail, holds every line";
        // The chest's own picture points its tail up; the blue one of kind 2, as the general's, down.
        const bool tailUp = c.cloud == &chest && c.kind <= 1;
        EXPECT_GE(tailUp ? box.faceTop : box.faceBottom, box.boxHeight / 5)
            << "the tail's fifth of the picture is left to the tail";
        clouds.ExpectAtThePoint(c.cloud, "grows from its point");
    }
}

// A word longer than the cloud's line is not cut in two: the cloud widens to hold it (a Russian word lost
// its last letter to the next line).
TEST_F(CloudFontTest, AWordLongerThanTheCloudsLineWidensTheCloud)
{
    HudWorld world;
    Images images(world);
    world.installed.host.AddFont(u"FONT_16", font.get());
    SexyImage* normal = images.Add("IMG_I_CLOUD", 144, 80);
    Sexy::CloudWidget& tutorial = *world.hud->GetTutorialCloud();
    tutorial.SetImages(normal, normal);
    // 144 less the paddings leaves 100 for a line; the long word is 16 letters of 8 and 10, 144 wide.
    world.hud->ShowTutorialText(10, 400, "AB ABABABABABABABAB AB", 1000, "", 0);
    const Sexy::Tooltip& box = tutorial.textBox;
    Sexy::Tooltip reference;
    reference.font = font.get();
    reference.SetText(u"AB\nABABABABABABABAB\nAB");
    EXPECT_EQ(box.textHeight, reference.textHeight) << "three lines, the long word whole on one";
    EXPECT_EQ(tutorial.mWidth, 144 + 2 * box.horizontalPadding);
    const int32_t left = (box.boxWidth - box.textWidth) / 2 + box.textOffsetX;
    EXPECT_GE(left, box.horizontalPadding);
    EXPECT_LE(left + box.textWidth, box.boxWidth - box.horizontalPadding);
}

// A cloud that speaks of an item keeps 8 pixels off the screen's edges, and out from under a panel that
// shows (the chest's cloud ran under the rival's panel at the right, cut by it).
TEST_F(CloudFontTest, ACloudOfAnItemKeepsOffTheScreensEdgesAndOutFromUnderThePanels)
{
    HudWorld world(kMenuScript);  // its items have scripts
    world.Bind();
    world.Join();
    Images images(world);
    world.installed.host.AddFont(u"FONT_16", font.get());
    SexyImage* picture = images.Add("IMG_I_CLOUD_UP_CHEST", 120, 60);
    Sexy::CloudWidget& cloud = *world.hud->GetChestCloud();
    cloud.SetImages(picture, picture);
    Sexy::LevelBoard& board = *world.world.board;
    board.camera->SetWorldSize(4000.0f, 4000.0f);
    board.camera->position = Sexy::TPoint<float>(0.0f, 0.0f);
    yasper::ptr<Sexy::DifferentItem> chest = world.world.Make<Sexy::DifferentItem>("different", "chest", 0, 6, 6);
    board.CreateBuilding(yasper::ptr<Sexy::CoreItem>(chest), true);
    const auto overlaps = [](const Sexy::Widget& a, const Sexy::Widget& b) {
        return a.mX < b.mX + b.mWidth && b.mX < a.mX + a.mWidth && a.mY < b.mY + b.mHeight && b.mY < a.mY + a.mHeight;
    };

    // At the screen's right edge.
    chest->x = 1020.0f;
    chest->y = 300.0f;
    world.hud->ShowChestText(330, 280, "AB", 3000, chest->uid, 2);
    ASSERT_EQ(cloud.mWidth, 120);
    EXPECT_EQ(cloud.mX + cloud.mWidth, 1024 - 8);

    // Beside the rival's panel, which shows at the right: the cloud stands left of it.
    Sexy::SlideWidget* panel = world.hud->GetCompetitorSlide();
    panel->InitSlide(724, 44, Sexy::SLIDE_DOWN, 100, "quart", "out");
    panel->Move(724, 44);
    panel->Resize(724, 44, 300, 204);
    panel->mVisible = true;
    chest->x = 800.0f;
    chest->y = 260.0f;
    world.hud->ShowChestText(330, 280, "AB", 3000, chest->uid, 2);
    EXPECT_FALSE(overlaps(cloud, *panel)) << "the cloud at " << cloud.mX << ", " << cloud.mY;
    EXPECT_EQ(cloud.mX + cloud.mWidth, 724 - 8);
    // Hidden, the panel leaves the cloud its place by the chest.
    panel->mVisible = false;
    world.hud->ShowChestText(330, 280, "AB", 3000, chest->uid, 2);
    EXPECT_TRUE(overlaps(cloud, *panel));
}

// A cloud of no item stands where the script put it, but whole on the screen: the script's corner was
// chosen for a narrower cloud (a wider one ran off the right edge there).
TEST_F(CloudFontTest, ACloudOfNoItemStaysWholeOnTheScreen)
{
    HudWorld world;
    Images images(world);
    world.installed.host.AddFont(u"FONT_16", font.get());
    SexyImage* down = images.Add("IMG_I_CLOUD", 360, 90);
    SexyImage* up = images.Add("IMG_I_CLOUD_UP", 360, 90);
    Sexy::CloudWidget& tutorial = *world.hud->GetTutorialCloud();
    Sexy::CloudWidget& top = *world.hud->GetTopCloud();
    tutorial.SetImages(down, down);
    top.SetImages(up, up);

    world.hud->ShowTopText(700, 260, "AB", 3000, "", 0);
    EXPECT_EQ(top.mX + top.mWidth, 1024 - 8);
    EXPECT_EQ(top.mY, 260) << "only moved in from the edge it crossed";
    world.hud->ShowTopText(300, 760, "AB", 3000, "", 0);
    EXPECT_EQ(top.mX, 300);
    EXPECT_EQ(top.mY + top.mHeight, 768 - 8);
    world.hud->ShowTutorialText(700, 250, "AB", 3000, "", 0);
    EXPECT_EQ(tutorial.mX + tutorial.mWidth, 1024 - 8);
    EXPECT_EQ(tutorial.mY + tutorial.mHeight, 250);
}

TEST(HudSaveTest, TheNewPanelsComeBackFromASave)
{
    HudWorld world;
    world.world.board->level = 4;
    world.Bind();
    world.Join();
    Sexy::MainWidget& saved = *world.hud;
    saved.GetGeneralBar()->SetSick(true);
    saved.ShowBuildButton(false, true);
    saved.GetInventory()->InitSlide(700, 500, Sexy::SLIDE_UP, 300, "quart", "out");
    saved.GetNewsBar()->InitSlide(10, 10, Sexy::SLIDE_DOWN, 300, "quart", "out");
    Sexy::UserStat::Instance()->unreadLetters = 2;
    world.Ticks(50);
    saved.GetGeneralBar()->SetBuildEnabled(false);

    Sexy::MainWidget loaded;
    hudtest::SaveAndLoad(saved, loaded);
    Sexy::GeneralBar& general = *loaded.GetGeneralBar();
    EXPECT_TRUE(general.IsSick());
    EXPECT_FALSE(general.IsBuildEnabled());
    EXPECT_EQ(general.GetLevelNumber(), 4);
    EXPECT_TRUE(general.GetTutorialArrow()->mVisible);
    EXPECT_EQ(loaded.GetNewsBar()->GetState(), saved.GetNewsBar()->GetState());
    EXPECT_TRUE(loaded.GetNewsBar()->GetReshowOnLoad());
    EXPECT_EQ(loaded.GetInventory()->GetShownX(), 700);
    EXPECT_EQ(loaded.GetInventory()->mX, saved.GetInventory()->mX);
}

}  // namespace

// The level's hint stays long enough to read its text (a long one longer than the script asked), and it
// does not stand over a cloud that shows: it moves to the nearest place clear of it; with no cloud there it
// stands where the script put it.
TEST_F(CloudFontTest, TheHelpBubbleStaysToBeReadAndStandsClearOfTheCloudsThatShow)
{
    HudWorld world;
    world.hud->Resize(0, 0, 1024, 768);
    Images images(world);
    world.installed.host.AddFont(u"FONT_16", font.get());
    SexyImage* cloudImage = images.Add("IMG_I_CLOUD", 144, 80);
    Sexy::CloudWidget& tutorial = *world.hud->GetTutorialCloud();
    tutorial.SetImages(cloudImage, cloudImage);
    Sexy::HelpWidget& help = *world.hud->GetHelpCloud();
    help.SetImage(images.Add("IMG_I_HELP_CLOUD", 300, 120));
    const std::string longText(120, 'A');

    world.hud->ShowHelpText(600, 100, "AB", 9000, 0);
    EXPECT_EQ(help.mX, 600);
    EXPECT_EQ(help.mY, 100);
    EXPECT_EQ(help.GetDisplayTime(), 9000) << "a short text keeps the script's time";
    world.hud->ShowHelpText(600, 100, longText, 9000, 0);
    EXPECT_EQ(help.GetDisplayTime(), 2000 + 70 * 120) << "a long text stays as long as it takes to read";
    world.hud->ShowHelpText(600, 100, std::vector<std::string>{"AB", longText}, 9000, 0);
    EXPECT_EQ(help.GetDisplayTime(), 2000 + 70 * 122) << "the advice of several tasks is read whole";

    world.hud->ShowTutorialText(100, 400, "HELLO", 100000, "", 0);
    const Sexy::TRect<int32_t> cloud(tutorial.mX, tutorial.mY, tutorial.mWidth, tutorial.mHeight);
    world.hud->ShowHelpText(50, 250, "AB", 9000, 0);
    const Sexy::TRect<int32_t> bubble(help.mX, help.mY, help.mWidth, help.mHeight);
    EXPECT_FALSE(bubble.Intersects(cloud))
        << "the bubble at " << help.mX << "," << help.mY << " covers the cloud at " << cloud.x << "," << cloud.y;
    EXPECT_TRUE(Sexy::TRect<int32_t>(0, 0, 1024, 768).Contains(help.mX, help.mY));

    tutorial.ShowFade(false, 1000);
    for (int i = 0; i < 110; ++i) tutorial.Update();
    world.hud->ShowHelpText(50, 250, "AB", 9000, 0);
    EXPECT_EQ(help.mX, 50) << "a cloud gone is not in the way";
    EXPECT_EQ(help.mY, 250);
}

// Escape closes the level's hint before the pause menu opens: the hint is gone from the screen at once,
// drawn no more before the next step (a paused level takes none), whether it was still fading in or
// wholly shown; one fading out no longer counts as shown.
TEST_F(CloudFontTest, TheHelpBubbleHiddenForEscapeIsGoneAtOnce)
{
    HudWorld world;
    world.hud->Resize(0, 0, 1024, 768);
    Images images(world);
    world.installed.host.AddFont(u"FONT_16", font.get());
    Sexy::HelpWidget& help = *world.hud->GetHelpCloud();
    help.SetImage(images.Add("IMG_I_HELP_CLOUD", 300, 120));
    EXPECT_FALSE(world.hud->IsHelpBubbleShown());
    for (int32_t fadeSteps : {10, 200}) {
        world.hud->ShowHelpText(600, 100, "AB", 9000, 0);
        for (int32_t i = 0; i < fadeSteps; ++i) help.StepFade(10);
        ASSERT_TRUE(world.hud->IsHelpBubbleShown()) << fadeSteps << " steps in";
        world.hud->HideHelpBubble();
        EXPECT_FALSE(world.hud->IsHelpBubbleShown()) << fadeSteps << " steps in";
        EXPECT_EQ(help.GetAlpha(), 0.0f) << "drawn on under the pause menu, " << fadeSteps << " steps in";
        help.StepFade(10);
        EXPECT_FALSE(help.IsShown());
    }
    world.hud->ShowHelpText(600, 100, "AB", 9000, 0);
    for (int32_t i = 0; i < 200; ++i) help.StepFade(10);
    help.ShowFade(false, 1000);
    help.StepFade(10);
    EXPECT_FALSE(world.hud->IsHelpBubbleShown()) << "fading out after a click";
}

namespace {

// A second language: "HELLO" is five words there, which wrap over more lines of the cloud.
class CloudSecondLanguage : public CloudLanguage {
public:
    std::u16string GetGlobalString(const std::string& id) override
    {
        return id == "HELLO" ? u"AB AB AB AB AB" : CloudLanguage::GetGlobalString(id);
    }
};

}  // namespace

// A language switch gives a cloud that shows a language text (or a rich-text code of them) that text in
// the new language, its tail where it was (the general's cloud keeps its foot, the chest's its top); a
// cloud given a text as it is keeps it.
TEST_F(CloudFontTest, ACloudsTextFollowsALanguageSwitch)
{
    GeneralAndChestClouds clouds(font.get());
    Sexy::CloudWidget& tutorial = clouds.tutorial;
    Sexy::CloudWidget& chest = clouds.chest;
    CloudSecondLanguage second;
    const struct {
        Sexy::CloudWidget* cloud;
        const char* textId;
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {&tutorial, "HELLO", u"HELLO", u"AB AB AB AB AB"},
        {&tutorial, "#text#HELLO#space#digit#5", u"HELLO 5", u"AB AB AB AB AB 5"},
        {&chest, "HELLO", u"HELLO", u"AB AB AB AB AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textId);
        Sexy::SetBridgeHost(&language);
        clouds.Show(c.cloud, c.textId, 0);
        EXPECT_EQ(c.cloud->GetText(), c.before);
        const int32_t height = c.cloud->mHeight;
        Sexy::SetBridgeHost(&second);
        c.cloud->LanguageReloaded();
        EXPECT_EQ(c.cloud->GetText(), c.after);
        EXPECT_GT(c.cloud->mHeight, height) << "laid out again: more lines";
        EXPECT_EQ(c.cloud->mHeight, c.cloud->textBox.boxHeight);
        clouds.ExpectAtThePoint(c.cloud, "keeps its place");
    }
    Sexy::SetBridgeHost(&language);
    tutorial.SetKind(0, 10, 400, 1000, true, u"HELLO");
    Sexy::SetBridgeHost(&second);
    tutorial.LanguageReloaded();
    EXPECT_EQ(tutorial.GetText(), u"HELLO") << "a text given as it is stays";
    Sexy::SetBridgeHost(&language);
}
