/*
 * Plays PCM data through a cursor in 32.32 fixed point: the high half of mPosition is the frame,
 * the low half the fraction towards the next. With a real output mixInto() moves the cursor; with
 * the null output the device's catchUp() moves it by the clock, through advance(). Playing,
 * stopping, changing the frequency and reading or setting the cursor therefore catch up first,
 * under the device's lock, which the mixer takes too. Each buffer holds a reference that keeps its
 * device alive.
 */
#include "platform/sound/SoundBuffer.h"

#include "platform/sound/SoundDevice.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

// Turns hundredths of a decibel into a linear amplitude factor: -600 gives 10^-0.3, about 0.5, and
// -2000 gives 0.1.
float DecibelGain(int32_t hundredths)
{
    if (hundredths <= DSBVOLUME_MIN) return 0.0f;  // the bottom of the scale is silence, as in DirectSound
    return float(std::pow(10.0, double(hundredths) / 2000.0));
}

}  // namespace

// Only whole frames count: 10 bytes with a blockAlign of 4 give 2 frames, and the last 2 bytes are
// not played. A primary buffer comes with 0 bytes and so has 0 frames.
SoundBuffer::SoundBuffer(SoundDevice* device, bool primary, const SoundFormat& format, uint32_t bytes,
                         std::shared_ptr<std::vector<uint8_t>> data)
    : mDevice(device),
      mPrimary(primary),
      mFormat(format),
      mBytes(bytes),
      mFrames(format.blockAlign ? bytes / format.blockAlign : 0),
      mData(std::move(data)),
      mFrequency(format.samplesPerSec)
{
    mDevice->addRef();
}

SoundBuffer::~SoundBuffer()
{
    mDevice->release();
}

uint32_t SoundBuffer::addRef()
{
    return ++mReferences;
}

uint32_t SoundBuffer::release()
{
    const uint32_t left = --mReferences;
    if (left == 0) {
        // The buffer leaves the mixer's list before its memory goes, or the audio thread could
        // still reach it. removeBuffer() has let go of the device's lock when it returns, which
        // matters because the destructor may drop the last reference to the device and delete that
        // lock with it.
        mDevice->removeBuffer(this);
        delete this;
    }
    // A local copy, since no member may be read after the delete.
    return left;
}

int32_t SoundBuffer::getStatus(uint32_t* status)
{
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    // With the null output the buffer may have reached its end since the last look; catching up
    // lets it stop before the flags are read.
    mDevice->catchUp();
    *status = 0;
    if (mLost) *status |= DSBSTATUS_BUFFERLOST;
    if (mPlaying) *status |= DSBSTATUS_PLAYING | (mLooping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

int32_t SoundBuffer::getCurrentPosition(uint32_t* play, uint32_t* write)
{
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    if (mPrimary) return DSERR_INVALIDCALL;
    mDevice->catchUp();
    // Whole frames only: a cursor at frame 10.75 with a blockAlign of 4 gives byte 40.
    const uint32_t bytes = uint32_t(mPosition >> 32) * mFormat.blockAlign;
    if (play) *play = bytes;
    if (write) *write = bytes;
    return DS_OK;
}

int32_t SoundBuffer::setCurrentPosition(uint32_t position)
{
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    if (mPrimary) return DSERR_INVALIDCALL;
    if (position >= mBytes) return DSERR_INVALIDPARAM;
    mDevice->catchUp();
    // Rounds down to a frame: byte 7 with a blockAlign of 4 becomes frame 1, with no fraction.
    mPosition = uint64_t(position / mFormat.blockAlign) << 32;
    return DS_OK;
}

int32_t SoundBuffer::lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                          uint32_t* secondBytes, uint32_t flags)
{
    if (!first || !firstBytes) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    if (mPrimary) return DSERR_INVALIDCALL;
    if (mLost) return DSERR_BUFFERLOST;
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        mDevice->catchUp();
        offset = uint32_t(mPosition >> 32) * mFormat.blockAlign;
    }
    // Comes after the write cursor case, so it wins when both flags are set.
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = mBytes;
    }
    if (offset >= mBytes || bytes == 0 || bytes > mBytes) return DSERR_INVALIDPARAM;
    uint8_t* base = mData->data();
    // A range that passes the end goes on at the start: in a buffer of 1000 bytes, 300 from offset
    // 900 become 100 at 900 and 200 at 0.
    const uint32_t untilEnd = mBytes - offset;
    *first = base + offset;
    *firstBytes = bytes < untilEnd ? bytes : untilEnd;
    const uint32_t rest = bytes - *firstBytes;
    if (second) *second = rest ? base : nullptr;
    if (secondBytes) *secondBytes = rest;
    return DS_OK;
}

