/*
 * Turns mouse events and periodic updates into a button's look, sounds and listener calls. The
 * mouse handlers play sounds, notify the listener and mark the widget dirty. Update advances the
 * hover fade and the blink, whose values Draw and DrawButtonImage later read to choose images and
 * opacity. The blink runs as a chain: StartBlink starts one fade, and OnTweenComplete starts the
 * next while blinks remain.
 */
#include "framework/widgets/ButtonWidget.h"

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"

namespace Sexy {

namespace {

const char* const kBlinkTweenName = "ButtonWidget blink";
// Fade sums this close to 0 or 1 count as having arrived, so rounding residue costs no extra step.
constexpr double kFadeTolerance = 1e-9;

}  // namespace

ButtonWidget::ButtonWidget(const std::string& name, ButtonListener* listener, int32_t hoverSound, int32_t clickSound)
    : mHoverSound(hoverSound), mClickSound(clickSound), mListener(listener)
{
    mName = name;
    mSeeThrough = true;
    // Within the constructor this call runs ButtonWidget's own SetFont, even for a derived class.
    // It needs the widgets host to exist already.
    SetFont(nullptr);
    mBlinkTweener.addListener(this);
    mBlinkTween = std::make_unique<tween::TweenerParam>(kBlinkTweenName, 1000.0f, 1, 1, 0.0f);
    // The tween works on mBlinkValue through its address and carries only the end value 0, so the
    // starting 255 has to be written before each run.
    mBlinkTween->AddTweenedValue(&mBlinkValue, 0.0f);
    static const int32_t kColors[][3] = {{0, 0, 0},       {0, 0, 0},       {0, 0, 0},
                                         {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    // By index, as Draw uses them: 0 label, 1 label when hovered or pressed, 2 and 3 the outer
    // bevel edges, 4 the inner shadow line, 5 the face.
    SetColors(kColors, 6);
}

ButtonWidget::~ButtonWidget()
{
    mBlinkTweener.removeAllTweens();
    mBlinkTweener.removeListener(this);
}

// A font passed in is not owned and must outlive its use here. Null loads the shared default
// through the handle, and the result may still be null, hence the check before sizing it.
void ButtonWidget::SetFont(SexyFont* font)
{
    mFont = font;
    if (font) return;
    IWidgetsHost* host = GetWidgetsHost();
    host->GetFontManager()->GetSharedFont(mDefaultFontHandle, u"12", host->GetSystemFontsFolder() + u"arial.ttf",
                                          std::u16string(), nullptr);
    mFont = mDefaultFontHandle.Get();
    if (mFont) mFont->SetTrueTypeSize(12);
}

bool ButtonWidget::IsButtonDown()
{
    return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::PlaySound(int32_t id)
{
    if (id == -1) return;
    // A button not yet attached to a manager has no application to ask, so the global host plays
    // the sound.
    IWidgetsHost* host = mManager ? mManager->GetApplication() : GetWidgetsHost();
    host->PlaySample(id, false, 0);
}

void ButtonWidget::Update()
{
    Widget::Update();
    // The tween lasts 1000 and advances by 10 here, so one blink fades over about 100 updates.
    mBlinkTweener.step(10);
    if (mIsDown && mIsOver && mListener) mListener->ButtonDownTick(this);
    // The highlight fades out only when the button is neither held nor hovered. While it is held
    // with the pointer outside, neither branch changes the alpha.
    if (!mIsDown && !mIsOver) {
        if (mOverAlpha > 0.0) {
            // A fade-out step of 0 clears the highlight at once; a step of 0.25 takes it from 1 to
            // 0 in four updates.
            mOverAlpha = mOverAlphaFadeOut > 0.0 ? mOverAlpha - mOverAlphaFadeOut : 0.0;
            // Also catches overshoot below 0. Ten steps of 0.1 down from 1 leave a tiny positive
            // rest, which would otherwise cost one more update and redraw.
            if (mOverAlpha < kFadeTolerance) mOverAlpha = 0.0;
            MarkDirty();
        }
    } else if (mIsOver) {
        if (mOverAlphaFadeIn > 0.0 && mOverAlpha < 1.0) {
            mOverAlpha += mOverAlphaFadeIn;
            // Steps such as 0.1 sum to just below 1 in binary; they reach 1 in the number of steps they name.
            if (mOverAlpha > 1.0 - kFadeTolerance) mOverAlpha = 1.0;
            MarkDirty();
        }
    }
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    if (mDisabledImage || mDisabledRect.width != 0) MarkDirty();
}

bool ButtonWidget::HoverChangesLook()
{
    // A held button counts because its pressed look depends on the pointer being over it; the last
    // test covers a label that changes colour on hover.
    return mIsDown || mOverImage || mOverRect.width != 0 || GetColor(0) != GetColor(1);
}

void ButtonWidget::MouseEnter()
{
    PlaySound(mHoverSound);
    // Without a fade-in, Update would never raise an alpha left from an unfinished fade-out, and
    // Draw would keep the over image half transparent. At 0, Draw shows it in full because mIsOver
    // is set.
    if (mOverAlphaFadeIn == 0.0 && mOverAlpha > 0.0) mOverAlpha = 0.0;
    if (HoverChangesLook()) MarkDirty();
    if (mListener) mListener->ButtonMouseEnter(this);
}

void ButtonWidget::MouseLeave()
{
    if (mOverAlphaFadeOut == 0.0 && mOverAlpha > 0.0) mOverAlpha = 0.0;
    // An over image shown without a fade-in has alpha 0, so the fade-out has to begin from 1 to be
    // seen.
    if (mOverAlphaFadeOut > 0.0 && mOverAlpha == 0.0) mOverAlpha = 1.0;
    if (HoverChangesLook()) MarkDirty();
    if (mListener) mListener->ButtonMouseLeave(this);
}

void ButtonWidget::MouseMove(int32_t x, int32_t y)
{
    if (mListener) mListener->ButtonMouseMove(this, x, y);
}

void ButtonWidget::MouseDown(int32_t, int32_t, int32_t, int32_t clickCount)
{
    // The second press of a double click makes no sound and no press report. MouseUp does not test
    // the count, so a release over the button is still reported.
    if (clickCount == 2 || clickCount == -2) return;
    PlaySound(mClickSound);
    if (mListener) mListener->ButtonPress(this, clickCount);
    MarkDirty();
}

void ButtonWidget::MouseUp(int32_t, int32_t, int32_t, int32_t)
{
    if (mIsOver) {
        // A click ends endless blinking once the current fade completes, but counted blinks run
        // on. Clearing the flag before the call lets the listener set it again. The listener must
        // not delete the button, since MarkDirty follows.
        blinkForever = false;
        if (mListener) mListener->ButtonDepress(this);
    }
    MarkDirty();
}

void ButtonWidget::StartBlink(int32_t count)
{
    // mBlinkCount holds the blinks still to come after the current one. StartBlink(3) leaves 2 at
    // once, the next two completions take it to 1 and 0, and the third stops: three fades. A count
    // of 0 or less keeps the stored number.
    if (count > 0) mBlinkCount = count;
    mBlinkValue = 255.0f;
    // A restart during a fade first drops the running tween, so the same one is not added twice.
    mBlinkTweener.removeAllTweens();
    mBlinkTweener.addTween(*mBlinkTween);
    if (mBlinkCount > 0) mBlinkCount--;
}

void ButtonWidget::OnTweenComplete(tween::TweenerParam& param)
{
    if (param.name != kBlinkTweenName) return;
    mBlinkTweener.removeAllTweens();
    mBlinkValue = 0.0f;
    if (blinkForever || mBlinkCount > 0) {
        mBlinkValue = 255.0f;
        mBlinkTweener.addTween(*mBlinkTween);
        if (mBlinkCount > 0) mBlinkCount--;
    }
}

void ButtonWidget::DrawButtonImage(Graphics* g, SexyImage* image, const TRect<int32_t>& rect, int32_t x, int32_t y,
                                   int32_t cel)
{
    if (!image) return;  // a stretch rectangle without its image draws nothing
    const auto draw = [&] {
        if (rect.width != 0)
            g->DrawImageFrame(image, TRect<int32_t>(rect.x + x, rect.y + y, rect.width, rect.height), cel);
        else
            g->DrawImageFrame(image, x, y, cel);
    };
    draw();
    // The overlay repeats the image twice, at the blink value and at 0.3 of it: a value of 100
    // gives passes with alpha 100 and 30. Hovering or holding hides it, though the tween keeps
    // running.
    if (mBlinkValue > 0.0f && !mIsDown && !mIsOver && blinkEnabled) {
        const int32_t alpha = g->GetColor().mAlpha;
        g->SetColor(Color(255, 255, 255, 255));
        g->SetAlpha(int32_t(mBlinkValue));
        g->SetColorizeImages(true);
        g->SetDrawMode(0);
        draw();
        g->SetAlpha(int32_t(mBlinkValue * 0.3f));
        draw();
        g->SetDrawMode(1);
        // Only the alpha is put back; the colour stays white and colorizing ends up off, so
        // callers set their own colour afterwards.
        g->SetAlpha(alpha);
        g->SetColorizeImages(false);
    }
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mHidden) return;
    // The inequality works as an exclusive or: an inverted button looks pressed at rest and raised
    // while held.
    const bool pressed = (mIsDown && mIsOver && !mDisabled) != mInverted;
    int32_t x = 0;
    int32_t y = 0;
    if (mFont) {
        const int32_t width = mFont->StringWidth(mLabel);
        if (mLabelJustification == 0)
            x = (mWidth - width) / 2;
        else if (mLabelJustification == 1)
            x = mWidth - width;
        // A capital's ink, from its top to the baseline, stands in the middle of the button, and so every
        // label of the font stands on one baseline whatever its letters: a line's cell keeps room for
        // accents and descenders that a label mostly lacks (a centred cell left the glyphs low), and a
        // label's own ink put one with a descender («Да») higher than its neighbours.
        int32_t capTop = 0, baseline = 0;
        // With height 40, capTop 5 and baseline 15, y is (40 - 10 + 1) / 2 - 5 = 10, so the
        // capital starts at row 15 with 15 rows free above and below. The + 1 puts an odd spare
        // row above.
        if (mFont->InkRows(u"H", capTop, baseline))
            y = (mHeight - (baseline - capTop) + 1) / 2 - capTop;
        else
            y = mHeight / 2 - mFont->GetHeight() / 2;
    }
    x += mTextOffsetX;
    y += mTextOffsetY;
    g->SetFont(mFont);

    const bool hasNormal = mButtonImage || mNormalRect.width != 0;
    const bool hasOver = mOverImage || mOverRect.width != 0;
    const bool hasDown = mDownImage || mDownRect.width != 0;
    int32_t labelColor = mIsOver ? 1 : 0;
    // Only the normal and down images count here: a button with just an over image, or with
    // rectangles alone, gets the bevel.
    if (!mButtonImage && !mDownImage) {
        if (!mFrameless) {
            g->SetColor(GetColor(5));
            g->FillRect(0, 0, mWidth, mHeight);
            // Swapping the two edge colours makes the bevel look sunken. The bottom and right
            // edges are drawn last at full length and so own the shared corners.
            const int32_t topLeft = pressed ? 2 : 3;
            const int32_t bottomRight = pressed ? 3 : 2;
            g->SetColor(GetColor(topLeft));
            g->FillRect(0, 0, mWidth - 1, 1);
            g->FillRect(0, 0, 1, mHeight - 1);
            g->SetColor(GetColor(bottomRight));
            g->FillRect(0, mHeight - 1, mWidth, 1);
            g->FillRect(mWidth - 1, 0, 1, mHeight);
            g->SetColor(GetColor(4));
            if (pressed) {
                g->FillRect(1, 1, mWidth - 3, 1);
                g->FillRect(1, 1, 1, mHeight - 3);
            } else {
                g->FillRect(1, mHeight - 2, mWidth - 2, 1);
                g->FillRect(mWidth - 2, 1, 1, mHeight - 2);
            }
        }
    } else if (!pressed) {
        // The order sets priority: the disabled look beats any highlight, and a partly faded
        // highlight beats the plain over image.
        if (mDisabled && (mDisabledImage || mDisabledRect.width != 0)) {
            DrawButtonImage(g, mDisabledImage, mDisabledRect, 0, 0, mDisabledCel);
        } else if (mOverAlpha > 0.0 && hasOver) {
            // During a fade the opaque normal image lies beneath the over image, whose alpha is
            // the fade: 0.5 gives 127. At 1 the normal image is skipped.
            if (hasNormal && mOverAlpha < 1.0) DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0, mNormalCel);
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, int32_t(mOverAlpha * 255.0)));
            DrawButtonImage(g, mOverImage, mOverRect, 0, 0, mOverCel);
            g->SetColorizeImages(false);
        } else if ((mIsOver || mIsDown) && hasOver) {
            DrawButtonImage(g, mOverImage, mOverRect, 0, 0, mOverCel);
        } else if (hasNormal) {
            DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0, mNormalCel);
        }
    } else {
        // Without a down image, another one moved by one pixel right and down stands in for the
        // pressed look.
        if (hasDown)
            DrawButtonImage(g, mDownImage, mDownRect, 0, 0, mDownCel);
        else if (hasOver)
            DrawButtonImage(g, mOverImage, mOverRect, 1, 1, mOverCel);
        else
            DrawButtonImage(g, mButtonImage, mNormalRect, 1, 1, mNormalCel);
        labelColor = 1;
    }
    g->SetColor(GetColor(labelColor));
    int32_t labelX = x + mLabelOffsetX;
    int32_t labelY = y + mLabelOffsetY;
    if (pressed) {
        labelX += mPressedShiftX;
        labelY += mPressedShiftY;
    }
    g->DrawString(mLabel, labelX, labelY);
}

}  // namespace Sexy
