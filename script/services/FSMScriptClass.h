#pragma once
// The script class "FSM_class": scripts declare transitions, start and feed the event-driven state
// machine held in the instance's "cdata" (a raw holder, magic kFSMMagic). "__init__" leaves the holder
// empty; the owner fills it with SetNativeInScript(tp, &fsm, instance, &fsm.GetHolderLinks()).

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {

class NVm;

constexpr int32_t kFSMMagic = 113;

// Registers "FSM_class" in the machine's builtins.
void RegisterFSMClass(tinypy::tp_machine* tp);
void RegisterFSMClass(NVm* vm);

}  // namespace Sexy
