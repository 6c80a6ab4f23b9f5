// The map's background: the mesh sizes (small pictures included), the ripple's phase range and vertex
// displacement, the sun-ray names, the render targets, and the two ways of drawing the background, over
// the recording render fakes.

#include "SurfaceTestSupport.h"
#include "framework/widgets/Transform.h"
#include "ui/DistortionMesh.h"
#include "ui/XmlEffect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace Sexy;
using namespace worldtest;

namespace {

constexpr float kPi = 3.1415927f;

// A ray animation of its own name: an image, a fade in and a loop.
void WriteRayAnimation(const std::string& name)
{
    const std::string xml = R"(<animation><commands>
        <action id="ray" type="setimage" to="IMG_SUN_RAY"/>
        <action id="in" params="alpha" from="0" to="100" time="500"/>
      </commands><program>
        <block id="start"><command action="ray"/><command action="in" block_on_complete="start"/></block>
      </program></animation>)";
    widgets_test::WriteFileInPlace("res/animations/" + name + ".xml", xml.data(), xml.size());
}

class BackgroundTest : public SurfaceTest {
protected:
    // A map of the background of that size (and its alpha picture when asked), loaded.
    PassMap& Load(int32_t width, int32_t height, bool withAlpha)
    {
        Image(u"IMG_BG_TEST", width, height);
        if (withAlpha) Image(u"IMG_BG_TEST_ALPHA", 300, 200);
        PassMap& map = *board->map;
        map.settings.Insert("bgimage_id", "IMG_BG_TEST");
        map.LoadBackground();
        return map;
    }
};

TEST_F(BackgroundTest, MeshSizesFollowThePictureAndSmallPicturesHaveNoInnerVertices)
{
    struct Case {
        int32_t width, height;
        uint32_t columns, rows;
    };
    // Under 400 x 200 the picture asks for fewer than two columns or rows; the mesh keeps two of each.
    const Case cases[] = {
        {2048, 1536, 10, 15}, {1536, 1152, 7, 11}, {399, 1000, 2, 10}, {1000, 199, 5, 2}, {150, 80, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        board.reset(new FakeBoard());
        PassMap& map = Load(c.width, c.height, false);
        ASSERT_TRUE(map.backgroundMesh);
        DistortionMesh& mesh = *map.backgroundMesh;
        EXPECT_EQ(mesh.GetColumns(), c.columns);
        EXPECT_EQ(mesh.GetRows(), c.rows);
        std::vector<DistortionMesh::Point> rest;
        for (uint32_t i = 0; i < mesh.GetRows(); ++i)
            for (uint32_t j = 0; j < mesh.GetColumns(); ++j) rest.push_back(mesh.GetPoint(j, i));
        map.UpdateBackgroundWaves(700);
        const float a = 0.00312f * map.wavePhase;
        size_t index = 0;
        for (uint32_t i = 0; i < mesh.GetRows(); ++i) {
            for (uint32_t j = 0; j < mesh.GetColumns(); ++j, ++index) {
                const bool inner = i >= 1 && j >= 1 && i + 1 < mesh.GetRows() && j + 1 < mesh.GetColumns();
                const float s = static_cast<float>(j) + a + static_cast<float>(i);
                EXPECT_NEAR(mesh.GetPoint(j, i).x, rest[index].x + (inner ? std::sin(s) : 0.0f), 1e-3f);
                EXPECT_NEAR(mesh.GetPoint(j, i).y, rest[index].y + (inner ? 2.0f * std::cos(s) : 0.0f), 1e-3f);
            }
        }
    }
}

TEST_F(BackgroundTest, PhaseStaysWithinOnePeriodForStepsOfAnySize)
{
    struct Case {
        int32_t episode, level;
        float k;
    };
    // Episode 2 ripples at half speed and only up and down, except its level 6.
    const Case cases[] = {{1, 1, 0.00312f}, {2, 1, 0.00156f}, {2, 6, 0.00312f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.episode) + "_" + std::to_string(c.level));
        board->episode = c.episode;
        board->level = c.level;
        PassMap& map = Load(800, 400, false);
        for (int32_t dt : {0, 1, 1007, 2013, -5000, 1000000, INT_MAX, INT_MIN, -1}) {
            map.UpdateBackgroundWaves(dt);
            EXPECT_LE(std::fabs(map.wavePhase), kPi / c.k + 1e-3f) << dt;
        }
        map.wavePhase = 0.0f;
        map.UpdateBackgroundWaves(100);
        EXPECT_FLOAT_EQ(map.wavePhase, 100.0f);
        const DistortionMesh& mesh = *map.backgroundMesh;
        const float s = 2.0f + c.k * 100.0f;
        const float dx = c.k == 0.00156f ? 0.0f : std::sin(s);
        EXPECT_NEAR(const_cast<DistortionMesh&>(mesh).GetPoint(1, 1).x, mesh.GetCellWidth() + dx, 1e-3f);
    }
}

