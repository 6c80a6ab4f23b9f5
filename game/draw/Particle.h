#pragma once
// Sprite particles: single images (or a particle-library trail) moved by simple physics.
// - Particle: free flight with a lifetime, acceleration, spin, growth, a sideways swing, a rocking
//   wobble, fade-in and fade-out.
// - TargetParticle: homes in on a target point, may drag a particle-library effect as its trail, and
//   ends at the target, on overshoot, or when faded out near it.
// - ELParticle: a target particle made from a named parameter set, with sounds, an explosion effect and
//   a completion signal (the effects layer creates it and acts on its death).
// Motion uses the fast sine, square root and inverse square root of core/FastMath.h.

#include "core/AvString.h"
#include "script/bridge/NativeHolder.h"
#include "ui/IMoveItem.h"

#include <cstdint>

namespace Sexy {

class NPyroEffect;
class NSignalsSystem;
class Particle;
class SexyImage;

class IParticleDeathListener {
public:
    virtual ~IParticleDeathListener() = default;
    virtual void OnParticleDeath(Particle* particle) = 0;
};

class Particle : public IMoveItem {
public:
    // A particle with fade-out share 0 fades out during the last this many milliseconds.
    static constexpr int32_t kFadeOutSpan = 500;

    Particle() = default;
    ~Particle() override = default;
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    int32_t GetID() override { return id; }
    void SetID(int32_t value) override { id = value; }
    void Draw(Graphics& g) override;
    void Update(int32_t dt) override;
    bool IsAlive() override { return !dead; }
    // Calls Begin.
    void Start() override { Begin(); }
    std::pair<float, float> GetPos() override { return {x, y}; }
    // Sets the start position.
    void SetPos(float px, float py) override
    {
        startX = px;
        startY = py;
    }

    // Alive, back at the start, with a random spin sign.
    virtual void Begin();
    // Dead and invisible.
    virtual void Kill();
    // Position, rotation, scale, velocity, alpha and times back to their start values.
    virtual void Reset();
    // Draws the image scaled only (no rotation, no frame).
    virtual void DrawPlain(Graphics& g);
    // With a death listener: Kill, then the listener is told. Without one nothing happens.
    virtual void Die();

    int32_t id = -1;
    SexyImage* image = nullptr;
    float wobbleAngle = 0.0f;
    float spinSign = 1.0f;
    int32_t elapsed = 0;
    float swing = 0.0f;
    IParticleDeathListener* deathListener = nullptr;
    float startX = 0.0f, startY = 0.0f;
    float x = 0.0f, y = 0.0f;
    float swingAmplitude = 0.0f;
    float swingFrequency = 0.0f;
    float swingPhase = 0.0f;
    float startVelocityX = 0.0f, startVelocityY = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;
    float accelerationX = 0.0f, accelerationY = 0.0f;
    int32_t lifetime = 0;
    float angularVelocity = 0.0f;
    float rotation = 0.0f;
    float startRotation = 0.0f;
    float wobbleAmplitude = 0.0f;
    float wobbleFrequency = 0.0f;
    float startScale = 1.0f;
    float scale = 1.0f;
    float scaleSpeed = 0.0f;
    float alpha = 0.0f;
    float fadeInSpeed = 1.0f;
    float fadeOutSpeed = 1.0f;
    float fadeOutShare = 0.0f;
    bool dead = true;
    bool dieWhenShrunk = false;
    int32_t frame = 0;

protected:
    // The wobble angle for the time before this step (seconds).
    void StepWobble(float seconds);
    // alpha += fade-in speed x t, up to 1.
    void FadeIn(float t);
    // Dead, invisible, and the death listener told.
    void Finish();
    // Finish once the alpha has faded to 0 or below; true when it did.
    bool FinishWhenFaded();
    // Draws the image with scale, rotation and frame at (px, py) with the particle's alpha.
    void DrawImageAt(Graphics& g, float px, float py);
};

class TargetParticle : public Particle {
public:
    TargetParticle() = default;
    ~TargetParticle() override;

    void Draw(Graphics& g) override;
    void Update(int32_t dt) override;
    // As a particle's, but opaque and with no previous distance.
    void Reset() override;

    // Takes ownership of a trail effect (the previous one is deleted).
    void SetTrail(NPyroEffect* effect);
    // Hands the trail over to the caller; the particle keeps none.
    NPyroEffect* TakeTrail();
    NPyroEffect* GetTrail() const { return trail; }

    float targetX = 0.0f, targetY = 0.0f;
    float homingAcceleration = 0.0f;
    float damping = 1.0f;
    float previousDistance = 1e8f;
    float nearRadius = 50.0f;
    float killRadius = 5.0f;

protected:
    NPyroEffect* trail = nullptr;
};

class ELParticle : public TargetParticle {
public:
    ELParticle() = default;
    ~ELParticle() override;

    // The system told on arrival. It may die while the particle flies (its item removed): the particle
    // then reads null instead of its address.
    void SetSignals(NSignalsSystem* signals);
    NSignalsSystem* GetSignals() const;

    AvString type;
    AvString subtype;
    AvString cycledSound;
    AvString explosionEffect;
    AvString explosionSound;
    AvString signalName;

private:
    // A raw holder linked to the system's holder links, which clear it when the system dies.
    NativeHolder mSignals{};
};

}  // namespace Sexy
