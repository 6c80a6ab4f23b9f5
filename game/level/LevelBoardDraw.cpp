#include "engine/EngineLog.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/GraphicsAutoState.h"
#include "framework/widgets/Transform.h"
#include "game/items/CoreItem.h"
#include "game/items/ItemTemplate.h"
#include "game/items/Unit.h"
#include "game/level/ILevelApp.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/map/IsoSorter2.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/map/SortedItem.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/RichText.h"
#include "ui/XmlEffect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace Sexy {

namespace {

Color FromArgb(uint32_t argb)
{
    return Color(static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
                 static_cast<int32_t>(argb & 0xFF), static_cast<int32_t>(argb >> 24));
}

const Color kWhite = FromArgb(0xFFFFFFFF);
const Color kBlack = FromArgb(0xFF000000);
const Color kPreviewAllowed = FromArgb(0xBB66FF66);
// The cells where the building being placed may stand: the preview's green, lighter.
constexpr uint32_t kWorkPlaceTint = 0x6066FF66u;
const Color kPreviewRefused = FromArgb(0xBBFF8888);
const Color kFurtherField = FromArgb(0xBBFFFF88);
const Color kUnitLabel = FromArgb(0xFF00FFFF);

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The colour, colorize switch and draw mode that each layer's drawing starts from.
struct SavedLook {
    explicit SavedLook(Graphics* g) : colour(g->GetColor()), colorize(g->GetColorizeImages()), mode(g->GetDrawMode()) {}
    void Restore(Graphics* g) const
    {
        g->SetColor(colour);
        g->SetColorizeImages(colorize);
        g->SetDrawMode(mode);
    }
    Color colour;
    bool colorize;
    int32_t mode;
};

bool HasScript(const CoreItem& item)
{
    return item.vmItem.IsValid() && item.vmItem->IsInitialized();
}

// A rich text drawn with a one-pixel black shadow, its colour codes only in the white copy.
void DrawShadowedBlock(Graphics* g, const TRect<int32_t>& rect, const std::u16string& text)
{
    const bool codes = g->GetColorCodes();
    g->SetColor(kBlack);
    g->SetColorCodes(false);
    g->WriteWordWrapped(TRect<int32_t>(rect.x + 1, rect.y + 1, rect.width, rect.height), text, -1, -1, true);
    g->SetColor(kWhite);
    g->SetColorCodes(true);
    g->WriteWordWrapped(rect, text, -1, -1, true);
    g->SetColorCodes(codes);
}

std::u16string ScriptText(NVmItem& script, const char* method)
{
    tinypy::tp_obj list = tinypy::tp_None;
    script.Call(method, ">t", &list);
    return CreateStrFromTP(script.GetTP(), list);
}

}  // namespace

bool LevelBoard::IsUnderground() const
{
    return currentMap.IsValid() && currentMap->GetSetting("level_type") == "underlevel" && currentLocation != 0;
}

