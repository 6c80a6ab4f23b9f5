#pragma once
// The end of every presented frame: an optional frame limiter that sleeps in 1 ms steps until the
// period since the last flip has passed (carrying the fraction over), and the average of the last eight
// frame durations (clamped to 0..2000 ms) that the application reads for its pacing.

#include <cstdint>
#include <functional>

class KFramePacer {
public:
    using Clock = std::function<std::int32_t()>;
    using Sleeper = std::function<void(std::int32_t)>;

    KFramePacer(Clock clock, Sleeper sleep) : clock_(std::move(clock)), sleep_(std::move(sleep)) {}

    // No last flip, no history.
    void reset();
    // The average frame time, 1000 / 60 before anything was measured.
    double frameTime() const;
    // Runs the limiter for a maximum frame rate (only above 0) and records the frame. Before the limiter
    // sleeps, beforeLimiter (when given) gets the milliseconds since the previous flip.
    void endFrame(std::int32_t maxFrameRate, const std::function<void(std::int32_t)>& beforeLimiter = nullptr);
    std::int32_t lastFlipTime() const { return lastFlip_; }

private:
    Clock clock_;
    Sleeper sleep_;
    std::int32_t lastFlip_ = -1;
    float carry_ = 0.0f;
    double history_[8] = {};
    std::int32_t count_ = 0;
    double average_ = 0.0;
};
