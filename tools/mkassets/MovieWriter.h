#pragma once
// A short Ogg movie: a Theora video (4:2:0) of a moving gradient with a bouncing square, and a mono
// Vorbis track, multiplexed page by page in time order. Throws std::runtime_error on failure and leaves
// no file behind.

#include <cstdint>
#include <string>

namespace mkassets {

struct MovieSettings {
    int32_t width = 160;
    int32_t height = 120;
    int32_t fps = 15;
    float seconds = 3;
    uint32_t seed = 1;
};

void WriteMovie(const std::string& path, const MovieSettings& settings);

}  // namespace mkassets
