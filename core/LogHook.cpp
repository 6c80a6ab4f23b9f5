/*
 * Routes lines through an atomic function pointer, loaded once per line so that the null test and
 * the call see the same value.
 */
#include "core/LogHook.h"

#include <atomic>
#include <cstdio>

namespace Sexy {

namespace {
std::atomic<LogHookFn> gLogHook{nullptr};
}

void SetLogHook(LogHookFn fn)
{
    gLogHook.store(fn);
}

void LogHookWrite(const char* line)
{
    if (LogHookFn fn = gLogHook.load())
        fn(line);
    else
        std::fprintf(stderr, "%s\n", line);
}

}  // namespace Sexy
