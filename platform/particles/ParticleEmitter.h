// The library's emitter: a fixed-capacity array of particles simulated from its parameters and drawn as
// textured quads through the device. Nothing is allocated after construction.
#pragma once

#include <memory>
#include <vector>

#include "platform/particles/EmitterParams.h"
#include "platform/particles/EmitterTexture.h"
#include "platform/particles/IDevice.h"
#include "platform/particles/IPyroEmitter.h"
#include "platform/particles/ParticleRandom.h"
#include "platform/particles/ParticleVertex.h"

namespace PyroParticles {

class ParticleEmitter : public IPyroEmitter {
public:
    // Takes over the vertex buffer (room for params' maximum of particles).
    ParticleEmitter(std::shared_ptr<const EmitterParams> params, std::shared_ptr<const EmitterTexture> texture,
                    PyroGraphics::IDevice* device, PyroGraphics::IVertexBuffer2* vertices);
    ~ParticleEmitter() override;
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    void Advance(float time, float delta) override;
    void Move(float time, float delta, float x, float y, float z, bool emitting) override;
    bool IsActive() const override;
    void Render() override;
    void Reset() override;

    int32_t GetParticleCount() const;

private:
    struct Particle {
        float x;
        float y;
        float vx;
        float vy;
        float age;
        float life;
        float rotation;
        float spin;
    };

    void Emit(int64_t count);
    void WriteQuad(const Particle& particle, PyroGraphics::ParticleVertex* quad) const;

    std::shared_ptr<const EmitterParams> mParams;
    std::shared_ptr<const EmitterTexture> mTexture;
    PyroGraphics::IDevice* mDevice;
    PyroGraphics::IVertexBuffer2* mVertices;
    std::vector<Particle> mParticles;
    std::vector<PyroGraphics::ParticleVertex> mScratch;
    ParticleRandom mRandom;
    double mEmitClock = 0.0;
    int64_t mNextBurstCycle = 0;
    double mRateCarry = 0.0;
    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
    bool mEmitting = true;
};

}  // namespace PyroParticles
