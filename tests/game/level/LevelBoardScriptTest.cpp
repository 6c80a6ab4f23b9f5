// The level board's script bootstrap, its task callbacks, the speed coefficients and the per-tick update.
#include "BoardSupport.h"
#include "engine/TestFiles.h"
#include "game/profile/ScriptMachine.h"

#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/profile/TaskSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

// Looks the name up in the builtins dictionary of the board's own script machine, the place where
// these tests find "BMgr", "UMgr" and "UI". Those names are there only once InitScriptPart has
// run, so a test calls this after the bootstrap.
tinypy::tp_obj Builtin(LevelBoard& board, const char* name)
{
    tinypy::tp_machine* tp = board.GetVm()->GetMachine();
    return tinypy::tp_get(tp, tinypy::tp_get_builtins(tp), tinypy::tp_make_string(name));
}

// A board after its bootstrap, with the interface's script holder on the script UI object.
class BootedBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bootstrap has to come first: it creates the "UI" object that the holder is tied to a
        // few lines below.
        world.board->InitScriptPart(world.board);
        // Drops the lines logged by the bootstrap, so a test that reads the log sees only what it
        // caused itself.
        world.TakeLog();
        world.app.hud.holder = yasper::ptr<NVmItem>(new NVmItem());
        // The holder needs the board's VM before Init, because the object given to Init lives in
        // that VM's machine.
        world.app.hud.holder->SetNVm(world.board->GetVm());
        world.app.hud.holder->Init(Builtin(*world.board, "UI"));
    }
    // TearDown runs before the fixture's members are destroyed, so the holder lets go of its
    // script object while the board and its VM still exist.
    void TearDown() override { world.app.hud.holder.release(); }

    BoardWorld world;
};

}  // namespace

TEST_F(BootedBoard, BootstrapCreatesManagersGlobalsAndTheUiInOrder)
{
    // SetUp ran the bootstrap; a fresh board's log is read here.
    BoardWorld fresh;
    // Empties the log of whatever building the world wrote, so the comparison below covers the
    // bootstrap alone.
    fresh.TakeLog();
    fresh.board->InitScriptPart(fresh.board);
    EXPECT_EQ(fresh.TakeLog(),
              (std::vector<std::string>{"create_mgr:buildings_mgr", "create_mgr:units_mgr", "create_mgr:tasks_mgr",
                                        "create_mgr:quests_mgr", "create_mgr:events_mgr", "create_ui",
                                        "Set_level_board", "reset"}));
    LevelBoard& board = *fresh.board;
    ASSERT_EQ(board.managers.size(), 5u);
    // The list order is not the creation order: the log above has buildings, units, tasks, quests,
    // events, while the list holds units, buildings, events, quests, tasks. Updates and cache
    // resets follow the list, so reordering it changes the order of a tick.
    const BaseManager* order[] = {board.GetUnitsMgr().get(), board.GetBuildingsMgr().get(), board.GetEventsMgr().get(),
                                  board.GetQuestsMgrPtr().get(), board.GetTasksMgr().get()};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(board.managers[i].get(), order[i]) << i;
    const struct {
        const char* global;
        const BaseManager* manager;
    } globals[] = {{"BMgr", board.GetBuildingsMgr().get()},
                   {"UMgr", board.GetUnitsMgr().get()},
                   {"TMgr", board.GetTasksMgr().get()},
                   {"QMgr", board.GetQuestsMgrPtr().get()},
                   {"EMgr", board.GetEventsMgr().get()}};
    for (const auto& g : globals) {
        // An ASSERT, since comparing the dictionaries below means something only when the manager
        // really has a script object.
        ASSERT_TRUE(g.manager->GetVmItem()->IsInitialized()) << g.global;
        // Compares the dictionaries themselves: the global must be the very object the manager
        // holds, so that a script changing "BMgr" changes what the manager calls into.
        EXPECT_EQ(Builtin(board, g.global).dict, g.manager->GetVmItem()->GetObject().dict) << g.global;
        // The owner is kept as the interface, so the board's address is converted to ILevelBoard
        // before the two pointers are compared.
        EXPECT_EQ(g.manager->GetOwner(), static_cast<ILevelBoard*>(&board));
    }
    EXPECT_EQ(Builtin(board, "UI").type, tinypy::TP_DICT);
    // The first call the application gets from the bootstrap is the one about the cursor; later
    // ones are left open here.
    EXPECT_EQ(fresh.app.calls.front(), "cursor");
    EXPECT_FLOAT_EQ(board.unitSpeeds.unitSpeed, 10.0f);
    EXPECT_FLOAT_EQ(board.unitSpeeds.raptorRunSpeed, 18.0f);
    EXPECT_TRUE(board.farmFieldTemplate.IsValid());
    EXPECT_TRUE(board.foresterFieldTemplate.IsValid());
}

