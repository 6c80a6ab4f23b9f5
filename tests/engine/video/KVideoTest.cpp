// Theora playback: opening, frame timing under an injected clock, looping, stalls, colours of the
// three chroma formats, file reads in pieces, the decoding thread and a soundtrack.

#include "engine/video/KVideo.h"
#include "engine/KRenderFactory.h"
#include "engine/image/LogCapture.h"
#include "engine/sound/KSound.h"
#include "engine/video/VideoFixtures.h"
#include "fakes/render/FakeRenderBackends.h"
#include "platform/sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

using namespace videofixtures;

namespace {

const int gNoAudioDevice = (setenv("SDL_AUDIODRIVER", "dummy", 1), 0);

// A picture that keeps a copy of every frame uploaded into it.
class FramePicture : public fakes::FakeGraphic {
public:
    std::vector<uint32_t> pixels;
    int uploads = 0;
    bool alpha = false;

    bool makePictureFromArray(const uint32_t* p, int32_t w, int32_t h, bool hq, bool a, bool split,
                              const KPictureTile* tiles) override
    {
        pixels.assign(p, p + size_t(w) * size_t(h));
        uploads++;
        alpha = a;
        return FakeGraphic::makePictureFromArray(p, w, h, hq, a, split, tiles);
    }
};

class FrameBackends : public fakes::FakeRenderBackends {
public:
    KGraphic* makeGraphic(int32_t) override
    {
        auto* g = new FramePicture();
        graphics.push_back(g);
        return g;
    }
};

void WriteFile(const char* name, const Bytes& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Frame n is a flat grey of level 20 + 20 n (mod 200): the picture tells which frame is shown.
VideoSpec GreyFrames(int frames, int fps = 30)
{
    VideoSpec s;
    s.frames = frames;
    s.fps = fps;
    s.colour = [](int n, int, int) {
        const double level = (20 + (20 * n) % 200) / 255.0;
        return Rgb{level, level, level};
    };
    return s;
}

int GreyOf(const FramePicture& picture)
{
    return int(picture.pixels[picture.pixels.size() / 2] & 0xFF);
}

int FrameFromGrey(int grey)
{
    return int(std::lround((grey - 20) / 20.0));
}

class VideoTest : public testing::Test {
protected:
    void SetUp() override
    {
        (void)gNoAudioDevice;
        setRenderBackends(&backends);
        setRendererType(K_RENDERER_GL);
        KVideo::setThreadless(true);
        video.setClock([this] { return now; });
    }
    void TearDown() override
    {
        video.closeVideo();
        KVideo::setThreadless(false);
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }

    FramePicture* picture() { return static_cast<FramePicture*>(video.getKGraphic()); }

    // Moves the clock one millisecond at a time up to `until`, decoding and displaying as the game
    // would; returns the time at which each frame number was first shown.
    std::map<int64_t, int64_t> PlayUntil(int64_t until)
    {
        std::map<int64_t, int64_t> firstShown;
        for (; now <= until; now++) {
            video.pumpDecoder();
            const int uploads = picture() ? picture()->uploads : 0;
            video.update();
            if (picture() && picture()->uploads != uploads && !firstShown.count(video.getFrameNumber()))
                firstShown[video.getFrameNumber()] = now;
        }
        now = until;
        return firstShown;
    }

    FrameBackends backends;
    KVideo video;
    int64_t now = 0;
};

}  // namespace

TEST_F(VideoTest, ExtensionDecidesBeforeTheFileIsOpened)
{
    const Bytes clip = Theora(GreyFrames(3));
    WriteFile("clip.OGV", clip);
    WriteFile("clip.avi", clip);
    EXPECT_TRUE(video.openVideo("clip.OGV", false));
    EXPECT_TRUE(video.isOpen());
    EXPECT_EQ(video.getFrameWidth(), 32);
    EXPECT_FALSE(video.openVideo("clip.avi", false));
    EXPECT_FALSE(video.isOpen());
    EXPECT_FALSE(video.openVideo("missing.ogv", true));
}

TEST_F(VideoTest, FramesAreShownAtTheirTimes)
{
    WriteFile("sixty.ogv", Theora(GreyFrames(60)));
    ASSERT_TRUE(video.openVideo("sixty.ogv", true));
    const auto shown = PlayUntil(2100);
    ASSERT_EQ(shown.size(), 60u);
    for (const auto& [frame, time] : shown) {
        // Frame n ends at (n + 1) / 30 s and is shown from n / 30 s: the first whole millisecond.
        EXPECT_EQ(time, int64_t(std::ceil(frame * 1000.0 / 30.0 - 1e-9))) << frame;
    }
    EXPECT_EQ(shown.at(59), 1967);  // granule time 2.0, shown once the time reaches 2.0 - 1/30
    EXPECT_TRUE(video.isFinished());
    EXPECT_EQ(FrameFromGrey(GreyOf(*picture())), 59 % 10);
    EXPECT_EQ(video.getFramesDropped(), 0);
}

TEST_F(VideoTest, LoopingRestartsTheClockInsteadOfDroppingTheFirstFrame)
{
    WriteFile("loop.ogv", Theora(GreyFrames(5)));
    ASSERT_TRUE(video.openVideo("loop.ogv", true, nullptr, nullptr, true));
    std::vector<std::pair<int64_t, int64_t>> sequence;
    for (; now <= 400; now++) {
        video.pumpDecoder();
        const int uploads = picture() ? picture()->uploads : 0;
        video.update();
        if (picture() && picture()->uploads != uploads) sequence.push_back({now, video.getFrameNumber()});
    }
    ASSERT_GE(sequence.size(), 12u);
    const std::vector<int64_t> expectedFrames = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1};
    for (size_t i = 0; i < expectedFrames.size(); i++) {
        EXPECT_EQ(sequence[i].second, expectedFrames[i]) << i;
        EXPECT_NEAR(double(sequence[i].first), std::ceil(i * 1000.0 / 30.0 - 1e-9), 1.0) << i;
    }
    EXPECT_FALSE(video.isFinished());
    EXPECT_EQ(video.getFramesDropped(), 0);
}

