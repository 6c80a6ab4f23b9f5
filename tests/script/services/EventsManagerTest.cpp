/*
 * Tests how game events travel from the manager to message queues and on to listeners. AddEvent
 * only stores an event, the manager's Update posts it to the registered queues, and each queue's
 * own Update hands it to its listeners, which write it to a shared log as text. SendEventNow skips
 * both waits. The manager is a single shared instance that must be created before use and released
 * afterwards, and it holds plain pointers to queues it does not own.
 */
#include "ServiceTestSupport.h"

#include "script/services/EventsManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Sexy;
using namespace services_test;
using Strings = std::vector<std::string>;

namespace {

// Gives each test a new manager and two queues, none of them registered, so that a test decides
// which queues take part and in what order. Both listeners write to one log, where the tag tells
// which queue delivered.
class EventsTest : public ::testing::Test {
protected:
    EventsTest()
    {
        new EventsManager();  // becomes the instance
        for (int i = 0; i < 2; ++i) {
            queues[i].AddListener(&listeners[i]);
            listeners[i].log = &log;
        }
        listeners[0].tag = "Q0";
        listeners[1].tag = "Q1";
    }
    // Runs before the members are destroyed, so the manager goes while the queues it points to
    // still exist.
    ~EventsTest() override { EventsManager::Release(); }

    EventsManager& Manager() { return *EventsManager::Instance(); }
    // Queue 0 is emptied before queue 1, which fixes the order of lines in the log.
    void DrainAll()
    {
        for (NMsgSystem& queue : queues) queue.Update(0);
    }

