#pragma once
// Sound and music synthesis: short effects made of tones, chirps and noise bursts under envelopes, and
// looping music (a seeded pentatonic melody over a drone, a bass and a beat). Loops are made seamless:
// the material is rendered circularly, the loop starts at a quiet zero crossing, and both ends meet at
// silence. Peaks are normalised below full scale.

#include "tools/mkassets/AudioFiles.h"

#include <cstdint>
#include <string>

namespace mkassets {

struct SoundSettings {
    std::string recipe;
    float seconds = 0.5f;
    int32_t rate = 22050;
    int32_t channels = 1;
    uint32_t seed = 1;
    bool loop = false;
};

struct MusicSettings {
    int32_t key = 0;     // semitones above A2 (110 Hz)
    float tempo = 100;   // beats per minute
    float seconds = 24;  // rounded to whole bars
    int32_t rate = 22050;
    int32_t channels = 2;
    uint32_t seed = 1;
    std::string mood;  // "bright", "calm", "dark"
};

bool IsSoundRecipe(const std::string& name);
bool IsMusicMood(const std::string& name);
Audio MakeSound(const SoundSettings& settings);
Audio MakeMusic(const MusicSettings& settings);

// Rotates a circular loop so that it starts where every channel is near zero, and fades the first and
// last few samples so the join is silent.
void CloseLoop(Audio& audio);
// Scales so the largest sample is `peak`.
void Normalize(Audio& audio, float peak);

}  // namespace mkassets
