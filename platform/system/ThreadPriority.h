#pragma once
// Best-effort thread priorities. Linux schedules ordinary threads by their nice value; lowering it is
// always allowed, raising it above the process's needs a privilege, so a refused change is ignored.

namespace plat {

class ThreadPriority {
public:
    // The kernel id of the calling thread.
    static long currentThreadId();
    // level -1 lowest, 0 normal, 1 highest; other levels change nothing. False when refused.
    static bool set(long threadId, int level);
};

}  // namespace plat
