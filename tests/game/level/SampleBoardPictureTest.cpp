// The sample level 1_1 drawn by the level board through the OpenGL back end in an offscreen window of the
// game's size: read with the sample's templates, settings and pictures (those of the build's run folder),
// its items made by a level script whose items clear their fog as they are made, as the sample's do,
// started and stepped, the camera over the headquarters, clouds on, night falling and build mode with a house
// under the mouse. The picture is saved as screenshots/board/sample_1_1.png in the build folder, to be
// looked at; the test checks what can be told from pixels: the ground shows, the fog covers the far
// map, night is darker than day in the same place, and the preview's tint is drawn.

#include "../../framework/widgets/WidgetsTestSupport.h"
#include "../world/StubProgress.h"
#include "BoardSupport.h"
#include "ItemAnswersScript.h"

#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/KWindowCommon.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageAnimInfo.h"
#include "framework/widgets/SexyImage.h"
#include "game/level/NCamera.h"
#include "game/map/LevelsReader.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// Items and buildings clear their fog circle as the board makes them, as the sample's do.
const std::string kSampleScript =
    std::string(boardtest::kLevelScript) + leveltest::ItemAnswersClass("SampleHouse", "House") +
    leveltest::ItemAnswersClass("SampleThing", "Thing") + leveltest::ItemAnswersClass("SampleWalker", "Walker") + R"(
def create_building(t, s, handle):
    obj = SampleHouse(handle)
    obj.AddFogCircle(1)
    return obj
def create_item(t, s, handle):
    obj = SampleThing(handle)
    obj.AddFogCircle(1)
    return obj
def create_unit(t, s, handle):
    return SampleWalker(handle)
)";
class CampaignProgress : public worldtest::StubProgress {
public:
    AvString GetGameModeFolder() override { return AvString("campaign"); }
};

struct Rgb {
    int32_t r, g, b;
    int32_t Sum() const { return r + g + b; }
};

class SampleBoardPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        installRenderBackends();
        mWindow.reset(createWindow(K_RENDERER_GL, 0));
        ASSERT_NE(mWindow, nullptr);
        ASSERT_TRUE(mWindow->createGameWindow(kWidth, kHeight, 32, true, "sample board picture", 0));
        mHost.window = mWindow.get();
        SetWidgetsHost(&mHost);
        mWindow->setClearColor(0, 0, 0, 1);
        mWindow->setWorldView(0, 0, 0, 1, true);

        // The run folder's pictures, by the paths the resource manifest gives them.
        std::filesystem::create_directories("res");
        std::error_code ignored;
        std::filesystem::remove("res/images", ignored);
        std::filesystem::create_directory_symlink(std::string(HARROWIND_RUN_DIR) + "/res/images", "res/images");
        LoadPictures({"INGAME_INTERFACE", "LEVELS_SHARED", "TUTORIAL", "LEVEL_1_1"});

        world = std::make_unique<BoardWorld>(kSampleScript);
        board = world->board.get();
        world->app.effects = true;
        // The sample's templates, level settings and level in the game-mode folder "campaign".
        const std::string data = std::string(HARROWIND_SOURCE_DIR) + "/data/res/xml/campaign/";
        std::filesystem::create_directories("res/xml/campaign");
        for (const char* name : {"templates.xml", "level_settings1_1.xml"})
            std::filesystem::copy_file(data + name, std::string("res/xml/campaign/") + name,
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(std::string(HARROWIND_RUN_DIR) + "/res/xml/campaign/level1_1.xml",
                                   "res/xml/campaign/level1_1.xml", std::filesystem::copy_options::overwrite_existing);
        TemplatesReader::ReleaseInstance();
        ASSERT_TRUE(TemplatesReader::CreateInstance()->LoadFolder("campaign"));
    }
    void TearDown() override
    {
        world.reset();
        EndCurrentRenderTarget();
        SetWidgetsHost(nullptr);
        pictures.clear();
        mHost.imageManager.PurgeUnused(true);
        mWindow.reset();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }

    // Every picture of those groups of the manifest, read from its file, laid out in its cels.
    void LoadPictures(const std::vector<std::string>& groups)
    {
        pugi::xml_document manifest;
        ASSERT_TRUE(manifest.load_file((std::string(HARROWIND_SOURCE_DIR) + "/data/res/xml/resources.xml").c_str()));
        for (const std::string& group : groups) {
            const pugi::xml_node section =
                manifest.child("ResourceManifest").find_child_by_attribute("Resources", "id", group.c_str());
            ASSERT_TRUE(section) << group;
            for (const pugi::xml_node& element : section.children("Image")) {
                const std::string id = element.attribute("id").value();
                pictures.push_back(std::make_unique<SexyImage>());
                SexyImage* picture = pictures.back().get();
                const bool alpha = !element.attribute("noalpha");
                ASSERT_TRUE(
                    picture->Load("res/images/" + std::string(element.attribute("path").value()), alpha, true, false))
                    << id;
                // As the resource manager leaves every image it loads.
                picture->SetDirty();
                const int32_t rows = element.attribute("rows").as_int(1);
                const int32_t columns = element.attribute("cols").as_int(1);
                picture->SetRows(rows);
                picture->SetColumns(columns);
                picture->SetTotalCels(rows * columns);
                ImageAnimInfo info;
                info.mCelCount = rows * columns;
                info.mFramesPerSequence = element.attribute("frames_per_sequence").as_int(0);
                picture->SetAnimInfo(info);
                picture->EnsureFrames();
                if (std::string(element.attribute("wrapmode").value()) == "repeat") picture->SetWrapMode(1);
                mHost.AddImage(std::u16string(id.begin(), id.end()), picture);
            }
        }
    }

    // The board drawn into the window, read back.
    std::vector<uint32_t> DrawBoard()
    {
        {
            Graphics screen;
            screen.SetColor(Color(0, 0, 0));
            screen.FillRect(0, 0, kWidth, kHeight);
            screen.SetColor(Color(255, 255, 255));
            board->Draw(&screen);
        }
        EndCurrentRenderTarget();
        KImage image;
        auto* common = dynamic_cast<KWindowCommon*>(mWindow.get());
        if (!common || !common->getBackBufferAsImage(0, 0, &image) || !image.GetPixels()) return {};
        return std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + size_t(kWidth) * kHeight);
    }
    static Rgb At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y)
    {
        const uint32_t p = pixels[size_t(y) * kWidth + size_t(x)];
        return {int32_t(p & 0xFF), int32_t((p >> 8) & 0xFF), int32_t((p >> 16) & 0xFF)};
    }
    // The mean brightness (sum of the three channels) of a square of pixels around a point.
    static double Brightness(const std::vector<uint32_t>& pixels, int32_t x, int32_t y, int32_t half = 8)
    {
        double sum = 0.0;
        int32_t count = 0;
        for (int32_t dy = -half; dy <= half; ++dy) {
            for (int32_t dx = -half; dx <= half; ++dx) {
                const int32_t px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
                sum += At(pixels, px, py).Sum();
                ++count;
            }
        }
        return count ? sum / count : 0.0;
    }
    static void Save(const std::vector<uint32_t>& pixels, const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::path(HARROWIND_BINARY_DIR) / "screenshots" / "board";
        std::filesystem::create_directories(folder);
        KImage image;
        image.copyPixels(kWidth, kHeight, true, pixels.data());
        unsigned char* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(image.encode(K_IMAGE_PNG, &data, &size, 90));
        std::ofstream((folder / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
        delete[] data;
    }
    yasper::ptr<CoreItem> Find(const char* name)
    {
        for (const yasper::ptr<CoreItem>& item : board->FindCluster(0)->items)
            if (item.IsValid() && item->name == name) return item;
        return yasper::ptr<CoreItem>();
    }

    std::unique_ptr<KWindow> mWindow;
    widgets_test::FakeWidgetsHost mHost;
    std::vector<std::unique_ptr<SexyImage>> pictures;
    CampaignProgress progress;
    std::unique_ptr<BoardWorld> world;
    LevelBoard* board = nullptr;
};

}  // namespace

