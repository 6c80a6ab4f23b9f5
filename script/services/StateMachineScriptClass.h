#pragma once
// The script class "StateMachine": scripts set and read the state of the string state machine held in
// the instance's "cdata" (a raw holder, magic kStateMachineMagic). "__init__" leaves the holder empty;
// the owner fills it with SetNativeInScript(tp, &machine, instance, &machine.GetHolderLinks()). A
// method called on an instance without a machine, or whose machine has died, raises a script TypeError.

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {

class NVm;

constexpr int32_t kStateMachineMagic = 10;

// Registers "StateMachine" in the machine's builtins (the level's machine only).
void RegisterStateMachineClass(tinypy::tp_machine* tp);
void RegisterStateMachineClass(NVm* vm);

}  // namespace Sexy
