// The resource-loading threads: keys handed out in order to at most four records, reaping and reuse of
// records, completion reported once, progress, and the ends of loading: a shutdown while workers run and
// a worker that could not be created.

#include "LoopTestApp.h"
#include "engine/KSysThread.h"
#include "engine/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace Sexy;
using namespace looptest;

namespace {

class LoadingThreadsTest : public testing::Test {
protected:
    void SetUp() override
    {
        app.UsePacedWindow(window);
        app.onLoadingWork = [this](int32_t key) {
            {
                std::lock_guard<std::mutex> hold(mKeysLock);
                mKeys.push_back(key);
            }
            while (!release.load() && !app.IsShuttingDown()) KSysThread::sleep(1);
            for (int32_t i = 0; i < 10; ++i) app.IncLoadingProgress();
        };
    }
    void TearDown() override { release.store(true); }

    std::vector<int32_t> Keys()
    {
        std::lock_guard<std::mutex> hold(mKeysLock);
        return mKeys;
    }
    void WaitForKeys(size_t count)
    {
        for (int32_t i = 0; i < 5000 && Keys().size() < count; ++i) KSysThread::sleep(1);
        ASSERT_EQ(Keys().size(), count);
    }
    // Updates until completion was handled (bounded).
    void UpdateUntilComplete()
    {
        for (int32_t i = 0; i < 5000 && !app.CompletionHandled(); ++i) {
            app.UpdateFrames();
            KSysThread::sleep(1);
        }
    }

    enginetest::LogCapture log;
    PacedWindow window;
    LoopApp app;
    std::atomic<bool> release{false};

private:
    std::mutex mKeysLock;
    std::vector<int32_t> mKeys;
};

}  // namespace

TEST_F(LoadingThreadsTest, ThreeKeysStartAtOnceAndCompleteOnce)
{
    app.SetThreadTotal(3);
    app.SetStepsTotal(30);
    EXPECT_EQ(app.GetLoadingProgress(), 0.0f);
    app.StartLoadingThreads();
    WaitForKeys(3);
    const std::vector<ThreadInfo>& threads = app.Threads();
    ASSERT_EQ(threads.size(), 4u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(threads[size_t(i)].key, i);
        EXPECT_TRUE(threads[size_t(i)].running.load());
        EXPECT_NE(threads[size_t(i)].thread, nullptr);
    }
    EXPECT_EQ(threads[3].key, -1);
    EXPECT_EQ(threads[3].thread, nullptr);
    EXPECT_TRUE(log.contains("TryStartNextThread 0/3"));
    EXPECT_TRUE(log.contains("TryStartNextThread 2/3"));

    app.UpdateFrames();
    EXPECT_FALSE(app.LoadingThreadsDone());
    release.store(true);
    UpdateUntilComplete();
    EXPECT_EQ(app.completedCalls.load(), 1);
    EXPECT_TRUE(app.Threads().empty());
    EXPECT_EQ(app.GetLoadingProgress(), 1.0f);
    app.UpdateFrames();
    app.StartLoadingThreads();  // once per run
    EXPECT_EQ(app.completedCalls.load(), 1);
    EXPECT_EQ(Keys().size(), 3u);
}

TEST_F(LoadingThreadsTest, NoKeysCompletesAtTheNextUpdate)
{
    app.StartLoadingThreads();
    EXPECT_TRUE(app.LoadingThreadsDone());
    EXPECT_EQ(app.completedCalls.load(), 0);
    app.UpdateFrames();
    EXPECT_EQ(app.completedCalls.load(), 1);
}

