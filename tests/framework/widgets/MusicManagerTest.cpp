// The music manager over the real engine sound and its null output, and the global volumes and the
// sound-suspended flag beside it. Fades are counted in Update calls; the clock stands still.

#include "framework/widgets/MusicManager.h"
#include "framework/widgets/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

using namespace Sexy;
using namespace soundtest;

namespace {

class MusicManagerTest : public SoundManagerFixture {
protected:
    // Suspension is static state shared by all tests, and some of them end with sound suspended.
    // Resuming here keeps that from reaching the next test.
    void TearDown() override { MusicSoundBase::ResumeSound(); }

    // The manager owns the returned sound. The pointer is good only until the id is unloaded or
    // loaded again, since both delete the sound.
    KSound* Load(int id)
    {
        EXPECT_TRUE(music.LoadStream(id, files.Path("music.ogg")));
        return music.GetSoundInstance(id);
    }

    // The manager asks through the callback, so a test can change this flag at any time. It is
    // declared before music so that it is already set when the manager is built.
    bool windowActive = true;
    MusicManager music{[this] { return windowActive; }};
};

}  // namespace

TEST_F(MusicManagerTest, LoadAndAutoLoadStreams)
{
    const std::u16string path = files.Path("music.ogg");
    // Ids are handed out from 255 downwards. With false, a path that is already loaded returns its
    // existing id; with true, it is loaded again under the next free id.
    EXPECT_EQ(music.AutoLoadStream(path, false), 255);
    EXPECT_EQ(music.AutoLoadStream(path, false), 255);
    EXPECT_EQ(music.AutoLoadStream(path, true), 254);
    EXPECT_EQ(music.AutoLoadStream(files.Path("missing.ogg"), false), -1);
    EXPECT_EQ(music.AutoLoadStream(files.Path("beep.wav"), false), -1);  // not a stream
    // The two failed loads took no id, so 253 is still empty.
    EXPECT_EQ(music.GetSoundInstance(253), nullptr);
    EXPECT_EQ(music.GetCurrentStreamVolume(255), 100);

    music.ReserveStreamId(253);
    // 255 and 254 are loaded and 253 is reserved, which leaves 252 as the highest free id.
    EXPECT_EQ(music.GetFreeStreamId(), 252);
    music.UnreserveStreamId(253);
    EXPECT_EQ(music.GetFreeStreamId(), 253);

    // With every id loaded or reserved there is no id left.
    for (int id = 0; id < 253; id++) music.ReserveStreamId(id);
    // 0 to 252 are reserved and 254 and 255 are loaded, so 253 is the last one to be had.
    EXPECT_EQ(music.AutoLoadStream(path, true), 253);
    EXPECT_EQ(music.GetFreeStreamId(), MusicManager::kNoFreeStream);
    EXPECT_EQ(music.AutoLoadStream(path, true), -1);
    EXPECT_EQ(Count("Sexy::MusicManager::AutoLoadStream: WARNING : No valid stream ID left."), 1u);
    // Three ids now hold this path, and the lowest of them is returned. No free id is needed when
    // nothing has to be loaded.
    EXPECT_EQ(music.AutoLoadStream(path, false), 253);  // found without loading

    music.UnloadStream(255);
    EXPECT_EQ(music.GetSoundInstance(255), nullptr);
    EXPECT_EQ(music.GetFreeStreamId(), 255);
}

