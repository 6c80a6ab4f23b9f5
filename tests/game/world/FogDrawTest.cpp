// Drawing the fog through the real drawing context over the recording render fakes: the stamps cut into
// the fog layer (shades skipped, alpha, border stamps, stamps not repeated), fogCleared, the layer made
// again when lost, and the fog picture drawn through the layer with its three soft copies.

#include "SurfaceTestSupport.h"
#include "framework/widgets/Graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using namespace worldtest;
using widgets_test::CallNumbers;

namespace {

class FogDrawTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        background = Image(u"IMG_BG", 400, 200);
        fog = Image(u"IMG_I_GLOBAL_FOG", 200, 100);  // half the background's size
        unfog = Image(u"IMG_I_UNFOG", 10, 8);
        board->map->settings.Insert("bgimage_id", "IMG_BG");
        board->Build(Rows(4, "222"));
        for (MapCell* cell : board->map->cells) cell->fogShade = 255;
    }

public:
    // The stamps drawn into the fog layer since the last call: centre, half sizes and alpha of each
    // (two triangles per stamp).
    struct Stamp {
        float x, y, halfWidth, halfHeight, alpha;
    };
    std::vector<Stamp> TakeStamps()
    {
        std::vector<Stamp> stamps;
        std::vector<float> alphas;
        for (const std::string& call : Fake(unfog)->log.calls)
            if (call.rfind("setModulationColor(", 0) == 0) alphas.push_back(CallNumbers(call)[3]);
        Fake(unfog)->log.clear();
        std::vector<std::vector<float>> triangles;
        // The layer's drawing context makes its batch at its first triangles (contexts replaced since
        // took theirs with them).
        if (board->map->fogGraphics) {
            auto* batch = static_cast<fakes::FakeBatch*>(board->map->fogGraphics->GetBatch());
            for (const std::string& call : batch->log.calls)
                if (call.rfind("addColouredTriangle(", 0) == 0) triangles.push_back(CallNumbers(call));
            batch->log.clear();
        }
        EXPECT_EQ(triangles.size() % 2, 0u);
        EXPECT_EQ(alphas.size(), triangles.size());
        for (size_t i = 0; i + 1 < triangles.size() && i < alphas.size(); i += 2) {
            const std::vector<float>& t = triangles[i];  // top-left, top-right, bottom-right
            stamps.push_back(
                {(t[6] + t[20]) / 2, (t[7] + t[21]) / 2, (t[20] - t[6]) / 2, (t[21] - t[7]) / 2, alphas[i]});
            EXPECT_EQ(alphas[i + 1], alphas[i]);
        }
        return stamps;
    }

protected:
    SexyImage* background = nullptr;
    SexyImage* fog = nullptr;
    SexyImage* unfog = nullptr;
};

void ExpectStamps(const std::vector<std::vector<float>>& expected, const std::vector<FogDrawTest::Stamp>& actual)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i][0], 1e-4f);
        EXPECT_NEAR(actual[i].y, expected[i][1], 1e-4f);
        EXPECT_NEAR(actual[i].alpha, expected[i][2], 1e-3f);
        EXPECT_NEAR(actual[i].halfWidth, 2.5f, 1e-4f);  // the unfog image's half size at the fog's scale
        EXPECT_NEAR(actual[i].halfHeight, 2.0f, 1e-4f);
    }
}

TEST_F(FogDrawTest, NothingIsDrawnBeforeTheLevelStarts)
{
    PassMap& map = *board->map;
    EXPECT_FLOAT_EQ(map.fogScaleX, 0.5f);
    ASSERT_TRUE(map.fogLayer.IsValid());
    EXPECT_EQ(map.fogLayer->GetWidth(), 200);
    EXPECT_FALSE(map.fogGraphics);
    map.RedrawFog();
    Graphics screen;
    map.DrawFog(&screen);
    EXPECT_EQ(Fake(fog)->log.count("drawRegionWithMask"), 0);
    EXPECT_TRUE(TakeStamps().empty());
}

