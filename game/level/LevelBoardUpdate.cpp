#include "engine/EngineLog.h"
#include "framework/widgets/NumberText.h"
#include "game/items/CoreItem.h"
#include "game/items/NVariant.h"
#include "game/items/Unit.h"
#include "game/level/BaseManager.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelGame.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "platform/yasper.h"
#include "script/bridge/NVmItem.h"
#include "ui/XmlEffect.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Sexy {

void LevelBoard::StartLevel(bool showStartDialog)
{
    ILevelApp* app = ILevelApp::Get();
    if (app) app->RestartScreenFade();
    EngineLog("LevelBoard::StartLevel() begin");
    // Each map counts as ready before its surfaces are made, so that its fog layer is made and filled once
    // (with the circles cleared while the level loaded) rather than made empty here and again at its
    // first draw; the current map's come last.
    if (allLocationsPrepared) {
        for (auto& entry : maps)
            if (entry.second.IsValid() && entry.second != currentMap) PrepareSurfaces(*entry.second);
    }
    PrepareSurfaces(*currentMap);
    // A new level opens centred on the cell its settings name as "start_view" ("column;row", as an item's
    // place), so that it can open on its first task as well as its general; without one, on its general,
    // as entering a location does. A restored one keeps the view it was saved with. Once the panels are
    // up, the view goes on past the map's edge as far as brings what lies there clear of them.
    if (!allLocationsPrepared && camera.IsValid()) {
        TPoint<int32_t> start;
        const MapCell* cell = nullptr;
        if (ParsePoint(currentMap->GetSetting("start_view"), start)) cell = currentMap->GetCell(start.y, start.x);
        if (cell)
            camera->SetTo(cell->x, cell->y);
        else if (currentMap->general.IsValid())
            camera->SetTo(currentMap->general->x, currentMap->general->y);
    }
    levelStarted = true;
    if (app) app->AllowSingleDialogs(true);
    ILevelHud* hud = app ? app->GetHud() : nullptr;
    const yasper::ptr<NVmItem> holder = hud ? hud->GetVmItem() : yasper::ptr<NVmItem>();
    if (holder.IsValid()) holder->Call("show_start_dlg", "b>", showStartDialog);
    EngineLog("LevelBoard::StartLevel() end");
}

void LevelBoard::PrepareSurfaces(PassMap& map)
{
    map.surfacesReady = true;
    map.CreateRenderTargets();
    map.CreateFogLayer();
}

