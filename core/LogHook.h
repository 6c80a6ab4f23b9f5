#pragma once
// Libraries below the engine (core, platform) cannot call the engine log directly. They write their
// lines through this hook, which the engine log installs when it starts; until then lines go to
// standard error.

namespace Sexy {

using LogHookFn = void (*)(const char* line);

// Installs the function that receives every hooked line (null restores standard error).
void SetLogHook(LogHookFn fn);

// Writes one line (without a trailing newline) through the installed hook.
void LogHookWrite(const char* line);

}  // namespace Sexy
