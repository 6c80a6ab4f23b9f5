// The comics control drawn on the real back ends through the widget manager and read back: a picture
// loaded from its file as the resource manager loads it, at its own size, covers the control's frame
// exactly; at 50 % it covers the middle of the frame; a layer shifted by its offset moves with it; and
// nothing lands outside the frame.

#include "game/level/NComics.h"

#include "ComicsTestFiles.h"

#include "engine/KGraphic.h"
#include "engine/TestFiles.h"
#include "framework/widgets/BackEndTestSupport.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Transform.h"
#include "framework/widgets/WidgetManager.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"
#include "ui/XmlEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Sexy;
using comicstest::Install;

namespace {

// The frame spans 112 to 912 across and 60 to 510 down on the 1024 by 768 screen, so probes a few
// pixels outside it still hit real pixels.
constexpr int kFrameX = 112, kFrameY = 60, kFrameW = 800, kFrameH = 450;

// The four quarters of the test picture, as engine pixels (red in the low byte).
const uint32_t kTopLeft = KImagePixel(230, 30, 30, 255);
const uint32_t kTopRight = KImagePixel(30, 230, 30, 255);
const uint32_t kBottomLeft = KImagePixel(30, 30, 230, 255);
const uint32_t kBottomRight = KImagePixel(230, 230, 30, 255);
const uint32_t kBlack = KImagePixel(0, 0, 0, 255);

// LoadFromXml runs in this class's own constructor body, where virtual calls already reach the
// CreateCustomControl override; from the base constructor they would not. The dialog description
// must be loaded first, which SetUp does through mDialogs.
class PixelsDialog : public NDialog {
public:
    PixelsDialog() : NDialog("ComicsDlg") { LoadFromXml(); }
    NControlPtr CreateCustomControl(const yasper::ptr<XmlControl>& description, Widget*) override
    {
        return CreateLevelControl(description, this);
    }
    NComics* Comics() { return dynamic_cast<NComics*>(FindControl("comics").get()); }
};

class ComicsPixels : public widgets_test::BackEndTestOf<1024, 768> {
protected:
    void SetUp() override
    {
        BackEndTestOf::SetUp();
        Install("res/animations/comics.xml",
                enginetest::readText(std::string(HARROWIND_FIXTURES_DIR) + "/comics/comics_anim.xml"));
        // An 800 x 450 picture in four coloured quarters, loaded from its file with the steps the resource
        // manager takes for an image without alpha.
        std::vector<uint32_t> pixels(size_t(kFrameW) * kFrameH);
        // The quarters meet at x 400 and y 225: pixel (399, 224) is the last of the top-left one
        // and (400, 225) the first of the bottom-right one.
        for (int y = 0; y < kFrameH; ++y)
            for (int x = 0; x < kFrameW; ++x)
                pixels[size_t(y) * kFrameW + x] = y < kFrameH / 2 ? (x < kFrameW / 2 ? kTopLeft : kTopRight)
                                                                  : (x < kFrameW / 2 ? kBottomLeft : kBottomRight);
        // The process id keeps test processes running side by side from writing or removing each
        // other's file.
        const std::string file = "comics_pixels/quarters." + std::to_string(getpid()) + ".png";
        widgets_test::WritePng(file, kFrameW, kFrameH, pixels);
        mHost.imageManager.GetSharedImage(mPicture, u"IMG_QUARTERS", std::u16string(file.begin(), file.end()), u"",
                                          false, nullptr, true, true);
        std::filesystem::remove(file);
        ASSERT_NE(mPicture.Get(), nullptr);
        mPicture.Get()->SetDirty();
        mPicture.Get()->EnsureFrames();
        // The map entry gets the raw pointer of the image mPicture refers to, under the id that
        // the layer in DrawLayer names. TearDown therefore empties the map before it lets mPicture
        // go.
        mHost.images[u"IMG_QUARTERS"] = std::make_unique<SharedItem<SexyImage>>();
        mHost.images[u"IMG_QUARTERS"]->SetObject(mPicture.Get());

        mDialogs = ui_test::LoadManager(
            "<root><styles/><dialogs><dialog id=\"ComicsDlg\"><rect x=\"0\" y=\"0\" w=\"1024\" h=\"768\"/>"
            "<controls><control id=\"comics\" type=\"comics_control\" clip=\"1\"><rect x=\"" +
            std::to_string(kFrameX) + "\" y=\"" + std::to_string(kFrameY) + "\" w=\"" + std::to_string(kFrameW) +
            "\" h=\"" + std::to_string(kFrameH) + "\"/></control></controls></dialog></dialogs></root>");
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there is no dialog yet, hence
        // the checks. The widget leaves the manager before either is destroyed, and the base
        // fixture is torn down last, after the picture.
        if (mDialog && mManager) mManager->RemoveWidget(mDialog.get());
        mDialog.reset();
        mManager.reset();
        mDialogs.reset();
        mHost.images.clear();
        mPicture = SharedItemRef<SexyImage>();
        BackEndTestOf::TearDown();
    }

