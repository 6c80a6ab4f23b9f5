// Decodes arbitrary bytes as a whole Ogg Vorbis sample and plays it.

#include "engine/fuzz/FuzzSound.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KSound& sound = FuzzSound();
    unsigned char* copy = FuzzCopy(data, size);
    if (!sound.loadSampleFromMemory(copy, uint32_t(size), KSound::kTypeOgg, 100, false, 1)) {
        delete[] copy;
        return 0;
    }
    sound.playSample();
    FuzzMix(512);
    sound.freeSound();
    return 0;
}
