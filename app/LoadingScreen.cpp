/*
 * Animates the loading screen through one tweener that moves three floats: the fade, the logo's
 * offset and the bar's offset. The constructor prepares both fades, AddedToManager starts the
 * slide once the logo's height can be read, and Update advances the tweens, passes the loading
 * progress to the bar and marks the widget dirty when the drawn values have changed. Draw only
 * reads that state. When the closing fade completes, OnTweenComplete raises a flag, and the next
 * Update hands over to the application instead of animating.
 */
#include "app/LoadingScreen.h"
#include "app/ScreenSize.h"

#include "app/GameApp.h"
#include "engine/EngineLog.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "ui/NProgressBar.h"
#include "ui/XmlStyle.h"

#include <pugixml.hpp>

#include <algorithm>

namespace Sexy {

namespace {

// The bar's look: the two rows of "IMAGE_LOADING_BAR_LOADING" (background, fill).
yasper::ptr<XmlStyle> LoadingBarStyle()
{
    // A style's entries are handles into its document, so the document lives as long as the program.
    static pugi::xml_document document;
    static const bool loaded =
        document.load_string("<style name='loading_bar'><images multi_image='IMAGE_LOADING_BAR_LOADING'/></style>");
    (void)loaded;
    yasper::ptr<XmlStyle> style(new XmlStyle(nullptr));
    style->Parse(document.child("style"));
    return style;
}

}  // namespace

LoadingScreen::LoadingScreen(GameApp* app) : mApp(app)
{
    mProgressBar = std::make_unique<NProgressBar>("loading_bar", LoadingBarStyle());
    mProgressBar->Resize(kBarX, kBarY, kBarWidth, kBarHeight);
    if (mApp) {
        SharedItemRef<SexyFont> font = mApp->GetFontThrow(u"LFONT_21B");
        mFont = font.Get();
        mText = mApp->GetLangText("LOADING_PLEASE_WAIT");
    }
    // Each record takes the field's value at the moment of AddTweenedValue as its start, so mFade
    // is set before each one: 255 for the closing fade, 0 for the opening. The 0 comes last and
    // leaves the screen black.
    mFade = 255.0f;
    mClosingFade = std::make_unique<tween::TweenerParam>("loading closing fade", 250.0f, 0, 1, 0.0f);
    mClosingFade->AddTweenedValue(&mFade, 0.0f);
    mFade = 0.0f;
    mOpeningFade = std::make_unique<tween::TweenerParam>("loading opening fade", 250.0f, 0, 1, 0.0f);
    mOpeningFade->AddTweenedValue(&mFade, 255.0f);
    mLogoOffset = 0.0f;
    // 768 - 698 = 70, which puts the bar's top at y 768, just below the visible screen, until the
    // slide brings the offset to 0.
    mBarOffset = float(kScreenHeight - kBarY);
    mTweener.addListener(this);
}

LoadingScreen::~LoadingScreen()
{
    mTweener.removeAllTweens();
    mTweener.removeListener(this);
}

void LoadingScreen::StartOpeningFade()
{
    mTweener.addTween(*mOpeningFade);
}

void LoadingScreen::StartClosingFade()
{
    mTweener.addTween(*mClosingFade);
}

void LoadingScreen::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (mApp) {
        mBackground = mApp->GetImageByName(u"IMAGE_LOADING_BG");
        mLogo = mApp->GetImageByName(u"IMAGE_LOADING_LOGO");
    }
    // Minus its own height hides the logo right above the screen; this must be set before the
    // slide's record reads it as the start.
    mLogoOffset = mLogo ? -float(mLogo->GetHeight()) : 0.0f;
    mSlide = std::make_unique<tween::TweenerParam>("loading slide", 1000.0f, 3, 1, 0.0f);
    mSlide->AddTweenedValue(&mLogoOffset, 0.0f);
    mSlide->AddTweenedValue(&mBarOffset, 0.0f);
    mTweener.addTween(*mSlide);
}

