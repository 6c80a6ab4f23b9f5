// The level managers with their script twins made by the fixture module "level_board": the pairing
// through "create_mgr", the cadence of on_update, on_rare_update and the queue, the reset, global events,
// the script's own signals, what the typed managers ask of their scripts, the saved form read back into
// a fresh manager, calls before the twin exists, and a twin that outlives its manager.

#include "LevelFixture.h"

#include "../profile/ScriptMachine.h"
#include "../world/MapFixtures.h"
#include "engine/TestFiles.h"
#include "script/bridge/NativeWrap.h"
#include "script/services/EventsManager.h"
#include "serialize/SavedGameRoundTrip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using namespace leveltest;

namespace {

using Strings = std::vector<std::string>;

class LevelManagersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        new EventsManager();
        vm.Init();
        tp = vm.GetMachine();
        guard = std::make_unique<profiletest::ScriptMachine>(tp);
        RegisterLevelClasses(vm);
        vm.LoadModule("level_board");
        board.vm = &vm;
    }
    void TearDown() override { EventsManager::Release(); }

    // A manager of the class paired with its twin through the module's "create_mgr".
    template <class T>
    yasper::ptr<T> Paired(const char* name)
    {
        yasper::ptr<T> manager(new T());
        const tinypy::tp_obj data = manager->MakeScriptData(&board);
        tinypy::tp_obj twin{};
        vm.Call("level_board", "create_mgr", "st>t", name, data, &twin);
        twins.push_back(twin);
        vm.SetGlobal(name, twin);  // kept reachable for the test's length
        return manager;
    }

    FixtureScripts scripts;
    enginetest::LogCapture log;
    NVm vm;
    tinypy::tp_machine* tp = nullptr;
    std::unique_ptr<profiletest::ScriptMachine> guard;
    worldtest::FakeBoard board;
    std::vector<tinypy::tp_obj> twins;
};

TEST_F(LevelManagersTest, CadenceQueueAndResetReachTheTwin)
{
    const yasper::ptr<UnitsMgr> units = Paired<UnitsMgr>("units_mgr");
    ASSERT_TRUE(units->GetVmItem()->IsInitialized());
    EXPECT_EQ(units->GetOwner(), &board);
    ClearCalls(tp);

    units->SendMsg("hello", "", "", nullptr);
    units->Update(10);
    EXPECT_EQ(Calls(tp), Strings{}) << "the first tick runs no script and delivers nothing";
    units->Update(10);
    EXPECT_EQ(Calls(tp), (Strings{"on_msg:units_mgr:hello:::", "on_update:units_mgr:20"}));

    // A message posted on an odd tick waits for the next even one.
    ClearCalls(tp);
    units->Update(10);
    units->SendMsg("later", "a", "b", nullptr);
    units->Reset();
    EXPECT_EQ(Calls(tp), Strings{"Reset_cache:units_mgr"});
    units->Update(10);
    EXPECT_EQ(CallsStartingWith(tp, "on_msg"), Strings{"on_msg:units_mgr:later:a:b:"});

    ClearCalls(tp);
    for (int i = units->GetTick(); i < 50; ++i) units->Update(7);
    EXPECT_EQ(units->GetTick(), 50);
    const Strings rare = CallsStartingWith(tp, "on_rare_update");
    ASSERT_EQ(rare, Strings{"on_rare_update:units_mgr:350"});
    const Strings all = Calls(tp);
    EXPECT_EQ(all.back(), "on_rare_update:units_mgr:350") << "after that tick's on_update";
    EXPECT_EQ(all[all.size() - 2], "on_update:units_mgr:14");
}

