#pragma once
// Sound files: RIFF WAVE with 8-bit unsigned or 16-bit signed samples, and Ogg Vorbis. Each writer throws
// std::runtime_error on failure and leaves no file behind.

#include <cstdint>
#include <string>
#include <vector>

namespace mkassets {

struct Audio {
    int32_t rate = 22050;
    int32_t channels = 1;
    std::vector<float> samples;  // interleaved, -1..1

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// `extraChunk` puts a chunk of odd length (with its pad byte) between "fmt " and "data".
void WriteWav(const std::string& path, const Audio& audio, int32_t bits, bool extraChunk);
// Variable bit rate at `quality` (-0.1 .. 1); `serial` names the Ogg stream.
void WriteVorbis(const std::string& path, const Audio& audio, float quality, int32_t serial);

}  // namespace mkassets
