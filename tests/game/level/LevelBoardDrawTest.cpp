// The level board's draw: the layer order in both states with clouds, sun rays, night and tooltip, the
// build preview's colours and the farm fields, which units are on screen, the script overlay's labels,
// and what is drawn without a camera, map or cluster. Drawn through a drawing context over the recording
// render fakes, into which the board's parts leave marks.
#include "../../framework/widgets/WidgetsTestSupport.h"
#include "BoardSupport.h"

#include "framework/widgets/Graphics.h"
#include "game/level/NCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

std::vector<std::string> gTrail;

// An item that leaves a mark for each layer it is asked to draw (no fields of its own, so it fits its
// base's pool).
class LayerItem : public DifferentItem {
public:
    void Draw(Graphics*, TPoint<float>, Transform*, int32_t layer) override
    {
        gTrail.push_back("item" + std::to_string(layer));
    }
};

// A drawing context that marks the calls by which the board's own pictures show: the preview colours,
// the night's fill, the tooltip's alpha, the sun rays' draw mode and the overlay's strings.
class TrailGraphics : public Graphics {
public:
    void SetColor(const Color& color) override
    {
        Graphics::SetColor(color);
        const int32_t packed = color.mAlpha << 24 | color.mRed << 16 | color.mGreen << 8 | color.mBlue;
        if (static_cast<uint32_t>(packed) == 0xBB66FF66u)
            gTrail.push_back("green");
        else if (static_cast<uint32_t>(packed) == 0xBBFF8888u)
            gTrail.push_back("red");
        else if (static_cast<uint32_t>(packed) == 0xBBFFFF88u)
            gTrail.push_back("yellow");
        else if (static_cast<uint32_t>(packed) == 0x7B00D4FFu)
            gTrail.push_back("water");
    }
    // An opaque black fill is the screen past the map's edges; any other is the night's.
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        const Color& colour = GetColor();
        if (colour.mRed == 0 && colour.mGreen == 0 && colour.mBlue == 0 && colour.mAlpha == 255)
            gTrail.push_back("edge:" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                             std::to_string(h));
        else
            gTrail.push_back("night");
    }
    void SetAlpha(int32_t alpha) override
    {
        Graphics::SetAlpha(alpha);
        gTrail.push_back("tooltip");
    }
    void SetDrawMode(int32_t mode) override
    {
        Graphics::SetDrawMode(mode);
        if (mode == 0) gTrail.push_back("rays");
    }
    int32_t DrawString(const std::u16string& text, int32_t x, int32_t y) override
    {
        gTrail.push_back("text:" + std::string(text.begin(), text.end()) + "@" + std::to_string(x) + "," +
                         std::to_string(y));
        return 0;
    }
    int32_t WriteWordWrapped(const TRect<int32_t>& rect, const std::u16string& text, int32_t, int32_t, bool) override
    {
        gTrail.push_back("block:" + std::string(text.begin(), text.end()) + "@" + std::to_string(rect.x) + "," +
                         std::to_string(rect.y) + (GetColorCodes() ? " codes" : ""));
        return 0;
    }
};

std::vector<std::string> Layers(int32_t from, int32_t to)
{
    std::vector<std::string> out;
    for (int32_t layer = from; layer <= to; ++layer) out.push_back("item" + std::to_string(layer));
    return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A well and a house alike, each with a water zone picture: only the well is a well.
const char* const kZoneTemplates = R"(<root><templates>
  <buildings>
    <template type="building" subtype="well" name="well2">
      <variant index="0" name="level_1"><images>
        <i uid="01" name="default" image="IMG_ZONE_TEST" layer="normal"/>
        <i uid="09" name="holo" image="IMG_ZONE_TEST" layer="bottom" visible="0"/>
      </images></variant>
    </template>
    <template type="building" subtype="house" name="hut3">
      <variant index="0" name="level_1"><images>
        <i uid="01" name="default" image="IMG_ZONE_TEST" layer="normal"/>
        <i uid="09" name="holo" image="IMG_ZONE_TEST" layer="bottom" visible="0"/>
      </images></variant>
    </template>
  </buildings>
</templates></root>)";

