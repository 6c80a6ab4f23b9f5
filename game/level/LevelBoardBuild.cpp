/*
 * Runs the board's build mode: entering it with a building template, judging the place under the
 * pointer, and leaving it again. EnterBuildMode sets the placing template, the previews and the
 * list of good places. UpdateBuildPlacement then turns the mouse position into a cell and passes
 * it through a chain of tests, ending with a yes or no in placeAllowed and a text key for the
 * refusal. The searches over the whole map and the test of a single cell ask the same PassMap
 * questions, so they need to be changed together. CancelBuildMode does its state changes only
 * while the game state is "game_build".
 */
#include "engine/EngineLog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/items/CoreItem.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NVariant.h"
#include "game/items/TemplatesReader.h"
#include "game/level/ILevelApp.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/map/IPriorityCluster.h"
#include "game/map/ItemTilesIterator.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/ScriptItemPtr.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Sexy {

namespace {

// Variant used for the building's preview, its ground test and its footprint alike, so what is
// drawn and what is tested are the same size.
const char* const kFirstVariant = "level_1";

// Gives an invalid pointer when there is no reader, so callers test the result with IsValid()
// before using it.
yasper::ptr<ItemTemplate> LookUpTemplate(const AvString& name)
{
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    return reader.IsValid() ? reader->GetTemplate(name) : yasper::ptr<ItemTemplate>();
}

// Rebuilds a preview drawer from a variant's images and shows only the named ones.
void RebuildPreview(LayeredDrawer* preview, const NVariant& variant, const char* const* shown)
{
    preview->Build(variant.images.get(), variant.effects.get());
    preview->HideImages("");
    for (; *shown; ++shown) preview->ShowImages(*shown);
}

// Both lists must end in nullptr, since RebuildPreview walks them until it meets one and takes no
// count.
const char* const kPreviewImages[] = {"select_under", "floor", "default", "build_mode", nullptr};
const char* const kFieldImages[] = {"select_under", "floor", "default", nullptr};

// An item whose script object is missing or not yet initialized counts as active, because the flag
// is read only after both checks pass.
bool IsDeactivated(const CoreItem& item)
{
    return item.vmItem.IsValid() && item.vmItem->IsInitialized() && item.vmItem->GetBool("is_deactivated");
}

// The buildings the tasks may ask for that stand only by something on the map, and the refusal that keeps
// room for one: the other buildings' placement may not take the last place left to it.
struct KeptWorkBuilding {
    const char* subtype;
    const char* refusal;
};
// CollectWorkPlaces looks for granite unless the subtype is a woodcutter or has fields. A row for
// a building that stands by something else needs a case there as well, or its places would be
// searched for by the wrong item.
const KeptWorkBuilding kKeptWorkBuildings[] = {{"quarry", "PLACE_KEEP_ROOM_QUARRY"}};

// The result points into the static table, so it may be kept without owning it. Null means that no
// room is kept for this subtype.
const KeptWorkBuilding* FindKeptWorkBuilding(const AvString& subtype)
{
    for (const KeptWorkBuilding& kept : kKeptWorkBuildings)
        if (subtype == kept.subtype) return &kept;
    return nullptr;
}

// Whether a building of that subtype stands on the location, finished or still being built.
bool StandsOnMap(const yasper::ptr<MapCluster>& cluster, const AvString& subtype)
{
    if (!cluster.IsValid()) return false;
    for (const yasper::ptr<CoreItem>& listed : cluster->items)
        if (listed.IsValid() && !listed->removed && listed->subtype == subtype) return true;
    return false;
}

// Adds the cells a variant of the template (its default for an empty name) would take at the cell.
void AddFootprintCells(const PassMap& map, const ItemTemplate& building, const AvString& variantName, NCell at,
                       AvArray<const MapCell*>* cells)
{
    // Cells are appended and the list isn't cleared, which lets KeepRoomRefusal gather a building
    // and its fields in one list. A missing variant or one without tiles adds nothing.
    const yasper::ptr<NVariant> variant =
        variantName.empty() ? building.GetDefaultVariant() : building.GetVariantByName(variantName);
    if (!variant.IsValid() || !variant->tiles.IsValid()) return;
    ItemTilesIterator it(&map, variant->tiles.get(), at.row, at.col);
    int code = 0;
    MapCell* cell = nullptr;
    while (it.Next(&code, &cell)) cells->push_back(cell);
}

}  // namespace