// A saved game's script part rebuilds a manager's twin from the data value "GetCDataByUIID" gives for
// the manager: that value binds the restored manager to its new twin on the current game board.
TEST_F(LevelManagersTest, TheSavedGameDataValuePairsARestoredManager)
{
    yasper::ptr<UnitsMgr> restored(new UnitsMgr());
    ASSERT_FALSE(restored->GetVmItem()->IsInitialized());
    ILevelBoard::SetCurrentGameBoard(&board);
    const tinypy::tp_obj data = restored->ToScriptValue(yasper::ptr<ISerializeItem>(restored));
    ILevelBoard::SetCurrentGameBoard(nullptr);
    ASSERT_NE(data.type, tinypy::TP_NONE);
    tinypy::tp_obj twin{};
    vm.Call("level_board", "create_mgr", "st>t", "units_mgr", data, &twin);
    vm.SetGlobal("units_mgr", twin);
    EXPECT_TRUE(restored->GetVmItem()->IsInitialized());
    EXPECT_EQ(restored->GetOwner(), &board);

    // Without a game board there is nothing to make it scriptable on.
    yasper::ptr<UnitsMgr> orphan(new UnitsMgr());
    EXPECT_EQ(orphan->ToScriptValue(yasper::ptr<ISerializeItem>(orphan)).type, tinypy::TP_NONE);
}

TEST_F(LevelManagersTest, ScriptSideMessagesSignalsAndGlobalEvents)
{
    const yasper::ptr<EventsMgr> events = Paired<EventsMgr>("events_mgr");
    const yasper::ptr<TasksMgr> tasks = Paired<TasksMgr>("tasks_mgr");
    EXPECT_EQ(EventsManager::Instance()->GetMsgSystemCount(), 2);
    ClearCalls(tp);

    // The twin posts to itself, starts one of its own signals and raises a global event.
    ASSERT_TRUE(guard->Run("events_mgr.SendMsg('only_name')\n"
                           "events_mgr.SendMsg('full', 'x', 'y', {'k': 'v'})\n"
                           "events_mgr.SendMsg('not_a_dict', 'x', 'y', 5)\n"
                           "events_mgr.Signals.Add('tick', 15)\n"
                           "events_mgr.SendGlobalMsg('farm_built', 'farm1')\n"
                           "events_mgr.AddSelfToGlobal('EMgrAlias')\n"
                           "print(events_mgr.get('anything') == '', events_mgr.GetCurMapIndex())\n"))
        << guard->ExceptionText();
    EXPECT_EQ(profiletest::Printed(), Strings{"1 0"});
    EventsManager::Instance()->Update(10);
    events->Update(10);
    tasks->Update(10);
    EXPECT_EQ(Calls(tp), Strings{});
    events->Update(10);  // 20 ms of signal time: "tick" runs out
    tasks->Update(10);
    EXPECT_EQ(
        CallsStartingWith(tp, "on_msg:events_mgr"),
        (Strings{"on_msg:events_mgr:only_name:::", "on_msg:events_mgr:full:x:y:k=v;",
                 "on_msg:events_mgr:not_a_dict:x:y:", "on_msg:events_mgr:global_event:farm_built:farm1:param2=;"}));
    events->Update(10);
    events->Update(10);
    EXPECT_EQ(CallsStartingWith(tp, "on_msg:events_mgr:signal_msg"), Strings{"on_msg:events_mgr:signal_msg:tick::"});
    EXPECT_EQ(CallsStartingWith(tp, "on_msg:tasks_mgr"),
              Strings{"on_msg:tasks_mgr:global_event:farm_built:farm1:param2=;"});
    ASSERT_TRUE(guard->Run("print(EMgrAlias == events_mgr)\n")) << guard->ExceptionText();
    EXPECT_EQ(profiletest::Printed().back(), "1");
}

TEST_F(LevelManagersTest, TypedManagersAskTheirScripts)
{
    const yasper::ptr<QuestsMgr> quests = Paired<QuestsMgr>("quests_mgr");
    const yasper::ptr<TasksMgr> tasks = Paired<TasksMgr>("tasks_mgr");
    const yasper::ptr<EventsMgr> events = Paired<EventsMgr>("events_mgr");
    ASSERT_TRUE(guard->Run("import level_board\nlevel_board.STARTED_QUESTS['q1'] = 1\n")) << guard->ExceptionText();
    ClearCalls(tp);
    board.currentLocation = 1;

    IQuestsMgr* asked = quests.GetRawPointer();
    EXPECT_TRUE(asked->IsQuestStarted("q1", 1));
    EXPECT_FALSE(asked->IsQuestStarted("q2", 0));
    EXPECT_FALSE(asked->IsQuestComplete("q1", 1));
    EXPECT_TRUE(asked->HasStartedQuests());
    tasks->CancelWalkGeneralTasks();
    tasks->InformPauseState(true);
    events->SendEvent("gems_changed");
    EXPECT_EQ(Calls(tp), (Strings{"is_quest_started:q1:1", "is_quest_started:q2:0", "is_quest_complete:q1:1",
                                  "cancel_tasks:1:walk_general:1", "Inform_pause_state:1", "Send_event:gems_changed"}));
}

