#pragma once
// A thread that starts running a plain function the moment it is constructed. Deleting the object waits
// for the function to return.

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/KObjectBase.h"

using KSysThreadFunction = void (*)(void* userData, int32_t parameter);

class KSysThread : public KObjectBase {
public:
    // Starts the thread at once. When the system refuses a new thread, the function never runs, the
    // object has no handle and every operation does nothing.
    KSysThread(KSysThreadFunction function, void* userData, int32_t parameter);
    // Waits without time-out for the function to return.
    ~KSysThread() override;

    // -1 lowest, 0 normal, 1 highest priority, best effort; other levels change nothing.
    void setPriority(int32_t level);
    // Waits without time-out until the function has returned; at once when there is no thread.
    void waitForCompletion();
    // True once the function has returned; safe to poll from any thread.
    bool isFinished() const { return mFinished.load(std::memory_order_acquire); }
    // True when the thread was created.
    bool hasHandle() const { return mStarted; }

    static void sleep(uint32_t milliseconds);
    // Tests: the next `count` constructions behave as if the system refused a new thread.
    static void refuseNextForTesting(int32_t count);

private:
    void run();

    std::thread mThread;
    KSysThreadFunction mFunction;
    void* mUserData;
    int32_t mParameter;
    bool mStarted = false;
    std::atomic<bool> mFinished{false};
    std::atomic<long> mThreadId{0};
    // A priority asked for before the new thread knew its own id; it applies it when it starts.
    std::atomic<int32_t> mPendingPriority{2};
};
