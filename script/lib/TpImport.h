#pragma once
// Modules: compiled code turned into a registered, executed module dict ("__name__", "__code__",
// "__dict__" = itself, and the globals of the module's top-level code), entered in "MODULES".

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace tinypy {

// Imports a module. A file name containing ".tpc" with no code loads the file; with no code otherwise the
// compiler module "py2bc" compiles and runs it ("opt_compile_fname", then "opt_exec_compiled"). Called from
// native code (no run loop), the module's top-level code runs to its end before this returns; called from
// running script code, its frame is left for the running loop, which executes it next.
tp_obj tp_import_module(tp_machine* tp, tp_obj fname, tp_obj name, tp_obj code);
// The same with native texts, not copied (they must outlive the machine); a null file name or code is none.
tp_obj tp_import_cstr(tp_machine* tp, const char* fname, const char* name, const void* code, int32_t len);

}  // namespace tinypy
