/*
 * Exercises the message queue: posting, delivery, lookup, removal and saving. Most cases register
 * a recording listener, since the queue accepts no posts without one, then post, call Update and
 * compare the texts the listener recorded or those still queued. Posting never delivers by itself;
 * delivery waits for Update. The serialization cases write a queue to bytes, inspect or damage
 * those bytes, and read them into a second queue.
 */
#include "ServiceTestSupport.h"

#include "serialize/SerializeError.h"
#include "serialize/SerializeTags.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Sexy;
using namespace services_test;
using Strings = std::vector<std::string>;

namespace {

// The names and values are plain C strings, so a case can write its parameters as a nested brace
// list.
NMsgSystem::Params ParamsOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    NMsgSystem::Params params;
    for (const auto& pair : pairs) params.Insert(pair.first, pair.second);
    return params;
}

class MsgQueueTest : public ::testing::Test {
protected:
    // Posts without named parameters, so a recorded text has the form name/param1/param2, for
    // example "click/body/" when param2 is left empty.
    void Send(const char* name, const char* param1 = "", const char* param2 = "")
    {
        queue.SendMsg(name, param1, param2, nullptr);
    }

    NMsgSystem queue;
    RecordingListener first{"L1"};
    RecordingListener second{"L2"};
    // Shared by both listeners where a case needs the order across them; their own received lists
    // show just the order within one listener.
    std::vector<std::string> log;
};

TEST_F(MsgQueueTest, MessagesWithoutListenersAreDropped)
{
    Send("click", "body");
    // The post came before any listener was registered, so it is lost for good: the later Update
    // delivers one "click", not two.
    EXPECT_EQ(queue.GetQueueSize(), 0);
    queue.AddListener(&first);
    Send("click", "body");
    EXPECT_EQ(queue.GetQueueSize(), 1);
    EXPECT_TRUE(first.received.empty()) << "nothing is delivered before Update";
    queue.Update(10);
    EXPECT_EQ(first.Texts(), Strings({"click/body/"}));
}

TEST_F(MsgQueueTest, AddListenerDiscardsQueueAndKeepsOneEntry)
{
    queue.AddListener(&first);
    Send("a");
    Send("b");
    // Registering the same listener again still empties the queue, so both waiting messages go,
    // yet the listener list stays at one entry and no message would arrive twice.
    queue.AddListener(&first);
    EXPECT_EQ(queue.GetQueueSize(), 0);
    EXPECT_EQ(queue.GetListeners().size(), 1u);
}

TEST_F(MsgQueueTest, UpdateDeliversInPostingOrderIncludingMessagesPostedDuringDelivery)
{
    first.log = &log;
    second.log = &log;
    queue.AddListener(&first);
    queue.AddListener(&second);
    // "C" is posted while "A" is being delivered, when "B" is already waiting, so it lands behind
    // "B". The same Update call still delivers it, and each message reaches L1 and then L2 before
    // the next one starts.
    first.onMsg = [this](const Received& m) {
        if (m.name == "A") Send("C");
    };
    Send("A");
    Send("B");
    queue.Update(0);
    EXPECT_EQ(log, Strings({"L1:A//", "L2:A//", "L1:B//", "L2:B//", "L1:C//", "L2:C//"}));
    EXPECT_EQ(queue.GetQueueSize(), 0);
}

TEST_F(MsgQueueTest, RemovingAllListenersDuringDeliveryEndsUpdate)
{
    queue.AddListener(&first);
    queue.AddListener(&second);
    // The first listener empties the list while "A" is on its way. The second listener must not
    // get "A" any more, and "B" must be dropped rather than left in the queue.
    first.onMsg = [this](const Received&) { queue.RemoveAllListeners(); };
    Send("A");
    Send("B");
    queue.Update(0);
    EXPECT_EQ(first.Texts(), Strings({"A//"}));
    EXPECT_TRUE(second.received.empty());
    EXPECT_EQ(queue.GetQueueSize(), 0);
}

// Global events reach a level's mailboxes from the main thread while the loading thread builds the level
// and its objects register, clear and drain their mailboxes.
TEST_F(MsgQueueTest, PostingFromAnotherThreadWhileTheOwnerDrainsDeliversEveryMessageNotRemoved)
{
    queue.AddListener(&first);
    constexpr int kPosted = 20000;
    std::atomic<bool> done{false};
    // The poster only posts; removal, lookup and delivery stay on the test's own thread, so the
    // recording listener is touched by one thread.
    std::thread poster([this, &done] {
        for (int i = 0; i < kPosted; ++i) Send("tick", i % 2 ? "odd" : "even");
        done = true;
    });
    for (int i = 0; !done; ++i) {
        // Removing on every third pass lets some odd messages through and takes others out, so
        // both paths meet concurrent posts.
        if (i % 3 == 0) queue.RemoveMsg("tick", "odd");
        // The answer depends on timing and is ignored; the call is here to read the queue while
        // the other thread writes to it.
        queue.HasMsg("tick", "");
        queue.Update(10);
    }
    poster.join();
    // Messages may be posted after the loop's last Update and before done is seen, so one more
    // drain is needed after the join.
    queue.Update(10);
    EXPECT_EQ(queue.GetQueueSize(), 0);
    // Nothing removes the even messages: each arrives exactly once; odd ones arrive at most once.
    size_t even = 0;
    size_t odd = 0;
    for (const Received& m : first.received) (m.param1 == "even" ? even : odd)++;
    // i runs from 0 to 19999, which gives 10000 even and 10000 odd posts. A lost or doubled
    // message would change the even count.
    EXPECT_EQ(even, size_t(kPosted / 2));
    EXPECT_LE(odd, size_t(kPosted / 2));
}

