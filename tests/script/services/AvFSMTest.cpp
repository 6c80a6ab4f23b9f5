/*
 * The tests drive an AvFSM with events and check both the state it reaches and the exact order of
 * calls its receiver gets. FsmTest supplies a machine with the path hidden, showing, shown; a
 * typical test calls Init, sends events and compares the records. The second argument of
 * HandleEvent chooses the timing: true processes the queue at once if the machine has a state,
 * false leaves the event for Update or ProcessEvents. Saved bytes serve for the round trip and
 * also for building an inactive machine.
 */
#include "ServiceTestSupport.h"

#include "script/services/AvFSM.h"

#include <gtest/gtest.h>

using namespace Sexy;
using namespace services_test;
using Strings = std::vector<std::string>;

namespace {

// Records every receiver call; can refuse entering or leaving named states.
class Receiver : public IFSMReceiver {
public:
    bool OnCanEnter(AvString state, AvString event) override
    {
        // The call is recorded before the answer is given, so a refused entry still appears as the
        // last record.
        calls.push_back("canEnter:" + state + "," + event);
        return state != refuseEnter;
    }
    bool OnCanExit(AvString state, AvString event) override
    {
        calls.push_back("canExit:" + state + "," + event);
        return state != refuseExit;
    }
    void OnEnter(AvString state, AvString event) override { calls.push_back("enter:" + state + "," + event); }
    // Unlike the other callbacks, this one gets the next state as its second argument, not the
    // event: "exit:hidden,showing".
    void OnExit(AvString state, AvString next) override { calls.push_back("exit:" + state + "," + next); }
    void OnStateChanged() override { calls.push_back("changed"); }
    void OnHandle(AvString state, AvString event) override { calls.push_back("handle:" + state + "," + event); }
    void OnStateUpdate(AvString state, int dt) override
    {
        calls.push_back("update:" + state + "," + std::to_string(dt));
    }

    Strings calls;
    std::string refuseEnter;
    std::string refuseExit;
};

class FsmTest : public ::testing::Test {
protected:
    FsmTest()
    {
        fsm.SetReceiver(&receiver);
        fsm.AddTransition("show_event", "hidden", "showing");
        fsm.AddTransition("showing_complete_event", "showing", "shown");
    }