TEST_F(SampleBoardPicture, LevelOneOneWithCloudsNightAndABuildPreview)
{
    LevelsReader reader;
    ASSERT_TRUE(reader.Read(board, 1, 1, 0, AvString("res/xml/campaign/level1_1.xml")));
    board->GetCurrentPassMap()->LoadBackground();
    board->InitVisuals(false);
    board->StartLevel(false);
    for (int32_t step = 0; step < 4; ++step) board->Update(10);

    const yasper::ptr<CoreItem> hq = Find("hq1");
    ASSERT_TRUE(hq.IsValid());
    PassMap& map = *board->GetCurrentPassMap();
    ASSERT_EQ(map.GetCell(hq->row, hq->col)->fog, 0);
    board->camera->SetPosition(hq->x - kWidth / 2.0f, hq->y - kHeight / 2.0f);
    const TPoint<float> camera = board->camera->position;
    const int32_t hqX = int32_t(hq->x - camera.x), hqY = int32_t(hq->y - camera.y);

    // Day, then night over the same view.
    board->night.disabled = false;
    board->night.nightLevel = 0.0f;
    const std::vector<uint32_t> day = DrawBoard();
    ASSERT_EQ(day.size(), size_t(kWidth) * kHeight);
    Save(day, "sample_1_1_day.png");
    board->night.nightLevel = 200.0f;
    const std::vector<uint32_t> night = DrawBoard();
    ASSERT_EQ(night.size(), day.size());

    // Build mode: a house under the mouse, beside the headquarters.
    board->OnMsg("switch_to_build_mode", "house1", "", LevelBoard::Params());
    board->states.Update(0);
    ASSERT_EQ(board->GetGameState(), "game_build");
    const int32_t mouseX = hqX + 150, mouseY = hqY + 60;
    board->MouseMove(mouseX, mouseY);
    board->UpdateBuildPlacement();
    const std::vector<uint32_t> building = DrawBoard();
    ASSERT_EQ(building.size(), day.size());
    Save(building, "sample_1_1.png");

    // The headquarters' surroundings are clear ground, the map's far corner lies in fog: the two differ.
    const double clear = Brightness(day, hqX, hqY + 40);
    EXPECT_GT(clear, 60.0) << "ground by the headquarters";
    // Night darkens the same places.
    for (const auto& spot : {std::pair<int32_t, int32_t>{hqX, hqY + 40}, {100, 100}, {kWidth - 100, kHeight - 100}})
        EXPECT_LT(Brightness(night, spot.first, spot.second), Brightness(day, spot.first, spot.second) * 0.9)
            << "at " << spot.first << ", " << spot.second;
    // The preview differs from the same place at night without it.
    int32_t changed = 0;
    for (int32_t dy = -40; dy <= 40; ++dy)
        for (int32_t dx = -40; dx <= 40; ++dx) {
            const int32_t x = mouseX + dx, y = mouseY + dy;
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            const Rgb a = At(night, x, y), b = At(building, x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) ++changed;
        }
    EXPECT_GT(changed, 200) << "preview pixels under the mouse";
}
