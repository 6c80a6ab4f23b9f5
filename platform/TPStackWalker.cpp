/*
 * Hands each finished stack line unchanged to the log hook.
 */
#include "platform/TPStackWalker.h"

#include "core/LogHook.h"

void TPStackWalker::OnOutput(const char* line)
{
    Sexy::LogHookWrite(line);
}