    // Declared before fsm so that it is destroyed after it; the machine is given a pointer to this
    // object.
    Receiver receiver;
    AvFSM fsm;
};

TEST_F(FsmTest, QueuedEventsReachTheEndInOneUpdate)
{
    fsm.Init("hidden");
    EXPECT_TRUE(receiver.calls.empty()) << "Init tells the receiver nothing";
    fsm.HandleEvent("show_event", false);
    // This event has no transition from hidden. It works only because the queue keeps its order
    // and the first event has already moved the machine to showing.
    fsm.HandleEvent("showing_complete_event", false);
    EXPECT_EQ(fsm.GetCurrentState(), "hidden");
    fsm.Update(16);
    EXPECT_EQ(fsm.GetCurrentState(), "shown");
    EXPECT_EQ(fsm.GetPreviousState(), "showing");
    // Both permissions are asked for before anything changes, exit first. The update call comes
    // once, after the queue is done, and names the final state.
    EXPECT_EQ(
        receiver.calls,
        Strings({"handle:hidden,show_event", "canExit:hidden,show_event", "canEnter:showing,show_event",
                 "exit:hidden,showing", "enter:showing,show_event", "changed", "handle:showing,showing_complete_event",
                 "canExit:showing,showing_complete_event", "canEnter:shown,showing_complete_event",
                 "exit:showing,shown", "enter:shown,showing_complete_event", "changed", "update:shown,16"}));
}

TEST_F(FsmTest, FirstTransitionWins)
{
    // The fixture already leads this event from hidden to showing; adding the same pair again must
    // not replace that target.
    fsm.AddTransition("show_event", "hidden", "shown");
    fsm.Init("hidden");
    fsm.HandleEvent("show_event", true);
    EXPECT_EQ(fsm.GetCurrentState(), "showing");
}

TEST_F(FsmTest, EventWithoutTransitionIsAskedAboutAndDropped)
{
    fsm.Init("hidden");
    fsm.HandleEvent("unknown", true);
    // The receiver is asked about leaving even though no transition exists. There is no canEnter
    // call, as there is no target state to name.
    EXPECT_EQ(receiver.calls, Strings({"handle:hidden,unknown", "canExit:hidden,unknown"}));
    EXPECT_TRUE(fsm.GetEvents().empty());
}

TEST_F(FsmTest, RefusedEntryOrExitDropsTheEvent)
{
    fsm.Init("hidden");
    receiver.refuseEnter = "showing";
    fsm.HandleEvent("show_event", true);
    EXPECT_EQ(fsm.GetCurrentState(), "hidden");
    // A refused entry leaves the machine as it was: the previous state is not set either.
    EXPECT_TRUE(fsm.GetPreviousState().empty());
    EXPECT_EQ(receiver.calls.back(), "canEnter:showing,show_event") << "OnExit is not called";

    receiver.refuseEnter.clear();
    receiver.refuseExit = "hidden";
    // Emptied so that the second half compares only its own calls. A refused exit ends the matter
    // earlier, before canEnter is asked.
    receiver.calls.clear();
    fsm.HandleEvent("show_event", true);
    EXPECT_EQ(fsm.GetCurrentState(), "hidden");
    EXPECT_EQ(receiver.calls, Strings({"handle:hidden,show_event", "canExit:hidden,show_event"}));
}

TEST(FsmInactive, NowProcessesOnAnInactiveMachineButUpdateDoesNot)
{
    // An inactive machine with a state: one read back from a save made before Init.
    AvFSM source;
    source.AddTransition("go", "a", "b");
    source.Init("a");
    // Init has made the source active, so the inactive machine is obtained by changing its saved
    // form and loading that.
    AvArray<unsigned char> bytes = SaveItem(source);
    bytes[0] = 2;  // the active flag: false
    AvFSM fsm;
    Receiver receiver;
    fsm.SetReceiver(&receiver);
    ASSERT_TRUE(LoadItem(fsm, bytes));
    ASSERT_FALSE(fsm.IsActive());
    fsm.HandleEvent("go", false);
    fsm.Update(10);
    // Update on an inactive machine neither handles the event nor reports a state update.
    EXPECT_TRUE(receiver.calls.empty());
    fsm.HandleEvent("go", true);
    // One "go" is enough to reach b; another one finds no transition from there and changes
    // nothing.
    EXPECT_EQ(fsm.GetCurrentState(), "b");
}

TEST_F(FsmTest, EventsBeforeInitWaitForTheFirstPass)
{
    fsm.HandleEvent("show_event", true);
    // Even with true the event stays queued, because without Init there is no state to start from.
    // Init does not process it either; the Update below does.
    EXPECT_EQ(fsm.GetEvents().Count(), 1);
    fsm.Init("hidden");
    fsm.Update(1);
    EXPECT_EQ(fsm.GetCurrentState(), "showing");
}

// A pass takes only the events queued before it began. So a receiver that queues an event on each
// entry cannot keep one pass running for ever.
TEST_F(FsmTest, EventsQueuedDuringAPassWaitForTheNext)
{
    class Chain : public IFSMReceiver {
    public:
        void OnEnter(AvString state, AvString) override
        {
            if (state == "showing") fsm->HandleEvent("showing_complete_event", false);
        }
        AvFSM* fsm = nullptr;
    } chain;
    chain.fsm = &fsm;
    fsm.SetReceiver(&chain);
    fsm.Init("hidden");
    fsm.HandleEvent("show_event", true);
    EXPECT_EQ(fsm.GetCurrentState(), "showing");
    fsm.ProcessEvents();
    EXPECT_EQ(fsm.GetCurrentState(), "shown");
}

TEST_F(FsmTest, SaveAndLoadRestoreStatesEventsAndTransitions)
{
    fsm.AddTransition("hide_event", "shown", "hidden");
    fsm.Init("hidden");
    // One completed transition and one waiting event give the current state, the previous state
    // and the queue distinct contents to save.
    fsm.HandleEvent("show_event", true);
    fsm.HandleEvent("later", false);
    const AvArray<unsigned char> bytes = SaveItem(fsm);

    AvFSM loaded;
    ASSERT_TRUE(LoadItem(loaded, bytes));
    EXPECT_TRUE(loaded.IsActive());
    EXPECT_EQ(loaded.GetInitialState(), "hidden");
    EXPECT_EQ(loaded.GetCurrentState(), "showing");
    EXPECT_EQ(loaded.GetPreviousState(), "hidden");
    ASSERT_EQ(loaded.GetEvents().Count(), 1);
    EXPECT_EQ(loaded.GetEvents()[0], "later");
    ASSERT_EQ(loaded.GetTransitions().size(), 3u);
    for (const auto& from : fsm.GetTransitions()) {
        const auto found = loaded.GetTransitions().find(from.first);
        ASSERT_NE(found, loaded.GetTransitions().end()) << from.first;
        // The inner maps are held by pointer, so their contents are compared, not the pointers.
        for (const auto& event : *from.second) EXPECT_EQ(found->second->at(event.first), event.second);
    }
    // Saving the loaded machine again must give the same bytes, which also covers saved data that
    // the getters above do not show.
    EXPECT_EQ(SaveItem(loaded), bytes);

    // A machine that never saw Init must survive the round trip too, and stay inactive with no
    // transitions.
    AvFSM fresh;
    AvFSM freshLoaded;
    ASSERT_TRUE(LoadItem(freshLoaded, SaveItem(fresh)));
    EXPECT_FALSE(freshLoaded.IsActive());
    EXPECT_TRUE(freshLoaded.GetTransitions().empty());
}

}  // namespace
