/*
 * Plays samples from fully decoded buffers, and streams through one looping buffer of two halves
 * that is refilled from Ogg Vorbis data in memory or from a read callback. A module created on
 * first use holds the device, the volume and pan tables, the global volumes and two lists: the
 * playing streams, and all other sounds. A thread walks the playing list and refills the half that
 * the play cursor has left. The lists change under the sound lock, which one thread may take again
 * while holding it, so it must be recursive. Data given to a load belongs to the sound once the
 * load succeeds and stays the caller's when it fails.
 */
#include "engine/sound/KSound.h"

#include "engine/EngineLog.h"
#include "engine/KSysLock.h"
#include "engine/KSysThread.h"
#include "engine/resource/KResource.h"
#include "engine/sound/KWavParser.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

using namespace plat;

struct KSound::Decoder {
    OggVorbis_File file;
    // Number of the logical bitstream that gave the last block. It is -1 until the first block,
    // which readSource then accepts without comparing formats.
    int bitstream = -1;
};

namespace {

// setBufferPan and setBufferVolume need the two control flags. With global focus DirectSound keeps
// a buffer audible when another window is active, and the position flag asks for the accurate play
// cursor that refillStream depends on.
constexpr uint32_t kBufferFlags =
    DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
// A buffer with any of these status bits set counts as sounding in isPlaying and pauseNow.
constexpr uint32_t kSoundingStatus = 0x1D;
// Marks a slot without a saved position. On resume a sample's slot with this mark is skipped, and
// a stream with it starts from 0.
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
// Decoded samples larger than this are refused: a small file must not grow into gigabytes of PCM.
constexpr size_t kMaxSampleBytes = 64u << 20;

}  // namespace

// The process-wide part of the sound module.
struct KSoundModule {
    SoundDevice* device = nullptr;
    SoundBuffer* primary = nullptr;
    bool initialised = false;
    // While this is set, pausing, stopping and playing samples return at once, and new volumes are
    // only stored.
    bool suspended = false;
    // Read by the sound thread without the sound lock, hence atomic, as is manual.
    std::atomic<bool> quit{false};
    std::atomic<bool> manual{false};
    // Never destroyed: the sound thread and late destructors may still take it at process exit.
    KSysLock* lock = new KSysLock();
    KSysThread* thread = nullptr;
    // Indexed by percentages 0 to 99; volumeTableEntry maps 100 to the last entry.
    int32_t volumeTable[100] = {};
    int32_t panTable[201] = {};
    int streamGlobal = 100;
    int sampleGlobal = 100;
    // Streams that were started and not yet stopped, paused ones included. Only these are
    // refilled.
    KList<KSound> playing;
    // Every other sound. Samples stay here even while they can be heard.
    KList<KSound> idle;
    // Keeps start-up and shutdown of the module from overlapping; it is always taken before the
    // sound lock.
    std::mutex initLock;

    KSoundModule() { buildTables(); }
    // The thread must not outlive the module's lists.
    ~KSoundModule() { stopThread(); }

    void buildTables()
    {
        // Percentages follow a curve of 0.92 per step, pans one of 0.954999; both truncated
        // toward zero, in hundredths of a decibel.
        volumeTable[0] = DSBVOLUME_MIN;
        for (int i = 1; i < 100; i++) {
            // For 50 percent this is -100 * 8.31, stored as -831, about 8.3 decibels down. At 99
            // percent it is -12.
            const int32_t v = int32_t(-100.0 * std::log(i / 100.0) / std::log(0.92));
            volumeTable[i] = v < DSBVOLUME_MIN ? DSBVOLUME_MIN : v;
        }
        panTable[100] = 0;
        for (int p = 1; p < 100; p++) {
            // p is the distance from the centre. For p = 50 left is -1505, which goes to entry 50,
            // and 1505 goes to entry 150. At p = 99 the curve gives -10001, which is held at
            // DSBPAN_LEFT.
            const int32_t left = int32_t(-100.0 * std::log((100 - p) / 100.0) / std::log(0.954999));
            panTable[100 - p] = left < DSBPAN_LEFT ? DSBPAN_LEFT : left;
            panTable[100 + p] = -left > DSBPAN_RIGHT ? DSBPAN_RIGHT : -left;
        }
        panTable[0] = DSBPAN_LEFT;
        panTable[200] = DSBPAN_RIGHT;
    }

    void startThread()
    {
        // Cleared before the thread exists, because streamThread tests it first and would end at
        // once.
        quit = false;
        thread = new KSysThread(&KSound::streamThread, nullptr, 0);
        thread->setPriority(1);
    }

    void stopThread()
    {
        // Makes a second call harmless: shutdown may already have stopped the thread when the
        // module's destructor runs.
        if (!thread) return;
        // Set before the join, which waits for a loop that ends only on this flag.
        quit = true;
        delete thread;  // joins
        thread = nullptr;
        quit = false;
    }
};

