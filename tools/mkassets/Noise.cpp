/*
 * Produces two independent kinds of randomness from one seed. NextBits and Next advance mState, so
 * their results depend on call order, while Hash, Smooth and Fractal read only mSeed and return
 * the same value for the same point whenever they are asked.
 */
#include "tools/mkassets/Noise.h"

#include <cmath>

namespace mkassets {

uint32_t Noise::NextBits()
{
    // xorshift64*: small, fast and identical everywhere.
    mState ^= mState >> 12;
    mState ^= mState << 25;
    mState ^= mState >> 27;
    return uint32_t((mState * 2685821657736338717ull) >> 32);
}

float Noise::Next()
{
    // A float holds 24 bits exactly, so the result can't round up to 1.
    return float(NextBits() >> 8) / float(1u << 24);
}

float Noise::Hash(int32_t x, int32_t y) const
{
    uint32_t h = mSeed * 0x27d4eb2du ^ uint32_t(x) * 0x85ebca6bu ^ uint32_t(y) * 0xc2b2ae35u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return float(h >> 8) / float((1u << 24) - 1);
}

float Noise::Smooth(float x, float y, int32_t period) const
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    int32_t x0 = int32_t(fx);
    int32_t y0 = int32_t(fy);
    const float tx = x - fx;
    const float ty = y - fy;
    int32_t x1 = x0 + 1;
    int32_t y1 = y0 + 1;
    // The remainder of a negative number is negative, hence the second step: with period 4, cell
    // -1 becomes 3.
    if (period > 0) {
        x0 = ((x0 % period) + period) % period;
        y0 = ((y0 % period) + period) % period;
        x1 = ((x1 % period) + period) % period;
        y1 = ((y1 % period) + period) % period;
    }
    const float sx = tx * tx * (3 - 2 * tx);
    const float sy = ty * ty * (3 - 2 * ty);
    const float a = Hash(x0, y0) + (Hash(x1, y0) - Hash(x0, y0)) * sx;
    const float b = Hash(x0, y1) + (Hash(x1, y1) - Hash(x0, y1)) * sx;
    return a + (b - a) * sy;
}

float Noise::Fractal(float x, float y, int32_t octaves, int32_t period) const
{
    float sum = 0;
    float weight = 1;
    float total = 0;
    for (int32_t i = 0; i < octaves; i++) {
        sum += Smooth(x, y, period) * weight;
        total += weight;
        weight *= 0.5f;
        x *= 2;
        y *= 2;
        // Coordinates double per octave, so the period must too, or the finer octaves would tile
        // at another width.
        if (period > 0) period *= 2;
    }
    return sum / total;
}

}  // namespace mkassets