TEST_F(BackgroundTest, SettingsGiveTheUndergroundFlagAndTheSunRayNames)
{
    for (const char* name : {"sun_ray1", "sun_ray2", "rays_1", "rays_2"}) WriteRayAnimation(name);
    Image(u"IMG_SUN_RAY", 16, 32);
    PassMap& map = *board->map;
    map.settings.Insert("level_type", "underlevel");
    map.LoadBackground();
    EXPECT_TRUE(map.underlevel);
    EXPECT_FALSE(map.backgroundMesh);  // no picture: nothing to draw
    map.settings.Clear();
    map.LoadBackground();
    EXPECT_FALSE(map.underlevel);

    struct Case {
        const char* setting;  // null: none
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {nullptr, "sun_ray1", "sun_ray2"}, {"", "sun_ray1", "sun_ray2"}, {"rays_", "rays_1", "rays_2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        map.settings.Clear();
        if (c.setting) map.settings.Insert("sun_rays_name", c.setting);
        board->Build(Rows(2, "22"));  // the sun rays are set up with the fog images
        EXPECT_EQ(map.sunRaysName, c.setting ? c.setting : "");
        for (int32_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(map.sunRays[i]);
            EXPECT_EQ(map.sunRays[i]->GetName(), i == 0 ? c.first : c.second);
            EXPECT_FALSE(map.sunRays[i]->HasFailed());
            EXPECT_TRUE(map.sunRays[i]->IsRunning());
            EXPECT_EQ(map.sunRays[i]->GetPos(), (std::pair<float, float>(512.0f, 384.0f)));
        }
        map.Clear();
    }
}

TEST_F(BackgroundTest, AMapWithoutAGridHoldsItsTwoSunRays)
{
    PassMap map;
    for (const std::unique_ptr<XmlEffect>& ray : map.sunRays) {
        ASSERT_TRUE(ray);
        EXPECT_FALSE(ray->IsRunning());
    }
}

TEST_F(BackgroundTest, WithoutAnAlphaPictureTheBackgroundIsDrawnThroughTheTransform)
{
    PassMap& map = Load(400, 300, false);
    SexyImage* background = map.backgroundImage;
    map.CreateRenderTargets();
    Transform transform;
    transform.Scale(2.0f, 2.0f);
    Graphics screen;
    map.DrawBackground(transform, TPoint<float>(50.0f, 30.0f), &screen, true);
    const std::vector<std::vector<float>> quads = Calls(background, "drawMappedQuad");
    ASSERT_EQ(quads.size(), 1u);
    // Centred at (2 * (200 - 50), 2 * (150 - 30)) at twice the size: from (-100, -60) to (700, 540).
    EXPECT_FLOAT_EQ(quads[0][8], -100.0f);
    EXPECT_FLOAT_EQ(quads[0][9], -60.0f);
    EXPECT_FLOAT_EQ(quads[0][12], 700.0f);
    EXPECT_FLOAT_EQ(quads[0][13], 540.0f);
    EXPECT_TRUE(Calls(map.mainTarget.get(), "drawMappedQuad").empty());
}

TEST_F(BackgroundTest, WithAnAlphaPictureTheTargetsLayTheStillPictureOverTheRipplingOne)
{
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects);
        board.reset(new FakeBoard());
        board->effects = effects;
        PassMap& map = Load(800, 600, true);
        SexyImage* background = map.backgroundImage;
        SexyImage* alpha = map.backgroundAlphaImage;
        ASSERT_NE(alpha, nullptr);
        map.CreateRenderTargets();
        EXPECT_EQ(map.mainTarget->GetWidth(), 1024);
        EXPECT_EQ(map.alphaTarget->GetWidth(), 512);
        EXPECT_EQ(Fake(map.mainTarget.get())->log.count("fillRectangle"), 1);  // cleared
        EXPECT_EQ(Fake(map.alphaTarget.get())->log.count("requestTargetClear"), 1);
        board->cameras[0]->position = TPoint<float>(40.0f, 20.0f);
        Graphics screen;
        Transform transform;
        map.DrawBackground(transform, TPoint<float>(40.0f, 20.0f), &screen, true);

        // The still picture into the main target at the camera's position and into the alpha target
        // at (0, 0) in erase mode, then the alpha picture at half the camera's position.
        const std::vector<std::vector<float>> quads = Calls(background, "drawMappedQuad");
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_FLOAT_EQ(quads[0][8], -40.0f);
        EXPECT_FLOAT_EQ(quads[0][9], -20.0f);
        EXPECT_FLOAT_EQ(quads[1][8], 0.0f);
        EXPECT_FLOAT_EQ(quads[1][9], 0.0f);
        EXPECT_NE(std::find(Fake(background)->log.calls.begin(), Fake(background)->log.calls.end(), "setBlendMode(3)"),
                  Fake(background)->log.calls.end());
        const std::vector<std::vector<float>> alphaQuads = Calls(alpha, "drawMappedQuad");
        ASSERT_EQ(alphaQuads.size(), 1u);
        EXPECT_FLOAT_EQ(alphaQuads[0][8], -20.0f);
        EXPECT_FLOAT_EQ(alphaQuads[0][9], -10.0f);
        EXPECT_EQ(GetCurrentRenderTarget(), nullptr);

        // On screen: the rippling mesh and the main target masked by the alpha target with effects,
        // the main target alone without.
        auto* batch = static_cast<fakes::FakeBatch*>(screen.GetBatch());
        EXPECT_EQ(batch->log.count("addColouredTriangle") > 0, effects);
        EXPECT_EQ(Fake(map.mainTarget.get())->log.count("drawRegionWithMask"), effects ? 1 : 0);
        EXPECT_EQ(Calls(map.mainTarget.get(), "drawMappedQuad").size(), effects ? 0u : 1u);

        // A lost target makes both again before the next drawing.
        ++mHost.displayModeCounter;
        map.DrawBackground(transform, TPoint<float>(40.0f, 20.0f), &screen, true);
        EXPECT_FALSE(map.mainTarget->IsContentLost());
        EXPECT_FALSE(map.alphaTarget->IsContentLost());
    }
}

}  // namespace
