/*
 * Fills a machine's builtins dict from a fixed table, adds the base dict "object", and passes
 * script profiler sections to native hooks. tp_builtins has to run before tp_make_object, which
 * looks the base up by name in that dict on every call. The hooks are shared by all machines and
 * read at each section call, so they may be set before or after registration.
 */
#include "script/lib/Builtins.h"

#include "script/lib/BuiltinFunctions.h"
#include "script/vm/Tinypy.h"

#include <atomic>

namespace tinypy {

namespace {

struct Builtin {
    const char* name;
    tp_native_fn fn;
};

// Registration order: it decides where each name lands in the builtins dict.
constexpr Builtin kBuiltins[] = {
    {"print", tp_builtin_print},
    {"range", tp_builtin_range},
    {"min", tp_builtin_min},
    {"max", tp_builtin_max},
    {"bind", tp_builtin_bind},
    {"copy", tp_builtin_copy},
    {"import", tp_builtin_import},
    {"len", tp_builtin_len},
    {"assert", tp_builtin_assert},
    {"str", tp_builtin_str},
    {"float", tp_builtin_float},
    {"system", tp_builtin_system},
    {"istype", tp_builtin_istype},
    {"gettype", tp_builtin_gettype},
    {"chr", tp_builtin_chr},
    {"save", tp_builtin_save},
    {"load", tp_builtin_load},
    {"fpack", tp_builtin_fpack},
    {"abs", tp_builtin_abs},
    {"int", tp_builtin_int},
    {"exec", tp_builtin_exec},
    {"exists", tp_builtin_exists},
    {"mtime", tp_builtin_mtime},
    {"number", tp_builtin_float},
    {"round", tp_builtin_round},
    {"ord", tp_builtin_ord},
    {"merge", tp_builtin_merge},
    {"getraw", tp_builtin_getraw},
    {"setmeta", tp_builtin_setmeta},
    {"getmeta", tp_builtin_getmeta},
    {"bool", tp_builtin_bool},
    {"map", tp_builtin_map},
    {"min_ex", tp_builtin_min_ex},
    {"max_ex", tp_builtin_max_ex},
    {"filter", tp_builtin_filter},
    {"every", tp_builtin_every},
    {"limit_value", tp_builtin_limit_value},
    {"perf_begin", tp_builtin_perf_begin},
    {"perf_end", tp_builtin_perf_end},
};

std::atomic<tp_perf_fn> gPerfBegin{nullptr};
std::atomic<tp_perf_fn> gPerfEnd{nullptr};

void PerfSection(tp_machine* tp, const std::atomic<tp_perf_fn>& hook)
{
    // The hook gets a pointer into this stack buffer, valid only during the call; a hook that
    // keeps the name must copy it.
    char name[256];
    // The argument is consumed and type-checked even when no hook is set, so a wrong call fails
    // the same way with or without a profiler.
    tp_cstr(tp, tp_next_param(tp, TP_STRING), name, sizeof name);
    // One load serves both the test and the call, so a hook cleared by another thread in between
    // cannot turn into a null call.
    if (tp_perf_fn fn = hook.load()) fn(name);
}

}  // namespace

void tp_builtins(tp_machine* tp)
{
    for (const Builtin& b : kBuiltins)
        tp_set(tp, tp_get_builtins(tp), tp_make_string(b.name), tp_make_native_function(tp, b.fn));

    tp_obj object = tp_make_dict(tp);
    // Storing the dict before filling it keeps it reachable from the builtins while the function
    // values below are made.
    tp_set(tp, tp_get_builtins(tp), tp_make_string("object"), object);
    tp_set(tp, object, tp_make_string("__call__"), tp_make_native_function(tp, tp_builtin_object_call));
    tp_set(tp, object, tp_make_string("__new__"), tp_make_native_function(tp, tp_object_new));
}

tp_obj tp_make_object(tp_machine* tp)
{
    tp_obj base = tp_get(tp, tp_get_builtins(tp), tp_make_string("object"));
    tp_obj r = tp_make_dict(tp);
    tp_set_meta(tp, r, base);
    return r;
}

void tp_set_perf_hooks(tp_perf_fn begin, tp_perf_fn end)
{
    // The two stores are separate, so a section running during the change may begin with one
    // pair's hook and end with the other's. A null pointer switches that side off.
    gPerfBegin = begin;
    gPerfEnd = end;
}

tp_obj tp_builtin_perf_begin(tp_machine* tp)
{
    PerfSection(tp, gPerfBegin);
    return tp_None;
}

tp_obj tp_builtin_perf_end(tp_machine* tp)
{
    PerfSection(tp, gPerfEnd);
    return tp_None;
}

}  // namespace tinypy
