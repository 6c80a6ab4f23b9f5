#pragma once
// The engine's sound object. A sound holds either a sample (a whole WAV or Ogg Vorbis file decoded
// into memory and played from up to 16 buffers, so one effect can sound several times at once) or a
// stream (an Ogg Vorbis file, or a caller's PCM source, fed through one buffer of two halves that
// the sound thread refills every 20 ms).
//
// Volumes are percentages (0..100) mapped through a table of hundredths of a decibel; the global
// stream and sample volumes scale every stream and every sample. Suspending (when the window loses
// focus) pauses every stream and looping sample and stops one-shot samples; resuming continues them.
//
// The first sound constructed sets up the process-wide part: the sound device (the software mixer
// of platform/sound), the tables, the lists of sounds, the sound lock and the sound thread. Sounds
// are used from the main thread and the resource-loading threads; the sound lock guards the lists
// and playing streams.

#include "engine/KList.h"
#include "engine/KObjectListable.h"
#include "platform/sound/SoundTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class SoundBuffer;
class SoundDevice;
}  // namespace plat

class KSoundBase : public KObjectListable {};

class KSound : public KSoundBase {
public:
    static constexpr int kMaxInstances = 16;
    static constexpr int32_t kStreamHalfSize = 32768;

    // Sound types.
    static constexpr int kTypeNone = -1;
    static constexpr int kTypeWav = 0;
    static constexpr int kTypeOgg = 1;

    // A caller's PCM source: rewinds to its start / writes up to `bytes` bytes and returns how many
    // it wrote (0 at the end, negative on error).
    using RewindCallback = void (*)(void* user);
    using ReadCallback = int32_t (*)(void* user, void* destination, int32_t bytes);

    KSound();
    ~KSound() override;
    KSound(const KSound&) = delete;
    KSound& operator=(const KSound&) = delete;

    // ".wav" 0, ".ogg" 1 (any case); -1 otherwise.
    static int getTypeFromPath(const char* path);

    // Reads the whole file through the resource layer and decodes it as a sample.
    bool loadSample(const char* path, int volume, bool looping, int16_t instances);
    // Decodes a whole file held in a new[] array; on success the sound owns the array, on failure it
    // stays the caller's. The instance count is clamped to 0..16.
    bool loadSampleFromMemory(unsigned char* data, uint32_t size, int type, int volume, bool looping,
                              int16_t instances);
    // Reads a whole Ogg Vorbis file through the resource layer and opens it as a stream.
    bool loadStream(const char* path);
    // Opens an Ogg Vorbis file held in a new[] array as a stream; on success the sound owns it.
    bool openStreamFromMemory(unsigned char* data, uint32_t size);
    // A stream fed by the caller's PCM source, refilled `halfSize` bytes at a time.
    virtual void loadCallbackStream(int channels, int bitsPerSample, int samplesPerSec, RewindCallback rewind,
                                    ReadCallback read, void* user, int32_t halfSize);

    void playSample();
    void stopSample();
    virtual void playStream(bool looping);
    virtual void stopStream();
    virtual void pause(bool paused);
    bool isPlaying();
    void setVolume(int percent);
    int getVolume() const { return mVolume; }
    void freeSound();

    bool isLoaded() const { return mLoaded; }
    bool isStream() const { return mStream; }
    bool isPaused() const { return mPaused; }
    int getInstanceCount() const { return mInstances; }
    const plat::SoundFormat& getFormat() const { return mFormat; }

    static void setGlobalVolumes(int streamPercent, int samplePercent);
    static void suspendAll();
    static void resumeAll();
    static bool isSuspended();

    // Hundredths of a decibel for a percentage 0..99 and for a pan -100..100.
    static int32_t volumeTableEntry(int percent);
    static int32_t panTableEntry(int pan);

    // Stops and joins the sound thread and lets the device go once no sound is left. The next sound
    // constructed starts them again. Also runs at process exit.
    static void shutdown();
    // The mixer every sound plays through (null before the first sound).
    static plat::SoundDevice* device();
    // With manual refills the sound thread skips its rounds; refillStreams() runs one round.
    static void setManualRefill(bool manual);
    static void refillStreams();
    // A buffer slot of this sound (tests look at what it holds).
    plat::SoundBuffer* getBuffer(int slot) const;

private:
    friend struct KSoundModule;

    static void streamThread(void* user, int32_t parameter);
    static void initModule();

    bool decodeOgg(std::vector<uint8_t>& pcm);
    bool openOggFromMemory();
    void closeOgg();
    bool createSecondaryBuffer(uint32_t bytes, int slot);
    void releaseBuffer(int slot);
    void createStreamBuffer();
    void setBufferVolume(int slot);
    void setBufferPan(int slot);
    bool rebuildSample();
    int32_t readSource(unsigned char* destination, int32_t bytes);
    void rewindSource();
    int32_t fillStreamHalf(int half);
    void refillStream();
    void beginDrain(int half, int32_t collected);
    // After a fill of both halves from the stream's start (first and second collected bytes, or -1):
    // the drain begins in the first half the stream did not fill.
    void drainAfterFirstFill(int32_t first, int32_t second, bool looping);
    bool playBuffer(int slot, bool looping, uint32_t position);
    void moveToList(KList<KSound>& from, KList<KSound>& to);
    void pauseNow();
    void resumeNow();

    static size_t readOgg(void* destination, size_t itemSize, size_t count, void* source);
    static int seekOgg(void* source, int64_t offset, int origin);
    static int closeOggSource(void* source);
    static long tellOgg(void* source);

    int32_t mHalfSize = kStreamHalfSize;
    struct Decoder;
    std::unique_ptr<Decoder> mDecoder;
    bool mDecoderOpen = false;
    plat::SoundFormat mFormat;
    plat::SoundBuffer* mBuffers[kMaxInstances] = {};
    uint32_t mSavedPositions[kMaxInstances] = {};
    bool mLoaded = false;
    // mPaused and mStreamPlaying: the sound thread ends a drained stream (stopStream, under the sound
    // lock) while the main thread asks isPlaying or isPaused without it.
    std::atomic<bool> mPaused{false};
    bool mPausedBySuspension = false;
    bool mLoopingSample = false;
    int mVolume = 100;
    int mPan = 0;
    int mInstances = 0;
    int mNextIndex = 0;
    bool mStream = false;
    std::atomic<bool> mStreamPlaying{false};
    bool mStreamLooping = false;
    bool mLoadLooping = false;
    int16_t mLoadInstances = 0;
    int mType = kTypeNone;
    unsigned char* mData = nullptr;
    uint32_t mDataSize = 0;
    uint32_t mReadPosition = 0;
    std::vector<unsigned char> mScratch;
    RewindCallback mRewind = nullptr;
    ReadCallback mRead = nullptr;
    void* mUser = nullptr;
    // A stream whose source ran out plays on until the cursor passes the end of its data.
    bool mDraining = false;
    bool mDrainEntered = false;
    int mDrainHalf = 0;
    int32_t mDrainOffset = 0;
};
