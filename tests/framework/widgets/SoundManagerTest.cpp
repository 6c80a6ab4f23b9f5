// The sound manager over the real engine sound and its null output. Plays are seen in the engine's
// buffers: the clock stands still, so a play lasts until the test stops its buffers.

#include "framework/widgets/SoundManager.h"
#include "framework/widgets/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace Sexy;
using namespace soundtest;

namespace {

// The clock is held, so a sound never ends by itself: a test stops it with TakePlay and then
// watches for the next start.
class SoundManagerTest : public SoundManagerFixture {
protected:
    // The pointer is the one the slot holds, so it must be fetched again after a release or
    // another load over the id. A failed load is only recorded, and the caller then gets null.
    KSound* Load(int id, int volume = 100)
    {
        EXPECT_TRUE(sounds.LoadSample(id, files.Path("beep"), volume, 4));
        return sounds.Sound(id);
    }

    // The updates (counted from 1) after which the sample had been started.
    std::vector<int> PlaysOver(int updates, KSound* sound)
    {
        // TakePlay stops what it finds, so each entry is a fresh start. A play still sounding
        // beforehand would be counted under update 1.
        std::vector<int> plays;
        for (int i = 1; i <= updates; i++) {
            sounds.Update();
            if (TakePlay(sound)) plays.push_back(i);
        }
        return plays;
    }

    TestSoundManager sounds;
};

}  // namespace

// All rows go through one slot, and each failing name follows one that loaded, so an empty slot
// afterwards shows that the old sound was released. Volumes are clamped on loading: 150 is kept as
// 100 and -5 as 0.
TEST_F(SoundManagerTest, LoadSampleTriesThePathThenOggThenWav)
{
    struct Case {
        const char* name;
        int volume;
        bool loaded;
        int initialVolume;
    };
    const Case cases[] = {
        {"beep", 80, true, 80},    {"tone", 150, true, 100},   {"missing", 50, false, 0},
        {"beep.wav", -5, true, 0}, {"tone.ogg", 30, true, 30}, {"sounds", 40, false, 0},
    };
    for (const Case& c : cases) {
        // Always the same id: a load releases what the slot held, even when it fails.
        EXPECT_EQ(sounds.LoadSample(9, files.Path(c.name), c.volume, 2), c.loaded) << c.name;
        EXPECT_EQ(sounds.Sound(9) != nullptr, c.loaded) << c.name;
        EXPECT_EQ(sounds.PathOf(9), c.loaded ? files.Path(c.name) : u"") << c.name;
        if (c.loaded) {
            EXPECT_EQ(sounds.GetInitialSampleVolume(9), c.initialVolume) << c.name;
            EXPECT_EQ(sounds.GetCurrentSampleVolume(9), c.initialVolume) << c.name;
            EXPECT_EQ(sounds.Sound(9)->getInstanceCount(), 2) << c.name;
        }
    }
}

// Automatic ids are taken from the highest free slot down, 255 first. A slot is reused only when
// both its path and its clamped volume match the request.
TEST_F(SoundManagerTest, AutoLoadSampleReusesTheSamePathAtTheSameVolume)
{
    const std::u16string beep = files.Path("beep");
    EXPECT_EQ(sounds.AutoLoadSample(beep, 80, 1), 255);
    EXPECT_EQ(sounds.AutoLoadSample(beep, 80, 1), 255);
    EXPECT_EQ(sounds.AutoLoadSample(beep, 60, 1), 254);  // another volume: loaded again
    EXPECT_EQ(sounds.AutoLoadSample(beep, 150, 1), 253);
    EXPECT_EQ(sounds.AutoLoadSample(beep, 100, 1), 253);  // the slot keeps 150 as 100
    EXPECT_EQ(sounds.AutoLoadSample(files.Path("missing"), 100, 1), -1);
    EXPECT_EQ(sounds.Sound(252), nullptr);
    EXPECT_EQ(sounds.GetFreeSampleId(), 252);

    for (int id = 0; id <= 252; id++) ASSERT_TRUE(sounds.LoadSample(id, beep, 10, 0));
    EXPECT_EQ(sounds.GetFreeSampleId(), -1);
    EXPECT_EQ(sounds.AutoLoadSample(files.Path("tone"), 100, 1), -1);
    sounds.ReleaseSample(17);
    EXPECT_EQ(sounds.GetFreeSampleId(), 17);
    sounds.ReleaseAllSamples();
    EXPECT_EQ(sounds.GetFreeSampleId(), 255);
    EXPECT_EQ(sounds.Sound(0), nullptr);
}