// Odd rows are drawn half a cell to the right, so a step of an odd number of rows from an odd row
// needs one more column to keep its shape. Offset (1, 0) takes (2, 5) to (3, 5) and (3, 5) to (4,
// 6), and both move 11 pixels right on the screen.
NCell LevelBoard::OffsetCell(NCell cell, NCell offset)
{
    return NCell(cell.row + offset.row, cell.col + offset.col + (cell.row & offset.row & 1));
}

// Columns are 22 pixels apart, rows 7, and an odd row adds 11 to x. Cell (3, 5) gives 11 * (10 + 1
// + 1) = 132 and 7 * 4 = 28, less the camera's offset.
TPoint<int32_t> LevelBoard::CellScreenPosition(NCell cell) const
{
    const TPoint<float> offset = CameraPosition();
    return TPoint<int32_t>(11 * (2 * cell.col + 1 + (cell.row & 1)) - static_cast<int32_t>(offset.x),
                           7 * (cell.row + 1) - static_cast<int32_t>(offset.y));
}

// Returns false with the board unchanged when the template or its first variant is missing.
// Otherwise the template and its flags are set first, since the search for places and the mouse
// move at the end both read them.
bool LevelBoard::EnterBuildMode(const AvString& templateName)
{
    // The template and its first variant are checked before anything changes: a missing one would
    // otherwise leave the board in build mode with the interface hidden and nothing to place.
    const yasper::ptr<ItemTemplate> found = LookUpTemplate(templateName);
    const yasper::ptr<NVariant> first =
        found.IsValid() ? found->GetVariantByName(kFirstVariant) : yasper::ptr<NVariant>();
    if (!first.IsValid()) {
        EngineLog("LevelBoard: can't enter build mode, template '%s' or its variant '%s' doesn't exist",
                  templateName.c_str(), kFirstVariant);
        return false;
    }
    SetGameState("game_build");
    // Build mode hovers no item: the item under the pointer when the shop was opened would keep its ground
    // mark through build mode and after it, until the pointer next crossed the map.
    ResetHoverItem();
    tooltip.shown = false;
    clicksEnabled = false;
    buildTemplateName = templateName;
    if (vm) vm->Call("level_board", "hide_ui", ">");
    placingTemplate = found;
    // A fixed-place building goes only where the map has a site for it. Its name is the shared
    // "bridge" for the bridge subtype and the template's own name for others, and it stays empty
    // for buildings placed freely.
    fixedPlace = found->GetAttrBool("fixed_place");
    fixedName = AvString();
    if (fixedPlace) fixedName = found->subtype == "bridge" ? AvString("bridge") : templateName;

    RebuildPreview(&buildPreview, *first, kPreviewImages);
    if (first->HasAttr("build_mode_color"))
        buildPreview.ColorizeImages("build_mode", static_cast<uint32_t>(first->GetAttrInt("build_mode_color")), true);
    if (found->subtype == "bridge") ShowFixedPreview(found->name);
    // Must follow the setting of placingTemplate and fixedPlace, which decide whether there is
    // anything to search for.
    FindWorkPlaces();
    // Drops the cached kept places. They depend on the building being placed too, which the
    // cache's key of map and change counter doesn't hold, so without this a second building could
    // be judged by the first one's list.
    keptMap = nullptr;

    const yasper::ptr<ItemTemplate>* fieldTemplate = nullptr;
    if (templateName == "farm1")
        fieldTemplate = &farmFieldTemplate;
    else if (templateName == "forester1")
        fieldTemplate = &foresterFieldTemplate;
    if (fieldTemplate && fieldTemplate->IsValid()) {
        const yasper::ptr<NVariant> fieldVariant = (*fieldTemplate)->GetVariantByName(kFirstVariant);
        // A field template without the first variant falls back to its default one. If that is
        // missing too, the field preview keeps what it had.
        const yasper::ptr<NVariant> shown =
            fieldVariant.IsValid() ? fieldVariant : (*fieldTemplate)->GetDefaultVariant();
        if (shown.IsValid()) RebuildPreview(&fieldPreview, *shown, kFieldImages);
    }
    // The preview stands under the pointer at once. The pointer rests where the shop's row was, and the
    // board heard it leave for the shop: without this no preview shows, and a click places nothing, until
    // the mouse moves again.
    if (mManager && mManager->mMouseInWindow && !fixedPlace) {
        pointerAway = false;
        // Set only around this call, so that the move can be told from one the player made. The
        // manager's mouse position is in window coordinates and is made relative to the board by
        // subtracting mX and mY.
        syntheticMove = true;
        MouseMove(mManager->mLastMouseX - mX, mManager->mLastMouseY - mY);
        syntheticMove = false;
    }
    return true;
}

