// The functions of the compiler module "py2bc": compiling, importing and running modules, and the
// "compiled_files" dict that keeps every code string it produced for the machine's life.

#include "script/lib/TpCompilerModules.h"

#include "script/vm/Tinypy.h"

namespace tinypy {

namespace {

tp_obj Str(const char* text)
{
    return tp_make_string(text);
}

template <typename... Values>
tp_obj CallBuiltin(tp_machine* tp, const char* name, const Values&... args)
{
    const tp_obj fn = tp_get(tp, tp_get_builtins(tp), Str(name));
    return tp_call(tp, fn, tp_params_from_args(tp, args...));
}

tp_obj Py2bc(tp_machine* tp)
{
    return tp_get(tp, tp_get_modules(tp), Str("py2bc"));
}

tp_obj CompiledFiles(tp_machine* tp)
{
    return tp_get(tp, Py2bc(tp), Str("compiled_files"));
}

tp_obj Concat(tp_machine* tp, const tp_obj& a, const char* b)
{
    return tp_add(tp, a, Str(b));
}

// A new module dict with "__name__" and "__dict__", entered in "MODULES" under the name.
tp_obj NewModule(tp_machine* tp, const tp_obj& name)
{
    tp_obj g = tp_make_dict(tp);
    TpRootGuard keep(tp, g);
    tp_set(tp, g, Str("__name__"), name);
    tp_set(tp, g, Str("__dict__"), g);
    tp_set(tp, tp_get_modules(tp), name, g);
    return g;
}

// Stores the code under the module name in "compiled_files" and returns it.
tp_obj Keep(tp_machine* tp, const tp_obj& name, const tp_obj& code)
{
    tp_set(tp, CompiledFiles(tp), name, code);
    return code;
}

// _compile(source, file name): tokenize, parse, encode.
tp_obj Compile(tp_machine* tp)
{
    const tp_obj source = tp_next_param(tp, TP_STRING);
    const tp_obj fname = tp_next_param(tp, TP_STRING);
    return tp_compile(tp, source, fname);
}

// _import(name): the loaded module, or the module from name + ".tpc". A newer ".py" is compiled first and
// handed to "save", which writes nothing, so only an existing ".tpc" file can be imported.
tp_obj Import(tp_machine* tp)
{
    const tp_obj name = tp_next_param(tp, TP_STRING);
    tp_obj module;
    if (tp_get_if_present(tp, &module, tp_get_modules(tp), name)) return module;
    const tp_obj py = Concat(tp, name, ".py");
    TpRootGuard keepPy(tp, py);
    const tp_obj tpc = Concat(tp, name, ".tpc");
    TpRootGuard keepTpc(tp, tpc);
    if (tp_truth(tp, CallBuiltin(tp, "exists", py))) {
        if (!tp_truth(tp, CallBuiltin(tp, "exists", tpc)) ||
            tp_cmp(tp, CallBuiltin(tp, "mtime", py), CallBuiltin(tp, "mtime", tpc)) > 0) {
            const tp_obj source = CallBuiltin(tp, "load", py);
            TpRootGuard keepSource(tp, source);
            const tp_obj code = tp_compile(tp, source, py);
            TpRootGuard keepCode(tp, code);
            CallBuiltin(tp, "save", tpc, code);
        }
    }
    if (!tp_truth(tp, CallBuiltin(tp, "exists", tpc)))
        tp_raise_value(tp, "(_import) ImportError: no compiled module ", name);
    const tp_obj code = CallBuiltin(tp, "load", tpc);
    TpRootGuard keepCode(tp, code);
    const tp_obj g = NewModule(tp, name);
    tp_set(tp, g, Str("__code__"), code);
    CallBuiltin(tp, "exec", code, g);
    return g;
}

// _init(): "compile" and "import" become py2bc's "_compile" and "_import".
tp_obj Init(tp_machine* tp)
{
    const tp_obj py2bc = Py2bc(tp);
    tp_set(tp, tp_get_builtins(tp), Str("compile"), tp_get(tp, py2bc, Str("_compile")));
    tp_set(tp, tp_get_builtins(tp), Str("import"), tp_get(tp, py2bc, Str("_import")));
    return tp_None;
}

// import_fname(file name, name): the module entered first, then the file loaded, compiled and run.
tp_obj ImportFname(tp_machine* tp)
{
    const tp_obj fname = tp_next_param(tp, TP_STRING);
    const tp_obj name = tp_next_param(tp, TP_STRING);
    const tp_obj g = NewModule(tp, name);
    const tp_obj source = CallBuiltin(tp, "load", fname);
    TpRootGuard keepSource(tp, source);
    const tp_obj code = tp_compile(tp, source, fname);
    tp_set(tp, g, Str("__code__"), code);
    CallBuiltin(tp, "exec", code, g);
    return g;
}

// opt_compile_fname_dbg(path, name): path + ".tpc" when it exists, else path + ".py" compiled.
tp_obj OptCompileDbg(tp_machine* tp)
{
    const tp_obj fname = tp_next_param(tp, TP_STRING);
    const tp_obj name = tp_next_param(tp, TP_STRING);
    const tp_obj tpc = Concat(tp, fname, ".tpc");
    const tp_obj code = CallBuiltin(tp, "load", tpc, tp_number(0));
    if (code.type != TP_NONE) return Keep(tp, name, code);
    const tp_obj py = Concat(tp, fname, ".py");
    TpRootGuard keepPy(tp, py);
    const tp_obj source = CallBuiltin(tp, "load", py);
    TpRootGuard keepSource(tp, source);
    return Keep(tp, name, tp_compile(tp, source, py));
}

// opt_compile_fname(path, name): path + ".py" compiled when it exists, else path + ".tpc".
tp_obj OptCompile(tp_machine* tp)
{
    const tp_obj fname = tp_next_param(tp, TP_STRING);
    const tp_obj name = tp_next_param(tp, TP_STRING);
    const tp_obj py = Concat(tp, fname, ".py");
    TpRootGuard keepPy(tp, py);
    const tp_obj source = CallBuiltin(tp, "load", py, tp_number(0));
    if (source.type == TP_NONE) {
        const tp_obj tpc = Concat(tp, fname, ".tpc");
        return Keep(tp, name, CallBuiltin(tp, "load", tpc));
    }
    TpRootGuard keepSource(tp, source);
    return Keep(tp, name, tp_compile(tp, source, py));
}

// opt_exec_compiled(name): a module over compiled_files[name], entered at once and run.
tp_obj OptExec(tp_machine* tp)
{
    const tp_obj name = tp_next_param(tp, TP_STRING);
    const tp_obj g = NewModule(tp, name);
    const tp_obj code = tp_get(tp, CompiledFiles(tp), name);
    tp_set(tp, g, Str("__code__"), code);
    CallBuiltin(tp, "exec", code, g);
    return g;
}

// tinypy(): runs the file named by ARGV[0] as "__main__" (the compiler's command-line entry).
tp_obj Tinypy(tp_machine* tp)
{
    const tp_obj argv = tp_get(tp, tp_get_builtins(tp), Str("ARGV"));
    const tp_obj fname = tp_get(tp, argv, tp_number(0));
    const tp_obj fn = tp_get(tp, Py2bc(tp), Str("import_fname"));
    return tp_call(tp, fn, tp_params_from_args(tp, fname, Str("__main__")));
}

// main(src, dest): compiles src and hands the code to "save" under dest.
tp_obj Main(tp_machine* tp)
{
    const tp_obj src = tp_next_param(tp, TP_STRING);
    const tp_obj dest = tp_next_param(tp, TP_STRING);
    const tp_obj source = CallBuiltin(tp, "load", src);
    TpRootGuard keepSource(tp, source);
    const tp_obj code = tp_compile(tp, source, src);
    TpRootGuard keepCode(tp, code);
    CallBuiltin(tp, "save", dest, code);
    return tp_None;
}

}  // namespace

void tp_py2bc_register(tp_machine* tp, const tp_obj& module)
{
    const struct {
        const char* name;
        tp_native_fn fn;
    } functions[] = {
        {"_compile", Compile},
        {"_import", Import},
        {"_init", Init},
        {"import_fname", ImportFname},
        {"opt_compile_fname_dbg", OptCompileDbg},
        {"opt_compile_fname", OptCompile},
        {"opt_exec_compiled", OptExec},
        {"tinypy", Tinypy},
        {"main", Main},
    };
    for (const auto& f : functions) tp_set(tp, module, Str(f.name), tp_make_native_function(tp, f.fn));
    tp_set(tp, module, Str("compiled_files"), tp_make_dict(tp));
    // What the module's top level imports.
    for (const char* name : {"sys", "tokenize", "parse", "encode"})
        tp_set(tp, module, Str(name), tp_get(tp, tp_get_modules(tp), Str(name)));
}

}  // namespace tinypy
