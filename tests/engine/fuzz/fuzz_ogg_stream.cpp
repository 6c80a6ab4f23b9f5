// Opens arbitrary bytes as an Ogg Vorbis stream and plays it through several refills, looping or
// not.

#include "engine/fuzz/FuzzSound.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KSound& sound = FuzzSound();
    unsigned char* copy = FuzzCopy(data, size);
    if (!sound.openStreamFromMemory(copy, uint32_t(size))) {
        delete[] copy;
        return 0;
    }
    sound.playStream((size & 1) != 0);
    for (int round = 0; round < 12 && sound.isPlaying(); round++) {
        FuzzMix(8192);
        KSound::refillStreams();
    }
    sound.freeSound();
    return 0;
}