// When the template or its variant is missing, secondTemplate has already been replaced, while
// secondPreview keeps the images of the last successful call.
void LevelBoard::ShowFixedPreview(const AvString& templateName)
{
    const yasper::ptr<ItemTemplate> found = LookUpTemplate(templateName);
    secondTemplate = found;
    const yasper::ptr<NVariant> first =
        found.IsValid() ? found->GetVariantByName(kFirstVariant) : yasper::ptr<NVariant>();
    if (!first.IsValid()) {
        EngineLog("LevelBoard: fixed preview template '%s' or its variant '%s' doesn't exist", templateName.c_str(),
                  kFirstVariant);
        return;
    }
    RebuildPreview(&secondPreview, *first, kFieldImages);
}

// Null means there is no text to show: the place is free, or there is no template to explain.
const char* LevelBoard::PlaceRefusalText(PassMap::PlaceRefusal refusal) const
{
    switch (refusal) {
    case PassMap::PlaceRefusal::kNotItsPlace: return "PLACE_NOT_ITS_PLACE";
    // A level without a bridge has no repaired bridge to clear its fog: the refusal names only what it has.
    case PassMap::PlaceRefusal::kFog: return HasBridge() ? "TIP_IN_FOG" : "TIP_IN_FOG_NO_BRIDGE";
    // Before the first well no place anywhere has water: the player is told what to build.
    case PassMap::PlaceRefusal::kNoWater: return HasWorkingWell() ? "PLACE_OUT_OF_WATER" : "UI_SHOP_NEEDS_WATER";
    case PassMap::PlaceRefusal::kOnWater: return "PLACE_ON_WATER";
    case PassMap::PlaceRefusal::kOccupied: return "PLACE_OCCUPIED";
    case PassMap::PlaceRefusal::kOnTree: return "PLACE_ON_TREE";
    case PassMap::PlaceRefusal::kOnField: return "PLACE_ON_FIELD";
    case PassMap::PlaceRefusal::kOnRoad: return "PLACE_ON_ROAD";
    case PassMap::PlaceRefusal::kRoughGround: return "PLACE_ROUGH_GROUND";
    case PassMap::PlaceRefusal::kFree:
    case PassMap::PlaceRefusal::kNoTemplate: break;
    }
    return nullptr;
}

// The script object is asked for its status only once it is known to be initialized. A well that
// is being built, touched by fog, invisible or cut off from access doesn't count, so the refusal
// keeps telling the player to build one.
bool LevelBoard::IsWorkingWell(CoreItem& item)
{
    if (item.removed || item.itemKind != 1 || (item.subtype != "well" && item.subtype != "waterpump") || item.inFog)
        return false;
    if (!item.vmItem.IsValid() || !item.vmItem->IsInitialized()) return false;
    return item.vmItem->GetString("status") == "normal" && !item.partlyInFog && !item.invisible && item.HasAccess();
}

bool LevelBoard::HasBridge() const
{
    if (!currentCluster.IsValid()) return false;
    for (const yasper::ptr<CoreItem>& listed : currentCluster->items)
        if (listed.IsValid() && !listed->removed && listed->subtype == "bridge") return true;
    return false;
}

bool LevelBoard::HasWorkingWell() const
{
    if (!currentCluster.IsValid()) return false;
    for (const yasper::ptr<CoreItem>& listed : currentCluster->items)
        if (listed.IsValid() && IsWorkingWell(*listed)) return true;
    return false;
}

// The shop dialog is closed even outside build mode, and the rest is skipped then. The script
// object of the buildings manager is told before the state changes back, and the interface is
// shown last. Both drag helpers and the camera's requested direction are reset so that no drag or
// scroll begun in build mode goes on after it.
void LevelBoard::CancelBuildMode()
{
    if (ILevelApp* app = ILevelApp::Get()) app->CallDialogsMethod("Close_shop_dlg");
    if (GetGameState() != "game_build") return;
    if (buildingsMgr.IsValid() && buildingsMgr->GetVmItem().IsValid() && buildingsMgr->GetVmItem()->IsInitialized())
        buildingsMgr->GetVmItem()->Call("cancel_build_mode", ">");
    SetGameState("game_default");
    if (camera.IsValid()) camera->requestedDirection = TPoint<float>(0.0f, 0.0f);
    clicksEnabled = false;
    dragHelper.Reset();
    secondDragHelper.Reset();
    if (vm) vm->Call("level_board", "show_ui", ">");
}

