/*
 * Limits the frame rate and keeps a sliding average of frame times. endFrame waits first and
 * measures afterwards, so the recorded duration includes the limiter's sleep.
 */
#include "engine/render/KFramePacer.h"

#include <algorithm>
#include <iterator>

void KFramePacer::reset()
{
    mLastFlip = -1;
    // Durations measured before the reset would otherwise count in the average of the next frames.
    std::fill(std::begin(mHistory), std::end(mHistory), 0.0);
    mCount = 0;
    mAverage = 0.0;
}

double KFramePacer::frameTime() const
{
    return mAverage > 0.0 ? mAverage : 1000.0 / 60.0;
}

void KFramePacer::endFrame(int32_t maxFrameRate, const std::function<void(int32_t)>& beforeLimiter)
{
    int32_t now = mClock();
    if (beforeLimiter) beforeLimiter(now - mLastFlip);
    if (maxFrameRate > 0 && mLastFlip >= 0) {
        const float period = 1000.0f / static_cast<float>(maxFrameRate);
        const int32_t target = static_cast<int32_t>(period + mCarry);
        int32_t elapsed = 0;
        for (;;) {
            elapsed = std::max(now - mLastFlip, 1);
            if (elapsed >= target) break;
            mSleep(1);
            now = mClock();
        }
        // Whole milliseconds lose the fraction, so it is carried over: at 60 frames per second the
        // first target is 16 and leaves 0.667, which makes the next 17. A late frame leaves a
        // negative carry and shortens the next wait.
        mCarry = period - static_cast<float>(elapsed) + mCarry;
    }
    double duration = 0.0;
    if (mLastFlip >= 0) duration = std::clamp(static_cast<double>(now - mLastFlip), 0.0, 2000.0);
    mLastFlip = now;
    for (int i = 0; i < 7; ++i) mHistory[i] = mHistory[i + 1];
    mHistory[7] = duration;
    mCount = std::min(mCount + 1, 8);
    double sum = 0.0;
    for (double d : mHistory) sum += d;
    // Dividing by the recorded count keeps unused zero slots from lowering the average.
    mAverage = sum / mCount;
}
