#pragma once
// The script class "Globals_class" and its one instance, the builtin "Globals": scripts read the
// application's typed globals ("GString", "GInt", "GFloat", "GBool"). The methods read the application's
// instance (NGlobals::SetApplicationGlobals), not the instance they are called on, whose "cdata" (magic
// kGlobalsMagic) is an empty raw holder that carries no state.

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {

class NVm;

constexpr int32_t kGlobalsMagic = 11;

// Registers "Globals_class" and creates the builtin "Globals" as an instance of it.
void RegisterGlobalsClass(tinypy::tp_machine* tp);
void RegisterGlobalsClass(NVm* vm);

}  // namespace Sexy
