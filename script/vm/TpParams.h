#pragma once
// The native-function protocol: a native function takes the machine only; its arguments are the items of
// the machine's current parameter list, taken one at a time from the front with
// tp_get(tp, tp->params, tp_None), and checked with tp_type. Each frame index has its own parameter list,
// reused by every call made from that level, so a native function must take all its arguments before it
// calls anything that may run script code.

#include "script/vm/TpList.h"
#include "script/vm/TpMachine.h"
#include "script/vm/TpValue.h"

namespace tinypy {

// The value unchanged when its type number matches; otherwise logs "unexpected type: %d, %d" (actual,
// expected) and raises "(tp_type) TypeError: unexpected type".
tp_obj tp_type(tp_machine* tp, int32_t type, tp_obj value);
// The next argument (removed from the front of the current parameters); raises
// "(_tp_list_pop) KeyError: index out of bounds" when none is left.
tp_obj tp_next_param_slow(tp_machine* tp);
inline tp_obj tp_next_param(tp_machine* tp)
{
    const tp_obj& params = tp->params;
    if (params.type == TP_LIST && params.list->len > 0) return _tp_list_take_front(params.list);
    return tp_next_param_slow(tp);
}
// The next argument, checked with tp_type.
inline tp_obj tp_next_param(tp_machine* tp, int32_t type)
{
    const tp_obj v = tp_next_param(tp);
    return v.type == type ? v : tp_type(tp, type, v);
}
// Arguments not yet taken.
int32_t tp_params_left(tp_machine* tp);

// The parameter list of the current frame index, emptied and made the current parameters.
tp_obj tp_fresh_params(tp_machine* tp);
// tp_fresh_params with the n values appended in order (greyed).
tp_obj tp_params_from_array(tp_machine* tp, int32_t n, const tp_obj* values);
template <typename... Values>
tp_obj tp_params_from_args(tp_machine* tp, const Values&... values)
{
    const tp_obj array[sizeof...(Values) + 1] = {values...};
    return tp_params_from_array(tp, static_cast<int32_t>(sizeof...(Values)), array);
}

}  // namespace tinypy