void LevelBoard::CollectVisibleItems()
{
    drawList.clear();
    MapCluster& cluster = *currentCluster;
    // "In the window" is what the items' drawers (a chest's steps only there) and sounds go by.
    for (const yasper::ptr<CoreItem>& item : cluster.items)
        if (item.IsValid()) item->inWindow = false;
    const float zoom = camera->zoom;
    const float camX = camera->position.x;
    const float camY = camera->position.y;
    const float viewWidth = 1024.0f / zoom;
    const float viewHeight = 768.0f / zoom;
    const TRect<int> view(static_cast<int32_t>(camX), static_cast<int32_t>(camY), static_cast<int32_t>(viewWidth),
                          static_cast<int32_t>(viewHeight));

    IsoSorter2 frame;
    cluster.sorter.ExtractVisible(&frame, view.x, view.y, view.width, view.height);
    for (const yasper::ptr<Unit>& unit : cluster.units) {
        if (!unit.IsValid()) continue;
        unit->inWindow = false;
        if (unit->invisible || unit->drawer.IsHidden()) continue;
        const TRect<int> bounds = unit->GetBoundsRect();
        // Strict overlap: a unit that only touches the view's edge is off screen.
        const bool overlaps = bounds.x < view.x + view.width && bounds.y < view.y + view.height &&
                              view.x < bounds.x + bounds.width && view.y < bounds.y + bounds.height;
        if (overlaps) {
            frame.AddItem(yasper::ptr<CoreItem>(unit));
            unit->SetOnScreen(!unit->partlyInFog, false);
        } else {
            unit->SetOnScreen(false, false);
        }
    }
    for (const SortedItem* entry = frame.order.first; entry; entry = entry->next)
        if (entry->item.IsValid()) drawList.push_back(entry->item);

    for (const yasper::ptr<CoreItem>& item : drawList) {
        CoreItem& shown = *item;
        if (shown.invisible || shown.drawer.IsHidden()) continue;
        if (camX <= shown.x && shown.x < camX + viewWidth && camY <= shown.y && shown.y < camY + viewHeight)
            shown.inWindow = !shown.partlyInFog;
    }
}

void LevelBoard::Draw(Graphics* g)
{
    if (!locationActive) return;
    // A location is complete before it becomes current; without its camera, map or cluster nothing is
    // drawn rather than half a frame.
    if (!camera.IsValid() || !currentMap.IsValid() || !currentCluster.IsValid()) return;
    const float zoom = camera->zoom;
    g->SetColor(kWhite);
    Transform transform;
    transform.Scale(zoom, zoom);
    const SavedLook look(g);

    ClearPastMapEdges(g);
    look.Restore(g);
    currentMap->DrawBackground(transform, camera->position, g, wavesOn);
    CollectVisibleItems();

    const bool building = GetGameState() == "game_build";
    const bool buildHighlight = building && fixedPlace;
    for (int32_t layer = 2; layer <= 13; ++layer) {
        DrawItemsLayer(g, layer, buildHighlight, building);
        look.Restore(g);
        if (layer == 4) currentMap->DrawFog(g);
        if (layer == 13 && !building) DrawNightAndTooltip(g);
        if (layer == 8) effectsLayer.Draw(g);
        if (layer <= 5 && building) {
            // The preview is tinted; the next layer's items are not.
            DrawPreviewLayer(g, layer, true);
            look.Restore(g);
        }
    }
    look.Restore(g);
    if (drawPassability) currentMap->DrawDebugCells(g, -camera->position.x, -camera->position.y);
    look.Restore(g);
    if (building) {
        for (int32_t layer = 6; layer <= 13; ++layer) {
            DrawPreviewLayer(g, layer, false);
            look.Restore(g);
            if (layer == 13) DrawNightAndTooltip(g);
        }
    }
    if (drawStatus) DrawStatusOverlay(g);
    if (drawScriptInfo) DrawScriptOverlay(g);
}

void LevelBoard::ClearPastMapEdges(Graphics* g)
{
    // The map's background covers the map only. Past its edges nothing else draws, so without this the
    // screen there would keep whatever was drawn in earlier frames (a panel that has since slid away).
    const int32_t width = static_cast<int32_t>(NCamera::kScreenWidth);
    const int32_t height = static_cast<int32_t>(NCamera::kScreenHeight);
    const int32_t left = std::clamp(static_cast<int32_t>(std::ceil(-camera->position.x)), 0, width);
    const int32_t top = std::clamp(static_cast<int32_t>(std::ceil(-camera->position.y)), 0, height);
    // The world's size is in view pixels, as the camera clamps the position with it. A camera not yet
    // told the map's size knows only the map's top-left corner.
    const bool sized = camera->worldSize.x > 0.0f && camera->worldSize.y > 0.0f;
    const float farX = sized ? camera->worldSize.x - camera->position.x : NCamera::kScreenWidth;
    const float farY = sized ? camera->worldSize.y - camera->position.y : NCamera::kScreenHeight;
    const int32_t right = std::clamp(static_cast<int32_t>(std::floor(farX)), left, width);
    const int32_t bottom = std::clamp(static_cast<int32_t>(std::floor(farY)), top, height);
    if (left == 0 && top == 0 && right == width && bottom == height) return;
    g->SetColor(Color(0, 0, 0, 255));
    if (top > 0) g->FillRect(0, 0, width, top);
    if (bottom < height) g->FillRect(0, bottom, width, height - bottom);
    if (left > 0) g->FillRect(0, top, left, bottom - top);
    if (right < width) g->FillRect(right, top, width - right, bottom - top);
}

