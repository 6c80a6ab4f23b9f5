#pragma once
// Calls, frames and exceptions: pushing and popping call frames, calling script functions, native
// functions, classes and callable objects, running frames under their exception handlers, and raising.
//
// A raised script exception travels as a private C++ exception to the innermost run loop. The loop that runs
// the frame holding the nearest handler resumes it there; native code in between is unwound (so native code
// must let exceptions it does not know pass: no catch (...) without rethrow). With no handler on the whole
// stack the traceback goes to the engine log and the fatal hook ends the program.

#include "script/vm/TpMemory.h"
#include "script/vm/TpValue.h"

namespace tinypy {

// Pushes a frame that runs compiled code (a string value) with the given globals; the frame's return value
// goes to *result when result is not null. The code is verified first (a bad code string raises a script
// error). Raises "(tp_frame) RuntimeError: stack overflow" when the frame does not fit.
void tp_frame(tp_machine* tp, tp_obj globals, tp_obj code, tp_obj* result);
// tp_frame for code already verified (as part of a larger code string, or of an existing function).
void tp_frame_unchecked(tp_machine* tp, const tp_obj& globals, const tp_obj& code, tp_obj* result);
// Puts a bound function's self in front of its parameters (which must be a list).
void tp_insert_self_slow(tp_machine* tp, const tp_obj& params, const tp_obj& self);
inline void tp_insert_self(tp_machine* tp, const tp_obj& params, const tp_obj& self)
{
    if (params.type == TP_LIST && params.list->front > 0) {
        // The free place a parameter list keeps in front.
        tp_list_block* list = params.list;
        list->items--;
        list->front--;
        list->cap++;
        list->len++;
        list->items[0] = self;
        if (tp_refers_to_block(self)) {
            list->holds_blocks = 1;
            tp_grey_value(tp, self);
        }
        return;
    }
    tp_insert_self_slow(tp, params, self);
}
// Finishes the current frame with a return value.
void tp_return_from_frame(tp_machine* tp, tp_obj value);
// The value most recently returned by a frame one level above the current one.
tp_obj tp_last_result(tp_machine* tp);
// Runs frames while the current frame index is at least level, handling exceptions.
void tp_run_loop(tp_machine* tp, int level);
// A nested run: each run loop catches the exceptions meant for the frames it runs.
void tp_run_nested(tp_machine* tp, int level);

// Calls a function, a class (its "__new__") or an object (its "__call__") with a parameter list.
tp_obj tp_call(tp_machine* tp, tp_obj fn, tp_obj params);
// Calls a native function value with the current parameters.
tp_obj _tp_tcall(tp_machine* tp, tp_obj fn);
// Calls a native function with self put in front of the current parameters (a bound method's call).
tp_obj _tp_tcall_bound(tp_machine* tp, tp_native_fn native, const tp_obj& self);
// Runs compiled code with the given globals to its end in a nested run loop; returns what it returned.
tp_obj tp_exec(tp_machine* tp, tp_obj code, tp_obj globals);

// Raises a script exception; never returns.
[[noreturn]] void tp_throw(tp_machine* tp, tp_obj value);
// Raises a static error text (not copied).
[[noreturn]] void tp_raise(tp_machine* tp, const char* text);
// Raises the text followed directly by the text form of a value, as in "(tp_get) TypeError: ?name".
[[noreturn]] void tp_raise_value(tp_machine* tp, const char* text, const tp_obj& value);

// Writes the running frames and the current exception to the engine log; with fatal set, then calls the
// fatal hook with "Exception was thrown in a script: see log-file for details" (never returns then).
void tp_print_traceback(tp_machine* tp, bool fatal);
// Writes the text form of a value as one log line (as text, never as a format).
void tp_log_value(tp_machine* tp, tp_obj value);
// Writes every value of the current parameters with tp_log_value.
void tp_log_params(tp_machine* tp);

// The program's end on a fatal script error. The framework installs one that shows the "FATAL ERROR" box
// and aborts; the default writes the message to the log and aborts. A hook that returns (tests) makes the
// machine throw tp_fatal_error to the outermost native caller instead; the machine is unusable after that
// except for tp_deinit.
using tp_fatal_hook = void (*)(tp_machine* tp, const char* message);
// Installs a hook (null restores the default); returns the previous one. Process-wide.
tp_fatal_hook tp_set_fatal_hook(tp_fatal_hook hook);
// Calls the fatal hook; throws tp_fatal_error if it returns.
[[noreturn]] void tp_fatal(tp_machine* tp, const char* message);

// Thrown past every run loop when the fatal hook returns.
struct tp_fatal_error {};

}  // namespace tinypy
