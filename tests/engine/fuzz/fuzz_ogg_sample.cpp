// Decodes arbitrary bytes as a whole Ogg Vorbis sample and plays it.

#include "engine/fuzz/FuzzSound.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPlaySample(data, size, KSound::kTypeOgg, 100, false, 1, 512);
    return 0;
}
