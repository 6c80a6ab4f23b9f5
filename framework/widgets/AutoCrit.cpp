/*
 * The lock pointer is set once and never changed, so each acquire is matched by one release of the
 * same lock.
 */
#include "framework/widgets/AutoCrit.h"

#include "engine/KSysLock.h"

namespace Sexy {

AutoCrit::AutoCrit(KSysLock* lock) : mLock(lock)
{
    if (mLock) mLock->acquire();
}

AutoCrit::~AutoCrit()
{
    if (mLock) mLock->release();
}

}  // namespace Sexy