int32_t SoundBuffer::unlock(void*, uint32_t, void*, uint32_t)
{
    // There is nothing to copy back, because the program wrote straight into mData.
    return mPrimary ? DSERR_INVALIDCALL : DS_OK;
}

int32_t SoundBuffer::play(uint32_t, uint32_t, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    if (mPrimary) return DS_OK;
    if (mLost) return DSERR_BUFFERLOST;
    // Catches up while the old state still holds, so that time spent stopped does not move the
    // cursor. The cursor is not reset: playing goes on where stop() left it.
    mDevice->catchUp();
    mLooping = (flags & DSBPLAY_LOOPING) != 0;
    mPlaying = mFrames > 0;
    return DS_OK;
}

int32_t SoundBuffer::stop()
{
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    // Takes in the time played so far before the flag falls, as advance() skips a stopped buffer.
    mDevice->catchUp();
    mPlaying = false;
    return DS_OK;
}

int32_t SoundBuffer::setVolume(int32_t volume)
{
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    mVolume = volume;
    updateGains();
    return DS_OK;
}

int32_t SoundBuffer::getVolume(int32_t* volume)
{
    if (!volume) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    *volume = mVolume;
    return DS_OK;
}

int32_t SoundBuffer::setPan(int32_t pan)
{
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    mPan = pan;
    updateGains();
    return DS_OK;
}

int32_t SoundBuffer::getPan(int32_t* pan)
{
    if (!pan) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    *pan = mPan;
    return DS_OK;
}

int32_t SoundBuffer::setFrequency(uint32_t frequency)
{
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    if (mPrimary) return DSERR_INVALIDCALL;
    // Time already passed must count at the old frequency, since step() works from the current
    // one.
    mDevice->catchUp();
    mFrequency = frequency == DSBFREQUENCY_ORIGINAL ? mFormat.samplesPerSec : frequency;
    return DS_OK;
}

int32_t SoundBuffer::getFrequency(uint32_t* frequency)
{
    if (!frequency) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    *frequency = mFrequency;
    return DS_OK;
}

int32_t SoundBuffer::setFormat(const SoundFormat* format)
{
    if (!format) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    if (!mPrimary) return DSERR_INVALIDCALL;
    if (format->formatTag != WAVE_FORMAT_PCM || format->channels < 1 || format->channels > 2 ||
        (format->bitsPerSample != 8 && format->bitsPerSample != 16))
        return DSERR_BADFORMAT;
    mFormat = *format;  // the mixer's own output format does not change
    return DS_OK;
}

int32_t SoundBuffer::getFormat(SoundFormat* format)
{
    if (!format) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    *format = mFormat;
    return DS_OK;
}

int32_t SoundBuffer::restore()
{
    std::lock_guard<std::recursive_mutex> guard(mDevice->mLock);
    if (mLost && mData) {
        // 0x80 is the zero level of unsigned 8-bit samples. Duplicates share this data, so it
        // becomes silent for them too. A restored buffer stays stopped until the next play().
        const uint8_t silence = mFormat.bitsPerSample == 8 ? 0x80 : 0;
        std::memset(mData->data(), silence, mData->size());
    }
    mLost = false;
    return DS_OK;
}

