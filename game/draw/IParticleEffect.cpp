/*
 * Keeps one replaceable factory behind a mutex and makes particle effects with it.
 */
#include "game/draw/IParticleEffect.h"

#include <mutex>
#include <utility>

namespace Sexy {

namespace {

std::mutex gFactoryLock;

ParticleEffectFactory& Factory()
{
    // Never deleted, so it stays usable during static destruction.
    static ParticleEffectFactory* factory = new ParticleEffectFactory();
    return *factory;
}

}  // namespace

ParticleEffectFactory SetParticleEffectFactory(ParticleEffectFactory factory)
{
    std::lock_guard<std::mutex> lock(gFactoryLock);
    std::swap(Factory(), factory);
    return factory;
}

std::unique_ptr<IParticleEffect> CreateParticleEffect()
{
    // The factory is copied under the lock but called after its release, so it may itself install
    // another without a deadlock.
    ParticleEffectFactory factory;
    {
        std::lock_guard<std::mutex> lock(gFactoryLock);
        factory = Factory();
    }
    return factory ? factory() : nullptr;
}

}  // namespace Sexy
