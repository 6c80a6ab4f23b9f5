// The level board's messages, game states and click locks, the end of the level time, and its night,
// clouds and background sound, on a real board over the level script.
#include "BoardSupport.h"

#include "game/level/LevelManagers.h"
#include "script/lib/NPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

using Strings = std::vector<std::string>;

// The usual level script with one more function, which logs its name when the board reports the
// end of the level time.
const std::string kTimeScript = std::string(boardtest::kLevelScript) + "def Time_is_up():\n"
                                                                       "    log('Time_is_up')\n";

// Runs the board's state machine, then its signals and messages, as its update does.
void Step(LevelBoard& board, int32_t dt)
{
    board.states.Update(dt);
    board.messages.Update(dt);
    board.signals.Update(dt);
    // The second delivery is for the signals: one that runs out in this step sends its message
    // only after the first delivery. Without it a lock would open one step later than the tests
    // expect.
    board.messages.Update(dt);
}

TEST(LevelBoardStates, SignalsOpenTheirOwnLockOnly)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    // A lock opens only if the message is "signal_msg" and its parameter names that lock. A
    // message that is itself called "enable_clicks" opens nothing, nor does a signal with an
    // unknown or empty name.
    const struct {
        const char* message;
        const char* param;
        bool clicks, scriptClicks;
    } cases[] = {
        {"signal_msg", "other", false, false},
        {"signal_msg", "", false, false},
        {"enable_clicks", "enable_clicks", false, false},
        {"signal_msg", "enable_clicks", true, false},
        {"signal_msg", "script_enable_clicks", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message) + ":" + c.param);
        // Both locks are shut again before each row, so one opened by an earlier row cannot hide a
        // failure.
        board.clicksEnabled = false;
        board.scriptClicksEnabled = false;
        board.OnMsg(c.message, c.param, "", LevelBoard::Params());
        EXPECT_EQ(board.clicksEnabled, c.clicks);
        EXPECT_EQ(board.scriptClicksEnabled, c.scriptClicks);
    }
}

TEST(LevelBoardStates, ScriptClickLockOpensAtOnceOrAfterItsTime)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    // The call shuts the lock at once and leaves a signal with 300 to run, which opens it again.
    board.EnableScriptClicksAfter(300);
    EXPECT_FALSE(board.scriptClicksEnabled);
    EXPECT_TRUE(board.signals.HasSignal("script_enable_clicks"));
    Step(board, 290);
    EXPECT_FALSE(board.scriptClicksEnabled);
    // The steps add up: 290 is still short of the 300, and 20 more make 310, which is past it.
    Step(board, 20);
    EXPECT_TRUE(board.scriptClicksEnabled);
    EXPECT_FALSE(board.clicksEnabled);  // the other lock is not touched

    board.scriptClicksEnabled = false;
    // With no delay the lock opens inside the call itself and no signal is left waiting.
    board.EnableScriptClicksAfter(0);
    EXPECT_TRUE(board.scriptClicksEnabled);
    EXPECT_FALSE(board.signals.HasSignal("script_enable_clicks"));
}

TEST(LevelBoardStates, EnteringAStateLocksClicksForTheirDelayAndDefaultDropsBuildTraces)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    board.SetGameState("game_default");
    EXPECT_EQ(board.GetGameState(), "game_default");
    EXPECT_TRUE(world.app.calls.empty());  // before the level started the dialogs are left alone

    // A build-mode highlight and preview, then back to the default state.
    board.highlights.Set(&board, "tree", "tree", 5, 0x00FF00, yasper::ptr<CoreItem>(), 3, 3);
    ASSERT_TRUE(board.highlights.HasRequest());
    board.levelStarted = true;
    board.SetGameState("game_build");
    Step(board, 10);
    // Entering the state has started the delay, and the lock is left to this signal. The steps of
    // 10 and 190 bring it to 200, by which time clicks are allowed again.
    EXPECT_TRUE(board.signals.HasSignal("enable_clicks"));
    Step(board, 190);
    EXPECT_TRUE(board.clicksEnabled);
    // Shut by hand, so that only the signal of the next state can open it.
    board.clicksEnabled = false;
    board.buildPreview.SetHidden(false);
    board.SetGameState("game_default");
    // The traces are checked only after the state machine has had a step in the new state.
    Step(board, 10);
    EXPECT_TRUE(board.buildPreview.IsHidden());
    EXPECT_FALSE(board.highlights.HasRequest());
    EXPECT_FALSE(board.clicksEnabled);
    // The delay starts anew with this state: at 10 + 180 = 190 clicks are still locked, and the
    // next 20 bring it to 210 and open them.
    Step(board, 180);
    EXPECT_FALSE(board.clicksEnabled);
    Step(board, 20);
    EXPECT_TRUE(board.clicksEnabled);

    // Single dialogs follow each change of state once the level has started, never a repeat.
    board.SetGameState("game_default");
    // "single:0" comes from entering the build mode and "single:1" from going back to the default
    // state. The repeated default state just above adds no third entry.
    EXPECT_EQ(world.app.calls, (Strings{"single:0", "single:1"}));
}

TEST(LevelBoardStates, TimeUpTellsTheScriptAndLetsNightFall)
{
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        BoardWorld world(kTimeScript);
        LevelBoard& board = *world.board;
        // The fade is started before the night is disabled, so both passes begin from the same
        // state and differ in that flag alone.
        board.night.StartFade();
        board.night.disabled = disabled;
        board.TimeIsUp();
        EXPECT_EQ(world.TakeLog(), Strings{"Time_is_up"});
        EXPECT_TRUE(board.timeIsUp);
        // A disabled night does not fall, yet the script is still told and timeIsUp is still set.
        EXPECT_EQ(board.night.falling, !disabled);
    }
}

