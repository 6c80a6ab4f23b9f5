#pragma once
// Plays an Ogg file holding a Theora video stream and, optionally, a Vorbis soundtrack. A decoding
// thread per video keeps up to 8 decoded RGBA frames (and up to 8 soundtrack buffers) ready; the
// main thread's update() shows each frame when its time has come, by uploading it into one picture
// that the caller draws. Time comes from the system clock, corrected by the soundtrack's position
// when a sound plays it. A video can also take its alpha channel from a second, companion video.
//
// Frame pixels are 32-bit with red in the lowest byte, then green, blue and alpha.

#include "engine/KList.h"
#include "engine/KObjectListable.h"
#include "engine/KSysLock.h"
#include "engine/resource/KResource.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KGraphic;
class KSound;
class KSysThread;

class KVideo : public KObjectListable {
public:
    static constexpr int kSlots = 8;
    static constexpr int kBlockSize = 4096;
    // Pictures larger than this are refused: frame sizes come from the file.
    static constexpr int kMaxSide = 4096;
    static constexpr int64_t kMaxPixels = int64_t(2048) * 1152;

    // Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;

    KVideo();
    ~KVideo() override;
    KVideo(const KVideo&) = delete;
    KVideo& operator=(const KVideo&) = delete;

    // Opens a ".ogv" or ".ogg" file through the resource layer (read whole first when preload is
    // set). With a sound, a Vorbis soundtrack plays through it as a stream; with a companion, that
    // video's picture becomes this one's alpha. The index argument is accepted and ignored.
    bool openVideo(const char* path, bool preload, KVideo* companion = nullptr, KSound* sound = nullptr,
                   bool loop = false, bool index = false);
    // The display step, on the main thread once per frame: uploads the frame that is due.
    void update();
    bool isFinished() const { return mFinished; }
    // True once a frame has been uploaded: the picture can be drawn.
    bool hasFrame() const { return mFrameReady; }
    void rewind();
    // Stops the decoding thread and releases everything opened.
    void closeVideo();
    bool isOpen() const { return mOpen; }

    // Seconds since playback started (whole loops skipped after long stalls).
    double getClock();
    // The time frames are shown by: the clock plus the soundtrack's correction, 0 until it is valid.
    double getVideoTime();

    // The picture the frames are uploaded into, and its size.
    KGraphic* getKGraphic() const { return mPicture; }
    int getFrameWidth() const { return mWidth; }
    int getFrameHeight() const { return mHeight; }
    // Number of the frame shown last.
    int64_t getFrameNumber() const { return mFrameNumber; }
    int getFramesDropped() const { return mFramesDropped.load(); }

    // Replaces the clock (tests inject time); null restores the engine's clock.
    void setClock(Clock clock);
    // Without a thread, openVideo starts no decoding thread and pumpDecoder() runs one of its turns
    // on the caller's thread (tests and fuzzing decode deterministically).
    static void setThreadless(bool threadless);
    void pumpDecoder();
    // Frames decoded and waiting to be shown.
    int readyFrameCount();

    // The registry of every video.
    static KList<KVideo>& list();

private:
    struct Codec;
    struct FrameSlot {
        std::vector<uint32_t> pixels;
        double time = 0.0;
        int generation = 0;
        int64_t frame = 0;
    };
    struct AudioSlot {
        std::vector<int16_t> samples;
        int32_t length = 0;  // bytes
        int32_t unread = 0;  // bytes
        int64_t startSample = 0;
        int generation = 0;
    };

    static void decodeThread(void* user, int32_t parameter);
    static int32_t readAudio(void* user, void* destination, int32_t bytes);

    bool readHeaders();
    bool setUpDecoders();
    int32_t readData();
    void queuePage(void* page);
    void decodeStep(int frameSlot, int audioSlot);
    bool decodeAudio(AudioSlot& slot, int32_t& filled);
    // Hands a slot of `filled` samples to the player (keep) or back to the free list; mLock is held.
    void finishAudioSlot(int slotIndex, int32_t filled, bool keep);
    bool decodeVideo(int frameSlot);
    bool convertFrame(FrameSlot& slot);
    double clockLocked();
    double videoTimeLocked();
    void restartData();
    void resetSlots();
    int64_t now();
    void releaseEverything();

    std::unique_ptr<Codec> mCodec;
    KSysLock mLock;
    KSysThread* mThread = nullptr;
    std::atomic<bool> mQuit{false};
    Clock mClock;

    KResource mFile;
    std::string mPath;
    uint32_t mFileSize = 0;
    uint32_t mFilePosition = 0;
    std::vector<unsigned char> mPreload;
    size_t mPreloadPosition = 0;
    bool mPreloaded = false;

    bool mOpen = false;
    bool mLooping = false;
    bool mVideoEnded = false;
    bool mAudioEnded = false;
    bool mDataEnded = false;
    bool mFinished = false;
    bool mFrameReady = false;
    bool mAlphaSource = false;
    bool mSoundtrackStarted = false;

    // Milliseconds; the start moves by the length (a fraction of a millisecond included) each loop.
    double mStartTime = -1.0;
    int64_t mLastRead = -1;
    bool mUseSystemClock = true;
    double mClockOffset = 0.0;
    double mCurrentTime = 0.0;
    int64_t mFrameNumber = 0;
    double mLength = 0.0;
    double mFps = 25.0;

    int mPpMax = 0;
    int mPpLevel = 0;
    int mPpChange = 0;
    int mDecodeGeneration = 0;
    int mDisplayGeneration = 0;
    std::atomic<int> mFramesDecoded{0};
    std::atomic<int> mFramesDropped{0};
    int64_t mSoundtrackBytes = 0;
    int64_t mSamplePosition = 0;

    int mWidth = 0, mHeight = 0;
    FrameSlot mFrames[kSlots];
    std::deque<int> mFreeFrames, mReadyFrames;
    AudioSlot mAudio[kSlots];
    std::deque<int> mFreeAudio, mReadyAudio;
    int32_t mAudioBufferSize = 0;  // 16-bit samples per soundtrack buffer
    // Counts rewinds; a decoding step that started before one queues nothing of the old pass.
    int mRewindSerial = 0;
    int mStepSerial = 0;

    KGraphic* mPicture = nullptr;
    KSound* mSound = nullptr;
    KVideo* mCompanion = nullptr;
    uint32_t mAlphaTable[256] = {};
};
