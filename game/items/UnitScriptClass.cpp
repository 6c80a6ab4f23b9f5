/*
 * Lets scripts steer a unit: each function takes the unit from self, reads its further arguments
 * in call order, and then calls the unit's methods or sets its fields directly. A walk that cannot
 * start is logged and answered with a false flag, while misuse raises a script error. Some calls
 * only prepare a later one: SetNextPath stores what RunByPath walks, and SetNeedToTeleport marks
 * the next walk for the skip over hidden nodes. The method table at the end ties script names to
 * functions, and RegisterScriptClass builds the class from it.
 */
#include "game/items/UnitScriptClass.h"

#include "engine/EngineLog.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/Unit.h"
#include "game/map/MapPath.h"
#include "game/map/PassMap.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpShapes.h"
#include "script/lib/Builtins.h"

#include <string>

namespace Sexy {

using namespace tinypy;
using namespace ItemScriptArgs;

namespace {

// Self as a unit; items reach scripts as core items, so a script object of another kind is an error.
yasper::ptr<Unit> TakeUnit(tp_machine* tp)
{
    return TakeItemOfKind<Unit>(tp, "(Unit) TypeError: the item is not a unit");
}

// Script objects are dicts in tinypy as well, so the type alone does not tell a cell from an item;
// both keys must be present.
bool IsCellDict(tp_machine* tp, const tp_obj& value)
{
    return value.type == TP_DICT && tp_has(tp, value, tp_make_string("col")).num != 0 &&
           tp_has(tp, value, tp_make_string("row")).num != 0;
}

// Takes a target, an optional attribute name and an optional pass type, 1 by default. {col: 4,
// row: 7} alone becomes TryRunToCell(1, 7, 4). For an item, the name selects a cell attribute of
// its variant that is used as the offset from the item.
tp_obj UnitTryRunTo(tp_machine* tp)
{
    const yasper::ptr<Unit> unit = TakeUnit(tp);
    const tp_obj target = tp_next_param(tp);
    const std::string name = TakeOptionalString(tp);
    const int32_t passType = tp_params_left(tp) > 0 ? TakeInt(tp) : 1;
    if (IsCellDict(tp, target)) {
        const NCell cell = TpGetCell(tp, target);
        // A target left from an earlier walk would otherwise influence the search and could end
        // this walk at its footprint.
        unit->targetItem = yasper::ptr<CoreItem>();
        if (unit->TryRunToCell(passType, cell.row, cell.col)) return Flag(true);
        EngineLog("unit_TryRunTo (cell) failed. {c:%d, r:%d}, '%s', %d", cell.col, cell.row, name.c_str(), passType);
        return Flag(false);
    }
    const yasper::ptr<CoreItem> item = GetNativePtrFromScript<CoreItem>(tp, target, kItemMagic);
    NCell offset;
    if (!name.empty()) {
        if (!item->variant.IsValid()) tp_raise(tp, "(Unit) RuntimeError: the target item has no variant");
        offset = item->variant->GetAttrCell(name);
    }
    if (unit->TryRunToElement(passType, item, offset.row, offset.col)) return Flag(true);
    EngineLog("unit_TryRunTo failed. %s, '%s', %d", item->subtype.c_str(), name.c_str(), passType);
    return Flag(false);
}

tp_obj UnitRunByPath(tp_machine* tp)
{
    const yasper::ptr<Unit> unit = TakeUnit(tp);
    // Scripts set the path first; without one there is nothing to walk.
    if (!unit->nextPath.IsValid()) tp_raise(tp, "(Unit) RuntimeError: RunByPath without a next path");
    // The stored path is not cleared, so a script can call RunByPath again without setting it
    // anew.
    unit->RunByPath(unit->nextPath);
    return tp_None;
}

tp_obj UnitStopMove(tp_machine* tp)
{
    // Scripts get "switch_animation" from this but no "at_target", which is sent only when a walk
    // ends by itself.
    TakeUnit(tp)->StopMove();
    return tp_None;
}

// Only the flag: the path emptied by the stop stays empty.
tp_obj UnitUnstopMove(tp_machine* tp)
{
    TakeUnit(tp)->moving = true;
    return tp_None;
}

tp_obj UnitGetDirection(tp_machine* tp)
{
    return tp_number(TakeUnit(tp)->direction);
}

// Facings run from 0 to 7, as GetDirectionTo gives them. Only the field changes here; the drawer
// keeps its sequence until a segment starts or the unit turns to its target.
tp_obj UnitSetDirection(tp_machine* tp)
{
    const yasper::ptr<Unit> unit = TakeUnit(tp);
    unit->direction = TakeInt(tp);
    return tp_None;
}

tp_obj UnitGetRunFinalCoeff(tp_machine* tp)
{
    return tp_number(TakeUnit(tp)->GetRunFinalCoeff());
}

tp_obj UnitIsMoving(tp_machine* tp)
{
    return Flag(TakeUnit(tp)->moving);
}

tp_obj UnitIsOnBoat(tp_machine* tp)
{
    return Flag(TakeUnit(tp)->onBoat);
}

tp_obj UnitSetOnBoat(tp_machine* tp)
{
    const yasper::ptr<Unit> unit = TakeUnit(tp);
    const bool onBoat = TakeFlag(tp);
    // Setting the same value again must not restart the animation, so the script is called only on
    // a change.
    if (onBoat == unit->onBoat) return tp_None;
    // Stored before the call, so that a script asking IsOnBoat inside "switch_animation" gets the
    // new value.
    unit->onBoat = onBoat;
    const yasper::ptr<NVmItem> script = unit->GetVmItem();
    if (script.IsValid() && script->IsInitialized()) script->Call("switch_animation", "");
    return tp_None;
}

// Moves nothing by itself. The request stays set through a TryRunTo that finds no way, and is used
// up by the next walk that starts.
tp_obj UnitSetNeedToTeleport(tp_machine* tp)
{
    TakeUnit(tp)->needTeleport = true;
    return tp_None;
}

tp_obj UnitClearGeneralAccess(tp_machine* tp)
{
    const yasper::ptr<PassMap> map = TakeUnit(tp)->GetPassMap();
    if (map.IsValid()) map->ClearGeneralAccess();
    return tp_None;
}

// The cell is optional. Whether it was given is passed along, so the placeholder cell is not
// mistaken for a real one.
tp_obj UnitCheckGeneralAccess(tp_machine* tp)
{
    const yasper::ptr<Unit> unit = TakeUnit(tp);
    const bool given = tp_params_left(tp) > 0;
    const NCell cell = given ? GetTPCell(tp) : NCell();
    const yasper::ptr<PassMap> map = unit->GetPassMap();
    if (map.IsValid()) map->passHelper.CheckGeneralAccess(given, cell.row, cell.col);
    return tp_None;
}

// A cell off the grid has no map cell to stand on: the call is ignored.
tp_obj UnitTeleportToCell(tp_machine* tp)
{
    const yasper::ptr<Unit> unit = TakeUnit(tp);
    const NCell cell = GetTPCell(tp);
    unit->PlaceAt(cell.row, cell.col);
    return tp_None;
}

tp_obj UnitSetNextPath(tp_machine* tp)
{
    const yasper::ptr<Unit> unit = TakeUnit(tp);
    unit->nextPath = GetNativePtrFromScript<MapPath>(tp, tp_next_param(tp), MapPath::kScriptMagic);
    return tp_None;
}

// Uses the same magic number as SetNextPath, so the value returned here can be handed back to it.
tp_obj UnitGetNextPath(tp_machine* tp)
{
    return CreateTPInstanceWithPtr("MapPath_class", tp, MapPath::kScriptMagic, TakeUnit(tp)->nextPath);
}

}  // namespace

const ScriptMethodTable& UnitScriptMethods()
{
    // Built on the first call and kept until the program ends, so RegisterScriptClass can pass on
    // its address. A new script method needs a row here.
    static const ScriptMethodTable table = {
        {"TryRunTo", UnitTryRunTo},
        {"RunByPath", UnitRunByPath},
        {"StopMove", UnitStopMove},
        {"UnstopMove", UnitUnstopMove},
        {"GetDirection", UnitGetDirection},
        {"SetDirection", UnitSetDirection},
        {"GetRunFinalCoeff", UnitGetRunFinalCoeff},
        {"IsMoving", UnitIsMoving},
        {"IsOnBoat", UnitIsOnBoat},
        {"SetOnBoat", UnitSetOnBoat},
        {"SetNeedToTeleport", UnitSetNeedToTeleport},
        {"ClearGeneralAccess", UnitClearGeneralAccess},
        {"CheckGeneralAccess", UnitCheckGeneralAccess},
        {"TeleportToCell", UnitTeleportToCell},
        {"SetNextPath", UnitSetNextPath},
        {"GetNextPath", UnitGetNextPath},
    };
    return table;
}

tp_obj Unit::RegisterScriptClass(tp_machine* tp)
{
    return MakeItemScriptClass(tp, &InitWithCDataThen<&BindUnitScriptObject>, &UnitScriptMethods());
}

}  // namespace Sexy