    // Plays the comics of one layer until its cover is gone and draws the screen once.
    std::vector<uint32_t> DrawLayer(const std::string& layerAttributes)
    {
        const std::string name = "pixels_" + std::to_string(getpid());
        // The callers give equal start and end zooms, and equal shifts where they shift at all, so
        // the picture stands still and the result does not hang on how far the 60 updates advance
        // the time.
        Install("res/xml/comics/" + name + ".xml",
                "<comics time_ms=\"100000\"><layer image=\"IMG_QUARTERS\" " + layerAttributes + "/></comics>");
        mDialog = std::make_unique<PixelsDialog>();
        mManager = std::make_unique<WidgetManager>(&mHost);
        mManager->mWidth = kWidth;
        mManager->mHeight = kHeight;
        mManager->AddWidget(mDialog.get());
        NComics* comics = mDialog->Comics();
        EXPECT_NE(comics, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // above and an empty vector goes back, which the size check in ExpectProbes then stops.
        if (!comics) return {};
        comics->SetComics(name);
        for (int i = 0; i < 60; ++i) comics->Update();
        std::filesystem::remove("res/xml/comics/" + name + ".xml");
        mDialog->MarkDirty();
        Graphics g;
        mManager->DrawScreen(&g);
        return Read();
    }

    SharedItemRef<SexyImage> mPicture;
    std::unique_ptr<XmlDialogManager> mDialogs;
    std::unique_ptr<WidgetManager> mManager;
    std::unique_ptr<PixelsDialog> mDialog;
};

struct Probe {
    int x, y;  // relative to the frame's top-left corner
    uint32_t expected;
    const char* what;
};

// Adds the frame's corner to each probe: (-4, 10) is read at (108, 70), index 70 * 1024 + 108 =
// 71788. The size check comes first because it guards that index. The three colour channels are
// compared one by one within 8 and alpha is ignored, so an expected 230 accepts 222 to 238.
void ExpectProbes(const std::vector<uint32_t>& pixels, const std::vector<Probe>& probes)
{
    ASSERT_EQ(pixels.size(), size_t(1024) * 768);
    for (const Probe& probe : probes) {
        const uint32_t p = pixels[size_t(kFrameY + probe.y) * 1024 + size_t(kFrameX + probe.x)];
        const uint32_t e = probe.expected;
        EXPECT_NEAR(int(p & 0xFF), int(e & 0xFF), 8) << probe.what << " at " << probe.x << "," << probe.y;
        EXPECT_NEAR(int((p >> 8) & 0xFF), int((e >> 8) & 0xFF), 8) << probe.what << " at " << probe.x << "," << probe.y;
        EXPECT_NEAR(int((p >> 16) & 0xFF), int((e >> 16) & 0xFF), 8)
            << probe.what << " at " << probe.x << "," << probe.y;
    }
}

// The corner probes lie three pixels inside the frame, and the two near the centre sit four pixels
// either side of where the quarters meet, so a picture of the wrong scale or position shows the
// wrong colour there.
TEST_P(ComicsPixels, APictureAtItsOwnSizeFillsTheFrame)
{
    ExpectProbes(DrawLayer("zoom_start=\"100\" zoom_end=\"100\""),
                 {{3, 3, kTopLeft, "frame's top-left corner"},
                  {kFrameW - 4, 3, kTopRight, "frame's top-right corner"},
                  {3, kFrameH - 4, kBottomLeft, "frame's bottom-left corner"},
                  {kFrameW - 4, kFrameH - 4, kBottomRight, "frame's bottom-right corner"},
                  {kFrameW / 2 - 4, kFrameH / 2 - 4, kTopLeft, "just above and left of the centre"},
                  {kFrameW / 2 + 4, kFrameH / 2 + 4, kBottomRight, "just below and right of the centre"},
                  {-4, 10, kBlack, "left of the frame"},
                  {kFrameW + 3, 10, kBlack, "right of the frame"},
                  {10, kFrameH + 3, kBlack, "below the frame"}});
}

TEST_P(ComicsPixels, HalfTheZoomCoversTheMiddleOfTheFrame)
{
    // 400 x 225 about the frame's centre: from (200, 112.5) to (600, 337.5).
    ExpectProbes(DrawLayer("zoom_start=\"50\" zoom_end=\"50\""),
                 {{204, 117, kTopLeft, "the picture's top-left corner"},
                  {596, 117, kTopRight, "the picture's top-right corner"},
                  {204, 333, kBottomLeft, "the picture's bottom-left corner"},
                  {596, 333, kBottomRight, "the picture's bottom-right corner"},
                  {195, 117, kBlack, "left of the picture"},
                  {204, 107, kBlack, "above the picture"},
                  {605, 333, kBlack, "right of the picture"},
                  {596, 342, kBlack, "below the picture"}});
}

// The shifted picture would span (100, 50) to (900, 500) in frame coordinates, so the frame's
// corner probe (796, 446) shows picture pixel (696, 396). Without clipping the last two probes
// would hit picture pixels (703, 396) and (696, 403) and read the bottom-right colour instead of
// black.
TEST_P(ComicsPixels, TheLayerShiftMovesThePictureAndTheFrameClipsIt)
{
    ExpectProbes(
        DrawLayer("image_shift=\"100,50\" moved_shift=\"100,50\" zoom_start=\"100\" zoom_end=\"100\""),
        {{96, 46, kBlack, "the frame's field left and above the shifted picture"},
         {104, 54, kTopLeft, "the shifted picture's top-left corner"},
         {kFrameW / 2 + 104, kFrameH / 2 + 54, kBottomRight, "the shifted centre"},
         {kFrameW - 4, kFrameH - 4, kBottomRight, "the frame's corner shows the picture's bottom-right quarter"},
         {kFrameW + 3, kFrameH - 4, kBlack, "the picture is clipped at the frame's right edge"},
         {kFrameW - 4, kFrameH + 3, kBlack, "the picture is clipped at the frame's bottom edge"}});
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, ComicsPixels, ::testing::Values(K_RENDERER_D3D9, K_RENDERER_GL, K_RENDERER_D3D8),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Values other than the two Direct3D ones are named OpenGL.
                             // GoogleTest needs a unique name for each parameter, so another
                             // renderer in the list needs its own branch.
                             return std::string(info.param == K_RENDERER_D3D9   ? "Direct3D9"
                                                : info.param == K_RENDERER_D3D8 ? "Direct3D8"
                                                                                : "OpenGL");
                         });

}  // namespace
