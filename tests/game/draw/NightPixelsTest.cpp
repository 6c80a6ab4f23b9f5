// The night overlay drawn on both real back ends (the Direct3D 9 shaped device and OpenGL) and read back:
// it darkens what lies under it towards its blue-green tint.

#include "game/draw/NightRect.h"

#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/KWindowCommon.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/WidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class NightPixels : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        installRenderBackends();
        mWindow.reset(createWindow(GetParam(), 0));
        ASSERT_NE(mWindow, nullptr);
        ASSERT_TRUE(mWindow->createGameWindow(kWidth, kHeight, 32, true, "night test", 0));
        mHost.window = mWindow.get();
        Sexy::SetWidgetsHost(&mHost);
        mWindow->setClearColor(0, 0, 0, 1);
        mWindow->setWorldView(0, 0, 0, 1, true);
    }
    void TearDown() override
    {
        Sexy::EndCurrentRenderTarget();
        Sexy::SetWidgetsHost(nullptr);
        mWindow.reset();
    }
    uint32_t PixelAt(int x, int y)
    {
        KImage image;
        auto* common = dynamic_cast<KWindowCommon*>(mWindow.get());
        if (!common || !common->getBackBufferAsImage(0, 0, &image) || !image.GetPixels()) return 0;
        return image.GetPixels()[size_t(y) * kWidth + size_t(x)];
    }
    std::unique_ptr<KWindow> mWindow;
    widgets_test::FakeWidgetsHost mHost;
};

TEST_P(NightPixels, TheOverlayDarkensTheMap)
{
    Sexy::Graphics g;
    g.SetColor(Sexy::Color(200, 200, 200));
    g.FillRect(0, 0, kWidth, kHeight);

    Sexy::NightRect night;
    night.nightTarget = 128.0f;
    night.StartFade();  // full night: alpha 64
    night.Draw(&g);

    const uint32_t p = PixelAt(40, 30);
    const int r = int(p & 0xFF), gr = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    // 200 x (1 - 64/255) + tint x 64/255: (150, 156, 161).
    EXPECT_NEAR(r, 150, 4);
    EXPECT_NEAR(gr, 156, 4);
    EXPECT_NEAR(b, 161, 4);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, NightPixels, ::testing::Values(K_RENDERER_D3D9, K_RENDERER_GL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == K_RENDERER_D3D9 ? "Direct3D9" : "OpenGL");
                         });

}  // namespace
