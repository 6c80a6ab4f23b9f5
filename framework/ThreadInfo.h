#pragma once
// The record of one resource-loading thread of the application: its thread object (owned), whether it
// still runs, and the work key it was started with (-1 for none).

#include <cstdint>

class KSysThread;

namespace Sexy {

struct ThreadInfo {
    KSysThread* thread = nullptr;
    bool running = false;
    int32_t key = -1;
};

}  // namespace Sexy
