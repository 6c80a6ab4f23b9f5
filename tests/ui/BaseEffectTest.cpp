/*
 * Runs BaseEffect through a small subclass and checks its life cycle, its tweens and what it
 * draws. Update() moves time on, Draw() sends the current cel to the image, and the drawing checks
 * read the calls recorded in the log behind Fake(image). An effect must be started before it is
 * visible, and its start position takes hold at that moment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "ui/BaseEffect.h"
#include "ui/UiTestSupport.h"

using Sexy::BaseEffect;
using Sexy::Graphics;
using Sexy::SexyImage;
using widgets_test::CallNumbers;

namespace {

// An effect whose one tween moves its horizontal offset, to see tweens advance.
class MovingEffect : public BaseEffect {
public:
    void AddMove(float to, float time)
    {
        tween::TweenerParam param(time, 0, 0, 0.0f);
        // The tween gets the address of mOffsetX, so the offset changes as Update() runs, with no
        // setter; it reaches the target value after the given time.
        param.AddTweenedValue(&mOffsetX, to);
        mTweener.addTween(param);
    }
    void SetAlpha(float alpha) { mAlpha = alpha; }
    void SetScale(float x, float y)
    {
        mScaleX = x;
        mScaleY = y;
    }
    void SetAnimated(bool animated) { mAnimated = animated; }
    void SetCel(int32_t cel) { mCel = cel; }
};

class BaseEffectTest : public ui_test::EffectTest {
protected:
    void TearDown() override
    {
        // The current render target is ended first, before the base fixture does its own
        // TearDown().
        Sexy::EndCurrentRenderTarget();
        ui_test::EffectTest::TearDown();
    }
    // A 4-column strip of 8 x 8 cels, uploaded.
    std::unique_ptr<SexyImage> MakeStrip()
    {
        auto image = std::make_unique<SexyImage>();
        std::vector<uint32_t> pixels(32 * 8, 0xFFFFFFFFu);
        image->SetPixels(pixels.data(), 32, 8);
        // 32 pixels in 4 columns make cels 8 wide, which the source coordinates in the drawing
        // test rely on.
        image->SetColumns(4);
        image->GetPicture();
        return image;
    }
};

}  // namespace

TEST_F(BaseEffectTest, StartsAtTheStartPositionAndSetPosWaitsForTheNextRestart)
{
    MovingEffect effect;
    EXPECT_EQ(effect.GetID(), -1);
    EXPECT_FALSE(effect.IsAlive());
    EXPECT_FALSE(effect.IsVisible());
    effect.SetPos(10, 20);
    // SetPos() stores the start position; GetPos() changes when Start(), or StartIfIdle() on a
    // stopped effect, takes it over.
    EXPECT_EQ(effect.GetPos(), std::make_pair(0.0f, 0.0f));
    effect.Start();
    EXPECT_TRUE(effect.IsAlive());
    EXPECT_TRUE(effect.IsVisible());
    EXPECT_EQ(effect.GetPos(), std::make_pair(10.0f, 20.0f));

    effect.SetPos(50, 60);
    EXPECT_EQ(effect.GetPos(), std::make_pair(10.0f, 20.0f));
    effect.StartIfIdle();  // running: nothing changes
    EXPECT_EQ(effect.GetPos(), std::make_pair(10.0f, 20.0f));
    effect.Stop();
    EXPECT_FALSE(effect.IsAlive());
    EXPECT_FALSE(effect.IsVisible());
    effect.StartIfIdle();
    EXPECT_EQ(effect.GetPos(), std::make_pair(50.0f, 60.0f));
}

TEST_F(BaseEffectTest, TweensAdvanceOnlyWhileRunningAnimationTimeAlways)
{
    MovingEffect effect;
    effect.SetAnimated(true);
    effect.AddMove(100, 100);
    effect.Update(30);  // not running
    EXPECT_EQ(effect.GetOffsetX(), 0.0f);
    EXPECT_EQ(effect.GetAnimationTime(), 30);
    effect.Restart();
    effect.Update(50);  // no image and invisible would not matter: tweens still advance
    // The 30 from before the start do not count for the tween: 50 of 100 is half the way, so the
    // offset is 50 and not 80.
    EXPECT_FLOAT_EQ(effect.GetOffsetX(), 50.0f);
    effect.Stop();
    effect.Update(20);
    EXPECT_FLOAT_EQ(effect.GetOffsetX(), 50.0f);
    // Animation time counts whether the effect runs or not: 30 + 50 + 20 = 100.
    EXPECT_EQ(effect.GetAnimationTime(), 100);
    effect.Restart();  // the animation goes on from where its time stands
    EXPECT_EQ(effect.GetAnimationTime(), 100);
}

TEST_F(BaseEffectTest, DrawsTheCelAtPositionPlusOffsetWithTruncatedAlphaAndRestoresTheColour)
{
    auto image = MakeStrip();
    MovingEffect effect;
    effect.SetImage(image.get());
    effect.SetCel(2);
    effect.SetAlpha(127.9f);
    effect.SetScale(2, 2);
    effect.SetPos(100, 50);
    effect.Restart();
    effect.AddMove(10, 100);
    effect.Update(100);

    Graphics g;
    g.SetColor(Sexy::Color(10, 20, 30, 40));
    effect.Draw(g);
    std::vector<float> quad = CallNumbers(Fake(image.get())->log.last("drawMappedQuad"));
    // The sixteen numbers are four source corners followed by four destination corners, x before
    // y.
    ASSERT_EQ(quad.size(), 16u);
    EXPECT_FLOAT_EQ(quad[0], 16.0f);  // source: column 2 of 8-pixel cels
    EXPECT_FLOAT_EQ(quad[2], 24.0f);
    // The doubled 8 x 8 cel covers 16 x 16 around (100 + 10, 50): position plus tweened offset.
    const std::vector<float> corners(quad.begin() + 8, quad.end());
    // The centre is (110, 50) and half the size is 8, hence 102 to 118 across and 42 to 58 down.
    EXPECT_EQ(corners, (std::vector<float>{102, 42, 118, 42, 118, 58, 102, 58}));
    const std::vector<float> colour = CallNumbers(Fake(image.get())->log.last("setModulationColor"));
    ASSERT_EQ(colour.size(), 4u);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    // 127.9 is cut to 127, about 0.498; rounding to 128 would give about 0.502, well outside the
    // tolerance.
    EXPECT_NEAR(colour[3], 127.0f / 255.0f, 1e-5f);
    EXPECT_EQ(g.GetColor(), Sexy::Color(10, 20, 30, 40));
    EXPECT_FALSE(g.GetColorizeImages());
}

TEST_F(BaseEffectTest, InvisibleOrImagelessEffectsDrawNothing)
{
    auto image = MakeStrip();
    MovingEffect effect;
    Graphics g;
    effect.SetImage(image.get());
    effect.Draw(g);  // not started: invisible
    EXPECT_EQ(Fake(image.get())->log.count("drawMappedQuad"), 0);
    effect.Restart();
    // The effect is now visible but has no image; the log checked below is still the strip's.
    effect.SetImage(nullptr);
    effect.Draw(g);
    EXPECT_EQ(Fake(image.get())->log.count("drawMappedQuad"), 0);
    effect.SetImage(image.get());
    effect.Draw(g);
    // The count runs over the whole test, so 1 means that the last Draw() alone reached the image.
    EXPECT_EQ(Fake(image.get())->log.count("drawMappedQuad"), 1);
}
