/*
 * Turns a file name or a code string into a module dict and runs the module's top level. Code from
 * the caller, or loaded for a ".tpc" name, runs here in a frame over the new dict. With neither,
 * compiling and running both go to functions of "py2bc", which must then be in the modules dict
 * already.
 */
#include "script/lib/TpImport.h"

#include "script/lib/BuiltinFunctions.h"
#include "script/vm/Tinypy.h"

#include <string_view>

namespace tinypy {

namespace {

bool ContainsTpc(const tp_obj& fname)
{
    return fname.type == TP_STRING && std::string_view(fname.chars, fname.len).find(".tpc") != std::string_view::npos;
}

tp_obj CallCompiler(tp_machine* tp, const char* function, tp_obj params)
{
    tp_obj py2bc = tp_get(tp, tp_get_modules(tp), tp_make_string("py2bc"));
    tp_obj fn = tp_get(tp, py2bc, tp_make_string(function));
    return tp_call(tp, fn, params);
}

}  // namespace

tp_obj tp_import_module(tp_machine* tp, tp_obj fname, tp_obj name, tp_obj code)
{
    TpRootGuard keepName(tp, name);
    TpRootGuard keepCode(tp, code);
    if (ContainsTpc(fname)) {
        if (code.type == TP_NONE) {
            code = tp_load_resource(tp, fname);
            if (code.type == TP_NONE) tp_raise(tp, "(tp_load) IOError: ?");
            // The guard was built while code was still none, so it has to be given the loaded
            // string before the dict below is created.
            keepCode.Set(code);
        }
    } else if (code.type == TP_NONE) {
        TpRootGuard keepFile(tp, fname);
        CallCompiler(tp, "opt_compile_fname", tp_params_from_args(tp, fname, name));
        return CallCompiler(tp, "opt_exec_compiled", tp_params_from_args(tp, name));
    }
    tp_obj g = tp_make_dict(tp);
    TpRootGuard keepModule(tp, g);
    tp_set(tp, g, tp_make_string("__name__"), name);
    tp_set(tp, g, tp_make_string("__code__"), code);
    tp_set(tp, g, tp_make_string("__dict__"), g);
    tp_frame(tp, g, code, nullptr);
    // Entered before the frame runs, so a module that imports its own name from its top level
    // finds this dict instead of loading again.
    tp_set(tp, tp_get_modules(tp), name, g);
    tp_run_pushed_frame(tp);
    return g;
}

tp_obj tp_import_cstr(tp_machine* tp, const char* fname, const char* name, const void* code, int32_t len)
{
    tp_obj f = fname ? tp_make_string(fname) : tp_None;
    tp_obj c = code ? tp_make_string_n(static_cast<const char*>(code), len) : tp_None;
    return tp_import_module(tp, f, tp_make_string(name), c);
}

}  // namespace tinypy
