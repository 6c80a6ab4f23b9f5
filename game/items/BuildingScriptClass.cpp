#include "game/items/BuildingScriptClass.h"

#include "game/items/Building.h"
#include "game/items/CoreItemDistanceLess.h"
#include "game/items/GameKeys.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/NRes.h"
#include "game/items/UnitSpeeds.h"
#include "game/map/IPriorityCluster.h"
#include "game/map/MapPath.h"
#include "game/map/PassMap.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Sexy {

using namespace tinypy;
using namespace ItemScriptArgs;

namespace {

yasper::ptr<Building> TakeBuilding(tp_machine* tp)
{
    return TakeItemOfKind<Building>(tp, "(Building) TypeError: the item is not a building");
}

NVariant& VariantOf(tp_machine* tp, const Building& building)
{
    if (!building.variant.IsValid()) tp_raise(tp, "(Building) RuntimeError: the building has no variant");
    return *building.variant;
}

[[noreturn]] void RaiseMissingVariant(tp_machine* tp, const Building& building, const AvString& variantName)
{
    tp_throw(tp, tp_format_string(tp, "(Building) RuntimeError: In building template '%s' variant '%s' was not found",
                                  building.name.c_str(), variantName.c_str()));
}

// The building's script object, when it has one that is set up.
yasper::ptr<NVmItem> LiveScript(const CoreItem& item)
{
    const yasper::ptr<NVmItem> script = item.GetVmItem();
    return script.IsValid() && script->IsInitialized() ? script : yasper::ptr<NVmItem>();
}

std::string ScriptString(const CoreItem& item, const char* member)
{
    const yasper::ptr<NVmItem> script = LiveScript(item);
    return script.IsValid() ? script->GetString(member) : std::string();
}

tp_obj BuildingSetIsHome(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    building->isHome = tp_truth(tp, tp_next_param(tp));
    return tp_None;
}

tp_obj BuildingSwitchLevel(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    const AvString variantName = TakeString(tp);
    if (!building->SwitchLevel(variantName, building)) RaiseMissingVariant(tp, *building, variantName);
    return tp_None;
}

tp_obj BuildingGetBoostMultiplier(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    if (!building->board) return tp_number(1);
    const UnitSpeeds& speeds = building->board->GetUnitSpeeds();
    return tp_number(speeds.boostOn ? speeds.boostValue : speeds.workCoeff);
}

// Whether a tree may be harvested: the building reaches it and its script calls it normal.
bool IsHarvestable(const yasper::ptr<CoreItem>& tree)
{
    if (!tree->HasAccess()) return false;
    const yasper::ptr<NVmItem> script = LiveScript(*tree);
    if (!script.IsValid()) return false;
    bool normal = false;
    script->Call("Is_tree_normal", ">b", &normal);
    return normal;
}

// [the nearest harvestable tree of that name around the cell that a worker can walk to from the
// building's "start_cell", the path there], or None.
tp_obj BuildingGetNearestTreeInRadius(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    TakeString(tp);  // checked, not used
    const AvString treeName = TakeString(tp);
    const NCell cell = GetTPCell(tp);
    const int32_t radius = TakeInt(tp);
    const yasper::ptr<PassMap> map = building->GetPassMap();
    if (!map.IsValid()) return tp_None;

    AvArray<yasper::ptr<CoreItem>> found;
    map->GetItemsInRadius(radius, treeName, true, &found, building, cell.row, cell.col);
    AvArray<yasper::ptr<CoreItem>> trees;
    for (const yasper::ptr<CoreItem>& tree : found)
        if (IsHarvestable(tree)) trees.push_back(tree);

    // The workers leave from the building's start cell, an offset on the staggered grid.
    const NCell offset = VariantOf(tp, *building).GetAttrCell("start_cell");
    const int32_t startRow = building->row + offset.row;
    const int32_t startCol = building->col + offset.col + (offset.row & building->row & 1);
    // Off the grid there is no cell to walk from (the index alone would name a cell of another row).
    if (!map->IsValidCell(startRow, startCol)) return tp_None;
    MapCell* const start = map->GetCell(startRow, startCol);
    std::stable_sort(trees.begin(), trees.end(), CoreItemDistanceLess(startRow, startCol));

    for (const yasper::ptr<CoreItem>& tree : trees) {
        if (!map->IsValidCell(tree->row, tree->col)) continue;
        const yasper::ptr<MapPath> path(new MapPath());
        if (!map->FindPath(start, map->GetCell(tree->row, tree->col), 1, tree, path, yasper::ptr<CoreItem>())) continue;
        return MakeTpList(tp,
                          {[&] { return LiveScript(*tree)->GetObject(); },
                           [&] { return CreateTPInstanceWithPtr("MapPath_class", tp, MapPath::kScriptMagic, path); }});
    }
    return tp_None;
}

// The script objects of the items of that template name around the cell, in the board's order.
tp_obj BuildingGetUnitsInRadius(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    const AvString name = TakeString(tp);
    const NCell cell = GetTPCell(tp);
    const int32_t radius = TakeInt(tp);
    AvArray<yasper::ptr<CoreItem>> found;
    if (building->board) building->board->FindItemsByNameInRadius(building->locationIndex, name, cell, radius, &found);
    std::vector<yasper::ptr<NVmItem>> scripts;
    for (const yasper::ptr<CoreItem>& item : found) {
        const yasper::ptr<NVmItem> script = LiveScript(*item);
        if (script.IsValid()) scripts.push_back(script);
    }
    return ItemsToTpList(tp, scripts, [](const yasper::ptr<NVmItem>& script) { return script->GetObject(); });
}

tp_obj BuildingStartRoundBar(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    building->StartRoundBar(TakeInt(tp));
    return tp_None;
}

tp_obj BuildingStopRoundBar(tp_machine* tp)
{
    TakeBuilding(tp)->StopRoundBar();
    return tp_None;
}

// The next work-boost check reports the factor again, whatever it is.
tp_obj BuildingNeedRenewGenerationBoost(tp_machine* tp)
{
    TakeBuilding(tp)->lastBoost = 0.0f;
    return tp_None;
}

// The board's table of next level names, filled from `given` on the board's first call; a building
// without a board reads the call's own table.
const StrDict& NextLevelNames(tp_machine* tp, const Building& building, const tp_obj& given, StrDict* own)
{
    if (building.board && building.board->nextLevelNames.has_value()) return *building.board->nextLevelNames;
    TpDictToStrDict(tp, given, own);
    if (!building.board) return *own;
    building.board->nextLevelNames = std::move(*own);
    return *building.board->nextLevelNames;
}

// A level's number in the scripts' table of levels; a level the table lacks raises the machine's KeyError.
int32_t LevelNumber(tp_machine* tp, const tp_obj& levels, const std::string& variantName)
{
    return tp_int32(tp_type(tp, TP_NUMBER, tp_get(tp, levels, StdStringToTp(tp, variantName))).num);
}

// The name of the building's next level when it may be upgraded to it, else None.
tp_obj BuildingGetNextLevelNameInt(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    const bool ignoreRepair = TakeFlag(tp);
    const tp_obj givenNames = tp_next_param(tp);
    const tp_obj levels = tp_next_param(tp);
    StrDict own;
    const StrDict& nextNames = NextLevelNames(tp, *building, givenNames, &own);
    const std::string current = VariantOf(tp, *building).name;
    const AvString& name = building->name;

    IPriorityCluster* rules = building->board ? building->board->GetPriorityCluster(building->locationIndex) : nullptr;
    if (!ignoreRepair && rules && !rules->CanBeRepaired(name)) return tp_None;
    const std::string maxVariant = rules ? rules->GetMaxVariant(name) : AvString();
    const bool canBuild = rules ? rules->CanBuild(name) : true;

    std::string next;
    const bool hasNext = nextNames.TryGet(current, &next);
    if (!maxVariant.empty() && hasNext && LevelNumber(tp, levels, current) >= LevelNumber(tp, levels, maxVariant))
        return tp_None;
    if (ScriptString(*building, "max_variant") == current) return tp_None;
    if (!hasNext) return tp_None;
    if (!maxVariant.empty() && next == maxVariant && !canBuild && ScriptString(*building, "status") == "normal")
        return tp_None;
    if (!building->GetTemplateVariant(next).IsValid()) return tp_None;
    return StdStringToTp(tp, next);
}

// The resources the given level of the building needs: its "need_res_name" list, or while the building
// burns its "extinguish_resname" list (names taken from the current level), as an "NRes_class" object.
tp_obj BuildingGetNeedsRes(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    const AvString variantName = TakeString(tp);
    const GameKeys::BuildingKeys& keys = GameKeys::Building();
    NVariant& current = VariantOf(tp, *building);
    AvString listName = current.GetAttrStr(keys.needResName);
    if (listName.empty()) listName = keys.normalNeeds1;
    if (ScriptString(*building, "status") == "burning") {
        listName = current.GetAttrStr(keys.extinguishResname);
        if (listName.empty()) listName = keys.extinguishRes;
    }
    const yasper::ptr<NVariant> level = building->GetTemplateVariant(variantName);
    if (!level.IsValid()) RaiseMissingVariant(tp, *building, variantName);
    const yasper::ptr<NRes> amounts = level->GetRes(listName);
    if (!amounts.IsValid()) return tp_None;
    return CallTPMethodWithPtr(tp, kResMagic, amounts, "NRes_class");
}

// 1 when the fog hides part of the building, its script has deactivated it or it cannot be reached.
tp_obj BuildingIsFogDeactivatedNoAccessCheck(tp_machine* tp)
{
    const yasper::ptr<Building> building = TakeBuilding(tp);
    const IDrawerOwner* owner = building->drawer.GetOwner();
    if (!building->drawer.IsFrozen() && owner && owner->IsPartiallyInFog() && !owner->IsFullyInFog()) return Flag(true);
    const yasper::ptr<NVmItem> script = LiveScript(*building);
    if (script.IsValid() && script->GetBool("is_deactivated")) return Flag(true);
    return Flag(!building->HasAccess());
}

}  // namespace

const ScriptMethodTable& BuildingScriptMethods()
{
    static const ScriptMethodTable table = {
        {"SetIsHome", BuildingSetIsHome},
        {"SwitchLevel", BuildingSwitchLevel},
        {"GetBoostMultiplier", BuildingGetBoostMultiplier},
        {"GetNearestTreeInRadius", BuildingGetNearestTreeInRadius},
        {"GetUnitsInRadius", BuildingGetUnitsInRadius},
        {"StartRoundBar", BuildingStartRoundBar},
        {"StopRoundBar", BuildingStopRoundBar},
        {"NeedRenewGenerationBoost", BuildingNeedRenewGenerationBoost},
        {"GetNextLevelNameInt", BuildingGetNextLevelNameInt},
        {"GetNeedsRes", BuildingGetNeedsRes},
        {"IsFogDeactivatedNoAccessCheck", BuildingIsFogDeactivatedNoAccessCheck},
    };
    return table;
}

tp_obj Building::RegisterScriptClass(tp_machine* tp)
{
    return MakeItemScriptClass(tp, &InitWithCDataThen<&BindBuildingScriptObject>, &BuildingScriptMethods());
}

}  // namespace Sexy