TEST_F(BootedBoard, AddGameTaskFillsFreeSlotsUntilNoneIsLeft)
{
    LevelBoard& board = *world.board;
    board.currentLocation = 0;
    tinypy::tp_machine* tp = board.GetVm()->GetMachine();
    // A dictionary made on the board's machine, later passed as the optional extra data of a task.
    const tinypy::tp_obj params = tinypy::tp_make_dict(tp);
    tinypy::tp_set(tp, params, tinypy::tp_make_string("k"), tinypy::tp_make_string("v"));

    // The results start at -2, which is neither a slot index nor the -1 that reports a full board,
    // so a call that never wrote its result cannot pass for a valid answer.
    int32_t first = -2;
    board.GetVm()->Call("level_board", "add_task", "sf>i", "build_farm", 2.7, &first);
    const yasper::ptr<TaskSlot> slot = world.levelInfo->taskSlots[static_cast<size_t>(first)];
    // Free slots are handed out from the highest index down: the four calls of this test return 2,
    // 1, 0 and then -1.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(std::string(slot->template_name.c_str()), "build_farm");
    // The script hands the count over as a number with a fraction, and the slot keeps the whole
    // part: 2.7 becomes 2.
    EXPECT_EQ(slot->count, 2);
    EXPECT_EQ(std::string(slot->text_id.c_str()), "");
    EXPECT_TRUE(slot->extraInfo.empty());

    int32_t second = -2;
    // The letters before ">" describe the arguments in order (string, number, string, dictionary)
    // and the one after it the integer result. The text id and the dictionary may be left out, as
    // in the first call, which leaves the slot's text id and extra info empty.
    board.GetVm()->Call("level_board", "add_task", "sfst>i", "cut", 5.0, "TXT_CUT", params, &second);
    EXPECT_EQ(second, 1);
    const yasper::ptr<TaskSlot> other = world.levelInfo->taskSlots[1];
    EXPECT_EQ(std::string(other->text_id.c_str()), "TXT_CUT");
    // The entries of the script dictionary arrive in the slot's own map as strings, key by key.
    EXPECT_EQ(std::string(other->extraInfo[AvString("k")].c_str()), "v");

    int32_t third = -2;
    int32_t none = -2;
    board.GetVm()->Call("level_board", "add_task", "sf>i", "a", 1.0, &third);
    board.GetVm()->Call("level_board", "add_task", "sf>i", "b", 1.0, &none);
    EXPECT_EQ(third, 0);
    // With all three slots taken the call reports -1 to the script instead of raising an error.
    EXPECT_EQ(none, -1);
}

