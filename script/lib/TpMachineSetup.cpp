/*
 * Builds a script machine in a fixed order and calls module functions by name from native code.
 * The builtins come before the compiler, because py2bc's "_init" writes "compile" and "import"
 * into their dict. Precompiling is one such call, with the result copied out of the machine.
 */
#include "script/lib/TpMachineSetup.h"

#include "script/lib/Builtins.h"
#include "script/lib/TpCompilerModules.h"
#include "script/vm/Tinypy.h"

#include <cstring>

namespace tinypy {

tp_machine* tp_setup_machine(int argc, const char* const* argv)
{
    tp_machine* tp = tp_machine_init();
    tp_builtins(tp);
    tp_set_argv(tp, argc, argv);
    tp_compiler_bootstrap(tp);
    return tp;
}

tp_obj tp_call_module_function(tp_machine* tp, const char* module, const char* fn, tp_obj params)
{
    TpRootGuard keep(tp, params);
    const tp_obj m = tp_get(tp, tp_get_modules(tp), tp_make_string(module));
    const tp_obj f = tp_get(tp, m, tp_make_string(fn));
    return tp_call(tp, f, params);
}

char* tp_precompile_file(tp_machine* tp, const char* path, const char* name, int32_t* len)
{
    const tp_obj params = tp_params_from_args(tp, tp_make_string(path), tp_make_string(name));
    const tp_obj code = tp_type(tp, TP_STRING, tp_call_module_function(tp, "py2bc", "opt_compile_fname_dbg", params));
    // Empty code still gets a one-byte array, so the caller can delete[] the result as usual while
    // *len is 0.
    char* bytes = new char[code.len > 0 ? code.len : 1];
    std::memcpy(bytes, code.chars, static_cast<size_t>(code.len));
    *len = code.len;
    return bytes;
}

}  // namespace tinypy
