/*
 * Loads block-compressed DDS files without unpacking them. decode checks the signature, the
 * four-character code and the size, then copies everything after the 128-byte header, including
 * any further levels, into the picture's pixel array.
 */
#include "engine/image/KImageHandlerDDS.h"

#include "engine/EngineLog.h"
#include "engine/image/KByteReader.h"
#include "engine/image/KImage.h"

#include <cstring>

namespace {

constexpr size_t kHeaderSize = 128;
constexpr uint32_t kFourCCFlag = 0x4;

uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

}  // namespace

bool KImageHandlerDDS::decode(const unsigned char* data, size_t size, KImage* image)
{
    KByteReader in(data, size);
    if (!in.has(0, kHeaderSize) || in.le32(0) != FourCC('D', 'D', 'S', ' ')) return false;
    if (!(in.le32(80) & kFourCCFlag)) return false;
    const uint32_t code = in.le32(84);
    size_t blockSize;
    if (code == FourCC('D', 'X', 'T', '1'))
        blockSize = 8;
    else if (code == FourCC('D', 'X', 'T', '3') || code == FourCC('D', 'X', 'T', '5'))
        blockSize = 16;
    else
        return false;

    const int64_t height = in.le32(12);
    const int64_t width = in.le32(16);
    // Rounded down to whole 32-bit values; the header check above guarantees that the subtraction
    // cannot go below zero.
    const size_t kept = (size & ~size_t(3)) - kHeaderSize;
    // The renderer uploads the first level's blocks: they must all be there.
    const size_t needed = size_t((width + 3) / 4) * size_t((height + 3) / 4) * blockSize;
    // Blocks cover 4 x 4 pixels and partial ones count whole: a 6 x 5 DXT1 picture needs 2 * 2 * 8
    // = 32 bytes.
    if (!KImage::isAcceptableSize(width, height) || kept < needed || kept == 0) {
        EngineLog("Error: Opening and reading DDS image failed");
        return false;
    }
    uint32_t* blocks = new uint32_t[kept / 4];
    std::memcpy(blocks, data + kHeaderSize, kept);
    image->setPixels(int32_t(width), int32_t(height), true, blocks);
    // Must follow setPixels, which clears the tag and sets the count to width times height.
    image->setCompressedFormat(code);
    image->setPixelCount(kept / 4);
    return true;
}

bool KImageHandlerDDS::encode(unsigned char**, size_t*, KImage*, int)
{
    EngineLog("DDS: encoding isn't supported");
    return false;
}
