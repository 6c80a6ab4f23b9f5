#include "game/items/ItemScriptArgs.h"

#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpStrings.h"

namespace Sexy {
namespace ItemScriptArgs {

using namespace tinypy;

yasper::ptr<CoreItem> TakeItem(tp_machine* tp)
{
    return GetNativePtrFromScript<CoreItem>(tp, tp_next_param(tp), kItemMagic);
}

AvString TakeString(tp_machine* tp)
{
    return TpToAvString(tp_next_param(tp, TP_STRING));
}

AvString TakeOptionalString(tp_machine* tp)
{
    return tp_params_left(tp) > 0 ? TakeString(tp) : AvString();
}

double TakeNumber(tp_machine* tp)
{
    return tp_next_param(tp, TP_NUMBER).num;
}

int32_t TakeInt(tp_machine* tp)
{
    return tp_int32(TakeNumber(tp));
}

bool TakeFlag(tp_machine* tp)
{
    return TakeInt(tp) != 0;
}

tp_obj Flag(bool value)
{
    return tp_number(value ? 1 : 0);
}

}  // namespace ItemScriptArgs
}  // namespace Sexy
