#include "platform/window/SwapPacer.h"

#include <chrono>
#include <thread>

namespace plat {

namespace {

// A driver that waits for the blank itself returns about one period after the previous swap; jitter
// stays well inside this share of it.
constexpr double kHeldBelow = 0.9;

}  // namespace

SwapPacer SwapPacer::system()
{
    return SwapPacer(
        [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return std::chrono::duration<double, std::milli>(now).count();
        },
        [](double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); });
}

void SwapPacer::afterSwap(int refreshRate)
{
    double now = mClock();
    if (mInterval >= 1 && mLastSwap >= 0.0) {
        const double period = 1000.0 * mInterval / (refreshRate > 0 ? refreshRate : 60);
        const double elapsed = now - mLastSwap;
        if (elapsed >= 0.0 && elapsed < period * kHeldBelow) {
            mSleep(period - elapsed);
            now = mClock();
        }
    }
    mLastSwap = now;
}

}  // namespace plat
