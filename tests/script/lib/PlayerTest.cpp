// The sound facade: game-track cycling, menu and cave music, the automatic restart (not while sound is
// suspended), the background sound, looping sounds and their log lines, and missing sound managers.

#include "ToolsFakeHost.h"
#include "engine/EngineLog.h"
#include "script/lib/NPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace Sexy;
using namespace tptest;

namespace {

// Runs a player against a fake host that records each music and sound call as text. Tests steer
// the fake through its fields, such as "playing", "suspended" and "missing", and compare the
// recorded calls in order.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time from writing to one log.
        mLog = "player-log-" + std::to_string(getpid()) + ".txt";
        EngineLogOpen(mLog.c_str(), "player", "tests", false);
        // Only these three names have ids; others such as "SND_NONE" stand for unknown sounds.
        host.soundIds = {{"SND_FON", 3}, {"SND_RAIN", 4}, {"SND_SAW", 7}};
        // The tests below rely on these numbers: 6 tracks (0 to 5), game tracks 1 to 4, menu track
        // 0 and cave track 5.
        player.Init(6, 1, 4, 0, 5);
    }
    void TearDown() override
    {
        // The log is closed before its file is removed.
        EngineLogClose();
        std::remove(mLog.c_str());
    }
    // Reads the file afresh on each call, while the log is still open, so it gives what has been
    // written up to that moment.
    std::string Log() const
    {
        std::ifstream in(mLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Swapping with an empty list also clears the record, so each check sees only the calls made
    // since the last take.
    std::vector<std::string> TakeMusicCalls()
    {
        std::vector<std::string> calls;
        calls.swap(host.music.calls);
        return calls;
    }
    std::vector<std::string> TakeSoundCalls()
    {
        std::vector<std::string> calls;
        calls.swap(host.sounds.calls);
        return calls;
    }

    // Declared before the player, so it is built first and destroyed last: the player never
    // outlives its host.
    FakeScriptHost host;
    NPlayer player;

private:
    std::string mLog;
};

using Calls = std::vector<std::string>;

TEST_F(PlayerTest, GameTracksCycleFromTheSecond)
{
    std::vector<int> tracks;
    for (int i = 0; i < 5; i++) {
        player.PlayNextMusic();
        tracks.push_back(player.GetCurrentTrack());
    }
    // The step comes before the play, so the first game track heard is 2 and not 1; after 4 the
    // cycle goes back to 1, never to menu track 0.
    EXPECT_EQ(tracks, (std::vector<int>{2, 3, 4, 1, 2}));
    const Calls calls = TakeMusicCalls();
    // The first play has nothing to fade out and makes 1 call; the four after it make a fade and a
    // play each: 1 + 4 * 2 = 9.
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0], "PlayStream 2 0.6");
    EXPECT_EQ(calls[1], "FadeOutStream 2 0.6");
    EXPECT_EQ(calls[2], "PlayStream 3 0.6");
}

TEST_F(PlayerTest, MenuMusicIfStopped)
{
    player.PlayMenuMusic();
    player.PlayMenuMusicIfStopped();
    // One call only: the second request finds the menu track playing and leaves it alone.
    EXPECT_EQ(TakeMusicCalls(), (Calls{"PlayStream 0 0.6"}));
    player.PlayCaveMusic();
    // What counts is whether the menu track is playing. With the cave's on, the menu's is not, so
    // it starts and the cave's fades out.
    player.PlayMenuMusicIfStopped();
    EXPECT_EQ(TakeMusicCalls(),
              (Calls{"FadeOutStream 0 0.6", "PlayStream 5 0.6", "FadeOutStream 5 0.6", "PlayStream 0 0.6"}));
    EXPECT_EQ(player.GetCurrentTrack(), 0);
}

