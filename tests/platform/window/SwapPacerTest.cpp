// Swaps held to the refresh rate when the driver returns at once: the hold, its threshold and the
// intervals.
#include "platform/window/SwapPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A clock that advances only by the swaps' own work and the pacer's sleeps.
struct FakeTime {
    double now = 1000.0;
    std::vector<double> sleeps;

    plat::SwapPacer Pacer()
    {
        return plat::SwapPacer([this] { return now; },
                               [this](double ms) {
                                   sleeps.push_back(ms);
                                   now += ms;
                               });
    }
};

struct Case {
    const char* name;
    int interval;
    int refreshRate;
    double swapCost;     // milliseconds each swap takes before the pacer sees it
    double expectedGap;  // milliseconds between swap ends once running
    bool expectSleeps;
};

TEST(SwapPacerTest, HoldsOnlySwapsThatReturnFasterThanTheRefresh)
{
    const Case cases[] = {
        {"instant swaps at 60 Hz are held to the refresh", 1, 60, 0.5, 1000.0 / 60, true},
        {"an unknown rate counts as 60 Hz", 1, 0, 2.0, 1000.0 / 60, true},
        {"instant swaps at 75 Hz", 1, 75, 1.0, 1000.0 / 75, true},
        {"interval 2 holds two refreshes", 2, 60, 1.0, 2000.0 / 60, true},
        {"a driver that waits for the blank is never held", 1, 60, 1000.0 / 60, 1000.0 / 60, false},
        {"slow frames are never held", 1, 60, 40.0, 40.0, false},
        {"interval 0 never holds", 0, 60, 1.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTime time;
        plat::SwapPacer pacer = time.Pacer();
        pacer.setInterval(c.interval);
        std::vector<double> ends;
        for (int i = 0; i < 10; ++i) {
            time.now += c.swapCost;
            pacer.afterSwap(c.refreshRate);
            ends.push_back(time.now);
        }
        for (std::size_t i = 2; i < ends.size(); ++i) EXPECT_NEAR(ends[i] - ends[i - 1], c.expectedGap, 1e-9);
        EXPECT_EQ(!time.sleeps.empty(), c.expectSleeps);
    }
}

TEST(SwapPacerTest, NothingHeldBeforeTheFirstSwapAndAnIntervalTakesEffectAtOnce)
{
    FakeTime time;
    plat::SwapPacer pacer = time.Pacer();
    pacer.setInterval(1);
    pacer.afterSwap(60);
    EXPECT_TRUE(time.sleeps.empty()) << "nothing to wait for before the first swap";
    pacer.setInterval(0);
    time.now += 1.0;
    pacer.afterSwap(60);
    pacer.setInterval(1);
    time.now += 1.0;
    pacer.afterSwap(60);
    ASSERT_EQ(time.sleeps.size(), 1u);
    EXPECT_NEAR(time.sleeps[0], 1000.0 / 60 - 1.0, 1e-9);
}

}  // namespace
