#pragma once
// Holds presents with a swap interval of 1 to the display's refresh rate when the driver does not.
// Windows' presentation interval waits for the vertical blank; some OpenGL drivers (software and
// offscreen ones among them) accept the swap interval and still return from every swap at once, and
// the application's frame pacing, which counts on one present per refresh, would then run the game
// too fast. A swap that returns much sooner than one refresh period after the previous one is held
// until that period has passed; a driver that waits itself never triggers the hold.

#include <cstdint>
#include <functional>

namespace plat {

class SwapPacer {
public:
    using Clock = std::function<double()>;  // milliseconds, monotonic
    using Sleeper = std::function<void(double)>;

    SwapPacer(Clock clock, Sleeper sleep) : mClock(std::move(clock)), mSleep(std::move(sleep)) {}

    // The pacer for real swaps: the steady clock and a thread sleep.
    static SwapPacer system();

    void setInterval(int interval) { mInterval = interval; }
    int interval() const { return mInterval; }
    // Called right after each swap with the display's refresh rate (0 when unknown, taken as 60 Hz).
    void afterSwap(int refreshRate);

private:
    Clock mClock;
    Sleeper mSleep;
    int mInterval = 0;
    double mLastSwap = -1.0;
};

}  // namespace plat