TEST_F(PlayerTest, UpdateRestartsTheChosenMusicUnlessSuspended)
{
    player.Update();  // no track: nothing
    EXPECT_TRUE(TakeMusicCalls().empty());
    player.PlayCaveMusic();
    // Throws away the calls of the start, so the next check sees only what Update does.
    TakeMusicCalls();
    player.Update();  // still playing
    EXPECT_TRUE(TakeMusicCalls().empty());
    // Stands for a stream that reached its end by itself; the player still has 5 as its current
    // track.
    host.music.playing[5] = false;
    host.suspended = true;
    player.Update();
    EXPECT_TRUE(TakeMusicCalls().empty());
    host.suspended = false;
    player.Update();
    // The restart goes the same way as a change of track, so the ended track is faded out before
    // it is played again.
    EXPECT_EQ(TakeMusicCalls(), (Calls{"FadeOutStream 5 0.6", "PlayStream 5 0.6"}));

    player.PlayNextMusic();  // game music: the next game track follows
    host.music.playing[2] = false;
    // The calls up to here are dropped. Track 2 was marked as ended, so the update below moves on
    // from 2 to 3.
    TakeMusicCalls();
    player.Update();
    EXPECT_EQ(player.GetCurrentTrack(), 3);

    // Stopping clears the chosen track to -1. Without that, the update at the end would take the
    // silence for an ended track and start it again.
    player.StopMusic();
    EXPECT_EQ(player.GetCurrentTrack(), -1);
    EXPECT_EQ(TakeMusicCalls(), (Calls{"FadeOutStream 2 0.6", "PlayStream 3 0.6", "FadeOutAllStreams -1 0.6"}));
    player.Update();
    EXPECT_TRUE(TakeMusicCalls().empty());
}

// A track whose file could not be read is asked nothing, however often its music is chosen or updated:
// the menu's and the cave's stay silent, the game's go on to the next track.
TEST_F(PlayerTest, ATrackWithoutItsFileIsAskedNothing)
{
    host.music.missing = {0, 3, 5};
    player.PlayMenuMusic();
    for (int i = 0; i < 100; i++) player.Update();
    player.PlayCaveMusic();
    for (int i = 0; i < 100; i++) player.Update();
    player.StopAllMusicNow();
    // The 200 updates and both music choices left no call at all, and stopping everything skips 0,
    // 3 and 5, which have no file.
    EXPECT_EQ(TakeMusicCalls(), (Calls{"StopStream 1 0.0", "StopStream 2 0.0", "StopStream 4 0.0"}));

    player.PlayNextMusic();
    host.music.playing[2] = false;
    player.Update();
    // The missing track 3 still becomes the current one, which lets the following update count on
    // from it to 4.
    EXPECT_EQ(player.GetCurrentTrack(), 3);
    player.Update();
    EXPECT_EQ(player.GetCurrentTrack(), 4);
    // There is no fade for track 3 between the others, since it never played.
    EXPECT_EQ(TakeMusicCalls(), (Calls{"PlayStream 2 0.6", "FadeOutStream 2 0.6", "PlayStream 4 0.6"}));
}

TEST_F(PlayerTest, StopAllMusicNowStopsEveryTrack)
{
    player.PlayMenuMusic();
    TakeMusicCalls();
    player.StopAllMusicNow();
    const Calls calls = TakeMusicCalls();
    // Each of the 6 tracks is stopped, though only the menu's was playing.
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.front(), "StopStream 0 0.0");
    EXPECT_EQ(calls.back(), "StopStream 5 0.0");
    EXPECT_EQ(player.GetCurrentTrack(), -1);
}

TEST_F(PlayerTest, BackgroundSound)
{
    player.StopFonSound();  // none: nothing
    player.SetFonSound("SND_FON");
    EXPECT_EQ(TakeSoundCalls(), (Calls{"LoopSample 3 0.8"}));
    player.SetFonSound("SND_FON");  // the same one still plays
    EXPECT_TRUE(TakeSoundCalls().empty());
    // The name alone does not decide: the player also asks whether the sample still plays.
    host.sounds.playing[3] = false;  // it stopped: the same name starts it again
    player.SetFonSound("SND_FON");
    EXPECT_EQ(TakeSoundCalls(), (Calls{"LoopSample 3 0.8"}));
    player.SetFonSound("SND_RAIN");
    // The old sound fades out before the new one starts.
    EXPECT_EQ(TakeSoundCalls(), (Calls{"FadeOutLoopingSample 3 0.8", "LoopSample 4 0.8"}));
    EXPECT_EQ(player.GetFonSoundName(), "SND_RAIN");
    // An unknown name still replaces the current one, leaving id -1 and an empty name.
    player.PlayFonSound("SND_UNKNOWN");
    EXPECT_EQ(player.GetFonSoundId(), -1);
    EXPECT_TRUE(player.GetFonSoundName().empty());
    player.StopFonSound();
    // Covers two steps: the unknown name made no call, and with id -1 there is nothing to stop.
    EXPECT_TRUE(TakeSoundCalls().empty());
}

