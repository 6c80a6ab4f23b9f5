/*
 * Exercises a state machine with named, optionally timed states. SetState asks the receiver and
 * switches the current state, while Update does the entering, the countdown and the exit, so most
 * cases alternate the two. Each step is seen from two sides: the calls the receiver records and
 * the "state_machine" messages in the queue, which Posted reads and clears. The last case checks
 * that a save restores the states and flags but leaves the receiver alone.
 */
#include "ServiceTestSupport.h"

#include "script/services/NStateMachineStr.h"

#include <gtest/gtest.h>

using namespace Sexy;
using namespace services_test;
using Strings = std::vector<std::string>;

namespace {

// Records the receiver calls as "enter:name", "exit:name", "ask:cur>req"; can refuse changes.
class Receiver : public IStatesReceiverStr {
public:
    // The names are copied into text at once, so the record does not depend on the state objects
    // afterwards.
    void OnStateEnter(NStateStr* state) override { calls.push_back("enter:" + state->name); }
    void OnStateExit(NStateStr* state) override { calls.push_back("exit:" + state->name); }
    bool CanChangeState(NStateStr* current, NStateStr* requested) override
    {
        calls.push_back("ask:" + current->name + ">" + requested->name);
        return allow;
    }

    Strings calls;
    // Set to false to make the receiver refuse; the question is still recorded.
    bool allow = true;
};

class StateMachineTest : public ::testing::Test {
protected:
    StateMachineTest()
    {
        // The queue takes messages only while it has a listener. Nothing is delivered to this one,
        // since Posted reads the queue directly.
        queue.AddListener(&listener);
        machine.SetReceiver(&receiver);
        machine.msgSystem = &queue;
    }

    // Messages posted since the last call, as "kind/state" (with " prev>next" for changes).
    Strings Posted()
    {
        Strings out;
        // Reads the waiting messages without running the queue's Update, so their posting order is
        // kept.
        for (const std::string& text : QueuedTexts(queue)) {
            const std::string prefix = "state_machine/";
            EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
            out.push_back(text.substr(prefix.size()));
        }
        // Cleared so that the next call returns new messages only; cases also call Posted just to
        // throw away the messages of their setup.
        queue.ClearQueue();
        return out;
    }