TEST_F(MusicManagerTest, PlayStreamFadesInFromSilence)
{
    KSound* stream = Load(3);
    // The last argument is the fade rate in volume points per update. A rate above 0 starts the
    // sound at 0, so a rate of 2 needs 50 updates to reach 100.
    music.PlayStream(3, true, 2);
    EXPECT_EQ(stream->getVolume(), 0);
    EXPECT_TRUE(stream->isPlaying());
    for (int i = 1; i <= 50; i++) {
        music.Update();
        ASSERT_EQ(stream->getVolume(), 2 * i) << i;
        ASSERT_EQ(music.GetCurrentStreamVolume(3), 2 * i) << i;
    }
    music.StopStream(3);
    EXPECT_TRUE(music.IsStreamPlaying(3)) << "a fade counts as playing";
    // Landing exactly on 100 at the 50th update did not end the fade. It ends on the step that
    // would go past 100, and only then does the stopped stream count as not playing.
    music.Update();  // the 51st ends the fade
    EXPECT_FALSE(music.IsStreamPlaying(3));
    EXPECT_EQ(stream->getVolume(), 100);

    // At rate 0 the stream plays at whatever volume its sound has.
    music.SetStreamVolume(3, 40);
    music.PlayMusic(3, 999, 0, true);
    // With no fade the sound is not reset to 0 first, so the 40 set above is kept.
    EXPECT_EQ(stream->getVolume(), 40);
    EXPECT_TRUE(music.IsStreamPlaying(3));
}

TEST_F(MusicManagerTest, FadeOutStreamStopsItAtSilence)
{
    KSound* stream = Load(4);
    music.PlayStream(4, true, 0);
    music.FadeOutStream(4, 4);
    // 100 / 4 = 25 updates bring the volume to 0, and the sound is still playing, silently, after
    // the last of them. The stop comes with the next update.
    for (int i = 1; i <= 25; i++) {
        music.Update();
        ASSERT_EQ(stream->getVolume(), 100 - 4 * i) << i;
        ASSERT_TRUE(stream->isPlaying()) << i;
    }
    music.Update();
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_FALSE(music.IsStreamPlaying(4));
    EXPECT_EQ(music.GetCurrentStreamVolume(4), 100) << "the stream keeps its volume; its sound stays silent";
    EXPECT_EQ(stream->getVolume(), 0);
}

TEST_F(MusicManagerTest, CurrentVolumeDuringAFadeIsTheFadesVolume)
{
    Load(5);
    music.PlayStream(5, false, 0);
    music.FadeOutStream(5, 3);
    for (int i = 0; i < 21; i++) music.Update();
    // 100 - 21 x 3 = 37, read while the fade is still running.
    EXPECT_EQ(music.GetCurrentStreamVolume(5), 37);
}

TEST_F(MusicManagerTest, AFadeThatEndsClosesThePassForThatUpdate)
{
    KSound* first = Load(1);
    KSound* second = Load(2);
    // A step of 200 goes past 100 at once, so the volume is held at 100 and the fade ends in its
    // first update.
    music.PlayStream(1, true, 200);  // ends its fade at the first update
    music.PlayStream(2, true, 1);
    // Ending the fade of id 1 also ends this update's pass, so id 2 gets no step. Fades that run
    // side by side can therefore fall one update behind.
    music.Update();
    EXPECT_EQ(first->getVolume(), 100);
    EXPECT_EQ(second->getVolume(), 0) << "id 2 waits for the next update";
    music.Update();
    EXPECT_EQ(second->getVolume(), 1);
}

TEST_F(MusicManagerTest, FadeOutAllStreamsFadesOnlyThePlayingOnes)
{
    KSound* playing = Load(1);
    KSound* idle = Load(2);
    music.PlayStream(1, true, 0);
    music.FadeOutAllStreams(50);
    EXPECT_TRUE(music.IsStreamPlaying(1));
    EXPECT_FALSE(music.IsStreamPlaying(2));
    music.Update();
    // 100 / 50 = 2 updates reach silence; the third one stops the sound.
    music.Update();
    EXPECT_EQ(playing->getVolume(), 0);
    music.Update();
    EXPECT_FALSE(playing->isPlaying());
    // The idle stream got no fade, so its volume is untouched and it will not start out silent
    // later.
    EXPECT_EQ(idle->getVolume(), 100);
}

