#pragma once
// The framework's push button. It draws itself from up to four images (normal, over, down, disabled,
// each with a frame and an optional stretch rectangle) or, without images, as a bevelled rectangle; it
// shows a label, fades a hover highlight in and out, plays its hover and click sounds through the
// application, can blink to draw attention (a white additive overlay fading from 255 to 0 over a second,
// repeated for the blinks asked or for ever), and reports presses and clicks to its ButtonListener.
//
// The label font is a plain pointer; the default font that SetFont(null) requests ("12", the system
// folder's "arial.ttf" at size 12) is kept alive by a handle the button holds.

#include <cstdint>
#include <memory>
#include <string>

#include "core/TweenerParam.h"
#include "framework/widgets/SharedItemRef.h"
#include "framework/widgets/Widget.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"

namespace Sexy {

class ButtonListener;
class SexyFont;
class SexyImage;

class ButtonWidget : public Widget, public tween::TweenerListener {
public:
    ButtonWidget(const std::string& name, ButtonListener* listener, int32_t hoverSound = -1, int32_t clickSound = -1);
    ~ButtonWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    using Widget::MouseUp;

    virtual void DrawButtonImage(Graphics* g, SexyImage* image, const TRect<int32_t>& rect, int32_t x, int32_t y,
                                 int32_t cel);
    virtual void SetFont(SexyFont* font);
    virtual bool IsButtonDown();

    void StartBlink(int32_t count);
    void OnTweenComplete(tween::TweenerParam& param) override;

    bool blinkForever = false;
    std::u16string mLabel;
    int32_t mLabelJustification = 0;
    SexyFont* mFont = nullptr;
    SexyImage* mButtonImage = nullptr;
    SexyImage* mOverImage = nullptr;
    SexyImage* mDownImage = nullptr;
    SexyImage* mDisabledImage = nullptr;
    TRect<int32_t> mNormalRect;
    TRect<int32_t> mOverRect;
    TRect<int32_t> mDownRect;
    TRect<int32_t> mDisabledRect;
    int32_t mNormalCel = 0;
    int32_t mOverCel = 0;
    int32_t mDownCel = 0;
    int32_t mDisabledCel = 0;
    int32_t mLabelOffsetY = 0;
    int32_t mLabelOffsetX = 0;
    int32_t mHoverSound = -1;
    int32_t mClickSound = -1;
    bool mInverted = false;
    bool mHidden = false;
    bool mFrameless = false;
    ButtonListener* mListener = nullptr;
    double mOverAlpha = 0.0;
    double mOverAlphaFadeOut = 0.0;
    double mOverAlphaFadeIn = 0.0;
    int32_t mTextOffsetX = 0;
    int32_t mTextOffsetY = 0;
    int32_t mPressedShiftX = 1;
    int32_t mPressedShiftY = 1;
    float mBlinkValue = 0.0f;
    tween::Tweener mBlinkTweener;
    std::unique_ptr<tween::TweenerParam> mBlinkTween;
    int32_t mBlinkCount = 0;
    bool blinkEnabled = true;

private:
    // Whether hovering or leaving changes the look at all.
    bool HoverChangesLook();
    void PlaySound(int32_t id);
    SharedItemRef<SexyFont> mDefaultFontHandle;
};

}  // namespace Sexy
