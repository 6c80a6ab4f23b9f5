// The level's start: its fog layers, drawn through the real drawing context over the recording render
// fakes (the circles the headquarters clears are cut into the first fill, and every location's layer is
// made and filled once), and where its view opens.
#include "../../framework/widgets/WidgetsTestSupport.h"
#include "BoardSupport.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "game/level/NCamera.h"
#include "game/map/MapCell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

// The fixture's buildings answer the redraw request a fog circle sends to the items it reveals.
const std::string kFogScript = std::string(boardtest::kLevelScript) + R"(
class FogHouse(House):
    def Invalidate(self):
        pass
def create_building(t, s, handle):
    return FogHouse(handle)
)";

class FogStart : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        widgets_test::FakeRenderTest::SetUp();
        Image(u"IMG_BG", 440, 280);
        fog = Image(u"IMG_I_GLOBAL_FOG", 220, 140);
        Image(u"IMG_I_UNFOG", 44, 28);
        world = std::make_unique<BoardWorld>(kFogScript);
        board = world->board.get();
        PrepareMap(*board->GetPassMap(0));
    }
    void TearDown() override
    {
        world.reset();
        EndCurrentRenderTarget();
        widgets_test::FakeRenderTest::TearDown();
    }
    SexyImage* Image(const std::u16string& id, int32_t width, int32_t height)
    {
        images.push_back(widgets_test::UploadedImage(width, height));
        mHost.AddImage(id, images.back().get());
        return images.back().get();
    }
    // The map's fog pictures again, now that it has a background.
    static void PrepareMap(PassMap& map)
    {
        map.settings.Insert("bgimage_id", "IMG_BG");
        map.LoadFogImages();
    }
    // A building of that subtype with a fog radius of 3, handed to the board as the level reader does; the
    // headquarters clears its circle at once, as the level's script does while the level loads.
    yasper::ptr<Building> AddBuilding(const char* subtype, const char* uid, int32_t row, int32_t col)
    {
        yasper::ptr<Building> building = world->Make<Building>("building", subtype, 1, row, col);
        building->uid = uid;
        building->variant->SetAttrInt("fog_r", 3);
        board->CreateBuilding(yasper::ptr<CoreItem>(building), true);
        if (std::string(subtype) == "hq") building->AddFogCircle(yasper::ptr<CoreItem>(building), true);
        return building;
    }
    // How many times the fog picture was drawn into a fog layer (once per fill).
    int32_t Fills() const { return static_cast<fakes::FakeGraphic*>(fog->PeekPicture())->log.count("drawMappedQuad"); }
    static int32_t Stamped(const PassMap& map)
    {
        int32_t stamped = 0;
        for (const MapCell* cell : map.cells) stamped += cell->fogStamped ? 1 : 0;
        return stamped;
    }

    std::vector<std::unique_ptr<SexyImage>> images;
    SexyImage* fog = nullptr;
    std::unique_ptr<BoardWorld> world;
    LevelBoard* board = nullptr;
};

}  // namespace

TEST_F(FogStart, TheHeadquartersCircleClearedWhileLoadingIsCutIntoTheFirstFill)
{
    PassMap& map = *board->GetPassMap(0);
    const yasper::ptr<Building> house = AddBuilding("house", "house1", 3, 3);
    AddBuilding("hq", "hq1", 10, 10);
    // Loaded, not started: the headquarters' cells are clear, nothing is drawn yet.
    ASSERT_EQ(map.GetCell(10, 10)->fog, 0);
    ASSERT_EQ(map.GetCell(10, 10)->fogShade, 0);
    EXPECT_EQ(Stamped(map), 0);
    EXPECT_EQ(Fills(), 0);

    board->StartLevel(true);
    EXPECT_EQ(Fills(), 1);
    EXPECT_TRUE(map.GetCell(10, 10)->fogStamped) << "no hole at the headquarters right after the start";
    EXPECT_FALSE(map.GetCell(3, 3)->fogStamped);
    const int32_t atStart = Stamped(map);
    EXPECT_GE(atStart, 9);

    // A circle cleared during play is cut into the same layer.
    house->AddFogCircle(yasper::ptr<CoreItem>(house), true);
    EXPECT_TRUE(map.GetCell(3, 3)->fogStamped);
    EXPECT_GT(Stamped(map), atStart);
    EXPECT_EQ(Fills(), 1);
}