TEST_F(MusicManagerTest, VolumesStayWithinZeroToHundred)
{
    KSound* stream = Load(6);
    // The steps run in order and an increase builds on the volume left by the step before: 0 + 20
    // = 20, then 20 - 21 is held at 0. INT_MAX is added to 100, a sum that does not fit in an int,
    // and must still give 100.
    const struct {
        bool increase;
        int value;
        int volume;
    } steps[] = {{false, 30, 30}, {false, 101, 100}, {false, -3, 0},       {true, 20, 20},
                 {true, -21, 0},  {true, 500, 100},  {true, INT_MAX, 100}, {true, INT_MIN, 0}};
    for (const auto& s : steps) {
        if (s.increase)
            music.IncStreamVolume(6, s.value);
        else
            music.SetStreamVolume(6, s.value);
        // The manager's figure and the sound's own volume must agree after every step, as no fade
        // is running.
        EXPECT_EQ(music.GetCurrentStreamVolume(6), s.volume) << s.value;
        EXPECT_EQ(stream->getVolume(), s.volume) << s.value;
    }
}

TEST_F(MusicManagerTest, EveryOperationChecksItsIdAndRate)
{
    // Only id 1 is loaded, so id 9 is valid but empty.
    Load(1);
    const std::string invalid = ": WARNING : Invalid stream ID.";
    const std::string noSound = ": WARNING : No sound instance for specified stream ID.";
    // The operation is the start of the expected log line. warnsEmpty tells whether a valid id
    // without a sound is worth a warning; loading, unloading, reserving and plain lookup accept
    // one silently.
    struct Case {
        std::string operation;
        std::function<void(int id)> call;
        bool warnsEmpty;
    };
    // Calls that return something must also give a neutral answer for a bad id: 0, false or null.
    const Case cases[] = {
        {"Sexy::MusicManager::PlayStream", [&](int id) { music.PlayStream(id, true, 1); }, true},
        {"Sexy::MusicManager::FadeOutStream", [&](int id) { music.FadeOutStream(id, 1); }, true},
        {"Sexy::MusicManager::SetStreamVolume", [&](int id) { music.SetStreamVolume(id, 1); }, true},
        {"Sexy::MusicManager::IncStreamVolume", [&](int id) { music.IncStreamVolume(id, 1); }, true},
        {"Sexy::MusicManager::GetCurrentStreamVolume", [&](int id) { EXPECT_EQ(music.GetCurrentStreamVolume(id), 0); },
         true},
        {"Sexy::MusicManager::StopStream", [&](int id) { music.StopStream(id); }, true},
        {"Sexy::MusicManager::PauseStream", [&](int id) { music.PauseStream(id, true); }, true},
        {"Sexy::MusicManager::IsStreamPlaying", [&](int id) { EXPECT_FALSE(music.IsStreamPlaying(id)); }, true},
        {"Sexy::MusicManager::GetSoundInstance", [&](int id) { EXPECT_EQ(music.GetSoundInstance(id), nullptr); },
         false},
        {"Sexy::MusicManager::LoadStream",
         [&](int id) { EXPECT_FALSE(music.LoadStream(id, files.Path("missing.ogg"))); }, false},
        {"Sexy::MusicManager::UnloadStream", [&](int id) { music.UnloadStream(id); }, false},
        {"Sexy::MusicManager::ReserveStreamId", [&](int id) { music.ReserveStreamId(id); }, false},
        {"Sexy::MusicManager::UnreserveStreamId", [&](int id) { music.UnreserveStreamId(id); }, false},
    };
    for (const Case& c : cases) {
        // 256 is the first id past the end, and -1 and INT_MIN lie below the range.
        for (int id : {256, -1, INT_MIN, 9}) {  // 9 is empty
            if (id == 9 && !c.warnsEmpty) {
                // For a silent operation the search text is just its name and a colon, so a
                // warning of any wording would raise the count.
                const size_t before = Count(c.operation + ":");
                c.call(id);
                EXPECT_EQ(Count(c.operation + ":"), before) << c.operation;
                continue;
            }
            const std::string text = c.operation + (id == 9 ? noSound : invalid);
            // The log keeps growing through the loop, so each case compares counts from before and
            // after its own call.
            const size_t before = Count(text);
            c.call(id);
            EXPECT_EQ(Count(text), before + 1) << text << " " << id;
        }
    }
    EXPECT_EQ(music.GetFreeStreamId(), 255) << "no out-of-range id was reserved";

    // NaN compares false with every number, so a plain test for rate < 0 would let it through; it
    // must be refused like a negative rate.
    const struct {
        std::function<void()> call;
        const char* warning;
    } rates[] = {
        {[&] { music.PlayStream(1, true, -1); },
         "Sexy::MusicManager::PlayStream: WARNING : Invalid fade speed (must be > 0)."},
        {[&] { music.PlayStream(1, true, std::nan("")); },
         "Sexy::MusicManager::PlayStream: WARNING : Invalid fade speed (must be > 0)."},
        {[&] { music.FadeOutStream(1, -0.5); }, "Sexy::MusicManager::FadeOutStream: WARNING : Fade out speed is < 0."},
    };
    for (const auto& r : rates) {
        const size_t before = Count(r.warning);
        r.call();
        EXPECT_EQ(Count(r.warning), before + 1) << r.warning;
    }
    // A refused rate leaves the stream stopped instead of playing it without a fade.
    EXPECT_FALSE(music.IsStreamPlaying(1));
}

