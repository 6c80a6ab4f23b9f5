#pragma once
// The script class "StateMachine": scripts set and read the state of the string state machine bound
// to the instance's "cdata" cell (magic 10). "__init__" leaves the cell empty; a method called on an
// instance without a machine raises a script TypeError.

#include "script/vm/TpValue.h"

namespace Sexy {

class NVm;

// Registers "StateMachine" in the machine's builtins (the level's machine only).
void RegisterStateMachineClass(tinypy::tp_machine* tp);
void RegisterStateMachineClass(NVm* vm);

} // namespace Sexy