void LevelBoard::DrawItemsLayer(Graphics* g, int32_t layer, bool buildHighlight, bool building)
{
    const TPoint<float> offset(-camera->position.x, -camera->position.y);
    Transform transform;
    transform.Scale(camera->zoom, camera->zoom);
    if (layer == 11 && AreEffectsEnabled()) {
        if (cloudsOn && clouds.IsValid()) clouds->Draw(g, camera->position.x, camera->position.y);
        if (!IsUnderground() && !timeIsUp) {
            for (const std::unique_ptr<XmlEffect>& ray : currentMap->sunRays) {
                g->SetDrawMode(0);
                if (ray) ray->Draw(*g);
                g->SetDrawMode(1);
            }
        }
    }
    if (!drawItems) return;
    for (const yasper::ptr<CoreItem>& listed : drawList) {
        if (!listed.IsValid()) continue;
        CoreItem& item = *listed;
        item.Draw(g, offset, &transform, layer);
        if (buildHighlight && item.variant.IsValid() && item.variant->mapPlace && !item.inFog &&
            (item.name == fixedName || (item.kindFlags == 1 && fixedName == "bridge")))
            item.DrawZones(g, offset, &transform, layer);
    }
    // A building whose area the player asked to see (its menu's "Show its area") draws that area as a zone
    // under the items it lights, as a well's reach is drawn while a farm is placed.
    if (!building && highlights.HasRequest() && highlights.GetCentre().IsValid() && !highlights.GetCentre()->removed)
        highlights.GetCentre()->drawer.DrawZones(g, offset, &transform, layer, 3);
    if (!building || !placingTemplate.IsValid()) return;
    // Where a farm finds water, and where a quarry or a sawmill may stand: the granite looks much like the
    // other stones and most ground beside it is rock, and the trees' reach is shorter than it looks, so
    // their cells are shown one by one, not the reach around the granite or the trees.
    if (layer == 2 && !workPlaces.empty()) DrawWorkPlaces(g);
    if (!placingTemplate->GetAttrBool("need_water")) return;
    for (const yasper::ptr<CoreItem>& listed : currentCluster->items) {
        if (!listed.IsValid()) continue;
        CoreItem& item = *listed;
        if (IsWorkingWell(item)) item.drawer.DrawZones(g, offset, &transform, layer, 2);
    }
}

void LevelBoard::DrawWorkPlaces(Graphics* g)
{
    // Each cell filled as the diamond it is on the map (22 by 14 pixels), so together they read as one
    // green area.
    const float zoom = camera->zoom;
    const float halfWidth = 11.0f * zoom;
    const float halfHeight = 7.0f * zoom;
    g->PushState();
    g->SetColor(Color::FromPacked(kWorkPlaceTint));
    for (const NCell& place : workPlaces) {
        const MapCell* cell = currentMap->GetCell(place.row, place.col);
        if (!cell) continue;
        const float x = cell->x * zoom - camera->position.x;
        const float y = cell->y * zoom - camera->position.y;
        const TPoint<int32_t> diamond[4] = {
            TPoint<int32_t>(static_cast<int32_t>(x - halfWidth), static_cast<int32_t>(y)),
            TPoint<int32_t>(static_cast<int32_t>(x), static_cast<int32_t>(y - halfHeight)),
            TPoint<int32_t>(static_cast<int32_t>(x + halfWidth), static_cast<int32_t>(y)),
            TPoint<int32_t>(static_cast<int32_t>(x), static_cast<int32_t>(y + halfHeight))};
        g->PolyFill(diamond, 4);
    }
    g->PopState();
}

