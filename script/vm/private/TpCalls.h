#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Calls, frames and exceptions inside the machine: pushing and popping call frames, calling native
// functions, running frames under their exception handlers (tp_call, tp_exec, tp_frame and the raising
// functions are public, in Tinypy.h).
//
// A raised script exception travels as a private C++ exception to the innermost run loop. The loop that runs
// the frame holding the nearest handler resumes it there; native code in between is unwound.

#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpValue.h"

namespace tinypy {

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

// Native functions calling native functions directly (no frame in between) are bounded here; frames bound
// script recursion.
constexpr int32_t TP_MAX_NATIVE_DEPTH = 512;

// Calls a native function value with the current parameters.
tp_obj _tp_tcall(tp_machine* tp, tp_obj fn);
// Calls a native function with self put in front of the current parameters (a bound method's call).
tp_obj _tp_tcall_bound(tp_machine* tp, tp_native_fn native, const tp_obj& self);
}  // namespace tinypy
