#pragma once
// Two small accessors shared by the objects that have a script twin: the level board's items, the
// dialogs and the managers, each with a narrow `name` and a `vmItem` handle.

#include "core/AvString.h"
#include "platform/yasper.h"
#include "script/bridge/NVmItem.h"

namespace Sexy {

// The object's name as an AvString; empty for no object.
template <class T>
AvString CopyNameToAvString(const T* object)
{
    return object ? AvString(object->name) : AvString();
}

// A counted copy of the object's script handle (null when it has none), so that the handle outlives a
// script call that lets the object go.
template <class T>
yasper::ptr<NVmItem> GetScriptItemPtr(const T& object)
{
    return object.vmItem;
}

}  // namespace Sexy