// Only slot 1 is filled: 256 and -1 lie just outside the range, while 7 is valid but empty.
TEST_F(SoundManagerTest, EveryOperationChecksItsId)
{
    Load(1);
    const std::string invalid = ": WARNING : Invalid sample ID.";
    const std::string noSound = ": WARNING : No sound instance for specified sample ID.";
    struct Case {
        // The operation's name as the log writes it. The text added to it begins with a colon, so
        // counting PlaySample does not also count PlaySampleDelayed.
        std::string warning;
        std::function<void(int id)> call;
    };
    const Case checked[] = {
        {"Sexy::SoundManager::PlaySample", [&](int id) { sounds.PlaySample(id); }},
        {"Sexy::SoundManager::PlaySample", [&](int id) { sounds.PlaySample(id, 3); }},
        {"Sexy::SoundManager::SetSampleVolume", [&](int id) { sounds.SetSampleVolume(id, 5); }},
        {"Sexy::SoundManager::IncSampleVolume", [&](int id) { sounds.IncSampleVolume(id, 5); }},
        {"Sexy::SoundManager::GetInitialSampleVolume",
         [&](int id) { EXPECT_EQ(sounds.GetInitialSampleVolume(id), 0); }},
        {"Sexy::SoundManager::GetCurrentSampleVolume",
         [&](int id) { EXPECT_EQ(sounds.GetCurrentSampleVolume(id), 0); }},
        {"Sexy::SoundManager::PlaySamplesChained", [&](int id) { sounds.PlaySamplesChained(id, 1, 1); }},
        {"Sexy::SoundManager::PlaySamplesChained", [&](int id) { sounds.PlaySamplesChained(1, id, 1); }},
        {"Sexy::SoundManager::StopSample", [&](int id) { sounds.StopSample(id); }},
        {"Sexy::SoundManager::PauseSample", [&](int id) { sounds.PauseSample(id, true); }},
        {"Sexy::SoundManager::IsSamplePlaying", [&](int id) { EXPECT_FALSE(sounds.IsSamplePlaying(id)); }},
    };
    for (const Case& c : checked) {
        for (int id : {256, -1, 7}) {  // 7 is empty
            const std::string text = c.warning + (id == 7 ? noSound : invalid);
            // Several cases share one warning text, so one more line than before is expected, not
            // a fixed total.
            const size_t before = Count(text);
            c.call(id);
            EXPECT_EQ(Count(text), before + 1) << text << " " << id;
        }
    }
    // These take an id without needing a sound; an id outside 0..255 is refused like the others.
    const Case rangeOnly[] = {
        {"Sexy::SoundManager::LoadSample",
         [&](int id) { EXPECT_FALSE(sounds.LoadSample(id, files.Path("beep"), 1, 1)); }},
        {"Sexy::SoundManager::ReleaseSample", [&](int id) { sounds.ReleaseSample(id); }},
        {"Sexy::SoundManager::PlaySampleDelayed", [&](int id) { sounds.PlaySampleDelayed(id, 0); }},
        {"Sexy::SoundManager::LoopSample", [&](int id) { sounds.LoopSample(id, 0); }},
        {"Sexy::SoundManager::UnloopSample", [&](int id) { sounds.UnloopSample(id); }},
    };
    for (const Case& c : rangeOnly) {
        for (int id : {256, -1, INT_MIN}) {
            const size_t before = Count(c.warning + invalid);
            c.call(id);
            EXPECT_EQ(Count(c.warning + invalid), before + 1) << c.warning << " " << id;
        }
    }
    // What Update plays is checked when it plays; looping an empty slot is refused at once.
    sounds.PlaySampleDelayed(7, 0);
    sounds.Update();
    EXPECT_EQ(Count("Sexy::SoundManager::Update" + noSound), 1u);
    sounds.LoopSample(7, 0);
    EXPECT_EQ(Count("Sexy::SoundManager::LoopSample" + noSound), 1u);
    EXPECT_FALSE(TakePlay(sounds.Sound(1)));  // no call above played the loaded sample
}

