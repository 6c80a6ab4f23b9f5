#pragma once
// The script class "Signals_class": scripts start, cancel and query the named timers of the native
// signal system bound to the instance's "cdata" cell (magic 104).

#include "script/vm/TpValue.h"

namespace Sexy {

class NVm;

// Registers "Signals_class" in the machine's builtins.
void RegisterSignalsClass(tinypy::tp_machine* tp);
void RegisterSignalsClass(NVm* vm);

} // namespace Sexy
