/*
 * Plays generated Theora clips through a movie with no decoder thread and a clock the fixture
 * holds, so the result depends only on how far a test steps the time. A clip is written to a file
 * and opened, then each step pumps the decoder and updates the movie before picture, frame number
 * and finished state are checked.
 */
#include <gtest/gtest.h>

#include "engine/video/KVideo.h"
#include "engine/video/VideoFixtures.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyMovie.h"
#include "framework/widgets/WidgetsTestSupport.h"

using Sexy::Graphics;
using Sexy::SexyMovie;

namespace {

class SexyMovieTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        widgets_test::FakeRenderTest::SetUp();
        // The setting belongs to the video class and not to one movie, so it is switched on before
        // the test body makes one and off again in TearDown, for the tests that follow.
        KVideo::setThreadless(true);
    }
    void TearDown() override
    {
        KVideo::setThreadless(false);
        widgets_test::FakeRenderTest::TearDown();
    }

    // Runs the movie's clock in 1 ms steps up to `until`, decoding and updating as the game would.
    void PlayUntil(SexyMovie& movie, int64_t until)
    {
        // The clock carries on between calls: after a call up to 50 it stands at 51. Decoding
        // comes first so that the update can use what this step decoded.
        for (; mNow <= until; mNow++) {
            movie.GetVideo()->pumpDecoder();
            movie.Update();
        }
    }

    int64_t mNow = 0;
};

void WriteMovie(const std::string& path, int frames)
{
    videofixtures::VideoSpec spec;
    spec.frames = frames;
    const videofixtures::Bytes bytes = videofixtures::Theora(spec);
    // Built from a range because the clip is binary; a plain C string would end at the first zero
    // byte.
    widgets_test::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

TEST_F(SexyMovieTest, DrawsNothingBeforeItsFirstFrameAndKeepsOneCel)
{
    SexyMovie movie;
    movie.SetRows(4);
    movie.SetColumns(3);
    // A movie is always one cel, so the rows and columns set above are ignored.
    EXPECT_EQ(movie.GetRows(), 1);
    EXPECT_EQ(movie.GetColumns(), 1);
    EXPECT_EQ(movie.GetPixels(), nullptr);
    Graphics g;
    g.DrawImage(&movie, 0, 0);  // no file: nothing, no failure
    EXPECT_EQ(movie.GetPicture(), nullptr);
    EXPECT_FALSE(movie.OpenFile(std::string("movies/missing.ogv"), false));
    // A failed open does not count as finished, so waiting for the end needs the result of
    // OpenFile as well.
    EXPECT_FALSE(movie.IsFinished());
}

TEST_F(SexyMovieTest, PlaysToTheEndAndRestarts)
{
    WriteMovie("movies/short.ogv", 6);  // 30 frames a second: 200 ms
    SexyMovie movie;
    movie.GetVideo()->setClock([this] { return mNow; });
    ASSERT_TRUE(movie.OpenFile(std::u16string(u"movies/short.ogv"), true));
    EXPECT_EQ(movie.GetFilePath(), u"movies/short.ogv");
    // The size is known from opening, before a frame has been decoded.
    EXPECT_EQ(movie.GetWidth(), 32);
    EXPECT_EQ(movie.GetPicture(), nullptr);  // nothing decoded yet

    PlayUntil(movie, 50);
    KGraphic* picture = movie.GetPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(movie.GetMovieWidth(), 32);
    Graphics g;
    g.DrawImage(&movie, 10, 10);
    EXPECT_EQ(static_cast<fakes::FakeGraphic*>(picture)->log.count("drawMappedQuad"), 1);

    PlayUntil(movie, 1000);
    EXPECT_TRUE(movie.IsFinished());
    const int64_t lastFrame = movie.GetVideo()->getFrameNumber();
    PlayUntil(movie, 1500);
    // Another 500 ms past the end leaves the last frame standing.
    EXPECT_EQ(movie.GetVideo()->getFrameNumber(), lastFrame);

    movie.Restart();
    EXPECT_FALSE(movie.IsFinished());
    movie.SetFinished();
    EXPECT_TRUE(movie.IsFinished());
}
