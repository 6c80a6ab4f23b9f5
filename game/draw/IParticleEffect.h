#pragma once
// What the drawer's effect members need of a particle effect: one placed instance of an effect file
// that can be started, stopped, advanced and asked whether it is still running. PyroParticleEffect
// implements it over the particle library and the application installs its factory at start-up; until
// a factory is installed (and in tests without one) no effect is made and effect members show nothing.

#include <functional>
#include <memory>
#include <string>

namespace Sexy {

class Graphics;

class IParticleEffect {
public:
    virtual ~IParticleEffect() = default;
    // Loads the effect file of that name and places the effect at (x, y).
    virtual void Init(const std::string& effectName, float x, float y) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // True while the effect still has particles or emitters running.
    virtual bool IsActive() const = 0;
    virtual void Advance(int dt) = 0;
    // Moves the effect; its particles are then emitted there.
    virtual void SetPos(float x, float y) = 0;
    // Draws the effect at its own position in g's current translation.
    virtual void Draw(Graphics& g) = 0;
};

using ParticleEffectFactory = std::function<std::unique_ptr<IParticleEffect>()>;

// Installs the factory (an empty one removes it); returns the previous one. Set once at start-up.
ParticleEffectFactory SetParticleEffectFactory(ParticleEffectFactory factory);
// A new effect from the installed factory; null without one.
std::unique_ptr<IParticleEffect> CreateParticleEffect();

}  // namespace Sexy
