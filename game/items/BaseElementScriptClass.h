#pragma once
// What the script classes of every map item kind ("Building", "Unit", "DifferentItem") share: the 27
// methods that act on the element behind the script object, and the step that binds a new script object
// to its element. A kind's class is built as "__init__" (InitWithCDataThen with its kind's bind step),
// then AddBaseElementMethods, then CoreItem::RegisterScriptMethods, then the kind's own methods.
//
// Map items reach scripts as data values of magic kItemMagic holding a count of the item as a CoreItem
// (CoreItem::ToScriptValue); every method reads its element that way. Truth values come back as 1 and 0.
// "get" with a key neither the element nor its kind knows is a programming error of the level scripts:
// it shows "Unknown BaseElement parameter '%s'." in the fatal-error box and ends the program.

#include "script/bridge/TpMethodTable.h"
#include "script/vm/Tinypy.h"

#include <vector>

namespace Sexy {

// A kind's native methods, in the order its class receives them.
using ScriptMethodTable = std::vector<TpMethod>;

// The base element's methods in registration order.
const ScriptMethodTable& BaseElementScriptMethods();

// Puts the methods into the class dictionary (TpSetFunc, in table order).
void AddBaseElementMethods(tinypy::tp_machine* tp, tinypy::tp_obj cls);

// A kind's class built as above: "__init__" (init, InitWithCDataThen with the kind's bind step), the base
// element's methods, the core item's, then the kind's own methods (own, none for the other items).
tinypy::tp_obj MakeItemScriptClass(tinypy::tp_machine* tp, tinypy::tp_native_fn init, const ScriptMethodTable* own);

// The completion step of a map item's "__init__", once self["cdata"] holds the item: creates self's
// members "Drawer", "Signals" and "FSM" as new instances of "Drawer_class", "Signals_class" and
// "FSM_class", makes self the twin of the item's script handle, and points the three members at the
// item's drawer, signals and state machine (each holder is cleared when what it points at dies).
void BindElementScriptObject(tinypy::tp_machine* tp, tinypy::tp_obj self);

// The "__init__" completion of each kind's class: BindElementScriptObject for an element of the class's
// own kind ("Building" a building, "Unit" a unit, "DifferentItem" any other item), a script TypeError
// (logged with the element's kind and uid) for any other. The board makes each element's script object
// through its kind's class; a saved game that names another class for an element (a damaged record)
// is refused here, before the element is driven through methods that are not its kind's.
void BindBuildingScriptObject(tinypy::tp_machine* tp, tinypy::tp_obj self);
void BindUnitScriptObject(tinypy::tp_machine* tp, tinypy::tp_obj self);
void BindOtherItemScriptObject(tinypy::tp_machine* tp, tinypy::tp_obj self);

}  // namespace Sexy
