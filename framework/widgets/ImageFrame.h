#pragma once
// One frame of an image: where it lies in the picture, how far it is moved when drawn, and its size
// before trimming. Images with cels get one frame per cel when they are loaded.

#include <cstdint>

#include "core/TRect.h"

namespace Sexy {

struct ImageFrame {
    TRect<int32_t> mSource;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    int32_t mUntrimmedWidth = 0;
    int32_t mUntrimmedHeight = 0;
};

}  // namespace Sexy
