#include "script/vm/TpParams.h"

#include "engine/EngineLog.h"
#include "script/vm/TpAccess.h"
#include "script/vm/TpCalls.h"
#include "script/vm/TpList.h"
#include "script/vm/TpMachine.h"
#include "script/vm/TpMemory.h"

namespace tinypy {

tp_obj tp_type(tp_machine* tp, int32_t type, tp_obj value)
{
    if (value.type != type) {
        EngineLog("unexpected type: %d, %d", value.type, type);
        tp_raise(tp, "(tp_type) TypeError: unexpected type");
    }
    return value;
}

tp_obj tp_next_param_slow(tp_machine* tp)
{
    return tp_get(tp, tp->params, tp_None);
}

int32_t tp_params_left(tp_machine* tp)
{
    return tp->params.type == TP_LIST ? tp->params.list->len : 0;
}

tp_obj tp_fresh_params(tp_machine* tp)
{
    tp_obj r = tp->params_lists.list->items[tp->cur];
    tp->params = r;
    _tp_list_clear_for_params(r.list);
    return r;
}

tp_obj tp_params_from_array(tp_machine* tp, int32_t n, const tp_obj* values)
{
    tp_obj r = tp_fresh_params(tp);
    for (int32_t i = 0; i < n; i++) _tp_list_append_grey(tp, r.list, values[i]);
    return r;
}

}  // namespace tinypy
