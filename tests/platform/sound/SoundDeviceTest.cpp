// The DirectSound-shaped software mixer: buffers, cursors, volume, pan, frequency, looping, lost
// buffers, and the null output's clock.

#include "platform/sound/SoundDevice.h"
#include "platform/sound/NullSoundOutput.h"
#include "platform/sound/SoundBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace plat;

namespace {

// Derives the dependent fields from the three given: 2 channels of 16 bits give a blockAlign of 4
// bytes per frame and, at 44100 Hz, 176400 bytes per second.
SoundFormat Pcm(uint16_t channels, uint16_t bits, uint32_t rate)
{
    SoundFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.bitsPerSample = bits;
    f.samplesPerSec = rate;
    f.blockAlign = uint16_t(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// A device whose clock the test moves by hand.
class MixerTest : public testing::Test {
protected:
    void SetUp() override
    {
        device = new SoundDevice(std::unique_ptr<SoundOutput>(new NullSoundOutput()));
        // The lambda reads the fixture's member at each call, so a test moves time just by
        // changing now. It captures this, so the device must not outlive the fixture.
        device->setClock([this] { return now; });
    }
    void TearDown() override
    {
        // Buffers go before the device, and the count must then be 0. A test that creates a buffer
        // without Make has to add it to this list or release it itself.
        for (SoundBuffer* b : buffers) b->release();
        EXPECT_EQ(device->bufferCount(), 0);
        device->release();
    }

    // A 16-bit buffer filled with the given interleaved samples.
    SoundBuffer* Make(const SoundFormat& format, const std::vector<int16_t>& samples)
    {
        SoundBufferDesc desc;
        desc.flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GETCURRENTPOSITION2;
        desc.bufferBytes = uint32_t(samples.size() * sizeof(int16_t));
        desc.format = &format;
        SoundBuffer* b = nullptr;
        EXPECT_EQ(device->createSoundBuffer(&desc, &b), DS_OK);
        void* p1;
        uint32_t n1;
        // With DSBLOCK_ENTIREBUFFER the size argument of 0 is ignored and n1 comes back as the
        // full length, which the copy below relies on. A lock from offset 0 cannot wrap, so no
        // second region is asked for.
        EXPECT_EQ(b->lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        std::memcpy(p1, samples.data(), n1);
        b->unlock(p1, n1, nullptr, 0);
        buffers.push_back(b);
        return b;
    }

    // The output is interleaved stereo: frame i has its left sample at 2 * i and its right at 2 *
    // i + 1, which is why tests of mono sounds read the even indexes. Mixing moves the cursors on,
    // so a second call continues where the first ended.
    std::vector<int16_t> Mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        device->mix(out.data(), frames);
        return out;
    }

    SoundDevice* device = nullptr;
    std::vector<SoundBuffer*> buffers;
    // In milliseconds: adding 100 moves a 44100 Hz cursor by 4410 frames.
    int64_t now = 1000;
};

}  // namespace

TEST_F(MixerTest, VolumeInHundredthsOfADecibel)
{
    // The gain is 10^(volume / 2000): -600 gives 0.5012, so 10000 becomes 5012, and -2000 gives a
    // tenth. At -10000 the sample falls below 1 and is heard as 0.
    const struct {
        int32_t volume;
        int16_t expected;
    } cases[] = {{0, 10000}, {-600, 5012}, {-2000, 1000}, {-4000, 100}, {-10000, 0}};
    SoundBuffer* b = Make(Pcm(1, 16, 44100), std::vector<int16_t>(8, 10000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(b->setVolume(c.volume), DS_OK);
        ASSERT_EQ(b->setCurrentPosition(0), DS_OK);
        ASSERT_EQ(b->play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const auto out = Mix(2);
        EXPECT_NEAR(out[0], c.expected, 1);
        EXPECT_NEAR(out[1], c.expected, 1);
    }
    EXPECT_EQ(b->setVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->setVolume(-10001), DSERR_INVALIDPARAM);
    // Starts at a value that is no legal volume, so the getter must have written it. The two
    // refused calls above leave the -10000 of the last case in place.
    int32_t volume = 1;
    b->getVolume(&volume);
    EXPECT_EQ(volume, -10000);
}

TEST_F(MixerTest, PanAttenuatesTheOtherSide)
{
    // A negative pan turns down the right side and a positive one the left, on the same scale as
    // volume: -2000 leaves the left at 10000 and the right at 1000.
    const struct {
        int32_t pan;
        int16_t left, right;
    } cases[] = {{0, 10000, 10000}, {-2000, 10000, 1000}, {2000, 1000, 10000}, {-10000, 10000, 0}, {10000, 0, 10000}};
    SoundBuffer* b = Make(Pcm(1, 16, 44100), std::vector<int16_t>(8, 10000));
    // Started once for all cases: the loop keeps running, and each new pan has to show in the very
    // next mix.
    b->play(0, 0, DSBPLAY_LOOPING);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        ASSERT_EQ(b->setPan(c.pan), DS_OK);
        const auto out = Mix(1);
        EXPECT_NEAR(out[0], c.left, 1);
        EXPECT_NEAR(out[1], c.right, 1);
    }
    EXPECT_EQ(b->setPan(10001), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, StereoEightBitAndSummingWithClipping)
{
    SoundFormat eight = Pcm(1, 8, 44100);
    SoundBufferDesc desc;
    // Two mono frames of one byte each. 8-bit PCM is unsigned with its middle at 128, so 0xC0
    // becomes (192 - 128) * 256 = 16384.
    desc.bufferBytes = 2;
    desc.format = &eight;
    SoundBuffer* b8 = nullptr;
    ASSERT_EQ(device->createSoundBuffer(&desc, &b8), DS_OK);
    buffers.push_back(b8);
    void* p;
    uint32_t n;
    b8->lock(0, 2, &p, &n, nullptr, nullptr, 0);
    static_cast<uint8_t*>(p)[0] = 0xC0;  // +64 -> 16384
    static_cast<uint8_t*>(p)[1] = 0x00;  // -128 -> -32768, heard on both sides
    b8->play(0, 0, 0);
    SoundBuffer* stereo = Make(Pcm(2, 16, 44100), {1000, -2000, -30000, 30000});
    stereo->play(0, 0, 0);
    const auto out = Mix(3);
    EXPECT_EQ(out[0], 16384 + 1000);
    EXPECT_EQ(out[1], 16384 - 2000);
    EXPECT_EQ(out[2], -32768);  // -62768 is clipped
    // Only the sum is clipped, not each voice on its own: here the two nearly cancel and -2768
    // remains.
    EXPECT_EQ(out[3], -32768 + 30000);
    EXPECT_EQ(out[4], 0);  // both ended
    uint32_t status = 1;
    stereo->getStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(MixerTest, PlayToTheEndStopsAndLoopingWrapsWithoutAGap)
{
    SoundBuffer* once = Make(Pcm(1, 16, 44100), {1, 2, 3});
    once->play(0, 0, 0);
    auto out = Mix(5);
    EXPECT_EQ((std::vector<int16_t>{out[0], out[2], out[4], out[6], out[8]}), (std::vector<int16_t>{1, 2, 3, 0, 0}));
    // Both start at 99 so that the zeros must come from the getters. A sound that has played out
    // rewinds to 0 instead of resting at its end, byte 6.
    uint32_t play = 99, status = 99;
    once->getCurrentPosition(&play, nullptr);
    once->getStatus(&status);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(status, 0u);

    once->stop();
    SoundBuffer* loop = Make(Pcm(1, 16, 44100), {1, 2, 3});
    loop->play(0, 0, DSBPLAY_LOOPING);
    out = Mix(7);
    EXPECT_EQ((std::vector<int16_t>{out[0], out[2], out[4], out[6], out[8], out[10], out[12]}),
              (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));
    loop->getStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

TEST_F(MixerTest, FrequencyChangesThePace)
{
    // The source advances by rate / 44100 frames per output frame: 0.5 here, and 2 after the
    // change to 88200, where frames 0 and 2 are heard before the end is passed.
    SoundBuffer* b = Make(Pcm(1, 16, 22050), {0, 1000, 2000, 3000});
    b->play(0, 0, 0);
    auto out = Mix(6);
    // Half the mixer's rate: every source frame lasts two output frames, halfway values between.
    EXPECT_EQ((std::vector<int16_t>{out[0], out[2], out[4], out[6], out[8], out[10]}),
              (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500}));
    ASSERT_EQ(b->setFrequency(88200), DS_OK);
    // The six output frames above used up three of the four source frames, so without this rewind
    // the next mix would not begin at frame 0.
    b->setCurrentPosition(0);
    b->play(0, 0, 0);
    out = Mix(3);
    EXPECT_EQ((std::vector<int16_t>{out[0], out[2], out[4]}), (std::vector<int16_t>{0, 2000, 0}));
    uint32_t frequency = 0;
    // DSBFREQUENCY_ORIGINAL stands for the rate in the buffer's format, 22050, not for the mixer's
    // rate.
    b->setFrequency(DSBFREQUENCY_ORIGINAL);
    b->getFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
    EXPECT_EQ(b->setFrequency(50), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, NullOutputCursorFollowsTheClock)
{
    SoundBuffer* b = Make(Pcm(2, 16, 44100), std::vector<int16_t>(44100 * 2, 0));  // one second
    b->play(0, 0, DSBPLAY_LOOPING);
    uint32_t play = 0;
    // Mix is not called in this test: with the null output the cursor comes from elapsed time. 100
    // ms are 4410 frames of 4 bytes, so byte 17640.
    now += 100;
    b->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4410u * 4);
    now += 1000;  // a whole loop later the cursor is at the same place
    b->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4410u * 4);
    // Stopping freezes the cursor, so the 500 ms that follow do not count.
    b->stop();
    now += 500;
    b->getCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4410u * 4);
    b->play(0, 0, 0);
    now += 5000;  // not looping: played to the end
    uint32_t status = 9;
    b->getStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(MixerTest, LockWrapsAroundTheEnd)
{
    SoundBuffer* b = Make(Pcm(1, 16, 44100), std::vector<int16_t>(8, 0));
    void *p1, *p2;
    uint32_t n1, n2;
    // The buffer has 16 bytes, so 8 bytes from offset 12 split into 4 up to the end and 4 from the
    // start. The second region begins at byte 0, hence the distance of 12 between the pointers.
    ASSERT_EQ(b->lock(12, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 12);
    // An offset equal to the size is already outside, even though a lock may run past the end by
    // wrapping. The cursor obeys the same limit below.
    EXPECT_EQ(b->lock(16, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->lock(0, 17, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->setCurrentPosition(16), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, DuplicatesShareDataButNotCursors)
{
    SoundBuffer* b = Make(Pcm(1, 16, 44100), {100, 200, 300, 400});
    // Set before duplicating, because the copy takes over the volume of that moment. Later changes
    // stay separate.
    b->setVolume(-2000);
    SoundBuffer* copy = nullptr;
    ASSERT_EQ(device->duplicateSoundBuffer(b, &copy), DS_OK);
    buffers.push_back(copy);
    int32_t volume = 0;
    copy->getVolume(&volume);
    EXPECT_EQ(volume, -2000);
    copy->setVolume(0);
    // Positions are in bytes: 4 is the third 16-bit sample, 300. The copy plays at full volume and
    // the source at a tenth, giving 300 + 10 and then 400 + 20.
    copy->setCurrentPosition(4);
    copy->play(0, 0, 0);
    b->play(0, 0, 0);
    const auto out = Mix(2);
    EXPECT_EQ(out[0], 300 + 10);
    EXPECT_EQ(out[2], 400 + 20);
}

TEST_F(MixerTest, LostBuffersRefuseUntilRestored)
{
    SoundBuffer* b = Make(Pcm(1, 16, 44100), {5, 5, 5, 5});
    b->play(0, 0, DSBPLAY_LOOPING);
    device->loseAllBuffers();
    uint32_t status = 0;
    b->getStatus(&status);
    // The playing and looping bits must be gone too, not merely joined by the lost bit.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(b->play(0, 0, 0), DSERR_BUFFERLOST);
    void* p;
    uint32_t n;
    EXPECT_EQ(b->lock(0, 2, &p, &n, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    SoundBuffer* copy = nullptr;
    EXPECT_EQ(device->duplicateSoundBuffer(b, &copy), DSERR_BUFFERLOST);
    EXPECT_EQ(Mix(1)[0], 0);
    ASSERT_EQ(b->restore(), DS_OK);
    EXPECT_EQ(b->play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Mix(1)[0], 0);  // restored contents are silence
}

TEST_F(MixerTest, PrimaryBufferAndBadDescriptions)
{
    SoundBufferDesc primaryDesc;
    primaryDesc.flags = DSBCAPS_PRIMARYBUFFER;
    SoundBuffer* primary = nullptr;
    ASSERT_EQ(device->createSoundBuffer(&primaryDesc, &primary), DS_OK);
    SoundFormat cd = Pcm(2, 16, 44100);
    EXPECT_EQ(primary->setFormat(&cd), DS_OK);
    EXPECT_EQ(primary->play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Released here because it never enters the fixture's list.
    primary->release();

    SoundFormat bad = Pcm(2, 24, 44100);
    SoundBufferDesc desc;
    // A whole number of 6-byte frames, so the 24-bit depth alone is the reason for the refusal.
    desc.bufferBytes = 600;
    desc.format = &bad;
    // A non-null start value shows that a failed creation resets the pointer. It must never be
    // dereferenced.
    SoundBuffer* b = reinterpret_cast<SoundBuffer*>(1);
    EXPECT_EQ(device->createSoundBuffer(&desc, &b), DSERR_BADFORMAT);
    EXPECT_EQ(b, nullptr);
    SoundFormat good = Pcm(2, 16, 44100);
    desc.format = &good;
    // Half of a 4-byte frame: the format is now accepted, but the size is too small.
    desc.bufferBytes = 2;
    EXPECT_EQ(device->createSoundBuffer(&desc, &b), DSERR_INVALIDPARAM);
}

TEST(SoundDeviceCreate, DummyDriverGivesTheNullOutput)
{
    // SDL reads this variable to choose its audio driver. It has to be set before create, and it
    // stays set for the rest of the process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundDevice* device = nullptr;
    ASSERT_EQ(SoundDevice::create(&device), DS_OK);
    EXPECT_TRUE(device->isNullOutput());
    device->release();
}
