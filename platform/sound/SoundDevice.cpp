/*
 * Mixes the secondary buffers into 16-bit stereo and keeps their cursors moving. A real output
 * does both by calling mix() from its audio thread; with the null output catchUp() turns elapsed
 * clock time into frames whenever a method needs current cursors. mLock guards the buffer list,
 * the buffers' state and the clock, and is recursive because a method holding it may call another
 * that takes it, as duplicateSoundBuffer() does with addBuffer(). The list does not own its
 * buffers: each leaves it in its own last release().
 */
#include "platform/sound/SoundDevice.h"

#include "platform/sound/NullSoundOutput.h"
#include "platform/sound/SdlSoundOutput.h"
#include "platform/sound/SoundBuffer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace plat {

namespace {

// A steady clock, so setting the system time neither stalls the cursors nor makes them jump.
int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Checks what sampleAt() relies on to find a sample: blockAlign must match the layout, so 16-bit
// stereo needs 2 * 16 / 8 = 4.
bool IsPlayableFormat(const SoundFormat& f)
{
    return f.formatTag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
           f.samplesPerSec >= DSBFREQUENCY_MIN && f.samplesPerSec <= DSBFREQUENCY_MAX;
}

// Largest secondary buffer, as in DirectSound.
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;

}  // namespace

int32_t SoundDevice::create(SoundDevice** outDevice)
{
    if (!outDevice) return DSERR_INVALIDPARAM;
    std::unique_ptr<SdlSoundOutput> sdl(new SdlSoundOutput());
    std::unique_ptr<SoundOutput> output;
    // When open() fails, sdl keeps the output, and its destructor undoes whatever was started.
    if (sdl->open())
        output = std::move(sdl);
    else
        output.reset(new NullSoundOutput());
    SoundDevice* device = new SoundDevice(std::move(output));
    // An output needs the finished device to pull from, so it starts after construction. If it
    // refuses, the null output replaces it before the caller sees the device.
    if (!device->mOutput->start(device)) {
        device->mOutput.reset(new NullSoundOutput());
        device->mOutput->start(device);
    }
    *outDevice = device;
    return DS_OK;
}

SoundDevice::SoundDevice(std::unique_ptr<SoundOutput> output) : mOutput(std::move(output)) {}

// The output stops before the members go, or its audio thread could call mix() on a half-destroyed
// device. mLock must not be held here: stop() can wait for a running callback, which may itself be
// waiting for that lock in mix().
SoundDevice::~SoundDevice()
{
    // No buffer can be left: each holds a reference to the device.
    mOutput->stop();
}

uint32_t SoundDevice::addRef()
{
    return ++mReferences;
}

uint32_t SoundDevice::release()
{
    const uint32_t left = --mReferences;
    if (left == 0) delete this;
    return left;
}

int32_t SoundDevice::setCooperativeLevel(void*, int32_t)
{
    return DS_OK;
}

int32_t SoundDevice::createSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** outBuffer)
{
    if (!desc || !outBuffer) return DSERR_INVALIDPARAM;
    *outBuffer = nullptr;
    // The primary buffer is not put in mBuffers, so it is not mixed, counted or marked lost.
    if (desc->flags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->bufferBytes != 0 || desc->format) return DSERR_INVALIDPARAM;
        SoundFormat mixFormat;
        mixFormat.formatTag = WAVE_FORMAT_PCM;
        mixFormat.channels = kMixChannels;
        mixFormat.samplesPerSec = kMixRate;
        mixFormat.bitsPerSample = 16;
        mixFormat.blockAlign = 4;
        mixFormat.avgBytesPerSec = kMixRate * 4;
        *outBuffer = new SoundBuffer(this, true, mixFormat, 0, nullptr);
        return DS_OK;
    }
    if (!desc->format || !IsPlayableFormat(*desc->format)) return DSERR_BADFORMAT;
    // Requires room for at least one frame, so a secondary buffer never has an mFrames of 0.
    if (desc->bufferBytes < desc->format->blockAlign || desc->bufferBytes > kMaxBufferBytes) return DSERR_INVALIDPARAM;
    const uint8_t silence = desc->format->bitsPerSample == 8 ? 0x80 : 0;
    std::shared_ptr<std::vector<uint8_t>> data;
    try {
        data = std::make_shared<std::vector<uint8_t>>(desc->bufferBytes, silence);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    SoundBuffer* buffer = new SoundBuffer(this, false, *desc->format, desc->bufferBytes, std::move(data));
    addBuffer(buffer);
    *outBuffer = buffer;
    return DS_OK;
}