    NMsgSystem queues[2];
    RecordingListener listeners[2];
    Strings log;
};

TEST_F(EventsTest, EventBecomesGlobalEventWithParam2Entry)
{
    Manager().AddMsgSystem(&queues[0]);
    Manager().AddEvent("tasks_refresh", "a", "b", nullptr);
    // Drained once too early on purpose: the event is still pending in the manager, so the queue
    // has nothing to deliver.
    DrainAll();
    EXPECT_TRUE(log.empty()) << "nothing is posted before the manager's Update";
    Manager().Update(10);
    EXPECT_EQ(Manager().GetPendingCount(), 0);
    DrainAll();
    // The name and the first value travel as the message's own parts, while the second value
    // becomes an entry called param2 among its parameters.
    EXPECT_EQ(log, Strings({"Q0:global_event/tasks_refresh/a param2=b"}));
}

TEST_F(EventsTest, CallersParam2Wins)
{
    Manager().AddMsgSystem(&queues[0]);
    AvHashDict<std::string, std::string> params;
    // The caller's dictionary already has the key, so the "b" passed to AddEvent is dropped and
    // does not overwrite it.
    params.Insert("param2", "mine");
    Manager().AddEvent("e", "a", "b", &params);
    Manager().Update(10);
    DrainAll();
    EXPECT_EQ(log, Strings({"Q0:global_event/e/a param2=mine"}));
}

TEST_F(EventsTest, EventsReachEveryQueueInOrderRaised)
{
    Manager().AddMsgSystem(&queues[0]);
    Manager().AddMsgSystem(&queues[1]);
    Manager().AddEvent("first", "", "", nullptr);
    Manager().AddEvent("second", "", "", nullptr);
    Manager().Update(10);
    // Read straight from the queues, without delivering. An empty second value still makes a
    // param2 entry.
    EXPECT_EQ(QueuedTexts(queues[0]), Strings({"global_event/first/ param2=", "global_event/second/ param2="}));
    EXPECT_EQ(QueuedTexts(queues[1]), QueuedTexts(queues[0]));
}

TEST_F(EventsTest, DuplicateRegistrationAndRemoval)
{
    Manager().AddMsgSystem(&queues[0]);
    Manager().AddMsgSystem(&queues[1]);
    Manager().AddMsgSystem(&queues[0]);
    Manager().AddEvent("e", "", "", nullptr);
    Manager().Update(10);
    EXPECT_EQ(queues[0].GetQueueSize(), 2) << "a queue registered twice receives the event twice";

    // Between them these calls take out both registrations of queue 0 and leave queue 1 alone.
    Manager().RemoveMsgSystem(&queues[0]);
    Manager().RemoveMsgSystem(&queues[0]);
    Manager().RemoveMsgSystem(&queues[0]);  // absent: nothing happens
    EXPECT_EQ(Manager().GetMsgSystemCount(), 1);
}

TEST_F(EventsTest, SendEventNowBypassesQueues)
{
    Manager().AddMsgSystem(&queues[0]);
    Manager().AddMsgSystem(&queues[1]);
    // Already waiting in queue 0, yet it arrives last, because the event sent now goes to the
    // listeners without joining the queue.
    queues[0].SendMsg("queued", "", "", nullptr);
    Manager().SendEventNow("new_location_loading", "x");
    // The queues are served in the order they were registered, and no param2 entry is added.
    EXPECT_EQ(log, Strings({"Q0:global_event/new_location_loading/x", "Q1:global_event/new_location_loading/x"}));
    DrainAll();
    EXPECT_EQ(log.back(), "Q0:queued//");
}

TEST_F(EventsTest, ClearForgetsQueuesAndEvents)
{
    Manager().AddMsgSystem(&queues[0]);
    Manager().AddEvent("e", "", "", nullptr);
    // Comes before Update, so the event is still pending when it is dropped along with the queue
    // list.
    Manager().Clear();
    Manager().Update(10);
    EXPECT_EQ(queues[0].GetQueueSize(), 0);
    EXPECT_EQ(Manager().GetMsgSystemCount(), 0);
}

TEST_F(EventsTest, DestroyedQueueIsTakenOutOfTheManager)
{
    auto queue = std::make_unique<NMsgSystem>();
    Manager().AddMsgSystem(&queues[0]);
    Manager().AddMsgSystem(queue.get());
    // Destroys a queue that is still registered. The count of 1 shows that its destruction also
    // removed it from the manager.
    queue.reset();
    EXPECT_EQ(Manager().GetMsgSystemCount(), 1);
    Manager().AddEvent("e", "", "", nullptr);
    Manager().Update(10);  // would post into freed memory otherwise
    EXPECT_EQ(queues[0].GetQueueSize(), 1);
}

// The loading thread registers queues and raises events while the main thread delivers: every queue gets
// every event raised after its registration, and the one registered first gets them all.
TEST_F(EventsTest, QueuesRegisteredFromAnotherThreadWhileEventsAreDelivered)
{
    constexpr int kQueues = 300;
    // The manager keeps raw pointers, so each queue has its own allocation and its address stays
    // the same while the vector grows.
    std::vector<std::unique_ptr<NMsgSystem>> late;
    std::vector<std::unique_ptr<RecordingListener>> lateListeners;
    for (int i = 0; i < kQueues; ++i) {
        late.emplace_back(new NMsgSystem());
        lateListeners.emplace_back(new RecordingListener());
        late.back()->AddListener(lateListeners.back().get());
    }
    // Registered before the thread starts, so this queue misses nothing and its count can be
    // checked exactly: events 1 to 299.
    Manager().AddMsgSystem(late[0].get());
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 1; i < kQueues; ++i) {
            // Registering before raising is what guarantees that queue i receives event i and all
            // later ones.
            Manager().AddMsgSystem(late[static_cast<size_t>(i)].get());
            Manager().AddEvent("e" + std::to_string(i), "", "", nullptr);
        }
        done = true;
    });
    while (!done) Manager().Update(10);
    loader.join();
    // Events raised after the loop's last Update are still pending. With the loader joined, one
    // more call delivers them all.
    Manager().Update(10);
    EXPECT_EQ(Manager().GetPendingCount(), 0);
    EXPECT_EQ(late[0]->GetQueueSize(), kQueues - 1);
    // Queue 299 is sure of one event and queue 1 of 299. It is a lower bound because a queue may
    // also receive events raised before it was registered but not yet delivered.
    for (int i = 1; i < kQueues; ++i)
        EXPECT_GE(late[static_cast<size_t>(i)]->GetQueueSize(), kQueues - i) << "queue " << i;
    // Makes the manager forget the queues before the vectors that own them are destroyed.
    Manager().Clear();
}

TEST(EventsInstance, ReleaseEmptiesTheInstance)
{
    new EventsManager();
    EXPECT_TRUE(EventsManager::Instance().IsValid());
    EventsManager::Release();
    EXPECT_FALSE(EventsManager::Instance().IsValid());
    // After Release the instance is an empty pointer, and using it throws instead of reaching
    // freed memory.
    EXPECT_THROW(EventsManager::Instance()->Update(10), yasper::NullPointerException);
}

}  // namespace
