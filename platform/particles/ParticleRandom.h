// The random generator of one emitter (splitmix64): seeded from the effect file, so a reset emitter draws the
// same numbers again and an effect repeats itself exactly.
#pragma once

#include <cstdint>

namespace PyroParticles {

class ParticleRandom {
public:
    explicit ParticleRandom(uint64_t seed = 0) : mState(seed) {}

    void Seed(uint64_t seed) { mState = seed; }

    uint64_t Next()
    {
        mState += 0x9E3779B97F4A7C15ull;
        uint64_t z = mState;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }

    // Uniform between a and b, in either order.
    float Between(float a, float b) { return a + (b - a) * Unit(); }

private:
    uint64_t mState;
};

}  // namespace PyroParticles
