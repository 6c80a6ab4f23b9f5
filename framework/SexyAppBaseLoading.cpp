// The application's resource-loading threads: a pool of up to four workers, each running the game's
// loading work for one key, reaped by the main loop and joined at shutdown.

#include "engine/EngineLog.h"
#include "engine/KSysThread.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/AutoCrit.h"

#include <algorithm>

namespace Sexy {

namespace {

bool AnyRunning(const std::vector<ThreadInfo>& threads)
{
    return std::any_of(threads.begin(), threads.end(), [](const ThreadInfo& info) { return info.running.load(); });
}

}  // namespace

void SexyAppBase::LoadingThreadMain(void* application, int32_t record)
{
    // The thread is given its own record, not its key: the main thread writes the key of a freed record
    // when it reuses it, so a worker that searched the records by key would read those writes. Its own
    // record's key was written before the thread started, and the record is not reused before the
    // worker clears `running`, its last touch of it.
    auto* app = static_cast<SexyAppBase*>(application);
    ThreadInfo& info = app->mThreads[size_t(record)];
    app->LoadingThreadProc(info.key);
    info.running.store(false);
}

void SexyAppBase::StartLoadingThreads()
{
    if (mLoadingStarted) return;
    mLoadingStarted = true;
    for (size_t i = 0; i < mThreads.size() && !mShuttingDown; ++i) TryStartNextThread();
}

void SexyAppBase::TryStartNextThread()
{
    if (mThreadsStarted < mThreadTotal) {
        EngineLog("TryStartNextThread %d/%d", mThreadsStarted, mThreadTotal);
        auto free = std::find_if(mThreads.begin(), mThreads.end(),
                                 [](const ThreadInfo& info) { return !info.thread && !info.running.load(); });
        if (free == mThreads.end()) return;
        const int32_t key = mThreadsStarted;
        free->running.store(true);
        free->key = key;
        free->thread = new KSysThread(LoadingThreadMain, this, int32_t(free - mThreads.begin()));
        ++mThreadsStarted;
        if (!free->thread->hasHandle()) {
            // The key's work never runs: loading cannot complete, so it fails (the main loop then shuts
            // down) and the record counts as finished.
            EngineLog("TryStartNextThread: the thread for key %d could not be created", key);
            delete free->thread;
            free->thread = nullptr;
            free->running.store(false);
            mLoadingFailed.store(true);
            return;
        }
        free->thread->setPriority(-1);
    } else if (!AnyRunning(mThreads)) {
        mLoadingThreadsDone.store(true);
    }
}

void SexyAppBase::ReapLoadingThreads()
{
    if (mLoadingThreadsDone && !mLoadingCompleteHandled) {
        mLoadingCompleteHandled = true;
        LoadingThreadsCompleted();
        for (ThreadInfo& info : mThreads) delete info.thread;
        mThreads.clear();
    }
    if (mLoadingThreadsDone) return;
    bool reaped = false;
    for (ThreadInfo& info : mThreads) {
        if (!info.running.load() && info.thread) {
            delete info.thread;
            info.thread = nullptr;
            reaped = true;
        }
    }
    if (mThreadsStarted >= mThreadTotal && !AnyRunning(mThreads)) mLoadingThreadsDone.store(true);
    if (reaped) TryStartNextThread();
}

void SexyAppBase::IncLoadingProgress()
{
    AutoCrit hold(mThreadLock);
    mLoadingStepsDone.fetch_add(1);
}

float SexyAppBase::GetLoadingProgress()
{
    if (mLoadingCompleteHandled) return 1.0f;
    if (!mLoadingStarted || mLoadingStepsTotal == 0) return 0.0f;
    const float progress = float(mLoadingStepsDone.load()) / float(mLoadingStepsTotal);
    return std::min(progress, 1.0f);
}

void SexyAppBase::JoinLoadingThreads()
{
    // Only the main thread starts keys, and it waits here: keys not started yet never will be, so only
    // the running ones are waited for.
    while (mLoadingStarted && !mLoadingThreadsDone) {
        if (!AnyRunning(mThreads)) mLoadingThreadsDone.store(true);
        KSysThread::sleep(1);
    }
    // A running worker may still need the thread lock for its progress steps: wait without holding it.
    for (ThreadInfo& info : mThreads)
        if (info.running.load() && info.thread) info.thread->waitForCompletion();
}

}  // namespace Sexy
