#pragma once
// The core item's 25 script methods, which every map item kind's script class carries after the base
// element's (CoreItem::RegisterScriptMethods puts them there): template attributes of the current
// variant, variant switches, access and fog, fog and water circles, teleport links, cell subtypes, place
// tests and reservations, and map effects.
//
// Cells and template names come from level scripts: the map operations do nothing and answer 0 for an
// anchor cell outside the location's grid or a template the templates file lacks. Switching to a variant
// the item's template lacks raises a script error naming the template and the variant. "GetRes" hands
// the script the variant's own bag of amounts (shared with the template's variant and every clone of
// it): scripts clone it before they change it.

#include "game/items/BaseElementScriptClass.h"

namespace Sexy {

// The core item's methods in registration order.
const ScriptMethodTable& CoreItemScriptMethods();

}  // namespace Sexy