TEST_F(PlayerTest, SoundsByName)
{
    EXPECT_EQ(player.PlaySound("SND_SAW"), 7);
    EXPECT_EQ(player.PlaySound("SND_SAW", true, 0), 7);
    EXPECT_EQ(player.PlaySound("SND_SAW", false, 3), 7);
    EXPECT_LT(player.PlaySound("SND_NONE"), 0);
    // The optional arguments show up in the record, and the unknown name added no entry.
    EXPECT_EQ(host.samples, (Calls{"7 0", "7 loop 0", "7 3"}));

    player.PlaySoundCycled("SND_SAW");
    player.PlaySoundCycled("SND_NONE");
    player.StopSoundCycled("SND_SAW");
    player.StopSoundCycledFast("SND_SAW");
    // An integer 1 and a double 1.0 both have to end up as full volume, as the last two calls in
    // the list show.
    player.PlaySoundCycled("SND_SAW", 1);    // the items' flag
    player.PlaySoundCycled("SND_SAW", 1.0);  // the level's full volume
    // The two stops differ only in the last number, 1.0 for the normal and 10.0 for the fast one.
    // "SND_NONE" made no call between them.
    EXPECT_EQ(TakeSoundCalls(), (Calls{"LoopSample 7 1.0", "FadeOutLoopingSample 7 1.0", "FadeOutLoopingSample 7 10.0",
                                       "LoopSample 7 1.0", "LoopSample 7 1.0"}));
    player.StopSoundCycled("SND_NONE");
    player.StopSoundCycledFast("SND_NONE");
    EXPECT_TRUE(TakeSoundCalls().empty()) << "unknown names do nothing";
    const std::string log = Log();
    // Unknown names are silent for the sound manager but not in the log, where the stops report
    // them with id -1.
    for (const char* line :
         {"PlaySoundCycled: SND_SAW, 7", "StopSoundCycled: SND_SAW, 7", "StopSoundCycledFast: SND_SAW, 7",
          "StopSoundCycled FAILED: SND_NONE, -1", "StopSoundCycledFast FAILED: SND_NONE, -1"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    player.StopAllSounds();
    EXPECT_EQ(TakeSoundCalls(), (Calls{"StopAllSamples"}));
    player.Mute(true);
    EXPECT_TRUE(host.IsMuted());
    player.Mute(false);
    EXPECT_FALSE(host.IsMuted());
}

TEST_F(PlayerTest, WithoutASoundDeviceOnlyTheBookkeepingHappens)
{
    host.hasSound = false;
    player.PlaySoundCycled("SND_SAW");
    player.StopSoundCycled("SND_SAW");
    player.SetFonSound("SND_FON");
    // The id is kept even with no device to play it, so code that asks for the background sound
    // gets the same answer.
    EXPECT_EQ(player.GetFonSoundId(), 3);
    player.StopFonSound();
    player.StopAllSounds();
    EXPECT_EQ(player.GetFonSoundId(), -1);
    EXPECT_TRUE(host.sounds.calls.empty());
}

TEST_F(PlayerTest, OneInstanceUntilReleased)
{
    NPlayer* first = NPlayer::Instance();
    EXPECT_EQ(NPlayer::Instance(), first);
    first->PlayMenuMusic();
    // From here on "first" points to a released object and must not be used.
    NPlayer::ReleaseInstance();
    // The state is checked, not the address, because a new object may be given the old one's
    // memory.
    EXPECT_EQ(NPlayer::Instance()->GetCurrentTrack(), -1);
    // Leaves no instance behind for tests that run later in this process.
    NPlayer::ReleaseInstance();
}

}  // namespace
