/*
 * Adapts a particle-library effect to the drawer's effect interface by forwarding each call to the
 * one NPyroEffect it owns.
 */
#include "game/draw/PyroParticleEffect.h"

namespace Sexy {

void PyroParticleEffect::Init(const std::string& effectName, float x, float y)
{
    mEffect->Init(effectName, x, y);
}

void PyroParticleEffect::Start()
{
    mEffect->Start();
}

void PyroParticleEffect::Stop()
{
    mEffect->Stop();
}

bool PyroParticleEffect::IsActive() const
{
    return mEffect->IsAlive();
}

void PyroParticleEffect::Advance(int dt)
{
    mEffect->Update(dt);
}

void PyroParticleEffect::SetPos(float x, float y)
{
    mEffect->SetPos(x, y);
}

void PyroParticleEffect::Draw(Graphics& g)
{
    mEffect->Draw(g);
}

// Only the factory is stored here; each call of it builds a new wrapper with its own effect.
void InstallPyroParticleEffects()
{
    SetParticleEffectFactory(
        []() -> std::unique_ptr<IParticleEffect> { return std::make_unique<PyroParticleEffect>(); });
}

}  // namespace Sexy
