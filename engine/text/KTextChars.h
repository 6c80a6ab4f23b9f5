#pragma once
// Character codes and the rounding that the text layout, the font faces and the TrueType renderer share.

#include <cmath>
#include <cstdint>

namespace ktext {

constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kByteOrderMark = 0xFEFF;
// Code points are looked up in blocks of this many, one table per block a font covers.
constexpr int kBlockSize = 2048;

// Pen positions snap to whole pixels, halves upward.
inline float RoundHalfUp(float value)
{
    return std::floor(value + 0.5f);
}

}  // namespace ktext