void LevelBoard::DrawPreviewLayer(Graphics* g, int32_t layer, bool itemPass)
{
    Transform transform;
    transform.Scale(camera->zoom, camera->zoom);
    g->SetColorizeImages(true);
    const Color& placeColour = placeAllowed ? kPreviewAllowed : kPreviewRefused;
    g->SetColor(placeColour);
    const TPoint<float> cursor(static_cast<float>(placementPoint.x), static_cast<float>(placementPoint.y));
    if (placingTemplate.IsValid() && placingTemplate->subtype == "bridge") {
        secondPreview.DrawLayer(g, cursor, &transform, layer);
        return;
    }
    // A well shows the ground it will water while it is placed, in the blue that a farm's placement shows
    // the standing wells' water in: without it the player learns its reach only when the farm is refused.
    const AvString& subtype = placingTemplate.IsValid() ? placingTemplate->subtype : AvString();
    if (subtype == "well" || subtype == "waterpump")
        buildPreview.DrawZones(g, TPoint<float>(cursor.x * camera->zoom, cursor.y * camera->zoom), &transform, layer,
                               2);
    buildPreview.DrawLayer(g, cursor, &transform, layer);
    const TPoint<float> field(static_cast<float>(placementPreviewPoint.x), static_cast<float>(placementPreviewPoint.y));
    if (buildTemplateName == "farm1") {
        if (!itemPass) {
            fieldPreview.DrawLayer(g, field, &transform, layer);
            return;
        }
        // Free fields first (the first one green, the others yellow), then the blocked ones, no more
        // than the farm may get.
        int32_t drawn = 0;
        for (int32_t pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < fieldStates.size() && i < fieldPositions.size(); ++i) {
                if (drawn >= allowedFields) return;
                const unsigned int state = fieldStates[i];
                if ((pass == 0) == (state == 1)) continue;
                g->SetColor(state == 0 ? kPreviewAllowed : state == 2 ? kFurtherField : kPreviewRefused);
                fieldPreview.DrawLayer(
                    g, TPoint<float>(static_cast<float>(fieldPositions[i].x), static_cast<float>(fieldPositions[i].y)),
                    &transform, layer);
                ++drawn;
            }
        }
    } else if (buildTemplateName == "forester1") {
        fieldPreview.DrawLayer(g, field, &transform, layer);
    }
}

void LevelBoard::DrawNightAndTooltip(Graphics* g)
{
    if (!IsUnderground()) night.Draw(g);
    tooltip.Draw(g);
    // The played runs read from this line that the refusal's reason reached the screen, not only the
    // tip's text.
    if (!placementTipId.empty() && placementTipId != placementTipDrawn && tooltip.shown && !tooltip.disabled &&
        !tooltip.suppressed && !tooltip.text.empty()) {
        placementTipDrawn = placementTipId;
        EngineDebugLog("Build place refusal drawn: %s at %d,%d", placementTipId.c_str(),
                       static_cast<int32_t>(tooltip.x), static_cast<int32_t>(tooltip.y));
    }
}