    NMsgSystem queue;
    RecordingListener listener;
    Receiver receiver;
    NStateMachineStr machine;
};

TEST_F(StateMachineTest, FirstStateIsTakenSilentlyAndEnteredAtNextUpdate)
{
    machine.SetState("idle", -1);
    EXPECT_EQ(machine.GetCurrentState(), "idle");
    // With no current state to leave, the receiver is not asked and no change is posted. The enter
    // call waits for Update.
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_TRUE(Posted().empty());
    machine.Update(10);
    EXPECT_EQ(receiver.calls, Strings({"enter:idle"}));
    EXPECT_EQ(Posted(), Strings({"enter/idle"}));
    // The time -1 makes the state endless, so no amount of time ends it.
    machine.Update(10000);
    EXPECT_TRUE(Posted().empty()) << "an endless state never runs out";
}

TEST_F(StateMachineTest, TimedStateCountsDownThenRestsInInactive)
{
    machine.SetState("build", 30);
    machine.Update(10);
    // Entering and counting down happen in the same update: 30 - 10 = 20.
    EXPECT_EQ(machine.current.timeLeft, 20);
    EXPECT_EQ(Posted(), Strings({"enter/build"}));
    machine.Update(10);
    machine.Update(10);
    // After three updates of 10 the time is exactly 0, but the state is not left yet. The next
    // update finds no time left and makes the exit.
    EXPECT_EQ(machine.current.timeLeft, 0);
    EXPECT_TRUE(Posted().empty());
    machine.Update(10);
    EXPECT_EQ(Posted(), Strings({"exit/build", "enter/inactive"}));
    EXPECT_EQ(machine.GetCurrentState(), "inactive");
    machine.Update(10);
    // Once a state has run out, each further update leaves and re-enters "inactive", so listeners
    // must expect the pair repeatedly.
    EXPECT_EQ(Posted(), Strings({"exit/inactive", "enter/inactive"})) << "inactive reports again every update";
    EXPECT_EQ(receiver.calls,
              Strings({"enter:build", "exit:build", "enter:inactive", "exit:inactive", "enter:inactive"}));
}

TEST_F(StateMachineTest, ZeroOrNegativeTimeRunsOutInTheFirstUpdate)
{
    // -5 is not endless, although -1 is: other negative times act like 0. The state is still
    // entered before it is left, all in one update.
    for (int time : {0, -5}) {
        NStateMachineStr m;
        m.msgSystem = &queue;
        m.SetState("flash", time);
        m.Update(10);
        EXPECT_EQ(Posted(), Strings({"enter/flash", "exit/flash", "enter/inactive"})) << time;
    }
}

TEST_F(StateMachineTest, ChangesAskTheReceiverAndPostChange)
{
    machine.SetState("a", -1);
    machine.Update(1);
    Posted();
    machine.SetState("b", 50);
    EXPECT_EQ(receiver.calls.back(), "ask:a>b");
    const Strings posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    // The change message has an empty second parameter, hence the slash followed by a space before
    // the named parameters. Those are searched for one by one, so their order is left open.
    EXPECT_EQ(posted[0].rfind("change/ ", 0), 0u);
    EXPECT_NE(posted[0].find(" prev_state=a"), std::string::npos);
    EXPECT_NE(posted[0].find(" next_state=b"), std::string::npos);
    EXPECT_EQ(machine.GetCurrentState(), "b");
    // The switch is immediate but the entry is not: "b" is current with entered false until the
    // next Update.
    EXPECT_FALSE(machine.current.entered);
    machine.Update(10);
    EXPECT_EQ(Posted(), Strings({"enter/b"}));
}

TEST_F(StateMachineTest, SetStateNowPostsChangeAndEnterAtOnce)
{
    machine.SetState("a", -1);
    machine.Update(1);
    Posted();
    // What the script class's "SetStateNow" does.
    machine.SetState("now", -1);
    // The small update performs the entry that SetState left pending; without it just the change
    // would be posted.
    machine.Update(1);
    const Strings posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].rfind("change/", 0), 0u);
    EXPECT_EQ(posted[1], "enter/now");
}

TEST_F(StateMachineTest, RefusedChangeKeepsTheState)
{
    machine.SetState("a", -1);
    machine.Update(1);
    Posted();
    receiver.allow = false;
    machine.SetState("b", 50);
    EXPECT_EQ(machine.GetCurrentState(), "a");
    // The refused request stays readable in requested, so requested and current can differ.
    EXPECT_EQ(machine.requested.name, "b");
    EXPECT_TRUE(Posted().empty());
}

TEST_F(StateMachineTest, SameStateAgainIsReentered)
{
    machine.SetState("a", -1);
    machine.Update(1);
    Posted();
    machine.SetState("a", -1);
    // Asking for the current state is treated as a real change: the receiver is asked, a change is
    // posted and the state is entered again.
    EXPECT_EQ(receiver.calls.back(), "ask:a>a");
    ASSERT_EQ(Posted().size(), 1u);
    machine.Update(1);
    EXPECT_EQ(Posted(), Strings({"enter/a"}));
}

