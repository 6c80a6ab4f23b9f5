#pragma once
// The argument readers of the map items' script methods: the bridge's readers of numbers, strings and
// flags (script/bridge/ScriptArgs.h), and the item behind a script object.
//
// Self is read as the item behind the script object (a count of it as a CoreItem, magic kItemMagic);
// a method of one kind reads it with TakeItemOfKind, which raises the kind's own error for any other
// item.

#include "core/AvString.h"
#include "game/items/CoreItem.h"
#include "platform/yasper.h"
#include "script/bridge/ScriptArgs.h"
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

// The number, string and flag readers every script class shares.
using ScriptArgs::Flag;
using ScriptArgs::TakeFlag;
using ScriptArgs::TakeInt;
using ScriptArgs::TakeNumber;
using ScriptArgs::TakeOptionalString;
using ScriptArgs::TakeString;

}  // namespace ItemScriptArgs
}  // namespace Sexy
