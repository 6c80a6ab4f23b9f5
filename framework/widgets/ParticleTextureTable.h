#pragma once
// The process-wide table of the pictures particle textures draw with. Effect files often carry the same
// texture (every spark, every soft disc of one size), so a texture made from a bitmap whose pixels the
// table already holds takes that image instead of a new one. Entries are found by the bitmap's size key and
// a hash of its pixels; because that hash reads only a sample of the bytes, a hit is confirmed by comparing
// every pixel, and a bitmap that differs gets an image of its own under the same key.
//
// The table owns its images: they live for the run, textures never remove them, and Clear (at shutdown)
// deletes them all. Textures are made while effect files load, possibly on the level-loading thread, so
// every operation holds the application's particle lock. Images are only filled here; their pictures upload
// at their first draw, on the main thread.

#include <cstdint>
#include <vector>

#include "core/AvHashDict.h"

namespace Sexy {

class SexyImage;

class ParticleTextureTable {
public:
    // The image for width x height pixels (0xAARRGGBB, rows top to bottom): the table's image of the same
    // pixels, or a new one entered into the table. Null when the size cannot make an image.
    static SexyImage* FindOrAdd(const uint32_t* pixels, int32_t width, int32_t height);
    // Deletes every image of the table and empties it.
    static void Clear();
    // The number of images the table holds.
    static int32_t GetImageCount();

    // The table's key of a bitmap: its size key (height XOR width << 16) above the hash of its pixel bytes.
    static uint64_t MakeKey(const uint32_t* pixels, int32_t width, int32_t height);

private:
    struct Entry {
        int32_t width;
        int32_t height;
        std::vector<uint32_t> pixels;
        SexyImage* image;
    };

    static AvHashDict<uint64_t, std::vector<Entry>>& Table();
};

}  // namespace Sexy
