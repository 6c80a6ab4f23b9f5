/*
 * Reads a native call's arguments by taking them one at a time off the machine's parameter list.
 * Each read uses its argument up, so the readers must run in the order the script passes them.
 */
#include "script/bridge/ScriptArgs.h"

#include "script/bridge/TpStrings.h"

namespace Sexy {
namespace ScriptArgs {

using namespace tinypy;

AvString TakeString(tp_machine* tp)
{
    return TpToAvString(tp_next_param(tp, TP_STRING));
}

AvString TakeOptionalString(tp_machine* tp)
{
    // Only an absent argument gives the empty string; one of another type still raises the error.
    return HasMore(tp) ? TakeString(tp) : AvString();
}

double TakeNumber(tp_machine* tp)
{
    return tp_next_param(tp, TP_NUMBER).num;
}

int32_t TakeInt(tp_machine* tp)
{
    return tp_int32(TakeNumber(tp));
}

float TakeFloat(tp_machine* tp)
{
    return static_cast<float>(TakeNumber(tp));
}

bool TakeFlag(tp_machine* tp)
{
    return TakeInt(tp) != 0;
}

bool TakeTruth(tp_machine* tp)
{
    return tp_truth(tp, tp_next_param(tp));
}

bool HasMore(tp_machine* tp)
{
    return tp_params_left(tp) > 0;
}

tp_obj Flag(bool value)
{
    return tp_number(value ? 1 : 0);
}

}  // namespace ScriptArgs
}  // namespace Sexy
