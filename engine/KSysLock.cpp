#include "engine/KSysLock.h"

// Blocking on the mutex rather than polling with 1 ms sleeps: same contract, without the latency.
void KSysLock::acquire() {
    mutex_.lock();
}

void KSysLock::release() {
    mutex_.unlock();
}
