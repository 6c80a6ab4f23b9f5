#pragma once
// Reads a RIFF/WAVE file held in memory: its PCM format and its sample data. Only uncompressed PCM
// of one or two channels and 8 or 16 bits is accepted (the mixer's formats); anything else is
// refused with a log line rather than played as noise.

#include "platform/sound/SoundTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KWavParser {
public:
    // Fills the format and appends the sample bytes of every "data" chunk until both a "fmt " and a
    // "data" chunk were seen. False (with a log line) for data that is not a playable PCM WAV file.
    static bool parse(const unsigned char* data, size_t size, plat::SoundFormat& format, std::vector<uint8_t>& pcm);
};
