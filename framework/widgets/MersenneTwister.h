#pragma once
// The process-wide random generator: MT19937 seeded once with 4357, so every run draws the same
// sequence. Scripts and the framework share its one state (the application answers the scripts'
// random calls with it); the loader threads draw too, so every draw takes its lock.

#include <cstdint>
#include <mutex>

namespace Sexy {

class MersenneTwister {
public:
    explicit MersenneTwister(uint32_t seed = 4357);
    // A seed of 0 stands for 4357.
    void Seed(uint32_t seed);
    // The next tempered word.
    uint32_t Next();

private:
    void Twist();

    static constexpr int kWords = 624;
    uint32_t mState[kWords];
    int mIndex = kWords;
};

// The next draw of the process-wide generator, 0 .. 2147483647 (the word's low 31 bits).
uint32_t RandomDraw();
// min + draw mod (max - min + 1), in 64 bits; min for an empty range (max below min).
int32_t RandomInt(int32_t min, int32_t max);
// min + draw x (max - min) / 2^31: in [min, max).
float RandomFloat(float min, float max);

}  // namespace Sexy
