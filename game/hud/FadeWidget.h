#pragma once
// The smaller sibling of the sliding panel, for speech clouds and help bubbles: it shows and hides by
// tweening an alpha value from 0 to 255 or back, and posts "widget_shown" or "widget_hidden" into its
// own message queue when a fade completes. It has no Update of its own: a subclass calls StepFade from
// its update and draws with GetAlpha. A fade of 0 ms completes on the next step.

#include "core/TweenerParam.h"
#include "framework/widgets/Widget.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"
#include "script/services/IMsgListener.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"

#include <string>

namespace Sexy {

class FadeWidget : public Widget, public tween::TweenerListener, public IMsgListener {
public:
    explicit FadeWidget(const std::string& name);
    ~FadeWidget() override;

    FadeWidget(const FadeWidget&) = delete;
    FadeWidget& operator=(const FadeWidget&) = delete;

    // Forgets the kept tween and sets alpha to 0; a fade already running goes on and still reports.
    virtual void StopFade();
    // Steps the fade by dt ms, requests a redraw, then delivers the queued messages and advances signals.
    virtual void StepFade(int32_t dt);
    // Starts a fade in (alpha 0 to 255) or out (255 to 0) lasting duration ms, dropping any running one.
    virtual void ShowFade(bool show, int32_t duration);
    virtual int32_t GetContentWidth() = 0;
    virtual int32_t GetContentHeight() = 0;

    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;
    void OnTweenComplete(tween::TweenerParam& param) override;

    float GetAlpha() const { return mAlpha; }
    bool IsShown() const { return mShown; }
    bool IsFadingIn() const { return mFadingIn; }
    int32_t GetFadeDuration() const { return mFadeDuration; }
    NMsgSystem& GetMessages() { return mMessages; }
    NSignalsSystem& GetSignals() { return mSignals; }

protected:
    tween::Tweener mTweener;
    tween::TweenerParam* mCurrentTween = nullptr;
    int32_t mFadeDuration = 0;
    bool mShown = false;
    float mAlpha = 0.0f;
    NSignalsSystem mSignals;
    NMsgSystem mMessages;
    bool mFadingIn = false;
};

}  // namespace Sexy
