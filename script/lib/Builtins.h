#pragma once
// The builtin functions every script machine gets: conversions, sequence functions, file access through
// the resource layer, reflection on value types, the object base "object", and the game's additions (type
// names, comparator-driven selection, filtering and iteration, clamping, profiler sections).

#include "script/vm/Tinypy.h"

namespace tinypy {

// Registers every builtin into the machine's builtins, in their fixed order, then the object base "object".
void tp_builtins(tp_machine* tp);

// A new class-like dict whose meta is the builtin "object" (what every class registration starts from).
tp_obj tp_make_object(tp_machine* tp);

// The framework's profiler behind "perf_begin" and "perf_end"; without hooks they do nothing. Process-wide.
using tp_perf_fn = void (*)(const char* section);
void tp_set_perf_hooks(tp_perf_fn begin, tp_perf_fn end);

}  // namespace tinypy
