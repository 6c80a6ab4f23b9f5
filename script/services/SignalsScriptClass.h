#pragma once
// The script class "Signals_class": scripts start, cancel and query the named timers of the native
// signal system held in the instance's "cdata" (a raw holder, magic kSignalsMagic). "__init__" leaves
// the holder empty; the owner fills it with
// SetNativeInScript(tp, &signals, instance, &signals.GetHolderLinks()).

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {

class NVm;

constexpr int32_t kSignalsMagic = 104;

// Registers "Signals_class" in the machine's builtins.
void RegisterSignalsClass(tinypy::tp_machine* tp);
void RegisterSignalsClass(NVm* vm);

}  // namespace Sexy
