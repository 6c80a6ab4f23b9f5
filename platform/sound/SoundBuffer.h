#pragma once
// One DirectSound-shaped buffer of a SoundDevice: PCM data (8 or 16 bits, one or two channels) with
// a play cursor, looping, volume in hundredths of a decibel, pan and frequency. The primary buffer
// only accepts its format and Play; it holds no data.
//
// Lock hands out pointers into the buffer's own memory, as DirectSound does; the program writes the
// part the play cursor is not in.

#include "platform/sound/SoundTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class SoundDevice;

class SoundBuffer {
public:
    uint32_t addRef();
    uint32_t release();

    int32_t getStatus(uint32_t* status);
    // Byte offsets of the play cursor and the write cursor (the same here: the mixer reads each
    // frame at the moment it is mixed).
    int32_t getCurrentPosition(uint32_t* play, uint32_t* write);
    int32_t setCurrentPosition(uint32_t position);
    int32_t lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                 uint32_t* secondBytes, uint32_t flags);
    int32_t unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);
    int32_t play(uint32_t reserved, uint32_t priority, uint32_t flags);
    int32_t stop();
    int32_t setVolume(int32_t volume);
    int32_t getVolume(int32_t* volume);
    int32_t setPan(int32_t pan);
    int32_t getPan(int32_t* pan);
    int32_t setFrequency(uint32_t frequency);
    int32_t getFrequency(uint32_t* frequency);
    int32_t setFormat(const SoundFormat* format);
    int32_t getFormat(SoundFormat* format);
    // Clears the lost state; the contents are silence again.
    int32_t restore();

    uint32_t sizeInBytes() const { return mBytes; }

private:
    friend class SoundDevice;

    SoundBuffer(SoundDevice* device, bool primary, const SoundFormat& format, uint32_t bytes,
                std::shared_ptr<std::vector<uint8_t>> data);
    ~SoundBuffer();

    // Adds the next frames of this buffer into the stereo accumulator, moving the cursor.
    void mixInto(float* accumulator, int frames);
    // Moves the cursor as if the frames had been mixed.
    void advance(int64_t frames);
    // The sample of one channel at a frame, as a float in -32768..32767.
    float sampleAt(uint32_t frame, int channel) const;
    // Handles a cursor that passed the end: wraps when looping, else stops. False when stopped.
    bool wrapOrStop();
    void updateGains();
    uint64_t step() const;

    SoundDevice* mDevice;
    std::atomic<uint32_t> mReferences{1};
    bool mPrimary;
    SoundFormat mFormat;
    uint32_t mBytes;
    uint32_t mFrames;
    std::shared_ptr<std::vector<uint8_t>> mData;
    uint64_t mPosition = 0;  // frames, 32.32 fixed point
    int32_t mVolume = 0;
    int32_t mPan = 0;
    uint32_t mFrequency;
    float mLeftGain = 1.0f;
    float mRightGain = 1.0f;
    bool mPlaying = false;
    bool mLooping = false;
    bool mLost = false;
};

}  // namespace plat
