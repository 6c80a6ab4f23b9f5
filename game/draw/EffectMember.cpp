/*
 * Runs one particle effect as a member of an item's picture: the effect is made from its name,
 * advanced while the member is shown or playing once, and drawn at the member's place. Filling
 * from a template and reading a save both go through MakeEffect, which needs mEffectName set
 * first. mEffect can stay empty, so the calls on it are guarded. Playing once is a flag plus the
 * effect's own activity: the flag stays set, and an otherwise hidden member disappears again when
 * the effect is no longer active.
 */
#include "game/draw/EffectMember.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/MersenneTwister.h"
#include "framework/widgets/Transform.h"
#include "game/draw/LayerTables.h"
#include "game/draw/NEff.h"
#include "game/draw/SavedDrawState.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

EffectMember::EffectMember()
{
    mIsEffect = true;
}

EffectMember::~EffectMember() = default;

void EffectMember::MakeEffect()
{
    mEffect = CreateParticleEffect();
    if (!mEffect) return;
    mEffect->Init(mEffectName, 0.0f, 0.0f);
    mEffect->Start();
}

void EffectMember::InitFromEffect(const yasper::ptr<NEff>& entry)
{
    const NEff& eff = *entry;
    mTime = 0;
    SetName(eff.name);
    mArrow = false;  // only image members animate while hidden
    mSubtype.clear();
    mOffset = TPoint<float>(static_cast<float>(eff.pos.x), static_cast<float>(eff.pos.y));
    mZ = eff.z;
    mVisible = eff.visible;
    mSpeed = 1.0f;
    mEffectName = eff.eff_name;
    MakeEffect();
    if (eff.is_random) {
        mPerpetual = eff.is_perpetual;
        mRandom = true;
        mMinWait = eff.min_time;
        mMaxWait = eff.max_time;
        mWaited = 0;
        mWaitTarget = RandomInt(mMinWait, mMaxWait);
    }
}

void EffectMember::AdvanceTime(int dt)
{
    // The added 0.5 rounds to the nearest: speed 0.5 with dt 33 gives 17.
    if (mVisible || mArrow || (mPlayingOnce && IsEffectActive()))
        mTime += static_cast<int32_t>(mSpeed * static_cast<float>(dt) + 0.5f);
}

bool EffectMember::IsVisible() const
{
    return mVisible || (mPlayingOnce && IsEffectActive());
}

void EffectMember::Update(int dt)
{
    if (mVisible || (mPlayingOnce && IsEffectActive())) {
        AdvanceTime(dt);
        // The effect gets the plain dt; mSpeed scales only mTime here.
        if (mEffect) mEffect->Advance(dt);
    }
    // The wait runs on while the member is hidden. Time past the target is dropped, as mWaited
    // starts again from 0.
    if (mRandom) {
        mWaited += dt;
        if (mWaited >= mWaitTarget) {
            PostMessage("on_random_eff_start", mName);
            RestartEffect();
            mWaitTarget = RandomInt(mMinWait, mMaxWait);
            mWaited = 0;
        }
    }
    LayerMember::Update(dt);
}

void EffectMember::Draw(Graphics* g, const TPoint<float>& offset, const TPoint<float>& position, Transform* transform)
{
    if (!IsVisible()) return;
    const float sx = transform ? transform->GetScaleX() : 1.0f;
    const float sy = transform ? transform->GetScaleY() : 1.0f;
    // The transform scales the member's offset, not the effect: mOffset.x 10 at scale 2, with
    // offset.x 100 and position.x 5, gives 125.
    float x = mOffset.x * sx + offset.x + position.x;
    float y = mOffset.y * sy + offset.y + position.y;
    if (mNameHash == GameKeys::ItemDrawing().bonus && mEffect) {
        mEffect->SetPos(offset.x + mOffset.x, offset.y + mOffset.y);
        x = position.x;
        y = position.y;
    }
    const SavedDrawState saved(g);
    const bool faded = mAlpha != 1.0f;
    if (faded) {
        g->SetColorizeImages(true);
        g->SetAlpha(static_cast<int32_t>(mAlpha * 255.0f));
    }
    if (mEffect) {
        const float savedX = g->mTransX, savedY = g->mTransY;
        g->TranslateF(x, y);
        mEffect->Draw(*g);
        // Put back by hand, since saved.Restore() is called only for a faded member.
        g->mTransX = savedX;
        g->mTransY = savedY;
    }
    if (faded) saved.Restore();
}

void EffectMember::RestartEffect()
{
    if (!mEffect) return;
    mEffect->Stop();
    mEffect->Start();
}

void EffectMember::StopEffect()
{
    if (mEffect) mEffect->Stop();
}

void EffectMember::StartEffectOnce()
{
    mPlayingOnce = true;
    RestartEffect();
}

void EffectMember::Serialize(SerializeContainer* container)
{
    LayerMember::Serialize(container);
    container->SerializeString(&mEffectName);
    if (container->IsReading()) {
        mEffect.reset();
        MakeEffect();
    }
    container->SerializeBool(&mRandom);
    container->SerializeInt(&mMinWait);
    container->SerializeInt(&mMaxWait);
    container->SerializeInt(&mWaited);
    container->SerializeInt(&mWaitTarget);
    container->SerializeBool(&mPlayingOnce);
    container->SerializeBool(&mPerpetual);
    // The flag is still read, to keep the stream in step with what was written, and then dropped.
    if (container->IsReading()) mPlayingOnce = false;
}

}  // namespace Sexy
