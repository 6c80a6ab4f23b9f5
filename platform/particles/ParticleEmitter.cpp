/*
 * Simulates one emitter's particles and draws them as textured quads. Move places the emitter,
 * runs its clock and adds particles through Emit; Advance ages and moves the living ones and drops
 * the expired; Render has WriteQuad turn the rest into vertices and hands them to the device. They
 * share the particle array, which Emit keeps within maxParticles, and the z last given to Move
 * applies to old and new particles alike.
 */
#include "platform/particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace PyroParticles {

namespace {

// A step longer than this is taken as this long: a stalled holder must not throw particles to infinity.
constexpr float kLongestStep = 60.0f;

// Limits a time step to 0 .. kLongestStep: -1 gives 0, 90 gives 60. Advance and Move both use it,
// so particles and emission clock follow the same rule.
float StepLength(float delta)
{
    if (!(delta > 0.0f)) {
        return 0.0f;  // also NaN
    }
    return std::min(delta, kLongestStep);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Blends one 8-bit channel and returns it in its own place, ready to be ORed with the others. From
// 0 to 255 at t = 0.5 the value is 127.5, which rounds to 128.
uint32_t LerpChannel(uint32_t a, uint32_t b, int32_t shift, float t)
{
    const float value = Lerp(float((a >> shift) & 0xFF), float((b >> shift) & 0xFF), t);
    return uint32_t(std::lround(std::min(255.0f, std::max(0.0f, value)))) << shift;
}

}  // namespace

ParticleEmitter::ParticleEmitter(std::shared_ptr<const EmitterParams> params,
                                 std::shared_ptr<const EmitterTexture> texture, PyroGraphics::IDevice* device,
                                 PyroGraphics::IVertexBuffer2* vertices)
    : mParams(std::move(params)), mTexture(std::move(texture)), mDevice(device), mVertices(vertices)
{
    // Emit stays within this capacity, so its push_back does not reallocate.
    mParticles.reserve(size_t(mParams->maxParticles));
    Reset();
}

ParticleEmitter::~ParticleEmitter()
{
    delete mVertices;
}

void ParticleEmitter::Advance(float /*time*/, float delta)
{
    const float d = StepLength(delta);
    const float ax = mParams->accelX;
    const float ay = mParams->accelY;
    size_t kept = 0;
    for (Particle& particle : mParticles) {
        particle.age += d;
        if (particle.age >= particle.life) {
            continue;
        }
        // Needs the velocity from before this step, so the velocity is updated afterwards: with vx
        // 10, ax 4 and d 0.5, x grows by 5.5 and vx becomes 12.
        particle.x += particle.vx * d + 0.5f * ax * d * d;
        particle.y += particle.vy * d + 0.5f * ay * d * d;
        particle.vx += ax * d;
        particle.vy += ay * d;
        particle.rotation += particle.spin * d;
        // Survivors close up in their old order; kept never passes the particle being read, so
        // nothing unread is overwritten.
        mParticles[kept++] = particle;
    }
    mParticles.resize(kept);
}

void ParticleEmitter::Move(float /*time*/, float delta, float x, float y, float z, bool emitting)
{
    const EmitterParams& params = *mParams;
    mX = x + params.offsetX;
    mY = y + params.offsetY;
    mZ = z;
    mEmitting = emitting;

    const double from = mEmitClock;
    const double to = from + StepLength(delta);
    mEmitClock = to;

    // Bursts at the start of every cycle the clock reached: only the first for a finite emitter.
    const int64_t lastCycle = params.loop ? int64_t(std::floor(to / params.durationSeconds)) : 0;
    // With a looping duration of 2 s, a step from 1.5 to 4.5 passes the cycle starts at 2 and 4
    // and emits two bursts at once.
    if (mNextBurstCycle <= lastCycle) {
        if (emitting) {
            Emit(int64_t(params.burst) * std::min<int64_t>(lastCycle - mNextBurstCycle + 1, params.maxParticles));
        }
        // Cycles count as done even while not emitting, so switching emission on later does not
        // bring their bursts back.
        mNextBurstCycle = lastCycle + 1;
    }

    // A finite emitter stops at its duration: with 2 s, a step from 1.5 to 2.5 counts 0.5 s and
    // later steps count none.
    const double windowEnd = params.loop ? to : std::min(to, params.durationSeconds);
    const double span = std::max(0.0, windowEnd - from);
    if (!emitting) {
        mRateCarry = 0.0;
        return;
    }
    // The fraction waits for the next call: at 10 per second, a step of 0.25 s gives 2.5, so 2
    // come out now and 3 after the next such step.
    mRateCarry += double(params.ratePerSecond) * span;
    const double due = std::floor(mRateCarry);
    mRateCarry -= due;
    Emit(int64_t(std::min(due, double(params.maxParticles))));
}

bool ParticleEmitter::IsActive() const
{
    return !mParticles.empty() || (mEmitting && (mParams->loop || mEmitClock < mParams->durationSeconds));
}

void ParticleEmitter::Render()
{
    const auto count = int32_t(mParticles.size());
    if (count == 0 || mDevice == nullptr || mVertices == nullptr) {
        return;
    }
    if (mParams->additive) {
        mDevice->SetBlend(PyroGraphics::kBlendAddSource, PyroGraphics::kBlendAddDestination);
    } else {
        mDevice->SetBlend(PyroGraphics::kBlendNormalSource, PyroGraphics::kBlendNormalDestination);
    }
    mDevice->SetTexture(0, mTexture->GetTexture());
    // The quads' room grows with the particles drawn: an emitter that never draws takes none.
    if (mScratch.size() < size_t(count) * 4) {
        mScratch.resize(size_t(count) * 4);
    }
    for (int32_t i = 0; i < count; ++i) {
        WriteQuad(mParticles[size_t(i)], &mScratch[size_t(i) * 4]);
    }
    if (mVertices->Fill(mScratch.data(), 0, count * 4 * PyroGraphics::kVertexSize, 0) == 0) {
        mDevice->RenderQuads2(mVertices, 0, count, 0);
    }
}

// Keeps the position from the last Move; clearing the burst count lets the first burst come again.
void ParticleEmitter::Reset()
{
    mParticles.clear();
    mRandom.Seed(mParams->seed);
    mEmitClock = 0.0;
    mNextBurstCycle = 0;
    mRateCarry = 0.0;
    mEmitting = true;
}

int32_t ParticleEmitter::GetParticleCount() const
{
    return int32_t(mParticles.size());
}

void ParticleEmitter::Emit(int64_t count)
{
    const EmitterParams& params = *mParams;
    const int64_t room = int64_t(params.maxParticles) - int64_t(mParticles.size());
    // Particles without room are dropped, not put off: Move has already taken them off its carry.
    const int64_t n = std::min(count, room);
    for (int64_t i = 0; i < n; ++i) {
        // Always the same draws in the same order, so a reset emitter repeats itself.
        const float angle = params.direction + (mRandom.Unit() - 0.5f) * params.spread;
        const float speed = mRandom.Between(params.speed.min, params.speed.max);
        Particle particle;
        particle.x = mX;
        particle.y = mY;
        particle.vx = std::cos(angle) * speed;
        particle.vy = std::sin(angle) * speed;
        particle.age = 0.0f;
        particle.life = mRandom.Between(params.lifeSeconds.min, params.lifeSeconds.max);
        particle.rotation = mRandom.Between(params.rotation.min, params.rotation.max);
        particle.spin = mRandom.Between(params.spin.min, params.spin.max);
        mParticles.push_back(particle);
    }
}

void ParticleEmitter::WriteQuad(const Particle& particle, PyroGraphics::ParticleVertex* quad) const
{
    const EmitterParams& params = *mParams;
    // For a life of 0 at age 0 the quotient is NaN, and std::max then returns its first argument,
    // 0.
    const float t = std::min(1.0f, std::max(0.0f, particle.age / particle.life));
    const float half = Lerp(params.sizeStart, params.sizeEnd, t) * 0.5f;
    const float alpha = std::min(255.0f, std::max(0.0f, Lerp(params.alphaStart, params.alphaEnd, t)));
    const uint32_t color =
        (uint32_t(std::lround(alpha)) << 24) | LerpChannel(params.colorStart, params.colorEnd, 16, t) |
        LerpChannel(params.colorStart, params.colorEnd, 8, t) | LerpChannel(params.colorStart, params.colorEnd, 0, t);
    const float c = std::cos(particle.rotation);
    const float s = std::sin(particle.rotation);
    static const float kCorners[4][4] = {
        {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 0.0f, 1.0f}};
    for (int32_t i = 0; i < 4; ++i) {
        const float dx = kCorners[i][0] * half;
        const float dy = kCorners[i][1] * half;
        PyroGraphics::ParticleVertex& vertex = quad[i];
        // Since y grows downwards, a positive rotation turns clockwise: at a quarter turn with
        // half 8, the corner (-8, -8) lands at (8, -8).
        vertex.x = particle.x + dx * c - dy * s;
        vertex.y = particle.y + dx * s + dy * c;
        vertex.z = mZ;
        vertex.rhw = 1.0f;
        vertex.color = color;
        vertex.u = kCorners[i][2];
        vertex.v = kCorners[i][3];
    }
}

}  // namespace PyroParticles
