/*
 * Exercises named countdown timers that post a "signal_msg" to a message queue when they run out.
 * The fixture joins a timer system, a queue and a recording listener, and Tick moves time forward
 * through the first two so that a case sees which names fired. Other cases check lookup by name,
 * including equal names and equal hashes, and the saved form. Timers need a queue to be set before
 * they can be added.
 */
#include "ServiceTestSupport.h"

#include "core/SuperFastHash.h"
#include "script/services/NSignalsSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Sexy;
using namespace services_test;
using Strings = std::vector<std::string>;

namespace {

class SignalsTest : public ::testing::Test {
protected:
    // The listener has to be registered, because a queue without listeners drops what the timers
    // post and Tick would then return nothing.
    SignalsTest()
    {
        queue.AddListener(&listener);
        signals.SetMsgSystem(&queue);
    }

    // Runs the signals, then drains the queue; returns the names of the timers that fired.
    Strings Tick(int dt)
    {
        listener.received.clear();
        // The timers must run before the queue: they post here, and the next line delivers in the
        // same tick. In the other order each firing would show up one tick late.
        signals.Update(dt);
        queue.Update(dt);
        Strings fired;
        for (const Received& message : listener.received) {
            EXPECT_EQ(message.name, "signal_msg");
            fired.push_back(message.param1);
        }
        return fired;
    }

    NMsgSystem queue;
    RecordingListener listener;
    NSignalsSystem signals;
};

// Two different names with the same SuperFastHash, found by a search over short names.
std::pair<std::string, std::string> CollidingNames()
{
    // Maps each hash to the first name that produced it. There are 37 characters and four places,
    // so at most 37^4 = 1874161 names are tried.
    std::map<uint32_t, std::string> seen;
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789_";
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet)
                for (char d : alphabet) {
                    const std::string name{a, b, c, d};
                    const uint32_t hash = SuperFastHash(name.data(), 4);
                    // emplace leaves an existing entry alone and reports false, so found.first
                    // then points to the earlier name with this hash. The names differ because the
                    // loops build each one once.
                    const auto found = seen.emplace(hash, name);
                    if (!found.second) return {found.first->second, name};
                }
    // Reached when no two names share a hash; the caller checks for the empty pair.
    return {};
}

TEST_F(SignalsTest, ShortTimerFiresOnceAndIsGone)
{
    signals.AddSignal("t", 1);
    EXPECT_EQ(Tick(20), Strings({"t"}));
    EXPECT_EQ(signals.GetSignalCount(), 0);
    // A timer that has fired answers like one that never existed: -1 and false.
    EXPECT_EQ(signals.GetTimeLeft("t"), -1);
    EXPECT_FALSE(signals.HasSignal("t"));
    EXPECT_EQ(Tick(20), Strings());
}

TEST_F(SignalsTest, ProgressAndTimeLeft)
{
    signals.AddSignal("build", 200);
    EXPECT_FLOAT_EQ(signals.GetProgress("build"), 0.0f);
    Tick(20);
    // Progress is the elapsed share: 20 of 200 gives 0.1, with 180 left.
    EXPECT_FLOAT_EQ(signals.GetProgress("build"), 0.1f);
    EXPECT_EQ(signals.GetTimeLeft("build"), 180);
    EXPECT_FLOAT_EQ(signals.GetProgress("missing"), -1.0f);
    EXPECT_EQ(signals.GetTimeLeft("missing"), -1);
}

TEST_F(SignalsTest, ZeroLengthTimerHasAFixedProgress)
{
    signals.AddSignal("now", 0);
    const float progress = signals.GetProgress("now");
    // Elapsed time over length would be 0 / 0 here, so a fixed value stands in for the quotient.
    EXPECT_FALSE(std::isnan(progress));
    EXPECT_FLOAT_EQ(progress, NSignalsSystem::kZeroLengthProgress);
    EXPECT_EQ(Tick(10), Strings({"now"}));
}

TEST_F(SignalsTest, TimeMultiplierHoldsOrSpeedsUp)
{
    signals.AddSignal("held", 100);
    signals.AddSignal("fast", 100);
    signals.SetTimeMul("held", 0.0f);
    signals.SetTimeMul("fast", 2.0f);
    signals.SetTimeMul("missing", 5.0f);  // nothing happens
    // "fast" loses 25 * 2 = 50 in each tick, so 50 is left after the first and it fires in the
    // second. "held" loses 25 * 0 and keeps its 100.
    EXPECT_EQ(Tick(25), Strings());
    EXPECT_EQ(Tick(25), Strings({"fast"}));
    EXPECT_EQ(signals.GetTimeLeft("held"), 100);
}

TEST_F(SignalsTest, DuplicateNamesBothFireAndCancelRemovesBoth)
{
    signals.AddSignal("d", 10);
    signals.AddSignal("d", 30);
    EXPECT_EQ(signals.GetSignalCount(), 2);
    // After 10 the first timer is done and the second has 30 - 10 = 20 left. The lookup must move
    // on to the survivor and not vanish with the timer that fired.
    EXPECT_EQ(Tick(10), Strings({"d"}));
    EXPECT_TRUE(signals.HasSignal("d")) << "the index now names the remaining timer";
    EXPECT_EQ(signals.GetTimeLeft("d"), 20);
    EXPECT_EQ(Tick(20), Strings({"d"}));

    signals.AddSignal("c", 10);
    signals.AddSignal("c", 20);
    // One call cancels both timers of that name, not just the one the lookup would find.
    signals.RemoveSignal("c");
    EXPECT_EQ(signals.GetSignalCount(), 0);
    EXPECT_FALSE(signals.HasSignal("c"));
}

