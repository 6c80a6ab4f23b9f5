// The application object over the real sound and music managers: muting, the stored and applied
// volumes, sample playback by id, and the script sound facade driving the managers through the
// application.

#include "framework/SexyAppBase.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/SoundTestSupport.h"
#include "script/lib/NPlayer.h"

#include <gtest/gtest.h>

using namespace Sexy;
using namespace soundtest;

namespace {

// An application whose managers the test makes, with three named sounds.
class SoundApp : public SexyAppBase {
public:
    // Runs before the base destructor, which therefore finds both manager pointers null.
    ~SoundApp() override { DeleteManagers(); }
    // mSounds and mSoundManager point to one object; the first keeps the test type, so that tests
    // can reach the single sounds.
    void CreateManagers()
    {
        mSounds = new TestSoundManager();
        mSoundManager = mSounds;
        mMusicManager = new MusicManager();
        HoldSoundClock();
    }
    // The sound manager is deleted once, through the base pointer, and mSounds is just cleared. A
    // second call does nothing, as the pointers are null by then.
    void DeleteManagers()
    {
        delete mSoundManager;
        delete mMusicManager;
        mSoundManager = nullptr;
        mMusicManager = nullptr;
        mSounds = nullptr;
    }
    TestSoundManager* Sounds() { return mSounds; }
    MusicManager* Music() { return mMusicManager; }
    // The ids are those LoadAll gives its samples; an unknown name gives -1.
    int GetGlobalSound(const std::string& name) override
    {
        if (name == "SND_LOOP") return 1;
        if (name == "SND_FON") return 2;
        if (name == "SND_CLICK") return 3;
        return -1;
    }

private:
    TestSoundManager* mSounds = nullptr;
};

class AppSoundTest : public testing::Test {
protected:
    // Runs while app is still alive, so the script player is released before the managers it
    // drives. The suspended flag is static and would otherwise carry over into the next test.
    void TearDown() override
    {
        NPlayer::ReleaseInstance();
        MusicSoundBase::ResumeSound();
    }

    // Needs CreateManagers first. Samples take ids 1 to 3 and streams 0 to 2, all from the same
    // two files.
    void LoadAll()
    {
        for (int id : {1, 2, 3}) ASSERT_TRUE(app.Sounds()->LoadSample(id, files.Path("beep"), 100, 2));
        for (int id : {0, 1, 2}) ASSERT_TRUE(app.Music()->LoadStream(id, files.Path("music.ogg")));
    }

    // Members are destroyed in reverse order: the application and its managers go first, then the
    // log capture, then the sound files.
    SoundFiles files;
    enginetest::LogCapture log;
    SoundApp app;
};

}  // namespace

TEST_F(AppSoundTest, WithoutManagersVolumesAreOnlyStored)
{
    // The applied volumes are static and outlive an application, so they are set to known values
    // here. The application's own calls below must leave them at 47 and 95.
    MusicSoundBase::SetGlobalMusicVolume(47, false);
    MusicSoundBase::SetGlobalSoundVolume(95, false);
    app.SetGlobalMusicVolume(30);
    // Above the valid range, yet stored as given and without a warning, since nothing is applied.
    app.SetGlobalSoundVolume(150);
    app.Mute(false);
    app.PlaySample(3, false, 0);
    EXPECT_EQ(app.GetMusicVolume(), 30);
    EXPECT_EQ(app.GetSoundVolume(), 150);
    EXPECT_TRUE(app.IsMuted());
    EXPECT_EQ(MusicSoundBase::GetAppliedMusicVolume(), 47);
    EXPECT_EQ(MusicSoundBase::GetAppliedSoundVolume(), 95);
    EXPECT_EQ(app.GetSoundManager(), nullptr);
    EXPECT_EQ(app.GetMusicManager(), nullptr);
    EXPECT_EQ(log.text().find("WARNING"), std::string::npos);
}

TEST_F(AppSoundTest, MutingSilencesLoopingSamplesAndAppliesZero)
{
    app.CreateManagers();
    LoadAll();
    EXPECT_EQ(app.GetSoundManager(), app.Sounds());
    EXPECT_EQ(app.GetMusicManager(), app.Music());
    app.SetGlobalMusicVolume(40);
    app.SetGlobalSoundVolume(70);
    app.PlaySample(1, true, 0);  // loops at once at the sample's volume
    KSound* looping = app.Sounds()->Sound(1);
    // Manual and automatic mutes are counted apart, and sound returns when neither is left. Step 3
    // takes back the automatic mute but the manual one still holds; step 4 restores 40, 70 and
    // 100. The surplus unmute in step 5 must not push a count below zero, or the mute in step 6
    // would have no effect.
    const struct {
        bool mute, automatic;
        int music, sound, loopingVolume;
    } steps[] = {
        {true, false, 0, 0, 0},      {true, true, 0, 0, 0}, {false, true, 0, 0, 0},     {false, false, 40, 70, 100},
        {false, false, 40, 70, 100}, {true, true, 0, 0, 0}, {false, true, 40, 70, 100},
    };
    for (const auto& s : steps) {
        if (s.mute)
            app.Mute(s.automatic);
        else
            app.Unmute(s.automatic);
        EXPECT_EQ(MusicSoundBase::GetAppliedMusicVolume(), s.music);
        EXPECT_EQ(MusicSoundBase::GetAppliedSoundVolume(), s.sound);
        EXPECT_EQ(looping->getVolume(), s.loopingVolume);
    }
    EXPECT_EQ(app.GetMusicVolume(), 40);
    EXPECT_EQ(app.GetSoundVolume(), 70);

    // Muted, any value applies 0 without a warning; the stored value is the one given.
    app.Mute(false);
    app.SetGlobalSoundVolume(150);
    EXPECT_EQ(app.GetSoundVolume(), 150);
    EXPECT_EQ(MusicSoundBase::GetAppliedSoundVolume(), 0);
    EXPECT_EQ(log.text().find("Invalid sound volume"), std::string::npos);
    app.SetGlobalSoundVolume(55);
    app.Unmute(false);
    EXPECT_EQ(MusicSoundBase::GetAppliedSoundVolume(), 55);
    // Not muted now, so the value is checked: -1 is refused with a warning and the applied volume
    // stays at 40.
    app.SetGlobalMusicVolume(-1);
    EXPECT_NE(log.text().find("Sexy::MusicSoundBase::SetGlobalMusicVolume: WARNING : Invalid music volume."),
              std::string::npos);
    EXPECT_EQ(MusicSoundBase::GetAppliedMusicVolume(), 40);
}

