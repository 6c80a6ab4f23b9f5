#pragma once
// The engine's lock: recursive (the holding thread may take it again and must release it as often),
// no time-out.

#include <mutex>

#include "engine/KObjectBase.h"

class KSysLock : public KObjectBase {
public:
    KSysLock() = default;
    // The lock must not be held when it is destroyed.
    ~KSysLock() override = default;

    void acquire();
    // Takes the lock when no other thread holds it; false otherwise, without waiting.
    bool tryAcquire();
    void release();

private:
    std::recursive_mutex mMutex;
};
