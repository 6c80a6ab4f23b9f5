// Scenes drawn through Sexy::Graphics on the real back ends (the Direct3D 9 and Direct3D 8 shaped
// devices and OpenGL, on Mesa), read back and checked pixel by pixel; images and a TrueType font are prepared on a
// second thread first, as the loader threads do. Render targets lost with the Direct3D device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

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
#include "platform/d3d9/D3D9TestHooks.h"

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
    // The screen's pixels with only the image drawn at (x, y) on black; empty when they cannot be read.
    std::vector<uint32_t> ShowAlone(SexyImage* image, int32_t x, int32_t y)
    {
        Graphics screen;
        screen.SetColor(Color(0, 0, 0));
        screen.FillRect(0, 0, kWidth, kHeight);
        screen.DrawImage(image, x, y);
        std::vector<uint32_t> pixels = Read();
        EXPECT_EQ(pixels.size(), size_t(kWidth) * kHeight);
        return pixels.size() == size_t(kWidth) * kHeight ? pixels : std::vector<uint32_t>();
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

// One scene of fills and text lines interleaved with operations that draw alone (a line, an image), a
// text line crossing its clip, fills in another draw mode and a fill over text: drawn once directly and
// once gathered in the open batch, the back buffers must be equal pixel for pixel.
TEST_P(GraphicsBackEnd, GatheredFillsAndTextDrawTheSamePixelsInTheSameOrder)
{
    const bool haveFont = widgets_test::CopyDejaVu("backend/batch.ttf");
    std::unique_ptr<SexyFont> font;
    if (haveFont) {
        font = std::make_unique<SexyFont>(u"BATCH", u"backend/batch.ttf");
        font->SetTrueTypeSize(14);
    }
    std::vector<uint32_t> argb(8 * 8, 0xFF2080F0u);
    SexyImage image;
    image.SetPixels(argb.data(), 8, 8);

    const auto scene = [&](Graphics& g) {
        g.SetColor(Color(0, 0, 0));
        g.FillRect(0, 0, kWidth, kHeight);
        g.SetColor(Color(200, 40, 40));
        g.FillRect(4, 4, 60, 30);
        g.SetFont(font.get());
        g.SetColor(Color(250, 250, 120));
        g.DrawString(u"Gold 1250", 6, 20);
        g.SetColor(Color(40, 200, 40, 160));
        g.FillRect(30, 8, 20, 20);  // over the text: drawn after it
        g.DrawLine(0, 40, 150, 40);
        g.SetColor(Color(30, 30, 200));
        g.FillRect(10, 44, 40, 10);
        g.DrawImage(&image, 20, 46);
        g.SetColor(Color(90, 90, 90, 200));
        g.SetDrawMode(Sexy::kDrawModeAdditive);
        g.FillRect(14, 48, 40, 10);
        g.SetDrawMode(Sexy::kDrawModeNormal);
        g.PushState();
        g.ClipRect(70, 60, 50, 12);  // cuts the line of text through its glyphs
        g.SetColor(Color(255, 255, 255));
        g.DrawString(u"Harrowind walls", 64, 62);
        g.SetColor(Color(120, 20, 160));
        g.FillRect(60, 55, 80, 30);  // held to the clip
        g.PopState();
        g.SetColor(Color(255, 255, 255));
        g.DrawString(u"Wood 75", 80, 90);
    };

    Graphics direct;
    scene(direct);
    const std::vector<uint32_t> alone = Read();
    ASSERT_EQ(alone.size(), size_t(kWidth) * kHeight);
    ExpectRgb(At(alone, 5, 5), 200, 40, 40, "a fill");

    Graphics gathered;
    gathered.BeginBatching();
    gathered.BeginBatching();
    scene(gathered);
    gathered.EndBatching();
    gathered.EndBatching();
    const std::vector<uint32_t> batched = Read();
    ASSERT_EQ(batched.size(), alone.size());
    int differing = 0;
    for (size_t i = 0; i < alone.size(); i++) differing += alone[i] != batched[i];
    EXPECT_EQ(differing, 0);
}

// Transformed images (rotated, scaled, mirrored, tinted, sheared into triangles, particles' triangle
// lists) gathered in the open batch land on the same pixels as drawn alone, in the same order: between
// fills, in two draw modes, one picture in both filters, a quad crossing the clip. On the Direct3D 9
// device the gathered scene takes fewer draw calls.
TEST_P(GraphicsBackEnd, GatheredTransformedImagesDrawTheSamePixelsInTheSameOrder)
{
    std::vector<uint32_t> argb(16 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            argb[size_t(y) * 16 + size_t(x)] = 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40u;
    SexyImage image;
    image.SetPixels(argb.data(), 16, 16);
    std::vector<uint32_t> spots(8 * 8, 0x80F0F0F0u);
    SexyImage spot;
    spot.SetPixels(spots.data(), 8, 8);

    const auto scene = [&](Graphics& g) {
        g.SetColor(Color(0, 0, 0));
        g.FillRect(0, 0, kWidth, kHeight);
        g.DrawImage(&image, 4, 4);
        g.DrawImageRotatedF(&image, 40.0f, 10.0f, 30.0f, nullptr);
        g.DrawImage(&image, TRect<int32_t>(70, 4, 40, 24), TRect<int32_t>(0, 0, 16, 16));  // scaled
        g.SetColor(Color(40, 200, 40));
        g.FillRect(20, 20, 30, 8);  // over the images: drawn after them
        g.SetColorizeImages(true);
        g.SetColor(Color(255, 128, 64, 180));
        g.DrawImageMirror(&image, 30, 30, true);  // tinted and mirrored
        g.SetColorizeImages(false);
        g.SetLinearFilter(true);
        g.DrawImage(&image, TRect<int32_t>(60, 40, 33, 21), TRect<int32_t>(0, 0, 16, 16));
        g.SetLinearFilter(false);
        g.DrawImage(&image, TRect<int32_t>(96, 40, 33, 21), TRect<int32_t>(0, 0, 16, 16));
        const Sexy::SexyTriVertex a{10, 60, 0, 0, 0xFFFFFFFFu}, b{40, 60, 1, 0, 0xFFFF8080u},
            c{20, 90, 0, 1, 0xFF80FF80u}, d{50, 90, 1, 1, 0xFFFFFFFFu};
        g.DrawTriangleTex(&image, a, b, c);  // a sheared member's two triangles
        g.DrawTriangleTex(&image, c, d, b);
        g.SetDrawMode(Sexy::kDrawModeAdditive);
        const Sexy::SexyTriVertex particles[2][3] = {
            {{60, 70, 0, 0, 0xFFFFFFFFu}, {76, 70, 1, 0, 0xFFFFFFFFu}, {60, 86, 0, 1, 0xFFFFFFFFu}},
            {{66, 74, 0, 0, 0xC0FF4040u}, {82, 74, 1, 0, 0xC0FF4040u}, {66, 90, 0, 1, 0xC0FF4040u}}};
        g.DrawTrianglesTex(&spot, particles, 2);
        g.SetDrawMode(Sexy::kDrawModeNormal);
        g.PushState();
        g.ClipRect(100, 70, 20, 12);  // cuts the turned image
        g.DrawImageRotatedF(&image, 104.0f, 66.0f, 45.0f, nullptr);
        g.PopState();
        g.DrawImage(&image, 120, 90);
    };

    Graphics direct;
    const int callsBefore = D3D9TestHooks::counters().drawCalls;
    scene(direct);
    const int directCalls = D3D9TestHooks::counters().drawCalls - callsBefore;
    const std::vector<uint32_t> alone = Read();
    ASSERT_EQ(alone.size(), size_t(kWidth) * kHeight);
    ExpectRgb(At(alone, 25, 22), 40, 200, 40, "a fill over the images");

    Graphics gathered;
    gathered.BeginBatching();
    const int gatheredBefore = D3D9TestHooks::counters().drawCalls;
    scene(gathered);
    gathered.EndBatching();
    const int gatheredCalls = D3D9TestHooks::counters().drawCalls - gatheredBefore;
    const std::vector<uint32_t> batched = Read();
    ASSERT_EQ(batched.size(), alone.size());
    int differing = 0;
    for (size_t i = 0; i < alone.size(); i++) differing += alone[i] != batched[i];
    EXPECT_EQ(differing, 0);
    if (GetParam() == K_RENDERER_D3D9) {
        EXPECT_LT(gatheredCalls, directCalls);
    }
}

// A picture read from a file is only decoded on the loader thread; its first use uploads it, also when the
// resource manager has marked it dirty (it has no pixels of its own to upload). When that first use is a
// draw into a render target (as the map's fog picture is first drawn into its fog layer, once), the picture
// must land in the target all the same. The target is read back by drawing it on the screen.
TEST_P(GraphicsBackEnd, APictureFromAFileFirstDrawnIntoARenderTargetFillsTheTarget)
{
    const struct {
        const char* name;
        bool fromFile;
        bool markedDirty;  // as the resource manager marks every image it loads
        bool triangles;    // drawn as two textured triangles rather than as an image
    } cases[] = {
        {"made from pixels, drawn as an image", false, false, false},
        {"read from a file, drawn as an image", true, false, false},
        {"read from a file and marked dirty, drawn as an image", true, true, false},
        {"read from a file and marked dirty, drawn as triangles", true, true, true},
    };
    constexpr int32_t kSide = 32;
    int32_t index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SexyImage picture;
        if (c.fromFile) {
            // Each case its own file: pictures of one file are shared.
            const std::string path = "backend/first_upload" + std::to_string(index++);
            widgets_test::WriteSolidPng(path + ".png", kSide, kSide, KImagePixel(34, 204, 85, 255));
            bool loaded = false;
            std::thread loader([&] { loaded = picture.Load(path, false, true, false); });
            loader.join();
            ASSERT_TRUE(loaded);
            ASSERT_EQ(picture.GetWidth(), kSide);
            if (c.markedDirty) picture.SetDirty();
        } else {
            const std::vector<uint32_t> argb(size_t(kSide) * kSide, 0xFF22CC55u);
            picture.SetPixels(argb.data(), kSide, kSide);
        }

        SexyImage target;
        target.Create(kSide, kSide);
        {
            Graphics into(&target, true, true);
            if (c.triangles) {
                const float s = float(kSide);
                const Sexy::SexyTriVertex triangles[2][3] = {
                    {{0, 0, 0, 0, 0xFFFFFFFFu}, {s, 0, 1, 0, 0xFFFFFFFFu}, {s, s, 1, 1, 0xFFFFFFFFu}},
                    {{0, 0, 0, 0, 0xFFFFFFFFu}, {s, s, 1, 1, 0xFFFFFFFFu}, {0, s, 0, 1, 0xFFFFFFFFu}}};
                into.DrawTrianglesTex(&picture, triangles, 2);
            } else {
                into.DrawImage(&picture, 0, 0);
            }
        }
        Sexy::EndCurrentRenderTarget();

        const std::vector<uint32_t> pixels = ShowAlone(&target, 20, 30);
        ASSERT_FALSE(pixels.empty());
        ExpectRgb(At(pixels, 21, 31), 34, 204, 85, "the target's first pixel");
        ExpectRgb(At(pixels, 20 + kSide / 2, 30 + kSide / 2), 34, 204, 85, "the target's middle");
        ExpectRgb(At(pixels, 19 + kSide, 29 + kSide), 34, 204, 85, "the target's last pixel");
        ExpectRgb(At(pixels, 21 + kSide, 31 + kSide), 0, 0, 0, "beyond the target");
    }
}

// On the Direct3D shaped devices a device reset rebuilds render targets empty. Every owner that asks in
// the frames before the image is drawn into again is told so (one only redraws what it is told about);
// drawing into it again makes it whole.
class TargetLossBackEnd : public GraphicsBackEnd {
protected:
    void TearDown() override
    {
        D3D9TestHooks::restoreDefaults();
        GraphicsBackEnd::TearDown();
    }
    static void Fill(SexyImage& target, const Color& colour)
    {
        {
            Graphics into(&target, true, true);
            into.SetColor(colour);
            into.FillRect(0, 0, target.GetWidth(), target.GetHeight());
        }
        Sexy::EndCurrentRenderTarget();
    }
};

TEST_P(TargetLossBackEnd, ARebuiltTargetIsLostToEveryCallerUntilItIsDrawnAgain)
{
    SexyImage target;
    target.Create(16, 16);
    Fill(target, Color(40, 80, 200));
    EXPECT_FALSE(target.IsContentLost());

    const int resets = D3D9TestHooks::counters().resets;
    D3D9TestHooks::loseDevice();
    mWindow->flipBackBuffer(true);
    D3D9TestHooks::allowDeviceReset();
    mWindow->flipBackBuffer(true);
    ASSERT_EQ(D3D9TestHooks::counters().resets, resets + 1) << "the device came back";
    EXPECT_TRUE(target.IsContentLost()) << "the first caller of the frame";
    EXPECT_TRUE(target.IsContentLost()) << "a second caller of the same frame";
    mWindow->flipBackBuffer(true);
    EXPECT_TRUE(target.IsContentLost()) << "a later frame, the target still empty";

    Fill(target, Color(200, 120, 40));
    EXPECT_FALSE(target.IsContentLost());
    const std::vector<uint32_t> pixels = ShowAlone(&target, 10, 10);
    ASSERT_FALSE(pixels.empty());
    ExpectRgb(At(pixels, 17, 17), 200, 120, 40, "the redrawn target");
}

INSTANTIATE_TEST_SUITE_P(DirectShapes, TargetLossBackEnd, ::testing::Values(K_RENDERER_D3D9, K_RENDERER_D3D8),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == K_RENDERER_D3D9 ? "Direct3D9" : "Direct3D8");
                         });

INSTANTIATE_TEST_SUITE_P(AllBackEnds, GraphicsBackEnd,
                         ::testing::Values(K_RENDERER_D3D9, K_RENDERER_GL, K_RENDERER_D3D8),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == K_RENDERER_D3D9   ? "Direct3D9"
                                                : info.param == K_RENDERER_D3D8 ? "Direct3D8"
                                                                                : "OpenGL");
                         });
