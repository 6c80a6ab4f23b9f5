#pragma once
// The script class "Globals_class" and its one instance, the builtin "Globals": scripts read the
// application's typed globals ("GString", "GInt", "GFloat", "GBool"). The methods read the application's
// instance (NGlobals::SetApplicationGlobals), not the instance they are called on.

#include "script/vm/TpValue.h"

namespace Sexy {

class NVm;

// Registers "Globals_class" and creates the builtin "Globals" as an instance of it.
void RegisterGlobalsClass(tinypy::tp_machine* tp);
void RegisterGlobalsClass(NVm* vm);

} // namespace Sexy