TEST_F(VideoTest, AStallLongerThanTheVideoKeepsThePhase)
{
    WriteFile("phase.ogv", Theora(GreyFrames(30)));  // one second
    ASSERT_TRUE(video.openVideo("phase.ogv", true, nullptr, nullptr, true));
    PlayUntil(1500);  // the length is known once a whole pass was decoded; the second pass started at 1 s
    EXPECT_NEAR(video.getClock(), 0.5, 0.002);
    now = 1500 + 3250;  // three whole loops and a quarter
    EXPECT_NEAR(video.getClock(), 0.75, 0.002);
    PlayUntil(now + 40);                    // frames decoded before the stall are shown one per update, then time rules
    EXPECT_EQ(video.getFrameNumber(), 23);  // the last frame due at 0.79 s of the pass
}

TEST_F(VideoTest, SoundtrackOnlyFileWithoutASoundPlaysNothing)
{
    WriteFile("music.ogg", VorbisOnly(1, 22050, std::vector<int16_t>(22050, 1000)));
    LogCapture log;
    EXPECT_TRUE(video.openVideo("music.ogg", true));
    EXPECT_TRUE(log.contains("no video stream found, WARNING"));
    video.update();
    EXPECT_FALSE(video.hasFrame());
    EXPECT_TRUE(video.isFinished());
}

TEST_F(VideoTest, ChromaIsReadAtTheResolutionOfEachFormat)
{
    // Quadrants: red, green / blue, white; a picture offset inside the coded frame.
    auto quadrants = [](int, int x, int y) {
        if (y < 16) return x < 24 ? Rgb{1, 0, 0} : Rgb{0, 1, 0};
        return x < 24 ? Rgb{0, 0, 1} : Rgb{1, 1, 1};
    };
    for (th_pixel_fmt format : {TH_PF_420, TH_PF_422, TH_PF_444}) {
        SCOPED_TRACE(int(format));
        VideoSpec s;
        s.width = 48;
        s.height = 32;
        s.picX = 8;
        s.picY = 6;
        s.frames = 1;
        s.format = format;
        s.colour = quadrants;
        WriteFile("quad.ogv", Theora(s));
        ASSERT_TRUE(video.openVideo("quad.ogv", false));
        PlayUntil(10);
        ASSERT_TRUE(video.hasFrame());
        const auto& p = picture()->pixels;
        auto at = [&](int x, int y) {
            const uint32_t v = p[size_t(y * 48 + x)];
            return std::vector<int>{int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)};
        };
        auto near = [](std::vector<int> got, std::vector<int> want) {
            for (size_t i = 0; i < 3; i++)
                if (std::abs(got[i] - want[i]) > 40) return false;
            return got[3] == 255;
        };
        EXPECT_TRUE(near(at(6, 4), {255, 0, 0, 255}));
        EXPECT_TRUE(near(at(42, 4), {0, 255, 0, 255}));
        EXPECT_TRUE(near(at(6, 28), {0, 0, 255, 255}));
        EXPECT_TRUE(near(at(42, 28), {255, 255, 255, 255}));
        // Three quarters across and down: half-resolution chroma would bring the top-left's red here.
        EXPECT_TRUE(near(at(36, 24), {255, 255, 255, 255}));
        video.closeVideo();
    }
}

