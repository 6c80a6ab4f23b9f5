#pragma once
// The particle effect of the game's layer members: one Sexy::NPyroEffect (the effect file
// "res/fx/<name>.pyro" through the particle library) behind the drawer's IParticleEffect.
// InstallPyroParticleEffects makes it the effect that CreateParticleEffect hands out; the application
// calls it once at start-up, after the particle library exists.

#include <memory>
#include <string>

#include "game/draw/IParticleEffect.h"
#include "ui/NPyroEffect.h"

namespace Sexy {

class PyroParticleEffect : public IParticleEffect {
public:
    void Init(const std::string& effectName, float x, float y) override;
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    void Advance(int dt) override;
    void SetPos(float x, float y) override;
    void Draw(Graphics& g) override;

    NPyroEffect& GetEffect() { return *mEffect; }

private:
    std::unique_ptr<NPyroEffect> mEffect = std::make_unique<NPyroEffect>();
};

// Makes the factory of the drawer's effects hand out PyroParticleEffect objects.
void InstallPyroParticleEffects();

}  // namespace Sexy
