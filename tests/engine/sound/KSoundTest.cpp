// Samples, streams, volumes, suspension and lost buffers, played through the mixer's null output.
// The tests move the play cursors themselves (by mixing frames) and run the sound thread's rounds
// by hand, so every step is deterministic.

#include "engine/sound/KSound.h"
#include "engine/image/LogCapture.h"
#include "engine/sound/KWavParser.h"
#include "engine/sound/SoundFixtures.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace soundfixtures;

namespace {

// No test may reach a real sound device.
const int gNoAudioDevice = (setenv("SDL_AUDIODRIVER", "dummy", 1), 0);

// The fixture brings the sound module up with one sound of its own, fixes the device clock and
// leaves the refill rounds to the test. A test then moves playback on with Mix and lets the
// streams react with KSound::refillStreams, in that order, because a stream deals with a passed
// half or an ended source in a refill round.
class SoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        (void)gNoAudioDevice;
        keeper.reset(new KSound());  // brings the module up
        // Ends the set-up here if there is no device, before the calls below go through the
        // pointer.
        ASSERT_NE(KSound::device(), nullptr);
        ASSERT_TRUE(KSound::device()->isNullOutput());
        KSound::device()->setClock([] { return int64_t(0); });  // cursors move only when we mix
        KSound::setManualRefill(true);
        KSound::setGlobalVolumes(100, 100);
    }
    // Suspension and global volumes are static state of KSound and outlive a test, so they are put
    // back first, while the keeper still holds the module up.
    void TearDown() override
    {
        KSound::resumeAll();
        KSound::setGlobalVolumes(100, 100);
        keeper.reset();
    }

    // Frames are stereo, so the output takes two samples a frame. It is thrown away: the call is
    // made to move the play cursors, and one frame moves a 44100 Hz stream by one sample.
    static void Mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        KSound::device()->mix(out.data(), frames);
    }

    static int32_t VolumeOf(plat::SoundBuffer* b)
    {
        // Starts at 1, which no expected volume equals, so a getVolume that wrote nothing could
        // not pass for a right answer.
        int32_t v = 1;
        b->getVolume(&v);
        return v;
    }

    // Asks the buffer itself and not KSound::isPlaying, so a test can tell which instance of a
    // sample is running.
    static bool Sounding(plat::SoundBuffer* b)
    {
        uint32_t status = 0;
        b->getStatus(&status);
        return (status & plat::DSBSTATUS_PLAYING) != 0;
    }

    // The 16-bit samples of the whole stream buffer.
    static std::vector<int16_t> Contents(KSound& sound)
    {
        plat::SoundBuffer* b = sound.getBuffer(0);
        void* p = nullptr;
        uint32_t n = 0;
        // DSBLOCK_ENTIREBUFFER makes the lock ignore the zero offset and size and give the buffer
        // in one piece, so no second pointer is needed. The length comes back in bytes, hence n /
        // 2 samples.
        b->lock(0, 0, &p, &n, nullptr, nullptr, plat::DSBLOCK_ENTIREBUFFER);
        std::vector<int16_t> out(static_cast<int16_t*>(p), static_cast<int16_t*>(p) + n / 2);
        b->unlock(p, n, nullptr, 0);
        return out;
    }

    // Keeps a sound alive through the test, since the device can be released once none is left;
    // the shutdown tests drop it on purpose.
    std::unique_ptr<KSound> keeper;
};

// A PCM source of 16-bit mono samples counting 0, 1, 2, ... up to its length.
struct Ramp {
    // Counted in samples, while Read is asked for bytes.
    int length;
    int next = 0;
    // Lets a looping test prove that the stream went back to the start of its source.
    int rewinds = 0;

    static void Rewind(void* user)
    {
        auto* r = static_cast<Ramp*>(user);
        r->next = 0;
        r->rewinds++;
    }
    // Writes what the source still has and returns that amount in bytes. Asked for 4096 bytes with
    // 904 samples left, it writes 904 samples and returns 1808; after that it returns 0.
    static int32_t Read(void* user, void* destination, int32_t bytes)
    {
        auto* r = static_cast<Ramp*>(user);
        int16_t* out = static_cast<int16_t*>(destination);
        int written = 0;
        while (written < bytes / 2 && r->next < r->length) out[written++] = int16_t(r->next++);
        return written * 2;
    }
};

}  // namespace