TEST_F(VideoTest, FileReadInPiecesKeepsItsLastPartialBlock)
{
    const Bytes clip = Theora(GreyFrames(40));
    ASSERT_NE(clip.size() % 4096, 0u);
    WriteFile("pieces.ogv", clip);
    ASSERT_TRUE(video.openVideo("pieces.ogv", false));
    const auto shown = PlayUntil(1500);
    EXPECT_EQ(shown.size(), 40u);
    EXPECT_TRUE(shown.count(39));
    EXPECT_TRUE(video.isFinished());
}

TEST_F(VideoTest, RewindPlaysFromTheStartAgain)
{
    WriteFile("again.ogv", Theora(GreyFrames(6)));
    ASSERT_TRUE(video.openVideo("again.ogv", true));
    PlayUntil(400);
    ASSERT_TRUE(video.isFinished());
    video.rewind();
    EXPECT_FALSE(video.isFinished());
    const auto shown = PlayUntil(now + 300);
    EXPECT_EQ(shown.size(), 6u);
    EXPECT_TRUE(video.isFinished());
}

TEST_F(VideoTest, BrokenFilesAreRefusedWithTheirMessages)
{
    Bytes clip = Theora(GreyFrames(3));
    {
        LogCapture log;
        Bytes headersOnly(clip.begin(), clip.begin() + 100);
        WriteFile("cut.ogv", headersOnly);
        EXPECT_FALSE(video.openVideo("cut.ogv", true));
        EXPECT_TRUE(log.contains("end of file while searching for codec headers, ERROR")) << log.text();
    }
    WriteFile("noise.ogv", Bytes(9000, 0x55));
    EXPECT_TRUE(video.openVideo("noise.ogv", false));  // no stream at all: nothing to play
    EXPECT_TRUE(video.isFinished());
}

TEST(VideoThread, PlaysToTheEndOnItsOwnThread)
{
    (void)gNoAudioDevice;
    FrameBackends backends;
    setRenderBackends(&backends);
    setRendererType(K_RENDERER_GL);
    WriteFile("threaded.ogv", Theora(GreyFrames(10)));
    {
        KVideo video;
        // The video's clock moves only while a decoded frame waits to be shown, so a decoding thread the
        // machine keeps waiting never finds its frames late (a late frame is dropped, and a busy machine
        // could drop them all). The run ends when the video does; the stall guard ends a thread that hangs.
        std::atomic<int64_t> now{0};
        video.setClock([&now] { return now.load(); });
        ASSERT_TRUE(video.openVideo("threaded.ogv", false));
        while (!video.isFinished()) {
            if (video.readyFrameCount() > 0) now += 1;
            video.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(video.getFramesDropped(), 0);
        EXPECT_TRUE(video.hasFrame());
        video.rewind();
        video.update();
        // Closing with the thread running joins it.
    }
    setRenderBackends(nullptr);
    setRendererType(K_RENDERER_NONE);
}

TEST_F(VideoTest, SoundtrackPlaysThroughASoundAndDrivesTheTime)
{
    VideoSpec s = GreyFrames(30);
    s.channels = 1;
    s.rate = 22050;
    for (int i = 0; i < 22050; i++) s.audio.push_back(int16_t(8000 * std::sin(i * 0.05)));
    WriteFile("talk.ogv", Theora(s));
    KSound sound;
    KSound::setManualRefill(true);
    KSound::device()->setClock([] { return int64_t(0); });
    ASSERT_TRUE(video.openVideo("talk.ogv", true, nullptr, &sound, false));
    EXPECT_EQ(video.getVideoTime(), 0.0);  // waits for the soundtrack
    for (int i = 0; i < 200 && !sound.isPlaying(); i++) {
        video.pumpDecoder();
        video.update();
    }
    ASSERT_TRUE(sound.isPlaying());
    bool shown = false;
    for (int i = 0; i < 3000 && !video.isFinished(); i++) {
        now++;
        std::vector<int16_t> out(64);
        KSound::device()->mix(out.data(), 32);
        KSound::refillStreams();
        video.pumpDecoder();
        video.update();
        shown |= video.hasFrame();
    }
    EXPECT_TRUE(shown);
    video.closeVideo();
    EXPECT_FALSE(sound.isPlaying());
    KSound::setManualRefill(false);
}
