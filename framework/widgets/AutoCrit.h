#pragma once
// Scoped hold of an engine lock: the constructor acquires the given lock, the destructor releases it. A
// guard made for no lock does nothing.

class KSysLock;

namespace Sexy {

class AutoCrit {
public:
    explicit AutoCrit(KSysLock* lock);
    explicit AutoCrit(KSysLock& lock) : AutoCrit(&lock) {}
    ~AutoCrit();

    AutoCrit(const AutoCrit&) = delete;
    AutoCrit& operator=(const AutoCrit&) = delete;

private:
    KSysLock* mLock;
};

}  // namespace Sexy
