#pragma once
// Shared set-up of the sound fuzz targets: the mixer's null output with a clock that only moves
// when the target mixes, and no automatic refills.

#include "engine/sound/KSound.h"
#include "platform/sound/SoundDevice.h"

#include <cstdlib>
#include <vector>

inline KSound& FuzzSound()
{
    static KSound* sound = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        KSound* s = new KSound();
        KSound::device()->setClock([] { return int64_t(0); });
        KSound::setManualRefill(true);
        return s;
    }();
    return *sound;
}

inline void FuzzMix(int frames)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    KSound::device()->mix(out.data(), frames);
}

// A copy of the input in a new[] array, as the loaders take ownership of theirs.
inline unsigned char* FuzzCopy(const uint8_t* data, size_t size)
{
    unsigned char* copy = new unsigned char[size ? size : 1];
    for (size_t i = 0; i < size; i++) copy[i] = data[i];
    return copy;
}

// Loads a copy of the input as a whole sample, plays it for `frames` mixed frames and frees it.
inline void FuzzPlaySample(const uint8_t* data, size_t size, int type, int volume, bool loop, int16_t instances,
                           int frames)
{
    KSound& sound = FuzzSound();
    unsigned char* copy = FuzzCopy(data, size);
    if (!sound.loadSampleFromMemory(copy, uint32_t(size), type, volume, loop, instances)) {
        delete[] copy;
        return;
    }
    sound.playSample();
    FuzzMix(frames);
    sound.freeSound();
}