void LevelBoard::Update(int32_t dt)
{
    ILevelApp* app = ILevelApp::Get();
    ILevelGame* game = app ? app->GetLevelGame() : nullptr;
    if (!game || game->IsPaused()) return;
    try {
        ++tick;
        if (!night.disabled) night.Update(dt);
        const bool effects = AreEffectsEnabled();
        if (effects) {
            for (const std::unique_ptr<XmlEffect>& animation : currentMap->sunRays)
                if (animation) animation->Update(dt);
        }
        if (unitSpeeds.boostOn) dt *= 2;
        UpdateSpeedCoefficients();
        if (effects) {
            if (wavesOn) currentMap->UpdateBackgroundWaves(dt);
            if (cloudsOn && clouds.IsValid()) clouds->Advance(dt);
        }
        idleClock += dt;

        // Items added while this runs are updated in the same tick.
        for (size_t i = 0; i < allItems->items.size(); ++i) {
            const yasper::ptr<CoreItem> item = allItems->items[i];
            if (item.IsValid()) item->Update(dt);
        }
        bool pruneNeeded = false;
        const size_t extraCount = extraItems.size();
        for (size_t i = 0; i < extraCount && i < extraItems.size(); ++i) {
            const yasper::ptr<CoreItem>& item = extraItems[i];
            if (item.GetCount() > 1)
                item->Update(dt);
            else
                pruneNeeded = true;
        }
        if (pruneNeeded) PruneExtraItems();

        const size_t managerCount = managers.size();
        for (size_t i = 0; i < managerCount; ++i) managers[i]->Update(dt);
        for (size_t i = 0; i < managerCount; ++i) managers[i]->Reset();

        states.Update(dt);
        messages.Update(dt);
        signals.Update(dt);
        if (locationActive && camera.IsValid()) {
            ScrollClearOfPanels();
            camera->Update(dt);
        }
        for (auto& entry : maps) {
            if (!entry.second.IsValid()) continue;
            entry.second->messages.Update(dt);
            entry.second->signals.Update(dt);
        }
        effectsLayer.UpdateEffects(dt);
        if (locationActive) {
            buildPreview.Update(dt);
            fieldPreview.Update(dt);
            secondPreview.Update(dt);
            if (GetGameState() == "game_build") {
                UpdateEdgeScroll();
            } else {
                if (tick % 25 == 0) UpdateTip();
                if (tick % 100 == 0) highlights.Refresh(this);
            }
            const TPoint<float> position = camera.IsValid() ? camera->position : TPoint<float>(0.0f, 0.0f);
            if (position.x != lastCameraPosition.x || position.y != lastCameraPosition.y) {
                syntheticMove = true;
                MouseMove(mousePosition.x, mousePosition.y);
                syntheticMove = false;
            }
            lastCameraPosition = position;
            MarkDirty();
        }
        PurgeRemovedItems();
    } catch (const yasper::NullPointerException&) {
        // The null guard has logged where it happened; the rest of this tick is skipped.
    }
}

void LevelBoard::UpdateSpeedCoefficients()
{
    const yasper::ptr<UserLevelInfo> info = UserLevelInfo::Instance();
    const yasper::ptr<UserStat> stat = UserStat::Instance();
    const auto value = [&info](const char* name) { return info.IsValid() ? info->GetLevelValue(name) : 0; };
    const auto set = [&info](const char* name, int v) {
        if (info.IsValid()) info->SetLevelValue(name, v);
    };
    const int32_t bonusRun = std::max(value("BONUS_RUN_SPEED") - 1, 0);
    const int32_t shoes = std::max(value("SHOE_COEFF") - 1, 0);
    int32_t unitLevel = shoes;
    if (bonusRun > shoes) unitLevel = bonusRun;
    set("IS_UNIT_SPEEDBONUS_ACTIVE", bonusRun > shoes ? 1 : 0);
    unitSpeeds.runCoeff = 2.0f;
    unitSpeeds.workerSpeedCoeff = 1.0f + static_cast<float>(unitLevel) * 0.125f;

    const int32_t redGems = stat.IsValid() ? stat->GetResValue("gem_red") : 0;
    const int32_t staticLevel = std::min(redGems + shoes, 8);
    int32_t generalLevel = staticLevel;
    if (bonusRun > staticLevel) generalLevel = bonusRun;
    set("IS_GENERAL_SPEEDBONUS_ACTIVE", bonusRun > staticLevel ? 1 : 0);
    set("GENERAL_STATIC_SPEED", staticLevel);
    set("GENERAL_SPEED", generalLevel);
    unitSpeeds.generalSpeedCoeff = 1.0f + static_cast<float>(generalLevel) * 0.125f;

    int32_t work = value("WORK_COEFF");
    if (work < 1) work = 100;
    unitSpeeds.workCoeff = static_cast<float>(work) * 0.01f;
}