TEST_F(BootedBoard, SendMessageTable)
{
    LevelBoard& board = *world.board;
    const yasper::ptr<TaskSlot> slot = world.levelInfo->taskSlots[1];
    // The rows run in order on one slot that is never reset, so each expects what the earlier ones
    // left. "TXT_A" from the first row stays to the end, and the count goes from 0 to 17 and back
    // to 0, because "many" is not a number. In the last row is_complete is already true from the
    // row before; what "task_remove" adds there is is_hiding.
    struct Case {
        const char* message;
        const char* mparam;
        bool complete, hiding;
        const char* text;
        int count;
    } cases[] = {
        {"set_task_text", "TXT_A", false, false, "TXT_A", 0}, {"set_task_count", "17", false, false, "TXT_A", 17},
        {"set_task_count", "many", false, false, "TXT_A", 0}, {"something_else", "x", false, false, "TXT_A", 0},
        {"task_complete", "", true, false, "TXT_A", 0},       {"task_remove", "", true, true, "TXT_A", 0},
    };
    // The loop compares the whole log after every message, so nothing older may be left in it.
    world.TakeLog();
    for (const Case& c : cases) {
        // The slot index travels as a script number, hence the "f" and the 1.0 for slot 1.
        board.GetVm()->Call("level_board", "send_message", "fss>", 1.0, c.message, c.mparam);
        EXPECT_EQ(slot->is_complete, c.complete) << c.message;
        EXPECT_EQ(slot->is_hiding, c.hiding) << c.message;
        EXPECT_EQ(std::string(slot->text_id.c_str()), c.text) << c.message;
        EXPECT_EQ(slot->count, c.count) << c.message << " " << c.mparam;
        // The interface hears of every message in the table, including "something_else", which
        // leaves the slot as it was. The line carries the slot index, the message and its
        // parameter.
        EXPECT_EQ(world.TakeLog(),
                  std::vector<std::string>{std::string("On_external_msg:1:") + c.message + ":" + c.mparam});
    }
    // A slot without a task record changes nothing but still reaches the interface.
    world.levelInfo->taskSlots[0] = yasper::ptr<TaskSlot>();
    // The parameter is left out here, and the interface gets an empty string for it, so the logged
    // line ends with a colon.
    board.GetVm()->Call("level_board", "send_message", "fs>", 0.0, "task_complete");
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"On_external_msg:0:task_complete:"});
}

TEST_F(BootedBoard, SendMessageToASlotOutOfRangeIsAnErrorOfTheCallingScript)
{
    enginetest::LogCapture log;
    // The runner executes script text on the board's own machine, so the text can use the global
    // "UI" just as the level's scripts do.
    profiletest::ScriptMachine runner(world.board->GetVm()->GetMachine());
    // The level has three slots, 0 to 2, so 3 is the first index past the end and -1 the first
    // below the start.
    const struct {
        const char* slot;
        const char* line;
    } cases[] = {
        {"3", "Not enough task-slots: message='task_complete', mparam='p', slot=3"},
        {"-1", "Not enough task-slots: message='task_complete', mparam='p', slot=-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const std::string call = std::string("UI.SendMessage(") + c.slot + ", 'task_complete', 'p')";
        // The script can catch it, and the game goes on...
        profiletest::Printed().clear();
        // Run itself succeeds because the script handles the error. "refused" as the only printed
        // line shows that the call raised before 'sent' could be printed.
        EXPECT_TRUE(runner.Run("try:\n    " + call + "\n    print('sent')\nexcept:\n    print('refused')\n"))
            << runner.ExceptionText();
        EXPECT_EQ(profiletest::Printed(), std::vector<std::string>{"refused"});
        EXPECT_TRUE(log.contains(c.line));
        // ...and an uncaught one is the script's error, named for the call.
        EXPECT_FALSE(runner.Run(call + "\n"));
        EXPECT_EQ(runner.ExceptionText(), "(SendMessage) IndexError: Not enough task-slots");
        // The uncaught error stays on the shared machine until it is cleared; the next case must
        // not start with it pending.
        tinypy::tp_clear_exception(world.board->GetVm()->GetMachine());
    }
    // No slot changed and the interface heard nothing.
    for (const yasper::ptr<TaskSlot>& slot : world.levelInfo->taskSlots) EXPECT_FALSE(slot->is_complete);
    EXPECT_TRUE(world.TakeLog().empty());
}

TEST(LevelBoardSpeeds, SpeedCoefficientTable)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    // This board is not bootstrapped, so the base speeds are read from the globals by hand before
    // any coefficient is worked out.
    board.unitSpeeds.ReadGlobals();
    // WORK_COEFF is a percentage that counts only above zero: 150 gives 1.5, 100 gives 1.0, and
    // both 0 and -5 fall back to 1.0. Red gems raise the general above the workers: one gem turns
    // 1.25 into 1.375, none leaves 1.375 as it is, and twelve give 2.0. The active flags do not
    // simply mean "faster than 1": the last row has a worker coefficient of 1.25 with both flags
    // at 0.
    struct Case {
        int bonusRun, shoes, redGems, work;
        float workerCoeff, generalCoeff, workCoeff;
        int unitBonusActive, generalBonusActive, generalStatic;
    } cases[] = {
        {0, 0, 0, 0, 1.0f, 1.0f, 1.0f, 0, 0, 0},
        {4, 2, 12, -5, 1.375f, 2.0f, 1.0f, 1, 0, 8},
        {4, 2, 0, 150, 1.375f, 1.375f, 1.5f, 1, 1, 1},
        {1, 3, 1, 100, 1.25f, 1.375f, 1.0f, 0, 0, 3},
    };
    for (const Case& c : cases) {
        world.levelInfo->SetLevelValue("BONUS_RUN_SPEED", c.bonusRun);
        world.levelInfo->SetLevelValue("SHOE_COEFF", c.shoes);
        world.levelInfo->SetLevelValue("WORK_COEFF", c.work);
        // The stock belongs to the shared UserStat and can only be changed by an amount, so the
        // difference to the wanted number is added. It may be negative: going from 12 gems to 0
        // adds -12.
        UserStat::Instance()->AddResValue("gem_red", c.redGems - UserStat::Instance()->GetResValue("gem_red"));
        board.UpdateSpeedCoefficients();
        EXPECT_FLOAT_EQ(board.unitSpeeds.workerSpeedCoeff, c.workerCoeff) << c.bonusRun << c.shoes;
        EXPECT_FLOAT_EQ(board.unitSpeeds.generalSpeedCoeff, c.generalCoeff) << c.bonusRun << c.shoes << c.redGems;
        EXPECT_FLOAT_EQ(board.unitSpeeds.workCoeff, c.workCoeff) << c.work;
        // None of the inputs in the table touches the run coefficient.
        EXPECT_FLOAT_EQ(board.unitSpeeds.runCoeff, 2.0f);
        // The results are also written back as level values, next to the inputs that were read
        // from there.
        EXPECT_EQ(world.levelInfo->GetLevelValue("IS_UNIT_SPEEDBONUS_ACTIVE"), c.unitBonusActive);
        EXPECT_EQ(world.levelInfo->GetLevelValue("IS_GENERAL_SPEEDBONUS_ACTIVE"), c.generalBonusActive);
        EXPECT_EQ(world.levelInfo->GetLevelValue("GENERAL_STATIC_SPEED"), c.generalStatic);
    }
}

