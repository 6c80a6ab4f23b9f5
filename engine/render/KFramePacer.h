#pragma once
// The end of every presented frame: an optional frame limiter that sleeps in 1 ms steps until the
// period since the last flip has passed (carrying the fraction over), and the average of the last eight
// frame durations (clamped to 0..2000 ms) that the application reads for its pacing.

#include <cstdint>
#include <functional>

class KFramePacer {
public:
    using Clock = std::function<int32_t()>;
    using Sleeper = std::function<void(int32_t)>;

    KFramePacer(Clock clock, Sleeper sleep) : mClock(std::move(clock)), mSleep(std::move(sleep)) {}

    // No last flip, no history.
    void reset();
    // The average frame time, 1000 / 60 before anything was measured.
    double frameTime() const;
    // Runs the limiter for a maximum frame rate (only above 0) and records the frame. Before the limiter
    // sleeps, beforeLimiter (when given) gets the milliseconds since the previous flip.
    void endFrame(int32_t maxFrameRate, const std::function<void(int32_t)>& beforeLimiter = nullptr);
    int32_t lastFlipTime() const { return mLastFlip; }

private:
    Clock mClock;
    Sleeper mSleep;
    int32_t mLastFlip = -1;
    float mCarry = 0.0f;
    double mHistory[8] = {};
    int32_t mCount = 0;
    double mAverage = 0.0;
};
