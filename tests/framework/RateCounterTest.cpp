// The main loop's rate counters: intervals of more than a second on an unsigned clock, the truncated
// rate, and the panel text with its "-" while the rate is 0.

#include "framework/RateCounter.h"
#include "framework/widgets/TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Sexy;

namespace {

// A clock that answers the given readings in order (the last one from then on) and counts its reads.
struct ScriptedClock {
    std::vector<uint32_t> readings;
    size_t reads = 0;
    RateCounter::Clock Fn()
    {
        return [this] { return readings[std::min(reads++, readings.size() - 1)]; };
    }
};

}  // namespace

TEST(RateCounter, RateOfEachIntervalLongerThanASecond)
{
    // One tick at `start`, `between` ticks half a second later, then one tick at `at`; the clock
    // stands still during each tick.
    struct Case {
        const char* what;
        uint32_t start;
        int32_t between;
        uint32_t at;
        int32_t rate;
        const char16_t* text;
    };
    const Case cases[] = {
        {"exactly a second is not yet an interval", 100, 60, 1100, 0, u"DrawFPS: - Hz"},
        {"one millisecond more is", 100, 60, 1101, 59, u"DrawFPS:  59 Hz"},
        {"two seconds halve the count", 100, 7, 2100, 3, u"DrawFPS:   3 Hz"},
        {"a second without ticks", 100, 0, 1200, 0, u"DrawFPS: - Hz"},
        {"four digits widen the text", 100, 5000, 1101, 4995, u"DrawFPS: 4995 Hz"},
        {"the clock wraps around", 0xFFFFFF00u, 60, 1000, 47, u"DrawFPS:  47 Hz"},
        {"a tick at clock 0 starts no interval", 0, 60, 1101, 0, u"DrawFPS: - Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RateCounter counter(u"DrawFPS");
        EXPECT_EQ(counter.GetText(), u"DrawFPS: - Hz");  // fresh
        uint32_t now = c.start;
        const RateCounter::Clock clock = [&now] { return now; };
        counter.Tick(clock);
        now = c.start + 500;
        for (int32_t i = 0; i < c.between; ++i) counter.Tick(clock);
        now = c.at;
        counter.Tick(clock);
        EXPECT_EQ(counter.GetRate(), c.rate);
        EXPECT_EQ(counter.GetText(), c.text);
    }
}

TEST(RateCounter, EveryReadAsksTheClockAfresh)
{
    // Start at 100; 999 ticks at 600; the closing tick sees 1101, computes with 2100 and restarts at
    // 3000, so a tick at 3500 is still inside the new interval.
    ScriptedClock clock;
    RateCounter counter(u"Update  FPS");
    clock.readings = {100};
    counter.Tick(clock.Fn());
    EXPECT_EQ(clock.reads, 1u);
    clock.readings = {600};
    clock.reads = 0;
    for (int i = 0; i < 999; ++i) counter.Tick(clock.Fn());
    EXPECT_EQ(clock.reads, 999u);
    clock.readings = {1101, 2100, 3000, 3500};
    clock.reads = 0;
    counter.Tick(clock.Fn());
    EXPECT_EQ(clock.reads, 3u);
    EXPECT_EQ(counter.GetRate(), 499);  // 1000 / 2000 x 999, truncated
    counter.Tick(clock.Fn());
    EXPECT_EQ(counter.GetRate(), 499);
    EXPECT_EQ(WStringToString(counter.GetText()), "Update  FPS: 499 Hz");
}
