#pragma once
// A DirectSound-shaped sound device: a software mixer of secondary buffers (PCM data with volume in
// hundredths of a decibel, pan, frequency, looping and a play cursor) that plays through SDL2 audio,
// or through a null output driven by a clock when there is no audio device.
//
// Objects are reference counted like their DirectSound models: create() and createSoundBuffer()
// hand out one reference, release() drops it. Every operation is safe from any thread; one lock
// guards the device, its buffers and the mixer.

#include "platform/sound/SoundTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

class SoundBuffer;
class SoundOutput;

class SoundDevice {
public:
    // Milliseconds of a monotonic clock; the null output moves play cursors by it.
    using Clock = std::function<int64_t()>;

    // Opens the default output (SDL2 audio; the null output when there is no usable device).
    static int32_t create(SoundDevice** outDevice);

    // A device over the given output (tests pass a null output and mix by hand).
    explicit SoundDevice(std::unique_ptr<SoundOutput> output);

    uint32_t addRef();
    uint32_t release();

    // Accepted and ignored: the mixer always owns its output.
    int32_t setCooperativeLevel(void* window, int32_t level);

    int32_t createSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** outBuffer);

    // A second buffer playing the same data with its own cursor, volume, pan and frequency.
    int32_t duplicateSoundBuffer(SoundBuffer* original, SoundBuffer** outBuffer);

    // Mixes the next frames of every playing buffer into out (interleaved stereo, 16-bit), moving
    // their play cursors. Called by the audio output; tests call it to hear what would be played.
    void mix(int16_t* out, int frames);

    // True when nothing is heard and play cursors follow the clock.
    bool isNullOutput() const;

    // Replaces the clock of the null output (tests drive time with it); null restores the real one.
    void setClock(Clock clock);

    // Marks every secondary buffer lost, as when another program takes the sound device: each stops,
    // and Play and Lock answer DSERR_BUFFERLOST until the buffer is restored or re-created.
    void loseAllBuffers();

    // Number of secondary buffers alive (tests check that sounds release theirs).
    int bufferCount() const;

private:
    friend class SoundBuffer;

    ~SoundDevice();

    // Brings the play cursors of the null output up to the clock. Called with the lock held.
    void catchUp();
    void addBuffer(SoundBuffer* buffer);
    void removeBuffer(SoundBuffer* buffer);

    mutable std::recursive_mutex mLock;
    std::atomic<uint32_t> mReferences{1};
    std::unique_ptr<SoundOutput> mOutput;
    std::vector<SoundBuffer*> mBuffers;
    std::vector<float> mAccumulator;
    Clock mClock;
    int64_t mClockStart = -1;
    int64_t mFramesAdvanced = 0;
};

}  // namespace plat
