/*
 * Tests the thread wrapper and the lock. A thread starts on construction with a function, a data
 * pointer and a number; its destructor waits for the function to return. The tests steer their
 * threads through atomic flags, since the two sides share them without a lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>

#include "engine/KSysLock.h"
#include "engine/KSysThread.h"

namespace {

void noop(void*, int32_t) {}

// data must point to two flags: the first lets the function go on, the second receives whether the
// number arrived as 7.
void waitForFlag(void* data, int32_t parameter)
{
    auto* release = static_cast<std::atomic<bool>*>(data);
    while (!release->load()) KSysThread::sleep(1);
    release[1].store(parameter == 7);
}

TEST(KSysThread, QuickFunctionSetsFinishedAndDeletesAtOnce)
{
    auto* thread = new KSysThread(&noop, nullptr, 0);
    EXPECT_TRUE(thread->hasHandle());
    // Polls for about two seconds at least, so a thread that never finishes fails the test instead
    // of hanging it.
    for (int i = 0; i < 2000 && !thread->isFinished(); ++i) KSysThread::sleep(1);
    EXPECT_TRUE(thread->isFinished());
    thread->setPriority(2);  // unknown level: nothing changes
    thread->setPriority(-1);
    delete thread;
}

TEST(KSysThread, DeletingWaitsForTheFunctionWithItsParameters)
{
    std::atomic<bool> flags[2] = {false, false};
    auto* thread = new KSysThread(&waitForFlag, flags, 7);
    thread->setPriority(-1);
    KSysThread::sleep(5);
    EXPECT_FALSE(thread->isFinished());
    flags[0].store(true);
    delete thread;  // returns only once the function has returned
    EXPECT_TRUE(flags[1].load());
}

TEST(KSysLock, IsRecursiveAndExcludesOtherThreads)
{
    KSysLock lock;
    lock.acquire();
    // Acquired twice by the same thread, so it takes two releases before the other thread can get
    // in.
    lock.acquire();
    std::atomic<bool> taken{false};
    struct Context {
        KSysLock* lock;
        std::atomic<bool>* taken;
    } context{&lock, &taken};
    KSysThread other(
        [](void* data, int32_t) {
            auto* c = static_cast<Context*>(data);
            c->lock->acquire();
            c->taken->store(true);
            c->lock->release();
        },
        &context, 0);
    lock.release();
    KSysThread::sleep(10);
    EXPECT_FALSE(taken.load());  // still held once
    lock.release();
    other.waitForCompletion();
    EXPECT_TRUE(taken.load());
}

}  // namespace

TEST(KSysThread, ARefusedThreadHasNoHandleAndNeverRuns)
{
    // The first flag is already set, so the function would end at once if it ran; the second
    // staying false shows that it did not.
    std::atomic<bool> flags[2] = {true, false};
    KSysThread::refuseNextForTesting(1);
    {
        KSysThread refused(&waitForFlag, flags, 7);
        EXPECT_FALSE(refused.hasHandle());
        refused.waitForCompletion();  // at once: there is no thread
        EXPECT_FALSE(refused.isFinished());
    }
    EXPECT_FALSE(flags[1].load());
    KSysThread next(&waitForFlag, flags, 7);  // only the one construction was refused
    EXPECT_TRUE(next.hasHandle());
    next.waitForCompletion();
    EXPECT_TRUE(flags[1].load());
}