TEST_F(StateMachineTest, RequestingInactivePostsChangeButNoEnter)
{
    machine.SetState("a", -1);
    machine.Update(1);
    Posted();
    machine.SetState("inactive", -1);
    EXPECT_EQ(Posted().size(), 1u);
    // An explicit request for "inactive" posts its change and then stays quiet, unlike the
    // "inactive" a timed state runs out into, which reports in each update.
    machine.Update(100);
    machine.Update(100);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(StateMachineTest, ReceiverSettingAStateOnEntryCutsTheUpdate)
{
    class Redirect : public IStatesReceiverStr {
    public:
        void OnStateEnter(NStateStr* state) override
        {
            // Changes the state from inside the enter callback, while the machine's Update is
            // still running.
            if (state->name == "gate") machine->SetState("beyond", 5);
        }
        NStateMachineStr* machine = nullptr;
    } redirect;
    redirect.machine = &machine;
    machine.SetReceiver(&redirect);
    // With time 0 "gate" would run out in the update that enters it. Since the callback replaces
    // it first, the rest of that update must not touch "beyond".
    machine.SetState("gate", 0);
    machine.Update(10);
    EXPECT_EQ(machine.GetCurrentState(), "beyond");
    EXPECT_EQ(machine.current.timeLeft, 5) << "the new state is not counted down in the same update";
    machine.Update(10);
    // The enter message is the last one, so "beyond" has not been left in the update that entered
    // it.
    EXPECT_EQ(Posted().back(), "enter/beyond");
}

TEST_F(StateMachineTest, PausedAndSkipStepFlags)
{
    machine.SetState("p", 30);
    machine.Update(1);
    machine.current.paused = true;
    machine.Update(10);
    // One update of 1 took 30 to 29, and the paused update took nothing.
    EXPECT_EQ(machine.current.timeLeft, 29);
    machine.current.paused = false;
    machine.current.skipStep = true;
    // skipStep holds the countdown for one update and is cleared by it, while paused stays until
    // it is reset by hand.
    machine.Update(10);
    EXPECT_EQ(machine.current.timeLeft, 29);
    EXPECT_FALSE(machine.current.skipStep);
}

TEST_F(StateMachineTest, ResetPendingSetsInactiveSilently)
{
    machine.SetState("a", 50);
    machine.resetPending = true;
    // The reset replaces "a" before it was ever entered, so neither "enter/a" nor any exit is
    // posted. "inactive" counts as already entered, so no entry follows either.
    machine.Update(10);
    EXPECT_FALSE(machine.resetPending);
    EXPECT_EQ(machine.GetCurrentState(), "inactive");
    EXPECT_TRUE(machine.current.entered);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(StateMachineTest, WithoutQueueTheReceiverStillHears)
{
    machine.msgSystem = nullptr;
    machine.SetState("a", 0);
    machine.Update(10);
    // The receiver and the queue are told independently; a missing queue drops the messages but
    // not the calls.
    EXPECT_EQ(receiver.calls, Strings({"enter:a", "exit:a", "enter:inactive"}));
    EXPECT_TRUE(Posted().empty());
}

TEST(StateMachineFresh, UpdateWithoutStateDoesNothing)
{
    NStateMachineStr machine;
    machine.Update(10);
    EXPECT_TRUE(machine.GetCurrentState().empty());
}

TEST_F(StateMachineTest, SaveAndLoadRoundTrip)
{
    machine.SetState("a", -1);
    machine.Update(1);
    machine.SetState("b", 40);
    machine.Update(15);
    // Sets flags away from the values they would have after plain use, so a field missing from the
    // save would show after loading.
    machine.current.skipStep = true;
    machine.spareFlag = true;
    const AvArray<unsigned char> bytes = SaveItem(machine);

    NStateMachineStr loaded;
    Receiver other;
    loaded.SetReceiver(&other);
    ASSERT_TRUE(LoadItem(loaded, bytes));
    EXPECT_EQ(loaded.current.name, "b");
    // "b" started with 40 and ran for 15, so 25 is left, while duration keeps the full 40.
    EXPECT_EQ(loaded.current.timeLeft, 25);
    EXPECT_EQ(loaded.current.duration, 40);
    EXPECT_TRUE(loaded.current.entered);
    EXPECT_TRUE(loaded.current.skipStep);
    EXPECT_FALSE(loaded.current.endless);
    EXPECT_EQ(loaded.requested.name, "b");
    EXPECT_TRUE(loaded.spareFlag);
    EXPECT_EQ(loaded.receiver, &other) << "the receiver stays";
    // Saving the loaded machine again must give the same number of bytes, which catches a field
    // read but not written back, or the reverse.
    EXPECT_EQ(bytes.size(), SaveItem(loaded).size());
}

}  // namespace
