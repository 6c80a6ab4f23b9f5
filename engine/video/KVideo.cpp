/*
 * Decodes the Theora frames and Vorbis samples of an Ogg file ahead of time into a fixed set of
 * slots, and hands them to the picture and the sound when their time comes. Opening parses the
 * headers, builds the decoders, allocates the slots and then starts a thread that repeats
 * pumpDecoder. A slot travels by index: from a free queue to the decoding step, on to a ready
 * queue, and back once update has shown it or readAudio has drained it. The sound's progress
 * corrects the clock that update compares with frame times. Generations tell the passes of a loop
 * apart, and a rewind serial makes a step in progress discard its work.
 */
#include "engine/video/KVideo.h"

#include "engine/EngineLog.h"
#include "engine/KGraphic.h"
#include "engine/KMiscTools.h"
#include "engine/KRenderFactory.h"
#include "engine/KSysThread.h"
#include "engine/sound/KSound.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

// Threads: the decoder state (Ogg sync and streams, Theora and Vorbis decoders, the file position)
// belongs to the decoding thread once the video is open; open and close touch it only while no
// thread runs. Everything the main thread and the sound thread also see (slot queues, times,
// generations, the end flags) is guarded by the video lock. A rewind only asks the thread to
// restart the data.

struct KVideo::Codec {
    ogg_sync_state sync;
    ogg_stream_state theoraStream;
    ogg_stream_state vorbisStream;
    th_info theoraInfo;
    th_comment theoraComment;
    // Allocated by th_decode_headerin while the headers are parsed, and freed apart from the
    // decoder.
    th_setup_info* setup = nullptr;
    th_dec_ctx* theora = nullptr;
    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment;
    vorbis_dsp_state vorbisDsp;
    vorbis_block vorbisBlock;
    // Header packets accepted so far: 0 when the file has no such stream in use, 3 when its
    // headers are complete. Nonzero also means that the stream state holds buffers to be cleared.
    int theoraHeaders = 0;
    int vorbisHeaders = 0;
    bool started = false;  // sync state and info records initialised
    // Set once both the DSP state and the block are initialised, so that releaseEverything knows
    // whether to clear them.
    bool vorbisDecoding = false;
    // Without a sound, readHeaders leaves the Vorbis stream unclaimed and the file plays as if it
    // had none.
    bool soundGiven = false;
    // Set by rewind and taken by pumpDecoder, both under the video lock.
    bool restartPending = false;
    int threadFrameSlot = -1;  // slots the decoding thread holds outside both queues
    int threadAudioSlot = -1;
};

