/*
 * Asks the kernel about its own version, the executable's path and the allowed processors. The
 * queries are independent, keep no state, and turn a failure into a fallback value.
 */
#include "platform/system/SystemInfo.h"

#include <limits.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace plat {

std::string SystemInfo::description()
{
    utsname names{};
    if (uname(&names) != 0) return "Linux";
    return std::string(names.sysname) + " " + names.release + " (" + names.machine + ")";
}

std::string SystemInfo::executableFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    std::string folder(path, static_cast<std::size_t>(length));
    std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return std::string();
    // A program directly in the root keeps the slash: "/game" gives "/", while "/opt/game" gives
    // "/opt".
    folder.resize(slash == 0 ? 1 : slash);
    return folder;
}

uint32_t SystemInfo::cpuMask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    uint32_t mask = 0;
    // Bit n stands for processor n: with 0 and 2 allowed the mask is 1 | 4 = 5.
    for (int cpu = 0; cpu < 32; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
    return mask;
}

}  // namespace plat