class DrawWorld : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        widgets_test::FakeRenderTest::SetUp();
        world = std::make_unique<BoardWorld>();
        board = world->board.get();
        board->camera->SetWorldSize(4000.0f, 4000.0f);
        board->camera->position = TPoint<float>(100.0f, 50.0f);
        gTrail.clear();
    }
    void TearDown() override
    {
        world.reset();
        widgets_test::FakeRenderTest::TearDown();
    }
    // A drawn item in the middle of the view.
    yasper::ptr<CoreItem> AddItem()
    {
        yasper::ptr<LayerItem> item(new LayerItem());
        item->type = "different";
        item->subtype = "stone";
        item->SetCell(30, 40);
        item->locationIndex = 0;
        item->variant = yasper::ptr<NVariant>(new NVariant());
        item->variant->imagesRect = TRect<int>(-20, -20, 40, 40);
        item->sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
        board->CreateBuilding(yasper::ptr<CoreItem>(item), true);
        item->inFog = false;
        item->partlyInFog = false;
        return yasper::ptr<CoreItem>(item);
    }
    yasper::ptr<Unit> AddUnit(float x, const char* uid)
    {
        yasper::ptr<Unit> unit = world->Make<Unit>("unit", "worker", 128, 0, 0);
        unit->x = x;
        unit->y = 300.0f;
        unit->uid = uid;
        unit->variant->imagesRect = TRect<int>(-20, -10, 40, 20);
        unit->inFog = false;
        unit->partlyInFog = false;
        board->FindCluster(0)->units.push_back(unit);
        return unit;
    }
    void ShowNightAndTip()
    {
        board->night.nightLevel = 1.0f;
        board->tooltip.shown = true;
        board->tooltip.suppressed = false;
    }
    std::vector<std::string> Draw()
    {
        gTrail.clear();
        TrailGraphics g;
        board->Draw(&g);
        return gTrail;
    }

    std::unique_ptr<BoardWorld> world;
    LevelBoard* board = nullptr;
};

}  // namespace

TEST_F(DrawWorld, DefaultStateDrawsLayersTwoToThirteenWithRaysBeforeElevenAndNightLast)
{
    AddItem();
    ShowNightAndTip();
    world->app.effects = true;
    const std::vector<std::string> rays{"rays", "rays"};
    const std::vector<std::string> nightAndTip{"night", "tooltip"};
    EXPECT_EQ(Draw(), Layers(2, 10) + rays + Layers(11, 13) + nightAndTip);

    // With the time up the rays stop; without the "Effects" setting too.
    board->timeIsUp = true;
    EXPECT_EQ(Draw(), Layers(2, 13) + nightAndTip);
    board->timeIsUp = false;
    world->app.effects = false;
    EXPECT_EQ(Draw(), Layers(2, 13) + nightAndTip);

    // The draw-items switch leaves the board's own pictures.
    board->drawItems = false;
    EXPECT_EQ(Draw(), nightAndTip);
}

TEST_F(DrawWorld, TheScreenPastTheMapsEdgesIsPaintedBlack)
{
    // Nothing else draws there: a panel that slid away would stay on screen in the earlier frames' pixels.
    const struct {
        float x, y;
        std::vector<std::string> edges;
    } cases[] = {
        {100.0f, 50.0f, {}},
        {-150.0f, 0.0f, {"edge:0,0,150,768"}},
        {0.0f, -80.0f, {"edge:0,0,1024,80"}},
        {-150.0f, -80.0f, {"edge:0,0,1024,80", "edge:0,80,150,688"}},
        // The far edges: the world is 4000 by 4000.
        {3100.0f, 3300.0f, {"edge:0,700,1024,68", "edge:900,0,124,700"}},
    };
    for (const auto& c : cases) {
        board->camera->position = TPoint<float>(c.x, c.y);
        board->drawItems = false;
        std::vector<std::string> edges;
        for (const std::string& mark : Draw())
            if (mark.rfind("edge:", 0) == 0) edges.push_back(mark);
        EXPECT_EQ(edges, c.edges) << c.x << "," << c.y;
    }
}

