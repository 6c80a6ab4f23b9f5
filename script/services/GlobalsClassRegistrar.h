#pragma once
// Registers "Globals_class" and the builtin "Globals" in every machine the machine object starts. The
// application installs one (SetGlobalsClassRegistrar) when it creates its typed globals.

#include "script/bridge/IGlobalsClassRegistrar.h"

namespace Sexy {

class GlobalsClassRegistrar : public IGlobalsClassRegistrar {
public:
    void RegisterGlobalsClass(NVm* vm) override;
};

}  // namespace Sexy