TEST_F(FogDrawTest, ClearCellsAreStampedOnceWithBorderStampsUntilTheFogIsCleared)
{
    PassMap& map = *board->map;
    board->Cell(1, 1)->fogShade = 0;    // centre (44, 14) on the background
    board->Cell(2, 0)->fogShade = 127;  // centre (11, 21): first column and one of the last two rows
    board->Cell(0, 2)->fogShade = 250;  // too dark to stamp
    map.surfacesReady = true;
    map.CreateFogLayer();
    ASSERT_TRUE(map.fogGraphics);
    // The layer starts as the fog picture, drawn into it at (0, 0).
    EXPECT_EQ(Fake(fog)->log.count("drawMappedQuad"), 1);
    ExpectStamps({{22.0f, 7.0f, 1.0f},               // (1, 1)
                  {22.0f, 0.0f, 1.0f},               // row 1: once more a row pair above
                  {5.5f, 10.5f, 128.0f / 255.0f},    // (2, 0)
                  {-5.5f, 10.5f, 128.0f / 255.0f},   // column 0: once more a cell to the left
                  {-5.5f, 17.5f, 128.0f / 255.0f}},  // and, from there, a row pair below
                 TakeStamps());
    EXPECT_EQ(Fake(unfog)->blendMode, kDrawModeErase);
    EXPECT_FALSE(map.fogCleared);
    EXPECT_TRUE(board->Cell(2, 0)->fogStamped);
    EXPECT_EQ(GetCurrentRenderTarget(), nullptr);

    // A stamped cell is stamped again only while it is fully clear.
    map.RedrawFog();
    ExpectStamps({{22.0f, 7.0f, 1.0f}, {22.0f, 0.0f, 1.0f}}, TakeStamps());
    EXPECT_FALSE(map.fogCleared);

    for (MapCell* cell : map.cells) cell->fogShade = 0;
    map.RedrawFog();
    EXPECT_EQ(TakeStamps().size(), 12u + 8u + 12u);  // every cell, the side and the top and bottom stamps
    EXPECT_TRUE(map.fogCleared);
    // Cleared: nothing more is stamped, rebuilt or drawn.
    map.RedrawFog();
    map.CreateFogLayer();
    Graphics screen;
    map.DrawFog(&screen);
    EXPECT_TRUE(TakeStamps().empty());
    EXPECT_EQ(Fake(fog)->log.count("drawRegionWithMask"), 0);
}

// A large level's stamps are drawn in runs: whatever the run's length, every stamp is drawn once, in
// the order of the cells, in the erasing mode, and the layer is left as the current target by none.
TEST_F(FogDrawTest, StampsDrawnInRunsAreTheStampsOfOneDraw)
{
    PassMap& map = *board->map;
    for (MapCell* cell : map.cells) cell->fogShade = (cell->row * 3 + cell->col) % 2 == 0 ? 0 : 130;
    board->Cell(2, 1)->fogShade = 255;  // a cell left out between stamped ones
    map.surfacesReady = true;
    map.fogRunStamps = 1000;
    map.CreateFogLayer();
    const std::vector<Stamp> whole = TakeStamps();
    ASSERT_GT(whole.size(), 12u);
    for (const size_t run : {size_t(1), size_t(2), size_t(5), whole.size() - 1, whole.size(), whole.size() + 1}) {
        SCOPED_TRACE(run);
        map.fogRunStamps = run;
        map.CreateFogLayer();
        std::vector<std::vector<float>> expected;
        for (const Stamp& stamp : whole) expected.push_back({stamp.x, stamp.y, stamp.alpha});
        ExpectStamps(expected, TakeStamps());
        EXPECT_EQ(Fake(unfog)->blendMode, kDrawModeErase);
        EXPECT_EQ(GetCurrentRenderTarget(), nullptr);
        EXPECT_TRUE(map.fogVertices.empty());
    }
}

TEST_F(FogDrawTest, FogIsDrawnThroughTheLayerWithThreeSoftCopiesAndRebuiltWhenLost)
{
    PassMap& map = *board->map;
    board->Cell(1, 1)->fogShade = 0;
    board->Cell(3, 2)->fogShade = 60;
    map.surfacesReady = true;
    map.CreateFogLayer();
    TakeStamps();
    board->cameras[0]->position = TPoint<float>(10.0f, 20.0f);
    board->cameras[0]->zoom = 2.0f;

    Graphics screen;
    screen.SetColor(Color(10, 20, 30, 40));
    screen.SetDrawMode(kDrawModeAdditive);
    map.DrawFog(&screen);
    const std::vector<std::vector<float>> draws = Calls(fog, "drawRegionWithMask");
    // At (-x * zoom, -y * zoom), stretched by zoom / fog scale; the mask is the fog layer.
    const float expected[4][2] = {{-20.0f, -40.0f}, {-16.0f, -40.0f}, {-16.0f, -36.0f}, {-20.0f, -36.0f}};
    ASSERT_EQ(draws.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(draws[i].size(), 14u);  // the mask pointer is not a number
        EXPECT_FLOAT_EQ(draws[i][8], expected[i][0]);
        EXPECT_FLOAT_EQ(draws[i][9], expected[i][1]);
        EXPECT_FLOAT_EQ(draws[i][10] - draws[i][8], 800.0f);
        EXPECT_FLOAT_EQ(draws[i][11] - draws[i][9], 400.0f);
    }
    EXPECT_NE(Fake(fog)->log.last("drawRegionWithMask").find("ptr"), std::string::npos);
    EXPECT_EQ(map.viewZoom, 2.0f);
    EXPECT_EQ(screen.GetColor(), Color(10, 20, 30, 40));  // the drawing state is restored
    EXPECT_EQ(screen.GetDrawMode(), kDrawModeAdditive);
    EXPECT_FALSE(screen.GetColorizeImages());
    EXPECT_TRUE(TakeStamps().empty());  // the layer was kept

    // A lost layer is made again, and every clear cell stamped into it again.
    ++mHost.displayModeCounter;
    map.DrawFog(&screen);
    EXPECT_FALSE(map.fogLayer->IsContentLost());
    EXPECT_EQ(TakeStamps().size(), 2u + 1u + 2u);  // (1, 1) with its border stamp, (3, 2) with two
}

}  // namespace