TEST_F(SignalsTest, TimersRunningOutTogetherPostInArrayOrder)
{
    signals.AddSignal("a", 5);
    signals.AddSignal("b", 50);
    signals.AddSignal("c", 5);
    signals.AddSignal("d", 5);
    // Three timers leave in one update, two of them neighbours, so removal during the pass must
    // neither skip nor repeat an entry. "b" stays with 40 left.
    EXPECT_EQ(Tick(10), Strings({"a", "c", "d"}));
    EXPECT_EQ(signals.GetSignalCount(), 1);
    EXPECT_TRUE(signals.HasSignal("b"));
}

TEST_F(SignalsTest, RestartStartsAgainAtRateOne)
{
    signals.AddSignal("r", 100);
    signals.SetTimeMul("r", 0.0f);
    signals.RestartSignal("r", 50);
    EXPECT_EQ(signals.GetSignalCount(), 1);
    Tick(20);
    // 50 - 20 = 30 shows that the new timer runs at rate 1; had the old rate of 0 survived, 50
    // would be left.
    EXPECT_EQ(signals.GetTimeLeft("r"), 30);
}

TEST_F(SignalsTest, NamesSharingAHashAreToldApart)
{
    const auto names = CollidingNames();
    ASSERT_FALSE(names.first.empty());
    signals.AddSignal(names.first, 100);
    // With one of the two names added, a lookup by hash alone would find the wrong timer, so the
    // name itself must be compared too.
    EXPECT_FALSE(signals.HasSignal(names.second));
    EXPECT_EQ(signals.GetTimeLeft(names.second), -1);

    signals.AddSignal(names.second, 40);
    EXPECT_EQ(signals.GetTimeLeft(names.first), 100);
    EXPECT_EQ(signals.GetTimeLeft(names.second), 40);
    // Removing one name must leave the other timer under the same hash in place and still
    // reachable, by name and by hash.
    signals.RemoveSignal(names.first);
    EXPECT_FALSE(signals.HasSignal(names.first));
    EXPECT_EQ(signals.GetTimeLeft(names.second), 40);
    EXPECT_TRUE(signals.HasSignalHash(SignalNameHash(names.second)));
}

TEST(SignalsInert, WithoutQueueNothingHappens)
{
    NSignalsSystem signals;
    signals.AddSignal("x", 10);
    // Without a queue the timer is not stored at all, so setting the queue later does not bring it
    // back.
    EXPECT_EQ(signals.GetSignalCount(), 0);
    NMsgSystem queue;
    signals.SetMsgSystem(&queue);
    signals.AddSignal("", 10);
    EXPECT_EQ(signals.GetSignalCount(), 0) << "an empty name is ignored";
    signals.AddSignal("x", 10);
    signals.Update(20);  // queue without listeners: the message is lost, the timer still goes
    EXPECT_EQ(signals.GetSignalCount(), 0);
}

TEST_F(SignalsTest, SaveAndLoadKeepTimersAndLookups)
{
    signals.AddSignal("a", 200);
    signals.AddSignal("b", 50);
    signals.SetTimeMul("b", 2.0f);
    Tick(20);
    const AvArray<unsigned char> bytes = SaveItem(signals);
    EXPECT_EQ(signals.GetTimeLeft("a"), 180) << "saving leaves lookups alone";

    NSignalsSystem loaded;
    loaded.SetMsgSystem(&queue);
    ASSERT_TRUE(LoadItem(loaded, bytes));
    ASSERT_EQ(loaded.GetSignalCount(), 2);
    EXPECT_EQ(loaded.GetTimeLeft("a"), 180);
    // "b" ran at rate 2 for 20, so 50 - 40 = 10 is left and its progress is 40 / 50 = 0.8.
    EXPECT_EQ(loaded.GetTimeLeft("b"), 10);
    EXPECT_FLOAT_EQ(loaded.GetProgress("b"), 0.8f);
    EXPECT_FLOAT_EQ(loaded.GetSignal(1)->timeMul, 2.0f);
    EXPECT_FALSE(loaded.GetSignal(1)->stopped);

    NSignalsSystem empty;
    NSignalsSystem emptyLoaded;
    ASSERT_TRUE(LoadItem(emptyLoaded, SaveItem(empty)));
    EXPECT_EQ(emptyLoaded.GetSignalCount(), 0);
}

TEST_F(SignalsTest, StoppedTimerFromASaveDoesNotRun)
{
    signals.AddSignal("s", 100);
    AvArray<unsigned char> bytes = SaveItem(signals);
    // The record: array tag, count, then name (tag, length, 1 byte), two floats (5 bytes each), the flag.
    const size_t stoppedAt = 5 + 6 + 5 + 5;
    // The offset is 5 + 6 + 5 + 5 = 21. In this format a flag is a single byte, 2 for false and 1
    // for true, so setting it to 1 marks the timer as stopped.
    ASSERT_EQ(bytes[stoppedAt], 2) << "false flag";
    bytes[stoppedAt] = 1;
    NSignalsSystem loaded;
    loaded.SetMsgSystem(&queue);
    ASSERT_TRUE(LoadItem(loaded, bytes));
    // Five times the timer's length: a running timer would have fired and gone.
    loaded.Update(500);
    EXPECT_EQ(loaded.GetTimeLeft("s"), 100);
}

}  // namespace