void LoadingScreen::Update()
{
    if (mTitleReady) {
        if (mApp) mApp->TitleScreenIsFinished();
        return;
    }
    Widget::Update();
    const bool loading = mApp && !mApp->IsLoadingDone();
    // With mHoldAt at 10, ten steps (100 ms) run and then the tweens stand still until loading is
    // done; progress and redrawing below go on meanwhile. mHeld keeps the log to one line per
    // hold.
    if (loading && mHoldAt >= 0 && mSteps >= mHoldAt) {
        if (!mHeld) EngineLog("Loading screen: held at step %d until loading is done", mSteps);
        mHeld = true;
    } else {
        if (mHeld) EngineLog("Loading screen: loading done at step %d", mSteps);
        mHeld = false;
        mTweener.step(10);
        ++mSteps;
    }
    const float progress = mApp ? mApp->GetLoadingProgress() : 0.0f;
    mProgressBar->SetProgress(progress);
    ++mUpdatesSinceRedraw;
    // The counter starts at the limit, so the first update may draw at once. Both limits end with
    // loading, and the closing fade can then redraw on every update.
    if (loading && mUpdatesSinceRedraw < kLoadingRedrawUpdates) return;
    const Shown shown = ShownNow(progress);
    if (shown == mShown) return;
    const bool onlyTheBar =
        shown.fade == mShown.fade && shown.logoOffset == mShown.logoOffset && shown.barOffset == mShown.barOffset;
    if (loading && onlyTheBar && mUpdatesSinceRedraw < kProgressRedrawUpdates) return;
    // Recorded only when a redraw is really asked for: a change put off by the limits above still
    // differs later and is not lost.
    mShown = shown;
    mUpdatesSinceRedraw = 0;
    MarkDirty();
}

LoadingScreen::Shown LoadingScreen::ShownNow(float progress) const
{
    Shown shown;
    shown.fade = mFade < 255.0f ? 255 - int32_t(mFade) : 0;
    shown.logoOffset = int32_t(mLogoOffset);
    shown.barOffset = int32_t(mBarOffset);
    // Whole pixels, so progress too small to see causes no redraw: 0.5 gives 272 of 545, and so
    // does 0.4999.
    shown.filled = int32_t(float(kBarWidth) * std::clamp(progress, 0.0f, 1.0f));
    return shown;
}

void LoadingScreen::Draw(Graphics* g)
{
    g->PushState();
    if (mBackground) g->DrawImage(mBackground, 0, 0);
    if (mLogo) g->DrawImage(mLogo, (kScreenWidth - mLogo->GetWidth()) / 2, int32_t(mLogoOffset));
    const int32_t barY = kBarY + int32_t(mBarOffset);
    g->Translate(kBarX, barY);
    mProgressBar->Draw(g);
    g->SetColor(Color(255, 255, 255));
    if (mFont) {
        g->SetFont(mFont);
        const int32_t textWidth = mFont->StringWidth(mText);
        g->DrawString(mText, kBarWidth / 2 - textWidth / 2, TextY(mFont->GetHeight()) + mFont->GetAscent());
    }
    // The bar and text are drawn relative to the bar; the cover below needs screen coordinates
    // again.
    g->Translate(-kBarX, -barY);
    if (mFade < 255.0f) {
        g->SetColor(Color(0, 0, 0, 255 - int32_t(mFade)));
        g->FillRect(0, 0, kScreenWidth, kScreenHeight);
    }
    g->PopState();
}

void LoadingScreen::OnTweenComplete(tween::TweenerParam& param)
{
    // The closing fade starts from wherever the opening fade stands when loading ends, not from the 255 of
    // the record: its start value is not compared, or a load that ends early would never reach the title.
    if (mClosingFade && param.IsSameTween(*mClosingFade)) mTitleReady = true;
}

}  // namespace Sexy