namespace {

// A panel counts for an edge when it stands against it (within the slack) and covers less than half
// the screen across: a bar along the top is no reason to scroll sideways. Per side (left, top, right,
// bottom), how far the panel reaches in from it, 0 when it does not stand against it; a panel in a corner
// counts only for the nearer of its two edges. False for a panel off the screen.
bool PanelReach(const TRect<int32_t>& panel, int32_t width, int32_t height, int32_t reach[4])
{
    constexpr int32_t kSlack = 40;
    const int32_t x0 = std::max(panel.x, 0);
    const int32_t y0 = std::max(panel.y, 0);
    const int32_t x1 = std::min(panel.x + panel.width, width);
    const int32_t y1 = std::min(panel.y + panel.height, height);
    for (int side = 0; side < 4; ++side) reach[side] = 0;
    if (x1 <= x0 || y1 <= y0) return false;
    if (x0 <= kSlack && x1 <= width / 2) reach[0] = x1;
    if (y0 <= kSlack && y1 <= height / 2) reach[1] = y1;
    if (x1 >= width - kSlack && x0 >= width / 2) reach[2] = width - x0;
    if (y1 >= height - kSlack && y0 >= height / 2) reach[3] = height - y0;
    const int32_t across = std::max(reach[0], reach[2]);
    const int32_t down = std::max(reach[1], reach[3]);
    if (across > 0 && down > 0) {
        if (across <= down)
            reach[1] = reach[3] = 0;
        else
            reach[0] = reach[2] = 0;
    }
    return true;
}

// Whether the player can click the item where it stands: it has click areas or buttons, and it is no
// unit (a unit walks off; the margins, which never shrink, would keep where it once stood).
bool StandsForClicks(const CoreItem& item)
{
    if (item.removed || dynamic_cast<const Unit*>(&item) != nullptr) return false;
    if (!item.clickParts.empty() || !item.buttonMatrices.empty()) return true;
    const yasper::ptr<NVariant>& variant = item.variant;
    return variant.IsValid() && variant->clickRect.width > 0 && variant->clickRect.height > 0;
}

// Per side of the world (left, top, right, bottom), how far in from it the nearest item the player can
// click stands; the world's own size on a side with none.
void NearestClickableItems(const MapCluster& cluster, const TPoint<float>& world, float distance[4])
{
    distance[0] = distance[2] = world.x;
    distance[1] = distance[3] = world.y;
    for (const yasper::ptr<CoreItem>& item : cluster.items) {
        if (!item.IsValid() || !StandsForClicks(*item)) continue;
        const TRect<int> bounds = item->GetBoundsRect();
        if (bounds.width <= 0 || bounds.height <= 0) continue;
        distance[0] = std::min(distance[0], float(bounds.x));
        distance[1] = std::min(distance[1], float(bounds.y));
        distance[2] = std::min(distance[2], world.x - float(bounds.x + bounds.width));
        distance[3] = std::min(distance[3], world.y - float(bounds.y + bounds.height));
    }
}

}  // namespace

void LevelBoard::ScrollClearOfPanels()
{
    ILevelApp* app = ILevelApp::Get();
    ILevelHud* hud = app ? app->GetHud() : nullptr;
    if (!hud || !camera.IsValid()) return;
    // Margins only grow, so a panel that slides away later leaves the view where the player put it.
    const int32_t width = static_cast<int32_t>(NCamera::kScreenWidth);
    const int32_t height = static_cast<int32_t>(NCamera::kScreenHeight);
    int32_t margins[4] = {0, 0, 0, 0};
    for (const TRect<int32_t>& panel : hud->GetPanelsInView()) {
        int32_t reach[4];
        if (!PanelReach(panel, width, height, reach)) continue;
        for (int side = 0; side < 4; ++side) margins[side] = std::max(margins[side], reach[side]);
    }
    // Past an edge the view shows no map: it goes only as far as brings the item nearest that edge clear
    // of the panel there.
    // Every item would be scanned at every update: the distances are kept until an item changes.
    NearestClickable& nearest = nearestClickable;
    if (!currentCluster.IsValid()) {
        nearest = NearestClickable();
    } else if (nearest.cluster != currentCluster.get() || nearest.changes != BaseElement::ClickableChanges ||
               nearest.world != camera->worldSize) {
        NearestClickableItems(*currentCluster, camera->worldSize, nearest.distance);
        nearest.cluster = currentCluster.get();
        nearest.changes = BaseElement::ClickableChanges;
        nearest.world = camera->worldSize;
    }
    float clear[4];
    for (int side = 0; side < 4; ++side)
        clear[side] = std::min(float(margins[side]), std::max(float(margins[side]) - nearest.distance[side], 0.0f));
    camera->ExtendScrollMargins(clear[0], clear[1], clear[2], clear[3]);
}

