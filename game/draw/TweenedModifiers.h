#pragma once
// The time-limited modifiers, each timed by a tweener of its own that it listens to: a scale bump when an
// item is clicked, a scale-in and a fade-in when it appears, a fade-out when it goes, and a blinking
// highlight. Every tween eases out; easing names go through ParseEaseEquation. A tween's animated value
// is set to its start value just before the tween runs, so each phase runs from its own start. Finished
// modifiers are deleted by their drawer. A phase that ends inside a step hands the rest of that step to
// the phase it starts, so a chain of phases lasts its full length whatever the step.

#include "core/AvString.h"
#include "game/draw/LayerModifier.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"

#include <cstdint>
#include <memory>

namespace tween {
class TweenerParam;
}

namespace Sexy {

class NMsgSystem;

class TweenedModifier : public LayerModifier, public tween::TweenerListener {
public:
    ~TweenedModifier() override;
    // Advances the tweener by dt milliseconds.
    void Update(int dt) override;
    int32_t GetTweenCount() const { return mTweener.getTweenCount(); }

protected:
    TweenedModifier();
    // A parameter of the duration and easing, ease-out, no delay, animating target towards end.
    static std::unique_ptr<tween::TweenerParam> MakeParam(float duration, int16_t transition, float* target, float end);
    // Sets target to from and runs the parameter; called from OnPhaseComplete, the parameter starts with the
    // time the step had left when the phase ended.
    void Run(const tween::TweenerParam& param, float* target, float from);
    // The running phase completed; its tween has been removed.
    virtual void OnPhaseComplete() = 0;

private:
    void OnTweenComplete(tween::TweenerParam& param) final;

    tween::Tweener mTweener;
    // While a phase completes: how far its step went past its end.
    float mCarry = 0.0f;
    // A phase was started with carried time and has not been stepped since.
    bool mCarried = false;
};

// Grows the members to 102.5 % in half the duration and brings them back from the given scale in the
// other half; runs from its creation.
class ScaleBumpModifier : public TweenedModifier {
public:
    ScaleBumpModifier(int duration, float scale, const AvString& easing, int x, int y);
    ~ScaleBumpModifier() override;
    float ModifyScale(float value) override;
    TPoint<float> ModifyPosition(const TPoint<float>& current, const TPoint<float>& memberOffset) override;
    float GetBumpScale() const { return mBumpScale; }

private:
    void OnPhaseComplete() override;

    std::unique_ptr<tween::TweenerParam> mFirst;
    std::unique_ptr<tween::TweenerParam> mSecond;
    float mBumpScale = 1.0f;
    float mScale;
    TPoint<int> mPoint;  // kept from the creator's point, no effect
    bool mInSecond = false;
};

// Scales the members in from 0 to 1 once Start is called; at the end they keep scale 1.
class ScaleInModifier : public TweenedModifier {
public:
    ScaleInModifier(int duration, const AvString& easing, int x, int y);
    ~ScaleInModifier() override;
    // Sets the members' scale to 0 and starts the tween.
    void Start();
    float ModifyScale(float value) override;
    TPoint<float> ModifyPosition(const TPoint<float>& current, const TPoint<float>& memberOffset) override;
    float GetValue() const { return mScale; }

private:
    void OnPhaseComplete() override;

    std::unique_ptr<tween::TweenerParam> mParam;
    float mScale = 0.0f;
    TPoint<int> mPoint;  // kept from the creator's point, no effect
};

// Fades the members in linearly once Start is called; at the end they keep alpha 1.
class ShowInModifier : public TweenedModifier {
public:
    explicit ShowInModifier(int duration);
    ~ShowInModifier() override;
    // Sets the members' alpha to 0 and starts the tween.
    void Start();
    float ModifyAlpha(float value) override;
    float GetValue() const { return mAlpha; }

private:
    void OnPhaseComplete() override;

    std::unique_ptr<tween::TweenerParam> mParam;
    float mAlpha = 0.0f;
};

// Fades the members out linearly from its creation; at the end they keep alpha 0 and "item_is_hidden"
// is posted to the item's queue (when there is one).
class ShowOutModifier : public TweenedModifier {
public:
    ShowOutModifier(NMsgSystem* queue, int duration);
    ~ShowOutModifier() override;
    float ModifyAlpha(float value) override;
    float GetValue() const { return mAlpha; }

private:
    void OnPhaseComplete() override;

    std::unique_ptr<tween::TweenerParam> mParam;
    float mAlpha = 1.0f;
    NMsgSystem* mQueue;  // not owned
};

// Count rises and falls of an additive highlight of the given intensity, each half duration long,
// tinted by the colour unless it is -1. A count below 1 is finished at once.
class BlinkModifier : public TweenedModifier {
public:
    BlinkModifier(int count, int colour, float intensity, float halfDuration);
    ~BlinkModifier() override;
    float ModifyHighlight(float value) override;
    bool ModifyColorize(bool value) override;
    uint32_t ModifyColor(uint32_t value) override;
    float GetValue() const { return mValue; }

private:
    void OnPhaseComplete() override;
    void Rise();

    std::unique_ptr<tween::TweenerParam> mUp;
    std::unique_ptr<tween::TweenerParam> mDown;
    float mValue = 0.0f;
    float mIntensity;
    int mRemaining;
    int mColour;
    bool mRising = false;
};

}  // namespace Sexy
