// A fixture item drawn layer by layer through the OpenGL back end in an offscreen window and read back:
// the ground lies under the body, the body takes its tint, a hidden group and the click area are not
// drawn, and the item stands at its map position.

#include "game/draw/LayeredDrawer.h"

#include "DrawTestSupport.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/KWindowCommon.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Transform.h"
#include "framework/widgets/WidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Sexy;

namespace {

// Each run opens a real GL window, registers solid-colour squares with a fake widgets host, builds
// a drawer from inline XML, draws every layer and compares single pixels of the back buffer. The
// fixture holds the window, host, images, owner and drawer, so the test body only describes the
// item and its expectations. Setup has to come before any image is made, and the read has to wait
// until the Graphics object is gone.
constexpr int32_t kSize = 64;

struct Rgb {
    int32_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Lets a failed EXPECT_EQ print the channel values.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class Owner : public IDrawerOwner {
public:
    // The window's centre. DrawLayer is passed a zero point, so the squares can only reach the
    // middle through this position.
    TPoint<float> GetDrawerPosition() const override { return TPoint<float>(32.0f, 32.0f); }
    bool IsFullyInFog() const override { return false; }
    bool IsPartiallyInFog() const override { return false; }
    NMsgSystem* GetDrawerMessageQueue() override { return nullptr; }
};

class DrawerPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        installRenderBackends();
        mWindow.reset(createWindow(K_RENDERER_GL, 0));
        ASSERT_NE(mWindow, nullptr);
        ASSERT_TRUE(mWindow->createGameWindow(kSize, kSize, 32, true, "drawer picture test", 0));
        mHost.window = mWindow.get();
        SetWidgetsHost(&mHost);
        mWindow->setClearColor(0, 0, 0, 1);
        mWindow->setWorldView(0, 0, 0, 1, true);
    }
    void TearDown() override
    {
        // The drawer goes first, while the owner, images, host and window it was used with still
        // exist. The window goes only after the images and the host's unused ones have been
        // dropped.
        drawer.reset();
        EndCurrentRenderTarget();
        SetWidgetsHost(nullptr);
        images.clear();
        mHost.imageManager.PurgeUnused(true);
        mWindow.reset();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }
    void Solid(const std::u16string& id, int32_t side, uint32_t argb)
    {
        images.push_back(std::make_unique<SexyImage>());
        const std::vector<uint32_t> pixels(size_t(side) * size_t(side), argb);
        // The host gets a raw pointer. It survives growth of the vector, because only the
        // unique_ptr moves and not the image.
        SexyImage* image = images.back().get();
        image->SetPixels(pixels.data(), side, side);
        image->SetColumns(1);
        ImageAnimInfo info;
        info.mCelCount = 1;
        image->SetAnimInfo(info);
        image->EnsureFrames();
        mHost.AddImage(id, image);
    }
    std::vector<uint32_t> Read()
    {
        KImage image;
        auto* common = dynamic_cast<KWindowCommon*>(mWindow.get());
        // Any failure gives an empty vector, which the size check in the test catches before At
        // indexes into it.
        if (!common || !common->getBackBufferAsImage(0, 0, &image) || !image.GetPixels()) return {};
        return std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + size_t(kSize) * kSize);
    }
    static Rgb At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y)
    {
        const uint32_t p = pixels[size_t(y) * kSize + size_t(x)];
        // Red is in the low byte here, unlike the 0xAARRGGBB values given to Solid: 0xFF119922 is
        // expected back as 17, 153, 34.
        return {int32_t(p & 0xFF), int32_t((p >> 8) & 0xFF), int32_t((p >> 16) & 0xFF)};
    }

    std::unique_ptr<KWindow> mWindow;
    widgets_test::FakeWidgetsHost mHost;
    std::vector<std::unique_ptr<SexyImage>> images;
    Owner owner;
    std::unique_ptr<LayeredDrawer> drawer;
};

TEST_F(DrawerPicture, AnItemDrawsItsLayersInOrderAtItsPosition)
{
    Solid(u"GROUND", 40, 0xFF119922u);
    Solid(u"BODY", 16, 0xFFFFFFFFu);
    Solid(u"SIGN", 8, 0xFFEE33DDu);
    // Centred on (32, 32), 60 pixels span 2 to 62 and so cover the probe at (4, 4), which the
    // 40-pixel ground (12 to 52) does not reach.
    Solid(u"CLICK", 60, 0xFFFFFFFFu);
    const drawtest::Variant variant = drawtest::ReadVariant(R"(<v>
      <img uid='a' name='ground' image='GROUND' layer='bottom'/>
      <img uid='b' name='body' image='BODY' pos='-8;0'/>
      <img uid='c' name='sign' image='SIGN' pos='12;-12' layer='items_ui'/>
      <img uid='d' name='click_only' image='CLICK' layer='tips'/>
    </v>)");
    drawer = std::make_unique<LayeredDrawer>();
    drawer->Build(&variant.images, nullptr);
    drawer->SetOwner(&owner);
    // The body is white, so the tint alone decides its colour.
    drawer->ColorizeImages("body", 0xFF0000FFu, false);
    drawer->HideImages("sign");

    {
        Graphics g;  // its batched draws reach the window when it goes
        Transform t;
        // Visits the layer of the click area too, so its absence is not due to a skipped layer.
        for (int32_t layer = 0; layer < kLayerCount; ++layer)
            drawer->DrawLayer(&g, TPoint<float>(0.0f, 0.0f), &t, layer);
    }
    const std::vector<uint32_t> pixels = Read();
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    EXPECT_EQ(At(pixels, 24, 32), (Rgb{0, 0, 255}));    // the body, tinted blue, over the ground
    EXPECT_EQ(At(pixels, 44, 32), (Rgb{17, 153, 34}));  // the ground beside it
    // The sign's offset 12;-12 puts its centre at (44, 20), over the ground.
    EXPECT_EQ(At(pixels, 44, 20), (Rgb{17, 153, 34}));  // the hidden sign left the ground alone
    EXPECT_EQ(At(pixels, 4, 4), (Rgb{0, 0, 0}));        // the click area is never drawn
}

}  // namespace