TEST_F(BootedBoard, UpdateRunsItemsBeforeManagersAndTheirCachesWithTheBoostAndCadence)
{
    LevelBoard& board = *world.board;
    yasper::ptr<Building> hut = world.Make<Building>("building", "house", 1, 4, 4);
    // Creating the building queues its "on_create" instead of calling the script at once, which is
    // why the message shows up only during the updates below.
    board.CreateBuilding(true, yasper::ptr<CoreItem>(hut));
    world.TakeLog();
    // The camera stands still on a world of its size, so no replayed pointer move restarts the idle clock.
    board.camera->SetWorldSize(4000.0f, 4000.0f);
    board.lastCameraPosition = board.camera->position;

    board.Update(10);
    board.Update(10);
    const std::vector<std::string> log = world.TakeLog();
    // The item's queued "on_create" comes on its second update, before the managers of that tick; each
    // tick ends with every manager's cache reset in list order.
    const std::vector<std::string> secondTick(log.end() - 11, log.end());
    // The last eleven lines are one on_create, five on_update and five Reset_cache. Taking them
    // from the end keeps the check free of what the first tick logged.
    EXPECT_EQ(secondTick,
              (std::vector<std::string>{"on_create:" + std::string(hut->uid.c_str()), "on_update:units_mgr",
                                        "on_update:buildings_mgr", "on_update:events_mgr", "on_update:quests_mgr",
                                        "on_update:tasks_mgr", "Reset_cache:units_mgr", "Reset_cache:buildings_mgr",
                                        "Reset_cache:events_mgr", "Reset_cache:quests_mgr", "Reset_cache:tasks_mgr"}))
        << log.size();
    EXPECT_EQ(board.tick, 2);
    // Two ticks of 10 with a still camera and no boost add up to 20.
    EXPECT_EQ(board.idleClock, 20);

    // The boost doubles the time of everything after the night; the night still takes the tick as it is.
    board.unitSpeeds.boostOn = true;
    const int32_t nightBefore = board.night.elapsed;
    board.Update(10);
    // The boosted tick of 10 counts as 20 for the idle clock, which goes from 20 to 40.
    EXPECT_EQ(board.idleClock, 40);
    EXPECT_EQ(board.night.elapsed - nightBefore, 10);

    // A paused game or no game: nothing runs.
    world.app.game.paused = true;
    board.Update(10);
    world.app.hasGame = false;
    board.Update(10);
    // The counter stands at 3 for the two plain ticks and the boosted one; the two refused updates
    // do not count.
    EXPECT_EQ(board.tick, 3);
}

