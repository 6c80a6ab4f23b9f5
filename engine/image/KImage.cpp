/*
 * Holds a picture's pixel array and passes whole files to and from the handler for their format.
 * decode and encode create a handler for one call and drop it afterwards; a decoding handler hands
 * its finished array back through setPixels, which makes the picture its owner. Size, alpha flag,
 * compressed-format tag and pixel count describe that array and have to change along with it.
 * Resampling works on plain pixels and replaces the array once the new one is complete.
 */
#include "engine/image/KImage.h"

#include "engine/image/KImageHandler.h"
#include "engine/image/KImageHandlerBmp.h"
#include "engine/image/KImageHandlerDDS.h"
#include "engine/image/KImageHandlerGif.h"
#include "engine/image/KImageHandlerJpg.h"
#include "engine/image/KImageHandlerPgf.h"
#include "engine/image/KImageHandlerPng.h"
#include "engine/image/KImageHandlerTga.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

KImage::KImage() = default;

KImage::~KImage()
{
    freePixels();
}

int KImage::detectFormat(const char* path)
{
    if (!path) return -1;
    std::string lower(path);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension runs from the last dot to the end, so "a.PNG" gives ".png", while a dot in a
    // folder name, as in "a.b/c", gives ".b/c" and matches nothing.
    size_t dot = lower.rfind('.');
    if (dot == std::string::npos) return -1;
    static const struct {
        const char* extension;
        int format;
    } kFormats[] = {
        {".bmp", K_IMAGE_BMP}, {".jpg", K_IMAGE_JPG}, {".tga", K_IMAGE_TGA}, {".png", K_IMAGE_PNG},
        {".gif", K_IMAGE_GIF}, {".pgf", K_IMAGE_PGF}, {".dds", K_IMAGE_DDS},
    };
    const std::string extension = lower.substr(dot);
    for (const auto& entry : kFormats) {
        if (extension == entry.extension) return entry.format;
    }
    return -1;
}