TEST_F(MsgQueueTest, NamedParametersAreCopied)
{
    queue.AddListener(&first);
    NMsgSystem::Params params = ParamsOf({{"k", "v"}});
    queue.SendMsg("m", "1", "2", &params);
    // Changes the caller's map after the post. The delivered text shows k=v alone, so the message
    // holds its own copy and the caller may reuse or destroy the map.
    params.Insert("later", "x");
    queue.Update(0);
    EXPECT_EQ(first.Texts(), Strings({"m/1/2 k=v"}));
}

TEST_F(MsgQueueTest, HasMsgAndRemovalRules)
{
    EXPECT_FALSE(queue.HasMsg("click", ""));
    queue.AddListener(&first);
    Send("click", "roof");
    Send("click", "");
    Send("other", "roof");

    // An empty parameter in HasMsg matches any message of that name, while a non-empty one must
    // equal param1. Names are compared with case.
    EXPECT_TRUE(queue.HasMsg("click", ""));
    EXPECT_TRUE(queue.HasMsg("click", "roof"));
    EXPECT_FALSE(queue.HasMsg("click", "door"));
    EXPECT_FALSE(queue.HasMsg("Click", ""));

    // Here the empty parameter is not a wildcard, unlike in HasMsg: it removes just the "click"
    // whose param1 is empty, and "click/roof/" stays.
    queue.RemoveMsg("click", "");
    EXPECT_EQ(QueuedTexts(queue), Strings({"click/roof/", "other/roof/"}));
    queue.RemoveMsg("click", "roof");
    EXPECT_EQ(QueuedTexts(queue), Strings({"other/roof/"}));
    Send("click", "a");
    Send("click", "b");
    // Removal by name ignores the parameters, so both "click/a/" and "click/b/" go.
    queue.RemoveMsgByName("click");
    EXPECT_EQ(QueuedTexts(queue), Strings({"other/roof/"}));
}

TEST_F(MsgQueueTest, UpdateWithoutListenersDiscardsLoadedMessages)
{
    queue.AddListener(&first);
    Send("a");
    NMsgSystem loaded;  // no listeners: only a read can fill its queue
    ASSERT_TRUE(LoadItem(loaded, SaveItem(queue)));
    ASSERT_EQ(loaded.GetQueueSize(), 1);
    EXPECT_FALSE(loaded.HasMsg("a", "")) << "no listeners: nothing is reported";
    loaded.Update(0);
    EXPECT_EQ(loaded.GetQueueSize(), 0);
}

TEST(MsgQueueSerialize, RoundTripKeepsMessagesBehindQueuedOnes)
{
    RecordingListener listener;
    NMsgSystem saved;
    saved.AddListener(&listener);
    NMsgSystem::Params params = ParamsOf({{"a", "1"}, {"b", "2"}});
    saved.SendMsg("click", "roof", "x", &params);
    saved.SendMsg("signal_msg", "t", "", nullptr);
    const AvArray<unsigned char> bytes = SaveItem(saved);

    // The header takes five bytes: the array tag and a four-byte count, low byte first, so two
    // messages give 2 in bytes[1]. The first message's name starts at bytes[5].
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(bytes[0], kSerializeTagArray);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[5], kSerializeTagString);

    NMsgSystem loaded;
    loaded.AddListener(&listener);
    loaded.SendMsg("first", "", "", nullptr);
    ASSERT_TRUE(LoadItem(loaded, bytes));
    Strings expected = QueuedTexts(saved);
    ASSERT_EQ(expected.size(), 2u);
    // The two named parameters are looked for separately, so their order in the text does not
    // matter.
    EXPECT_NE(expected[0].find(" a=1"), std::string::npos);
    EXPECT_NE(expected[0].find(" b=2"), std::string::npos);
    // Reading appends: the message already waiting in the target queue stays in front of the
    // loaded ones.
    expected.insert(expected.begin(), "first//");
    EXPECT_EQ(QueuedTexts(loaded), expected);
}

TEST(MsgQueueSerialize, EmptyQueueAndWrongTag)
{
    NMsgSystem empty;
    const AvArray<unsigned char> bytes = SaveItem(empty);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()),
              std::vector<unsigned char>({kSerializeTagArray, 0, 0, 0, 0}));
    NMsgSystem loaded;
    EXPECT_TRUE(LoadItem(loaded, bytes));
    EXPECT_EQ(loaded.GetQueueSize(), 0);

    AvArray<unsigned char> wrong = bytes;
    wrong[0] = kSerializeTagDict;
    try {
        LoadItem(loaded, wrong);
        FAIL() << "a wrong tag must fail the read";
    } catch (const SerializeError& error) {
        EXPECT_STREQ(error.what(), "Serialized is not Array");
    }
}

TEST(MsgQueueSerialize, TruncatedMessageLeavesQueueUnchanged)
{
    RecordingListener listener;
    NMsgSystem saved;
    saved.AddListener(&listener);
    saved.SendMsg("a", "b", "c", nullptr);
    AvArray<unsigned char> bytes = SaveItem(saved);
    // Cuts into the only message while the header still announces one, so the read runs out of
    // bytes partway. The queue must not keep the half-read message.
    bytes.resize(bytes.size() - 3);
    NMsgSystem loaded;
    loaded.AddListener(&listener);
    EXPECT_THROW(LoadItem(loaded, bytes), SerializeError);
    EXPECT_EQ(loaded.GetQueueSize(), 0);
}

}  // namespace