int32_t SoundDevice::duplicateSoundBuffer(SoundBuffer* original, SoundBuffer** outBuffer)
{
    if (!original || !outBuffer) return DSERR_INVALIDPARAM;
    *outBuffer = nullptr;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (original->mPrimary) return DSERR_INVALIDCALL;
    if (original->mLost) return DSERR_BUFFERLOST;
    // Both buffers point to the same bytes: what is written through one is heard in the other, and
    // the data lives until the last of them is gone. The copy starts out stopped, at frame 0.
    SoundBuffer* copy = new SoundBuffer(this, false, original->mFormat, original->mBytes, original->mData);
    copy->mVolume = original->mVolume;
    copy->mPan = original->mPan;
    copy->mFrequency = original->mFrequency;
    // The fields above were set without their setters, so the gains have to be worked out here.
    copy->updateGains();
    addBuffer(copy);
    *outBuffer = copy;
    return DS_OK;
}

void SoundDevice::mix(int16_t* out, int frames)
{
    if (frames <= 0) return;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Floats let the sum go beyond 16 bits until the clamp below: 30000 + 10000 gives 40000,
    // written as 32767. With a null out the cursors still move.
    mAccumulator.assign(size_t(frames) * kMixChannels, 0.0f);
    for (SoundBuffer* buffer : mBuffers) buffer->mixInto(mAccumulator.data(), frames);
    if (out) {
        for (size_t i = 0; i < mAccumulator.size(); i++) {
            const float v = mAccumulator[i];
            out[i] = int16_t(v > 32767.0f ? 32767 : (v < -32768.0f ? -32768 : int(std::lround(v))));
        }
    }
}

bool SoundDevice::isNullOutput() const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mOutput->isNull();
}

void SoundDevice::setClock(Clock clock)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Counts the time up to now by the old clock. The two clocks may have unrelated zero points,
    // so the next look takes a new start.
    catchUp();
    mClock = std::move(clock);
    mClockStart = -1;
}

void SoundDevice::catchUp()
{
    // A real output moves the cursors in mix(); moving them here as well would count the time
    // twice.
    if (!mOutput->isNull()) return;
    const int64_t now = mClock ? mClock() : SteadyMilliseconds();
    // The first look only takes the starting point and moves nothing. A negative mClockStart means
    // there is none yet, so a clock has to give values of zero or more.
    if (mClockStart < 0) {
        mClockStart = now;
        mFramesAdvanced = 0;
        return;
    }
    // Counted from the start and not from the last look, so that rounding does not add up: ten
    // looks 1 ms apart end at 441 frames, where ten steps of 44 would give 440.
    const int64_t due = (now - mClockStart) * int64_t(kMixRate) / 1000;
    const int64_t frames = due - mFramesAdvanced;
    if (frames <= 0) return;
    for (SoundBuffer* buffer : mBuffers) buffer->advance(frames);
    mFramesAdvanced = due;
}

void SoundDevice::loseAllBuffers()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Brings the cursors to the moment of the loss, because advance() skips lost buffers from then
    // on.
    catchUp();
    for (SoundBuffer* buffer : mBuffers) {
        buffer->mLost = true;
        buffer->mPlaying = false;
    }
}

int SoundDevice::bufferCount() const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return int(mBuffers.size());
}

void SoundDevice::addBuffer(SoundBuffer* buffer)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    catchUp();
    mBuffers.push_back(buffer);
}

void SoundDevice::removeBuffer(SoundBuffer* buffer)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Does nothing for a primary buffer, which is not in the list.
    mBuffers.erase(std::remove(mBuffers.begin(), mBuffers.end(), buffer), mBuffers.end());
}

}  // namespace plat
