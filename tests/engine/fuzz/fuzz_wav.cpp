// Reads arbitrary bytes as a WAV file, then loads them as a sample and plays it.

#include "engine/fuzz/FuzzSound.h"
#include "engine/sound/KWavParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::SoundFormat format;
    std::vector<uint8_t> pcm;
    if (!KWavParser::parse(data, size, format, pcm)) return 0;
    FuzzPlaySample(data, size, KSound::kTypeWav, 80, (size & 1) != 0, 2, 256);
    return 0;
}
