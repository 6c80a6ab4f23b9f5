/*
 * Keeps track of which location the level is in, loads its resource group and answers queries
 * about its items. Maps and clusters are stored under the same index, and the current map,
 * cluster, camera and index have to change together. SetCurrentLocation creates a location it does
 * not know, while SwitchToLoadedLocation refuses one and also takes items off screen and swaps
 * render targets. The queries at the end walk the current cluster only, so a current location must
 * be set before they are called.
 */
#include "engine/EngineLog.h"
#include "game/items/CoreItem.h"
#include "game/items/ItemTemplate.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/BaseManager.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"

namespace Sexy {

namespace {

// Uses the script object without testing it, so HasScriptObject must have held first; the queries
// below check it earlier in the same loop pass.
bool IsActive(const CoreItem& item)
{
    const yasper::ptr<NVmItem> script = item.GetVmItem();
    return !script->GetBool("is_deactivated");
}

// A valid handle is not enough: items whose script object is not yet initialised are passed over
// by the queries.
bool HasScriptObject(const CoreItem& item)
{
    const yasper::ptr<NVmItem> script = item.GetVmItem();
    return script.IsValid() && script->IsInitialized();
}

}  // namespace

// Makes the index current, adding a new map and cluster when there is none. Unlike
// SwitchToLoadedLocation, it takes no items off screen and prepares no surfaces.
void LevelBoard::SetCurrentLocation(int32_t index)
{
    if (maps.count(index)) {
        currentMap = maps[index];
        // Relies on clusters having every key that maps has; for a missing key, operator[] would
        // insert an empty pointer and make it current.
        currentCluster = clusters[index];
    } else {
        currentMap = yasper::ptr<PassMap>(new PassMap(this));
        currentMap->locationIndex = index;
        maps.insert({index, currentMap});
        currentCluster = yasper::ptr<MapCluster>(new MapCluster(false));
        clusters.insert({index, currentCluster});
    }
    camera = yasper::dynamic_pointer_cast<NCamera>(currentMap->camera);
    currentLocation = index;
    if (buildingsMgr.IsValid()) buildingsMgr->SetCurrentPriority(index);
}

yasper::ptr<PassMap> LevelBoard::GetPassMap(int32_t index)
{
    // A negative index means the current map, an unknown one gives an empty pointer. The lookup
    // uses find because operator[] would add an empty entry, which maps.count would then report as
    // a loaded location.
    if (index < 0) return currentMap;
    const auto found = maps.find(index);
    return found == maps.end() ? yasper::ptr<PassMap>() : found->second;
}

yasper::ptr<PassMap> LevelBoard::GetCurrentPassMap()
{
    return currentMap;
}

yasper::ptr<MapCluster> LevelBoard::FindCluster(int32_t locationIndex)
{
    // Same convention as GetPassMap. Callers for which a negative index means no location, such as
    // ItemCluster, have to test for it themselves.
    if (locationIndex < 0) return currentCluster;
    const auto found = clusters.find(locationIndex);
    return found == clusters.end() ? yasper::ptr<MapCluster>() : found->second;
}

yasper::ptr<MapCluster> LevelBoard::GetCluster(int32_t locationIndex)
{
    // Lookups never create a location: an index from a script that names no location answers empty.
    return FindCluster(locationIndex);
}

// Both locations must be loaded, or everything stays as it was. A negative from stands for the
// current location: -1 while currentLocation is 2 leaves location 2. When from equals to, the
// location is left and entered again, but its render targets are not released.
void LevelBoard::SwitchToLoadedLocation(int32_t from, int32_t to)
{
    if (from < 0) from = currentLocation;
    if (!maps.count(from)) return;
    if (!maps.count(to) || !clusters.count(to)) {
        EngineLog("LevelBoard: location %d is not loaded; staying in location %d", to, from);
        return;
    }
    // Items go off screen first, while the old location is still current and its render targets
    // have not been released.
    SetLocationActive(from, false);
    if (from != to && maps[from].IsValid()) maps[from]->ReleaseRenderTargets();
    ILevelApp* app = ILevelApp::Get();
    ILevelHud* hud = app ? app->GetHud() : nullptr;
    if (hud) hud->HidePopupMenu();
    // The item under the pointer, and the tip that told of it, were of the location left: the cave door's
    // tip stood on in the valley.
    ResetHoverItem();
    ResetTip();
    tooltip.Hide();
    currentLocation = to;
    currentMap = maps[to];
    camera = yasper::dynamic_pointer_cast<NCamera>(currentMap->camera);
    currentCluster = clusters[to];
    // A location read while the level runs draws its fog and background once it is entered, whichever way
    // it was read.
    if (levelStarted && !currentMap->surfacesReady) PrepareSurfaces(*currentMap);
    currentMap->RestoreRenderTargets();
    if (buildingsMgr.IsValid()) buildingsMgr->SetCurrentPriority(to);
    // Without a general the camera keeps the position it already had for this map.
    if (currentMap->general.IsValid() && camera.IsValid())
        camera->SetTo(currentMap->general->x, currentMap->general->y);
    SetLocationActive(currentLocation, true);
}

// The flag is one for the whole board, not one per location. Items are touched only when it goes
// from true to false; activating, or deactivating twice, just stores the value.
void LevelBoard::SetLocationActive(int32_t index, bool active)
{
    const yasper::ptr<MapCluster> cluster = FindCluster(index);
    if (locationActive && !active && cluster.IsValid()) {
        // The inWindow mark is cleared even on removed items, but SetOnScreen is called only for
        // those not removed and still shown.
        const auto takeOff = [](CoreItem& item) {
            item.inWindow = false;
            if (!item.removed && item.onScreen) item.SetOnScreen(false, true);
        };
        for (const yasper::ptr<CoreItem>& item : cluster->mapItems)
            if (item.IsValid()) takeOff(*item);
        for (const yasper::ptr<Unit>& unit : cluster->units)
            if (unit.IsValid()) takeOff(*unit);
    }
    locationActive = active;
}

void LevelBoard::LoadLevelResources()
{
    ILevelApp* app = ILevelApp::Get();
    // The resource manager reads an empty group name as every group: a level without one loads nothing.
    if (!app || resourceGroup.empty()) return;
    // With group A loaded and B wanted, A is dropped before B is loaded. Asking for A again drops
    // nothing.
    if (!loadedResourceGroup.empty() && loadedResourceGroup != resourceGroup) UnloadLevelResourceGroup();
    app->LoadResourceGroup(resourceGroup);
    loadedResourceGroup = resourceGroup;
}

void LevelBoard::UnloadLevelResourceGroup()
{
    // The name is copied and cleared before the deletion, so a second call finds no group and
    // deletes nothing. It is forgotten even when there is no app to delete the group.
    const AvString group = loadedResourceGroup;
    loadedResourceGroup = AvString();
    ILevelApp* app = ILevelApp::Get();
    if (app && !group.empty()) app->DeleteResourceGroup(group);
}

void LevelBoard::UnloadLevelResources()
{
    UnloadLevelResourceGroup();
    // The script module is handed None in place of a board, so the vm must still exist at this
    // point.
    vm->Call("level_board", "Set_level_board", "t>", tinypy::tp_None);
}

// Stops at the first accessible, active item with a positive contains_percent. The kindFlags value
// must equal 16 exactly; 17 would not match.
bool LevelBoard::HasGranite()
{
    for (const yasper::ptr<CoreItem>& item : currentCluster->mapItems) {
        if (!item.IsValid() || item->removed || item->kindFlags != 16) continue;
        if (!item->HasAccess() || !HasScriptObject(*item) || !IsActive(*item)) continue;
        const yasper::ptr<NVariant> variant = item->GetVariant();
        if (variant.IsValid() && variant->GetAttrInt("contains_percent") > 0) return true;
    }
    return false;
}

// Both counts are zeroed first, so a false return leaves 0 and 0. False means the template is
// missing or lacks fixed_place, not that no place was found. Three accessible places with one
// deactivated give candidates 3 and active 2. The missingText argument is a format string that
// receives the template name.
bool LevelBoard::CountMapPlaces(const AvString& templateName, const AvString& subtype, const char* missingText,
                                int32_t* candidates, int32_t* active)
{
    *candidates = 0;
    *active = 0;
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    const yasper::ptr<ItemTemplate> found =
        reader.IsValid() ? reader->GetTemplate(templateName) : yasper::ptr<ItemTemplate>();
    if (!found.IsValid()) {
        // The name comes from a script: a missing template answers no instead of ending the program.
        EngineLog(missingText, templateName.c_str());
        return false;
    }
    if (!found->GetAttrBool("fixed_place")) return false;
    for (const yasper::ptr<CoreItem>& item : currentCluster->mapItems) {
        if (!item.IsValid() || item->removed || item->subtype != subtype) continue;
        const yasper::ptr<NVariant> variant = item->GetVariant();
        if (!variant.IsValid() || variant->GetAttrStr("status") != "map_place") continue;
        if (!HasScriptObject(*item) || !item->HasAccess()) continue;
        ++*candidates;
        if (IsActive(*item)) ++*active;
    }
    return true;
}

bool LevelBoard::HasActiveMapPlaces(const AvString& templateName, const AvString& subtype)
{
    int32_t candidates = 0;
    int32_t active = 0;
    if (!CountMapPlaces(templateName, subtype, "LeevlBoard_MP: Template '%s' was not found", &candidates, &active))
        return false;
    return active > 0;
}

// Not the opposite of HasActiveMapPlaces: with 0 candidates both answer false, while 2 candidates
// and 0 active make only this one true.
bool LevelBoard::HasOnlyDeactivatedMapPlaces(const AvString& templateName, const AvString& subtype)
{
    int32_t candidates = 0;
    int32_t active = 0;
    if (!CountMapPlaces(templateName, subtype, "LeevlBoard_DMP: Template '%s' was not found", &candidates, &active))
        return false;
    return candidates > 0 && active == 0;
}

int32_t LevelBoard::CountWorkingBuildings()
{
    int32_t count = 0;
    for (const yasper::ptr<CoreItem>& item : currentCluster->mapItems) {
        if (!item.IsValid() || item->removed || item->itemKind != 1) continue;
        if (!item->HasAccess() || !HasScriptObject(*item) || !IsActive(*item)) continue;
        const yasper::ptr<NVmItem> script = item->GetVmItem();
        if (script->GetBool("is_indians")) continue;
        // The status comes from the script object here, whereas CountMapPlaces reads it from the
        // item's variant.
        const std::string status = script->GetString("status");
        if (status == "map_place" || status == "broken") continue;
        ++count;
    }
    return count;
}

}  // namespace Sexy
