#pragma once
// A decoded picture: width, height, an alpha flag and an owned array of 32-bit pixels, rows top to
// bottom without padding. In memory the bytes of a pixel are red, green, blue, alpha (as a 32-bit
// value: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31). A DDS picture keeps its compressed
// blocks in the pixel array instead, with the compressed-format tag naming the block format.
//
// Files become pictures through a handler chosen by format code, and pictures can be written back
// into a file image in memory:
//   ".bmp" 0, ".jpg" 1, ".tga" 2, ".png" 3, ".gif" 4, ".pgf" 50, ".dds" 51.

#include "engine/KObjectBase.h"

#include <cstddef>
#include <cstdint>

class KImageHandler;

enum KImageFormat {
    K_IMAGE_BMP = 0,
    K_IMAGE_JPG = 1,
    K_IMAGE_TGA = 2,
    K_IMAGE_PNG = 3,
    K_IMAGE_GIF = 4,
    K_IMAGE_PGF = 50,
    K_IMAGE_DDS = 51,
};

class KImage : public KObjectBase {
public:
    // Pictures larger than this are refused by every decoder: the sizes come from files.
    static constexpr int32_t kMaxSide = 32768;
    static constexpr int64_t kMaxPixels = int64_t(1) << 25;

    KImage();
    ~KImage() override;
    KImage(const KImage&) = delete;
    KImage& operator=(const KImage&) = delete;

    // Format code from the path's last extension, ignoring case; -1 when none matches.
    static int detectFormat(const char* path);

    // True when a picture of this size may be made (both sides positive, within the limits).
    static bool isAcceptableSize(int64_t width, int64_t height);

    // Decodes a whole file image held in memory; the data stays the caller's.
    bool decode(int format, const unsigned char* data, size_t size);

    // Writes the picture as a whole file into a new array the caller releases with delete[].
    // The quality (0-100) is used by JPEG only.
    bool encode(int format, unsigned char** outBuffer, size_t* outSize, int quality);

    // Takes ownership of a new[] pixel array. The array held before is released unless it is the
    // same one; a null array detaches the held one without releasing it (the caller took it with
    // GetPixels).
    void setPixels(int32_t width, int32_t height, bool hasAlpha, uint32_t* pixels);

    // Copies the caller's pixels into a new array that this picture owns.
    void copyPixels(int32_t width, int32_t height, bool hasAlpha, const uint32_t* pixels);

    // Releases the pixel array and forgets it.
    void freePixels();

    // Resizes the pixels in place: each output pixel averages the 2 x 2 source pixels around its
    // 16.16 fixed-point sample point.
    void resample(int32_t newWidth, int32_t newHeight);

    int32_t getWidth() const { return mWidth; }
    int32_t getHeight() const { return mHeight; }
    bool hasAlpha() const { return mHasAlpha; }
    uint32_t* GetPixels() const { return mPixels; }

    // Four-character code "DXT1", "DXT3" or "DXT5" of a DDS picture (as a little-endian value), else 0.
    uint32_t getCompressedFormat() const { return mCompressedFormat; }
    void setCompressedFormat(uint32_t fourCC) { mCompressedFormat = fourCC; }

    // Size of the data given to the last decode.
    size_t getEncodedSize() const { return mEncodedSize; }

    // Number of 32-bit values in the pixel array (for DDS pictures: the compressed bytes / 4).
    size_t getPixelCount() const { return mPixelCount; }
    void setPixelCount(size_t count) { mPixelCount = count; }

private:
    static KImageHandler* createHandler(int format);

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mHasAlpha = false;
    uint32_t mCompressedFormat = 0;
    size_t mEncodedSize = 0;
    uint32_t* mPixels = nullptr;
    size_t mPixelCount = 0;
};

// Builds one pixel value from its channels.
inline uint32_t KImagePixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16) | ((alpha & 0xFF) << 24);
}
