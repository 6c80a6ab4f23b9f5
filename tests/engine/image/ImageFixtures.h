#pragma once
// Builders of small image files for the codec tests (and seeds for the fuzz targets): every fixture
// is made in memory, byte by byte, so each test shows exactly what the file holds.

#include "engine/FixtureBytes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace fixtures {

using fixturebytes::Bytes;
using fixturebytes::Put16;
using fixturebytes::Put32;

inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP with a 40-byte information header. The caller appends palette and pixel data; the data
// offset is fixed up by FinishBmp.
inline Bytes BmpHeader(int32_t width, int32_t height, int bits, uint32_t compression)
{
    Bytes b = {'B', 'M'};
    Put32(b, 0);  // file size, set by FinishBmp
    Put32(b, 0);  // reserved
    Put32(b, 0);  // data offset, set by FinishBmp
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, uint32_t(bits));
    Put32(b, compression);
    Put32(b, 0);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    return b;
}

inline void FinishBmp(Bytes& b, size_t dataOffset)
{
    Set32(b, 2, uint32_t(b.size()));
    Set32(b, 10, uint32_t(dataOffset));
}

// An 18-byte TGA header.
inline Bytes TgaHeader(int imageType, int width, int height, int depth, int descriptor, int mapType = 0,
                       int mapLength = 0, int mapEntrySize = 0)
{
    Bytes b = {0, uint8_t(mapType), uint8_t(imageType)};
    Put16(b, 0);
    Put16(b, uint32_t(mapLength));
    b.push_back(uint8_t(mapEntrySize));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, uint32_t(width));
    Put16(b, uint32_t(height));
    b.push_back(uint8_t(depth));
    b.push_back(uint8_t(descriptor));
    return b;
}

// LZW-compresses palette indexes the way GIF stores them, packed into data sub-blocks.
inline Bytes GifLzw(const std::vector<uint8_t>& indexes, int minSize)
{
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    int codeSize = minSize + 1;
    const int clear = 1 << minSize;
    auto emit = [&](int code) {
        bits |= uint32_t(code) << count;
        count += codeSize;
        while (count >= 8) {
            packed.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    emit(clear);
    int prefix = -1;
    for (uint8_t k : indexes) {
        if (prefix < 0) {
            prefix = k;
            continue;
        }
        auto found = table.find({prefix, k});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        if (next < 4096) {
            table[{prefix, k}] = next++;
            if (next > (1 << codeSize) && codeSize < 12) codeSize++;
        } else {
            emit(clear);
            table.clear();
            next = clear + 2;
            codeSize = minSize + 1;
        }
        prefix = k;
    }
    if (prefix >= 0) emit(prefix);
    emit(clear + 1);
    if (count > 0) packed.push_back(uint8_t(bits));

    Bytes out = {uint8_t(minSize)};
    for (size_t at = 0; at < packed.size(); at += 255) {
        size_t n = packed.size() - at < 255 ? packed.size() - at : 255;
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
    }
    out.push_back(0);
    return out;
}

struct GifFrameSpec {
    int screenWidth, screenHeight;
    int left, top, width, height;
    int background;
    bool interlaced;
    std::vector<uint32_t> palette;  // 0xRRGGBB, a power of two of at least 2 entries
    std::vector<uint8_t> indexes;   // in storage order (interlaced order when interlaced)
};

inline Bytes Gif(const GifFrameSpec& s)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, uint32_t(s.screenWidth));
    Put16(b, uint32_t(s.screenHeight));
    int sizeBits = 0;
    while ((2u << sizeBits) < s.palette.size()) sizeBits++;
    b.push_back(uint8_t(0x80 | sizeBits));
    b.push_back(uint8_t(s.background));
    b.push_back(0);
    for (uint32_t c : s.palette) {
        b.push_back(uint8_t(c >> 16));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c));
    }
    // A graphic control extension, which the decoder skips.
    Bytes control = {0x21, 0xF9, 4, 1, 0, 0, 0, 0};
    b.insert(b.end(), control.begin(), control.end());
    b.push_back(0x2C);
    Put16(b, uint32_t(s.left));
    Put16(b, uint32_t(s.top));
    Put16(b, uint32_t(s.width));
    Put16(b, uint32_t(s.height));
    b.push_back(s.interlaced ? 0x40 : 0);
    Bytes data = GifLzw(s.indexes, sizeBits + 1 < 2 ? 2 : sizeBits + 1);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x3B);
    return b;
}

// A DDS header of 128 bytes with the given four-character code, followed by blocks of zeros.
inline Bytes Dds(const char* fourCC, int width, int height, size_t blockBytes)
{
    Bytes b(128, 0);
    b[0] = 'D';
    b[1] = 'D';
    b[2] = 'S';
    b[3] = ' ';
    Set32(b, 4, 124);
    Set32(b, 12, uint32_t(height));
    Set32(b, 16, uint32_t(width));
    Set32(b, 76, 32);
    Set32(b, 80, 0x4);
    for (int i = 0; i < 4; i++) b[84 + i] = uint8_t(fourCC[i]);
    for (size_t i = 0; i < blockBytes; i++) b.push_back(uint8_t(i));
    return b;
}

}  // namespace fixtures
