#pragma once
// The argument readers the map items' script methods share: each takes the call's next argument, checks
// its type and converts it. A wrong type raises the script machine's "(tp_type) TypeError: unexpected
// type"; a missing argument its "(_tp_list_pop) KeyError". Numbers that must be integers are truncated
// toward zero; truth values go back to scripts as the numbers 1 and 0.
//
// Self is read as the item behind the script object (a count of it as a CoreItem, magic kItemMagic);
// a method of one kind reads it with TakeItemOfKind, which raises the kind's own error for any other
// item.

#include "core/AvString.h"
#include "game/items/CoreItem.h"
#include "platform/yasper.h"
#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {
namespace ItemScriptArgs {

// The next argument as a map item.
yasper::ptr<CoreItem> TakeItem(tinypy::tp_machine* tp);

// The next argument as a map item of the kind T; the script error `notOfKind` for an item of another kind.
template <class T>
yasper::ptr<T> TakeItemOfKind(tinypy::tp_machine* tp, const char* notOfKind)
{
    const yasper::ptr<T> item = yasper::dynamic_pointer_cast<T>(TakeItem(tp));
    if (!item.IsValid()) tinypy::tp_raise(tp, notOfKind);
    return item;
}

// A script string.
AvString TakeString(tinypy::tp_machine* tp);
// The next argument when the call gives one (a script string), else empty.
AvString TakeOptionalString(tinypy::tp_machine* tp);
// A script number as it stands.
double TakeNumber(tinypy::tp_machine* tp);
// A script number truncated toward zero.
int32_t TakeInt(tinypy::tp_machine* tp);
// A number whose truncated value is not 0 (so 0.5 is false).
bool TakeFlag(tinypy::tp_machine* tp);

// A truth value as the script number 1 or 0.
tinypy::tp_obj Flag(bool value);

}  // namespace ItemScriptArgs
}  // namespace Sexy
