/*
 * Draws an image from fields that tweens can change, and moves those tweens on. Update steps the
 * tweener while the effect runs, and its callbacks reach this object as a listener; Draw then uses
 * whatever values the fields hold. Restart resets only position, visibility and running, so scale,
 * alpha, offset and animation time carry over.
 */
#include "ui/BaseEffect.h"

#include "framework/widgets/Color.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"

namespace Sexy {

BaseEffect::BaseEffect() : mAlive(std::make_shared<bool>(true))
{
    mTweener.addListener(this);
}

BaseEffect::~BaseEffect()
{
    mAlive.reset();
    mTweener.removeListener(this);
}

void BaseEffect::DrawImage(Graphics& g, float dx, float dy)
{
    // Without the reset, the scale would build up from one draw to the next.
    mTransform.Reset();
    mTransform.Scale(mScaleX, mScaleY);
    mImage->SetSequence(mSequence);
    const float x = (mX + mOffsetX) + dx;
    const float y = (mY + mOffsetY) + dy;
    if (mAnimated)
        g.DrawImageAnimTransform(mImage, mTransform, x, y, mAnimationTime);
    else
        g.DrawImageCelTransform(mImage, mTransform, 0, mCel, x, y);
}

void BaseEffect::DrawAt(Graphics& g, float dx, float dy)
{
    if (!mVisible || !mImage) return;
    // Colour and alpha are saved and put back after drawing; colorizing is not saved and ends up
    // off.
    const Color color = g.GetColor();
    const int32_t alpha = g.GetAlpha();
    g.SetColor(Color(255, 255, 255, 255));
    g.SetColorizeImages(true);
    g.SetAlpha(static_cast<int32_t>(mAlpha));
    DrawImage(g, dx, dy);
    g.SetColor(color);
    g.SetAlpha(alpha);
    g.SetColorizeImages(false);
}

void BaseEffect::SetImage(SexyImage* image)
{
    mImage = image;
}

void BaseEffect::Restart()
{
    mX = mStartX;
    mY = mStartY;
    mVisible = true;
    mRunning = true;
}

void BaseEffect::StartIfIdle()
{
    if (!mRunning) Restart();
}

void BaseEffect::Stop()
{
    mVisible = false;
    mRunning = false;
}

int32_t BaseEffect::GetID()
{
    return mId;
}

void BaseEffect::SetID(int32_t id)
{
    mId = id;
}

void BaseEffect::Draw(Graphics& g)
{
    DrawAt(g, 0.0f, 0.0f);
}

void BaseEffect::Update(int32_t dt)
{
    // A callback inside step may destroy this effect. The local weak pointer outlives it, so the
    // test below touches no member.
    const std::weak_ptr<bool> alive = mAlive;
    if (mRunning) mTweener.step(dt);
    if (alive.expired()) return;
    if (mAnimated) mAnimationTime += dt;
}

bool BaseEffect::IsAlive()
{
    return mRunning;
}

void BaseEffect::Start()
{
    Restart();
}

std::pair<float, float> BaseEffect::GetPos()
{
    return {mX, mY};
}

void BaseEffect::SetPos(float x, float y)
{
    mStartX = x;
    mStartY = y;
}

}  // namespace Sexy