// Must run after each change of mVolume or mPan, as the mixer reads only the two gains. Pan lowers
// the far side and leaves the near one alone: a pan of 1000 takes 10 dB off the left, a factor of
// about 0.316.
void SoundBuffer::updateGains()
{
    const float volume = DecibelGain(mVolume);
    mLeftGain = volume * (mPan > 0 ? DecibelGain(-mPan) : 1.0f);
    mRightGain = volume * (mPan < 0 ? DecibelGain(mPan) : 1.0f);
}

// Source frames per output frame, in 32.32: at a mix rate of 44100, a frequency of 22050 gives
// half a frame, 0x80000000.
uint64_t SoundBuffer::step() const
{
    return (uint64_t(mFrequency) << 32) / kMixRate;
}

float SoundBuffer::sampleAt(uint32_t frame, int channel) const
{
    const uint8_t* at = mData->data() + size_t(frame) * mFormat.blockAlign;
    // Mono data gets no offset, so both channels read the same sample.
    if (mFormat.channels == 2) at += channel * (mFormat.bitsPerSample / 8);
    // Centres unsigned samples and scales them to the 16-bit range: 0 gives -32768, 128 gives 0
    // and 255 gives 32512.
    if (mFormat.bitsPerSample == 8) return float((int(at[0]) - 128) * 256);
    int16_t value;
    std::memcpy(&value, at, sizeof(value));
    return float(value);
}

bool SoundBuffer::wrapOrStop()
{
    const uint64_t end = uint64_t(mFrames) << 32;
    if (mPosition < end) return true;
    if (mLooping) {
        // Keeps the overshoot, so that a loop does not drift: with 100 frames, position 100.25
        // becomes 0.25.
        mPosition %= end;
        return true;
    }
    // A buffer that plays to its end stops there with its cursor back at the start.
    mPlaying = false;
    mPosition = 0;
    return false;
}

void SoundBuffer::mixInto(float* accumulator, int frames)
{
    if (!mPlaying || mLost || mFrames == 0) return;
    const uint64_t increment = step();
    const bool exact = (increment == (uint64_t(1) << 32));
    for (int i = 0; i < frames; i++) {
        // A buffer that ends here adds nothing to the remaining frames, which keep what the other
        // buffers put there.
        if (!wrapOrStop()) return;
        const uint32_t frame = uint32_t(mPosition >> 32);
        float left, right;
        if (exact) {
            left = sampleAt(frame, 0);
            right = sampleAt(frame, 1);
        } else {
            // Linear interpolation towards the next frame (the first again when looping).
            uint32_t next = frame + 1;
            if (next >= mFrames) next = mLooping ? 0 : frame;
            // At position 3.25 t is 0.25, so the result is three quarters of frame 3 and one
            // quarter of frame 4.
            const float t = float(mPosition & 0xFFFFFFFFu) / 4294967296.0f;
            left = sampleAt(frame, 0) + (sampleAt(next, 0) - sampleAt(frame, 0)) * t;
            right = sampleAt(frame, 1) + (sampleAt(next, 1) - sampleAt(frame, 1)) * t;
        }
        accumulator[2 * i] += left * mLeftGain;
        accumulator[2 * i + 1] += right * mRightGain;
        mPosition += increment;
    }
    // The last increment may have reached the end. Settling that now lets getStatus() report the
    // stop at once and keeps getCurrentPosition() inside the buffer.
    wrapOrStop();
}

void SoundBuffer::advance(int64_t frames)
{
    if (!mPlaying || mLost || mFrames == 0 || frames <= 0) return;
    // 128 bits: a long gap between looks at a looping buffer must still land at the right place.
    using Wide = unsigned __int128;
    const Wide end = Wide(mFrames) << 32;
    // Does in one step what mixInto() does frame by frame: from frame 90 of 100, 30 frames at the
    // mix rate reach 120, so a looping buffer goes on at 20 and any other stops at 0.
    const Wide moved = Wide(mPosition) + Wide(frames) * step();
    if (moved < end) {
        mPosition = uint64_t(moved);
    } else if (mLooping) {
        mPosition = uint64_t(moved % end);
    } else {
        mPlaying = false;
        mPosition = 0;
    }
}

}  // namespace plat
