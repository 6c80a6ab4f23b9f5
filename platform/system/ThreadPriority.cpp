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
    // "Lowest" is two steps below normal on the platform the game was designed for: the thread yields to
    // the main thread but still runs beside other processes. Nice 19 would be an idle priority, under which
    // the loading threads wait behind every busy process on the machine; nice 5 gives them about a third
    // of a normal thread's share when the processors are contended.
    int nice = 0;
    switch (level) {
    case -1: nice = 5; break;
    case 0: nice = 0; break;
    case 1: nice = -10; break;
    default: return true;
    }
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

}  // namespace plat