const yasper::ptr<ItemTemplate>* LevelBoard::PlacingFieldTemplate() const
{
    return placingTemplate.IsValid() ? FieldTemplateOf(*placingTemplate) : nullptr;
}

// Null means that the building has no fields. A pointer that isn't null may still lead to an
// invalid template, so callers check that separately.
const yasper::ptr<ItemTemplate>* LevelBoard::FieldTemplateOf(const ItemTemplate& building) const
{
    if (building.subtype == "farm") return &farmFieldTemplate;
    if (building.subtype == "forester") return &foresterFieldTemplate;
    return nullptr;
}

// The text depends on whether FindWorkPlaces found a place anywhere: the second key is used only
// when there is at least one to point the player to.
const char* LevelBoard::NoFieldRefusal() const
{
    return workPlaces.empty() ? "PLACE_NO_FIELD" : "PLACE_NO_FIELD_GREEN";
}

// One free field out of the four possible ones is enough, matching UpdateBuildPlacement, which
// refuses a farm or forester only when none is free.
bool LevelBoard::HasFreeField(NCell cell, const ItemTemplate& building, const yasper::ptr<ItemTemplate>& field) const
{
    if (!currentMap.IsValid() || !field.IsValid()) return false;
    for (int32_t i = 1; i <= 4; ++i) {
        const NCell at = OffsetCell(cell, building.GetAttrCell("field" + std::to_string(i) + "_cell"));
        if (currentMap->IsPlaceFreeFor("", false, false, at.row, at.col, field)) return true;
    }
    return false;
}

void LevelBoard::FindWorkPlaces()
{
    // Cleared before the early returns, so a building without such a search doesn't inherit the
    // places of the one before it.
    workPlaces.clear();
    if (!currentMap.IsValid() || !placingTemplate.IsValid() || fixedPlace) return;
    // A sawmill's trees are as easy to misjudge as a quarry's granite: their reach is shorter than it looks
    // beside the building's picture. A farm's or forester's field needs free ground at a set place beside
    // it, which the player cannot see before the refusal.
    const AvString& subtype = placingTemplate->subtype;
    const bool woodcutter = subtype == "woodcutter";
    if (!woodcutter && subtype != "quarry" && !PlacingFieldTemplate()) return;
    CollectWorkPlaces(placingTemplate, &workPlaces);
    const char* const shown = woodcutter            ? "Sawmill"
                              : subtype == "quarry" ? "Quarry"
                              : subtype == "farm"   ? "Farm"
                                                    : "Forester";
    EngineLog("%s places shown: %d", shown, static_cast<int>(workPlaces.size()));
}

// Lets the player point near a site and not exactly at its cell. When no site is within reach the
// pointer's own cell comes back, and the caller's ground test then refuses it. The map must be
// valid, which UpdateBuildPlacement checks first.
NCell LevelBoard::FixedPlaceAtPointer(NCell cell)
{
    PassMap& map = *currentMap;
    const auto isPlace = [&](int32_t row, int32_t col) {
        return map.WhyPlaceRefused(kFirstVariant, true, false, row, col, placingTemplate) ==
               PassMap::PlaceRefusal::kFree;
    };
    if (isPlace(cell.row, cell.col)) return cell;
    // The place's cell nearest the pointer on the screen, within about a ruin's height of it (cells are 22
    // by 14 pixels, every other row shifted by half a cell).
    constexpr int32_t kReachPixels = 48;
    // 48 / 7 + 1 = 7 rows and 48 / 22 + 1 = 3 columns to each side, so at most 15 by 7 cells are
    // tested. The added one makes up for the division rounding down.
    constexpr int32_t kRows = kReachPixels / 7 + 1;
    constexpr int32_t kColumns = kReachPixels / 22 + 1;
    NCell best = cell;
    // One more than the square of the reach, 2305, so that a cell exactly 48 pixels away still
    // passes the strict comparison below. On equal distances the first cell found stays, which is
    // the one in the upper row, then the left column.
    int64_t bestDistance = int64_t(kReachPixels) * kReachPixels + 1;
    for (int32_t row = cell.row - kRows; row <= cell.row + kRows; ++row) {
        for (int32_t col = cell.col - kColumns; col <= cell.col + kColumns; ++col) {
            if (!map.IsValidCell(row, col) || !isPlace(row, col)) continue;
            const TPoint<int32_t> at = CellScreenPosition(NCell(row, col));
            const int64_t dx = at.x - mousePosition.x, dy = at.y - mousePosition.y;
            const int64_t distance = dx * dx + dy * dy;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = NCell(row, col);
            }
        }
    }
    return best;
}

