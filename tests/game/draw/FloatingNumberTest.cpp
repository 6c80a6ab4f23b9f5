// The floating resource number: its text and 128 x 64 image, its four tweens over 1.5 s, an amount of 0,
// a missing icon, and the redraw after the display lost the image's content.

#include "game/draw/FloatingUpResEffect.h"

#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/TestFiles.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "platform/d3d9/D3D9TestHooks.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Sexy;

namespace {

// Drives a floating number effect through its life: Setup prepares the picture, Start begins the
// run, Update advances it in milliseconds and Draw puts it on a Graphics. The fixture gives each
// test a bitmap font on disk and one registered icon over a fake renderer. The last test stands
// outside the fixture, because it needs a real window on the Direct3D 9 backend and so installs
// its own widgets host. Both redraw tests read GetRenderCount to tell a fresh rendering from reuse
// of the finished image.
class FloatingNumberTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        widgets_test::WriteBitmapFont("flyfont");
        font = std::make_unique<SexyFont>(u"FLY", u"flyfont/font.xml");
        // A fatal failure here makes gtest skip the test body, so no test runs with a font that
        // failed to load.
        ASSERT_NE(font->GetTextFace(), nullptr);
        icon.Create(20, 30);
        mHost.AddImage(u"IMG_WOOD", &icon);
    }
    void TearDown() override
    {
        // Members would otherwise live until the fixture's destructor, which runs after TearDown;
        // the reset releases the font before the base class tears down.
        font.reset();
        FakeRenderTest::TearDown();
    }
    std::unique_ptr<SexyFont> font;
    SexyImage icon;
    enginetest::LogCapture log;
};

TEST_F(FloatingNumberTest, PopsRisesAndFadesOverOneAndAHalfSeconds)
{
    FloatingUpResEffect effect(font.get());
    effect.Setup("IMG_WOOD", 25);
    EXPECT_TRUE(effect.GetText() == u"+25");
    ASSERT_NE(effect.GetRendered(), nullptr);
    EXPECT_EQ(effect.GetRendered()->GetWidth(), 128);
    EXPECT_EQ(effect.GetRendered()->GetHeight(), 64);
    EXPECT_EQ(effect.GetImage(), effect.GetRendered());
    EXPECT_EQ(effect.GetIcon(), &icon);

    effect.SetPos(300.0f, 200.0f);
    effect.Start();
    EXPECT_TRUE(effect.IsAlive());
    EXPECT_FLOAT_EQ(effect.GetScaleX(), 0.1f);
    EXPECT_FLOAT_EQ(effect.GetAlphaValue(), 0.0f);
    int t = 0;
    // Targets are absolute times, since t carries over between calls: run(750) after run(300)
    // makes 45 more updates of 10 ms.
    auto run = [&](int until) {
        for (; t < until; t += 10) effect.Update(10);
    };
    run(300);
    EXPECT_FLOAT_EQ(effect.GetAlphaValue(), 255.0f);
    run(750);
    EXPECT_FLOAT_EQ(effect.GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(effect.GetScaleY(), 1.0f);
    // Half of the 1500 ms has passed, so half of the final -160 is covered.
    EXPECT_NEAR(effect.GetOffsetY(), -80.0f, 0.5f);
    run(1250);
    EXPECT_GT(effect.GetAlphaValue(), 0.0f);
    EXPECT_LT(effect.GetAlphaValue(), 255.0f);
    // Update 149 leaves the effect alive and update 150, reaching 1500 ms, ends it.
    run(1490);
    EXPECT_TRUE(effect.IsAlive());
    run(1500);
    EXPECT_FALSE(effect.IsAlive());
    EXPECT_FLOAT_EQ(effect.GetOffsetY(), -160.0f);
    EXPECT_EQ(effect.GetIcon(), nullptr);
    EXPECT_EQ(effect.GetTweener().getTweenCount(), 0);  // the fade-out went with the stop

    // Started again it runs the same course.
    effect.Start();
    EXPECT_TRUE(effect.IsAlive());
    EXPECT_FLOAT_EQ(effect.GetOffsetY(), 0.0f);
}

TEST_F(FloatingNumberTest, AmountZeroNeverStartsAndNoIconGivesTextOnly)
{
    FloatingUpResEffect none(font.get());
    none.Setup("IMG_WOOD", 0);
    EXPECT_EQ(none.GetImage(), nullptr);
    none.Start();
    EXPECT_FALSE(none.IsAlive());

    FloatingUpResEffect textOnly(font.get());
    textOnly.Setup("IMG_MISSING", 7);
    EXPECT_EQ(textOnly.GetIcon(), nullptr);
    EXPECT_NE(textOnly.GetRendered(), nullptr);
    EXPECT_TRUE(log.contains("IMG_MISSING"));

    // The icon exists here, yet without a font there is no image at all.
    FloatingUpResEffect noFont(nullptr);
    noFont.Setup("IMG_WOOD", 3);
    EXPECT_EQ(noFont.GetImage(), nullptr);
}

TEST_F(FloatingNumberTest, RedrawnAfterTheDisplayLostItsContent)
{
    FloatingUpResEffect effect(font.get());
    effect.Setup("IMG_WOOD", 12);
    effect.Start();
    Graphics g;
    effect.Draw(g);
    // Setup, Start and the first draw together cost one rendering.
    EXPECT_EQ(effect.GetRenderCount(), 1);
    mHost.displayModeCounter++;  // a display-mode switch
    effect.Draw(g);
    EXPECT_EQ(effect.GetRenderCount(), 2);
    EXPECT_EQ(effect.GetImage(), effect.GetRendered());
    // The counter has not moved since the last draw, so the image is reused and the count stays at
    // 2.
    effect.Draw(g);
    EXPECT_EQ(effect.GetRenderCount(), 2);
}

// On the Direct3D 9 shaped device a lost device takes the render target's content with it: the number is
// drawn again into a fresh image before its next draw.
TEST(FloatingNumberDevice, RedrawnAfterTheDeviceWasLost)
{
    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_D3D9, 0));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->createGameWindow(160, 120, 32, true, "floating number test", 0));
    widgets_test::FakeWidgetsHost host;
    host.window = window.get();
    Sexy::SetWidgetsHost(&host);
    widgets_test::WriteBitmapFont("flyfont_d3d");
    {
        // The inner scope destroys the effect and its font while the window and host still exist.
        SexyFont font(u"FLY", u"flyfont_d3d/font.xml");
        FloatingUpResEffect effect(&font);
        effect.Setup("", 40);
        effect.Start();
        Graphics g;
        effect.Draw(g);
        window->flipBackBuffer(true);
        EXPECT_EQ(effect.GetRenderCount(), 1);

        D3D9TestHooks::loseDevice();
        // This flip meets the lost device while a reset is still refused; the one after
        // allowDeviceReset can bring it back.
        window->flipBackBuffer(true);
        D3D9TestHooks::allowDeviceReset();
        window->flipBackBuffer(true);
        // Restoring the device does not restore the picture: the flag stays set until the next
        // Draw renders again.
        EXPECT_TRUE(effect.GetRendered()->IsContentLost());
        effect.Draw(g);
        EXPECT_EQ(effect.GetRenderCount(), 2);
        EXPECT_FALSE(effect.GetRendered()->IsContentLost());
        EndCurrentRenderTarget();
    }
    D3D9TestHooks::restoreDefaults();
    // The host is a local object, so the global pointer to it must be cleared before the test
    // returns.
    Sexy::SetWidgetsHost(nullptr);
    window.reset();
    setRendererType(K_RENDERER_NONE);
}

}  // namespace