namespace {

// Looked at when a video opens, so a change does not affect one already open. When set, no thread
// is started and decoding advances through direct calls of pumpDecoder.
bool gThreadless = false;

// Compares what follows the last dot, ignoring case: "Intro.OGV" passes, while "intro.ogv.bak", a
// name without a dot and a null path fail.
bool HasVideoExtension(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return false;
    std::string extension(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".ogv" || extension == ".ogg";
}

// The conversion drops the fraction before clamping: 254.9 gives 254, 300 gives 255 and -3 gives
// 0.
uint8_t Clamp255(float value)
{
    const int v = int(value);
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

KList<KVideo>& KVideo::list()
{
    static KList<KVideo> videos;
    return videos;
}

void KVideo::setThreadless(bool threadless)
{
    gThreadless = threadless;
}

KVideo::KVideo() : mCodec(new Codec())
{
    list().append(this);
}

KVideo::~KVideo()
{
    // Joins the thread and stops the sound first: both use members that are destroyed once this
    // body ends.
    closeVideo();
    list().unlink(this);
}

void KVideo::setClock(Clock clock)
{
    // clockLocked calls the clock with this lock held, so it cannot be replaced in the middle of a
    // call. An empty clock brings back the system's milliseconds.
    mLock.acquire();
    mClock = std::move(clock);
    mLock.release();
}

int64_t KVideo::now()
{
    return mClock ? mClock() : int64_t(KMiscTools::getMilliseconds());
}

// ---------------------------------------------------------------------------------------------------
// Clock

double KVideo::getClock()
{
    mLock.acquire();
    const double seconds = clockLocked();
    mLock.release();
    return seconds;
}

double KVideo::getVideoTime()
{
    mLock.acquire();
    const double seconds = videoTimeLocked();
    mLock.release();
    return seconds;
}

// Seconds since mStartTime; the caller holds the lock, or no thread runs yet. This is more than a
// read: the first call after opening or rewinding, when mStartTime is -1, starts the clock at 0,
// and each call records the time to detect stalls.
double KVideo::clockLocked()
{
    const int64_t t = now();
    if (mStartTime < 0) {
        mStartTime = double(t);
        mLastRead = t;
    }
    const double length = mLength * 1000.0;
    if (length > 0 && mLastRead >= 0 && double(t - mLastRead) > length) {
        // A stall longer than the video skips whole loops, keeping the phase within the loop.
        const double gap = double(t - mLastRead);
        // With a length of 10,000 ms and a gap of 25,000 ms, 20,000 ms are skipped, so the clock
        // advances by just the remaining 5,000. The minimum below keeps the start from lying in
        // the future, which would make the clock negative.
        const double skip = gap - std::fmod(gap, length);
        mStartTime = std::min(mStartTime + skip, double(t));
    }
    mLastRead = t;
    return (double(t) - mStartTime) * 0.001;
}

// Stays at 0 while a file with both picture and sound waits for its soundtrack; the first usable
// read in readAudio sets the offset and lets the time run.
double KVideo::videoTimeLocked()
{
    return mUseSystemClock ? clockLocked() + mClockOffset : 0.0;
}

// ---------------------------------------------------------------------------------------------------
// Opening and closing

bool KVideo::openVideo(const char* path, bool preload, KVideo* companion, KSound* sound, bool loop, bool)
{
    // Ends any earlier movie, thread included, so what follows can touch the decoder state without
    // the lock.
    closeVideo();
    if (!HasVideoExtension(path)) return false;
    Codec& c = *mCodec;
    if (companion) {
        // Contrast 1 and brightness 0: the companion's red becomes alpha unchanged.
        for (int i = 0; i < 256; i++)
            companion->mAlphaTable[i] = uint32_t(std::clamp(int((i - 128) * 1.0 + 128 + 0), 0, 255)) << 24;
        // From here on the companion's convertFrame writes nothing but alpha bits, which update
        // ORs into this video's pixels.
        companion->mAlphaSource = true;
        companion->mLooping = loop;
        mCompanion = companion;
    }
    mPath = path;
    int32_t size = 0;
    if (mFile.open(path, K_RES_MODE_READ) != K_RES_OK) return false;
    if (mFile.seek(K_RES_SEEK_END, 0) != K_RES_OK || mFile.tell(size) != K_RES_OK || size < 0 ||
        mFile.seek(K_RES_SEEK_SET, 0) != K_RES_OK) {
        mFile.close();
        mCompanion = nullptr;
        return false;
    }
    mFileSize = uint32_t(size);
    mFilePosition = 0;
    // A preloaded file is held in memory whole and closed at once; readData then copies from the
    // buffer, also after loops and rewinds.
    if (preload) {
        mPreload.resize(mFileSize);
        if (mFileSize > 0 && mFile.read(mPreload.data(), mFileSize) != K_RES_OK) {
            mFile.close();
            mPreload.clear();
            mCompanion = nullptr;
            return false;
        }
        mFile.close();
        mPreloaded = true;
        mPreloadPosition = 0;
    }

    ogg_sync_init(&c.sync);
    th_info_init(&c.theoraInfo);
    th_comment_init(&c.theoraComment);
    vorbis_info_init(&c.vorbisInfo);
    vorbis_comment_init(&c.vorbisComment);
    // Set after all five initialisations, because releaseEverything clears these records exactly
    // when it is true.
    c.started = true;
    c.soundGiven = sound != nullptr;
    mStartTime = mLastRead = -1;
    if (!readHeaders() || !setUpDecoders()) {
        releaseEverything();
        return false;
    }
    if (!c.theoraHeaders && !c.vorbisHeaders) {
        // Nothing to play: the movie is over before it began.
        releaseEverything();
        // Set after the release, which clears the flag. The call succeeds although the video is
        // not open.
        mFinished = true;
        return true;
    }
    mLooping = loop;
    // Kept when the soundtrack is really used; closeVideo then stops and frees this sound.
    mSound = c.vorbisHeaders ? sound : nullptr;
    if (c.theoraHeaders) {
        mWidth = int(c.theoraInfo.pic_width);
        mHeight = int(c.theoraInfo.pic_height);
        // The product is formed in 64 bits, so large sides cannot overflow it before the
        // comparison.
        if (mWidth <= 0 || mHeight <= 0 || mWidth > kMaxSide || mHeight > kMaxSide ||
            int64_t(mWidth) * mHeight > kMaxPixels) {
            EngineLog("KVideo: %s: frame size %dx%d is not supported, ERROR", mPath.c_str(), mWidth, mHeight);
            releaseEverything();
            return false;
        }
        // Giving a slot storage also puts it into service: resetSlots queues just the slots whose
        // vectors are not empty.
        for (FrameSlot& f : mFrames) f.pixels.assign(size_t(mWidth) * size_t(mHeight), 0);
        mPicture = createGraphic();
        if (mPicture) mPicture->setFiltering(true);
    }
    if (c.vorbisHeaders) {
        const int channels = c.vorbisInfo.channels;
        long size = 16384;
        // Samples of all channels for four frames of video: 44100 Hz stereo at 25 frames a second
        // gives 44100 * 2 * 4 / 25 = 14112. The division relies on setUpDecoders leaving mFps
        // above zero.
        if (c.theoraHeaders) size = long(double(c.vorbisInfo.rate) * channels * 4 / mFps);
        size = std::clamp(size, 512L, 1L << 20);
        // Rounded down to whole sample frames, so no slot ends between channels: 16384 with 6
        // channels becomes 16380.
        mAudioBufferSize = int32_t(size - size % channels);
        for (AudioSlot& a : mAudio) a.samples.assign(size_t(mAudioBufferSize), 0);
    }
    // Needs the slots allocated above, and fills the free queues before the thread looks for work.
    resetSlots();
    // With both streams present the video time waits for the soundtrack; with one alone there is
    // nothing to wait for.
    mUseSystemClock = !(c.theoraHeaders && c.vorbisHeaders);
    mClockOffset = 0.0;
    mCurrentTime = videoTimeLocked();
    mFrameNumber = 0;
    // pumpDecoder does nothing until this is set, so it comes before the thread starts and after
    // everything the thread uses.
    mOpen = true;
    if (!gThreadless) {
        mThread = new KSysThread(&KVideo::decodeThread, this, 0);
        mThread->setPriority(-1);
    }
    // The slot size counts 16-bit samples, hence the doubling to bytes: 14112 samples are 28224
    // bytes.
    if (mSound)
        mSound->loadCallbackStream(c.vorbisInfo.channels, 16, int(c.vorbisInfo.rate), nullptr, &KVideo::readAudio, this,
                                   mAudioBufferSize * 2);
    return true;
}

bool KVideo::readHeaders()
{
    Codec& c = *mCodec;
    ogg_page page;
    ogg_packet packet;
    // Beginning-of-stream pages: the first Theora stream and (with a sound) the first Vorbis stream.
    bool searching = true;
    // Ogg puts the first page of every stream ahead of all other pages. The first page without
    // that mark ends the search, but it is queued, since it may already carry further headers.
    while (searching && readData() > 0) {
        while (ogg_sync_pageout(&c.sync, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                queuePage(&page);
                searching = false;
                break;
            }
            // Each first page gets a trial stream of its own, whose first packet is offered to
            // Theora and then to Vorbis. Once a stream of a kind is claimed, later ones of that
            // kind are passed over.
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page));
            ogg_stream_pagein(&test, &page);
            const bool got = ogg_stream_packetout(&test, &packet) == 1;
            if (got && !c.theoraHeaders && th_decode_headerin(&c.theoraInfo, &c.theoraComment, &c.setup, &packet) > 0) {
                // The copy takes over the trial stream's buffers, so the trial must not be cleared
                // on this path; just unclaimed ones are.
                std::memcpy(&c.theoraStream, &test, sizeof(test));
                c.theoraHeaders = 1;
            } else if (got && c.soundGiven && !c.vorbisHeaders &&
                       vorbis_synthesis_headerin(&c.vorbisInfo, &c.vorbisComment, &packet) >= 0) {
                std::memcpy(&c.vorbisStream, &test, sizeof(test));
                c.vorbisHeaders = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }
    // The remaining header packets of the streams found.
    while ((c.theoraHeaders && c.theoraHeaders < 3) || (c.vorbisHeaders && c.vorbisHeaders < 3)) {
        int got;
        // Packetout gives 0 when the stream needs another page, which ends this loop, and a
        // negative value for a gap in the data, which counts as corrupt headers.
        while (c.theoraHeaders && c.theoraHeaders < 3 && (got = ogg_stream_packetout(&c.theoraStream, &packet))) {
            // A result of 0 means that a frame packet came before the three headers were complete,
            // and fails like an error.
            if (got < 0 || th_decode_headerin(&c.theoraInfo, &c.theoraComment, &c.setup, &packet) <= 0) {
                EngineLog("KVideo: %s: error parsing Theora stream headers; corrupt stream?", mPath.c_str());
                return false;
            }
            c.theoraHeaders++;
        }
        while (c.vorbisHeaders && c.vorbisHeaders < 3 && (got = ogg_stream_packetout(&c.vorbisStream, &packet))) {
            if (got < 0 || vorbis_synthesis_headerin(&c.vorbisInfo, &c.vorbisComment, &packet) != 0) {
                EngineLog("KVideo: %s: error parsing Vorbis stream headers; corrupt stream?", mPath.c_str());
                return false;
            }
            c.vorbisHeaders++;
        }
        // Leaves before fetching more, so pages behind the headers stay in the sync buffer for the
        // first decodeStep.
        if (!((c.theoraHeaders && c.theoraHeaders < 3) || (c.vorbisHeaders && c.vorbisHeaders < 3))) break;
        // Buffered pages are used up before another block of the file is read. If the file ends
        // while headers are still due, opening fails.
        if (ogg_sync_pageout(&c.sync, &page) > 0) {
            queuePage(&page);
        } else if (readData() == 0) {
            EngineLog("KVideo: %s: end of file while searching for codec headers, ERROR", mPath.c_str());
            return false;
        }
    }
    return true;
}

bool KVideo::setUpDecoders()
{
    Codec& c = *mCodec;
    if (c.theoraHeaders) {
        // The setup stays: loops and rewinds make a fresh decoder from it.
        c.theora = th_decode_alloc(&c.theoraInfo, c.setup);
        if (!c.theora) {
            EngineLog("KVideo: %s: error parsing Theora stream headers; corrupt stream?", mPath.c_str());
            return false;
        }
        const th_info& ti = c.theoraInfo;
        if (ti.pixel_fmt != TH_PF_420 && ti.pixel_fmt != TH_PF_422 && ti.pixel_fmt != TH_PF_444)
            EngineLog("KVideo: %s: chroma sampling unknown, WARNING", mPath.c_str());
        if (ti.pic_width != ti.frame_width || ti.pic_height != ti.frame_height)
            EngineLog("KVideo: %s: frame content is %dx%d with offset (%d,%d).", mPath.c_str(), int(ti.pic_width),
                      int(ti.pic_height), int(ti.pic_x), int(ti.pic_y));
        if (ti.colorspace > 2)
            EngineLog("KVideo: %s: encoder specified unknown colorspace (%d), WARNING", mPath.c_str(),
                      int(ti.colorspace));
        // A zero denominator, or a rate that is not above zero, falls back to 25. Later divisions
        // by mFps depend on this.
        mFps = ti.fps_denominator ? double(ti.fps_numerator) / double(ti.fps_denominator) : 0.0;
        if (!(mFps > 0.0)) mFps = 25.0;
        th_decode_ctl(c.theora, TH_DECCTL_GET_PPLEVEL_MAX, &mPpMax, sizeof(mPpMax));
        // Starts at the best post-processing; decodeVideo lowers it a level at a time when frames
        // come late. The level is kept in a member so that restartData can give it to a fresh
        // decoder.
        mPpLevel = mPpMax;
        th_decode_ctl(c.theora, TH_DECCTL_SET_PPLEVEL, &mPpLevel, sizeof(mPpLevel));
    } else {
        EngineLog("KVideo: %s: no video stream found, WARNING", mPath.c_str());
    }
    if (c.vorbisHeaders) {
        // Buffer sizing and sample counting divide by the channel count, and the soundtrack's time
        // by the rate, so both must be at least 1.
        if (c.vorbisInfo.channels < 1 || c.vorbisInfo.rate < 1 ||
            vorbis_synthesis_init(&c.vorbisDsp, &c.vorbisInfo) != 0) {
            EngineLog("KVideo: %s: error parsing Vorbis stream headers; corrupt stream?", mPath.c_str());
            return false;
        }
        vorbis_block_init(&c.vorbisDsp, &c.vorbisBlock);
        c.vorbisDecoding = true;
    }
    return true;
}

// Undoes opening from whatever stage it reached, guided by the Codec's flags and counts. No thread
// may be running and no sound may be reading: it frees the slots and decoders without taking the
// lock.
void KVideo::releaseEverything()
{
    Codec& c = *mCodec;
    if (c.theora) th_decode_free(c.theora);
    if (c.setup) th_setup_free(c.setup);
    if (c.vorbisDecoding) {
        // The block refers to the DSP state, so it is cleared first.
        vorbis_block_clear(&c.vorbisBlock);
        vorbis_dsp_clear(&c.vorbisDsp);
    }
    if (c.theoraHeaders) ogg_stream_clear(&c.theoraStream);
    if (c.vorbisHeaders) ogg_stream_clear(&c.vorbisStream);
    if (c.started) {
        th_comment_clear(&c.theoraComment);
        th_info_clear(&c.theoraInfo);
        vorbis_comment_clear(&c.vorbisComment);
        vorbis_info_clear(&c.vorbisInfo);
        ogg_sync_clear(&c.sync);
    }
    // A fresh record has all flags down, so calling this again releases nothing twice.
    mCodec.reset(new Codec());
    delete mPicture;
    mPicture = nullptr;
    for (FrameSlot& f : mFrames) f = FrameSlot();
    for (AudioSlot& a : mAudio) a = AudioSlot();
    mFreeFrames.clear();
    mReadyFrames.clear();
    mFreeAudio.clear();
    mReadyAudio.clear();
    mFile.close();
    mPreload.clear();
    mPreload.shrink_to_fit();
    mPreloaded = false;
    mCompanion = nullptr;
    mOpen = false;
    mLooping = mVideoEnded = mAudioEnded = mDataEnded = mFinished = mFrameReady = false;
    mSoundtrackStarted = false;
    mLength = 0.0;
    mWidth = mHeight = 0;
}

void KVideo::closeVideo()
{
    // The order matters: the thread is joined first, then the sound lets go of readAudio, and just
    // then are the slots and decoders both were using released. mQuit is lowered again so that the
    // next opening's thread can run.
    if (mThread) {
        mQuit = true;
        delete mThread;  // joins
        mThread = nullptr;
        mQuit = false;
    }
    if (mSound) {
        // The sound's stream reads from this video: it must not be played from it any more.
        mSound->stopStream();
        mSound->freeSound();
        mSound = nullptr;
    }
    releaseEverything();
}

// ---------------------------------------------------------------------------------------------------
// Reading

int32_t KVideo::readData()
{
    Codec& c = *mCodec;
    // The block is read straight into the sync state's own buffer; ogg_sync_wrote below then tells
    // how much of it is valid. The result is 0 at the end of the data.
    char* buffer = ogg_sync_buffer(&c.sync, kBlockSize);
    int32_t count = 0;
    if (mPreloaded) {
        count = int32_t(std::min<size_t>(kBlockSize, mPreload.size() - mPreloadPosition));
        if (count > 0) std::memcpy(buffer, mPreload.data() + mPreloadPosition, size_t(count));
        mPreloadPosition += size_t(count);
    } else {
        // The last block of the file is usually partial: read exactly what is left.
        count = int32_t(std::min<uint32_t>(kBlockSize, mFileSize - mFilePosition));
        // A failed read counts as the end of the data.
        if (count > 0 && mFile.read(buffer, uint32_t(count)) != K_RES_OK) count = 0;
        mFilePosition += uint32_t(count);
    }
    ogg_sync_wrote(&c.sync, count);
    return count;
}

// Offers the page to both streams. Ogg refuses a page whose serial number is not the stream's, so
// it lands where it belongs, and the stream that took it is no longer out of packets.
void KVideo::queuePage(void* pagePointer)
{
    Codec& c = *mCodec;
    ogg_page* page = static_cast<ogg_page*>(pagePointer);
    if (c.theoraHeaders && ogg_stream_pagein(&c.theoraStream, page) == 0) mVideoEnded = false;
    if (c.vorbisHeaders && ogg_stream_pagein(&c.vorbisStream, page) == 0) mAudioEnded = false;
}

// Takes no lock itself: decodeStep calls it with the lock held, pumpDecoder without.
void KVideo::restartData()
{
    Codec& c = *mCodec;
    if (mPreloaded) {
        mPreloadPosition = 0;
    } else {
        mFile.seek(K_RES_SEEK_SET, 0);
        mFilePosition = 0;
    }
    if (c.theora) {
        // A fresh decoder numbers the frames of the new pass from the first one again.
        th_decode_free(c.theora);
        c.theora = th_decode_alloc(&c.theoraInfo, c.setup);
        if (c.theora) th_decode_ctl(c.theora, TH_DECCTL_SET_PPLEVEL, &mPpLevel, sizeof(mPpLevel));
    }
    // Drops half-read pages and packets of the old pass, which would otherwise run into the first
    // ones of the new pass.
    ogg_sync_reset(&c.sync);
    if (c.theoraHeaders) ogg_stream_reset(&c.theoraStream);
    if (c.vorbisHeaders) ogg_stream_reset(&c.vorbisStream);
    if (c.vorbisDecoding) vorbis_synthesis_restart(&c.vorbisDsp);
    mSamplePosition = 0;
    mVideoEnded = false;
    mAudioEnded = false;
}

// ---------------------------------------------------------------------------------------------------
// Decoding thread

void KVideo::decodeThread(void* user, int32_t)
{
    // The pause keeps the loop from spinning while no slot is free.
    KVideo* video = static_cast<KVideo*>(user);
    while (!video->mQuit) {
        video->pumpDecoder();
        KSysThread::sleep(1);
    }
}

// One turn of decoding: takes at most one free slot of each kind, carries out a pending rewind,
// then fills the slots without holding the lock for the whole step.
void KVideo::pumpDecoder()
{
    Codec& c = *mCodec;
    mLock.acquire();
    if (!mOpen) {
        mLock.release();
        return;
    }
    const bool restart = c.restartPending;
    c.restartPending = false;
    int frameSlot = -1, audioSlot = -1;
    if (c.theoraHeaders && !mFreeFrames.empty()) {
        frameSlot = mFreeFrames.front();
        mFreeFrames.pop_front();
    }
    if (c.vorbisHeaders && !mFreeAudio.empty()) {
        audioSlot = mFreeAudio.front();
        mFreeAudio.pop_front();
    }
    // Noted under the same lock that took the slots from the queues, so a rewind in the meantime
    // knows not to queue them again.
    c.threadFrameSlot = frameSlot;
    c.threadAudioSlot = audioSlot;
    mLock.release();
    if (restart) restartData();
    if (frameSlot >= 0 || audioSlot >= 0) decodeStep(frameSlot, audioSlot);
}

int KVideo::readyFrameCount()
{
    mLock.acquire();
    const int count = int(mReadyFrames.size());
    mLock.release();
    return count;
}

void KVideo::decodeStep(int frameSlot, int audioSlot)
{
    Codec& c = *mCodec;
    mLock.acquire();
    // decodeAudio and decodeVideo compare this serial with the current one before they hand over a
    // slot; a difference means that a rewind came in between and the content is stale.
    const int serial = mRewindSerial;
    mStepSerial = serial;
    mLock.release();
    // A kind without a slot counts as done from the start, so -1 is never used as an index.
    bool frameDone = frameSlot < 0;
    bool audioDone = audioSlot < 0;
    int32_t audioFilled = 0;
    int restarts = 0;
    bool rewound = false;
    while (!(frameDone && audioDone)) {
        if (!audioDone) audioDone = decodeAudio(mAudio[audioSlot], audioFilled);
        if (!frameDone) frameDone = decodeVideo(frameSlot);
        mLock.acquire();
        rewound = serial != mRewindSerial;
        mLock.release();
        if (rewound || (frameDone && audioDone)) break;
        // Pages already in the sync buffer come first; a block of the file only when none is left.
        ogg_page page;
        bool pages = false;
        while (ogg_sync_pageout(&c.sync, &page) > 0) {
            queuePage(&page);
            pages = true;
        }
        if (pages) continue;
        if (readData() == 0) {
            // A stream that got no slot this time was not asked for packets and may still hold
            // some. Its flag is then still false, and restarting the data now would lose them.
            const bool videoOver = !c.theoraHeaders || mVideoEnded;
            const bool audioOver = !c.vorbisHeaders || mAudioEnded;
            if (!videoOver || !audioOver) break;  // the other stream waits for its slot to be taken; try again later
            mLock.acquire();
            // One restart per step: a file that yields nothing even from its beginning ends here
            // instead of looping for good.
            if (mLooping && restarts == 0) {
                restarts++;
                restartData();
                // Slots filled from now on carry the new generation, by which update recognises
                // the next pass.
                mDecodeGeneration++;
                mSoundtrackBytes = 0;
                mLock.release();
                continue;
            }
            // The end of the data (or a looping file that holds no frame at all).
            mDataEnded = true;
            if (c.vorbisHeaders) mUseSystemClock = true;  // no soundtrack left to follow
            mLock.release();
            break;
        }
    }
    mLock.acquire();
    // A partly filled slot is handed over too, so the tail of the soundtrack is heard. It goes
    // back empty when nothing was decoded or a rewind made it stale.
    if (audioSlot >= 0 && !audioDone) finishAudioSlot(audioSlot, audioFilled, audioFilled > 0 && !rewound);
    if (frameSlot >= 0 && !frameDone) mFreeFrames.push_back(frameSlot);
    c.threadFrameSlot = -1;
    c.threadAudioSlot = -1;
    mLock.release();
}

// The caller holds the lock. The fill is counted in samples and the slot in bytes: 7056 samples
// become a length of 14112.
void KVideo::finishAudioSlot(int slotIndex, int32_t filled, bool keep)
{
    if (!keep) {
        mFreeAudio.push_back(slotIndex);
        return;
    }
    AudioSlot& slot = mAudio[slotIndex];
    slot.length = filled * 2;
    slot.unread = slot.length;
    slot.generation = mDecodeGeneration;
    mReadyAudio.push_back(slotIndex);
    mSoundtrackBytes += slot.length;
}

// Returns true once the slot is full and has left this step, false when packets run out. In that
// case the samples stay in the slot, and the next call goes on at filled, which counts samples of
// all channels.
bool KVideo::decodeAudio(AudioSlot& slot, int32_t& filled)
{
    Codec& c = *mCodec;
    const int slotIndex = int(&slot - mAudio);
    const int channels = c.vorbisInfo.channels;
    while (true) {
        float** pcm = nullptr;
        const int available = vorbis_synthesis_pcmout(&c.vorbisDsp, &pcm);
        if (available > 0) {
            // Room in sample frames: with 14112 places, 14000 filled and 2 channels, 56 are left.
            // Samples that do not fit stay in the decoder for the next slot.
            const int room = (mAudioBufferSize - filled) / channels;
            const int count = std::min(available, room);
            if (filled == 0) slot.startSample = mSamplePosition;
            int16_t* out = slot.samples.data() + filled;
            for (int i = 0; i < count; i++) {
                for (int ch = 0; ch < channels; ch++) {
                    // Loud passages can exceed 1.0: 1.2 gives 39320, which the clamp stores as
                    // 32767 instead of letting it wrap to a negative sample.
                    const int v = int(pcm[ch][i] * 32767.0f + 0.5f);
                    *out++ = int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
                }
            }
            vorbis_synthesis_read(&c.vorbisDsp, count);
            // The granule position belongs to the end of all decoded samples, so the ones not
            // taken yet are subtracted: 5000 with 1024 available and 56 taken gives 4032. While it
            // is unknown (-1), the samples are just counted on.
            if (c.vorbisDsp.granulepos < 0)
                mSamplePosition += count;
            else
                mSamplePosition = c.vorbisDsp.granulepos - (available - count);
            filled += count * channels;
            if (filled + channels > mAudioBufferSize) {
                mLock.acquire();
                finishAudioSlot(slotIndex, filled, mStepSerial == mRewindSerial);
                mLock.release();
                filled = 0;
                return true;
            }
            continue;
        }
        ogg_packet packet;
        if (ogg_stream_packetout(&c.vorbisStream, &packet) > 0) {
            // The stream's header packets, met again after a restart, are refused here and so
            // skipped.
            if (vorbis_synthesis(&c.vorbisBlock, &packet) == 0) vorbis_synthesis_blockin(&c.vorbisDsp, &c.vorbisBlock);
            continue;
        }
        // Means that no packet is queued at the moment; queuePage lowers it again. Together with
        // the end of the file it means the stream is over.
        mAudioEnded = true;
        return false;
    }
}

// Returns true once the slot has been given away, as a ready frame or back to the free queue.
// False means that packets ran out, or there is no decoder, and the slot is still the caller's.
bool KVideo::decodeVideo(int frameSlot)
{
    Codec& c = *mCodec;
    while (true) {
        ogg_packet packet;
        if (!c.theora || ogg_stream_packetout(&c.theoraStream, &packet) <= 0) {
            mVideoEnded = true;
            return false;
        }
        // After a loop the stream starts over with its header packets: they carry no frame.
        if (packet.bytes > 0 && (packet.packet[0] & 0x80)) continue;
        if (mPpChange) {
            mPpLevel += mPpChange;
            mPpChange = 0;
            th_decode_ctl(c.theora, TH_DECCTL_SET_PPLEVEL, &mPpLevel, sizeof(mPpLevel));
        }
        // Ogg gives a position just to the last packet completed on a page. Passing it on keeps
        // the decoder's frame numbering in step with the file.
        if (packet.granulepos >= 0)
            th_decode_ctl(c.theora, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
        ogg_int64_t granule = -1;
        // A damaged packet is skipped and the same slot waits for the next one.
        if (th_decode_packetin(c.theora, &packet, &granule) < 0) continue;
        const double t = th_granule_time(c.theora, granule);
        mFramesDecoded++;
        mLock.acquire();
        // Grows to the end time of the last frame during the first pass; clockLocked and update
        // use it as the length of a loop.
        if (t > mLength) mLength = t;
        // The time compared is when the frame's display ends: at 25 frames a second, a frame due
        // from 0.40 to 0.44 s is late after 0.44. A frame of the next pass is exempt, as its small
        // time would look late against the old pass's clock.
        const bool due = t >= mCurrentTime || mDecodeGeneration != mDisplayGeneration;
        const int generation = mDecodeGeneration;
        mLock.release();
        if (!due) {
            // Already late: dropped unconverted, and the decoder is asked for less work.
            mFramesDropped++;
            if (mPpLevel > 0) mPpChange = -1;
            continue;
        }
        // Converted without the lock, since a slot in neither queue belongs to this thread.
        FrameSlot& f = mFrames[frameSlot];
        if (!convertFrame(f)) continue;
        mLock.acquire();
        if (mStepSerial == mRewindSerial) {
            // Stores the start of the display instead of its end: 0.44 - 0.04 = 0.40.
            f.time = t - 1.0 / mFps;
            f.generation = generation;
            f.frame = th_granule_frame(c.theora, granule);
            mReadyFrames.push_back(frameSlot);
        } else {
            mFreeFrames.push_back(frameSlot);  // rewound meanwhile: this frame belongs to the old pass
        }
        mLock.release();
        return true;
    }
}

// The planes belong to the decoder and change with later packets, so the picture is copied out at
// once. False leaves the slot unused.
bool KVideo::convertFrame(FrameSlot& slot)
{
    Codec& c = *mCodec;
    th_ycbcr_buffer image;
    if (th_decode_ycbcr_out(c.theora, image) != 0) return false;
    const th_info& ti = c.theoraInfo;
    // Chroma planes are subsampled by the stream's own format: 4:2:0 in both directions, 4:2:2
    // across only, 4:4:4 not at all.
    const int xShift = ti.pixel_fmt == TH_PF_444 ? 0 : 1;
    // An unknown format is treated like 4:2:0.
    const int yShift = (ti.pixel_fmt == TH_PF_422 || ti.pixel_fmt == TH_PF_444) ? 0 : 1;
    const int left = int(ti.pic_x), top = int(ti.pic_y);
    // Red goes into the lowest byte and alpha into the highest. With a companion the alpha bits
    // stay 0, because update fills them by OR.
    const uint32_t alpha = mCompanion ? 0u : 0xFF000000u;
    uint32_t* out = slot.pixels.data();
    for (int y = 0; y < mHeight; y++) {
        const int sy = top + y;
        const unsigned char* luma = image[0].data + ptrdiff_t(sy) * image[0].stride;
        // The chroma row comes from the position in the full frame, after adding the crop offset,
        // so an odd offset still picks the right sample: rows 4 and 5 both use chroma row 2 in
        // 4:2:0.
        const unsigned char* cb = image[1].data + ptrdiff_t(sy >> yShift) * image[1].stride;
        const unsigned char* cr = image[2].data + ptrdiff_t(sy >> yShift) * image[2].stride;
        for (int x = 0; x < mWidth; x++) {
            const int sx = left + x;
            // Luma runs from 16 to 235 and chroma from 16 to 240 around 128. Luma 235 with neutral
            // chroma gives 255 in each colour, luma 16 gives 0.
            const float Y = float(luma[sx] - 16) / 219.0f;
            const float U = float(cb[sx >> xShift] - 128) / 224.0f;
            const float V = float(cr[sx >> xShift] - 128) / 224.0f;
            const uint8_t r = Clamp255(255.0f * (Y + 1.4020000100135803f * V));
            if (mAlphaSource) {
                *out++ = mAlphaTable[r];
                continue;
            }
            const uint8_t g = Clamp255(255.0f * (Y - 0.3441362834574507f * U - 0.714136273324661f * V));
            const uint8_t b = Clamp255(255.0f * (Y + 1.7719999998807907f * U));
            *out++ = uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | alpha;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Soundtrack

int32_t KVideo::readAudio(void* user, void* destination, int32_t bytes)
{
    // Fills the sound's buffer from the ready slots, oldest first, crossing from one slot to the
    // next where needed. May return fewer bytes than asked for.
    KVideo* v = static_cast<KVideo*>(user);
    unsigned char* out = static_cast<unsigned char*>(destination);
    int32_t copied = 0;
    bool first = true;
    v->mLock.acquire();
    const int channels = v->mCodec->vorbisInfo.channels;
    const long rate = v->mCodec->vorbisInfo.rate;
    while (copied < bytes && !v->mReadyAudio.empty()) {
        const int index = v->mReadyAudio.front();
        AudioSlot& a = v->mAudio[index];
        const int32_t take = std::min(a.unread, bytes - copied);
        // Decided before unread is reduced: true when this call empties the slot.
        const bool leaves = a.unread <= bytes - copied;
        if (first) {
            first = false;
            // A slot of another pass than the one on display is not used for timing: its samples
            // count from that pass's start and would make the picture's time jump.
            if (a.generation == v->mDisplayGeneration && channels > 0 && rate > 0) {
                // The soundtrack's position (one buffer of latency behind) sets the video time.
                const int64_t consumed = (a.length - a.unread) / 2 / channels;
                // For stereo at 44100 Hz with 14112 samples a buffer, an untouched slot starting
                // at sample 44100 gives (44100 - 7056) / 44100 = 0.84 s. The first slot gives
                // -0.16 s, so frames wait for the sound.
                const double time = double(a.startSample + consumed - v->mAudioBufferSize / channels) / double(rate);
                v->mUseSystemClock = true;
                // Makes the video time equal to the soundtrack's at this moment; the system clock
                // carries it on smoothly until the next read.
                v->mClockOffset = time - v->clockLocked();
            }
        }
        // Copied under the lock: a rewind may not hand the slot out again meanwhile.
        std::memcpy(out + copied, reinterpret_cast<const unsigned char*>(a.samples.data()) + (a.length - a.unread),
                    size_t(take));
        a.unread -= take;
        copied += take;
        if (leaves) {
            v->mReadyAudio.pop_front();
            v->mFreeAudio.push_back(index);
        }
    }
    v->mLock.release();
    // With nothing ready the whole buffer is silence and reported as full, so a late decoder
    // causes a pause in the sound rather than an empty read.
    if (copied == 0) {
        std::memset(destination, 0, size_t(bytes));
        return bytes;
    }
    return copied;
}

// ---------------------------------------------------------------------------------------------------
// Display

void KVideo::update()
{
    if (!mOpen) return;
    Codec& c = *mCodec;
    mLock.acquire();
    mCurrentTime = videoTimeLocked();
    // Waits for two filled slots, so that a second one is at hand when the first runs out.
    if (c.vorbisHeaders && mSound && !mSoundtrackStarted && mReadyAudio.size() > 1) {
        mSoundtrackStarted = true;
        // The sound thread reads the soundtrack under the sound lock and then this video's lock,
        // so the sound is started with this lock released.
        mLock.release();
        mSound->playStream(true);
        mLock.acquire();
    }
    if (c.theoraHeaders) {
        if (!mReadyFrames.empty()) {
            const int index = mReadyFrames.front();
            FrameSlot& f = mFrames[index];
            if (f.generation != mDisplayGeneration) {
                // A new pass of a looping video: its time starts again.
                mDisplayGeneration = f.generation;
                // With a length of 10 s the start moves 10,000 ms later, so a clock at 10.02 s
                // falls to 0.02 and matches the new pass's frame times.
                mStartTime += mLength * 1000.0;
                mCurrentTime = videoTimeLocked();
            }
            if (mCurrentTime >= f.time) {
                // Out of both queues the slot is out of the decoding thread's reach, so its pixels
                // can be used after the lock is released. It is queued as free below, once the
                // picture has been made.
                mReadyFrames.pop_front();
                mFrameNumber = f.frame;
                mLock.release();
                if (mCompanion) {
                    KVideo* other = mCompanion;
                    // This video's own lock was released above, so the two locks are not held
                    // together.
                    other->mLock.acquire();
                    const double otherTime = other->videoTimeLocked();
                    // The pixels are combined one by one, which needs equal sizes.
                    if (!other->mReadyFrames.empty() && other->mWidth == mWidth && other->mHeight == mHeight) {
                        const int otherIndex = other->mReadyFrames.front();
                        FrameSlot& alpha = other->mFrames[otherIndex];
                        if (otherTime >= alpha.time) {
                            other->mReadyFrames.pop_front();
                            for (size_t i = 0; i < f.pixels.size(); i++) f.pixels[i] |= alpha.pixels[i];
                            other->mFreeFrames.push_back(otherIndex);
                        }
                    }
                    other->mLock.release();
                }
                if (mPicture)
                    mPicture->makePictureFromArray(f.pixels.data(), mWidth, mHeight, true, mCompanion != nullptr, false,
                                                   nullptr);
                mFrameReady = true;
                mLock.acquire();
                mFreeFrames.push_back(index);
            }
        } else if (mDataEnded) {
            // Reached when no frame is waiting, so the last frames are still shown after the data
            // has ended.
            mFinished = true;
        }
    } else if (mDataEnded && mReadyAudio.empty()) {
        // Without a picture the movie lasts until the sound has drained the last slot.
        mFinished = true;
    }
    mLock.release();
}

// Empties all queues and lists the slots anew. The caller holds the lock, or no thread runs yet.
void KVideo::resetSlots()
{
    const Codec& c = *mCodec;
    mFreeFrames.clear();
    mReadyFrames.clear();
    mFreeAudio.clear();
    mReadyAudio.clear();
    for (int i = 0; i < kSlots; i++) {
        mFrames[i].time = 0.0;
        mFrames[i].generation = 0;
        mFrames[i].frame = 0;
        mAudio[i].length = mAudio[i].unread = 0;
        mAudio[i].generation = 0;
        mAudio[i].startSample = 0;
        // Slots the decoding thread holds come back through it.
        if (!mFrames[i].pixels.empty() && i != c.threadFrameSlot) mFreeFrames.push_back(i);
        if (!mAudio[i].samples.empty() && i != c.threadAudioSlot) mFreeAudio.push_back(i);
    }
}

void KVideo::rewind()
{
    if (!mOpen) return;
    // Done before this video's lock is taken, as the companion takes its own.
    if (mCompanion) mCompanion->rewind();
    Codec& c = *mCodec;
    mLock.acquire();
    c.restartPending = true;  // the decoding thread restarts the data on its next turn
    // Makes the step in progress return its slots as free instead of ready.
    mRewindSerial++;
    // Both generations start equal, so the first frame after the rewind is not taken for a new
    // loop, which would shift the start time by the length.
    mDecodeGeneration = 0;
    mDisplayGeneration = 0;
    // The clock starts again when it is next read: just below for a single stream, or at a later
    // read when picture and sound are both present.
    mStartTime = -1.0;
    mLastRead = -1;
    mUseSystemClock = !(c.theoraHeaders && c.vorbisHeaders);
    mClockOffset = 0.0;
    mCurrentTime = videoTimeLocked();
    mFrameNumber = 0;
    // A movie that had ended plays again: the thread keeps running after the end of the data and
    // finds the free slots queued below.
    mDataEnded = false;
    mFinished = false;
    mSoundtrackBytes = 0;
    mSoundtrackStarted = false;
    resetSlots();
    mLock.release();
}