bool KImage::isAcceptableSize(int64_t width, int64_t height)
{
    // The sides are tested before the product, which therefore cannot overflow. 32768 x 1024 is
    // exactly the pixel limit and passes; 32768 x 1025 does not.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

KImageHandler* KImage::createHandler(int format)
{
    switch (format) {
    case K_IMAGE_BMP: return new KImageHandlerBmp();
    case K_IMAGE_JPG: return new KImageHandlerJpg();
    case K_IMAGE_TGA: return new KImageHandlerTga();
    case K_IMAGE_PNG: return new KImageHandlerPng();
    case K_IMAGE_GIF: return new KImageHandlerGif();
    case K_IMAGE_PGF: return new KImageHandlerPgf();
    case K_IMAGE_DDS: return new KImageHandlerDDS();
    default: return nullptr;
    }
}

bool KImage::decode(int format, const unsigned char* data, size_t size)
{
    mEncodedSize = size;
    std::unique_ptr<KImageHandler> handler(createHandler(format));
    if (!handler || !data) return false;
    return handler->decode(data, size, this);
}

bool KImage::encode(int format, unsigned char** outBuffer, size_t* outSize, int quality)
{
    // Cleared before any test, so a refused call leaves a null array and size 0 rather than old
    // values.
    if (outBuffer) *outBuffer = nullptr;
    if (outSize) *outSize = 0;
    if (format == K_IMAGE_DDS || !outBuffer || !outSize) return false;
    std::unique_ptr<KImageHandler> handler(createHandler(format));
    if (!handler) return false;
    return handler->encode(outBuffer, outSize, this, quality);
}

void KImage::setPixels(int32_t width, int32_t height, bool hasAlpha, uint32_t* pixels)
{
    // A null array is the detach idiom: the caller already holds the array through GetPixels.
    if (pixels && mPixels && pixels != mPixels) delete[] mPixels;
    mWidth = width;
    mHeight = height;
    mHasAlpha = hasAlpha;
    mPixels = pixels;
    // Every new array counts as plain pixels at first. A decoder that stores compressed blocks
    // must set the tag and the count after this call, or they are lost.
    mCompressedFormat = 0;
    mPixelCount = pixels && width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
}

void KImage::copyPixels(int32_t width, int32_t height, bool hasAlpha, const uint32_t* pixels)
{
    if (!pixels || !isAcceptableSize(width, height)) {
        freePixels();
        return;
    }
    size_t count = size_t(width) * size_t(height);
    uint32_t* copy = new uint32_t[count];
    // The copy is complete before setPixels releases the old array, so the source may be this
    // picture's own pixels.
    std::memcpy(copy, pixels, count * sizeof(uint32_t));
    setPixels(width, height, hasAlpha, copy);
}

void KImage::freePixels()
{
    delete[] mPixels;
    mPixels = nullptr;
    mPixelCount = 0;
    mWidth = 0;
    mHeight = 0;
    mHasAlpha = false;
    mCompressedFormat = 0;
}

void KImage::resample(int32_t newWidth, int32_t newHeight)
{
    if (!mPixels || mWidth <= 0 || mHeight <= 0 || newWidth <= 0 || newHeight <= 0) return;
    if (newWidth == mWidth && newHeight == mHeight) return;
    // Compressed blocks cannot be resampled, and an absurd size would only exhaust memory.
    if (mCompressedFormat != 0 || !isAcceptableSize(newWidth, newHeight)) return;

    // Source step per output pixel in 16.16 fixed point: going from 256 to 128 columns gives
    // 131072, which is 2.0.
    const int64_t dx = int64_t(mWidth) * 65536 / newWidth;
    const int64_t dy = int64_t(mHeight) * 65536 / newHeight;
    uint32_t* out = new uint32_t[size_t(newWidth) * size_t(newHeight)];
    auto pixelAt = [&](int64_t x, int64_t y, int64_t fallbackX, int64_t fallbackY) -> uint32_t {
        if (x < 0 || x >= mWidth || y < 0 || y >= mHeight) {
            x = fallbackX;
            y = fallbackY;
        }
        // The fallback lies inside for every sample point; clamp anyway so no read can leave the array.
        x = x < 0 ? 0 : (x >= mWidth ? mWidth - 1 : x);
        y = y < 0 ? 0 : (y >= mHeight ? mHeight - 1 : y);
        return mPixels[size_t(y) * size_t(mWidth) + size_t(x)];
    };
    for (int32_t i = 0; i < newHeight; i++) {
        const int64_t sy = 32768 + i * dy;
        const int64_t y = sy >> 16;
        // Fallback row for samples past the edge. Enlarging 2 rows to 4 gives a step of 32768; the
        // last row has sy = 131072, so y = 2 lies outside while ry = 1 is the last row.
        const int64_t ry = ((sy + 32768) >> 16) - 1;
        for (int32_t j = 0; j < newWidth; j++) {
            const int64_t sx = 32768 + j * dx;
            const int64_t x = sx >> 16;
            const int64_t rx = ((sx + 32768) >> 16) - 1;
            // The 2 x 2 block whose top-left pixel holds the sample point: halving is a box filter.
            const uint32_t p[4] = {pixelAt(x, y, rx, ry), pixelAt(x + 1, y, rx, ry), pixelAt(x, y + 1, rx, ry),
                                   pixelAt(x + 1, y + 1, rx, ry)};
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t v : p) sum += (v >> shift) & 0xFF;
                // Four channel values add up to at most 1020, so the quotient fits in 8 bits and
                // cannot spill into the next channel. The division rounds down.
                result |= (sum / 4) << shift;
            }
            out[size_t(i) * size_t(newWidth) + size_t(j)] = result;
        }
    }
    // The old array is the source of every sample, and mWidth and mHeight bound the reads, so all
    // three are replaced only after the loops.
    delete[] mPixels;
    mPixels = out;
    mWidth = newWidth;
    mHeight = newHeight;
    mPixelCount = size_t(newWidth) * size_t(newHeight);
}
