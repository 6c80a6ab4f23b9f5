#pragma once
// What the machine object needs of the typed globals (script/services): registering the script class
// "Globals_class" and its instance "Globals" in a new machine (`RegisterGlobalsClass`). The application,
// which owns the globals, installs an implementation at start-up; without one the machine has no
// "Globals".

namespace Sexy {

class NVm;

class IGlobalsClassRegistrar {
public:
    virtual ~IGlobalsClassRegistrar() = default;
    virtual void RegisterGlobalsClass(NVm* vm) = 0;
};

// Installs the registrar (null removes it); returns the previous one. Process-wide.
IGlobalsClassRegistrar* SetGlobalsClassRegistrar(IGlobalsClassRegistrar* registrar);
IGlobalsClassRegistrar* GetGlobalsClassRegistrar();

}  // namespace Sexy
