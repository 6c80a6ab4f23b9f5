#pragma once
// The native functions behind the builtins, one per script name ("print" is tp_builtin_print). Each takes
// its arguments from the machine's current parameters and checks their types.

#include "script/vm/Tinypy.h"

namespace tinypy {

// Sequences, values and reflection.
tp_obj tp_builtin_print(tp_machine* tp);
tp_obj tp_builtin_range(tp_machine* tp);
tp_obj tp_builtin_min(tp_machine* tp);
tp_obj tp_builtin_max(tp_machine* tp);
tp_obj tp_builtin_bind(tp_machine* tp);
tp_obj tp_builtin_copy(tp_machine* tp);
tp_obj tp_builtin_assert(tp_machine* tp);
tp_obj tp_builtin_istype(tp_machine* tp);
tp_obj tp_builtin_gettype(tp_machine* tp);
tp_obj tp_builtin_chr(tp_machine* tp);
tp_obj tp_builtin_ord(tp_machine* tp);
tp_obj tp_builtin_fpack(tp_machine* tp);
tp_obj tp_builtin_merge(tp_machine* tp);
tp_obj tp_builtin_getraw(tp_machine* tp);
tp_obj tp_builtin_setmeta(tp_machine* tp);
tp_obj tp_builtin_getmeta(tp_machine* tp);
tp_obj tp_builtin_bool(tp_machine* tp);
tp_obj tp_builtin_limit_value(tp_machine* tp);
tp_obj tp_builtin_perf_begin(tp_machine* tp);
tp_obj tp_builtin_perf_end(tp_machine* tp);
tp_obj tp_builtin_object_call(tp_machine* tp);
// The object base's "__new__" is the machine's own tp_object_new, and "str" and "len" its tp_builtin_str and
// tp_builtin_len (script/vm/Tinypy.h).

// Number conversions ("float" and "number" are the same function).
tp_obj tp_builtin_float(tp_machine* tp);
tp_obj tp_builtin_abs(tp_machine* tp);
tp_obj tp_builtin_int(tp_machine* tp);
tp_obj tp_builtin_round(tp_machine* tp);

// Files, commands, code.
tp_obj tp_builtin_import(tp_machine* tp);
tp_obj tp_builtin_system(tp_machine* tp);
tp_obj tp_builtin_save(tp_machine* tp);
tp_obj tp_builtin_load(tp_machine* tp);
tp_obj tp_builtin_exec(tp_machine* tp);
tp_obj tp_builtin_exists(tp_machine* tp);
tp_obj tp_builtin_mtime(tp_machine* tp);

// Functions over lists.
tp_obj tp_builtin_map(tp_machine* tp);
tp_obj tp_builtin_min_ex(tp_machine* tp);
tp_obj tp_builtin_max_ex(tp_machine* tp);
tp_obj tp_builtin_filter(tp_machine* tp);
tp_obj tp_builtin_every(tp_machine* tp);

// Reads a file of the resource tree into a new string; none when it cannot be read. Refuses (as not
// found, with a log line) absolute paths and paths with a ".." part.
tp_obj tp_load_resource(tp_machine* tp, const tp_obj& name);

}  // namespace tinypy
