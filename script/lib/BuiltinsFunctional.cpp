// Builtins that call a script function over the items of a list: "map", "min_ex", "max_ex", "filter" and
// "every". The list may change while the function runs, so its length is read again at every step; the
// result being built is kept reachable while the callbacks allocate.

#include "script/lib/BuiltinFunctions.h"

#include "script/vm/Tinypy.h"

namespace tinypy {

namespace {

tp_obj Call1(tp_machine* tp, const tp_obj& fn, const tp_obj& a)
{
    return tp_call(tp, fn, tp_params_from_args(tp, a));
}

tp_obj Call2(tp_machine* tp, const tp_obj& fn, const tp_obj& a, const tp_obj& b)
{
    return tp_call(tp, fn, tp_params_from_args(tp, a, b));
}

// "min_ex" and "max_ex" share one rule: the comparator's answer decides which end of the order is kept.
tp_obj Select(tp_machine* tp)
{
    tp_obj cmp = tp_next_param(tp);
    tp_obj list = tp_next_param(tp, TP_LIST);
    if (tp_len_raw(tp, list) == 0) return tp_None;
    TpRootGuard best(tp, tp_list_get(tp, list, 0));
    tp_obj choice = tp_list_get(tp, list, 0);
    for (int32_t i = 1; i < tp_len_raw(tp, list); i++) {
        const tp_obj item = tp_list_get(tp, list, i);
        tp_obj r = Call2(tp, cmp, choice, item);
        if (r.type == TP_NUMBER && r.num > 0) {
            choice = item;
            best.Set(choice);
        }
    }
    return choice;
}

}  // namespace

tp_obj tp_builtin_map(tp_machine* tp)
{
    tp_obj fn = tp_next_param(tp);
    tp_obj list = tp_next_param(tp, TP_LIST);
    tp_obj r = tp_make_list(tp);
    TpRootGuard keep(tp, r);
    for (int32_t i = 0; i < tp_len_raw(tp, list); i++) {
        tp_obj v = Call1(tp, fn, tp_list_get(tp, list, i));
        tp_list_append(tp, r, v);
    }
    return r;
}

tp_obj tp_builtin_min_ex(tp_machine* tp)
{
    return Select(tp);
}

tp_obj tp_builtin_max_ex(tp_machine* tp)
{
    return Select(tp);
}

tp_obj tp_builtin_filter(tp_machine* tp)
{
    tp_obj fn = tp_None, list, extra = tp_None;
    const int32_t count = tp_params_left(tp);
    switch (count) {
    case 1: list = tp_next_param(tp, TP_LIST); break;
    case 2:
        fn = tp_next_param(tp);
        list = tp_next_param(tp, TP_LIST);
        break;
    case 3:
        fn = tp_next_param(tp);
        list = tp_next_param(tp, TP_LIST);
        extra = tp_next_param(tp);
        break;
    default: tp_raise(tp, "(tp_filter) TypeError: filter() takes 1 to 3 arguments");
    }
    tp_obj r = tp_make_list(tp);
    TpRootGuard keep(tp, r);
    for (int32_t i = 0; i < tp_len_raw(tp, list); i++) {
        const tp_obj item = tp_list_get(tp, list, i);
        bool pass;
        if (fn.type == TP_NONE)
            pass = tp_truth(tp, item);
        else if (count == 3)
            pass = tp_truth(tp, Call2(tp, fn, item, extra));
        else
            pass = tp_truth(tp, Call1(tp, fn, item));
        if (pass) tp_list_append(tp, r, item);
    }
    return r;
}

tp_obj tp_builtin_every(tp_machine* tp)
{
    tp_obj fn = tp_next_param(tp);
    tp_obj list = tp_next_param(tp, TP_LIST);
    tp_obj extra = tp_next_param(tp);
    for (int32_t i = 0; i < tp_len_raw(tp, list); i++) Call2(tp, fn, tp_list_get(tp, list, i), extra);
    return tp_None;
}

}  // namespace tinypy