TEST_F(SoundTest, VolumeAndPanTables)
{
    // Percentages outside the table are clamped: 150 gives the entry of 99 and -5 that of 0. The
    // loudest setting is therefore -12 hundredths of a decibel, not 0.
    const struct {
        int percent;
        int32_t hundredths;
    } volumes[] = {{0, -10000}, {1, -5523}, {10, -2761}, {50, -831}, {90, -126}, {99, -12}, {150, -12}, {-5, -10000}};
    for (const auto& v : volumes) EXPECT_EQ(KSound::volumeTableEntry(v.percent), v.hundredths) << v.percent;
    EXPECT_EQ(KSound::panTableEntry(0), 0);
    EXPECT_EQ(KSound::panTableEntry(-50), -1505);
    EXPECT_EQ(KSound::panTableEntry(50), 1505);
    EXPECT_EQ(KSound::panTableEntry(-100), -10000);
    EXPECT_EQ(KSound::panTableEntry(100), 10000);
}

TEST_F(SoundTest, TypeFromPath)
{
    // The last extension decides, whatever the case of its letters, so "x.ogg.wav" is type 0.
    // Another extension or none gives -1.
    const struct {
        const char* path;
        int type;
    } cases[] = {{"a.wav", 0}, {"A.WAV", 0}, {"res/x.Ogg", 1}, {"b.mp3", -1}, {"nodot", -1}, {"x.ogg.wav", 0}};
    for (const auto& c : cases) EXPECT_EQ(KSound::getTypeFromPath(c.path), c.type) << c.path;
}

TEST_F(SoundTest, SampleVolumeIsPercentTimesGlobal)
{
    KSound sound;
    const Bytes wav = SimpleWav(1, 22050, std::vector<int16_t>(100, 1000));
    // After the size come the type (0 for WAV, 1 for Ogg), the volume in percent, the loop flag
    // and the instance count. A successful load takes over the array from Owned, so the test does
    // not delete it.
    ASSERT_TRUE(sound.loadSampleFromMemory(Owned(wav), uint32_t(wav.size()), 0, 100, false, 1));
    sound.playSample();
    EXPECT_EQ(VolumeOf(sound.getBuffer(0)), -12);  // 100 x 100 / 100 = 100 -> entry 99
    // Volume times global over 100 picks the table entry: 50 x 50 / 100 = 25. A product of 200 is
    // held at the top entry, and -20 is as silent as 0.
    const struct {
        int volume, global;
        int32_t expected;
    } cases[] = {
        {100, 50, -831}, {50, 50, KSound::volumeTableEntry(25)}, {200, 100, -12}, {0, 100, -10000}, {-20, 100, -10000}};
    for (const auto& c : cases) {
        KSound::setGlobalVolumes(100, c.global);
        sound.setVolume(c.volume);
        EXPECT_EQ(VolumeOf(sound.getBuffer(0)), c.expected) << c.volume << "/" << c.global;
    }
}

