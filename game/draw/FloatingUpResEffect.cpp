/*
 * Pops up a gained amount as one prepared picture moved by tweens. The constructor builds four
 * tween records aimed at the effect's offset, scale and alpha. Setup resets those values and
 * renders text and icon into one image, and Restart, which needs that image, arms rise, grow and
 * fade-in. Completions drive the rest: the end of the growth arms the fade-out, and the end of the
 * rise stops the effect.
 */
#include "game/draw/FloatingUpResEffect.h"

#include "core/TweenerParam.h"
#include "engine/EngineLog.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "platform/Easing.h"

#include <algorithm>
#include <cstdio>

namespace Sexy {

namespace {

SexyFont* GlobalFlyFont()
{
    try {
        return GetGlobalFont("FONT_DIGIT_FLY_20_BOLD");
    } catch (const ResourceManagerException&) {
        EngineLog("floating number: font FONT_DIGIT_FLY_20_BOLD is not known");
        return nullptr;
    }
}

}  // namespace

FloatingUpResEffect::FloatingUpResEffect() : FloatingUpResEffect(GlobalFlyFont()) {}

FloatingUpResEffect::FloatingUpResEffect(SexyFont* font) : mFont(font)
{
    MakeTweens();
}

FloatingUpResEffect::~FloatingUpResEffect()
{
    mTweener.removeAllTweens();
    delete mRise;
    delete mGrow;
    delete mFadeIn;
    delete mFadeOut;
    // The base class must not be left holding a pointer to the image deleted next.
    if (mImage == mRendered) mImage = nullptr;
    delete mRendered;
}

void FloatingUpResEffect::MakeTweens()
{
    // Named records: a completed tween is told apart by its name, whatever start values it ran from.
    mRise = new tween::TweenerParam("rise", 1500.0f, tween::LINEAR, tween::EASE_IN, 0.0f);
    mRise->AddTweenedValue(&mOffsetY, -kRise);
    mGrow = new tween::TweenerParam("grow", 750.0f, tween::BOUNCE, tween::EASE_OUT, 0.0f);
    mGrow->AddTweenedValue(&mScaleX, 1.0f);
    mGrow->AddTweenedValue(&mScaleY, 1.0f);
    mFadeIn = new tween::TweenerParam("fade_in", 300.0f, tween::SINE, tween::EASE_OUT, 0.0f);
    mFadeIn->AddTweenedValue(&mAlpha, 255.0f);
    mFadeOut = new tween::TweenerParam("fade_out", 1000.0f, tween::CUBIC, tween::EASE_IN_OUT, 0.0f);
    mFadeOut->AddTweenedValue(&mAlpha, 0.0f);
}

void FloatingUpResEffect::Setup(const std::string& imageId, int32_t amount)
{
    // Returns before anything changes, so an earlier text and image stay as they were.
    if (amount <= 0) return;
    mOffsetX = mOffsetY = 0.0f;
    mAlpha = 0.0f;
    mScaleX = mScaleY = 0.1f;
    mIcon = imageId.empty() ? nullptr : GetGlobalImage(imageId, false);
    if (mIcon == nullptr && !imageId.empty()) EngineLog("floating number: image '%s' is not loaded", imageId.c_str());
    // The largest amount, "+2147483647", takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "+%d", amount);
    mText.assign(buffer, buffer + std::char_traits<char>::length(buffer));
    mAmount = amount;
    mImageId = imageId;
    RenderImage();
}

void FloatingUpResEffect::RenderImage()
{
    // Without a font no image is ever made, and Restart then does nothing.
    if (mFont == nullptr || mText.empty()) return;
    const int32_t tw = mFont->StringWidth(mText);
    int32_t th = 0;
    {
        Graphics measure;
        measure.SetFont(mFont);
        // The wrap width is 100 more than the text needs, so the measured height is that of a
        // single line.
        th = measure.GetTextWrappedHeight(mText, tw + 100, -1, -1);
    }
    const int32_t iw = mIcon != nullptr ? mIcon->GetCelWidth() : 0;
    const int32_t ih = mIcon != nullptr ? mIcon->GetCelHeight() : 0;
    const int32_t w = tw + iw;
    const int32_t h = std::max(th, ih);
    // Text and icon are centred as one block: a 60 wide text and a 32 wide icon give w = 92 and x0
    // = 18, with the icon at 78. The lower of the two is centred against the taller.
    const int32_t x0 = (kWidth - w) / 2;
    const int32_t y0 = (kHeight - h) / 2;

    if (mImage == mRendered) mImage = nullptr;
    delete mRendered;
    mRendered = new SexyImage();
    mRendered->Create(kWidth, kHeight);
    {
        Graphics g(mRendered, true, true);
        g.SetColor(Color(255, 255, 255, 255));
        g.SetFont(mFont);
        g.DrawString(mText, x0, y0 + (h - th) / 2);
        if (mIcon != nullptr) g.DrawImageFrame(mIcon, x0 + tw, y0 + (h - ih) / 2, 0);
    }
    EndCurrentRenderTarget();
    SetImage(mRendered);
    ++mRenderCount;
}

void FloatingUpResEffect::Arm(tween::TweenerParam& param)
{
    // The kept record takes the start values the tween runs from, so it still equals the running tween
    // when that is to be removed.
    for (tween::TweenerProperty& property : param.properties) property.initialValue = *property.target;
    mTweener.addTween(param);
}

void FloatingUpResEffect::Restart()
{
    if (mImage == nullptr) return;
    BaseEffect::Restart();
    // The values are reset before arming because Arm takes its start values from them.
    mOffsetX = mOffsetY = 0.0f;
    mScaleX = mScaleY = 0.1f;
    mAlpha = 0.0f;
    Arm(*mRise);
    Arm(*mGrow);
    Arm(*mFadeIn);
}

void FloatingUpResEffect::Stop()
{
    BaseEffect::Stop();
    mTweener.removeTween(*mRise);
    mTweener.removeTween(*mGrow);
    mTweener.removeTween(*mFadeOut);
    // The rendered image stays, icon included, but a new rendering after this shows the text alone
    // until Setup looks the icon up again.
    mIcon = nullptr;
}

void FloatingUpResEffect::OnTweenComplete(tween::TweenerParam& param)
{
    if (param.name == mGrow->name) {
        // Armed at 750 ms, the fade would last until 1750 ms, but the rise ends at 1500 ms, so
        // Stop cuts it after three quarters of its length.
        Arm(*mFadeOut);
    } else if (param.name == mRise->name) {
        Stop();
    }
}

void FloatingUpResEffect::Draw(Graphics& g)
{
    if (mRendered != nullptr && mRendered->IsContentLost()) RenderImage();
    DrawAt(g, 0.0f, 0.0f);
}

}  // namespace Sexy
