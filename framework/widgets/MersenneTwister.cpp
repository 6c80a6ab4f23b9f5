/*
 * Produces pseudo-random words in blocks of 624: Seed fills the state and marks it used up, so the
 * first Next runs Twist, and each later call tempers one more word until the block is spent. The
 * free functions all draw from one lazily built generator, so each call moves the sequence on for
 * every other caller.
 */
#include "framework/widgets/MersenneTwister.h"

namespace Sexy {

MersenneTwister::MersenneTwister(uint32_t seed)
{
    Seed(seed);
}

void MersenneTwister::Seed(uint32_t seed)
{
    mState[0] = seed == 0 ? 4357u : seed;
    for (int i = 1; i < kWords; i++) mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + uint32_t(i);
    mIndex = kWords;
}

void MersenneTwister::Twist()
{
    constexpr uint32_t kMatrix = 0x9908B0DFu, kUpper = 0x80000000u, kLower = 0x7FFFFFFFu;
    // The state is renewed in place, so order matters: from i = 227 on, (i + 397) % 624 wraps to
    // words already renewed in this pass.
    for (int i = 0; i < kWords; i++) {
        const uint32_t y = (mState[i] & kUpper) | (mState[(i + 1) % kWords] & kLower);
        mState[i] = mState[(i + 397) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    mIndex = 0;
}

uint32_t MersenneTwister::Next()
{
    if (mIndex >= kWords) Twist();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

namespace {

struct SharedGenerator {
    std::mutex lock;
    MersenneTwister generator{4357u};
};

SharedGenerator& Shared()
{
    static SharedGenerator shared;
    return shared;
}

}  // namespace

uint32_t RandomDraw()
{
    SharedGenerator& shared = Shared();
    std::lock_guard<std::mutex> hold(shared.lock);
    return shared.generator.Next() & 0x7FFFFFFFu;
}

int32_t RandomInt(int32_t min, int32_t max)
{
    // Drawn before the range check, so an empty range also uses up one draw.
    const uint32_t draw = RandomDraw();
    const int64_t span = int64_t(max) - int64_t(min) + 1;
    if (span <= 0) return min;
    return int32_t(int64_t(min) + int64_t(draw % uint64_t(span)));
}

float RandomFloat(float min, float max)
{
    return float(double(min) + double(RandomDraw()) * double(max - min) / 2147483648.0);
}

}  // namespace Sexy
