/*
 * Moves the player between the locations of a level and carries out what is asked of the current
 * one: camera moves, item lookups on screen, removals, unit transfers, effects and menus.
 * SwitchLocation goes straight to a location whose map is in the dictionary; otherwise it has the
 * game read and start it, and goes back to the previous one if the read fails. Camera moves share
 * one helper, which takes a map point. Scripts and other listeners learn of a switch through
 * events, most of them queued.
 */
#include "engine/EngineLog.h"
#include "game/draw/FloatingUpResEffect.h"
#include "game/items/Building.h"
#include "game/items/CoreItem.h"
#include "game/items/Unit.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelGame.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelAmbience.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/LocationQueries.h"
#include "game/level/NCamera.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/TpDicts.h"
#include "script/lib/NPlayer.h"
#include "script/services/EventsManager.h"

#include <string>

namespace Sexy {

namespace {

constexpr int kMenuDoubleClickBlock = 250;

AvString IndexText(int32_t index)
{
    return AvString(std::to_string(index));
}

void QueueEvent(const char* name, const AvString& param1)
{
    // Without an events manager the event is dropped.
    const yasper::ptr<EventsManager>& events = EventsManager::Instance();
    if (events.IsValid()) events->AddEvent(name, param1, AvString(), nullptr);
}

void HidePopupMenu()
{
    if (ILevelHud* hud = CurrentLevelHud()) hud->HidePopupMenu();
}

// Sets what the reader handed over for the location removed (the purge lets it go), drops the location's
// map and cluster and makes the previous location current again.
void DropUnreadLocation(LevelBoard& board, int32_t index, int32_t previous)
{
    EngineLog("LevelBoard::SwitchLocation: location %d could not be read, staying in location %d", index, previous);
    yasper::ptr<MapCluster> cluster;
    if (board.clusters.TryGet(index, &cluster) && cluster.IsValid()) {
        // Units are kept in a list apart from the cluster's items, so both lists are gathered. The
        // check below passes over those already marked removed.
        AvArray<yasper::ptr<CoreItem>> handedOver = cluster->items;
        for (const yasper::ptr<Unit>& unit : cluster->units) handedOver.push_back(unit);
        for (const yasper::ptr<CoreItem>& item : handedOver)
            if (item.IsValid() && !item->removed) item->SetRemoved();
    }
    // Map and cluster go together: a valid map left behind would make the next SwitchLocation take
    // this location for a loaded one and skip the read.
    board.maps.Remove(index);
    board.clusters.Remove(index);
    board.SetCurrentLocation(previous);
}

// Every camera move first hides the popup menu and, unless told to keep it, drops the drag state.
void MoveCameraTo(LevelBoard& board, TPoint<float> target, bool keepDrag, bool forced)
{
    HidePopupMenu();
    if (!keepDrag) board.ResetDragHelpers();
    if (board.camera.IsValid()) board.camera->MoveTo(target.x, target.y, forced);
}

}  // namespace

void LevelBoard::SwitchLocation(int32_t index)
{
    yasper::ptr<PassMap> loaded;
    if (maps.TryGet(index, &loaded) && loaded.IsValid()) {
        // A loaded location is neither started again nor given the script's sublevel start call,
        // and "location_switched_after_load" is not sent for it.
        SwitchToLoadedLocation(-1, index);
        QueueEvent("location_switched", IndexText(index));
        UpdateAmbience();
        QueueEvent("tasks_refresh", AvString());
        return;
    }

    // Kept before the read, so that a failed one can make this location current again.
    const int32_t previous = currentLocation;
    // Sent at once instead of queued, so that it goes out before the read below begins.
    if (const yasper::ptr<EventsManager>& events = EventsManager::Instance(); events.IsValid())
        events->SendEventNow("new_location_loading", IndexText(index));
    ILevelApp* app = ILevelApp::Get();
    ILevelGame* game = app ? app->GetLevelGame() : nullptr;
    const bool read = game && game->PreStart(episode, level, index, false);
    // On shutdown the switch stops here, before the cleanup for a failed read and before anything
    // is started.
    if (app && app->IsShuttingDown()) return;
    // A location whose file could not be read whole is not entered: what the reader handed over goes
    // and the view stays where it was.
    if (!read || !maps.TryGet(index, &loaded) || !loaded.IsValid()) {
        DropUnreadLocation(*this, index, previous);
        return;
    }

    // The location left is drawn no more: the targets of the map about to start take its targets' storage.
    yasper::ptr<PassMap> left;
    if (previous != index && maps.TryGet(previous, &left) && left.IsValid()) left->ReleaseRenderTargets();
    EngineDebugLog("DBG_001");
    // From here on game and app need no null check: read can be true only when both were found.
    game->Start(false);
    EngineDebugLog("DBG_002");
    SwitchToLoadedLocation(previous, index);
    app->SetGameRunning(true);
    // Comes after the switch, because the settings handed to the script are taken from currentMap.
    if (vm && vm->GetMachine() && currentMap.IsValid()) {
        const tinypy::tp_obj settings = StrDictToTp(vm->GetMachine(), &currentMap->settings);
        EngineDebugLog("DBG_003");
        vm->Call("level_board", "Hardcode_on_start_sublevel", "iiit>", episode, level, index, settings);
        EngineDebugLog("DBG_004");
    }
    UpdateAmbience();
    QueueEvent("tasks_refresh", AvString());
    QueueEvent("location_switched", IndexText(index));
    QueueEvent("location_switched_after_load", IndexText(index));
}

void LevelBoard::GetLocationIndices(AvArray<int32_t>* out)
{
    // Whatever the caller's array held is discarded. The indices come in the dictionary's order,
    // unsorted, and entries without a valid map are left out.
    out->clear();
    for (const auto& entry : maps)
        if (entry.second.IsValid()) out->push_back(entry.first);
}

std::string LevelBoard::GetLevelSetting(const std::string& name)
{
    // An empty result can also mean that there is no current map; HasLevelSetting tells whether
    // the setting is there.
    return currentMap.IsValid() ? currentMap->GetSetting(name) : std::string();
}

bool LevelBoard::HasLevelSetting(const std::string& name)
{
    return currentMap.IsValid() && currentMap->HasSetting(name);
}

int32_t LevelBoard::GetLevelSettingInt(const std::string& name)
{
    // Without a current map the result is 0, which a caller cannot tell from a setting of 0.
    return currentMap.IsValid() ? currentMap->GetSettingInt(name) : 0;
}

void LevelBoard::MoveCameraToLastClick()
{
    // A negative coordinate on either axis counts as no click: (-1, 300) moves nothing, while (0,
    // 0) is a valid target.
    if (lastClickPoint.x < 0.0f || lastClickPoint.y < 0.0f) return;
    MoveCameraTo(*this, lastClickPoint, false, false);
}

void LevelBoard::ShowCrossNo()
{
    if (lastClickPoint.x < 0.0f || lastClickPoint.y < 0.0f) return;
    AddXmlEffectOnMap("cross_no", lastClickPoint);
    NPlayer::Instance()->PlaySound("SND_ACTION_WRONG");
}

void LevelBoard::MoveCameraToGeneral()
{
    EngineLog("Camera.MoveCameraTogeneral(...)");
    // Sublevels may have no general: then there is nothing to look at.
    if (!currentMap.IsValid() || !currentMap->general.IsValid()) {
        EngineDebugLog("LevelBoard::MoveCameraToGeneral: location %d has no general", currentLocation);
        return;
    }
    MoveCameraTo(*this, TPoint<float>(currentMap->general->x, currentMap->general->y), false, false);
}

void LevelBoard::MoveCameraToHQ()
{
    if (!currentMap.IsValid() || !currentMap->headquarters.IsValid()) return;
    EngineLog("MoveToHQ: %s", currentMap->headquarters->uid.c_str());
    MoveCameraTo(*this, TPoint<float>(currentMap->headquarters->x, currentMap->headquarters->y), false, false);
}

// Searches the current location only. The result tells whether the item was found, not whether the
// view moved: without a camera it is still true.
bool LevelBoard::MoveCameraToUID(const AvString& uid, bool keepDrag, bool forced)
{
    const yasper::ptr<CoreItem> item = FindItemByUID(currentLocation, uid);
    if (!item.IsValid()) return false;
    EngineLog("MoveToUID: %s", uid.c_str());
    MoveCameraTo(*this, TPoint<float>(item->x, item->y), keepDrag, forced);
    return true;
}

bool LevelBoard::GetItemScreenPoint(const AvString& uid, TPoint<float>& point)
{
    const yasper::ptr<CoreItem> item = FindItemByUID(currentLocation, uid);
    if (!item.IsValid()) return false;
    const TPoint<float> at = CameraPosition();
    const float zoom = camera.IsValid() ? camera->zoom : 1.0f;
    // Takes the offset from the camera first, then scales it: an item at x 500 with the camera at
    // 300 and zoom 0.5 lands at (500 - 300) * 0.5 = 100. When the item is not found, point is left
    // untouched.
    point = TPoint<float>((item->x - at.x) * zoom, (item->y - at.y) * zoom);
    return true;
}

bool LevelBoard::GetItemScreenRect(const AvString& uid, TRect<float>& rect)
{
    const yasper::ptr<CoreItem> item = FindItemByUID(currentLocation, uid);
    if (!item.IsValid()) return false;
    const TPoint<float> at = CameraPosition();
    const float zoom = camera.IsValid() ? camera->zoom : 1.0f;
    const TRect<int> bounds = item->GetBoundsRect();
    // Position is shifted and scaled, size is only scaled: bounds at x 500 with width 80, seen
    // from camera x 300 at zoom 1.5, give x 300 and width 120.
    rect = TRect<float>((float(bounds.x) - at.x) * zoom, (float(bounds.y) - at.y) * zoom, float(bounds.width) * zoom,
                        float(bounds.height) * zoom);
    return true;
}

void LevelBoard::RemoveItem(int32_t x, int32_t y, int32_t locationIndex)
{
    const yasper::ptr<MapCluster> cluster = FindCluster(locationIndex);
    if (!cluster.IsValid()) return;
    const yasper::ptr<NVmItem> buildings = buildingsMgr.IsValid() ? buildingsMgr->GetVmItem() : yasper::ptr<NVmItem>();
    // NCell takes y before x, the reverse of this method's parameters.
    for (const yasper::ptr<CoreItem>& item : CollectItemsClearedFromCell(*cluster, NCell(y, x))) {
        // The script is told before the item is taken off the map, and the removal goes ahead even
        // when there is no script object to tell.
        if (buildings.IsValid() && buildings->IsInitialized())
            buildings->Call("Remove_item", "t>", item->GetScriptObject());
        RemoveItemFromMap(item, false);
    }
}

void LevelBoard::TransferUnit(const yasper::ptr<Unit>& unit, int32_t target)
{
    if (!unit.IsValid()) return;
    const yasper::ptr<MapCluster> to = FindCluster(target);
    // Checked before anything changes, so a unit sent to an unknown location keeps its uid, its
    // index and its cluster.
    if (!to.IsValid()) {
        EngineLog("LevelBoard::TransferUnit: no location %d, unit %s stays", target, unit->uid.c_str());
        return;
    }
    // The old cluster has to be looked up before locationIndex is overwritten below.
    const yasper::ptr<MapCluster> from = FindCluster(unit->locationIndex);
    if (from.IsValid()) TakeUnitOutOfCluster(*from, unit);
    // The unit gets a new uid with the move, so a uid noted earlier no longer matches it. This
    // happens even when the target is the location it is already in.
    unit->uid = NextUidText();
    unit->locationIndex = target;
    PutUnitIntoCluster(*to, unit);
}

void LevelBoard::OpenItemMenu(const yasper::ptr<CoreItem>& item, TPoint<float> point)
{
    if (ILevelHud* hud = CurrentLevelHud()) {
        hud->ShowPopupMenu(item, point);
        // Started anew at each opening, so the block counts from the latest one.
        hud->RestartSignal("menu_dbl_block", kMenuDoubleClickBlock);
    }
    // The tip is hidden even when there is no interface to show the menu.
    tooltip.Hide();
}

void LevelBoard::ApplyRedGemBonus()
{
    const yasper::ptr<UserStat> stat = UserStat::Instance();
    const yasper::ptr<NRes> stock = stat.IsValid() ? stat->GetCurrentRes() : yasper::ptr<NRes>();
    // Worked out afresh from the gems now in stock, so repeated calls do not add up. A missing
    // stock counts as 0 gems.
    redGemCoefficient = RedGemCoefficient(stock.IsValid() ? stock->GetValue("gem_red") : 0);
}

void LevelBoard::FlyResCount(const AvString& imageId, int32_t amount, float x, float y)
{
    FloatingUpResEffect* effect = new FloatingUpResEffect();
    effect->Setup(imageId, amount);
    effect->SetPos(x, y);
    effect->Start();
    // The effect is handed to the layer as a raw pointer, already placed and started; it is not
    // deleted here.
    effectsLayer.AddEffect(effect);
}

void LevelBoard::AddPyroEffectOnMap(const AvString& name, TPoint<float> point)
{
    effectsLayer.AddPyroEffect(name, point.x, point.y);
}

void LevelBoard::AddXmlEffectOnMap(const AvString& name, TPoint<float> point)
{
    effectsLayer.AddXmlEffect(name, point.x, point.y);
}

void LevelBoard::OpenGameMenu()
{
    ILevelApp* app = ILevelApp::Get();
    ILevelHud* hud = app ? app->GetHud() : nullptr;
    if (!hud || !app->IsLevelOpen()) return;
    const yasper::ptr<NVmItem> script = hud->GetVmItem();
    // The menu itself is opened by the interface's script; without an initialized script object
    // the request has no effect.
    if (script.IsValid() && script->IsInitialized()) script->Call("Open_game_menu", ">");
}

void LevelBoard::RequestClose()
{
    if (ILevelApp* app = ILevelApp::Get()) app->TryToClose();
}

}  // namespace Sexy
