/*
 * Turns the next script argument into the native item behind it, using kItemMagic as the expected
 * magic.
 */
#include "game/items/ItemScriptArgs.h"

#include "script/bridge/NativeWrap.h"

namespace Sexy {
namespace ItemScriptArgs {

using namespace tinypy;

yasper::ptr<CoreItem> TakeItem(tp_machine* tp)
{
    return GetNativePtrFromScript<CoreItem>(tp, tp_next_param(tp), kItemMagic);
}

}  // namespace ItemScriptArgs
}  // namespace Sexy