TEST_F(AppSoundTest, PlaySampleLoopsPlaysWithAnIntervalOrPlaysOnce)
{
    app.CreateManagers();
    LoadAll();
    KSound* click = app.Sounds()->Sound(3);
    app.PlaySample(3, false, 0);
    EXPECT_TRUE(TakePlay(click));
    // The interval is 2 and the sample last played in the current tick, so the request is dropped.
    app.PlaySample(3, false, 2);  // played in this very tick
    EXPECT_FALSE(TakePlay(click));
    // Three updates carry the manager past the interval, so the same request plays again.
    for (int i = 0; i < 3; i++) app.Sounds()->Update();
    app.PlaySample(3, false, 2);
    EXPECT_TRUE(TakePlay(click));
    app.PlaySample(3, true, 0);
    EXPECT_TRUE(TakePlay(click));
    app.Sounds()->Update();
    EXPECT_TRUE(TakePlay(click)) << "a looping sample plays again";
}

TEST_F(AppSoundTest, IsSoundSuspendedFollowsTheFlag)
{
    app.CreateManagers();
    EXPECT_FALSE(app.IsSoundSuspended());
    MusicSoundBase::SuspendSound();
    EXPECT_TRUE(app.IsSoundSuspended());
    MusicSoundBase::ResumeSound();
    EXPECT_FALSE(app.IsSoundSuspended());
}

// The script facade reaches the real managers through the application.
TEST_F(AppSoundTest, TheSoundFacadeDrivesTheManagers)
{
    app.CreateManagers();
    LoadAll();
    MusicManager* music = app.Music();
    TestSoundManager* sounds = app.Sounds();
    // One round is a tick of both managers followed by the player, which then sees the state they
    // have just reached.
    auto updates = [&](int n) {
        for (int i = 0; i < n; i++) {
            sounds->Update();
            music->Update();
            NPlayer::Instance()->Update();
        }
    };
    NPlayer* player = NPlayer::Instance();
    // With these arguments stream 0 is the menu music and streams 1 and 2 are the game tracks, as
    // the checks below show.
    player->Init(3, 1, 2, 0, 2);

    player->PlayMenuMusic();
    KSound* menu = music->GetSoundInstance(0);
    // The fade-in starts from silence: 0 now, above 0 after 10 rounds and 100 once it is over.
    EXPECT_EQ(menu->getVolume(), 0);
    EXPECT_TRUE(music->IsStreamPlaying(0));
    updates(10);
    EXPECT_GT(menu->getVolume(), 0);
    updates(200);  // the fade-in has ended
    EXPECT_EQ(menu->getVolume(), 100);

    player->PlayNextMusic();  // fades the menu out and the next game track in
    EXPECT_TRUE(music->IsStreamPlaying(2));
    updates(200);
    EXPECT_FALSE(menu->isPlaying());
    EXPECT_EQ(music->GetSoundInstance(2)->getVolume(), 100);
    // When the track ends, the facade plays the next one (after the last, the first game track).
    music->StopStream(2);
    updates(1);
    EXPECT_TRUE(music->IsStreamPlaying(1));

    player->PlaySoundCycled("SND_LOOP");
    KSound* loop = sounds->Sound(1);
    updates(150);
    EXPECT_EQ(loop->getVolume(), 100);
    // Discards the plays recorded so far, so that the next check sees just what the following
    // round starts.
    TakePlay(loop);
    updates(1);
    EXPECT_TRUE(TakePlay(loop)) << "cycled sounds loop";
    player->StopSoundCycledFast("SND_LOOP");
    // The fast stop is down to 0 within 11 rounds.
    updates(11);
    EXPECT_EQ(loop->getVolume(), 0);
    // Again clears what was recorded during the fade, so a play seen after the next two rounds
    // would mean the loop still runs.
    TakePlay(loop);
    updates(2);
    EXPECT_FALSE(TakePlay(loop));

    player->SetFonSound("SND_FON");
    EXPECT_TRUE(sounds->IsSamplePlaying(2));
    player->StopAllSounds();
    updates(2);
    EXPECT_FALSE(sounds->IsSamplePlaying(2)) << "stopping all sounds also stops the looping ones";

    player->Mute(true);
    EXPECT_TRUE(app.IsMuted());
    EXPECT_EQ(MusicSoundBase::GetAppliedMusicVolume(), 0);
    player->Mute(false);
    // No volume was set in this test, so unmuting brings back the application's default of 47.
    EXPECT_EQ(MusicSoundBase::GetAppliedMusicVolume(), 47);

    player->StopMusic();
    // Stream 1 is the track playing since stream 2 ended; the rounds leave time for it to fade
    // out.
    updates(200);
    EXPECT_FALSE(music->IsStreamPlaying(1));
}
