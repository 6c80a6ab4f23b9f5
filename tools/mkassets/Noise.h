#pragma once
// Seeded randomness for the generator: a small fixed pseudo-random sequence (the same numbers on every
// machine and compiler, unlike the standard distributions) and smooth value noise on a lattice.

#include <cstdint>

namespace mkassets {

class Noise {
public:
    explicit Noise(uint32_t seed) : mSeed(seed), mState(seed * 2654435761u + 0x9E3779B9u) {}

    // Next number of the sequence: 32 random bits, a float in [0, 1), or in [lo, hi).
    uint32_t NextBits();
    float Next();
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

    // Smooth noise in [0, 1] at (x, y), one lattice cell per unit; `period` > 0 makes it tile with that
    // many cells.
    float Smooth(float x, float y, int32_t period = 0) const;
    // Several octaves of Smooth, each half as strong and twice as fine.
    float Fractal(float x, float y, int32_t octaves, int32_t period = 0) const;
    // A hash of a lattice point in [0, 1].
    float Hash(int32_t x, int32_t y) const;

private:
    uint32_t mSeed;
    uint64_t mState;
};

}  // namespace mkassets
