#include "engine/KSysThread.h"

#include <chrono>
#include <system_error>

#include "platform/system/CrashSignals.h"
#include "platform/system/ThreadPriority.h"

KSysThread::KSysThread(KSysThreadFunction function, void* userData, std::int32_t parameter)
    : function_(function), userData_(userData), parameter_(parameter) {
    try {
        thread_ = std::thread(&KSysThread::run, this);
        started_ = true;
    } catch (const std::system_error&) {
        // No thread: the function never runs and the finished flag stays false.
    }
}

KSysThread::~KSysThread() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // deleted by its own function: nothing to wait for
    else
        thread_.join();
}

void KSysThread::run() {
    plat::CrashSignals::prepareThread();
    threadId_.store(plat::ThreadPriority::currentThreadId());
    std::int32_t pending = pendingPriority_.exchange(2);
    if (pending >= -1 && pending <= 1) plat::ThreadPriority::set(threadId_.load(), pending);
    if (function_) function_(userData_, parameter_);
    plat::CrashSignals::releaseThread();
    finished_.store(true, std::memory_order_release);
}

void KSysThread::setPriority(std::int32_t level) {
    if (!started_ || isFinished() || level < -1 || level > 1) return;
    long id = threadId_.load();
    if (id != 0) {
        plat::ThreadPriority::set(id, level);
        return;
    }
    pendingPriority_.store(level);
    // The thread may have taken its id (and looked for a pending level) in between: apply it here too.
    id = threadId_.load();
    if (id != 0 && pendingPriority_.exchange(2) == level) plat::ThreadPriority::set(id, level);
}

void KSysThread::waitForCompletion() {
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    thread_.join();
}

void KSysThread::sleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