TEST_F(MusicManagerTest, UnloadingAStreamDropsItsFade)
{
    Load(7);
    music.PlayStream(7, true, 1);
    music.UnloadStream(7);
    // A running fade counts as playing, so false here shows that the fade went with the stream.
    EXPECT_FALSE(music.IsStreamPlaying(7));
    music.Update();  // must not reach the deleted sound
    Load(7);
    music.PlayStream(7, false, 0);
    music.FadeOutStream(7, 1);
    EXPECT_TRUE(music.LoadStream(7, files.Path("music.ogg")));  // loading over it unloads first
    music.Update();
    // The sound is fetched again because the reload deleted the old one. Its volume of 100, not
    // 99, shows that the fade-out of the old sound was not carried over to the new one.
    EXPECT_EQ(music.GetSoundInstance(7)->getVolume(), 100);
}

TEST_F(MusicManagerTest, LoadingAStreamWhileSoundIsSuspended)
{
    struct Case {
        bool windowActive;
        bool suspendedAfter;
        std::vector<const char*> lines;
    };
    // Loading lifts the suspension first. Sound is suspended again afterwards only if the window
    // is inactive.
    const Case cases[] = {
        {false, true, {"===> resume", "===> suspend"}},
        {true, false, {"===> resume"}},
    };
    for (const Case& c : cases) {
        // SuspendSound returns true only when it changes the state, so this also confirms that the
        // pass starts with sound running.
        ASSERT_TRUE(MusicSoundBase::SuspendSound());
        // Remembers the length of the log so that only the lines added by the load are searched.
        const size_t from = log.text().size();
        windowActive = c.windowActive;
        EXPECT_TRUE(music.LoadStream(2, files.Path("music.ogg")));
        EXPECT_EQ(MusicSoundBase::IsSoundSuspended(), c.suspendedAfter);
        EXPECT_EQ(KSound::isSuspended(), c.suspendedAfter);
        const std::string added = log.text().substr(from);
        size_t at = 0;
        for (const char* line : c.lines) {
            // Each search starts where the last match was found, so the lines must appear in the
            // listed order.
            at = added.find(line, at);
            ASSERT_NE(at, std::string::npos) << line;
        }
        // Starting one past the last match, this rules out a suspend after the resume in the
        // active case and a second suspend in the inactive one.
        EXPECT_EQ(added.find("===> suspend", at + 1), std::string::npos);
        // Needed by the next pass, whose SuspendSound would return false if sound were still
        // suspended.
        MusicSoundBase::ResumeSound();
    }
    // Inactive but not suspended: loading leaves sound suspended, as the window is inactive.
    windowActive = false;
    EXPECT_TRUE(music.LoadStream(2, files.Path("music.ogg")));
    EXPECT_TRUE(MusicSoundBase::IsSoundSuspended());
}

