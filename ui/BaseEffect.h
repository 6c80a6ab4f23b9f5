#pragma once
// The common base of image effects animated by tweens: it owns a tweener (and listens to it), a
// transform and the draw fields (position, offset, scale, alpha, image, cel), and draws one image with
// them. Subclasses animate the draw fields through the tweener and react to its callbacks.
//
// - `SetPos` only stores the start position; the effect moves there at its next `Restart`.
// - Tweens advance only while the effect is running; the animation time of an animated image advances
//   on every update, running or not.
// - The image is not owned.
// - A holder may destroy the effect from inside a tween callback of its update.

#include <cstdint>
#include <memory>
#include <utility>

#include "framework/widgets/Transform.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"
#include "ui/IMoveItem.h"

namespace Sexy {

class SexyImage;

class BaseEffect : public tween::TweenerListener, public IMoveItem {
public:
    BaseEffect();
    ~BaseEffect() override;
    BaseEffect(const BaseEffect&) = delete;
    BaseEffect& operator=(const BaseEffect&) = delete;

    // Draws the image with scale and cel (or animation frame), without colour handling.
    virtual void DrawImage(Graphics& g, float dx, float dy);
    // Draws with the effect's alpha when visible and given an image.
    virtual void DrawAt(Graphics& g, float dx, float dy);
    virtual void SetImage(SexyImage* image);
    // Moves to the start position, visible and running.
    virtual void Restart();
    virtual void StartIfIdle();
    // Invisible and not running.
    virtual void Stop();

    int32_t GetID() override;
    void SetID(int32_t id) override;
    void Draw(Graphics& g) override;
    void Update(int32_t dt) override;
    bool IsAlive() override;
    void Start() override;
    std::pair<float, float> GetPos() override;
    void SetPos(float x, float y) override;

    SexyImage* GetImage() const { return mImage; }
    bool IsVisible() const { return mVisible; }
    bool IsRunning() const { return mRunning; }
    bool IsAnimated() const { return mAnimated; }
    int32_t GetAnimationTime() const { return mAnimationTime; }
    int32_t GetCel() const { return mCel; }
    int32_t GetSequence() const { return mSequence; }
    float GetOffsetX() const { return mOffsetX; }
    float GetOffsetY() const { return mOffsetY; }
    float GetScaleX() const { return mScaleX; }
    float GetScaleY() const { return mScaleY; }
    float GetAlphaValue() const { return mAlpha; }
    tween::Tweener& GetTweener() { return mTweener; }

protected:
    int32_t mId = -1;
    SexyImage* mImage = nullptr;
    int32_t mSequence = 0;
    int32_t mCel = 0;
    float mX = 0.0f;
    float mY = 0.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    bool mVisible = false;
    bool mRunning = false;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mAlpha = 255.0f;
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    bool mAnimated = false;
    int32_t mAnimationTime = 0;
    tween::Tweener mTweener;
    Transform mTransform;
    // Expires with the effect: a tween callback may lead a holder to destroy the effect.
    std::shared_ptr<bool> mAlive;
};

}  // namespace Sexy
