#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Function and data values: script functions (compiled code with the globals of their module), native
// functions, bound methods, and data values that wrap a native pointer for native code.

#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpValue.h"

namespace tinypy {

// A function value with a new block. A script function's code is verified first (a bad code string raises
// a script error). Tracked.
tp_obj tp_make_function(tp_machine* tp, int32_t flags, tp_native_fn native, tp_obj code, tp_obj self, tp_obj globals);
tp_obj tp_make_script_function(tp_machine* tp, tp_obj code, tp_obj globals);

// A function value without verifying its code: for code already verified as part of a larger code string
// (DEF bodies, copies of existing functions, bound methods).
inline tp_obj tp_make_function_unchecked(tp_machine* tp, int32_t flags, tp_native_fn native, const tp_obj& code,
                                         const tp_obj& self, const tp_obj& globals)
{
    auto* block = static_cast<tp_func_block*>(tp_alloc_block(tp, sizeof(tp_func_block)));
    block->entry_at = 0;
    block->self = self;
    block->globals = globals;
    block->code = code;
    const tp_obj r = tp_value(TP_FNC, flags, block, reinterpret_cast<const void*>(native));
    tp_track(tp, r);
    return r;
}

}  // namespace tinypy
