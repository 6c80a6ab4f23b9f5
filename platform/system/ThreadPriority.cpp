#include "platform/system/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

long ThreadPriority::currentThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

bool ThreadPriority::set(long threadId, int level)
{
    int nice = 0;
    switch (level) {
    case -1: nice = 19; break;
    case 0: nice = 0; break;
    case 1: nice = -10; break;
    default: return true;
    }
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

}  // namespace plat
