/*
 * Logs each stack walker line through "%s", keeping percent signs literal.
 */
#include "framework/MyStackWalker.h"

#include "engine/EngineLog.h"

namespace Sexy {

void MyStackWalker::OnOutput(const char* line)
{
    EngineLog("%s", line ? line : "");
}

}  // namespace Sexy
