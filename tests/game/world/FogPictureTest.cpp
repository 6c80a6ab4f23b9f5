// The map's background and fog drawn by the real renderer in an offscreen window, on both back ends,
// and read back: an item's fog circle shows the background, cells away from it show the fog, and the
// circle's edge passes through shades between the two.

#include "MapFixtures.h"
#include "framework/widgets/BackEndTestSupport.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using namespace worldtest;

namespace {

// The background is the window: ten columns of cells across (22 pixels each, odd rows half a cell
// to the right) and nineteen rows down (7 pixels each).
constexpr int32_t kWidth = 220;
constexpr int32_t kHeight = 140;
constexpr int32_t kColumns = 10;
constexpr int32_t kRows = 19;

struct Rgb {
    int32_t r, g, b;
};
// Multiples of 17, so that they come out exactly where a back end keeps pictures at four bits a channel.
constexpr Rgb kGround{17, 153, 34};
constexpr Rgb kFog{238, 51, 221};

class FogPicture : public widgets_test::BackEndTestOf<kWidth, kHeight> {
protected:
    void TearDown() override
    {
        board.reset();
        images.clear();
        BackEndTestOf::TearDown();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }

    SexyImage* Image(const std::u16string& id, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
    {
        images.push_back(std::make_unique<SexyImage>());
        SexyImage* image = images.back().get();
        image->SetPixels(pixels.data(), width, height);
        mHost.AddImage(id, image);
        return image;
    }
    // Pictures take their pixels as 0xAARRGGBB.
    static uint32_t Argb(int32_t r, int32_t g, int32_t b, int32_t a)
    {
        return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    static std::vector<uint32_t> Solid(int32_t width, int32_t height, Rgb c)
    {
        return std::vector<uint32_t>(size_t(width) * size_t(height), Argb(c.r, c.g, c.b, 255));
    }
    // White with an alpha falling from opaque at the centre to nothing at the picture's edge.
    static std::vector<uint32_t> RadialStamp(int32_t width, int32_t height)
    {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const float dx = (float(x) + 0.5f) / float(width) * 2.0f - 1.0f;
                const float dy = (float(y) + 0.5f) / float(height) * 2.0f - 1.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                const uint32_t alpha = d >= 1.0f ? 0u : uint32_t(std::lround(255.0f * (1.0f - d)));
                pixels[size_t(y) * size_t(width) + size_t(x)] = Argb(255, 255, 255, int32_t(alpha));
            }
        }
        return pixels;
    }
    // A level of ten by nineteen cells all in fog, started: its fog layer is drawn.
    PassMap& StartFoggedLevel()
    {
        Image(u"IMG_BG", kWidth, kHeight, Solid(kWidth, kHeight, kGround));
        Image(u"IMG_I_GLOBAL_FOG", kWidth / 2, kHeight / 2, Solid(kWidth / 2, kHeight / 2, kFog));  // half size
        Image(u"IMG_I_UNFOG", 44, 28, RadialStamp(44, 28));  // two cells wide, four rows high
        board.reset(new FakeBoard());
        PassMap& map = *board->map;
        map.settings.Insert("bgimage_id", "IMG_BG");
        board->Build(Rows(kRows, std::string(kColumns, '2')), false);  // all in fog
        map.LoadBackground();
        map.surfacesReady = true;
        map.CreateFogLayer();
        return map;
    }
    // A tower on the cell (9, 4), whose centre is the window's centre, clearing a circle of radius 5.
    yasper::ptr<Building> Tower()
    {
        yasper::ptr<Building> tower = MakeItem<Building>(*board, 9, 4, yasper::ptr<ItemTiles>(), "tower");
        tower->variant->SetAttrInt("fog_r", 5);
        return tower;
    }
    // The background and the fog drawn into the window, read back.
    std::vector<uint32_t> DrawAndRead(PassMap& map)
    {
        {
            Graphics screen;
            Transform transform;
            map.DrawBackground(transform, TPoint<float>(0.0f, 0.0f), &screen, false);
            map.DrawFog(&screen);
        }
        return Read();
    }
    static Rgb At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y)
    {
        const uint32_t p = pixels[size_t(y) * kWidth + size_t(x)];
        return {int32_t(p & 0xFF), int32_t((p >> 8) & 0xFF), int32_t((p >> 16) & 0xFF)};
    }
    // How far a pixel is from the ground towards the fog: 0 the ground, 1 the fog (the mean over the
    // three channels).
    static float FogShare(Rgb p)
    {
        return (float(p.r - kGround.r) / float(kFog.r - kGround.r) +
                float(p.g - kGround.g) / float(kFog.g - kGround.g) +
                float(p.b - kGround.b) / float(kFog.b - kGround.b)) /
               3.0f;
    }

