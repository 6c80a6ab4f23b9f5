#include "engine/KSysLock.h"

// Blocking on the mutex rather than polling with 1 ms sleeps: same contract, without the latency.
void KSysLock::acquire()
{
    mMutex.lock();
}

bool KSysLock::tryAcquire()
{
    return mMutex.try_lock();
}

void KSysLock::release()
{
    mMutex.unlock();
}
