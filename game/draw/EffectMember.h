#pragma once
// A layer member that shows an effect entry of a template variant: a particle effect made through the
// particle-effect factory, optionally restarted at random intervals. Effect members come from a pool of
// their own (1536 per slab) and own their effect.

#include "core/Pooled.h"
#include "game/draw/IParticleEffect.h"
#include "game/draw/LayerMember.h"
#include "platform/yasper.h"

#include <memory>

namespace Sexy {

class NEff;

class EffectMember : public LayerMember, public Pooled<EffectMember, 1536> {
public:
    using Pooled<EffectMember, 1536>::operator new;
    using Pooled<EffectMember, 1536>::operator delete;

    EffectMember();
    ~EffectMember() override;

    // Fills a new member from a template entry and starts its effect.
    void InitFromEffect(const yasper::ptr<NEff>& entry);

    // The shared part, then the effect state; reading makes a new effect from the saved name and clears
    // the play-once flag.
    void Serialize(SerializeContainer* container) override;

    int GetKind() const override { return 2; }
    // Advances while shown; a random member restarts its effect after each wait, first posting
    // "on_random_eff_start".
    void Update(int dt) override;
    // Also advances while playing once and the effect still runs.
    void AdvanceTime(int dt) override;
    // Also visible while playing once and the effect still runs.
    bool IsVisible() const override;
    // Translates g to the member's place (the item's position plus the member's offset) and lets the
    // effect draw itself, faded by the member's alpha. A "bonus" effect instead lives in map
    // coordinates: it is moved to that place and g is translated by the drawing origin only.
    void Draw(Graphics* g, const TPoint<float>& offset, const TPoint<float>& position, Transform* transform) override;

    void RestartEffect() override;
    void StopEffect() override;
    void StartEffectOnce() override;

    IParticleEffect* GetEffect() const { return mEffect.get(); }
    const AvString& GetEffectName() const { return mEffectName; }
    bool IsPlayingOnce() const { return mPlayingOnce; }

private:
    // A new effect for the current name, placed at (0, 0) and started; none without a factory.
    void MakeEffect();
    bool IsEffectActive() const { return mEffect && mEffect->IsActive(); }

    std::unique_ptr<IParticleEffect> mEffect;
    AvString mEffectName;
    int32_t mMinWait = -1;
    int32_t mMaxWait = -1;
    bool mPerpetual = true;
    bool mRandom = false;
    int32_t mWaited = 0;
    int32_t mWaitTarget = 0;
    bool mPlayingOnce = false;
};

}  // namespace Sexy
