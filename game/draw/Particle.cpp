/*
 * Steps and draws sprite particles. Begin copies the start values into the moving state, Update
 * advances it in seconds from millisecond steps, and Draw shows what the last Update left. Every
 * ending in Update runs through Finish, which marks the particle dead and tells the death
 * listener. The homing particle replaces the flight and ending rules but shares the wobble, fade
 * and drawing helpers.
 */
#include "game/draw/Particle.h"

#include "core/FastMath.h"
#include "core/TPoint.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/MersenneTwister.h"
#include "framework/widgets/Transform.h"
#include "script/bridge/ScriptHolderLinks.h"
#include "script/services/NSignalsSystem.h"
#include "ui/NPyroEffect.h"

#include <algorithm>

namespace Sexy {

namespace {

TPoint<float> Direction(float dx, float dy)
{
    TPoint<float> v(dx, dy);
    NormalizeVec2(v);
    return v;
}

}  // namespace

// SetPos writes only the start position, so a new place takes effect here. Reset is virtual, so a
// homing particle comes out opaque.
void Particle::Begin()
{
    dead = false;
    Reset();
    wobbleAngle = 0.0f;
    spinSign = RandomFloat(-1.0f, 1.0f) < 0.0f ? -1.0f : 1.0f;
}

void Particle::Kill()
{
    dead = true;
    alpha = 0.0f;
}

void Particle::Reset()
{
    x = startX;
    y = startY;
    rotation = startRotation;
    scale = startScale;
    velocityX = startVelocityX;
    velocityY = startVelocityY;
    alpha = 0.0f;
    // The share is cleared as well, so it has to be set after Begin; otherwise the fixed fade-out
    // span applies.
    fadeOutShare = 0.0f;
    wobbleAngle = 0.0f;
    elapsed = 0;
}

void Particle::Die()
{
    if (deathListener == nullptr) return;
    Kill();
    // The listener call comes last, and Update returns after it without touching the particle
    // again.
    deathListener->OnParticleDeath(this);
}

void Particle::Finish()
{
    // Set here too because Die does nothing without a listener, and the particle must still end.
    dead = true;
    alpha = 0.0f;
    Die();
}

bool Particle::FinishWhenFaded()
{
    if (alpha <= 0.0f) {
        Finish();
        return true;
    }
    return false;
}

void Particle::StepWobble(float seconds)
{
    if (wobbleFrequency != 0.0f) wobbleAngle = FastSin(wobbleFrequency * seconds) * wobbleAmplitude;
}

void Particle::FadeIn(float t)
{
    if (alpha < 1.0f) alpha = std::min(alpha + fadeInSpeed * t, 1.0f);
}

void Particle::Update(int32_t dt)
{
    if (dead) return;
    const float t = float(dt) / 1000.0f;
    const float seconds = float(elapsed) / 1000.0f;
    StepWobble(seconds);
    if (swingFrequency != 0.0f) swing = FastSin(swingFrequency * seconds + swingPhase) * swingAmplitude;

    rotation += angularVelocity * t;
    // Velocity changes before position, so the new velocity already counts: from rest,
    // acceleration 100 over 100 ms gives velocity 10 and a move of 1.
    velocityX += accelerationX * t;
    velocityY += accelerationY * t;
    x += velocityX * t;
    y += velocityY * t;
    scale += scaleSpeed * t;

    if (dieWhenShrunk && scale <= 0.0f) {
        Finish();
        return;
    }
    // With a lifetime of 2000 and a share of 0.5 the fade starts at 1000 ms, and at 1500 ms alpha
    // is 500 / 1000 = 0.5.
    const bool fadeByShare = fadeOutShare > 0.0f && float(elapsed) >= float(lifetime) * fadeOutShare;
    // Here the particle ends when alpha reaches 0, not at its lifetime: from alpha 1 at speed 1
    // that takes 1000 ms. A lifetime of 500 or less fades from the first step, before any fade-in.
    const bool fadeBySpan = fadeOutShare == 0.0f && elapsed >= lifetime - kFadeOutSpan;
    if (fadeByShare || fadeBySpan) {
        if (fadeByShare)
            alpha = float(lifetime - elapsed) / (float(lifetime) * fadeOutShare);
        else
            alpha -= fadeOutSpeed * t;
        if (FinishWhenFaded()) return;
    } else {
        FadeIn(t);
    }
    elapsed += dt;
}

void Particle::DrawImageAt(Graphics& g, float px, float py)
{
    Transform transform;
    transform.Scale(scale, scale);
    transform.RotateRad(rotation + wobbleAngle);
    // The particle's alpha applies to its own draw only.
    const Color before = g.GetColor();
    g.SetAlpha(alpha < 1.0f ? int32_t(alpha * 255.0f) : 255);
    g.DrawImageFrameTransform(image, transform, frame, px, py);
    g.SetColor(before);
}

void Particle::Draw(Graphics& g)
{
    // The negated tests also reject NaN.
    if (dead || image == nullptr || !(alpha > 0.0f) || !(scale > 0.0f)) return;
    DrawImageAt(g, swingFrequency != 0.0f ? x + swing : x, y);
}

void Particle::DrawPlain(Graphics& g)
{
    if (dead || image == nullptr || !(alpha > 0.0f) || !(scale > 0.0f)) return;
    Transform transform;
    transform.Scale(scale, scale);
    const Color before = g.GetColor();
    g.SetAlpha(alpha < 1.0f ? int32_t(alpha * 255.0f) : 255);
    g.DrawImageTransform(image, transform, x, y);
    g.SetColor(before);
}

TargetParticle::~TargetParticle()
{
    delete trail;
}

void TargetParticle::SetTrail(NPyroEffect* effect)
{
    // Setting the same effect again must not delete it and then keep its pointer.
    if (effect == trail) return;
    delete trail;
    trail = effect;
}

NPyroEffect* TargetParticle::TakeTrail()
{
    NPyroEffect* taken = trail;
    trail = nullptr;
    return taken;
}

void TargetParticle::Reset()
{
    Particle::Reset();
    alpha = 1.0f;
    // Far larger than a real distance, so the first step does not count as overshoot.
    previousDistance = 1e8f;
}

void TargetParticle::Update(int32_t dt)
{
    if (dead) return;
    const float t = float(dt) / 1000.0f;
    const float seconds = float(elapsed) / 1000.0f;
    // Measured before the move; every test below uses this value, and it becomes the next step's
    // previous distance.
    const float d = FastDistance(TPoint<float>(targetX, targetY), TPoint<float>(x, y));

    StepWobble(seconds);
    if (swingFrequency != 0.0f) swing = FastSin(swingFrequency * seconds) * swingAmplitude;
    rotation += angularVelocity * t;

    const TPoint<float> toTarget = Direction(targetX - x, targetY - y);
    accelerationX = toTarget.x * homingAcceleration;
    accelerationY = toTarget.y * homingAcceleration;
    // Damping applies per update, not per second, and twice close in: with a near radius of 50 and
    // damping 0.9, the factor inside 150 is 0.81.
    velocityX *= damping;
    velocityY *= damping;
    if (d < 3.0f * nearRadius) {
        velocityX *= damping;
        velocityY *= damping;
    }
    velocityX += accelerationX * t;
    velocityY += accelerationY * t;
    if (d > nearRadius) {
        x += velocityX * t;
        y += velocityY * t;
    }
    if (trail != nullptr) trail->Update(dt);
    scale += scaleSpeed * t;

    // Inside the near radius the particle moves straight at the target at its current speed
    // instead of along its velocity, so it cannot circle. It ends within the kill radius or once
    // the distance has grown since the last step.
    if (d <= nearRadius) {
        const float speed = FastDistance(TPoint<float>(), TPoint<float>(velocityX, velocityY));
        const TPoint<float> approach = Direction(targetX - x, targetY - y);
        x += approach.x * speed * t;
        y += approach.y * speed * t;
        if (d <= killRadius || d > previousDistance) {
            Finish();
            return;
        }
    }
    if (d <= 100.0f) {
        // Alpha is capped by distance, 0.4 at 40, and the minimum keeps it from rising again here.
        alpha = std::min(alpha, d / 100.0f);
        if (FinishWhenFaded()) return;
    } else {
        FadeIn(t);
    }
    elapsed += dt;
    previousDistance = d;
}

void TargetParticle::Draw(Graphics& g)
{
    if (dead || (image == nullptr && trail == nullptr) || !(alpha > 0.0f) || !(scale > 0.0f)) return;
    float px = x, py = y;
    if (swingFrequency != 0.0f) {
        // The swing runs across the direction of flight.
        const TPoint<float> n = Direction(velocityX, velocityY);
        // Flying along +x the direction is (1, 0), so a swing of 5 moves the drawing by -5 in y.
        px += swing * n.y;
        py -= swing * n.x;
    }
    if (trail != nullptr) {
        // The trail takes its place only here, so it follows the swing too.
        trail->SetPos(px, py);
        trail->Draw(g);
    }
    if (image != nullptr) DrawImageAt(g, px, py);
}

ELParticle::~ELParticle()
{
    // The holder is a member, so it must leave the system's links before its memory goes.
    ScriptHolderLinks::Unlink(&mSignals);
}

void ELParticle::SetSignals(NSignalsSystem* signals)
{
    // Leaves the old system's links before the pointer to that system is overwritten.
    ScriptHolderLinks::Unlink(&mSignals);
    mSignals.kind = NativeHolder::kRaw;
    mSignals.object = signals;
    if (signals != nullptr) signals->GetHolderLinks().Link(&mSignals);
}

NSignalsSystem* ELParticle::GetSignals() const
{
    return static_cast<NSignalsSystem*>(mSignals.object);
}

}  // namespace Sexy
