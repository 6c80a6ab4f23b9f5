#pragma once
// A frame-rate counter: ticked once per event (an update step, a drawn frame), it measures how many
// ticks fell into each interval of a little over a second on the application clock and keeps the last
// rate, which the frame-rate panel shows. Four process-wide counters serve the main loop. Counters are
// ticked and read on the main thread.

#include <cstdint>
#include <functional>
#include <string>

namespace Sexy {

class RateCounter {
public:
    // The clock in milliseconds. Every read calls it afresh (the application clock advances on reads).
    using Clock = std::function<uint32_t()>;

    explicit RateCounter(std::u16string name) : mName(std::move(name)) {}

    // The first tick at a non-zero time starts the interval; a tick more than 1000 ms after its start
    // turns the ticks counted so far into the rate and starts the next interval.
    void Tick(const Clock& clock);

    const std::u16string& GetName() const { return mName; }
    int32_t GetRate() const { return mRate; }
    // "<name>: <rate as %3d> Hz", the rate shown as "-" while it is 0.
    std::u16string GetText() const;

private:
    std::u16string mName;
    int32_t mCount = 0;
    uint32_t mStartTime = 0;
    int32_t mRate = 0;
};

// The main loop's counters: drawn frames, frames whose widget tree drew something, fixed update steps
// and fractional updates.
struct RateCounters {
    RateCounter mDraw{u"DrawFPS"};
    RateCounter mDirty{u"DirtyFPS"};
    RateCounter mUpdate{u"Update  FPS"};
    RateCounter mUpdateF{u"UpdateF FPS"};
};
RateCounters& GetRateCounters();

}  // namespace Sexy
