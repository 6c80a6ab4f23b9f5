// A 32-bit picture (0xAARRGGBB words, rows top to bottom) the library hands to the device to make a texture
// from. The bitmap only points at the pixels: their owner keeps them alive as long as the bitmap lives.
#pragma once

#include <cstdint>

namespace PyroParticles::PyroGraphics {

class CBitmap {
public:
    CBitmap(const uint32_t* pixels, int32_t width, int32_t height, int32_t flags);
    virtual ~CBitmap() = default;

    const uint32_t* GetPixels() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // Stored for the device as given at creation; the library always passes 0.
    int32_t GetFlags() const;

private:
    const uint32_t* mPixels;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mFlags;
};

}  // namespace PyroParticles::PyroGraphics