TEST_F(FogStart, EveryLocationsFogLayerIsMadeAndFilledOnceAtTheStartOfARestoredLevel)
{
    board->SetCurrentLocation(1);
    PassMap& cave = *board->GetPassMap(1);
    cave.CreateGrid(board, 20, 20);
    PrepareMap(cave);
    board->SetCurrentLocation(0);
    PassMap& main = *board->GetPassMap(0);
    AddBuilding("hq", "hq1", 10, 10);
    board->allLocationsPrepared = true;

    board->StartLevel(false);
    EXPECT_EQ(Fills(), 2) << "one fill for each location";
    for (PassMap* map : {&main, &cave}) {
        EXPECT_TRUE(map->surfacesReady);
        EXPECT_TRUE(map->fogGraphics);
    }
    EXPECT_TRUE(main.GetCell(10, 10)->fogStamped);
    const SexyImage* mainLayer = main.fogLayer.get();
    const SexyImage* caveLayer = cave.fogLayer.get();

    // Drawn, neither layer is made again.
    {
        Graphics screen;
        main.DrawFog(&screen);
        cave.DrawFog(&screen);
    }
    EXPECT_EQ(Fills(), 2);
    EXPECT_EQ(main.fogLayer.get(), mainLayer);
    EXPECT_EQ(cave.fogLayer.get(), caveLayer);
}

TEST_F(FogStart, ALocationReadDuringPlayDrawsItsFogAndBackgroundOnceEntered)
{
    AddBuilding("hq", "hq1", 10, 10);
    board->StartLevel(true);
    const int32_t fillsAtStart = Fills();
    // The cave is read while the level runs, and entered without the level's start (the short way of a
    // location that is already loaded).
    board->SetCurrentLocation(1);
    PassMap& cave = *board->GetPassMap(1);
    cave.CreateGrid(board, 20, 20);
    PrepareMap(cave);
    board->SetCurrentLocation(0);
    ASSERT_FALSE(cave.surfacesReady);

    board->SwitchLocation(1);
    EXPECT_EQ(board->currentLocation, 1);
    EXPECT_TRUE(cave.surfacesReady);
    EXPECT_TRUE(cave.fogGraphics) << "no fog layer to draw into";
    EXPECT_TRUE(cave.mainTarget.IsValid()) << "no background target";
    EXPECT_EQ(Fills(), fillsAtStart + 1);
    // Only the location shown holds background targets: the one left gives them up, and makes them again
    // (cleared, as at the start) once it is entered again.
    PassMap& main = *board->GetPassMap(0);
    EXPECT_FALSE(main.mainTarget.IsValid());
    EXPECT_FALSE(main.alphaTarget.IsValid());
    // Back and forth, no fog layer is made again.
    board->SwitchLocation(0);
    EXPECT_TRUE(main.mainTarget.IsValid() && main.alphaTarget.IsValid()) << "the valley has no background targets";
    EXPECT_FALSE(cave.mainTarget.IsValid());
    board->SwitchLocation(1);
    EXPECT_TRUE(cave.mainTarget.IsValid() && cave.alphaTarget.IsValid());
    EXPECT_EQ(Fills(), fillsAtStart + 1);
}

// A new level opens centred on the cell its settings name as its start view, else on its general; a start
// view off the grid falls back to the general, and a restored level keeps the view it was saved with.
TEST_F(FogStart, ANewLevelOpensOnItsStartViewElseOnItsGeneral)
{
    const struct {
        const char* startView;
        bool general;
        bool restored;
        const char* opensOn;
    } cases[] = {{"5;10", true, false, "start view"},  {"5;10", false, false, "start view"},
                 {nullptr, true, false, "general"},    {"5;400", true, false, "general"},
                 {"x", true, false, "general"},        {"5;10", true, true, "saved view"},
                 {nullptr, false, false, "saved view"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.startView ? c.startView : "no start view") + (c.general ? ", a general" : "") +
                     (c.restored ? ", restored" : ""));
        world.reset();
        world = std::make_unique<BoardWorld>(kFogScript);
        board = world->board.get();
        PassMap& map = *board->GetPassMap(0);
        PrepareMap(map);
        // Margins wide enough that no point of the small map is held at an edge.
        board->camera->ExtendScrollMargins(1024.0f, 768.0f, 1024.0f, 768.0f);
        board->camera->SetPosition(7.0f, 9.0f);
        if (c.startView) map.settings.Insert("start_view", c.startView);
        if (c.general) {
            map.general = world->Make<Unit>("unit", "general", 0, 4, 4);
            map.general->x = 99.0f;
            map.general->y = 35.0f;
        }
        board->allLocationsPrepared = c.restored;
        board->StartLevel(false);
        const MapCell& cell = *map.GetCell(10, 5);
        const TPoint<float> expected =
            std::string(c.opensOn) == "start view" ? TPoint<float>(cell.x - 512.0f, cell.y - 384.0f)
            : std::string(c.opensOn) == "general"  ? TPoint<float>(99.0f - 512.0f, 35.0f - 384.0f)
                                                   : TPoint<float>(7.0f, 9.0f);
        EXPECT_EQ(board->camera->GetPosition(), expected) << c.opensOn;
    }
}