// A delay of d plays on update d + 1, so 0 plays on the first and 2 on the third. Negative delays
// down to INT_MIN act as 0. Watching six updates also shows that the play happens once.
TEST_F(SoundManagerTest, DelayedPlaysCountUpdates)
{
    KSound* beep = Load(2);
    const struct {
        int delay;
        std::vector<int> plays;
    } cases[] = {{0, {1}}, {2, {3}}, {-4, {1}}, {INT_MIN, {1}}};
    for (const auto& c : cases) {
        sounds.PlaySampleDelayed(2, c.delay);
        EXPECT_FALSE(TakePlay(beep)) << c.delay;
        EXPECT_EQ(PlaysOver(6, beep), c.plays) << c.delay;
    }
}

// A play is allowed once more updates than the interval have passed since the last one. With 5,
// updates 1 to 5 are refused and 6 plays, which restarts the count, so the next is 12. With 0 each
// update plays, and -1 refuses a sample that has already played.
TEST_F(SoundManagerTest, MinimumIntervalCountsUpdatesSinceTheLastPlay)
{
    KSound* beep = Load(2);
    const struct {
        int interval;
        std::vector<int> plays;  // updates after which PlaySample(id, interval) played
    } cases[] = {{5, {6, 12}}, {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {-1, {}}};
    for (const auto& c : cases) {
        // Without an interval the sample plays even in the same update as its last play, and the
        // count then runs from this play.
        sounds.PlaySample(2);
        ASSERT_TRUE(TakePlay(beep));
        std::vector<int> plays;
        for (int i = 1; i <= 12; i++) {
            sounds.Update();
            sounds.PlaySample(2, c.interval);
            if (TakePlay(beep)) plays.push_back(i);
        }
        EXPECT_EQ(plays, c.plays) << c.interval;
    }
    // An id that never played plays at once, whatever the interval.
    KSound* other = Load(3);
    // Only 36 updates have run so far, far fewer than 1000, so it is the lack of an earlier play
    // that lets this one through.
    sounds.PlaySample(3, 1000);
    EXPECT_TRUE(TakePlay(other));
}

// The countdown moves only in updates that find the first sample silent, and a countdown below 1
// acts as 1. With countdown 3 and silence from update 2, updates 2, 3 and 4 count, and the second
// sample starts on 4.
TEST_F(SoundManagerTest, ChainedPlaysWaitForTheFirstToFallSilent)
{
    KSound* first = Load(1);
    KSound* second = Load(2);
    const struct {
        int countdown;
        int silentFrom;  // the first sample is stopped before this update
        int secondPlaysAt;
    } cases[] = {{1, 1, 1}, {1, 3, 3}, {2, 1, 2}, {3, 2, 4}, {0, 2, 2}, {-7, 1, 1}};
    for (const auto& c : cases) {
        sounds.PlaySamplesChained(1, 2, c.countdown);
        EXPECT_TRUE(sounds.IsSamplePlaying(1)) << c.countdown;
        EXPECT_FALSE(sounds.IsSamplePlaying(2)) << c.countdown;
        int playedAt = 0;
        for (int i = 1; i <= 6; i++) {
            // Called for its side effect: stopping the buffers is what makes the first sample
            // silent under the held clock.
            if (i == c.silentFrom) TakePlay(first);
            sounds.Update();
            if (TakePlay(second)) {
                EXPECT_EQ(playedAt, 0) << "second sample played twice, countdown " << c.countdown;
                playedAt = i;
            }
        }
        EXPECT_EQ(playedAt, c.secondPlaysAt) << c.countdown;
    }
}

// A positive rate starts the loop at volume 0 and adds the rate on each update: at 5 the volume
// reaches 100 on update 20, and update 21 closes the fade. The loop goes on because updates start
// the sample again when they find it silent.
TEST_F(SoundManagerTest, LoopingSampleFadesInKeepsPlayingAndFadesOut)
{
    KSound* beep = Load(3);
    sounds.LoopSample(3, 5);
    EXPECT_EQ(beep->getVolume(), 0);
    EXPECT_TRUE(TakePlay(beep));
    for (int i = 1; i <= 20; i++) {
        sounds.Update();
        ASSERT_EQ(beep->getVolume(), 5 * i) << i;
        ASSERT_TRUE(TakePlay(beep)) << "a silent looping sample plays again, update " << i;
        if (i == 10) sounds.LoopSample(3, 0);  // already looping: not even the rate changes
    }
    sounds.Update();  // the fade-in ends
    EXPECT_EQ(beep->getVolume(), 100);
    EXPECT_EQ(sounds.GetCurrentSampleVolume(3), 100);

    // At 10 a step the volume is 0 after update 10, yet the sample still plays; it takes update 11
    // to end the loop.
    sounds.FadeOutLoopingSample(3, 10);
    for (int i = 1; i <= 10; i++) {
        sounds.Update();
        ASSERT_EQ(beep->getVolume(), 100 - 10 * i) << i;
        ASSERT_TRUE(TakePlay(beep)) << i;
    }
    sounds.Update();  // the fade-out ends and the entry leaves
    EXPECT_EQ(beep->getVolume(), 0);
    EXPECT_EQ(PlaysOver(3, beep), std::vector<int>{});
    EXPECT_EQ(log.text().find("WARNING"), std::string::npos);

    // At rate 0 the sample loops at its own volume.
    sounds.SetSampleVolume(3, 70);
    sounds.LoopSample(3, 0);
    EXPECT_EQ(beep->getVolume(), 70);
    EXPECT_EQ(PlaysOver(3, beep), (std::vector<int>{1, 2, 3}));
    sounds.UnloopSample(3);
    EXPECT_EQ(PlaysOver(2, beep), std::vector<int>{});
}

// Rate 200 passes 100 in one step, and the volume stops at 100. That update restarts no looping
// sample, not even id 2, which has no fade; the next update restarts both.
TEST_F(SoundManagerTest, AFadeThatEndsClosesTheLoopingPassForThatUpdate)
{
    KSound* low = Load(1);
    KSound* high = Load(2);
    sounds.LoopSample(1, 200);  // ends its fade at the first update
    sounds.LoopSample(2, 0);
    TakePlay(low);
    TakePlay(high);
    sounds.Update();
    EXPECT_EQ(low->getVolume(), 100);
    EXPECT_FALSE(TakePlay(low));
    EXPECT_FALSE(TakePlay(high)) << "id 2 waits for the next update";
    sounds.Update();
    EXPECT_TRUE(TakePlay(low));
    EXPECT_TRUE(TakePlay(high));
}

TEST_F(SoundManagerTest, LoopAndFadeRatesAreChecked)
{
    Load(4);
    const std::string loopWarning = "Sexy::SoundManager::LoopSample: WARNING : Fade out speed is < 0.";
    const std::string fadeWarning = "Sexy::SoundManager::FadeOutLoopingSample: WARNING : Fade out speed is < 0.";
    const std::string notLooping =
        "Sexy::SoundManager::FadeOutLoopingSample: WARNING : Trying to fade out a not looping sample.";
    sounds.LoopSample(4, -1);
    // NaN compares false with everything, so a plain test for less than 0 would let it pass; it
    // must be refused with the same warning.
    sounds.LoopSample(4, std::nan(""));
    EXPECT_EQ(Count(loopWarning), 2u);
    // Being refused as not looping proves that the two bad rates above started no loop.
    sounds.FadeOutLoopingSample(4, 1);
    EXPECT_EQ(Count(notLooping), 1u);
    sounds.LoopSample(4, 1e300);  // any huge rate ends the fade in one update
    sounds.FadeOutLoopingSample(4, -2);
    EXPECT_EQ(Count(fadeWarning), 1u);
    // The negative fade-out rate changed nothing, so the fade-in goes on and ends at 100.
    sounds.Update();
    EXPECT_EQ(sounds.Sound(4)->getVolume(), 100);
    sounds.FadeOutLoopingSample(4, 1e300);
    sounds.Update();
    EXPECT_EQ(sounds.Sound(4)->getVolume(), 0);
    sounds.FadeOutLoopingSample(4, 1);
    EXPECT_EQ(Count(notLooping), 2u);
}

// Mutes are counted: the steps take the count through 1, 2, 1, 0, 0, 1, 0, and the loop has its
// own volume of 60 only at 0. The extra unmute must not go below 0, or the mute after it would
// have no effect.
TEST_F(SoundManagerTest, MutingLoopingSamplesNests)
{
    KSound* beep = Load(5);
    sounds.SetSampleVolume(5, 60);
    sounds.LoopSample(5, 0);
    const struct {
        bool mute;
        int volume;
    } steps[] = {{true, 0}, {true, 0}, {false, 0}, {false, 60}, {false, 60}, {true, 0}, {false, 60}};
    for (const auto& s : steps) {
        sounds.MuteLoopingSamples(s.mute);
        EXPECT_EQ(beep->getVolume(), s.volume);
    }
}

TEST_F(SoundManagerTest, ReleasingASampleDropsTheLoopAndTheChainsThatUseIt)
{
    Load(1);
    KSound* second = Load(2);
    sounds.LoopSample(1, 3);
    sounds.PlaySamplesChained(1, 2, 1);
    sounds.ReleaseSample(1);
    // With a countdown of 1, a chain that outlived its first sample could start the second on the
    // very next update.
    EXPECT_EQ(PlaysOver(3, second), std::vector<int>{});

    // Loading over a looping id ends the loop too.
    Load(1);
    sounds.LoopSample(1, 0);
    sounds.PlaySamplesChained(1, 2, 1);
    ASSERT_TRUE(sounds.LoadSample(1, files.Path("tone"), 100, 1));
    KSound* tone = sounds.Sound(1);
    EXPECT_FALSE(TakePlay(tone));
    sounds.Update();
    EXPECT_FALSE(TakePlay(tone));
    EXPECT_FALSE(TakePlay(second));
}

TEST_F(SoundManagerTest, StopAllSamplesAlsoStopsTheLoopingOnes)
{
    KSound* looping = Load(1);
    Load(2);
    sounds.LoopSample(1, 0);
    sounds.PlaySample(2);
    sounds.StopAllSamples();
    EXPECT_FALSE(sounds.IsSamplePlaying(1));
    EXPECT_FALSE(sounds.IsSamplePlaying(2));
    // Stopping the buffers alone would not do: the next update would find the looping sample
    // silent and start it again, so its loop must end too.
    EXPECT_EQ(PlaysOver(2, looping), std::vector<int>{});
}

// Each step works on the volume the step before left: after -1 is set as 0, adding 30 gives 30,
// adding 90 is held at 100, and taking away 200 is held at 0.
TEST_F(SoundManagerTest, VolumesStayWithinZeroToHundred)
{
    KSound* beep = Load(6, 80);
    const struct {
        bool increase;
        int value;
        int volume;
    } steps[] = {{false, 50, 50}, {false, 130, 100}, {false, -1, 0},       {true, 30, 30},
                 {true, 90, 100}, {true, -200, 0},   {true, INT_MAX, 100}, {true, INT_MIN, 0}};
    for (const auto& s : steps) {
        if (s.increase)
            sounds.IncSampleVolume(6, s.value);
        else
            sounds.SetSampleVolume(6, s.value);
        EXPECT_EQ(sounds.GetCurrentSampleVolume(6), s.volume) << s.value;
        EXPECT_EQ(beep->getVolume(), s.volume) << s.value;
    }
    EXPECT_EQ(sounds.GetInitialSampleVolume(6), 80);
}

// A paused sample counts as not playing. After the pause is lifted the sample is played anew, so
// nothing here says whether lifting it alone resumes the sound.
TEST_F(SoundManagerTest, PauseAndStop)
{
    Load(7);
    sounds.PlaySample(7);
    EXPECT_TRUE(sounds.IsSamplePlaying(7));
    sounds.PauseSample(7, true);
    EXPECT_FALSE(sounds.IsSamplePlaying(7));
    sounds.PauseSample(7, false);
    sounds.PlaySample(7);
    EXPECT_TRUE(sounds.IsSamplePlaying(7));
    sounds.StopSample(7);
    EXPECT_FALSE(sounds.IsSamplePlaying(7));
}

// A loading thread fills slots while the main thread updates and plays.
TEST_F(SoundManagerTest, LoadingThreadAndMainThreadShareTheTables)
{
    const std::u16string beep = files.Path("beep");
    std::vector<int> ids;
    // Forty different volumes of one path match no earlier slot, so the loads fill 40 slots, from
    // 255 down to 216.
    std::thread loader([&] {
        for (int volume = 0; volume < 40; volume++) ids.push_back(sounds.AutoLoadSample(beep, volume, 2));
    });
    // These are the same 40 ids, some perhaps still empty. What plays depends on timing, so the
    // loop checks no results.
    for (int i = 0; i < 400; i++) {
        sounds.Update();
        sounds.PlaySample(255 - i % 40, 2);
        sounds.PlaySampleDelayed(255 - i % 40, 1);
        sounds.IsSamplePlaying(255 - i % 40);
    }
    loader.join();
    // The ids may be read only after the join. A single -1 could hide among 40 distinct values,
    // but then the next free id would not be 215.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 40u);
    EXPECT_EQ(sounds.GetFreeSampleId(), 215);
}
