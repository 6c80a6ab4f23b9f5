/*
 * Feeds native functions their arguments: a caller fills the current frame's list, and the callee
 * takes items from its front, optionally checking their types.
 */
#include "engine/EngineLog.h"
#include "script/vm/Tinypy.h"
#include "script/vm/private/TpAccess.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"

namespace tinypy {

tp_obj tp_type(tp_machine* tp, int32_t type, tp_obj value)
{
    if (value.type != type) {
        EngineLog("unexpected type: %d, %d", value.type, type);
        tp_raise(tp, "(tp_type) TypeError: unexpected type");
    }
    return value;
}

tp_obj tp_next_param(tp_machine* tp)
{
    const tp_obj& params = tp->params;
    if (params.type == TP_LIST && params.list->len > 0 && params.list->items) return _tp_list_take_front(params.list);
    // Reading with None takes the front item, and an exhausted list ends in the KeyError raised
    // there.
    return tp_get(tp, params, tp_None);
}

tp_obj tp_next_param(tp_machine* tp, int32_t type)
{
    const tp_obj v = tp_next_param(tp);
    return v.type == type ? v : tp_type(tp, type, v);
}

int32_t tp_params_left(tp_machine* tp)
{
    return tp->params.type == TP_LIST ? tp->params.list->len : 0;
}

tp_obj tp_fresh_params(tp_machine* tp)
{
    // Arguments left over from an earlier call at this frame index are dropped.
    tp_obj r = tp->params_lists.list->items[tp->cur];
    tp->params = r;
    _tp_list_clear_for_params(r.list);
    return r;
}

tp_obj tp_params_from_array(tp_machine* tp, int32_t n, const tp_obj* values)
{
    tp_obj r = tp_fresh_params(tp);
    // The values must not point into this frame's own list, which has just been emptied.
    for (int32_t i = 0; i < n; i++) _tp_list_append_grey(tp, r.list, values[i]);
    return r;
}

}  // namespace tinypy