TEST_F(LevelManagersTest, ManagerWithoutTwinSkipsItsScriptCalls)
{
    yasper::ptr<QuestsMgr> quests(new QuestsMgr());
    quests->SendMsg("queued", "", "", nullptr);
    for (int i = 0; i < 50; ++i) quests->Update(10);
    quests->Reset();
    EXPECT_FALSE(quests->IsQuestStarted("q1", 0));
    EXPECT_EQ(quests->GetTick(), 50);
    EXPECT_NE(log.text().find("NVmItem: call method 'on_update' of not initialized item"), std::string::npos);
    EXPECT_NE(log.text().find("NVmItem: call method 'Reset_cache' of not initialized item"), std::string::npos);
}

TEST_F(LevelManagersTest, SavedStateReadsBackIntoAFreshManager)
{
    yasper::ptr<BuildingsMgr> saved = Paired<BuildingsMgr>("buildings_mgr");
    saved->SetException("farm1", true);
    saved->EnableShopBuildings(false);
    saved->AddBuildTemplate("well");
    saved->SuspendBuildTemplate("well", true);
    saved->GetStateMachine().SetState("busy", NStateMachineStr::kEndless);
    for (int i = 0; i < 3; ++i) saved->Update(10);
    saved->SendMsg("waiting", "p", "", nullptr);
    saved->GetSignals().AddSignal("alarm", 500);

    // The manager's clusters are shared records: the whole saved-game form with its object table.
    const yasper::ptr<BuildingsMgr> loaded = savedgametest::RoundTripShared(saved);
    ASSERT_TRUE(loaded.IsValid());
    EXPECT_EQ(loaded->GetTick(), 3);
    EXPECT_EQ(loaded->GetStateMachine().GetCurrentState(), "busy");
    EXPECT_TRUE(loaded->GetMsgs().HasMsg("waiting", "p"));
    EXPECT_EQ(loaded->GetSignals().GetTimeLeft("alarm"), 500);
    EXPECT_EQ(loaded->GetExceptionName(), "farm1");
    EXPECT_EQ(loaded->GetExceptionHash(), saved->GetExceptionHash());
    EXPECT_TRUE(loaded->IsExceptionStrict());
    EXPECT_TRUE(loaded->IsShopDisabled());
    EXPECT_EQ(loaded->GetBuildTaskTemplateName(), "") << "suspended";
    loaded->SuspendBuildTemplate("well", false);
    EXPECT_EQ(loaded->GetBuildTaskTemplateName(), "well");
    EXPECT_EQ(loaded->GetBuildTaskTemplateSubtype(), "") << "the subtype is not saved";
}

TEST_F(LevelManagersTest, TwinOutlivingItsManagerMeetsAnEmptyHolder)
{
    {
        const yasper::ptr<UnitsMgr> units = Paired<UnitsMgr>("units_mgr");
        EXPECT_EQ(EventsManager::Instance()->GetMsgSystemCount(), 1);
    }
    EXPECT_EQ(EventsManager::Instance()->GetMsgSystemCount(), 0) << "the queue left the events manager";
    EXPECT_FALSE(guard->Run("units_mgr.SendMsg('late')\n"));
    EXPECT_NE(guard->ExceptionText().find("TypeError"), std::string::npos) << guard->ExceptionText();
    EXPECT_FALSE(guard->Run("units_mgr.Signals.Add('late', 10)\n"));
}

}  // namespace
