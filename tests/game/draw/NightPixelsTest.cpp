// The night overlay drawn on both real back ends (the Direct3D 9 shaped device and OpenGL) and read back:
// it darkens what lies under it towards its blue-green tint.

#include "game/draw/NightRect.h"

#include "framework/widgets/BackEndTestSupport.h"
#include "framework/widgets/Graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using NightPixels = widgets_test::BackEndTest;

TEST_P(NightPixels, TheOverlayDarkensTheMap)
{
    Sexy::Graphics g;
    g.SetColor(Sexy::Color(200, 200, 200));
    g.FillRect(0, 0, NightPixels::kWidth, NightPixels::kHeight);

    Sexy::NightRect night;
    night.nightTarget = 128.0f;
    night.StartFade();  // full night: alpha 64
    night.Draw(&g);

    const std::vector<uint32_t> pixels = Read();
    ASSERT_FALSE(pixels.empty());
    const uint32_t p = NightPixels::At(pixels, 40, 30);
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
