#pragma once
// A test fixture over one real back end (the parameter is the renderer type): a small game window (160 by
// 120 pixels, or the size BackEndTestOf is given) with
// the widgets' fake host installed, and the back buffer read back as pixels. Fixtures that make more
// (pictures, particle textures, a shared text batch) release it in their own TearDown before calling
// this one's.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/KWindowCommon.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/WidgetsTestSupport.h"

namespace widgets_test {

template <int Width = 160, int Height = 120>
class BackEndTestOf : public ::testing::TestWithParam<int> {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    void SetUp() override
    {
        installRenderBackends();
        mWindow.reset(createWindow(GetParam(), 0));
        ASSERT_NE(mWindow, nullptr);
        ASSERT_TRUE(mWindow->createGameWindow(kWidth, kHeight, 32, true, "back end test", 0));
        mHost.window = mWindow.get();
        Sexy::SetWidgetsHost(&mHost);
        mWindow->setClearColor(0, 0, 0, 1);
        mWindow->setWorldView(0, 0, 0, 1, true);
    }
    void TearDown() override
    {
        Sexy::EndCurrentRenderTarget();
        Sexy::SetWidgetsHost(nullptr);
        mHost.imageManager.PurgeUnused(true);
        mWindow.reset();
        // With the window gone, a later test that makes no window of its own must not make pictures or a
        // text batch for this back end.
        setRendererType(K_RENDERER_NONE);
    }

    // The back buffer's pixels, row by row, or nothing when it cannot be read.
    std::vector<uint32_t> Read()
    {
        KImage image;
        auto* common = dynamic_cast<KWindowCommon*>(mWindow.get());
        if (!common || !common->getBackBufferAsImage(0, 0, &image) || !image.GetPixels()) return {};
        return std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + size_t(kWidth) * kHeight);
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kWidth + size_t(x)]; }
    static void ExpectRgb(uint32_t p, int r, int g, int b, const char* what, int tolerance)
    {
        EXPECT_NEAR(int(p & 0xFF), r, tolerance) << what;
        EXPECT_NEAR(int((p >> 8) & 0xFF), g, tolerance) << what;
        EXPECT_NEAR(int((p >> 16) & 0xFF), b, tolerance) << what;
    }

    std::unique_ptr<KWindow> mWindow;
    FakeWidgetsHost mHost;
};

// The usual size; a class of its own, so fixtures built on it can name it as their base.
class BackEndTest : public BackEndTestOf<> {};

}  // namespace widgets_test
