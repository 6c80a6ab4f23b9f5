#include "engine/KSysThread.h"

#include <chrono>
#include <system_error>

#include "platform/system/CrashSignals.h"
#include "platform/system/ThreadPriority.h"

namespace {

std::atomic<int32_t> gRefusals{0};

}  // namespace

void KSysThread::refuseNextForTesting(int32_t count)
{
    gRefusals.store(count);
}

KSysThread::KSysThread(KSysThreadFunction function, void* userData, int32_t parameter)
    : mFunction(function), mUserData(userData), mParameter(parameter)
{
    int32_t refusals = gRefusals.load();
    while (refusals > 0 && !gRefusals.compare_exchange_weak(refusals, refusals - 1)) {}
    if (refusals > 0) return;
    try {
        mThread = std::thread(&KSysThread::run, this);
        mStarted = true;
    } catch (const std::system_error&) {
        // No thread: the function never runs and the finished flag stays false.
    }
}

KSysThread::~KSysThread()
{
    if (!mThread.joinable()) return;
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();  // deleted by its own function: nothing to wait for
    else
        mThread.join();
}

void KSysThread::run()
{
    plat::CrashSignals::prepareThread();
    mThreadId.store(plat::ThreadPriority::currentThreadId());
    int32_t pending = mPendingPriority.exchange(2);
    if (pending >= -1 && pending <= 1) plat::ThreadPriority::set(mThreadId.load(), pending);
    if (mFunction) mFunction(mUserData, mParameter);
    plat::CrashSignals::releaseThread();
    mFinished.store(true, std::memory_order_release);
}

void KSysThread::setPriority(int32_t level)
{
    if (!mStarted || isFinished() || level < -1 || level > 1) return;
    long id = mThreadId.load();
    if (id != 0) {
        plat::ThreadPriority::set(id, level);
        return;
    }
    mPendingPriority.store(level);
    // The thread may have taken its id (and looked for a pending level) in between: apply it here too.
    id = mThreadId.load();
    if (id != 0 && mPendingPriority.exchange(2) == level) plat::ThreadPriority::set(id, level);
}

void KSysThread::waitForCompletion()
{
    if (!mThread.joinable() || mThread.get_id() == std::this_thread::get_id()) return;
    mThread.join();
}

void KSysThread::sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