namespace {

KSoundModule& Module()
{
    // Built on the first call; the language guarantees that threads arriving together wait for one
    // construction.
    static KSoundModule module;
    return module;
}

// Takes the sound lock for a scope.
class SoundLock {
public:
    SoundLock() { Module().lock->acquire(); }
    ~SoundLock() { Module().lock->release(); }
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Module

void KSound::initModule()
{
    KSoundModule& m = Module();
    std::lock_guard<std::mutex> guard(m.initLock);
    if (m.initialised) {
        // shutdown stops the thread even when living sounds keep the module open, so the next
        // sound created starts it again.
        if (!m.thread) m.startThread();
        return;
    }
    int32_t r = SoundDevice::create(&m.device);
    if (r != DS_OK) {
        EngineLog("Sound: DirectSoundCreate returned 0x%X, ERROR", unsigned(r));
        // Without a device the module still counts as initialised. Sample loads then fail at once
        // and createSecondaryBuffer refuses.
        m.device = nullptr;
    } else {
        // Without an output the mixer still runs (sounds play and end in time) but nothing is heard: the
        // log says that once, and no line after it reports a sound start as a success.
        const bool silent = m.device->isNullOutput();
        EngineLog(silent ? "Sound: no audio device, the game runs silent" : "Sound: DirectSound initialized");
        SoundBufferDesc desc;
        desc.flags = DSBCAPS_PRIMARYBUFFER;
        SoundFormat cd;
        cd.formatTag = WAVE_FORMAT_PCM;
        cd.channels = 2;
        cd.samplesPerSec = 44100;
        // 44100 frames of 4 bytes each, two channels of 16 bits, make 176400 bytes per second.
        cd.avgBytesPerSec = 176400;
        cd.blockAlign = 4;
        cd.bitsPerSample = 16;
        cd.extraSize = 18;
        // The chain ends at the first step that fails. The failure is logged and initialisation
        // goes on, so the device stays usable for secondary buffers.
        if ((r = m.device->setCooperativeLevel(nullptr, DSSCL_PRIORITY)) != DS_OK)
            EngineLog("Sound: SetCooperativeLevel returned 0x%X, ERROR", unsigned(r));
        else if ((r = m.device->createSoundBuffer(&desc, &m.primary)) != DS_OK)
            EngineLog("Sound: CreateSoundBuffer (primary) returned 0x%X, ERROR", unsigned(r));
        else if ((r = m.primary->setFormat(&cd)) != DS_OK)
            EngineLog("Sound: SetFormat (primary) returned 0x%X, ERROR", unsigned(r));
        else if ((r = m.primary->play(0, 0, DSBPLAY_LOOPING)) != DS_OK)
            EngineLog("Sound: play (primary) returned 0x%X, ERROR", unsigned(r));
        else if (!silent)
            EngineLog("Sound: primary buffer started");
    }
    m.startThread();
    m.initialised = true;
}

void KSound::streamThread(void*, int32_t)
{
    KSoundModule& m = Module();
    while (!m.quit) {
        KSysThread::sleep(20);
        // Tested again after the sleep, so that stopThread does not have to wait for one more
        // refill pass.
        if (m.quit) break;
        // In manual mode the thread keeps running but leaves the refilling to direct calls of
        // refillStreams.
        if (!m.manual) refillStreams();
    }
}

// Holds the sound lock for the whole walk. A destructor needs the same lock to unlink its sound,
// so no sound on the list can vanish during the pass.
void KSound::refillStreams()
{
    KSoundModule& m = Module();
    SoundLock lock;
    for (KSound* s = m.playing.head; s;) {
        KSound* next = KList<KSound>::after(s);  // a refill may move s to the idle list
        s->refillStream();
        s = next;
    }
}

void KSound::setManualRefill(bool manual)
{
    Module().manual = manual;
}

void KSound::shutdown()
{
    KSoundModule& m = Module();
    // Must come before the locks are taken: a refill pass takes the sound lock itself, and joining
    // the thread while holding that lock could wait forever.
    m.stopThread();
    std::lock_guard<std::mutex> guard(m.initLock);
    SoundLock lock;
    // Living sounds may still own buffers made by the device, so it is released only when both
    // lists are empty.
    if (!m.initialised || m.playing.count != 0 || m.idle.count != 0) return;
    if (m.primary) m.primary->release();
    if (m.device) m.device->release();
    m.primary = nullptr;
    m.device = nullptr;
    m.initialised = false;
    m.suspended = false;
}

SoundDevice* KSound::device()
{
    return Module().device;
}

int32_t KSound::volumeTableEntry(int percent)
{
    // Percentages outside 0 to 99 are clamped, so 100 and above use entry 99.
    return Module().volumeTable[percent < 0 ? 0 : (percent > 99 ? 99 : percent)];
}

int32_t KSound::panTableEntry(int pan)
{
    // Pan -100 maps to entry 0, the centre to entry 100 and pan 100 to entry 200.
    return Module().panTable[(pan < -100 ? -100 : (pan > 100 ? 100 : pan)) + 100];
}

bool KSound::isSuspended()
{
    return Module().suspended;
}

// ---------------------------------------------------------------------------------------------------
// Life

KSound::KSound() : mDecoder(new Decoder())
{
    // Comes first, so that the device and the thread are ready before the sound joins a list.
    initModule();
    std::memset(&mDecoder->file, 0, sizeof(mDecoder->file));
    SoundLock lock;
    Module().idle.append(this);
}

// Takes the sound off its list under the lock before freeing anything, so that the refill thread
// can no longer reach it while its buffers and decoder go away.
KSound::~KSound()
{
    {
        SoundLock lock;
        if (mStreamPlaying) {
            // freeSound runs after the unlinking. With this flag cleared, neither it nor
            // stopStream tries to move the sound between lists again.
            mStreamPlaying = false;
            Module().playing.unlink(this);
        } else {
            Module().idle.unlink(this);
        }
    }
    freeSound();
}

// The caller holds the sound lock, and the sound must be on the list it is moved from.
void KSound::moveToList(KList<KSound>& from, KList<KSound>& to)
{
    from.unlink(this);
    to.append(this);
}

int KSound::getTypeFromPath(const char* path)
{
    if (!path) return kTypeNone;
    const char* dot = std::strrchr(path, '.');
    if (!dot) return kTypeNone;
    // Starts at the last dot and compares without regard to case: "a.b.OGG" is Ogg, while a dot in
    // a folder name, as in "a.ogg/b", matches nothing.
    std::string extension(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".wav") return kTypeWav;
    if (extension == ".ogg") return kTypeOgg;
    return kTypeNone;
}

plat::SoundBuffer* KSound::getBuffer(int slot) const
{
    return slot >= 0 && slot < kMaxInstances ? mBuffers[slot] : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Buffers and volumes

void KSound::releaseBuffer(int slot)
{
    // An empty slot is skipped and a released one becomes null, so freeSound can run this over all
    // slots, however far a load got.
    if (!mBuffers[slot]) return;
    mBuffers[slot]->stop();
    mBuffers[slot]->release();
    mBuffers[slot] = nullptr;
}

bool KSound::createSecondaryBuffer(uint32_t bytes, int slot)
{
    SoundDevice* dev = device();
    if (!dev) return false;
    // The old buffer goes first. If creating the new one fails, the slot is left null, which the
    // other methods test for.
    releaseBuffer(slot);
    SoundBufferDesc desc;
    desc.flags = kBufferFlags;
    desc.bufferBytes = bytes;
    desc.format = &mFormat;
    const int32_t r = dev->createSoundBuffer(&desc, &mBuffers[slot]);
    if (r != DS_OK) {
        EngineLog("Sound: CreateSoundBuffer (secondary) returned 0x%X, ERROR", unsigned(r));
        mBuffers[slot] = nullptr;
        return false;
    }
    void* first = nullptr;
    uint32_t firstBytes = 0;
    const int32_t locked = mBuffers[slot]->lock(0, bytes, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    if (locked != DS_OK) {
        EngineLog("Sound: Lock (create secondary) returned 0x%X, ERROR", unsigned(locked));
        // The buffer exists although it could not be cleared, so it still counts as created.
        return true;
    }
    // Silence is the middle of the range: 0x80 for unsigned 8-bit samples, 0 for signed 16-bit
    // ones.
    std::memset(first, mFormat.bitsPerSample == 8 ? 0x80 : 0, firstBytes);
    mBuffers[slot]->unlock(first, firstBytes, nullptr, 0);
    return true;
}

void KSound::createStreamBuffer()
{
    if (mScratch.empty()) mScratch.assign(size_t(mHalfSize), 0);
    // Slot 0 holds both halves one after the other; mScratch is one half long and collects the
    // data before it is copied in.
    if (!createSecondaryBuffer(uint32_t(mHalfSize) * 2, 0)) {
        mScratch.clear();
        mScratch.shrink_to_fit();
        mLoaded = false;
        return;
    }
    mLoaded = true;
    mInstances = 1;
    mStream = true;
}

void KSound::setBufferVolume(int slot)
{
    if (!mBuffers[slot]) return;
    const KSoundModule& m = Module();
    const int global = mStream ? m.streamGlobal : m.sampleGlobal;
    // A volume of 80 with a global volume of 50 gives 40 percent, which the table turns into
    // -1098.
    mBuffers[slot]->setVolume(volumeTableEntry(mVolume * global / 100));
}

void KSound::setBufferPan(int slot)
{
    if (mBuffers[slot]) mBuffers[slot]->setPan(panTableEntry(mPan));
}

void KSound::setVolume(int percent)
{
    mVolume = percent;
    // The value is kept even when no buffer is touched here; playing applies it through
    // setBufferVolume.
    if (!mLoaded || Module().suspended) return;
    for (int i = 0; i < mInstances; i++) setBufferVolume(i);
}

void KSound::setGlobalVolumes(int streamPercent, int samplePercent)
{
    KSoundModule& m = Module();
    SoundLock lock;
    m.streamGlobal = streamPercent;
    m.sampleGlobal = samplePercent;
    // While suspended the values are kept; every sound gets them when it plays or resumes.
    if (m.suspended) return;
    // Giving a sound its own volume again works out its buffer volumes with the new global
    // percentages.
    for (KSound* s = m.playing.head; s; s = KList<KSound>::after(s)) s->setVolume(s->mVolume);
    for (KSound* s = m.idle.head; s; s = KList<KSound>::after(s)) s->setVolume(s->mVolume);
}

// ---------------------------------------------------------------------------------------------------
// Ogg Vorbis from memory

size_t KSound::readOgg(void* destination, size_t itemSize, size_t count, void* source)
{
    KSound* s = static_cast<KSound*>(source);
    if (!s->mData || s->mReadPosition >= s->mDataSize) return 0;
    // The result is in bytes, which equals the item count because vorbisfile asks for items of one
    // byte.
    const size_t wanted = itemSize * count;
    const size_t left = s->mDataSize - s->mReadPosition;
    const size_t n = wanted < left ? wanted : left;
    std::memcpy(destination, s->mData + s->mReadPosition, n);
    s->mReadPosition += uint32_t(n);
    return n;
}

int KSound::seekOgg(void* source, int64_t offset, int origin)
{
    KSound* s = static_cast<KSound*>(source);
    if (!s->mData) return 0;
    int64_t position = s->mReadPosition;
    if (origin == SEEK_SET)
        position = offset;
    else if (origin == SEEK_CUR)
        position += offset;
    else if (origin == SEEK_END)
        position = s->mDataSize;
    else
        return 0;
    // The position is kept within 0 and mDataSize, so the unsigned subtraction in readOgg cannot
    // wrap.
    if (position < 0) position = 0;
    if (position > int64_t(s->mDataSize)) position = s->mDataSize;
    s->mReadPosition = uint32_t(position);
    // Success also tells vorbisfile on opening that the source can seek, which the rewinding with
    // ov_time_seek needs.
    return 0;
}

int KSound::closeOggSource(void* source)
{
    // Called by ov_clear. The bytes belong to the sound and are freed in freeSound, so only the
    // position is reset.
    static_cast<KSound*>(source)->mReadPosition = 0;
    return 0;
}

long KSound::tellOgg(void* source)
{
    return long(static_cast<KSound*>(source)->mReadPosition);
}

bool KSound::openOggFromMemory()
{
    const ov_callbacks callbacks = {&KSound::readOgg, &KSound::seekOgg, &KSound::closeOggSource, &KSound::tellOgg};
    if (ov_open_callbacks(this, &mDecoder->file, nullptr, 0, callbacks) != 0) {
        // mDecoderOpen is still false here, so closeOgg will not call ov_clear on a file that
        // never opened.
        std::memset(&mDecoder->file, 0, sizeof(mDecoder->file));
        EngineLog("Sound: cannot open Ogg Vorbis data");
        return false;
    }
    mDecoderOpen = true;
    const vorbis_info* info = ov_info(&mDecoder->file, -1);
    // Only mono and stereo at rates DirectSound accepts are taken. The decoder is already open at
    // this point, so a refusal has to close it.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < long(DSBFREQUENCY_MIN) ||
        info->rate > long(DSBFREQUENCY_MAX)) {
        EngineLog("Sound: unsupported Ogg Vorbis format (%d channels, %ld Hz)", info ? info->channels : 0,
                  info ? info->rate : 0L);
        closeOgg();
        return false;
    }
    mDecoder->bitstream = -1;
    mFormat = SoundFormat();
    mFormat.formatTag = WAVE_FORMAT_PCM;
    mFormat.channels = uint16_t(info->channels);
    mFormat.samplesPerSec = uint32_t(info->rate);
    // Matches the 2-byte signed samples that readSource asks ov_read for. A stereo frame is
    // therefore 4 bytes.
    mFormat.bitsPerSample = 16;
    mFormat.blockAlign = uint16_t(info->channels * 2);
    mFormat.avgBytesPerSec = mFormat.samplesPerSec * mFormat.blockAlign;
    mFormat.extraSize = 18;
    return true;
}

void KSound::closeOgg()
{
    // The flag makes repeated calls harmless, and several paths do close twice, for example a
    // failed decodeOgg followed by its caller.
    if (mDecoderOpen) ov_clear(&mDecoder->file);
    std::memset(&mDecoder->file, 0, sizeof(mDecoder->file));
    mDecoderOpen = false;
}

// Appends the whole decoded file to pcm in blocks of at most mHalfSize bytes, so mHalfSize must be
// set beforehand. The decoder is closed here only on failure; after success the caller closes it.
bool KSound::decodeOgg(std::vector<uint8_t>& pcm)
{
    std::vector<unsigned char> block(static_cast<size_t>(mHalfSize));
    for (;;) {
        const int32_t n = readSource(block.data(), int32_t(block.size()));
        if (n == 0) return true;
        if (n < 0) {
            closeOgg();
            return false;
        }
        // Tested before the block is added, so pcm never grows past the limit.
        if (pcm.size() + size_t(n) > kMaxSampleBytes) {
            EngineLog("Sound: decoded sample longer than %u bytes, refused", unsigned(kMaxSampleBytes));
            closeOgg();
            return false;
        }
        pcm.insert(pcm.end(), block.begin(), block.begin() + n);
    }
}

// ---------------------------------------------------------------------------------------------------
// Samples

bool KSound::loadSample(const char* path, int volume, bool looping, int16_t instances)
{
    unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!KResource::loadFile(path, data, size)) return false;
    // On success the sound keeps the file bytes, which rebuildSample needs after a lost buffer. On
    // failure they are still owned here.
    if (!loadSampleFromMemory(data, size, getTypeFromPath(path), volume, looping, instances)) {
        delete[] data;
        return false;
    }
    return true;
}

bool KSound::loadSampleFromMemory(unsigned char* data, uint32_t size, int type, int volume, bool looping,
                                  int16_t instances)
{
    // Tested before freeSound, so without a device the sound keeps what it had loaded.
    if (!device()) return false;
    // This deletes the sound's kept file data, so data must not be that same block; rebuildSample
    // detaches it first for this reason.
    freeSound();
    mLoadLooping = looping;
    // Stored before clamping, so a rebuild repeats the load with the arguments it was given.
    mLoadInstances = instances;
    mType = type;
    // Set before decoding, because the Ogg callbacks read through mData and mDataSize.
    mData = data;
    mDataSize = size;
    mReadPosition = 0;
    mHalfSize = kStreamHalfSize;

    std::vector<uint8_t> pcm;
    bool decoded = false;
    if (type == kTypeWav) {
        decoded = KWavParser::parse(data, size, mFormat, pcm);
    } else if (type == kTypeOgg) {
        decoded = openOggFromMemory() && decodeOgg(pcm);
        // The sample is fully decoded or has failed by now, so the decoder is no longer needed.
        // For a WAV file this does nothing harmful, as no decoder was opened.
        closeOgg();
        mReadPosition = 0;
    }
    // On any failure the data goes back to the caller untouched.
    auto fail = [this] {
        // freeSound deletes mData, so the pointer has to be dropped before the call.
        mData = nullptr;
        mDataSize = 0;
        freeSound();
        return false;
    };
    if (!decoded) return fail();

    // Zero instances still count as a successful load, but there is no buffer and playSample stays
    // silent.
    mInstances = instances < 0 ? 0 : (instances > kMaxInstances ? kMaxInstances : instances);
    const uint32_t bytes = uint32_t(pcm.size());
    if (mInstances > 0 && !createSecondaryBuffer(bytes, 0)) return fail();
    for (int i = 1; i < mInstances; i++) {
        if (device()->duplicateSoundBuffer(mBuffers[0], &mBuffers[i]) == DS_OK) {
            // Touching the volume makes a duplicate take its own volume (a DirectSound quirk that
            // the mixer reproduces harmlessly).
            int32_t v = 0;
            mBuffers[i]->getVolume(&v);
            mBuffers[i]->setVolume(v == 0 ? -100 : 0);
            mBuffers[i]->setVolume(v);
        } else {
            // When duplication fails, the slot gets a buffer of its own. The result shows in the
            // null test that follows.
            createSecondaryBuffer(bytes, i);
        }
        if (!mBuffers[i]) return fail();
    }
    mLoaded = true;
    for (int i = 0; i < mInstances; i++) {
        void* first = nullptr;
        uint32_t firstBytes = 0;
        const int32_t r = mBuffers[i]->lock(0, bytes, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        if (r != DS_OK) {
            EngineLog("Sound: Lock (sample) returned 0x%X, ERROR", unsigned(r));
            return fail();
        }
        std::memcpy(first, pcm.data(), firstBytes < bytes ? firstBytes : bytes);
        mBuffers[i]->unlock(first, firstBytes, nullptr, 0);
        // Sets the sound's own volume only; the global percentage is added by setBufferVolume when
        // the sample plays.
        mBuffers[i]->setVolume(volumeTableEntry(volume));
        mBuffers[i]->setPan(panTableEntry(mPan));
    }
    mVolume = volume;
    mLoopingSample = looping;
    return true;
}

bool KSound::rebuildSample()
{
    // The kept file data survives the rebuild: it is handed over, not freed.
    unsigned char* data = mData;
    const uint32_t size = mDataSize;
    mData = nullptr;
    mDataSize = 0;
    // Runs the last load again with its stored arguments. If that fails, the data comes back here
    // and has to be freed.
    if (loadSampleFromMemory(data, size, mType, mVolume, mLoadLooping, mLoadInstances)) return true;
    delete[] data;
    return false;
}

// The slot must hold a buffer, as it is used without a test. The position is an offset in bytes.
bool KSound::playBuffer(int slot, bool looping, uint32_t position)
{
    setBufferVolume(slot);
    setBufferPan(slot);
    mBuffers[slot]->setCurrentPosition(position);
    return mBuffers[slot]->play(0, 0, looping ? DSBPLAY_LOOPING : 0) == DS_OK;
}

void KSound::playSample()
{
    if (!mLoaded || mPaused || Module().suspended || mStream) return;
    // Instances take turns so that quick repeats overlap. With three instances, four calls use
    // slots 0, 1, 2 and 0, and the fourth restarts the first if it is still sounding.
    const int i = mNextIndex;
    if (i < mInstances && mBuffers[i]) {
        setBufferVolume(i);
        setBufferPan(i);
        mBuffers[i]->setCurrentPosition(0);
        int32_t r = mBuffers[i]->play(0, 0, mLoopingSample ? DSBPLAY_LOOPING : 0);
        if (r == DSERR_BUFFERLOST) {
            EngineLog("Sound: buffer lost, reloading sample before playing");
            // The rebuild replaces all buffers, so the slot is tested again and its volume, pan
            // and position are set anew.
            if (rebuildSample() && mBuffers[i]) {
                setBufferVolume(i);
                setBufferPan(i);
                mBuffers[i]->setCurrentPosition(0);
                r = mBuffers[i]->play(0, 0, mLoopingSample ? DSBPLAY_LOOPING : 0);
            }
        }
        if (r != DS_OK) EngineLog("Sound: Play returned 0x%X for sample when playing, WARNING", unsigned(r));
    }
    mNextIndex = i + 1 >= mInstances ? 0 : i + 1;
}

void KSound::stopSample()
{
    if (!mLoaded || Module().suspended) return;
    for (int i = 0; i < mInstances; i++) {
        if (mBuffers[i]) mBuffers[i]->stop();
    }
    // Without this a sample stopped while paused would be refused by playSample.
    mPaused = false;
}

bool KSound::isPlaying()
{
    if (!mLoaded || mPaused || Module().suspended) return false;
    // A stream's buffer loops even over silence, so the flag decides; it drops when refillStream
    // has drained the data and calls stopStream.
    if (mStream) return mStreamPlaying;
    for (int i = 0; i < mInstances; i++) {
        uint32_t status = 0;
        if (mBuffers[i] && mBuffers[i]->getStatus(&status) == DS_OK && (status & kSoundingStatus)) return true;
    }
    return false;
}

// Returns the sound to its unloaded state and can be called on an empty one. Loads start with it,
// and failed sample loads end with it.
void KSound::freeSound()
{
    if (mStream) {
        // Needs mLoaded, mInstances and mStream as they are, so it runs before any of the state
        // below is cleared.
        stopStream();
        if (mStreamPlaying) {
            // Suspended: stopStream waited, but a freed sound cannot stay among the playing ones.
            SoundLock lock;
            moveToList(Module().playing, Module().idle);
            mStreamPlaying = false;
        }
        if (!mRead) {
            closeOgg();
            mReadPosition = 0;
        }
        mStream = false;
    }
    closeOgg();
    // Goes over all slots rather than mInstances, which also covers a load that stopped half way.
    for (int i = 0; i < kMaxInstances; i++) releaseBuffer(i);
    mLoaded = false;
    mPaused = false;
    mScratch.clear();
    mScratch.shrink_to_fit();
    delete[] mData;
    mData = nullptr;
    mDataSize = 0;
    mReadPosition = 0;
    // readSource prefers mRead to the decoder, so a callback left behind would feed the next
    // stream loaded.
    mRewind = nullptr;
    mRead = nullptr;
    mUser = nullptr;
    mDraining = false;
}

// ---------------------------------------------------------------------------------------------------
// Streams

bool KSound::loadStream(const char* path)
{
    unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!KResource::loadFile(path, data, size)) return false;
    if (!openStreamFromMemory(data, size)) {
        // A refused stream leaves the bytes with the caller, so they are freed here; an accepted
        // one frees them in freeSound.
        delete[] data;
        return false;
    }
    return true;
}

bool KSound::openStreamFromMemory(unsigned char* data, uint32_t size)
{
    freeSound();
    mData = data;
    mDataSize = size;
    mHalfSize = kStreamHalfSize;
    mType = kTypeOgg;
    mReadPosition = 0;
    if (!openOggFromMemory()) {
        // Dropped without deleting, because returning false leaves the data with the caller.
        mData = nullptr;
        mDataSize = 0;
        return false;
    }
    createStreamBuffer();
    return true;
}

void KSound::loadCallbackStream(int channels, int bitsPerSample, int samplesPerSec, RewindCallback rewind,
                                ReadCallback read, void* user, int32_t halfSize)
{
    freeSound();
    // The previous sound is already gone at this point, even when the new stream is refused.
    if (!read || halfSize <= 0) return;
    mFormat = SoundFormat();
    mFormat.formatTag = WAVE_FORMAT_PCM;
    mFormat.channels = uint16_t(channels);
    mFormat.samplesPerSec = uint32_t(samplesPerSec);
    mFormat.bitsPerSample = uint16_t(bitsPerSample);
    // Two channels of 16 bits give 2 * 16 / 8 = 4 bytes per frame.
    mFormat.blockAlign = uint16_t(channels * bitsPerSample / 8);
    mFormat.avgBytesPerSec = mFormat.samplesPerSec * mFormat.blockAlign;
    mFormat.extraSize = 18;
    // Halves hold whole frames, so the play cursor never splits one.
    if (mFormat.blockAlign > 0) halfSize -= halfSize % mFormat.blockAlign;
    if (halfSize <= 0) return;
    mHalfSize = halfSize;
    mRewind = rewind;
    mRead = read;
    mUser = user;
    mType = kTypeOgg;
    createStreamBuffer();
}

// Gives the number of bytes delivered, 0 at the end of the source and a negative value on failure.
// Fewer bytes than asked for do not mean the end, so callers keep reading until they get 0.
int32_t KSound::readSource(unsigned char* destination, int32_t bytes)
{
    if (mRead) {
        const int32_t n = mRead(mUser, destination, bytes);
        // A callback that reports more than it was asked for is cut back, so the count in
        // fillStreamHalf cannot pass mHalfSize.
        return n > bytes ? bytes : n;
    }
    if (!mDecoderOpen) return 0;
    int bitstream = 0;
    const long n = ov_read(&mDecoder->file, reinterpret_cast<char*>(destination), bytes, 0, 2, 1, &bitstream);
    if (n > 0 && bitstream != mDecoder->bitstream) {
        // A chained file whose next part has another format cannot go on in the same buffer.
        const vorbis_info* info = ov_info(&mDecoder->file, bitstream);
        // Returning 0 makes the change of format look like the end of the source. A non-looping
        // stream then drains, and a looping one rewinds.
        if (mDecoder->bitstream >= 0 &&
            (!info || info->channels != mFormat.channels || uint32_t(info->rate) != mFormat.samplesPerSec))
            return 0;
        mDecoder->bitstream = bitstream;
    }
    return int32_t(n < 0 ? -1 : n);
}

void KSound::rewindSource()
{
    // Callback streams have no open decoder, so one without a rewind callback simply stays where
    // it is.
    if (mRewind)
        mRewind(mUser);
    else if (mDecoderOpen)
        ov_time_seek(&mDecoder->file, 0.0);
}

// Collects up to one half in mScratch and copies it into the given half of the buffer. Returns the
// bytes collected, where less than mHalfSize means the source ended, or -1 before the buffer is
// touched.
int32_t KSound::fillStreamHalf(int half)
{
    if (mScratch.empty() || !mBuffers[0]) return -1;
    int32_t collected = 0;
    while (collected < mHalfSize) {
        int32_t r = readSource(mScratch.data() + collected, mHalfSize - collected);
        // With a half of 8192 bytes and 3000 left in the source, 3000 are collected, the next read
        // gives 0, and after the rewind the missing 5192 come from the start.
        if (r <= 0 && mStreamLooping) {
            // The rest of the half continues from the start: a looping stream has no gap.
            rewindSource();
            r = readSource(mScratch.data() + collected, mHalfSize - collected);
        }
        if (r < 0) return -1;
        // Reached by a looping source only when it gives nothing even after a rewind, which keeps
        // an empty source from looping here forever.
        if (r == 0) break;
        collected += r;
    }
    void* first = nullptr;
    uint32_t firstBytes = 0;
    const int32_t r =
        mBuffers[0]->lock(uint32_t(half * mHalfSize), uint32_t(mHalfSize), &first, &firstBytes, nullptr, nullptr, 0);
    if (r != DS_OK) {
        EngineLog("Sound: Lock (stream) returned 0x%X, FAILED", unsigned(r));
        return collected;
    }
    const uint32_t copied = uint32_t(collected) < firstBytes ? uint32_t(collected) : firstBytes;
    std::memcpy(first, mScratch.data(), copied);
    // The rest of a short half becomes silence, so old data is not heard before the drain stops
    // the buffer.
    std::memset(static_cast<unsigned char*>(first) + copied, mFormat.bitsPerSample == 8 ? 0x80 : 0,
                firstBytes - copied);
    mBuffers[0]->unlock(first, firstBytes, nullptr, 0);
    return collected;
}

void KSound::beginDrain(int half, int32_t collected)
{
    mDraining = true;
    mDrainEntered = false;
    mDrainHalf = half;
    // Offset within the half where the data ends. A failed fill counts as 0, so playback stops as
    // soon as the cursor enters that half.
    mDrainOffset = collected < 0 ? 0 : collected;
}

// Does one refill step for a stream, called with the sound lock held. It either refills the half
// that the cursor has left or, once the source has ended, waits for the cursor to reach the end of
// the data.
void KSound::refillStream()
{
    if (!mBuffers[0] || mPaused) return;
    uint32_t cursor = 0;
    mBuffers[0]->getCurrentPosition(&cursor, nullptr);
    const uint32_t half = uint32_t(mHalfSize);
    const int cursorHalf = cursor >= half ? 1 : 0;
    if (mDraining) {
        // The source has ended: play up to the end of its data, keeping the other half silent.
        if (!mDrainEntered && cursorHalf == mDrainHalf) {
            mDrainEntered = true;
            void* first = nullptr;
            uint32_t firstBytes = 0;
            const uint32_t other = uint32_t(1 - mDrainHalf) * half;
            if (mBuffers[0]->lock(other, half, &first, &firstBytes, nullptr, nullptr, 0) == DS_OK) {
                std::memset(first, mFormat.bitsPerSample == 8 ? 0x80 : 0, firstBytes);
                mBuffers[0]->unlock(first, firstBytes, nullptr, 0);
            }
        }
        // With halves of 8192 bytes, drain half 1 and offset 3000, the stream stops once the
        // cursor reaches 11192, or when it is already back in half 0. That test comes first, so
        // the subtraction cannot wrap.
        if (mDrainEntered &&
            (cursorHalf != mDrainHalf || cursor - uint32_t(mDrainHalf) * half >= uint32_t(mDrainOffset)))
            stopStream();
        return;
    }
    auto filled = [this](int h, int32_t collected) {
        // A looping stream drains only on failure, because fillStreamHalf rewinds by itself at the
        // end of the source.
        if (collected < 0 || (!mStreamLooping && collected < mHalfSize)) beginDrain(h, collected);
    };
    // mNextIndex is the half to refill next. It is written only while the cursor is in the other
    // one, so sounding data is not overwritten.
    if (mNextIndex == 0 && cursor >= half) {
        filled(0, fillStreamHalf(0));
        mNextIndex = 1;
    }
    if (!mDraining && mNextIndex == 1 && cursor < half) {
        filled(1, fillStreamHalf(1));
        mNextIndex = 0;
    }
}

// Starts the drain right away for a source that ends within the first two halves. With halves of
// 8192, fills of 8192 and 500 bytes end at offset 500 of half 1.
void KSound::drainAfterFirstFill(int32_t first, int32_t second, bool looping)
{
    if (!looping && first < mHalfSize)
        beginDrain(0, first);
    else if (second < 0 || (!looping && second < mHalfSize))
        beginDrain(1, second);
}

void KSound::playStream(bool looping)
{
    KSoundModule& m = Module();
    // A paused stream goes on through pause(false) and is not restarted from here.
    if (mPaused && !m.suspended) return;
    // Also rewinds the sound's own decoder, so only callback streams need the rewind call further
    // down.
    stopStream();
    if (!mLoaded || mInstances == 0 || !mStream || !mBuffers[0]) return;
    mNextIndex = 0;
    mDraining = false;
    // A looping stream loops from its first fill, so one shorter than a half repeats seamlessly.
    mStreamLooping = looping;
    if (mRewind) mRewind(mUser);
    const int32_t first = fillStreamHalf(0);
    // The stream stays on the idle list, and the buffer is not started.
    if (first <= 0) {
        mStreamLooping = false;
        return;  // nothing to play
    }
    drainAfterFirstFill(first, fillStreamHalf(1), looping);

    setBufferVolume(0);
    mBuffers[0]->setCurrentPosition(0);
    // The buffer itself always loops over its two halves; whether the music repeats is decided by
    // mStreamLooping during the fills.
    int32_t r = mBuffers[0]->play(0, 0, DSBPLAY_LOOPING);
    if (r == DSERR_BUFFERLOST) {
        EngineLog("Sound: buffer lost, re-creating for stream");
        // The new buffer is filled from the start again and played.
        if (createSecondaryBuffer(uint32_t(mHalfSize) * 2, 0)) {
            // The first fills have already used up to two halves of the source, so it must go back
            // before the new buffer is filled.
            rewindSource();
            // The lost buffer's fills may have started a drain, which must not carry over to the
            // new one.
            mDraining = false;
            const int32_t again = fillStreamHalf(0);
            drainAfterFirstFill(again, fillStreamHalf(1), looping);
            setBufferVolume(0);
            r = mBuffers[0]->play(0, 0, DSBPLAY_LOOPING);
        }
        if (r != DS_OK) EngineLog("Sound: Play returned 0x%X for stream, WARNING", unsigned(r));
    } else if (r != DS_OK) {
        EngineLog("Sound: Play returned 0x%X for stream, WARNING", unsigned(r));
    }
    SoundLock lock;
    // From here on the sound thread finds the stream and refills it. The test keeps a stream
    // already on the playing list from being moved twice.
    if (!mStreamPlaying) moveToList(m.idle, m.playing);
    mStreamPlaying = true;
    mStreamLooping = looping;
}

void KSound::stopStream()
{
    KSoundModule& m = Module();
    // Nothing changes during a suspension; freeSound therefore takes the stream off the playing
    // list itself.
    if (m.suspended) return;
    SoundLock lock;
    if (mStreamPlaying) moveToList(m.playing, m.idle);
    if (mLoaded && mInstances > 0 && mStream) {
        if (mBuffers[0]) mBuffers[0]->stop();
        // Leaves the decoder at the beginning, ready for the next playStream.
        if (!mRead && mDecoderOpen) ov_time_seek(&mDecoder->file, 0.0);
    }
    mPaused = false;
    mStreamPlaying = false;
    mStreamLooping = false;
    mDraining = false;
    mSavedPositions[0] = kNoPosition;
}

// ---------------------------------------------------------------------------------------------------
// Pause, suspend and resume

void KSound::pause(bool paused)
{
    // Ignored while suspended, which is why suspendAll sets the flag after its pauses and
    // resumeAll clears it before resuming.
    if (!mLoaded || Module().suspended) return;
    if (paused && !mPaused)
        pauseNow();
    else if (!paused && mPaused)
        resumeNow();
}

void KSound::pauseNow()
{
    if (mStream) {
        // Keeps a refill from running between reading the cursor and setting mPaused. A paused
        // stream stays on the playing list, but refillStream skips it.
        SoundLock lock;
        if (!mStreamPlaying) return;
        mSavedPositions[0] = 0;
        if (mBuffers[0]) {
            uint32_t cursor = 0;
            mBuffers[0]->getCurrentPosition(&cursor, nullptr);
            mBuffers[0]->stop();
            mPaused = true;
            mSavedPositions[0] = cursor;
        }
        return;
    }
    if (!mLoopingSample) {
        stopSample();  // a one-shot sample is stopped, not paused
        return;
    }
    mPaused = true;
    // Only the buffers that were sounding come back on resume.
    for (int i = 0; i < mInstances; i++) {
        mSavedPositions[i] = kNoPosition;
        uint32_t status = 0;
        if (mBuffers[i] && mBuffers[i]->getStatus(&status) == DS_OK && (status & kSoundingStatus)) {
            uint32_t cursor = 0;
            mBuffers[i]->getCurrentPosition(&cursor, nullptr);
            mBuffers[i]->stop();
            mSavedPositions[i] = cursor;
        }
    }
}

void KSound::resumeNow()
{
    if (mStream) {
        SoundLock lock;
        if (!mStreamPlaying || !mBuffers[0]) return;
        setBufferVolume(0);
        setBufferPan(0);
        // The position is a byte offset into the two-half buffer, whose contents and refill state
        // were left alone by the pause.
        mBuffers[0]->setCurrentPosition(mSavedPositions[0] == kNoPosition ? 0 : mSavedPositions[0]);
        int32_t r = mBuffers[0]->play(0, 0, DSBPLAY_LOOPING);
        if (r == DSERR_BUFFERLOST) {
            EngineLog("Sound: buffer lost, re-creating for stream");
            createSecondaryBuffer(uint32_t(mHalfSize) * 2, 0);  // silent until the next refills
            mSavedPositions[0] = 0;
            if (mBuffers[0]) {
                setBufferVolume(0);
                setBufferPan(0);
                mBuffers[0]->setCurrentPosition(0);
                r = mBuffers[0]->play(0, 0, DSBPLAY_LOOPING);
            }
        }
        if (r != DS_OK) {
            EngineLog("Sound: Play returned 0x%X for stream, WARNING", unsigned(r));
            // mPaused stays set, so a later pause(false) can try again.
            return;
        }
        mPaused = false;
        mSavedPositions[0] = kNoPosition;
        return;
    }
    uint32_t saved[kMaxInstances];
    std::memcpy(saved, mSavedPositions, sizeof(saved));
    auto playSaved = [&]() -> int32_t {
        for (int i = 0; i < mInstances; i++) {
            if (!mBuffers[i] || saved[i] == kNoPosition) continue;
            setBufferVolume(i);
            setBufferPan(i);
            mBuffers[i]->setCurrentPosition(saved[i]);
            // Only looping samples are ever paused, so the loop flag is right for every slot
            // resumed here.
            const int32_t r = mBuffers[i]->play(0, 0, DSBPLAY_LOOPING);
            if (r != DS_OK) return r;
        }
        return DS_OK;
    };
    int32_t r = playSaved();
    if (r == DSERR_BUFFERLOST) {
        EngineLog("Sound: buffer lost, reloading sample before resuming");
        // The rebuild makes new buffers for all slots, so the playback starts over from the first
        // one with the copied positions.
        if (rebuildSample()) r = playSaved();
    }
    if (r != DS_OK) {
        EngineLog("Sound: Play returned 0x%X for sample when resuming, WARNING", unsigned(r));
        return;
    }
    mPaused = false;
}

void KSound::suspendAll()
{
    KSoundModule& m = Module();
    EngineLog(">> suspend");
    if (m.initialised && !m.suspended) {
        SoundLock lock;
        auto suspend = [](KSound* s) {
            s->mPausedBySuspension = false;
            s->pause(true);
            // A one-shot sample was stopped rather than paused, so it gets no mark and stays
            // silent after the resume.
            if (s->mPaused) s->mPausedBySuspension = true;
        };
        for (KSound* s = m.playing.head; s; s = KList<KSound>::after(s)) {
            // Sounds that were already paused are passed over without a mark, and so they remain
            // paused after resumeAll.
            if (!s->mPaused) suspend(s);
        }
        for (KSound* s = m.idle.head; s; s = KList<KSound>::after(s)) {
            // The idle list holds the samples, and the test picks those that can be heard now.
            if (!s->mPaused && s->isPlaying()) suspend(s);
        }
        m.suspended = true;
        EngineLog("=== suspend ===");
    }
    EngineLog("<< suspend");
}

void KSound::resumeAll()
{
    KSoundModule& m = Module();
    EngineLog(">> resume");
    if (m.initialised && m.suspended) {
        SoundLock lock;
        m.suspended = false;
        EngineLog("=== resume ===");
        for (KList<KSound>* list : {&m.playing, &m.idle}) {
            for (KSound* s = list->head; s; s = KList<KSound>::after(s)) {
                // Only sounds paused by suspendAll come back. The mark is cleared even if resuming
                // fails, so the next resumeAll does not act on it again.
                if (s->mPausedBySuspension) {
                    s->pause(false);
                    s->mPausedBySuspension = false;
                }
            }
        }
    }
    EngineLog("<< resume");
}