TEST_F(BootedBoard, ANullPointerMetInAnUpdateSkipsTheRestOfThatTickOnly)
{
    LevelBoard& board = *world.board;
    // An empty entry at the end of the manager list: every tick reaches it after the other managers.
    board.managers.push_back(yasper::ptr<BaseManager>());
    world.TakeLog();
    board.Update(10);
    board.Update(10);
    const std::vector<std::string> log = world.TakeLog();
    // Every tick stops at the empty manager: the caches of that tick are never reset, and the next tick runs.
    EXPECT_EQ(board.tick, 2);
    for (const std::string& line : log) EXPECT_EQ(line.find("Reset_cache"), std::string::npos) << line;
    // The managers listed before the empty entry did get their update, so the work done up to that
    // point is kept.
    EXPECT_NE(std::find(log.begin(), log.end(), "on_update:units_mgr"), log.end());
    // With the empty entry gone the same board runs a full tick again, whose last logged step is
    // the cache reset of the last manager in the list.
    board.managers.pop_back();
    board.Update(10);
    EXPECT_NE(world.TakeLog().back().find("Reset_cache:tasks_mgr"), std::string::npos);
}

TEST_F(BootedBoard, StartLevelAndPauseNoticeReachTheirScripts)
{
    world.board->StartLevel(true);
    world.board->InformPauseState(false);
    EXPECT_EQ(world.TakeLog(), (std::vector<std::string>{"show_start_dlg:1", "Inform_pause_state:0"}));
    EXPECT_TRUE(world.board->levelStarted);
    // Searched for rather than compared whole, because the bootstrap in SetUp has already left
    // calls of its own in the application's list.
    EXPECT_NE(std::find(world.app.calls.begin(), world.app.calls.end(), "single:1"), world.app.calls.end());
}

TEST(LevelBoardThreads, ABoardBuiltAndBootstrappedOnALoadingThreadRunsOnTheMainThread)
{
    BoardWorld world;
    // The world's own board may have queues registered already, so the test counts from this
    // number instead of from zero.
    const int32_t queuesBefore = EventsManager::Instance()->GetMsgSystemCount();
    yasper::ptr<LevelBoard> loaded;
    std::atomic<bool> done{false};
    std::thread loader([&loaded, &done] {
        // Construction and bootstrap both happen on the loading thread, so the script machine, the
        // managers and their message queues are all created there.
        loaded = yasper::ptr<LevelBoard>(new LevelBoard());
        loaded->InitScriptPart(loaded);
        // Set last, so the main thread keeps its loop going through the whole bootstrap. It reads
        // the loaded pointer only after the join.
        done = true;
    });
    // Meanwhile the main thread keeps delivering application events, as the running application does.
    int32_t rounds = 0;
    while (!done) {
        // Events are added and delivered while the other thread registers queues with the same
        // manager, so both threads work on its list of queues at once.
        EventsManager::Instance()->AddEvent("tick", "", "", nullptr);
        EventsManager::Instance()->Update(10);
        ++rounds;
    }
    loader.join();
    EXPECT_GT(rounds, 0);
    // The board's queue and its five managers' queues were registered from the loading thread.
    EXPECT_EQ(EventsManager::Instance()->GetMsgSystemCount(), queuesBefore + 6);
    EXPECT_EQ(loaded->managers.size(), 5u);
    // The current board is one process-wide pointer. The loaded board has to be current while it
    // updates, and the world's board is put back before the loaded one is released, so the pointer
    // never names a destroyed board.
    ILevelBoard::SetCurrentGameBoard(loaded.get());
    loaded->Update(10);
    loaded->Update(10);
    EXPECT_EQ(loaded->tick, 2);
    ILevelBoard::SetCurrentGameBoard(world.board.get());
    loaded.release();
    // Releasing the board must take all six of its queues out of the events manager; one left
    // behind would be delivered to after its owner is gone.
    EXPECT_EQ(EventsManager::Instance()->GetMsgSystemCount(), queuesBefore);
}
