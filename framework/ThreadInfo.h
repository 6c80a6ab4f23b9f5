#pragma once
// The record of one resource-loading thread of the application: its thread object (owned), whether it
// still runs, and the work key it was started with (-1 for none). The main thread sets `running` and
// `key` before the thread starts, and the worker, given the index of its own record, clears `running` as
// the last act of its work, so the flag is atomic: its clearing publishes the worker's results to the
// main thread. A worker reads no other record: the main thread writes the key of a freed one it reuses.

#include <atomic>
#include <cstdint>

class KSysThread;

namespace Sexy {

struct ThreadInfo {
    ThreadInfo() = default;
    // Records are copied only on the main thread while no worker runs.
    ThreadInfo(const ThreadInfo& other) : thread(other.thread), running(other.running.load()), key(other.key) {}
    ThreadInfo& operator=(const ThreadInfo& other)
    {
        thread = other.thread;
        running.store(other.running.load());
        key = other.key;
        return *this;
    }

    KSysThread* thread = nullptr;
    std::atomic<bool> running{false};
    int32_t key = -1;
};

}  // namespace Sexy
