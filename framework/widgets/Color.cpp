/*
 * Converts colours by shifting bytes, with alpha in the top one.
 */
#include "framework/widgets/Color.h"

namespace Sexy {

Color Color::FromPacked(uint32_t value)
{
    Color color = FromPackedRGB(value, int32_t(value >> 24));
    // Below 1 << 24 the alpha byte is 0: 0x00FF8000 becomes (255, 128, 0) with alpha 255.
    if (value < (1u << 24)) color.mAlpha = 255;
    return color;
}

Color Color::FromPackedRGB(uint32_t value, int32_t alpha)
{
    return Color(int32_t((value >> 16) & 0xFF), int32_t((value >> 8) & 0xFF), int32_t(value & 0xFF), alpha);
}

uint32_t Color::ToPacked() const
{
    // Components are not masked, so values outside 0..255 would spill into neighbouring bytes.
    return uint32_t(mAlpha) << 24 | uint32_t(mRed) << 16 | uint32_t(mGreen) << 8 | uint32_t(mBlue);
}

}  // namespace Sexy
