#pragma once
// An RGBA colour of four ints (normally 0..255) with conversions to and from packed 0xAARRGGBB values.
// A packed value whose alpha byte is 0 reads as opaque: data and code write plain 0xRRGGBB colours.

#include <cstdint>

namespace Sexy {

struct Color {
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mAlpha = 255;

    Color() = default;
    Color(int32_t red, int32_t green, int32_t blue) : mRed(red), mGreen(green), mBlue(blue) {}
    Color(int32_t red, int32_t green, int32_t blue, int32_t alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {}

    static Color FromPacked(uint32_t value);
    static Color FromPackedRGB(uint32_t value, int32_t alpha);
    uint32_t ToPacked() const;

    bool operator==(const Color& other) const
    {
        return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue && mAlpha == other.mAlpha;
    }
    bool operator!=(const Color& other) const { return !(*this == other); }
};

}  // namespace Sexy
