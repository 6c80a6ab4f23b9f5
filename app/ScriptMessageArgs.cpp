/*
 * Reads a message's arguments in call order; each read consumes the next one, so the order of the
 * four must not change.
 */
#include "app/ScriptMessageArgs.h"

#include "game/items/ItemScriptArgs.h"
#include "script/bridge/TpDicts.h"

namespace Sexy {

ScriptMessageArgs ScriptMessageArgs::Take(tinypy::tp_machine* tp)
{
    ScriptMessageArgs args;
    args.name = ItemScriptArgs::TakeString(tp);
    args.param1 = ItemScriptArgs::TakeOptionalString(tp);
    args.param2 = ItemScriptArgs::TakeOptionalString(tp);
    if (tinypy::tp_params_left(tp) > 0) TpDictToStrDict(tp, tinypy::tp_next_param(tp), &args.params);
    return args;
}

}  // namespace Sexy