TEST_F(LoadingThreadsTest, FreedRecordsTakeTheKeysNotYetStarted)
{
    release.store(true);
    app.SetThreadTotal(7);
    app.StartLoadingThreads();
    EXPECT_EQ(app.ThreadsStarted(), 4);
    UpdateUntilComplete();
    EXPECT_EQ(app.completedCalls.load(), 1);
    std::vector<int32_t> keys = Keys();
    EXPECT_EQ(std::set<int32_t>(keys.begin(), keys.end()), (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(keys.size(), 7u);
}

// A worker that finishes after an earlier record was freed and reused for a later key ends its own
// record, and reads no other: the main thread writes a reused record's key while workers run. The
// workers and the test share only relaxed flags, which order nothing, so that ThreadSanitizer
// (scripts/tsan.sh) sees every read a worker makes of a record the main thread wrote meanwhile.
TEST_F(LoadingThreadsTest, AWorkerEndsOnlyItsOwnRecordWhileAFreedOneIsReused)
{
    std::atomic<bool> reused{false};
    app.onLoadingWork = [&](int32_t key) {
        if (key != 3) return;
        while (!reused.load(std::memory_order_relaxed)) std::this_thread::yield();
    };
    app.SetThreadTotal(5);
    app.StartLoadingThreads();
    ASSERT_EQ(app.ThreadsStarted(), 4);
    // Keys 0 to 2 end at once; the first record freed takes key 4 while key 3 still runs in record 3.
    auto holdsKey4 = [this] {
        for (const ThreadInfo& info : app.Threads())
            if (info.key == 4) return true;
        return false;
    };
    for (int32_t i = 0; i < 5000 && !holdsKey4(); ++i) {
        app.UpdateFrames();
        KSysThread::sleep(1);
    }
    ASSERT_TRUE(holdsKey4());
    EXPECT_EQ(app.Threads()[3].key, 3);
    EXPECT_TRUE(app.Threads()[3].running.load());
    reused.store(true, std::memory_order_relaxed);
    UpdateUntilComplete();
    EXPECT_EQ(app.completedCalls.load(), 1);
    EXPECT_EQ(app.ThreadsStarted(), 5);
}

TEST(LoadingProgress, StepsDoneOverStepsTotalCappedAtOne)
{
    struct Case {
        bool started;
        int32_t done, total;
        float progress;
    };
    const Case cases[] = {{false, 5, 8, 0.0f}, {true, 5, 0, 0.0f}, {true, 5, 8, 0.625f}, {true, 9, 8, 1.0f}};
    for (const Case& c : cases) {
        LoopApp app;
        if (c.started) app.SetLoadingStarted();
        app.SetStepsDone(c.done);
        app.SetStepsTotal(c.total);
        EXPECT_EQ(app.GetLoadingProgress(), c.progress) << c.done << "/" << c.total;
    }
}

TEST_F(LoadingThreadsTest, WorkersCountProgressStepsFromTheirThreads)
{
    release.store(true);
    app.SetThreadTotal(3);
    app.SetStepsTotal(60);
    app.StartLoadingThreads();
    auto anyRunning = [this] {
        for (const ThreadInfo& info : app.Threads())
            if (info.running.load()) return true;
        return false;
    };
    for (int32_t i = 0; i < 5000 && anyRunning(); ++i) KSysThread::sleep(1);
    EXPECT_EQ(app.GetLoadingProgress(), 0.5f);  // three workers, ten steps each
    UpdateUntilComplete();
    EXPECT_EQ(app.GetLoadingProgress(), 1.0f);
}

TEST_F(LoadingThreadsTest, AShutdownWhileWorkersRunEndsWithoutTheKeysNeverStarted)
{
    app.SetThreadTotal(6);
    app.SetAutoStart(true);
    int32_t turns = 0;
    window.onTurn = [&] {
        if (++turns == 20) app.Shutdown();
    };
    app.RunMainLoop();  // the workers return early once they see the shutdown; keys 4 and 5 never run
    EXPECT_EQ(Keys().size(), 4u);
    EXPECT_EQ(app.completedCalls.load(), 0);
    EXPECT_TRUE(app.Threads().empty());
    EXPECT_TRUE(log.contains("Seconds       = "));
}

TEST_F(LoadingThreadsTest, AThreadThatCannotBeCreatedFailsLoading)
{
    release.store(true);
    app.SetThreadTotal(3);
    app.SetAutoStart(true);
    KSysThread::refuseNextForTesting(1);
    app.RunMainLoop();
    EXPECT_TRUE(app.LoadingFailed());
    EXPECT_TRUE(app.IsShuttingDown());
    EXPECT_EQ(app.updates, 0);
    std::vector<int32_t> keys = Keys();
    EXPECT_EQ(std::set<int32_t>(keys.begin(), keys.end()), (std::set<int32_t>{1, 2}));
    EXPECT_TRUE(log.contains("TryStartNextThread: the thread for key 0 could not be created"));
}
