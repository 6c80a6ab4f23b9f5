#pragma once
// The script class "FSM_class": scripts declare transitions, start and feed the event-driven state
// machine bound to the instance's "cdata" cell (magic 113).

#include "script/vm/TpValue.h"

namespace Sexy {

class NVm;

// Registers "FSM_class" in the machine's builtins.
void RegisterFSMClass(tinypy::tp_machine* tp);
void RegisterFSMClass(NVm* vm);

} // namespace Sexy