TEST_F(DrawWorld, BuildStateDrawsThePreviewAfterTheItemsAndNightAfterThePreviewsTopLayer)
{
    AddItem();
    board->OnMsg("switch_to_build_mode", "hut2", "", LevelBoard::Params());
    board->states.Update(0);
    ASSERT_EQ(board->GetGameState(), "game_build");
    ShowNightAndTip();
    board->placeAllowed = false;
    // Each preview layer leaves its colour twice: set by the board, set back by the drawer's saved state.
    const std::vector<std::string> red{"red", "red"};
    std::vector<std::string> expected;
    for (int32_t layer = 2; layer <= 5; ++layer) expected = expected + Layers(layer, layer) + red;
    expected = expected + Layers(6, 13);
    for (int32_t layer = 6; layer <= 13; ++layer) expected = expected + red;
    expected = expected + std::vector<std::string>{"night", "tooltip"};
    EXPECT_EQ(Draw(), expected);

    board->placeAllowed = true;
    const std::vector<std::string> allowed = Draw();
    EXPECT_EQ(std::count(allowed.begin(), allowed.end(), "green"), 24);
    EXPECT_EQ(std::count(allowed.begin(), allowed.end(), "red"), 0);
}

TEST_F(DrawWorld, FarmPreviewDrawsTheFreeFieldsFirstAndNoMoreThanAllowed)
{
    board->OnMsg("switch_to_build_mode", "hut2", "", LevelBoard::Params());
    board->states.Update(0);
    board->buildTemplateName = "farm1";
    board->placeAllowed = true;
    board->allowedFields = 3;
    for (const unsigned int state : {1u, 0u, 2u, 2u}) {
        board->fieldStates.push_back(state);
        board->fieldPositions.push_back(TPoint<int32_t>(10, 10));
    }
    // Each drawer's draw leaves its colour twice (set, then set back by the drawer's saved state).
    const std::vector<std::string> trail = Draw();
    // Layer 2: the building's colour, then fields 2, 3 and 4; field 1 (blocked) is not reached.
    const std::vector<std::string> layer2(trail.begin(), trail.begin() + 8);
    EXPECT_EQ(layer2,
              (std::vector<std::string>{"green", "green", "green", "green", "yellow", "yellow", "yellow", "yellow"}));
    EXPECT_EQ(std::count(trail.begin(), trail.end(), "red"), 0);
    EXPECT_EQ(std::count(trail.begin(), trail.end(), "yellow"), 16);  // layers 2 to 5

    // With room for four the blocked field comes last, in red.
    board->allowedFields = 4;
    const std::vector<std::string> all = Draw();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 8, all.begin() + 10), (std::vector<std::string>{"red", "red"}));
}

TEST_F(DrawWorld, AUnitTouchingTheViewEdgeIsNotOnScreen)
{
    // The view starts at x = 100; the unit's bounds reach from x - 20 to x + 20.
    const yasper::ptr<Unit> touching = AddUnit(80.0f, "1000001");
    const yasper::ptr<Unit> overlapping = AddUnit(81.0f, "1000002");
    Draw();
    ASSERT_EQ(board->drawList.size(), 1u);
    EXPECT_EQ(board->drawList[0].get(), overlapping.get());
    EXPECT_TRUE(overlapping->onScreen);
    EXPECT_FALSE(touching->onScreen);
    // Its position lies left of the view, so it is on screen but not in the window.
    EXPECT_FALSE(overlapping->inWindow);
}

