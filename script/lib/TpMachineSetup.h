#pragma once
// A usable machine: the machine record with its builtins, "ARGV" and the compiler, and the native calls
// into modules that the machine object and the precompiler make.

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace tinypy {

// A new machine: tp_machine_init, the builtins, "ARGV" from the argument strings after the first, then
// the compiler modules and py2bc's "_init".
tp_machine* tp_setup_machine(int argc, const char* const* argv);

// Calls function fn of module "module" (looked up in "MODULES") with the parameter list; a missing module
// or function raises the dict lookup's KeyError.
tp_obj tp_call_module_function(tp_machine* tp, const char* module, const char* fn, tp_obj params);

// Compiles a module file with py2bc's "opt_compile_fname_dbg" (path + ".tpc" when it exists, else path +
// ".py"); returns a new array of exactly *len bytes, owned by the caller (delete[]).
char* tp_precompile_file(tp_machine* tp, const char* path, const char* name, int32_t* len);

}  // namespace tinypy