void LevelBoard::UpdateEdgeScroll()
{
    if (!camera.IsValid()) return;
    const bool left = mousePosition.x < 102;
    const bool right = mousePosition.x > 922;
    const bool top = mousePosition.y < 153;
    const bool bottom = mousePosition.y > 576;
    ILevelApp* app = ILevelApp::Get();
    ILevelHud* hud = app ? app->GetHud() : nullptr;
    if (idleClock > edgeDelay && hud && hud->IsOver()) {
        if (!secondDragHelper.armed) {
            if (left || right) {
                if (!camera->IsLocked()) {
                    camera->requestedDirection.x = left ? -1.0f : 1.0f;
                    camera->rememberedDirection.x = camera->requestedDirection.x;
                }
                edgeScrolling = true;
            } else {
                camera->requestedDirection.x = 0.0f;
                camera->position.x = std::floor(camera->position.x + 0.5f);
            }
            if (top || bottom) {
                if (!camera->IsLocked()) {
                    camera->requestedDirection.y = top ? -1.0f : 1.0f;
                    camera->rememberedDirection.y = camera->requestedDirection.y;
                }
                edgeScrolling = true;
            } else {
                camera->requestedDirection.y = 0.0f;
                camera->position.y = std::floor(camera->position.y + 0.5f);
            }
        }
    } else {
        camera->requestedDirection = TPoint<float>(0.0f, 0.0f);
    }
    if (!left && !right && !top && !bottom) edgeScrolling = false;
}

void LevelBoard::SetHoveredItem(const AvString& part, bool quiet, const yasper::ptr<CoreItem>& item)
{
    static const BaseElement::Params kNoParams;
    if (hoveredItem.IsValid() && hoveredItem->removed) {
        hoveredItem = yasper::ptr<CoreItem>();
        return;
    }
    if (hoveredItem.IsValid() && hoveredItem.get() == item.get()) {
        if (part != hoveredPart) {
            hoveredPart = part;
            hoveredItem->SendMsgNow("mouse_in", part, "", kNoParams);
        }
        return;
    }
    if (hoveredItem.IsValid()) hoveredItem->SendMsgNow("mouse_out", "", "", kNoParams);
    hoveredItem = item;
    hoveredPart = part;
    if (item.IsValid() && !quiet) item->SendMsgNow("mouse_in", part, "", kNoParams);
}

TRect<int> LevelBoard::GetVisibleCellRect()
{
    const float zoom = camera.IsValid() ? camera->zoom : 1.0f;
    const TPoint<float> position = camera.IsValid() ? camera->position : TPoint<float>(0.0f, 0.0f);
    const int32_t x = static_cast<int32_t>(position.x);
    const int32_t y = static_cast<int32_t>(position.y);
    const NCell first = PassMap::ScreenToCell(x, y);
    const NCell last =
        PassMap::ScreenToCell(x + static_cast<int32_t>(1024.0f / zoom), y + static_cast<int32_t>(768.0f / zoom));
    return TRect<int>(first.col, first.row, last.col - first.col, last.row - first.row);
}

void LevelBoard::InformPauseState(bool paused)
{
    if (tasksMgr.IsValid()) tasksMgr->InformPauseState(paused);
}

TPoint<float> LevelBoard::GetViewOffset()
{
    return camera.IsValid() ? camera->position : TPoint<float>(0.0f, 0.0f);
}

bool LevelBoard::AreEffectsEnabled() const
{
    ILevelApp* app = ILevelApp::Get();
    return app && app->AreEffectsEnabled();
}

}  // namespace Sexy
