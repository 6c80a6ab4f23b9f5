#pragma once
// The script debug functions and the "tools" module every machine gets: "mbox", "trace" and "to_str"
// (the debug dump of any value into the engine log, only while "TP_LOG" is on), and a dict of thirty
// native functions through which scripts reach sound and music (the sound facade), the application's
// settings, screen and language, random numbers and a few answers about the build.

#include "script/vm/Tinypy.h"

#include <string>

namespace tinypy {

// The debug dump of a value: None "__None__", numbers truncated ("%d"), strings between apostrophes,
// dicts "{key: value, ...}" (or their "__str__"), lists "[...]", functions "__Function__", data
// "__DATA__". Members show one level deep; deeper ones come out empty.
std::string tpSubTrace(tp_machine* tp, const tp_obj& value, int depth);

// The three debug functions, for the machine's builtins.
tp_obj tp_builtin_mbox(tp_machine* tp);
tp_obj tp_builtin_trace(tp_machine* tp);
tp_obj tp_builtin_to_str(tp_machine* tp);

// A new dict holding the thirty "tools" functions in their fixed order.
tp_obj tp_make_tools_module(tp_machine* tp);

}  // namespace tinypy
