#pragma once
// One corner of a textured triangle: position in destination pixels (before the context's
// translation), texture coordinates as fractions of the image's size, colour 0xAARRGGBB.

#include <cstdint>

namespace Sexy {

struct SexyTriVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0;
};

}  // namespace Sexy
