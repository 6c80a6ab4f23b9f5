/*
 * Makes function and data values for the machine; script code is verified before its function is
 * made, while native functions carry no code and skip that step.
 */
#include "script/vm/private/TpFunction.h"

#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpVerify.h"

namespace tinypy {

tp_obj tp_make_function(tp_machine* tp, int32_t flags, tp_native_fn native, tp_obj code, tp_obj self, tp_obj globals)
{
    // The run loop indexes registers straight from the instruction bytes, so code has to pass here
    // before a function can hold it.
    if (flags & TP_FNC_SCRIPT) tp_verify_code(tp, code);
    return tp_make_function_unchecked(tp, flags, native, code, self, globals);
}

tp_obj tp_make_script_function(tp_machine* tp, tp_obj code, tp_obj globals)
{
    return tp_make_function(tp, TP_FNC_SCRIPT, nullptr, code, tp_None, globals);
}

tp_obj tp_make_native_function(tp_machine* tp, tp_native_fn native)
{
    return tp_make_function_unchecked(tp, 0, native, tp_None, tp_None, tp_None);
}

tp_obj tp_make_method(tp_machine* tp, tp_obj self, tp_native_fn native)
{
    return tp_make_function_unchecked(tp, TP_FNC_BOUND, native, tp_None, self, tp_None);
}

tp_obj tp_make_data(tp_machine* tp, int32_t magic, void* ptr)
{
    auto* block = static_cast<tp_data_block*>(tp_alloc_block(tp, sizeof(tp_data_block)));
    const tp_obj r = tp_value(TP_DATA, magic, block, ptr);
    tp_track(tp, r);
    return r;
}

void tp_set_release(const tp_obj& data, tp_release_fn release)
{
    // Kept in the block, so copies of the value share it; a later call replaces it, and other
    // types are ignored.
    if (data.type == TP_DATA) data.dblock->release = release;
}

}  // namespace tinypy