    std::vector<std::unique_ptr<SexyImage>> images;
    std::unique_ptr<FakeBoard> board;
};

std::string Describe(Rgb p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

}  // namespace

TEST_P(FogPicture, AFogCircleShowsTheBackgroundWithASoftEdge)
{
    PassMap& map = StartFoggedLevel();
    map.AddFogCircle(false, Tower());
    ASSERT_EQ(board->Cell(9, 4)->fogShade, 0);
    ASSERT_EQ(board->Cell(0, 0)->fogShade, 255);
    map.RedrawFog();
    ASSERT_FALSE(map.fogCleared);

    const std::vector<uint32_t> pixels = DrawAndRead(map);
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);

    // The three copies that soften the edge are faint (alpha 48) and a few pixels aside: a little fog
    // stays over the clear ground, most between the stamps.
    const struct {
        int32_t x, y;
    } clear[] = {{110, 70}, {88, 70}, {132, 70}, {110, 56}, {110, 84}, {99, 63}, {121, 77}};
    for (const auto& c : clear) {
        const Rgb p = At(pixels, c.x, c.y);
        EXPECT_LT(FogShare(p), 0.25f) << "ground at " << c.x << ", " << c.y << ": " << Describe(p);
    }
    const struct {
        int32_t x, y;
    } away[] = {{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}, {110, 4}, {110, kHeight - 5}};
    for (const auto& a : away) {
        const Rgb p = At(pixels, a.x, a.y);
        EXPECT_GT(FogShare(p), 0.97f) << "fog at " << a.x << ", " << a.y << ": " << Describe(p);
    }

    // Along the row through the centre, to the right: the ground, then shades between, then the fog
    // for good (but for the window's last column, which the stamp beyond the grid's edge thins).
    int32_t between = 0, firstFog = -1;
    for (int32_t x = 110; x < kWidth - 1; ++x) {
        const Rgb p = At(pixels, x, 70);
        const float share = FogShare(p);
        if (share > 0.35f && share < 0.85f) ++between;
        if (firstFog < 0 && share > 0.95f) firstFog = x;
        if (firstFog >= 0) {
            EXPECT_GT(share, 0.95f) << "fog again at " << x << ": " << Describe(p);
        }
    }
    EXPECT_GE(between, 6) << "the edge is soft";
    EXPECT_GT(firstFog, 110 + 44);  // past the circle's last column of clear cells
    EXPECT_LT(firstFog, kWidth - 10);
}

TEST_P(FogPicture, ACircleClearedDuringPlayShowsOnTheNextFrame)
{
    PassMap& map = StartFoggedLevel();
    const std::vector<uint32_t> before = DrawAndRead(map);
    ASSERT_EQ(before.size(), size_t(kWidth) * kHeight);
    EXPECT_GT(FogShare(At(before, 110, 70)), 0.97f) << Describe(At(before, 110, 70));

    // Only the circle: the fog layer is not made again and nothing else redraws it.
    map.AddFogCircle(false, Tower());
    const std::vector<uint32_t> after = DrawAndRead(map);
    ASSERT_EQ(after.size(), size_t(kWidth) * kHeight);
    for (const int32_t x : {88, 110, 132}) {
        const Rgb p = At(after, x, 70);
        EXPECT_LT(FogShare(p), 0.25f) << "ground at " << x << ", 70: " << Describe(p);
    }
    EXPECT_GT(FogShare(At(after, 2, 2)), 0.97f) << Describe(At(after, 2, 2));
}

