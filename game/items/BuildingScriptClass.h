#pragma once
// The building's own script methods, which the script class "Building" carries after the base element's
// and the core item's (Building::RegisterScriptClass puts them there): the home flag, level switches and
// the name of the next level, the work-boost multiplier, the nearest reachable tree, the units around
// a cell, the round bar, the resources the building needs and whether its fog or state hides it.
//
// Every method reads self as a map item and raises a script error when the item is not a building. A
// level switch or a needs lookup naming a variant the template lacks raises a script error naming the
// template and the variant, with nothing changed. The table of next level names the scripts pass to
// "GetNextLevelNameInt" is kept by the building's level board: the first call on a board's buildings
// fills it and later calls on that board keep it, so every level has its own. A tree search from a
// reference cell off the grid finds nothing.

#include "game/items/BaseElementScriptClass.h"

namespace Sexy {

// The building's own methods in registration order.
const ScriptMethodTable& BuildingScriptMethods();

}  // namespace Sexy
