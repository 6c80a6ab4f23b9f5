#pragma once
// Script classes built by native code: a class is a dict whose meta is the builtin "object" (made with
// tp_make_object); its entries are native functions, which an instance binds to itself so each native
// method finds the instance as its first parameter. Every binding of the program builds its class the same
// way: tp_make_object, TpSetFunc for each entry in table order (a base class's entries first), then
// TpRegisterClass before the modules that use the class are loaded.
//
// Names are used as keys without copying: they must be static texts.

#include "script/bridge/TpMethodTable.h"
#include "script/vm/Tinypy.h"

#include <initializer_list>

namespace Sexy {

// dict[name] = a new native function value; storing under a name again replaces the earlier function.
void TpSetFunc(tinypy::tp_machine* tp, tinypy::tp_obj dict, const char* name, tinypy::tp_native_fn fn);
// builtins[name] = the class, and the class's "__class__" = a new dict {"__name__": name}. The class's native
// functions are counted under its name for the call report (NativeCallCounts.h).
void TpRegisterClass(tinypy::tp_machine* tp, const char* name, tinypy::tp_obj cls);
// The whole build of a class: tp_make_object, "__init__" = init, the methods in their order, then
// TpRegisterClass under the name.
void TpRegisterNativeClass(tinypy::tp_machine* tp, const char* name, tinypy::tp_native_fn init,
                           std::initializer_list<TpMethod> methods);
// Calls the registered class builtins[className] with no arguments and stores the new instance as
// object[field]; returns the instance. A class name that is not registered raises the builtins' KeyError.
tinypy::tp_obj CreateTPInstanceField(tinypy::tp_machine* tp, tinypy::tp_obj object, const char* field,
                                     const char* className);

}  // namespace Sexy
