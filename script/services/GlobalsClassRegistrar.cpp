/*
 * Adapts the registrar interface to the free registration function.
 */
#include "script/services/GlobalsClassRegistrar.h"

#include "script/services/GlobalsScriptClass.h"

namespace Sexy {

void GlobalsClassRegistrar::RegisterGlobalsClass(NVm* vm)
{
    // Unqualified, the name would find this method itself and recurse.
    Sexy::RegisterGlobalsClass(vm);
}

}  // namespace Sexy
