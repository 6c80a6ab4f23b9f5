// Scenes drawn through Sexy::Graphics on both real back ends (the Direct3D 9 shaped device and
// OpenGL, on Mesa), read back and checked pixel by pixel; images and a TrueType font are prepared on a
// second thread first, as the loader threads do.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/KWindowCommon.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "engine/text/KTextFace.h"
#include "framework/widgets/BackEndTestSupport.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"

using Sexy::Color;
using Sexy::Graphics;
using Sexy::SexyFont;
using Sexy::SexyImage;
using Sexy::TRect;

namespace {

class GraphicsBackEnd : public widgets_test::BackEndTest {
protected:
    void TearDown() override
    {
        KTextFace::releaseSharedBatch();
        BackEndTest::TearDown();
    }
    static void ExpectRgb(uint32_t p, int r, int g, int b, const char* what, int tolerance = 3)
    {
        BackEndTest::ExpectRgb(p, r, g, b, what, tolerance);
    }
};

}  // namespace

TEST_P(GraphicsBackEnd, ImagesAndFontPreparedOffTheMainThreadDrawOnIt)
{
    widgets_test::WriteSolidPng("backend/green.png", 16, 8, KImagePixel(0, 255, 0, 255));
    const bool haveFont = widgets_test::CopyDejaVu("backend/sans.ttf");
    SexyImage image;
    std::unique_ptr<SexyFont> font;
    bool loaded = false;
    int32_t width = 0;
    std::thread loader([&] {
        loaded = image.Load(std::string("backend/green"), false, true, false);
        if (haveFont) {
            font = std::make_unique<SexyFont>(u"SANS", u"backend/sans.ttf");
            font->SetTrueTypeSize(16);
            width = font->StringWidth(u"Harrowind");
        }
    });
    loader.join();
    ASSERT_TRUE(loaded);

    Graphics g;
    g.DrawImage(&image, 10, 10);
    g.DrawImage(&image, TRect<int32_t>(40, 10, 32, 16), TRect<int32_t>(0, 0, 16, 8));
    if (font) {
        EXPECT_GT(width, 40);
        g.SetFont(font.get());
        g.SetColor(Color(255, 255, 255));
        g.DrawString(u"Harrowind", 10, 60);
    }
    const std::vector<uint32_t> pixels = Read();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    ExpectRgb(At(pixels, 10, 10), 0, 255, 0, "image corner");
    ExpectRgb(At(pixels, 25, 17), 0, 255, 0, "image far corner");
    ExpectRgb(At(pixels, 26, 10), 0, 0, 0, "right of the image");
    ExpectRgb(At(pixels, 69, 23), 0, 255, 0, "stretched image near its far corner");
    ExpectRgb(At(pixels, 72, 25), 0, 0, 0, "right of the stretched image");
    if (font) {
        int lit = 0;
        for (int y = 60; y < 85; y++)
            for (int x = 10; x < 10 + width; x++) lit += (At(pixels, x, y) & 0xFF) > 128;
        EXPECT_GT(lit, 50) << "text pixels";
    }
}

TEST_P(GraphicsBackEnd, ShapesBoxesAndRotation)
{
    std::vector<uint32_t> box(30 * 30, KImagePixel(0, 0, 255, 255));
    for (int y = 10; y < 20; y++)
        for (int x = 10; x < 20; x++) box[size_t(y) * 30 + size_t(x)] = KImagePixel(255, 255, 0, 255);
    SexyImage boxImage;
    std::vector<uint32_t> argb(box.size());
    for (size_t i = 0; i < box.size(); i++)
        argb[i] = (box[i] & 0xFF00FF00u) | ((box[i] & 0xFF) << 16) | ((box[i] >> 16) & 0xFF);
    boxImage.SetPixels(argb.data(), 30, 30);

    Graphics g;
    g.SetColor(Color(255, 0, 0));
    g.FillRect(2, 2, 6, 4);
    const Sexy::TPoint<int32_t> triangle[3] = {{100, 10}, {140, 10}, {120, 40}};
    g.PolyFill(triangle, 3);
    g.DrawImageBox(TRect<int32_t>(0, 0, 30, 30), TRect<int32_t>(10, 60, 90, 45), &boxImage);
    g.DrawImageRotated(&boxImage, 130, 110, 90.0f, nullptr);  // turns about its top-left corner: up and right

    const std::vector<uint32_t> pixels = Read();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    ExpectRgb(At(pixels, 2, 2), 255, 0, 0, "rectangle");
    ExpectRgb(At(pixels, 8, 2), 0, 0, 0, "right of the rectangle");
    ExpectRgb(At(pixels, 120, 15), 255, 0, 0, "polygon inside");
    ExpectRgb(At(pixels, 102, 35), 0, 0, 0, "polygon outside");
    ExpectRgb(At(pixels, 12, 62), 0, 0, 255, "box corner keeps its size");
    ExpectRgb(At(pixels, 55, 82), 255, 255, 0, "box centre stretches");
    ExpectRgb(At(pixels, 95, 100), 0, 0, 255, "box far corner");
    ExpectRgb(At(pixels, 135, 85), 0, 0, 255, "rotated image above its anchor");
    ExpectRgb(At(pixels, 125, 85), 0, 0, 0, "left of the rotated image");
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, GraphicsBackEnd, ::testing::Values(K_RENDERER_D3D9, K_RENDERER_GL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == K_RENDERER_D3D9 ? "Direct3D9" : "OpenGL");
                         });
