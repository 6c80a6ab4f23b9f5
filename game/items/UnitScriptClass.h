#pragma once
// The unit's own script methods, which the script class "Unit" carries after the base element's and the
// core item's (Unit::RegisterScriptClass puts them there): walks to a cell or an item, walks along a
// stored path, stops, the facing, the boat flag, teleports and the general's region.
//
// Every method reads self as a map item and raises a script error when the item is not a unit. A walk
// along the stored path without one raises a script error; a teleport to a cell off the grid does
// nothing.

#include "game/items/BaseElementScriptClass.h"

namespace Sexy {

// The unit's own methods in registration order.
const ScriptMethodTable& UnitScriptMethods();

}  // namespace Sexy