TEST_F(DrawWorld, ADrawnItemInsideTheViewIsInTheWindowAndItsDrawerStepsThere)
{
    // A chest's drawer steps only in the window: it must learn from the draw that it is there, or its
    // modifiers (a fade) never end.
    const yasper::ptr<CoreItem> item = AddItem();
    item->drawerOnlyInWindow = true;
    // Its messages are not what this test watches (the fixture's item has no script to hear them).
    item->noMessages = true;
    item->Update(10);
    EXPECT_EQ(item->drawer.GetUpdateCount(), 0);
    Draw();
    EXPECT_TRUE(item->inWindow);
    item->Update(10);
    EXPECT_EQ(item->drawer.GetUpdateCount(), 1);

    // Scrolled away it is out of the window again, and half in the fog it does not count as seen.
    board->camera->position = TPoint<float>(3000.0f, 3000.0f);
    Draw();
    EXPECT_FALSE(item->inWindow);
    board->camera->position = TPoint<float>(100.0f, 50.0f);
    item->partlyInFog = true;
    Draw();
    EXPECT_FALSE(item->inWindow);
}

TEST_F(DrawWorld, ScriptOverlayLabelsUnitsByTheirUidModuloSixteen)
{
    board->drawScriptInfo = true;
    board->drawItems = false;
    AddUnit(400.0f, "1000008");
    AddUnit(500.0f, "1000000");
    AddUnit(600.0f, "1000015");
    const std::vector<std::string> trail = Draw();
    // The view is at (100, 50): a unit at (x, 300) is labelled at (x - 100, 250) moved by the uid.
    EXPECT_EQ(trail,
              (std::vector<std::string>{"text:1000008@300,250", "text:1000000@400,170", "text:1000015@500,320"}));
}

TEST_F(DrawWorld, ScriptOverlayShowsTheDialogManagersListingShadowedWhenThereIsOne)
{
    board->drawScriptInfo = true;
    board->drawItems = false;
    AddUnit(400.0f, "1000008");
    world->app.dialogsInfo = u"shop: open";
    const struct {
        bool hasDialogs;
        std::vector<std::string> trail;
    } cases[] = {
        {false, {"text:1000008@300,250"}},
        // The shadow one pixel down and right without colour codes, then the text with them, before the units.
        {true,
         {"block:DIALOGS:\nshop: open@701,41", "block:DIALOGS:\nshop: open@700,40 codes", "text:1000008@300,250"}},
    };
    for (const auto& c : cases) {
        world->app.hasDialogs = c.hasDialogs;
        EXPECT_EQ(Draw(), c.trail) << c.hasDialogs;
    }
}

TEST_F(DrawWorld, NothingIsDrawnWhileSwitchingOrWithoutCameraMapOrCluster)
{
    AddItem();
    ShowNightAndTip();
    board->locationActive = false;
    EXPECT_TRUE(Draw().empty());
    board->locationActive = true;
    const yasper::ptr<NCamera> camera = board->camera;
    board->camera = yasper::ptr<NCamera>();
    EXPECT_TRUE(Draw().empty());
    board->camera = camera;
    const yasper::ptr<MapCluster> cluster = board->currentCluster;
    board->currentCluster = yasper::ptr<MapCluster>();
    EXPECT_TRUE(Draw().empty());
    board->currentCluster = cluster;
    EXPECT_FALSE(Draw().empty());
}

// The well being placed shows the ground it will water, in the blue of the standing wells' water, under its
// preview; another building with the same picture shows none.
TEST_F(DrawWorld, AWellBeingPlacedShowsTheGroundItWillWater)
{
    SexyImage zone;
    zone.Create(40, 20);
    mHost.AddImage(u"IMG_ZONE_TEST", &zone);
    world.reset();
    world = std::make_unique<BoardWorld>(boardtest::kLevelScript, 20, 20, kZoneTemplates);
    board = world->board.get();
    board->camera->SetWorldSize(4000.0f, 4000.0f);
    const struct {
        const char* building;
        bool water;
    } cases[] = {{"well2", true}, {"hut3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.building);
        board->OnMsg("switch_to_build_mode", c.building, "", LevelBoard::Params());
        board->states.Update(0);
        ASSERT_EQ(board->GetGameState(), "game_build");
        board->placeAllowed = true;
        const std::vector<std::string> trail = Draw();
        EXPECT_EQ(std::count(trail.begin(), trail.end(), "water") > 0, c.water);
        board->CancelBuildMode();
        board->states.Update(0);
    }
}