TEST_F(MusicManagerTest, SuspendAndResumeSwitchOnlyOnce)
{
    KSound* stream = Load(1);
    music.PlayStream(1, true, 0);
    EXPECT_TRUE(MusicSoundBase::SuspendSound());
    EXPECT_FALSE(MusicSoundBase::SuspendSound());
    // Suspending halts a playing stream and resuming starts it again, with no new PlayStream call.
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_TRUE(MusicSoundBase::ResumeSound());
    EXPECT_FALSE(MusicSoundBase::ResumeSound());
    EXPECT_TRUE(stream->isPlaying());
    // The calls that returned false wrote nothing to the log.
    EXPECT_EQ(Count("===> suspend"), 1u);
    EXPECT_EQ(Count("===> resume"), 1u);
}

TEST_F(MusicManagerTest, GlobalVolumesAreAppliedWithinRangeOrZeroWhileMuted)
{
    KSound* stream = Load(0);
    // These two values are the starting point for the table below; 95 stays in its sound column
    // until a row sets the sound volume.
    MusicSoundBase::SetGlobalMusicVolume(47, false);
    MusicSoundBase::SetGlobalSoundVolume(95, false);
    const std::string musicWarning = "Sexy::MusicSoundBase::SetGlobalMusicVolume: WARNING : Invalid music volume.";
    const std::string soundWarning = "Sexy::MusicSoundBase::SetGlobalSoundVolume: WARNING : Invalid sound volume.";
    // The rows build on each other. An out-of-range value warns and keeps the previous volume, so
    // 150 leaves 30 in place. Muting applies 0 whatever the value, and 150 with muted set gives no
    // warning.
    const struct {
        bool isMusic;
        int value;
        bool muted;
        int music, sound;
        bool warns;
    } cases[] = {
        {true, 30, false, 30, 95, false},  {true, 150, false, 30, 95, true},   {true, -1, false, 30, 95, true},
        {true, 150, true, 0, 95, false},   {true, 100, false, 100, 95, false}, {false, 0, false, 100, 0, false},
        {false, 101, false, 100, 0, true}, {false, 60, true, 100, 0, false},   {false, 60, false, 100, 60, false},
    };
    for (const auto& c : cases) {
        const std::string& warning = c.isMusic ? musicWarning : soundWarning;
        const size_t before = Count(warning);
        if (c.isMusic)
            MusicSoundBase::SetGlobalMusicVolume(c.value, c.muted);
        else
            MusicSoundBase::SetGlobalSoundVolume(c.value, c.muted);
        // Both volumes are checked on every row, which shows that setting one leaves the other
        // alone.
        EXPECT_EQ(MusicSoundBase::GetAppliedMusicVolume(), c.music) << c.value;
        EXPECT_EQ(MusicSoundBase::GetAppliedSoundVolume(), c.sound) << c.value;
        EXPECT_EQ(Count(warning), before + (c.warns ? 1 : 0)) << c.value;
    }
    // The engine scales each sound by its global volume.
    MusicSoundBase::SetGlobalMusicVolume(50, false);
    MusicSoundBase::SetGlobalSoundVolume(20, false);
    int32_t volume = 0;
    stream->getBuffer(0)->getVolume(&volume);
    // The stream's own volume is 100, so 100 x 50 / 100 = 50. The buffer holds the scaled result
    // as an entry of the engine's volume table.
    EXPECT_EQ(volume, KSound::volumeTableEntry(50));
    music.SetStreamVolume(0, 40);
    stream->getBuffer(0)->getVolume(&volume);
    // 40 x 50 / 100 = 20: a stream follows the music volume.
    EXPECT_EQ(volume, KSound::volumeTableEntry(20));
    KSound sample;
    ASSERT_TRUE(sample.loadSample(files.File("beep.wav").c_str(), 100, false, 1));
    sample.playSample();
    sample.getBuffer(0)->getVolume(&volume);
    // 100 x 20 / 100 = 20: a sample follows the sound volume. Under the music volume it would have
    // been 50.
    EXPECT_EQ(volume, KSound::volumeTableEntry(20));
}