// Scans the whole map with the tests UpdateBuildPlacement applies to one cell: free ground,
// access, then a free field or the wanted item within reach. The caller must have checked that the
// map and the building are valid.
void LevelBoard::CollectWorkPlaces(const yasper::ptr<ItemTemplate>& building, AvArray<NCell>* places)
{
    places->clear();
    const yasper::ptr<ItemTemplate>* field = FieldTemplateOf(*building);
    PassMap& map = *currentMap;
    const bool woodcutter = building->subtype == "woodcutter";
    const char* const wanted = woodcutter ? "tree" : "granite";
    const NCell reach = building->GetAttrCell("action_cell");
    const int32_t radius = building->GetAttrInt("action_r");
    for (int32_t row = 0; row < map.rows; ++row) {
        for (int32_t col = 0; col < map.columns; ++col) {
            // Cells in fog are left out first, so the places shown don't give away what the fog
            // hides.
            if (map.GetCell(row, col)->fog != 0) continue;
            if (map.WhyPlaceRefused(kFirstVariant, false, false, row, col, building) != PassMap::PlaceRefusal::kFree)
                continue;
            if (!map.IsCellAccessible(row, col)) continue;
            // Buildings with fields are judged by the fields alone, and the search for trees or
            // granite is skipped for them.
            if (field) {
                if (HasFreeField(NCell(row, col), *building, *field)) places->push_back(NCell(row, col));
                continue;
            }
            const NCell action = OffsetCell(NCell(row, col), reach);
            if (map.HasItemInRadius(radius, wanted, true, yasper::ptr<CoreItem>(), action.row, action.col))
                places->push_back(NCell(row, col));
        }
    }
}

// Recomputes the places only when the map or its footprint counter has changed, since the search
// covers every cell and the pointer moves far more often than buildings appear. Needs a valid map
// and placing template.
void LevelBoard::RefreshKeptPlaces()
{
    PassMap& map = *currentMap;
    if (keptMap == &map && keptMapChanges == map.footprintChanges) return;
    keptMap = &map;
    keptMapChanges = map.footprintChanges;
    keptPlaceCells.clear();
    keptRefusal = nullptr;
    const std::string names = GetLevelSetting("keep_for_tasks");
    for (size_t start = 0; start < names.size();) {
        // The last name has no separator, so npos is cut down to the length. For "a;bc" the ends
        // are 1 and 4, giving "a" and "bc", and the next start of 5 ends the loop.
        const size_t end = std::min(names.find(';', start), names.size());
        const AvString name(names.substr(start, end - start));
        start = end + 1;
        const yasper::ptr<ItemTemplate> needed = LookUpTemplate(name);
        const KeptWorkBuilding* kept = needed.IsValid() ? FindKeptWorkBuilding(needed->subtype) : nullptr;
        // No room is kept for a building that already stands, nor against a building of the same
        // subtype, which would itself fill the need.
        if (!kept || placingTemplate->subtype == kept->subtype || StandsOnMap(currentCluster, kept->subtype)) continue;
        AvArray<NCell> places;
        CollectWorkPlaces(needed, &places);
        // Each place gets its own list of cells, because KeepRoomRefusal has to tell whether one
        // whole place is left untouched. The pointers belong to the map and serve only for
        // comparing addresses.
        for (const NCell& place : places) {
            keptPlaceCells.push_back(AvArray<const MapCell*>());
            AddFootprintCells(map, *needed, kFirstVariant, place, &keptPlaceCells.back());
        }
        keptRefusal = kept->refusal;
        // Only the first name that still needs room is handled. Later ones get their turn when a
        // change on the map causes a new search.
        return;
    }
}