TEST_P(FogPicture, FogThinnedDuringPlayShowsNoMoreFogThanAFreshLayer)
{
    PassMap& map = StartFoggedLevel();
    map.AddFogCircle(false, Tower());
    DrawAndRead(map);
    std::vector<int32_t> shades;
    for (const MapCell* cell : map.cells) shades.push_back(cell->fogShade);

    // A second, smaller circle to the right: cells at the first circle's edge grow thinner without
    // clearing.
    yasper::ptr<Building> second = MakeItem<Building>(*board, 9, 8, yasper::ptr<ItemTiles>(), "tower");
    second->variant->SetAttrInt("fog_r", 3);
    map.AddFogCircle(false, second);
    std::vector<const MapCell*> thinned;
    for (size_t i = 0; i < map.cells.size(); ++i) {
        const MapCell* cell = map.cells[i];
        if (cell->fogShade > 0 && cell->fogShade < shades[i] && shades[i] <= 249) thinned.push_back(cell);
    }
    ASSERT_GE(thinned.size(), 2u);

    const std::vector<uint32_t> played = DrawAndRead(map);
    map.CreateFogLayer();  // every cell stamped once, at its present shade
    const std::vector<uint32_t> fresh = DrawAndRead(map);
    ASSERT_EQ(played.size(), size_t(kWidth) * kHeight);
    ASSERT_EQ(fresh.size(), played.size());
    for (const MapCell* cell : thinned) {
        const int32_t x = int32_t(cell->x), y = int32_t(cell->y);
        const Rgb p = At(played, x, y), f = At(fresh, x, y);
        // A fresh layer stamps each cell once at its shade; during play the fully clear cells around
        // are stamped again at every redraw, so the picture may only be clearer.
        EXPECT_LE(FogShare(p), FogShare(f) + 0.05f)
            << "cell (" << cell->row << ", " << cell->col << ") from shade "
            << shades[size_t(cell->row * kColumns + cell->col)] << " to " << cell->fogShade << ": " << Describe(p)
            << " against " << Describe(f);
    }
}

// The stamps of a large level are drawn in runs: the fog's pixels are the same whatever the runs' length.
TEST_P(FogPicture, TheFogIsTheSameWhateverTheStampsRunLength)
{
    PassMap& map = StartFoggedLevel();
    map.AddFogCircle(false, Tower());
    yasper::ptr<Building> second = MakeItem<Building>(*board, 3, 1, yasper::ptr<ItemTiles>(), "tower");
    second->variant->SetAttrInt("fog_r", 2);
    map.AddFogCircle(false, second);
    map.fogRunStamps = size_t(1) << 20;
    map.CreateFogLayer();
    const std::vector<uint32_t> whole = DrawAndRead(map);
    ASSERT_EQ(whole.size(), size_t(kWidth) * kHeight);
    size_t stamped = 0;
    for (const MapCell* cell : map.cells) stamped += cell->fogStamped ? 1 : 0;
    ASSERT_GT(stamped, 20u);
    for (const size_t run : {size_t(1), size_t(3), size_t(16)}) {
        SCOPED_TRACE(run);
        map.fogRunStamps = run;
        map.CreateFogLayer();
        const std::vector<uint32_t> pixels = DrawAndRead(map);
        ASSERT_EQ(pixels.size(), whole.size());
        size_t differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != whole[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, FogPicture, ::testing::Values(K_RENDERER_D3D9, K_RENDERER_GL),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == K_RENDERER_D3D9 ? "Direct3D9" : "OpenGL");
                         });