void LevelBoard::DrawStatusOverlay(Graphics* g)
{
    GraphicsAutoState keep(g);
    g->SetFont(tooltip.font);  // "FONT_14", looked up once by the constructor
    g->SetColor(kWhite);
    g->SetColorizeImages(true);
    const TPoint<float> offset = camera->position;
    NCell cell = PassMap::ScreenToCell(mousePosition.x + static_cast<int32_t>(offset.x),
                                       mousePosition.y + static_cast<int32_t>(offset.y));
    if (currentMap->rows > 0 && currentMap->columns > 0) currentMap->ClampCell(&cell);

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int32_t millis = static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, millis);
    g->SetColor(kBlack);
    g->DrawString(Wide(text), 101, 71);
    g->SetColor(kWhite);
    g->DrawString(Wide(text), 100, 70);
    std::snprintf(text, sizeof(text), "c:%d,r:%d", cell.col, cell.row);
    g->DrawString(Wide(text), 100, 100);

    const yasper::ptr<UserStat> stat = UserStat::Instance();
    const yasper::ptr<UserLevelInfo> info = UserLevelInfo::Instance();
    int32_t units = 0;
    if (unitsMgr.IsValid() && unitsMgr->GetVmItem().IsValid() && unitsMgr->GetVmItem()->IsInitialized())
        unitsMgr->GetVmItem()->Call("Get_free_real_units_count", "i>i", currentLocation, &units);
    std::u16string listing = stat.IsValid() ? stat->GetDebugText() : std::u16string();
    std::snprintf(text, sizeof(text), "%d\n", units);
    listing += u"UNITS COUNT: " + Wide(text);
    std::snprintf(text, sizeof(text), "%d\n", info.IsValid() ? info->GetLevelValue("WORK_COEFF") : 0);
    listing += u"WORK_COEFF: " + Wide(text);
    std::snprintf(text, sizeof(text), "%d", info.IsValid() ? info->GetLevelValue("SHOE_COEFF") : 0);
    listing += u"SHOE_COEFF: " + Wide(text);
    g->DrawTextWrapped(listing, 100, 120, 10000000, -1, -1, true);
}

void LevelBoard::DrawScriptOverlay(Graphics* g)
{
    GraphicsAutoState keep(g);
    g->SetFont(tooltip.font);  // "FONT_14", looked up once by the constructor
    g->SetColor(kWhite);
    g->SetColorizeImages(true);
    const float camX = camera->position.x;
    const float camY = camera->position.y;
    if (tasksMgr.IsValid() && tasksMgr->GetVmItem().IsValid() && tasksMgr->GetVmItem()->IsInitialized())
        DrawShadowedBlock(g, TRect<int32_t>(400, 120, 600, 700),
                          u"TASKS:\n" + ScriptText(*tasksMgr->GetVmItem(), "Get_debug_tasks_info"));
    std::u16string dialogs;
    if (ILevelApp* app = ILevelApp::Get(); app && app->GetDialogsDebugInfo(&dialogs))
        DrawShadowedBlock(g, TRect<int32_t>(700, 40, 600, 700), u"DIALOGS:\n" + dialogs);

    for (const yasper::ptr<Unit>& unit : currentCluster->units) {
        if (!unit.IsValid()) continue;
        const int32_t uid = std::atoi(unit->uid.c_str());
        const bool codes = g->GetColorCodes();
        g->SetColor(kUnitLabel);
        g->SetColorCodes(true);
        g->DrawString(Wide(unit->uid.c_str()), static_cast<int32_t>(unit->x - camX),
                      static_cast<int32_t>(unit->y - camY + static_cast<float>((uid % 16 - 8) * 10)));
        g->SetColorCodes(codes);
    }
    for (const yasper::ptr<CoreItem>& listed : drawList) {
        if (!listed.IsValid()) continue;
        CoreItem& item = *listed;
        if ((item.itemKind != 0 && item.itemKind != 1) || !HasScript(item)) continue;
        DrawShadowedBlock(
            g, TRect<int32_t>(static_cast<int32_t>(item.x - camX), static_cast<int32_t>(item.y - camY), 300, 600),
            ScriptText(*item.vmItem, "DEBUG_get_info"));
    }
}

}  // namespace Sexy
