/*
 * Runs an alpha fade as one tween at a time: ShowFade drops what was running and starts afresh,
 * StepFade moves it on, and OnTweenComplete, called back by the tweener, turns the end of a fade
 * into a message. The widget listens to its own message queue too, so a subclass learns of the end
 * by overriding OnMsg.
 */
#include "game/hud/FadeWidget.h"

namespace Sexy {

namespace {

constexpr int16_t kExpoEquation = 5;
constexpr int16_t kOutType = 1;

}  // namespace

FadeWidget::FadeWidget(const std::string& name)
{
    mTweener.addListener(this);
    mMessages.AddListener(this);
    mSignals.SetMsgSystem(&mMessages);
    mName = name;
}

FadeWidget::~FadeWidget()
{
    mTweener.removeAllTweens();
    delete mCurrentTween;
    mCurrentTween = nullptr;
}

void FadeWidget::StopFade()
{
    delete mCurrentTween;
    mCurrentTween = nullptr;
    mAlpha = 0.0f;
}

void FadeWidget::StepFade(int32_t dt)
{
    mTweener.step(dt);
    MarkDirty();
    mMessages.Update(dt);
    mSignals.Update(dt);
}

void FadeWidget::ShowFade(bool show, int32_t duration)
{
    delete mCurrentTween;
    mCurrentTween = nullptr;
    mFadeDuration = duration;
    mTweener.removeAllTweens();
    mSignals.Clear();
    mAlpha = show ? 0.0f : 255.0f;
    mCurrentTween =
        new tween::TweenerParam(show ? "show" : "hide", static_cast<float>(duration), kExpoEquation, kOutType, 0.0f);
    mCurrentTween->AddTweenedValue(&mAlpha, show ? 255.0f : 0.0f);
    mTweener.addTween(*mCurrentTween);
    mFadingIn = show;
    // A fade in counts as shown from its start, while a fade out clears the flag when it
    // completes, so a shown widget stays so until it is wholly gone.
    if (show) mShown = true;
}

void FadeWidget::OnTweenComplete(tween::TweenerParam& param)
{
    if (param.name == "show") {
        mMessages.SendMsg("widget_shown", "", "", nullptr);
        mFadingIn = false;
        mShown = true;
    } else if (param.name == "hide") {
        mMessages.SendMsg("widget_hidden", "", "", nullptr);
        mShown = false;
    }
}

void FadeWidget::OnMsg(const AvString&, const AvString&, const AvString&, const AvHashDict<std::string, std::string>&)
{
    // "widget_shown" and "widget_hidden" are for subclasses that listen (a cloud tells its owner); a bare
    // fading widget has nothing to do with them.
}

}  // namespace Sexy
