// Waiting for the loading thread's hand-back in the application tests.
#pragma once

#include "app/DialogsMgr.h"

#include <chrono>
#include <thread>

namespace apptest {

// Waits until the loading thread has queued its hand-back, for at most two minutes of wall time. The
// loading thread runs at the lowest priority, so on a busy machine a sanitizer build can take many seconds
// to read a level; the bound only keeps a hung load from blocking the test run.
inline bool WaitForHandBack(Sexy::DialogsMgr& manager)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!manager.IsAwaiting() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return manager.IsAwaiting();
}

}  // namespace apptest
