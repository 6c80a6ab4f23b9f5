#pragma once
// How an image animates: its kind, its timing and which cel each frame shows. Copied whole.

#include <cstdint>
#include <limits>
#include <vector>

namespace Sexy {

enum ImageAnimType : int32_t {
    kAnimNone = 0,
    kAnimOnce = 1,
    kAnimPingPong = 2,
    kAnimLoop = 3,
    kAnimManual = 4,
    kAnimSequence = 5,
};

struct ImageAnimInfo {
    int32_t mType = kAnimNone;
    int32_t mFrameDelay = 1;  // ms
    int32_t mCelCount = 1;
    std::vector<int32_t> mPerFrameDelays;
    std::vector<int32_t> mFrameMap;
    int32_t mTotalTime = 0;          // ms
    int32_t mSequenceTotalTime = 0;  // ms of one sequence
    int32_t mFramesPerSequence = 0;  // 0: not used
    int32_t mCurrentSequence = 0;

    // The sequence's total when set, else frame delay x (frames per sequence, or the cel count).
    int32_t GetTotalTime() const
    {
        if (mSequenceTotalTime > 0) return mSequenceTotalTime;
        return ClampedTime(int64_t(mFrameDelay) * (mFramesPerSequence >= 1 ? mFramesPerSequence : mCelCount));
    }

    // A time computed in 64 bits from data-file numbers, held to the int32_t range.
    static int32_t ClampedTime(int64_t time)
    {
        if (time > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        if (time < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
        return int32_t(time);
    }
};

}  // namespace Sexy
