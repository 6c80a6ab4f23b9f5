/*
 * Animates scale, alpha and highlight of layer members through timed phases. Update steps the
 * tweener; when a tween ends, OnTweenComplete works out how far the step overshot it and calls the
 * subclass's OnPhaseComplete, which either starts another phase with Run or sets mFinished. The
 * overshoot passes to the new phase through mCarry, so a chain of phases keeps its total time
 * whatever the step length. The Modify methods only combine the current tweened value with what
 * they are given.
 */
#include "game/draw/TweenedModifiers.h"

#include "core/EaseNames.h"
#include "core/TweenerParam.h"
#include "game/draw/LayerMember.h"
#include "script/services/NMsgSystem.h"

#include <algorithm>

namespace Sexy {

namespace {

constexpr int16_t kEaseOut = 1;
constexpr int16_t kLinear = 0;
// Phases one update may end: far more than phases of a few milliseconds at the drawer's 20 ms step need.
// Shorter ones (a script may give any length) take further updates instead of holding this one.
constexpr int32_t kPhasesPerUpdate = 64;

int16_t Transition(const AvString& easing)
{
    // An empty name gives 0, the same as kLinear, without asking the parser.
    return static_cast<int16_t>(easing.empty() ? 0 : ParseEaseEquation(easing));
}

// offset + (current - offset) x (1 - scale), per coordinate.
TPoint<float> ScaledAbout(const TPoint<float>& current, const TPoint<float>& offset, float scale)
{
    // Scale 0 keeps the current point and scale 1 gives the offset. With current 100, offset 20
    // and scale 0.25 the result is 20 + 80 x 0.75 = 80; a scale above 1 goes past the offset.
    return TPoint<float>(offset.x + (current.x - offset.x) * (1.0f - scale),
                         offset.y + (current.y - offset.y) * (1.0f - scale));
}

}  // namespace

// ---- TweenedModifier ----------------------------------------------------------------------------------

TweenedModifier::TweenedModifier()
{
    mTweener.addListener(this);
}

TweenedModifier::~TweenedModifier() = default;

void TweenedModifier::Update(int dt)
{
    mTweener.step(dt);
    // A phase that ended inside the step started the next with the rest of the step: a step of no time brings
    // its values up to that point, and ends it too when the rest covers it.
    for (int32_t phases = 0; mCarried && phases < kPhasesPerUpdate; ++phases) {
        // Cleared before the step, because that step may end the phase and have Run set it again.
        // With phases of 20 ms and a step of 50, the second phase starts 30 in and ends here, and
        // the third starts 10 in.
        mCarried = false;
        mTweener.step(0);
    }
}

std::unique_ptr<tween::TweenerParam> TweenedModifier::MakeParam(float duration, int16_t transition, float* target,
                                                                float end)
{
    auto param = std::make_unique<tween::TweenerParam>(duration, transition, kEaseOut, 0.0f);
    param->AddTweenedValue(target, end);
    return param;
}

// Writes the start value first, since the parameters name only the target and its end. A phase
// that begins late gets a copy with the elapsed time filled in; the stored parameters stay
// unchanged, so a blink can run them again.
void TweenedModifier::Run(const tween::TweenerParam& param, float* target, float from)
{
    *target = from;
    if (mCarry <= 0.0f) {
        mTweener.addTween(param);
        return;
    }
    tween::TweenerParam carried(param);
    carried.elapsed = mCarry;
    mCarry = 0.0f;
    mTweener.addTween(carried);
    mCarried = true;
}

void TweenedModifier::OnTweenComplete(tween::TweenerParam& param)
{
    // The order matters: the overshoot is read before the tweens are removed, and they are removed
    // before the subclass adds its next one, which would otherwise be wiped out too.
    mCarry = std::max(0.0f, param.elapsed - param.time);
    mTweener.removeAllTweens();
    OnPhaseComplete();
    // If the phase was the last, nobody has used the overshoot; left here, it would make a later
    // Run start partway through.
    mCarry = 0.0f;
}

// ---- ScaleBumpModifier --------------------------------------------------------------------------------

ScaleBumpModifier::ScaleBumpModifier(int duration, float scale, const AvString& easing, int x, int y)
    : mScale(scale), mPoint(x, y)
{
    // Whole-number halving: a duration of 301 gives two phases of 150.
    const float half = static_cast<float>(duration / 2);
    const int16_t transition = Transition(easing);
    mFirst = MakeParam(half, transition, &mBumpScale, 1.025f);
    mSecond = MakeParam(half, transition, &mBumpScale, 1.0f);
    Run(*mFirst, &mBumpScale, 1.0f);
}

ScaleBumpModifier::~ScaleBumpModifier() = default;

void ScaleBumpModifier::OnPhaseComplete()
{
    if (!mInSecond) {
        mInSecond = true;
        Run(*mSecond, &mBumpScale, mScale);
        return;
    }
    mFinished = true;
}

float ScaleBumpModifier::ModifyScale(float value)
{
    // The larger value wins, so the bump never makes a member smaller than the scale passed in.
    return std::max(value, mBumpScale);
}

TPoint<float> ScaleBumpModifier::ModifyPosition(const TPoint<float>& current, const TPoint<float>& memberOffset)
{
    return ScaledAbout(current, memberOffset, mBumpScale);
}

// ---- ScaleInModifier ----------------------------------------------------------------------------------

ScaleInModifier::ScaleInModifier(int duration, const AvString& easing, int x, int y) : mPoint(x, y)
{
    mParam = MakeParam(static_cast<float>(duration), Transition(easing), &mScale, 1.0f);
}

ScaleInModifier::~ScaleInModifier() = default;

void ScaleInModifier::Start()
{
    // ModifyScale returns the larger of its input and mScale, so an input already at 1 would hide
    // the growth. This needs the member list, which is why the tween begins here and not in the
    // constructor.
    for (LayerMember* member : mMembers) member->SetScale(0.0f);
    Run(*mParam, &mScale, 0.0f);
}

void ScaleInModifier::OnPhaseComplete()
{
    // The members take the full scale themselves, so they no longer depend on this modifier for
    // it.
    for (LayerMember* member : mMembers) member->SetScale(1.0f);
    mFinished = true;
}

float ScaleInModifier::ModifyScale(float value)
{
    return std::max(value, mScale);
}

TPoint<float> ScaleInModifier::ModifyPosition(const TPoint<float>& current, const TPoint<float>& memberOffset)
{
    return ScaledAbout(current, memberOffset, mScale);
}

// ---- ShowInModifier -----------------------------------------------------------------------------------

ShowInModifier::ShowInModifier(int duration)
{
    mParam = MakeParam(static_cast<float>(duration), kLinear, &mAlpha, 1.0f);
}

ShowInModifier::~ShowInModifier() = default;

void ShowInModifier::Start()
{
    for (LayerMember* member : mMembers) member->SetAlpha(0.0f);
    Run(*mParam, &mAlpha, 0.0f);
}

void ShowInModifier::OnPhaseComplete()
{
    for (LayerMember* member : mMembers) member->SetAlpha(1.0f);
    mFinished = true;
}

float ShowInModifier::ModifyAlpha(float)
{
    // The tweened alpha replaces the value passed in; it is not multiplied with it.
    return mAlpha;
}

// ---- ShowOutModifier ----------------------------------------------------------------------------------

ShowOutModifier::ShowOutModifier(NMsgSystem* queue, int duration) : mQueue(queue)
{
    mParam = MakeParam(static_cast<float>(duration), kLinear, &mAlpha, 0.0f);
    // Runs from construction, as no member has to be changed before the fade; they are set to 0
    // only at its end.
    Run(*mParam, &mAlpha, 1.0f);
}

ShowOutModifier::~ShowOutModifier() = default;

void ShowOutModifier::OnPhaseComplete()
{
    for (LayerMember* member : mMembers) member->SetAlpha(0.0f);
    // Sent once for the whole modifier, not for each member, and after their alpha is 0. Without a
    // queue the fade ends silently.
    if (mQueue) mQueue->SendMsg("item_is_hidden", AvString(), AvString(), nullptr);
    mFinished = true;
}

float ShowOutModifier::ModifyAlpha(float)
{
    return mAlpha;
}

// ---- BlinkModifier ------------------------------------------------------------------------------------

BlinkModifier::BlinkModifier(int count, int colour, float intensity, float halfDuration)
    : mIntensity(intensity), mRemaining(count), mColour(colour)
{
    mDown = MakeParam(halfDuration, kLinear, &mValue, 0.0f);
    mUp = MakeParam(halfDuration, kLinear, &mValue, 1.0f);
    mValue = 0.0f;
    // With no blinks to make, the modifier is finished at once, with a highlight of 0 and no tween
    // started.
    if (count < 1) {
        mFinished = true;
        return;
    }
    Rise();
}

BlinkModifier::~BlinkModifier() = default;

void BlinkModifier::Rise()
{
    // Counted when a blink starts. A count of 2 goes to 1, rises and falls, goes to 0, rises and
    // falls, and then ends: four half durations.
    --mRemaining;
    mRising = true;
    Run(*mUp, &mValue, 0.0f);
}

void BlinkModifier::OnPhaseComplete()
{
    if (mRising) {
        mRising = false;
        Run(*mDown, &mValue, 1.0f);
        return;
    }
    // Reached only after a fall, so the last blink always fades out completely.
    if (mRemaining < 1) {
        mFinished = true;
        return;
    }
    Rise();
}

float BlinkModifier::ModifyHighlight(float value)
{
    // With intensity 0.6 and mValue 0.5 the blink gives 0.3; a highlight of 0.4 passed in would
    // win.
    return std::max(value, mIntensity * mValue);
}

bool BlinkModifier::ModifyColorize(bool value)
{
    // A colour of -1 leaves the flag as it was given; any other colour turns colorizing on.
    return value || mColour != -1;
}

uint32_t BlinkModifier::ModifyColor(uint32_t)
{
    // Replaces the colour passed in, even for -1, which becomes 0xFFFFFFFF.
    return static_cast<uint32_t>(mColour);
}

}  // namespace Sexy
