/*
 * Hands back the pixel pointer, size and flags just as the constructor received them; nothing is
 * copied, checked or freed here.
 */
#include "platform/particles/CBitmap.h"

namespace PyroParticles::PyroGraphics {

CBitmap::CBitmap(const uint32_t* pixels, int32_t width, int32_t height, int32_t flags)
    : mPixels(pixels), mWidth(width), mHeight(height), mFlags(flags)
{}

const uint32_t* CBitmap::GetPixels() const
{
    return mPixels;
}

int32_t CBitmap::GetWidth() const
{
    return mWidth;
}

int32_t CBitmap::GetHeight() const
{
    return mHeight;
}

int32_t CBitmap::GetFlags() const
{
    return mFlags;
}

}  // namespace PyroParticles::PyroGraphics
