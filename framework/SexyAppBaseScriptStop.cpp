// SexyAppBase: stopping scripts that do not return, so that the window's close still ends the program.
// The game's scripts have no time limit. But a main thread that runs one for good never turns its loop,
// so it never takes the close message; and the shutdown waits for the level-loading thread, which may
// run one. The script machine polls the application now and then while script code runs: on the main
// thread, once the loop has stood still for the stall limit, the poll looks for a waiting close request
// (without taking any message) and, when there is one, stops the script. The shutdown interrupts the
// level-loading thread's scripts while it waits for the thread, and waits only so long.

#include "engine/EngineLog.h"
#include "engine/KMiscTools.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/Graphics.h"
#include "script/vm/Tinypy.h"

#include <cstdlib>

namespace Sexy {

int32_t SexyAppBase::EngineNow()
{
    return mClock ? mClock() : KMiscTools::getMilliseconds();
}

void SexyAppBase::SetScriptStopLimits(int32_t stallMs, int32_t levelLoaderMs)
{
    mScriptStallMs = stallMs;
    mLevelLoaderStopMs = levelLoaderMs;
}

void SexyAppBase::SetLevelLoaderStarting(bool on)
{
    mLevelLoaderStarting.store(on);
    if (!on || mUploadStorageAhead) return;
    mUploadStorageAhead = true;
    mUploadStorageAheadEnding = false;
    mUpdatesAfterLoader = 0;
    SetUploadStorageAhead(true);
}

void SexyAppBase::EndUploadStorageAhead()
{
    if (!mUploadStorageAhead) return;
    mUploadStorageAhead = false;
    mUploadStorageAheadEnding = false;
    SetUploadStorageAhead(false);
}

void SexyAppBase::SetLevelLoaderRunning(bool on)
{
    if (on) mLevelLoaderTag.store(tinypy::tp_thread_tag());
    mLevelLoaderRunning.store(on);
    if (!on) mLevelLoaderStarting.store(false);
    // The loader has posted its outcome: the main loop takes it at its next update.
    if (!on) WakeMainLoop();
}

void SexyAppBase::PollRunningScript(tinypy::tp_machine* tp)
{
    if (SexyAppBase* app = Current()) app->OnScriptPoll(tp);
}

void SexyAppBase::OnScriptPoll(tinypy::tp_machine* tp)
{
    // Only the main thread keeps the window; other threads' scripts hold no close up.
    if (std::this_thread::get_id() != mMainThread || !mWindow) return;
    const int32_t now = EngineNow();
    const int32_t stalled = now - mLastTurnMs;
    // The polls come every few thousand loop turns (about a millisecond of script), so reading the
    // window's pending input at each one, once the loop stands still, costs the script little.
    if (stalled < mScriptStallMs) return;
    if (!mWindow->isClosePending()) return;
    EngineLog("A script has kept the main loop waiting for %d ms and the window is being closed: the script is "
              "stopped and the program closes",
              stalled);
    Shutdown();
    tinypy::tp_interrupt(tp);
}

void SexyAppBase::StopLevelLoader()
{
    if (!mLevelLoaderRunning) return;
    EngineLog("Shutdown: waiting for the level-loading thread");
    const int32_t start = KMiscTools::getMilliseconds();
    while (mLevelLoaderRunning) {
        // Its scripts stop at their next loop turn or call; its other work looks at the shutdown flag.
        tinypy::tp_interrupt_machines_of_thread(mLevelLoaderTag.load());
        if (KMiscTools::getMilliseconds() - start >= mLevelLoaderStopMs) {
            // Stuck outside any script: the clean-up would free what the thread still uses.
            EngineLog("Shutdown: the level-loading thread did not stop in %d ms; the program ends without its "
                      "clean-up",
                      mLevelLoaderStopMs);
            std::_Exit(1);
        }
        KMiscTools::pause(10, false);
    }
}

}  // namespace Sexy
