/*
 * Passes each finished stack line unchanged to the log hook.
 */
#include "platform/SexyStackWalkerPre.h"

#include "core/LogHook.h"

void SexyStackWalkerPre::OnOutput(const char* line)
{
    Sexy::LogHookWrite(line);
}