TEST_F(SoundTest, InstancesAreClampedAndPlayedRoundRobin)
{
    const Bytes wav = SimpleWav(1, 22050, std::vector<int16_t>(4000, 1000));
    KSound many, none, three;
    // The instance count is held between 0 and 16. A request for 40 gives 16, so buffer 15 is the
    // last one; -3 gives 0, which still loads but has nothing to play.
    ASSERT_TRUE(many.loadSampleFromMemory(Owned(wav), uint32_t(wav.size()), 0, 100, false, 40));
    EXPECT_EQ(many.getInstanceCount(), 16);
    EXPECT_NE(many.getBuffer(15), nullptr);
    ASSERT_TRUE(none.loadSampleFromMemory(Owned(wav), uint32_t(wav.size()), 0, 100, false, -3));
    EXPECT_EQ(none.getInstanceCount(), 0);
    none.playSample();
    EXPECT_FALSE(none.isPlaying());

    ASSERT_TRUE(three.loadSampleFromMemory(Owned(wav), uint32_t(wav.size()), 0, 100, false, 3));
    std::vector<int> order;
    // Stopping first leaves just the newly started instance sounding, so a call adds one index to
    // the order. Without the stop, earlier instances would be recorded again, because no frames
    // are mixed here and nothing runs out.
    auto play = [&] {
        three.stopSample();
        three.playSample();
        for (int i = 0; i < 3; i++)
            if (Sounding(three.getBuffer(i))) order.push_back(i);
    };
    play();
    play();
    KSound::suspendAll();
    three.playSample();  // ignored, and the turn does not move
    KSound::resumeAll();
    play();
    play();
    // Four turns over three instances come back to 0. If the call made during suspension had used
    // up a turn, the third entry would be 0 instead of 2.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(SoundTest, WavFilesAndTheirRefusals)
{
    // Two channels of 16 bits make a frame of four bytes, so data4 below is exactly one frame.
    Bytes fmt16;
    Chunk(fmt16, "fmt ", FormatBody(1, 2, 44100, 16));
    Bytes data4;
    Chunk(data4, "data", {1, 2, 3, 4});
    Bytes oddChunk;
    // The parser has to step over the padding byte too, or it would look for the next chunk one
    // byte too early.
    Chunk(oddChunk, "LIST", {7, 7, 7});  // three bytes and a padding byte
    Bytes extensible;
    {
        Bytes f = FormatBody(0xFFFE, 1, 22050, 16);
        // The 16 common bytes are followed by the extension length 22, the valid bits, the speaker
        // mask and the sub-format: 16 + 2 + 22 = 40, which the resize fills up with zeros.
        Put16(f, 22);
        Put16(f, 16);
        Put32(f, 4);
        Put16(f, 1);  // PCM sub-format
        f.resize(40, 0);
        Chunk(extensible, "fmt ", f);
    }
    Bytes floatFmt;
    Chunk(floatFmt, "fmt ", FormatBody(3, 1, 44100, 32));
    Bytes fmt24;
    Chunk(fmt24, "fmt ", FormatBody(1, 1, 44100, 24));

    struct Case {
        const char* name;
        Bytes file;
        bool accepted;
        // Compared for accepted files; the refused ones carry 0 here.
        size_t pcmBytes;
        const char* message;
    };
    const Case cases[] = {
        {"plain", Wav(Bytes(fmt16) + data4), true, 4, nullptr},
        {"odd chunk before the format", Wav(Bytes(oddChunk) + fmt16 + data4), true, 4, nullptr},
        {"RIFF size beyond the file", Wav(Bytes(fmt16) + data4, 100000), true, 4, nullptr},
        {"data cut by the file end",
         [&] {
             // The data chunk still claims four bytes after the cut, so the parser has to go by
             // the bytes that are present.
             Bytes b = Wav(Bytes(fmt16) + data4);
             b.resize(b.size() - 2);
             return b;
         }(),
         false, 0, "Sound: WAV file has no sample data"},  // half a frame is left
        {"extensible PCM", Wav(Bytes(extensible) + data4), true, 4, nullptr},
        {"float samples", Wav(Bytes(floatFmt) + data4), false, 0, "Sound: unsupported WAV format 3"},
        {"24 bits", Wav(Bytes(fmt24) + data4), false, 0, "unsupported WAV sample format"},
        {"no data chunk", Wav(fmt16), false, 0, "Sound: WAV file has no sample data"},
        {"no format chunk", Wav(data4), false, 0, "Sound: WAV file has no format chunk"},
        {"not RIFF", Bytes(20, 'x'), false, 0, "Sound: not a RIFF/WAVE file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a message logged by an earlier one cannot satisfy this
        // one.
        LogCapture log;
        plat::SoundFormat format;
        std::vector<uint8_t> pcm;
        const bool ok = KWavParser::parse(c.file.data(), c.file.size(), format, pcm);
        EXPECT_EQ(ok, c.accepted);
        if (ok) {
            EXPECT_EQ(pcm.size(), c.pcmBytes);
        }
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << log.text();
        }
    }
}

TEST_F(SoundTest, OggSampleDecodesWholeAndBadDataStaysTheCallers)
{
    // Half a second at 22050 Hz is 11025 mono frames of two bytes, and the buffer size checked
    // below must match that exactly.
    const Bytes ogg = Vorbis(1, 22050, Tone(1, 22050, 0.5));
    KSound sound;
    ASSERT_TRUE(sound.loadSampleFromMemory(Owned(ogg), uint32_t(ogg.size()), 1, 80, false, 2));
    EXPECT_EQ(sound.getFormat().samplesPerSec, 22050u);
    EXPECT_EQ(sound.getBuffer(0)->sizeInBytes(), 11025u * 2);
    sound.playSample();
    EXPECT_TRUE(sound.isPlaying());

    Bytes broken = ogg;
    broken.resize(60);
    unsigned char* mine = Owned(broken);
    EXPECT_FALSE(sound.loadSampleFromMemory(mine, uint32_t(broken.size()), 1, 80, false, 1));
    // The object held a good sample before this call, so a failed load also drops the old sound.
    EXPECT_FALSE(sound.isLoaded());
    delete[] mine;  // still ours: a failed load never takes the data
    EXPECT_FALSE(sound.loadSample("missing.ogg", 100, false, 1));
}

TEST_F(SoundTest, LoopingStreamCrossesItsEndWithoutAGap)
{
    Ramp ramp{1000};
    KSound stream;
    // The last argument is half the buffer in bytes: 4096 bytes are 2048 samples, and the whole
    // buffer holds 4096 samples.
    stream.loadCallbackStream(1, 16, 44100, &Ramp::Rewind, &Ramp::Read, &ramp, 4096);
    ASSERT_TRUE(stream.isLoaded());
    stream.playStream(true);
    ASSERT_TRUE(stream.isPlaying());
    std::vector<int16_t> buffer = Contents(stream);
    ASSERT_EQ(buffer.size(), 4096u);
    // Starting the stream fills both halves at once, wrapping the source on the way: position 1000
    // holds 0 again and position 4095 holds 95.
    for (int k = 0; k < 4096; k++) ASSERT_EQ(buffer[size_t(k)], k % 1000) << k;
    // The cursor moves into the second half: the first is refilled, going on where it stopped.
    Mix(2100);
    KSound::refillStreams();
    buffer = Contents(stream);
    // The refill goes on with sample 4096, so the first value is 4096 % 1000 = 96.
    for (int k = 0; k < 2048; k++) ASSERT_EQ(buffer[size_t(k)], (4096 + k) % 1000) << k;
    // The 4096 + 2048 samples read by now pass the end of the source six times.
    EXPECT_GT(ramp.rewinds, 4);
}

TEST_F(SoundTest, StreamShorterThanAHalfStillPlaysAndThenStops)
{
    Ramp ramp{1000};  // 2000 bytes against halves of 4096
    KSound stream;
    stream.loadCallbackStream(1, 16, 44100, &Ramp::Rewind, &Ramp::Read, &ramp, 4096);
    stream.playStream(false);
    ASSERT_TRUE(stream.isPlaying());
    // The cursor stands at 500 here and at 1100 after the next mix, both inside the first half.
    // The end must therefore be found from the position, not from a change of halves.
    Mix(500);
    KSound::refillStreams();
    EXPECT_TRUE(stream.isPlaying());
    Mix(600);  // past the last sample
    KSound::refillStreams();
    EXPECT_FALSE(stream.isPlaying());
}

TEST_F(SoundTest, NonLoopingStreamPlaysItsLastHalfToTheEnd)
{
    Ramp ramp{5000};  // halves of 2048 samples: 0..2047, 2048..4095, then 904 more
    KSound stream;
    stream.loadCallbackStream(1, 16, 44100, &Ramp::Rewind, &Ramp::Read, &ramp, 4096);
    stream.playStream(false);
    Mix(2100);
    KSound::refillStreams();  // the source runs out while filling the first half again
    std::vector<int16_t> buffer = Contents(stream);
    // Samples 4096 to 4999 land at positions 0 to 903. What follows must be silence, or leftovers
    // of the first fill would be heard again.
    EXPECT_EQ(buffer[0], 4096);
    EXPECT_EQ(buffer[903], 4999);
    EXPECT_EQ(buffer[904], 0);
    EXPECT_TRUE(stream.isPlaying());
    // 2100 + 2000 = 4100 frames, which puts the cursor 4 samples into the last half.
    Mix(2000);  // the cursor wraps into the last half
    KSound::refillStreams();
    EXPECT_TRUE(stream.isPlaying());
    Mix(800);  // 804 of the 904 last samples played
    KSound::refillStreams();
    EXPECT_TRUE(stream.isPlaying());
    // Now 1004 samples into a half with 904 real ones, so the next round stops the stream.
    Mix(200);
    KSound::refillStreams();
    EXPECT_FALSE(stream.isPlaying());
}

TEST_F(SoundTest, OggStreamPlaysPausesAndStops)
{
    const Bytes ogg = Vorbis(2, 44100, Tone(2, 44100, 1.0));
    KSound music;
    ASSERT_TRUE(music.openStreamFromMemory(Owned(ogg), uint32_t(ogg.size())));
    ASSERT_TRUE(music.isLoaded());
    music.playStream(true);
    // Twenty steps of 4410 frames are two seconds of a one-second tone, so a stream still playing
    // afterwards has looped.
    for (int i = 0; i < 20; i++) {
        Mix(4410);
        KSound::refillStreams();
    }
    EXPECT_TRUE(music.isPlaying());
    uint32_t before = 0, after = 0;
    music.pause(true);
    music.getBuffer(0)->getCurrentPosition(&before, nullptr);
    EXPECT_FALSE(music.isPlaying());
    Mix(1000);  // paused: the cursor stays
    music.pause(false);
    music.getBuffer(0)->getCurrentPosition(&after, nullptr);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(music.isPlaying());
    music.stopStream();
    EXPECT_FALSE(music.isPlaying());
    music.freeSound();
    EXPECT_FALSE(music.isLoaded());

    KSound broken;
    const Bytes junk(5000, 'O');
    unsigned char* mine = Owned(junk);
    EXPECT_FALSE(broken.openStreamFromMemory(mine, uint32_t(junk.size())));
    delete[] mine;
}

TEST_F(SoundTest, SuspendStopsOneShotsAndResumesTheRest)
{
    // 40000 samples far outlast the 1000 frames mixed below, so a buffer found silent after
    // suspendAll was stopped and did not run out.
    const Bytes wav = SimpleWav(1, 22050, std::vector<int16_t>(40000, 1000));
    KSound shot, loop;
    ASSERT_TRUE(shot.loadSampleFromMemory(Owned(wav), uint32_t(wav.size()), 0, 100, false, 1));
    ASSERT_TRUE(loop.loadSampleFromMemory(Owned(wav), uint32_t(wav.size()), 0, 100, true, 1));
    Ramp ramp{100000};
    KSound stream;
    stream.loadCallbackStream(1, 16, 44100, &Ramp::Rewind, &Ramp::Read, &ramp, 8192);
    shot.playSample();
    loop.playSample();
    stream.playStream(true);
    Mix(1000);

    // Opened before the suspension, so it catches both the suspend and the resume message.
    LogCapture log;
    KSound::suspendAll();
    EXPECT_TRUE(KSound::isSuspended());
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_FALSE(Sounding(shot.getBuffer(0)));
    EXPECT_FALSE(Sounding(loop.getBuffer(0)));
    // Global volumes changed while suspended are kept.
    KSound::setGlobalVolumes(50, 50);
    KSound::resumeAll();
    EXPECT_TRUE(log.contains(">> suspend"));
    EXPECT_TRUE(log.contains("=== resume ==="));
    EXPECT_TRUE(stream.isPlaying());
    EXPECT_TRUE(Sounding(loop.getBuffer(0)));
    EXPECT_FALSE(Sounding(shot.getBuffer(0)));
    // 100 x 50 / 100 = 50 gives -831 for the stream and the looping sample alike, without a
    // setVolume call on either.
    EXPECT_EQ(VolumeOf(stream.getBuffer(0)), -831);
    EXPECT_EQ(VolumeOf(loop.getBuffer(0)), -831);
    uint32_t cursor = 0;
    loop.getBuffer(0)->getCurrentPosition(&cursor, nullptr);
    EXPECT_GT(cursor, 0u);  // resumed where it was, not from the start
}

TEST_F(SoundTest, LostBuffersAreRebuilt)
{
    const Bytes wav = SimpleWav(1, 22050, std::vector<int16_t>(4000, 1000));
    KSound shot;
    ASSERT_TRUE(shot.loadSampleFromMemory(Owned(wav), uint32_t(wav.size()), 0, 100, false, 2));
    Ramp ramp{100000};
    KSound stream;
    stream.loadCallbackStream(1, 16, 44100, &Ramp::Rewind, &Ramp::Read, &ramp, 8192);
    stream.playStream(true);
    // Paused before the loss, so that pause(false) is the call that meets the lost buffer and has
    // to re-create it.
    stream.pause(true);

    KSound::device()->loseAllBuffers();
    LogCapture log;
    shot.playSample();
    EXPECT_TRUE(log.contains("Sound: buffer lost, reloading sample before playing"));
    EXPECT_TRUE(shot.isPlaying());
    stream.pause(false);
    EXPECT_TRUE(log.contains("Sound: buffer lost, re-creating for stream"));
    EXPECT_TRUE(stream.isPlaying());
    // 5000 frames pass the half of 4096 samples, so the round below has the re-created buffer to
    // refill.
    Mix(5000);
    KSound::refillStreams();
    EXPECT_TRUE(stream.isPlaying());
}

TEST_F(SoundTest, SoundsMadeAndDroppedOnSeveralThreadsWhileStreamsRefill)
{
    Ramp ramp{1000000};
    KSound stream;
    stream.loadCallbackStream(1, 16, 44100, &Ramp::Rewind, &Ramp::Read, &ramp, 4096);
    stream.playStream(true);
    std::atomic<bool> stop{false};
    // One thread mixes and refills while three others create and destroy sounds and set the global
    // volumes; the test is that these calls may overlap.
    std::thread refiller([&] {
        while (!stop) {
            Mix(512);
            KSound::refillStreams();
        }
    });
    std::vector<std::thread> makers;
    for (int t = 0; t < 3; t++) {
        // The keeper and the stream stay alive, so no sound dropped here is the last one and the
        // device stays up.
        makers.emplace_back([] {
            for (int i = 0; i < 200; i++) {
                KSound s;
                KSound::setGlobalVolumes(100, 100);
            }
        });
    }
    // The makers finish before stop is set, so refilling goes on for as long as sounds are being
    // made.
    for (auto& m : makers) m.join();
    stop = true;
    refiller.join();
    EXPECT_TRUE(stream.isPlaying());
}

// A music stream runs out on the sound thread, which stops it under the sound lock, while the main thread
// asks whether it still plays without that lock, as the music manager does every update. The two share
// only a relaxed flag, which orders nothing, so that ThreadSanitizer (scripts/tsan.sh) sees the main
// thread's reading of what the sound thread wrote.
TEST_F(SoundTest, AStreamEndingOnTheSoundThreadIsSeenStoppedByTheMainThread)
{
    Ramp ramp{1000};
    KSound stream;
    stream.loadCallbackStream(1, 16, 44100, &Ramp::Rewind, &Ramp::Read, &ramp, 4096);
    stream.playStream(false);
    ASSERT_TRUE(stream.isPlaying());
    std::atomic<bool> seen{false};
    std::thread soundThread([&] {
        // Four rounds of 256 frames pass the 1000 samples. The limit on rounds, like the one on
        // polls below, turns a stream that never ends into a failure instead of a hang.
        for (int round = 0; round < 1000 && !seen.load(std::memory_order_relaxed); round++) {
            Mix(256);
            KSound::refillStreams();
        }
    });
    bool playing = true;
    for (int i = 0; i < 10000000 && playing; i++) playing = stream.isPlaying();
    seen.store(true, std::memory_order_relaxed);
    // Joined before the stream and its source go out of scope, as the thread's rounds use both.
    soundThread.join();
    EXPECT_FALSE(playing);
    EXPECT_FALSE(stream.isPaused());
}

TEST_F(SoundTest, ShutdownStopsTheThreadAndReleasesTheDeviceWhenNoSoundIsLeft)
{
    keeper.reset();
    KSound::shutdown();
    EXPECT_EQ(KSound::device(), nullptr);
    keeper.reset(new KSound());
    ASSERT_NE(KSound::device(), nullptr);
    // This is a new device, so the clock given to the old one in SetUp has to be set again.
    KSound::device()->setClock([] { return int64_t(0); });
    KSound::shutdown();  // with a sound alive: the thread stops, the device stays
    EXPECT_NE(KSound::device(), nullptr);
    KSound another;  // starts the thread again
    EXPECT_NE(KSound::device(), nullptr);
}

// Without an audio device the start-up says once that the game runs silent, and reports no sound start
// as a success after it.
TEST_F(SoundTest, WithoutAnAudioDeviceTheStartSaysOnceThatTheGameRunsSilent)
{
    keeper.reset();
    KSound::shutdown();
    ASSERT_EQ(KSound::device(), nullptr);
    // Opened after the shutdown and before the new keeper, so it holds the messages of a single
    // start-up.
    LogCapture log;
    keeper.reset(new KSound());
    ASSERT_NE(KSound::device(), nullptr);
    KSound::device()->setClock([] { return int64_t(0); });
    const std::string text = log.text();
    const size_t first = text.find("the game runs silent");
    // Must end the test on a miss: npos + 1 wraps to 0, and the search for a second message would
    // begin at the start again.
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("the game runs silent", first + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("DirectSound initialized"), std::string::npos) << text;
    EXPECT_EQ(text.find("primary buffer started"), std::string::npos) << text;
}
