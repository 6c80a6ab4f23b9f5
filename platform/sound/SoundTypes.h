#pragma once
// Result codes, flags and records of the DirectSound-shaped software mixer. The values are those of
// DirectSound, so the engine's sound code reads as it would against the real interface.

#include <cstdint>

namespace plat {

// Results.
constexpr int32_t DS_OK = 0;
constexpr int32_t DSERR_BUFFERLOST = int32_t(0x88780096u);
constexpr int32_t DSERR_INVALIDPARAM = int32_t(0x80070057u);
constexpr int32_t DSERR_INVALIDCALL = int32_t(0x88780032u);
constexpr int32_t DSERR_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr int32_t DSERR_BADFORMAT = int32_t(0x88780064u);
constexpr int32_t DSERR_NODRIVER = int32_t(0x88780078u);

// Buffer description flags.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

// Play flags, lock flags, status bits.
constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x00000002;
constexpr uint32_t DSBSTATUS_PLAYING = 0x00000001;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr uint32_t DSBSTATUS_LOOPING = 0x00000004;

// Cooperative level.
constexpr int32_t DSSCL_PRIORITY = 2;

// Volume in hundredths of a decibel, pan from full left to full right, frequency in samples a second.
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The WAVEFORMATEX record.
struct SoundFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

// The DSBUFFERDESC record.
struct SoundBufferDesc {
    uint32_t size = sizeof(SoundBufferDesc);
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    const SoundFormat* format = nullptr;
};

// The mixer's output: 44100 frames a second, two channels of signed 16-bit samples.
constexpr uint32_t kMixRate = 44100;
constexpr int kMixChannels = 2;

}  // namespace plat