// Night is off for level 1 of episode 1, for 0_0 and for the relax mode whatever the level. The
// neighbours 1_2 and 2_1 show that neither the first episode nor the first level of an episode is
// enough by itself.
TEST(LevelBoardDayNight, NightSetUpByLevelAndMode)
{
    const struct {
        int32_t episode, level;
        bool relax, disabled;
    } cases[] = {
        {1, 1, false, true}, {0, 0, false, true}, {1, 2, false, false}, {2, 1, false, false}, {3, 4, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.episode) + "_" + std::to_string(c.level) + (c.relax ? " relax" : ""));
        BoardWorld world;
        // Every case builds a new world, so the globals file is written and loaded again each
        // time, before SetupDayNight reads the start time and the darkness from it.
        std::ofstream("res/xml/globals.xml") << "<globals><Integer id=\"DAY_START_TIME\" value=\"90000\"/>"
                                                "<Integer id=\"NIGHT_ALPHA\" value=\"150\"/></globals>";
        world.globals.Load("res/xml/globals.xml");
        LevelBoard& board = *world.board;
        board.episode = c.episode;
        board.level = c.level;
        UserStat::Instance()->relaxMode = c.relax;
        // The flag has to be set beforehand, or the check at the end of the loop could not show
        // that the setup cleared it.
        ASSERT_TRUE(board.GetPassMap(0)->underlevel);
        board.SetupDayNight(false);
        // Even where the night is disabled, its start time and darkness are filled in from the
        // globals.
        EXPECT_EQ(board.night.disabled, c.disabled);
        EXPECT_EQ(board.night.dayStartTime, 90000);
        EXPECT_FLOAT_EQ(board.night.nightTarget, 150.0f);
        EXPECT_FLOAT_EQ(board.night.nightLevel, 150.0f);  // the level starts in full night
        EXPECT_FALSE(board.GetPassMap(0)->underlevel);
    }

    // A restored level keeps the saved night.
    BoardWorld world;
    LevelBoard& board = *world.board;
    // Values the globals would not produce, standing for a night that was read from a save.
    board.night.dayStartTime = 1234;
    board.night.nightLevel = 7.0f;
    board.SetupDayNight(true);
    EXPECT_EQ(board.night.dayStartTime, 1234);
    EXPECT_FLOAT_EQ(board.night.nightLevel, 7.0f);
    EXPECT_FALSE(board.night.disabled);
}

TEST(LevelBoardDayNight, VisualsWithoutTheCloudPictureAndTheManagersFirstMessage)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    // The managers must exist before the visuals are set up, because InitVisuals queues their
    // first message.
    board.InitScriptPart(world.board);
    board.InitVisuals(false);
    // No "IMG_OTHER_CLOUDS" among the images: the clouds have no picture and build no tiles.
    EXPECT_TRUE(board.clouds->GetVertices().empty());
    EXPECT_FALSE(board.allLocationsPrepared);
    for (const yasper::ptr<BaseManager>& manager : board.managers) {
        SCOPED_TRACE(manager->GetTypeName());
        // The message is only queued at this point. The queue is emptied by hand so that the
        // second InitVisuals can be checked for adding nothing.
        EXPECT_TRUE(manager->GetMsgs().HasMsg("on_create", ""));
        manager->GetMsgs().ClearQueue();
    }
    // Of the two checked here, only the buildings manager gets the "complete_init" signal.
    EXPECT_TRUE(board.buildingsMgr->GetSignals().HasSignal("complete_init"));
    EXPECT_FALSE(board.unitsMgr->GetSignals().HasSignal("complete_init"));

    // A restored level prepares every location and sends nothing.
    board.InitVisuals(true);
    EXPECT_TRUE(board.allLocationsPrepared);
    for (const yasper::ptr<BaseManager>& manager : board.managers) EXPECT_EQ(manager->GetMsgs().GetQueueSize(), 0);
}

TEST(LevelBoardDayNight, AmbienceReadsTheLocationAndThePlayer)
{
    BoardWorld world;
    world.host.soundIds = {{"SND_UFO_AMBIENCE", 9}, {"SND_RAIN", 4}};
    LevelBoard& board = *world.board;
    board.episode = 2;
    board.level = 6;
    // Entering the location creates its map, whose settings the next line writes to.
    board.SetCurrentLocation(3);
    board.GetPassMap(3)->settings.Insert("fon_sound", "SND_RAIN");
    world.levelInfo->SetLevelValue("UFO_CRYSTAL_TAKEN", 0);  // present, whatever its value
    // While the level value exists not even the location's own background sound is started.
    board.UpdateAmbience();
    EXPECT_TRUE(world.host.sounds.calls.empty());

    // Resetting the level info removes the value altogether, which setting it to 0 did not do.
    world.levelInfo->Reset();
    board.UpdateAmbience();
    ASSERT_EQ(world.host.sounds.calls.size(), 2u);
    // The first twelve characters are the call and the sound id 9; the remaining arguments are
    // left open.
    EXPECT_EQ(world.host.sounds.calls[0].substr(0, 12), "LoopSample 9");
    EXPECT_EQ(NPlayer::Instance()->GetFonSoundName(), "SND_RAIN");
    // The player is a shared instance that remembers the background sound, so it is released
    // before another test asks for it.
    NPlayer::ReleaseInstance();
}

}  // namespace