// Refuses only when the new building and its fields overlap every kept place. With three quarry
// places, covering cells of two is allowed, and covering cells of all three is refused. If there
// was no place to begin with, nothing can be lost and nothing is refused.
const char* LevelBoard::KeepRoomRefusal(NCell cell, const AvArray<NCell>& fields)
{
    if (!currentMap.IsValid() || !placingTemplate.IsValid() || fixedPlace) return nullptr;
    RefreshKeptPlaces();
    if (keptPlaceCells.empty()) return nullptr;
    AvArray<const MapCell*> taken;
    AddFootprintCells(*currentMap, *placingTemplate, kFirstVariant, cell, &taken);
    if (const yasper::ptr<ItemTemplate>* field = PlacingFieldTemplate())
        for (const NCell& at : fields) AddFootprintCells(*currentMap, **field, "", at, &taken);
    // The binary search below needs the cells in order. Duplicates do no harm.
    std::sort(taken.begin(), taken.end());
    for (const AvArray<const MapCell*>& place : keptPlaceCells) {
        bool shared = false;
        for (const MapCell* at : place) shared = shared || std::binary_search(taken.begin(), taken.end(), at);
        if (!shared) return nullptr;
    }
    return keptRefusal;
}

// Works as a chain in which each later test runs only while placeAllowed still holds, so the
// refusal shown is the first reason met. A new test should keep to that, or it would replace a
// more basic reason with a later one.
void LevelBoard::UpdateBuildPlacement()
{
    if (!currentMap.IsValid() || !placingTemplate.IsValid()) {
        placeAllowed = false;
        return;
    }
    PassMap& map = *currentMap;
    const TPoint<float> offset = CameraPosition();
    const float zoom = camera.IsValid() ? camera->zoom : 1.0f;
    placementPoint = TPoint<int32_t>(mousePosition.x + static_cast<int32_t>(offset.x),
                                     mousePosition.y + static_cast<int32_t>(offset.y));
    NCell cell = PassMap::ScreenToCell(static_cast<int32_t>(static_cast<float>(placementPoint.x) / zoom),
                                       static_cast<int32_t>(static_cast<float>(placementPoint.y) / zoom));
    // A pointer beyond the map's edge is moved to a cell on the map before any test reads it.
    map.ClampCell(&cell);
    if (fixedPlace) {
        cell = FixedPlaceAtPointer(cell);
        fixedPlaceCell = cell;
    }
    const ItemTemplate& building = *placingTemplate;

    const PassMap::PlaceRefusal ground =
        map.WhyPlaceRefused(kFirstVariant, fixedPlace, false, cell.row, cell.col, placingTemplate);
    placeAllowed = ground == PassMap::PlaceRefusal::kFree;
    // Every refusal says why under the preview: a red preview alone leaves the player guessing.
    const char* refusal = placeAllowed ? nullptr : PlaceRefusalText(ground);
    MapCell* mapCell = map.IsValidCell(cell.row, cell.col) ? map.GetCell(cell.row, cell.col) : nullptr;
    CoreItem* owner = mapCell && mapCell->owner.IsValid() ? mapCell->owner.get() : nullptr;
    // A freely placed building needs access to its own cell. A fixed place is judged by the item
    // that owns the cell instead: first whether it can be reached, then whether its script marks
    // it as deactivated.
    if (!fixedPlace) {
        if (placeAllowed && !map.IsCellAccessible(cell.row, cell.col)) {
            placeAllowed = false;
            refusal = "NO_PATH";
        }
    } else if (placeAllowed && owner && !owner->HasAccess()) {
        placeAllowed = false;
        refusal = "NO_PATH";
    } else if (placeAllowed && owner && IsDeactivated(*owner)) {
        placeAllowed = false;
        refusal = "TIP_RAIDER_BLOCKS";
    }

    if (placeAllowed) {
        const bool woodcutter = building.subtype == "woodcutter";
        if (woodcutter || building.subtype == "quarry") {
            const NCell action = OffsetCell(cell, building.GetAttrCell("action_cell"));
            const int32_t radius = building.GetAttrInt("action_r");
            const char* wanted = woodcutter ? "tree" : "granite";
            if (!map.HasItemInRadius(radius, wanted, true, yasper::ptr<CoreItem>(), action.row, action.col)) {
                placeAllowed = false;
                refusal = woodcutter ? "NO_TREES_IN_REACH" : "NO_GRANITE_IN_REACH";
            } else if (lastActionCell.x != action.row || lastActionCell.y != action.col) {
                lastActionCell = TPoint<int32_t>(action.row, action.col);
                highlights.Set(this, woodcutter ? "tree" : "different", wanted, radius, 0x00FF00,
                               yasper::ptr<CoreItem>(), action.row, action.col);
            }
        } else if (building.subtype == "bridge" && fixedPlace && owner && owner->HasAccess()) {
            // Replaces the bridge preview chosen on entry with the template named after the item
            // that owns this site.
            ShowFixedPreview(CopyNameToAvString(owner));
        }
    }
    // A refused place shows no reach.
    const auto hideReach = [this] {
        // A cell that can't be on the map, so that the next accepted place differs from it and
        // sets the highlight again, even where the pointer returns to the same cell.
        lastActionCell = TPoint<int32_t>(-10000, -10000);
        highlights.Clear();
        buildPreview.HideImages("zone");
    };
    if (!placeAllowed) hideReach();

    // The cells the building's fields would be sown on.
    AvArray<NCell> sown;
    if (building.subtype == "farm") {
        // The number of fields follows the highest farm variant the location's priorities give:
        // two for "level_2", three for "level_3", and one for anything else or without priorities.
        allowedFields = 1;
        IPriorityCluster* priorities = GetPriorityCluster(currentLocation);
        const AvString maxVariant = priorities ? priorities->GetMaxVariant("farm1") : AvString();
        if (maxVariant == "level_2")
            allowedFields = 2;
        else if (maxVariant == "level_3")
            allowedFields = 3;
        fieldPositions.clear();
        fieldStates.clear();
        freeFields = 0;
        // Without the field template no place can hold a farm.
        if (placeAllowed && farmFieldTemplate.IsValid()) {
            // Tries the four field places in order and stops once enough are free. State 0 marks
            // the first free field, 2 a further free one and 1 a blocked one. With two allowed and
            // only the first place blocked, the states are 1, 0, 2 and the fourth place isn't
            // tried.
            for (int32_t i = 1; i <= 4 && freeFields < allowedFields; ++i) {
                const NCell field = OffsetCell(cell, building.GetAttrCell("field" + std::to_string(i) + "_cell"));
                fieldPositions.push_back(CellScreenPosition(field));
                if (map.IsPlaceFreeFor("", false, false, field.row, field.col, farmFieldTemplate)) {
                    sown.push_back(field);
                    fieldStates.push_back(freeFields == 0 ? 0u : 2u);
                    ++freeFields;
                } else {
                    fieldStates.push_back(1u);
                }
            }
        }
        // A farm with fewer free fields than allowed is still accepted; only none at all refuses
        // it. The text changes only if the ground itself was fine, so an earlier reason isn't
        // overwritten.
        if (freeFields == 0) {
            if (placeAllowed) refusal = NoFieldRefusal();
            placeAllowed = false;
            placementPreviewPoint = CellScreenPosition(OffsetCell(cell, building.GetAttrCell("field1_cell")));
        }
    } else if (building.subtype == "forester") {
        bool found = false;
        if (placeAllowed && foresterFieldTemplate.IsValid()) {
            // A forester needs a single field, so the first free place ends the search and the
            // preview point goes there. When none is free the point falls back to the first
            // field's place.
            for (int32_t i = 1; i <= 4 && !found; ++i) {
                const NCell field = OffsetCell(cell, building.GetAttrCell("field" + std::to_string(i) + "_cell"));
                if (map.IsPlaceFreeFor("", false, false, field.row, field.col, foresterFieldTemplate)) {
                    sown.push_back(field);
                    placementPreviewPoint = CellScreenPosition(field);
                    found = true;
                }
            }
        }
        if (!found) {
            if (placeAllowed) refusal = NoFieldRefusal();
            placeAllowed = false;
            placementPreviewPoint = CellScreenPosition(OffsetCell(cell, building.GetAttrCell("field1_cell")));
        }
    }
    // Last, since the fields it takes count too: no placement may leave the building the tasks need no place.
    if (placeAllowed) {
        if (const char* kept = KeepRoomRefusal(cell, sown)) {
            placeAllowed = false;
            refusal = kept;
            // The reach may have been highlighted above, when the place still passed, so it has to
            // be hidden again here.
            hideReach();
        }
    }
    // Until here this held the pointer's position with the camera offset added. From now on it is
    // the screen position of the chosen cell.
    placementPoint = CellScreenPosition(cell);
    ShowPlacementTip(refusal);
}

}  // namespace Sexy
