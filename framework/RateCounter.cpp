#include "framework/RateCounter.h"

#include <cstdio>

namespace Sexy {

void RateCounter::Tick(const Clock& clock)
{
    if (mStartTime == 0) {
        mStartTime = clock();
        mCount = 0;
        return;
    }
    if (clock() - mStartTime > 1000) {
        const uint32_t elapsed = clock() - mStartTime;
        // The clock never goes back, so elapsed is at least the 1001 ms just seen; a clock that did
        // go back must not divide by zero.
        if (elapsed != 0) mRate = int32_t(1000.0 / double(elapsed) * double(mCount));
        mCount = 0;
        mStartTime = clock();
    }
    ++mCount;
}

std::u16string RateCounter::GetText() const
{
    char rate[16] = "-";
    if (mRate != 0) std::snprintf(rate, sizeof rate, "%3d", mRate);
    std::u16string text = mName + u": ";
    for (const char* c = rate; *c; ++c) text.push_back(char16_t(*c));
    return text + u" Hz";
}

RateCounters& GetRateCounters()
{
    static RateCounters counters;
    return counters;
}

}  // namespace Sexy
