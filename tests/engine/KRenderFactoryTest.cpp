/*
 * Tests the factory that makes windows, pictures and batches through whichever render backends are
 * installed. Creating a window fixes the renderer type, and that type then decides what
 * createGraphic and createBatch make. Backends and type are global, so the fixture resets both
 * around each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/KRenderFactory.h"
#include "fakes/render/FakeRenderBackends.h"

namespace {

class RenderFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setRendererType(K_RENDERER_NONE);
        setRenderBackends(&mBackends);
    }
    void TearDown() override
    {
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }
    fakes::FakeRenderBackends mBackends;
};

TEST_F(RenderFactoryTest, NothingBeforeAWindowOrForUnknownTypes)
{
    EXPECT_EQ(createGraphic(), nullptr);
    EXPECT_EQ(createBatch(), nullptr);
    EXPECT_EQ(createWindow(2, 0), nullptr);
    EXPECT_EQ(getRendererType(), K_RENDERER_NONE);
    EXPECT_EQ(createGraphic(), nullptr);
    EXPECT_TRUE(mBackends.windows.empty());
}

TEST_F(RenderFactoryTest, TheWindowTypeDecidesPicturesAndBatches)
{
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_GL, 1));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(getRendererType(), K_RENDERER_GL);
    // The second argument of createWindow reaches the backend unchanged.
    EXPECT_EQ(mBackends.windowArguments, std::vector<int32_t>{1});
    std::unique_ptr<KGraphic> picture(createGraphic());
    std::unique_ptr<KBatch> batch(createBatch());
    EXPECT_NE(picture, nullptr);
    EXPECT_NE(batch, nullptr);
    window.reset();
    EXPECT_EQ(getRendererType(), K_RENDERER_GL);  // stays after the window is gone
    // A refused type returns null and leaves the earlier choice in force.
    EXPECT_EQ(createWindow(7, 0), nullptr);
    EXPECT_EQ(getRendererType(), K_RENDERER_GL);
}

TEST(RenderFactoryWithoutBackends, MakesNothing)
{
    setRenderBackends(nullptr);
    EXPECT_EQ(createWindow(K_RENDERER_D3D9, 0), nullptr);
    // The failed call must not record the type it was asked for.
    EXPECT_EQ(getRendererType(), K_RENDERER_NONE);
}

}  // namespace
