/*
 * Keeps one location's grid of cells and answers questions about walking, building, fog and water
 * on it. The map owns its cells in one row-by-row array, which passHelper and treesHelper also
 * point to, so both are set up again at every change of size. Items write type, cost and owner
 * into the cells they cover; access regions are then flooded anew and units moved off. FindPath
 * stores its walking rules in members, and the path solver calls back AdjacentCost and
 * LeastCostEstimate, which read cells and rules. Loading sizes the grid, reads the cells and links
 * them last.
 */
#include "game/map/PassMap.h"

#include "engine/EngineLog.h"
#include "framework/widgets/Color.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/NumberText.h"
#include "framework/widgets/SexyImage.h"
#include "game/items/Building.h"
#include "game/items/CoreItem.h"
#include "game/items/GameKeys.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemTemplate.h"
#include "game/items/ItemTiles.h"
#include "game/items/SerializeCoreItemPtr.h"
#include "game/items/Unit.h"
#include "game/map/ItemTilesIterator.h"
#include "game/map/MapCluster.h"
#include "game/map/MapPath.h"
#include "game/world/IPlayerProgress.h"
#include "script/lib/IScriptHost.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"
#include "ui/DistortionMesh.h"
#include "ui/XmlEffect.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <functional>
#include <vector>

namespace Sexy {

namespace {

constexpr float kUnitStepCost = 64.0f;
constexpr float kCornerStepFactor = 1.41f;
constexpr float kRowScale = 1.5714285f;            // 11/7: a row step is 7 pixels, a column step 22
constexpr float kInverseCellWidth = 0.045454547f;  // 1/22

// Approximates the square root through the well-known bit trick for the inverse root, which is
// cheap enough for an estimate asked for many times in a search. An input of 0 gives 0, because
// the result is multiplied by s at the end.
float ApproxSqrt(float s)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &s, sizeof(bits));
    bits = 0x5F3759DFu - (bits >> 1);
    float r = 0.0f;
    std::memcpy(&r, &bits, sizeof(r));
    // One Newton step sharpens the first guess of 1 / sqrt(s); s times that is sqrt(s).
    r = r * (1.5f - 0.5f * s * r * r);
    return s * r;
}

bool IsEvictable(const AvString& subtype)
{
    return GameKeys::MovedOffFootprint().Contains(subtype);
}

}  // namespace

PassMap::PassMap(ILevelBoard* owner) : board(owner)
{
    // The camera has to come before Clear, which resets it when it exists.
    EnsureCamera();
    pather.reset(new micropather::MicroPather(this, 10000, 8));
    // The two sun-ray animations belong to the map from the start; the grid's fog set-up loads them.
    for (std::unique_ptr<XmlEffect>& ray : sunRays) ray.reset(new XmlEffect());
    signals.SetMsgSystem(&messages);
    messages.AddListener(this);
    Clear();
    // SetCellType and ApplyItemTiles take their costs from this table, so it is filled before this
    // map has any cell.
    MapCell::FillCostTable();
    debugCellImage = LookUpImage("IMG_DBG_CELL");
}

void PassMap::EnsureCamera()
{
    // Makes the camera once and keeps it. Without a board nothing happens, so ShapeGrid and
    // Serialize call this again when they have set one.
    if (board && !camera.IsValid()) camera = board->CreateCamera();
}

SexyImage* PassMap::LookUpImage(const std::string& name)
{
    // Only loaded images: the level's resource groups are loaded before its maps are built, and a map
    // built on the level-loading thread must not start loads of its own.
    return GetGlobalImage(name, false);
}

SexyImage* PassMap::LocationBackground(const AvHashDict<std::string, std::string>& locationSettings)
{
    std::string backgroundId;
    return locationSettings.TryGet("bgimage_id", &backgroundId) ? LookUpImage(backgroundId) : nullptr;
}

PassMap::~PassMap()
{
    ReleaseTarget(&fogLayer, &fogGraphics);
    ReleaseTarget(&mainTarget, &mainTargetGraphics);
    ReleaseTarget(&alphaTarget, &alphaTargetGraphics);
    Clear();
    messages.RemoveAllListeners();
}

// ---- grid ----

bool PassMap::CreateGrid(ILevelBoard* newBoard, int32_t newRows, int32_t newColumns)
{
    if (!ShapeGrid(newBoard, newRows, newColumns)) return false;
    // ShapeGrid leaves the array empty but with room reserved. All the cells must exist before
    // they are linked, because LinkNeighbours indexes the array directly.
    for (int32_t i = 0; i < count; ++i) cells.push_back(new MapCell());
    LinkNeighbours();
    return true;
}

void PassMap::PrepareCellsAhead(const AvHashDict<std::string, std::string>& locationSettings)
{
    SexyImage* background = LocationBackground(locationSettings);
    if (!background) return;
    // Cell centres stand 22 pixels apart in a row and 7 pixels apart between rows (LinkNeighbours).
    const int64_t rows = std::min<int64_t>(background->GetHeight() / 7 + 1, kMaxSide);
    const int64_t columns = std::min<int64_t>(background->GetWidth() / 22 + 1, kMaxSide);
    // A background of 2200 by 1400 pixels gives 101 columns and 201 rows, so 20301 cells are
    // prepared. This is an estimate made ahead; the grid itself still gets its size from
    // ShapeGrid.
    if (rows > 0 && columns > 0) MapCell::GetPool().PrepareBlocks(static_cast<uint32_t>(rows * columns));
}

bool PassMap::ShapeGrid(ILevelBoard* newBoard, int32_t newRows, int32_t newColumns)
{
    // The size is tested before anything is touched, so a refusal leaves the present grid as it
    // was.
    if (newRows < 0 || newColumns < 0 || newRows > kMaxSide || newColumns > kMaxSide) {
        EngineLog("PassMap::CreateGrid : ERROR : grid of %d x %d cells refused", newRows, newColumns);
        return false;
    }
    DeleteCells();
    board = newBoard;
    EnsureCamera();
    rows = newRows;
    columns = newColumns;
    // From here until the caller has filled the array, count is larger than the number of cells,
    // and GetCell, which tests against count, must not be used.
    count = newRows * newColumns;
    fogShadesCurrent = false;
    cells.reserve(static_cast<size_t>(count));
    // The old cells are gone by now; Setup drops the pointers to them that the helper still holds.
    passHelper.Setup(rows, columns, this, &cells);
    treesHelper.Setup(rows, columns, this, &cells);
    LoadPictures();
    return true;
}

void PassMap::LoadPictures()
{
    fogShadowImage = LookUpImage("IMG_SH_FOG_OF_WAR");
    LoadFogImages();
}

void PassMap::LinkNeighbours()
{
    for (int32_t row = 0; row < rows; ++row) {
        // Odd rows are shifted half a cell to the right, and p carries that shift into both the
        // positions and the diagonal links.
        const int32_t p = row & 1;
        for (int32_t col = 0; col < columns; ++col) {
            MapCell* cell = cells[static_cast<size_t>(row * columns + col)];
            cell->row = row;
            cell->col = col;
            // Cell (0, 0) has its centre at (11, 7), cell (1, 0) at (22, 14) and cell (2, 0) at
            // (11, 21), so every second row lines up again.
            cell->x = static_cast<float>(11 * (2 * col + 1 + p));
            cell->y = static_cast<float>(7 * (row + 1));
            // The tests for links two rows away also guard those one row away, which keeps every
            // index inside the grid. Links at the edge can therefore run one way: row 0 links down
            // to row 1 in a grid of three rows or more, while row 1 has no upward links.
            const bool up = row >= 2;
            const bool down = row <= rows - 3;
            const bool right = col <= columns - 2;
            const bool left = col >= 1;
            auto at = [this](int32_t r, int32_t c) { return cells[static_cast<size_t>(r * columns + c)]; };
            cell->neighbours[kLinkN] = up ? at(row - 2, col) : nullptr;
            // From an even row the north-east cell has the same column, from an odd row the next
            // one: (2, 3) leads to (1, 3), and (3, 3) leads to (2, 4).
            cell->neighbours[kLinkNE] = up && right ? at(row - 1, col + p) : nullptr;
            cell->neighbours[kLinkE] = right ? at(row, col + 1) : nullptr;
            cell->neighbours[kLinkSE] = down && right ? at(row + 1, col + p) : nullptr;
            cell->neighbours[kLinkS] = down ? at(row + 2, col) : nullptr;
            cell->neighbours[kLinkSW] = down && left ? at(row + 1, col - 1 + p) : nullptr;
            cell->neighbours[kLinkW] = left ? at(row, col - 1) : nullptr;
            cell->neighbours[kLinkNW] = up && left ? at(row - 1, col - 1 + p) : nullptr;
        }
    }
}

void PassMap::SetCellType(int32_t code, int32_t row, int32_t col)
{
    MapCell* cell = GetCell(row, col);
    if (!cell) return;
    // Code 9 is not stored as a type: it becomes free earth with subtype 3, which GetStepAsideCell
    // refuses as a place to stand.
    if (code == 9) {
        cell->baseType = CELL_FREE_EARTH;
        cell->type = CELL_FREE_EARTH;
        cell->subtype = 3;
    } else {
        cell->baseType = code;
        cell->type = code;
    }
    cell->baseCost = MapCell::CostFactor(cell->type);
    // Code 3 stays walkable at ten times its base cost, so paths prefer a way round unless that is
    // dearer still.
    cell->cost = code == 3 ? cell->baseCost * 10.0f : cell->baseCost;
    cell->owner = yasper::ptr<CoreItem>();
}

MapCell* PassMap::GetCell(int32_t row, int32_t col) const
{
    // Only the flat index is tested, so a column past the end of a row lands in the next one: with
    // 10 columns, row 2 and column 12 give index 32, which is cell (3, 2). Callers that cannot
    // vouch for the column check IsValidCell first.
    const int64_t index = static_cast<int64_t>(row) * columns + col;
    if (index < 0 || index >= count) return nullptr;
    return cells[static_cast<size_t>(index)];
}

void PassMap::ClampCell(NCell* cell) const
{
    // The lower bound is applied first, so on an empty grid both values end as -1.
    cell->row = std::min(std::max(cell->row, 0), rows - 1);
    cell->col = std::min(std::max(cell->col, 0), columns - 1);
}

bool PassMap::IsCellAccessible(int32_t row, int32_t col) const
{
    return IsValidCell(row, col) && GetCell(row, col)->accessible;
}

bool PassMap::IsCellGeneralAccessible(int32_t row, int32_t col) const
{
    return IsValidCell(row, col) && GetCell(row, col)->generalAccessible;
}

NCell PassMap::ScreenToCell(int32_t px, int32_t py)
{
    // Splits the screen into boxes of 22 by 14 pixels, each centred on the cell of an even row,
    // with rx and ry measured from that centre. Points in the box's corners belong to the odd rows
    // between.
    const int32_t c = px / 22;
    const int32_t d = py / 14;
    const int32_t rx = px - 22 * c - 11;
    const int32_t ry = py - 14 * d - 7;
    const int32_t ax = rx < 0 ? -rx : rx;
    const int32_t ay = ry < 0 ? -ry : ry;
    // Tests whether the point lies in the diamond inscribed in its box; ax == 0 is taken apart to
    // avoid a division by zero. Point (42, 13) has c = 1, d = 0, rx = 9, ry = 6, and 22 / 126 is
    // 0, so it belongs to cell (1, 1). The result is not clamped and can lie outside the grid.
    if (ax == 0 || ((7 - ay) * 22) / (ax * 14) >= 1) return NCell(2 * d, c);
    return NCell(ry < 0 ? 2 * d - 1 : 2 * d + 1, rx < 0 ? c - 1 : c);
}

namespace {

// The overlay's tint of a cell (packed ARGB); 0 for a cell that is not drawn.
uint32_t DebugTint(const MapCell& cell)
{
    if (cell.type == CELL_NONE) return 0;
    // Land outside the territory gets one faint tint before its type is looked at, unless it has a
    // subtype.
    if (!cell.accessible && cell.subtype == 0) return 0x30FFFF00u;
    switch (cell.type) {
    case CELL_FREE_EARTH: return cell.subtype != 0 ? 0xFFB200FFu : 0xFF00FF00u;
    case CELL_FREE_ROAD:
    case CELL_FREE_ROAD_STONES:
    case CELL_FREE_BUILDING_ROAD: return 0xFFFF0000u;
    case CELL_BUSY: return 0xFF0000FFu;
    default: return 0xFFFFFFFFu;
    }
}

}  // namespace

void PassMap::DrawDebugCells(Graphics* graphics, float offsetX, float offsetY)
{
    if (!camera.IsValid()) return;
    // The view values are stored before the picture is tested, so they follow the camera even when
    // no cell can be drawn.
    viewPos = camera->GetPosition();
    viewZoom = camera->GetZoom();
    if (!debugCellImage) return;
    const TRect<int> visible = camera->GetVisibleCells();
    // The visible range is cut to the grid, so the GetCell below finds a cell for every pair it is
    // given.
    const int32_t firstCol = std::max(visible.x, 0);
    const int32_t firstRow = std::max(visible.y, 0);
    const int32_t endCol = std::min(visible.x + visible.width, columns);
    const int32_t endRow = std::min(visible.y + visible.height, rows);
    const float halfWidth = static_cast<float>(debugCellImage->GetWidth()) / 2.0f;
    const float halfHeight = static_cast<float>(debugCellImage->GetHeight()) / 2.0f;
    graphics->PushState();
    graphics->SetColorizeImages(true);
    for (int32_t row = firstRow; row < endRow; ++row) {
        for (int32_t col = firstCol; col < endCol; ++col) {
            const MapCell& cell = *GetCell(row, col);
            const uint32_t tint = cell.fog == 0 ? DebugTint(cell) : 0;
            if (tint == 0) continue;
            graphics->SetColor(Color::FromPacked(tint));
            graphics->DrawImageF(debugCellImage, cell.x + offsetX - halfWidth, cell.y + offsetY - halfHeight);
        }
    }
    graphics->PopState();
}

void PassMap::DeleteCells()
{
    // The map is the sole owner of its cells. The helpers may still hold pointers to them, so a
    // call to this must be followed by their Setup, as ShapeGrid and Clear do.
    for (MapCell* cell : cells) delete cell;
    cells.clear();
    rows = 0;
    columns = 0;
    count = 0;
}

void PassMap::Clear()
{
    settings.Clear();
    DeleteCells();
    passHelper.Setup(0, 0, this, &cells);
    treesHelper.Setup(0, 0, this, &cells);
    if (camera.IsValid()) camera->Reset();
    savedFlag = false;
    pathItem = yasper::ptr<CoreItem>();
    pathExtraItem = yasper::ptr<CoreItem>();
    // The end cell of the last search has just been deleted with the grid.
    pathEnd = nullptr;
    passType = 0;
}

// ---- walking and search ----

int32_t PassMap::GetGeneralMode() const
{
    // Gives 1 for a general on a boat, 2 for one on land cut off from the territory but in his own
    // region, and 0 otherwise.
    if (!general.IsValid()) return 0;
    if (general->onBoat) return 1;
    if (!IsValidCell(general->row, general->col)) return 0;
    const MapCell* cell = GetCell(general->row, general->col);
    return !cell->accessible && cell->generalAccessible ? 2 : 0;
}

PassMap::StepRules PassMap::GetStepRules() const
{
    StepRules rules;
    const int32_t mode = GetGeneralMode();
    // With pass type 0 a walker ignores fog; any other type stops at it.
    rules.fogBlocks = passType != 0;
    rules.boat = mode == 1;
    // Water opens for pass type 2 alone, and then only while the general is on his boat.
    rules.waterFromWater = passType == 2 && mode == 1;
    rules.extraOwner = pathExtraItem.IsValid() ? pathExtraItem.get() : nullptr;
    // The target's busy cells open only when the path is to end on a busy cell, so a walker can
    // enter the building it heads for but does not cut through it on the way elsewhere.
    const bool targetOpen = pathItem.IsValid() && pathEnd && pathEnd->type == CELL_BUSY;
    rules.targetOwner = targetOpen ? pathItem.get() : nullptr;
    return rules;
}

bool PassMap::IsBlocked(const MapCell* cell, const MapCell* previous) const
{
    // Judges a single cell by the present step rules. AdjacentCost tests the same rules inline for
    // speed, so a rule changed here has to be changed there as well.
    if (!cell) return true;
    const StepRules rules = GetStepRules();
    if (rules.fogBlocks && cell->fog > 0) return true;
    const int32_t type = cell->type;
    if (type == CELL_NONE) return true;
    // Water can be entered just from water. A null previous cell, as IsCellFree passes, counts as
    // coming from water.
    if (type == CELL_WATER) return !(rules.waterFromWater && (!previous || previous->type == CELL_WATER));
    if (type != CELL_BUSY) return false;
    const CoreItem* owner = cell->owner.get();
    if (rules.extraOwner && owner == rules.extraOwner) return false;
    if (rules.targetOwner && owner == rules.targetOwner) return false;
    return true;
}

bool PassMap::CanStep(const MapCell* cell, int32_t link, const MapCell* neighbour) const
{
    if (!neighbour) return false;
    // Even links are the corner ones, and the mask wraps round the eight links: link 0 is flanked
    // by 7 and 1. Water beside the step does not block it, while a missing neighbour does.
    if (!(link & 1)) {
        // A corner step squeezes between the two edge neighbours beside it: both must be open ground.
        for (const MapCell* flank : {cell->neighbours[(link + 7) & 7], cell->neighbours[(link + 1) & 7]})
            if (!flank || flank->type == CELL_NONE || flank->type == CELL_BUSY) return false;
    }
    return !IsBlocked(neighbour, cell);
}

void PassMap::PrintStateInfo(void*)
{
    // The search never asks for it; the map shows its cells in its own debug drawing (DrawDebugCells).
}

void PassMap::AdjacentCost(void* state, std::vector<micropather::StateCost>* adjacent)
{
    const MapCell* cell = static_cast<const MapCell*>(state);
    // Working out the rules involves the general's state and cell, so during a search the copy
    // made by FindPath is used instead of a new one for each cell.
    const StepRules rules = mSearching ? mSearchRules : GetStepRules();
    const bool fromWater = cell->type == CELL_WATER;
    const bool boatOnWater = rules.boat && fromWater;
    // This cell is the previous one of every step here, so water is open to its neighbours only
    // when it is water itself.
    const bool waterOpen = rules.waterFromWater && fromWater;
    MapCell* const* links = cell->neighbours;
    // The neighbours' types, all read before any is tested so that their loads overlap; a missing
    // neighbour reads as CELL_NONE, which blocks a step and a corner step beside it alike.
    int32_t types[kLinkCount];
    for (int32_t i = 0; i < kLinkCount; ++i) types[i] = links[i] ? links[i]->type : CELL_NONE;
    // A corner step (even link) squeezes between the edge neighbours beside it, which must be neither
    // none nor busy: one bit per edge link, tested once for both corner steps it flanks.
    uint32_t flanks = 0;
    for (int32_t i = 1; i < kLinkCount; i += 2)
        flanks |= static_cast<uint32_t>(types[i] != CELL_NONE && types[i] != CELL_BUSY) << i;

    // Every link gets its slot; they are gathered here and appended in one go.
    micropather::StateCost out[kLinkCount];
    for (int32_t i = 0; i < kLinkCount; ++i) {
        // A blocked link keeps this impassable entry, so every cell yields exactly eight entries
        // in link order.
        out[i] = {nullptr, micropather::kImpassable};
        // For link 0 the mask holds bits 7 and 1, for link 6 bits 5 and 7. Edge links get an empty
        // mask and pass the test below.
        const uint32_t beside = (i & 1) ? 0u : (1u << ((i + 7) & 7)) | (1u << (i + 1));
        const int32_t type = types[i];
        if ((flanks & beside) != beside || type == CELL_NONE) continue;
        MapCell* neighbour = links[i];
        // IsBlocked's rules, with this cell as the previous one.
        if (rules.fogBlocks && neighbour->fog > 0) continue;
        if (type == CELL_WATER && !waterOpen) continue;
        if (type == CELL_BUSY) {
            const CoreItem* owner = neighbour->owner.get();
            const bool open =
                (rules.extraOwner && owner == rules.extraOwner) || (rules.targetOwner && owner == rules.targetOwner);
            if (!open) continue;
        }
        const float factor = (i & 1) ? 1.0f : kCornerStepFactor;
        // A boat step from water to water costs 1 where any other step costs 64, so a path keeps
        // to the water as long as it can.
        const float unit = boatOnWater && type == CELL_WATER ? 1.0f : kUnitStepCost;
        // The cost is that of the cell being entered. With a cell cost of 1, an edge step on land
        // costs 64 and a corner step 1.41 * 64 = 90.24.
        out[i] = {neighbour, factor * neighbour->cost * unit, IndexOf(neighbour)};
    }
    adjacent->insert(adjacent->end(), out, out + kLinkCount);
}

float PassMap::LeastCostEstimate(void* stateStart, void* stateEnd)
{
    const MapCell* a = static_cast<const MapCell*>(stateStart);
    const MapCell* b = static_cast<const MapCell*>(stateEnd);
    // Gives the straight distance in cell widths: two cells one column apart give 22 / 22 = 1, and
    // so do two cells two rows apart. The land factor of 64 is left out, so for cells of cost 1
    // the estimate stays below the real cost even on water, where an edge step costs 1 against
    // about 0.71.
    const float dx = a->x - b->x;
    const float dy = (a->y - b->y) * kRowScale;
    return ApproxSqrt(dx * dx + dy * dy) * kInverseCellWidth;
}

bool PassMap::FindPath(MapCell* start, MapCell* end, int32_t newPassType, const yasper::ptr<CoreItem>& item,
                       const yasper::ptr<MapPath>& path, const yasper::ptr<CoreItem>& extraItem)
{
    // The solver hands its callbacks nothing but cells, so the search's terms are kept in members.
    // They stay set after the search, and a later IsCellFree or IsBlocked still judges by them.
    passType = newPassType;
    path->Clear();
    path->target = item;
    pathItem = item;
    pathEnd = end;
    pathExtraItem = extraItem;
    // The walking rules stay the same through the search: AdjacentCost takes them from here.
    struct Searching {
        // The destructor drops the flag however the function is left, so no later call works with
        // outdated rules.
        explicit Searching(PassMap* owner) : map(owner) { map->mSearching = true; }
        ~Searching() { map->mSearching = false; }
        PassMap* map;
    } searching(this);
    // Has to follow the assignments above, since GetStepRules reads the pass type, both items and
    // the end cell.
    mSearchRules = GetStepRules();
    const int result = pather->Solve(start, end, &path->nodes, &path->totalCost);
    // A start that is already the end counts as success.
    return result == micropather::MicroPather::SOLVED || result == micropather::MicroPather::START_END_SAME;
}

bool PassMap::IsCellFree(int32_t row, int32_t col) const
{
    // No previous cell is given, and the rules are those left by the last FindPath, including its
    // pass type and open items.
    return IsValidCell(row, col) && !IsBlocked(GetCell(row, col), nullptr);
}

bool PassMap::IsCellPassable(bool withGeneralAccess, int32_t row, int32_t col, const yasper::ptr<CoreItem>& item) const
{
    if (!IsValidCell(row, col)) return false;
    // Without an item, being on the grid is enough. An item of kind 1 needs clear territory; any
    // other may also stand on its own cells, even in fog, or in the general's region when the
    // caller allows it.
    if (!item.IsValid()) return true;
    const MapCell* cell = GetCell(row, col);
    if (item->itemKind == 1) return cell->accessible && cell->fog == 0;
    if (cell->owner == item) return true;
    if (cell->fog != 0) return false;
    return cell->accessible || (withGeneralAccess && cell->generalAccessible);
}

bool PassMap::IsTeleportCellPassable(int32_t row, int32_t col, const yasper::ptr<CoreItem>& item) const
{
    if (!item.IsValid() || !IsValidCell(row, col)) return false;
    const MapCell* cell = GetCell(row, col);
    // A teleport asks nothing about the territory: any clear cell will do, and so will one the
    // item itself holds, fogged or not.
    return cell->owner == item || cell->fog == 0;
}

void PassMap::ClearGeneralAccess()
{
    for (MapCell* cell : cells) {
        cell->generalAccessible = false;
        if (cell->owner.IsValid()) cell->owner->SetGeneralAccessible(false);
    }
    // The wave tags are wiped too, so this must not run in the middle of a wave.
    // CheckGeneralAccess calls it and returns at once.
    for (MapCell* cell : cells) cell->waveDistance = 0;
}

// ---- settings ----

std::string PassMap::GetSetting(const std::string& key) const
{
    std::string value;
    settings.TryGet(key, &value);
    return value;
}

bool PassMap::HasSetting(const std::string& key) const
{
    std::string value;
    return settings.TryGet(key, &value);
}

int32_t PassMap::GetSettingInt(const std::string& key) const
{
    int32_t value = 0;
    // Text that is not a number reads as 0 and looks like a stored 0; HasSetting tells whether the
    // key exists at all.
    if (!ParseDecimal(GetSetting(key), value)) return 0;
    return value;
}

// ---- fog and water ----

void PassMap::ForEachCircleCell(int32_t row0, int32_t col0, int32_t radius,
                                const std::function<void(MapCell*)>& visit) const
{
    // Rasters a circle with an integer error term: x counts rows from the centre and falls from
    // radius to 0, while y grows in half columns. Each pass visits the span at that width in the
    // rows above and below. A radius of 0 visits nothing.
    int32_t x = radius;
    int32_t y = 0;
    int32_t err = 2 - 2 * radius;
    while (x >= 0) {
        // Seen from an odd row, rows at an odd distance are even ones, which lie half a cell to
        // the left; shifting the span by one column keeps it centred.
        const int32_t p = row0 & x & 1;
        for (int32_t i = -y; i < y; ++i) {
            // The halving gives the same column for neighbouring values of i, and x = 0 names the
            // same row twice, so a cell can be visited more than once. With radius 1 the centre
            // alone is visited, four times. A visitor has to allow for that.
            const int32_t c = col0 + p + i / 2;
            for (const int32_t r : {row0 + x, row0 - x})
                if (IsValidCell(r, c)) visit(GetCell(r, c));
        }
        if (err < 0 && 2 * (err + x) - 1 <= 0) {
            y += 1;
            err += 2 * y + 1;
        } else if (err > 0 && 2 * (err - y) - 1 > 0) {
            x -= 1;
            err += 1 - 2 * x;
        } else {
            y += 1;
            err += 2 * (y - x);
            x -= 1;
        }
    }
}

void PassMap::PostEvent(const char* name)
{
    yasper::ptr<EventsManager>& events = EventsManager::Instance();
    if (!events.IsValid()) return;
    const AvHashDict<std::string, std::string> none;
    events->AddEvent(name, "", "", &none);
}

void PassMap::AddFogCircle(bool flag, const yasper::ptr<CoreItem>& item)
{
    const yasper::ptr<NVariant> variant = item->GetVariant();
    const int32_t radius = variant->GetAttrInt("fog_r");
    // A variant without a positive radius changes nothing and posts no event.
    if (radius <= 0) return;
    const NCell offset = variant->GetAttrCell("fog_cell");
    const int32_t row0 = item->row + offset.row;
    const int32_t col0 = item->col + offset.col;
    // The box of the cells this circle clears: only their shades and their neighbours' can change.
    int32_t rowFrom = rows;
    // The box starts inside out, so rowTo stays -1 when no cell was fogged and the shades can be
    // left alone.
    int32_t rowTo = -1;
    int32_t colFrom = columns;
    int32_t colTo = -1;
    ForEachCircleCell(row0, col0, radius, [&](MapCell* cell) {
        if (cell->fog <= 0) return;
        cell->fog = 0;
        rowFrom = std::min(rowFrom, cell->row);
        rowTo = std::max(rowTo, cell->row);
        colFrom = std::min(colFrom, cell->col);
        colTo = std::max(colTo, cell->col);
    });
    // Until all shades have been worked out once, as after loading or a new grid, updating a box
    // would leave the rest outdated.
    if (!fogShadesCurrent) {
        UpdateFogShades();
    } else if (rowTo >= 0) {
        // A cell links to cells up to two rows and one column away.
        UpdateFogShadesIn(rowFrom - 2, rowTo + 2, colFrom - 1, colTo + 1);
    }
    // The cleared cells are cut into the fog layer at once, so the land shows on the next frame.
    RedrawFog();
    if (board) {
        const yasper::ptr<MapCluster> cluster = board->GetCluster(locationIndex);
        if (cluster.IsValid()) {
            for (const yasper::ptr<CoreItem>& other : cluster->mapItems) {
                // Items and units are refreshed only after the cells are clear, as their state may
                // follow from the fog under them. Those already removed are passed over.
                if (!other.IsValid() || other->removed) continue;
                other->UpdateRevealed();
                other->UpdateFogState();
            }
            for (const yasper::ptr<Unit>& unit : cluster->units) {
                if (!unit.IsValid() || unit->removed) continue;
                unit->UpdateRevealed();
                unit->UpdateFogState();
            }
        }
    }
    // Needs the fog cleared, because the flood does not enter fogged cells. The flag decides
    // whether the item is handed over, and with it whether the centre's region joins without
    // touching the territory.
    passHelper.OpenCircle(row0, col0, radius, flag ? item : yasper::ptr<CoreItem>());
    PostEvent("territory_expanded");
}

void PassMap::AddWaterCircle(int32_t delta, const yasper::ptr<CoreItem>& item)
{
    const yasper::ptr<NVariant> variant = item->GetVariant();
    const int32_t radius = variant->GetAttrInt("action_r");
    if (radius < 1) return;
    const NCell offset = variant->GetAttrCell("action_cell");
    // The change is added at every visit, so a cell can take it several times: with radius 1 and a
    // delta of 1 the centre rises by 4. Taking the circle away with the same radius, position and
    // the opposite delta visits the same cells as often. HasWaterFor asks only whether the amount
    // is above 0.
    ForEachCircleCell(item->row + offset.row, item->col + offset.col, radius, [delta](MapCell* cell) {
        cell->water += delta;
        if (cell->water < 0) cell->water = 0;
    });
    // Growth posts both events, a loss of water just the second.
    if (delta >= 1) PostEvent("water_expanded");
    PostEvent("water_changed");
}

void PassMap::UpdateFogShades()
{
    UpdateFogShadesIn(0, rows - 1, 0, columns - 1);
    fogShadesCurrent = true;
}

void PassMap::UpdateFogShadesIn(int32_t rowFrom, int32_t rowTo, int32_t colFrom, int32_t colTo)
{
    // Callers may pass a box that reaches past the grid, as AddFogCircle does with its margin; it
    // is cut to the grid here.
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, rows - 1);
    colFrom = std::max(colFrom, 0);
    colTo = std::min(colTo, columns - 1);
    for (int32_t row = rowFrom; row <= rowTo; ++row)
        for (int32_t col = colFrom; col <= colTo; ++col) {
            MapCell* cell = cells[static_cast<size_t>(row * columns + col)];
            float sum = 0.0f;
            int32_t neighbours = 0;
            for (const MapCell* neighbour : cell->neighbours) {
                if (!neighbour) continue;
                sum += static_cast<float>(neighbour->fog) / 255.0f;
                ++neighbours;
            }
            // A cell without neighbours (a grid one row or column wide) shades by its own fog.
            const int32_t s =
                neighbours > 0 ? static_cast<int32_t>(sum * 255.0f / static_cast<float>(neighbours)) : cell->fog;
            // Light shades vanish and middling ones are lifted to 60. With one neighbour of eight
            // fully fogged, 255 / 8 gives 31 and the shade is 0; a cell in the first column with
            // five neighbours gets 51 and so 60; two of eight give 63, which is kept.
            cell->fogShade = s < 40 ? 0 : (s <= 59 ? 60 : s);
        }
}

void PassMap::LoadFogImages()
{
    backgroundWidth = 0;
    backgroundHeight = 0;
    if (HasSetting("bgimage_id")) {
        if (SexyImage* background = LookUpImage(GetSetting("bgimage_id"))) {
            backgroundWidth = background->GetWidth();
            backgroundHeight = background->GetHeight();
        }
    }
    if (camera.IsValid())
        camera->SetWorldSize(static_cast<float>(backgroundWidth), static_cast<float>(backgroundHeight));
    globalFogImage = LookUpImage("IMG_I_GLOBAL_FOG");
    unfogImage = LookUpImage("IMG_I_UNFOG");
    // A location that names its own fog picture replaces the general one even when that picture is
    // not loaded; the fog then has no picture and no layer is made.
    if (HasSetting("fog_image_id")) globalFogImage = LookUpImage(GetSetting("fog_image_id"));
    SetupSunRays(GetSetting("sun_rays_name"));
    fogWidth = globalFogImage ? globalFogImage->GetWidth() : 0;
    fogHeight = globalFogImage ? globalFogImage->GetHeight() : 0;
    // Without a background the fog keeps the scale 1 rather than dividing by zero.
    fogScaleX = backgroundWidth > 0 ? static_cast<float>(fogWidth) / static_cast<float>(backgroundWidth) : 1.0f;
    // Turns background pixels into fog picture pixels: a fog picture 500 high over a background
    // 2000 high gives 0.25.
    fogScaleY = backgroundHeight > 0 ? static_cast<float>(fogHeight) / static_cast<float>(backgroundHeight) : 1.0f;
    fogTransform.Reset();
    fogTransform.Scale(fogScaleX, fogScaleY);
    ReleaseTarget(&fogLayer, &fogGraphics);
    if (!globalFogImage) return;
    fogLayer = NewTargetImage(fogWidth, fogHeight);
    // The layer image is made in any case, but it is started here only when the surfaces are
    // ready, which they are not while a saved map is being read.
    if (surfacesReady) StartFogLayer();
}

// ---- footprints ----

void PassMap::AddItem(const yasper::ptr<CoreItem>& item, bool reopen)
{
    // Items of kind 0 do not push units off their ground; all others do.
    PlaceItemTiles(item, reopen, item->itemKind != 0, true);
}

void PassMap::PlaceItemTiles(const yasper::ptr<CoreItem>& item, bool reopen, bool evict, bool apply)
{
    const ItemTiles& footprint = item->GetTiles();
    // The order matters: the cells must carry their new type and owner before the regions are
    // flooded, and both must be settled before units look for a free cell to escape to.
    if (apply) ApplyItemTiles(footprint, item->row, item->col, item);
    if (reopen) passHelper.ReopenTiles(footprint, item->row, item->col);
    if (evict) EvictUnits(footprint, item->row, item->col, item);
}

void PassMap::RemoveItem(const yasper::ptr<CoreItem>& item)
{
    const ItemTiles& footprint = item->GetTiles();
    if (footprint.rect.width == 0 || footprint.rect.height == 0) return;
    // The ground has to be given back first; flooding while the cells are still busy would find
    // them closed.
    ClearItemCells(footprint, item->row, item->col);
    passHelper.ReopenTiles(footprint, item->row, item->col);
}

void PassMap::ApplyItemTiles(const ItemTiles& footprint, int32_t row, int32_t col, const yasper::ptr<CoreItem>& item)
{
    ++footprintChanges;
    bool anyTile = false;
    bool anyAccessible = false;
    bool anyGeneral = false;
    ItemTilesIterator it(this, &footprint, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    while (it.Next(&code, &cell)) {
        anyTile = true;
        // A busy cell stays busy when a lighter code is laid over it, yet its cost and owner
        // become those of the new item.
        if (cell->type != CELL_BUSY) cell->type = code;
        cell->baseCost = MapCell::CostFactor(code);
        cell->cost = code == 3 ? cell->baseCost * 10.0f : cell->baseCost;
        cell->owner = item;
        if (item->itemKind == 1 && board) board->RemoveItem(item->locationIndex, NCell(cell->row, cell->col));
        anyAccessible = anyAccessible || cell->accessible;
        anyGeneral = anyGeneral || cell->generalAccessible;
    }
    bool access = false;
    bool general = false;
    if (anyTile) {
        // One covered cell in the territory makes the whole item accessible. The general's region
        // counts only when no covered cell is in the territory.
        access = anyAccessible;
        general = !anyAccessible && anyGeneral;
    } else if (IsValidCell(item->row, item->col)) {
        const MapCell* own = GetCell(item->row, item->col);
        // An item that covers no cell goes by the one it stands on. Kind 1 takes over that cell's
        // access, and on a cell of no type gets none; any other kind counts as accessible unless
        // the cell lies only in the general's region.
        if (item->itemKind == 1) {
            if (own->type != CELL_NONE) {
                access = own->accessible;
                general = !own->accessible && own->generalAccessible;
            }
        } else if (own->type != CELL_NONE && own->generalAccessible && !own->accessible) {
            general = true;
        } else {
            access = true;
        }
    }
    item->SetAccessible(access);
    item->SetGeneralAccessible(general);
}

void PassMap::ClearItemCells(const ItemTiles& footprint, int32_t row, int32_t col)
{
    ++footprintChanges;
    ItemTilesIterator it(this, &footprint, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    while (it.Next(&code, &cell)) {
        // The ground goes back to the type SetCellType gave it, whatever the item had laid over
        // it.
        cell->type = cell->baseType;
        cell->owner = yasper::ptr<CoreItem>();
    }
}

bool PassMap::TilesFit(const ItemTiles& footprint, int32_t row, int32_t col, bool ignoreFog) const
{
    return TilesRefusal(footprint, row, col, ignoreFog) == PlaceRefusal::kFree;
}

PassMap::PlaceRefusal PassMap::TilesRefusal(const ItemTiles& footprint, int32_t row, int32_t col, bool ignoreFog) const
{
    ItemTilesIterator it(this, &footprint, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    PlaceRefusal ground = PlaceRefusal::kFree;
    while (it.Next(&code, &cell)) {
        // The fog hides what stands under it: the player is told of the fog, not of the ground.
        if (!ignoreFog && cell->fog > 0) return PlaceRefusal::kFog;
        const bool freeGround = cell->type == CELL_FREE_EARTH || cell->type == CELL_FREE_SLOW;
        if (freeGround || (code == CELL_FREE_BUILDING_ROAD && cell->type == CELL_FREE_BUILDING_ROAD)) continue;
        // The first ground reason found is kept, but the scan goes on, because fog on a later cell
        // overrides it: water on the first cell and fog on the third give kFog.
        if (ground != PlaceRefusal::kFree) continue;
        // The order of these tests decides the answer: an owned tree or field is named as such
        // before the general test for an owner, which would otherwise report it as occupied.
        if (cell->type == CELL_WATER) ground = PlaceRefusal::kOnWater;
        // A tree or a field holds its ground as a building does, and the player is told which it is: a tree
        // beside the building's picture is easily taken for one behind it.
        else if (cell->owner.IsValid() && cell->owner->subtype == "tree")
            ground = PlaceRefusal::kOnTree;
        else if (cell->owner.IsValid() && cell->owner->subtype == "field")
            ground = PlaceRefusal::kOnField;
        else if (cell->owner.IsValid() || cell->type == CELL_BUSY || cell->type == CELL_FREE_BUILDING_ROAD)
            ground = PlaceRefusal::kOccupied;
        // A road is drawn as bare earth: told apart from the stones, or the player sees earth refused as rough.
        else if (cell->type == CELL_FREE_ROAD || cell->type == CELL_FREE_ROAD_STONES)
            ground = PlaceRefusal::kOnRoad;
        else
            ground = PlaceRefusal::kRoughGround;
    }
    return ground;
}

bool PassMap::CanPlaceItem(const yasper::ptr<CoreItem>& item) const
{
    return TilesFit(item->GetTiles(), item->row, item->col, false);
}

yasper::ptr<NVariant> PassMap::FindVariant(const AvString& variantName, const ItemTemplate& itemTemplate)
{
    return variantName.empty() ? itemTemplate.GetDefaultVariant() : itemTemplate.GetVariantByName(variantName);
}

bool PassMap::IsPlaceFreeFor(const AvString& variantName, bool bridgeMode, bool ignoreFog, int32_t row, int32_t col,
                             const yasper::ptr<ItemTemplate>& itemTemplate) const
{
    return WhyPlaceRefused(variantName, bridgeMode, ignoreFog, row, col, itemTemplate) == PlaceRefusal::kFree;
}

PassMap::PlaceRefusal PassMap::WhyPlaceRefused(const AvString& variantName, bool bridgeMode, bool ignoreFog,
                                               int32_t row, int32_t col,
                                               const yasper::ptr<ItemTemplate>& itemTemplate) const
{
    if (!itemTemplate.IsValid()) return PlaceRefusal::kNoTemplate;
    const yasper::ptr<NVariant> variant = FindVariant(variantName, *itemTemplate);
    if (!variant.IsValid()) return PlaceRefusal::kNoTemplate;
    // In bridge mode neither footprint, fog nor water is tested; what counts is the place marker
    // standing on the cell.
    if (bridgeMode) {
        const AvString key = itemTemplate->subtype == "bridge" ? AvString("bridge") : itemTemplate->name;
        return IsBridgePlaceFree(key, row, col) ? PlaceRefusal::kFree : PlaceRefusal::kNotItsPlace;
    }
    const ItemTiles empty;
    const ItemTiles& footprint = variant->tiles.IsValid() ? *variant->tiles : empty;
    const PlaceRefusal tiles = TilesRefusal(footprint, row, col, ignoreFog);
    // The reasons are ranked: fog first, then missing water, and the ground last, so a spot that
    // is both dry and rough is reported as lacking water.
    if (tiles == PlaceRefusal::kFog) return tiles;
    if (variant->GetAttrBool("need_water") && !HasWaterFor(footprint, row, col)) return PlaceRefusal::kNoWater;
    return tiles;
}

void PassMap::ReservePlaceFor(const AvString& variantName, int32_t row, int32_t col,
                              const yasper::ptr<ItemTemplate>& itemTemplate)
{
    if (!itemTemplate.IsValid()) return;
    const yasper::ptr<NVariant> variant = FindVariant(variantName, *itemTemplate);
    if (!variant.IsValid() || !variant->tiles.IsValid()) return;
    ItemTilesIterator it(this, variant->tiles.get(), row, col);
    int code = 0;
    MapCell* cell = nullptr;
    // Only cells the building would make busy are marked. Type and owner stay as they are, so
    // walking and placing are not affected by the mark.
    while (it.Next(&code, &cell))
        if (code == CELL_BUSY) cell->subtype = 2;
}

bool PassMap::IsBridgePlaceFree(const AvString& key, int32_t row, int32_t col) const
{
    if (!IsValidCell(row, col)) return false;
    const MapCell* cell = GetCell(row, col);
    if (!cell->owner.IsValid()) return false;
    const CoreItem* owner = cell->owner.GetRawPointer();
    // The key "bridge" accepts any owner whose kindFlags is 1; for other keys the owner's name
    // must be the key itself.
    const bool bridge = owner->kindFlags == 1 && key == "bridge";
    if (!bridge && owner->name != key) return false;
    // Compares the first nine characters alone, so a name such as "map_place_2" passes as well.
    return owner->GetVariant()->name.compare(0, 9, "map_place") == 0;
}

bool PassMap::HasWaterFor(const ItemTiles& footprint, int32_t row, int32_t col) const
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    // A positive level value stands in for water on the whole map; otherwise a single watered cell
    // under the footprint is enough.
    if (progress && progress->GetLevelValue(AvString("FREE_WATER")) > 0) return true;
    ItemTilesIterator it(this, &footprint, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    while (it.Next(&code, &cell))
        if (cell->water > 0) return true;
    return false;
}

bool PassMap::IsOnItemBusyCells(const ItemTiles& footprint, int32_t row, int32_t col) const
{
    ItemTilesIterator it(this, &footprint, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    // The busy test reads the grid, not the footprint's own code, so the footprint has to be laid
    // before this is asked.
    while (it.Next(&code, &cell))
        if (cell->type == CELL_BUSY && cell->row == row && cell->col == col) return true;
    return false;
}

void PassMap::EvictUnits(const ItemTiles& footprint, int32_t row, int32_t col, const yasper::ptr<CoreItem>& item)
{
    if (!board) return;
    const yasper::ptr<MapCluster> cluster = board->GetCluster(item->locationIndex);
    if (!cluster.IsValid()) return;
    ItemTilesIterator it(this, &footprint, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    while (it.Next(&code, &cell)) {
        // Units may remain on cells the item leaves walkable, such as its road.
        if (cell->type != CELL_BUSY) continue;
        // A copy is walked, so the loop holds even if sending a unit off changes the cluster's own
        // list.
        const AvArray<yasper::ptr<Unit>> units = cluster->units;
        for (const yasper::ptr<Unit>& unit : units) {
            if (!unit.IsValid() || unit->removed) continue;
            if (unit->row != cell->row || unit->col != cell->col) continue;
            if (!IsEvictable(unit->subtype)) continue;
            const bool isGeneral = unit->subtype == "general";
            // A general on the move is left alone unless his path ends on a busy cell of this
            // footprint; one who is merely passing through will leave by himself.
            if (isGeneral && unit->moving) {
                const MapPath* current = unit->path.get();
                if (!current || current->nodes.empty()) continue;
                const MapCell* last = static_cast<const MapCell*>(current->nodes.back());
                if (!IsOnItemBusyCells(footprint, last->row, last->col)) continue;
            }
            yasper::ptr<MapPath> escape(new MapPath());
            passHelper.FindNearestFreePath(unit->row, unit->col, escape);
            // FindNearestFreePath leaves the path empty whenever it fails, so this test covers
            // every failure. The unit then stays put, and the general keeps his tasks.
            if (escape->nodes.empty()) continue;
            if (isGeneral) board->CancelWalkGeneralTasks();
            unit->RunByPath(escape);
        }
    }
}

bool PassMap::LinkCells(bool unlink, int32_t row1, int32_t col1, int32_t row2, int32_t col2)
{
    if (!IsValidCell(row1, col1) || !IsValidCell(row2, col2)) return false;
    MapCell* first = GetCell(row1, col1);
    MapCell* second = GetCell(row2, col2);
    // Both cells are always changed together. Unlinking clears the two without checking that they
    // were linked to each other, so the caller must name a true pair.
    first->link = unlink ? nullptr : second;
    second->link = unlink ? nullptr : first;
    return true;
}

MapCell* PassMap::GetStepAsideCell(int32_t minDistance, const yasper::ptr<CoreItem>& item, int32_t row, int32_t col)
{
    AvArray<MapCell*> list;
    passHelper.StepAsideCells(minDistance, &list, item, row, col);
    AvArray<MapCell*> usable;
    // Subtypes 3 and 1 are no places to step aside to; dropping them keeps the order, so the
    // farthest cells still come first.
    for (MapCell* cell : list)
        if (cell->subtype != 3 && cell->subtype != 1) usable.push_back(cell);
    const int32_t n = static_cast<int32_t>(usable.size());
    if (n == 0) return nullptr;
    // The pick is made among at most the five farthest cells. With three usable cells m is 2 and
    // any of them may be chosen, with two the farther is taken, and a single one gives null.
    const int32_t m = std::min(n - 1, 4);
    if (m >= 2) {
        IScriptHost* host = GetScriptHost();
        const int32_t pick = host ? host->RandomInt(0, m) : 0;
        // The clamp keeps the index in the list whatever number the script host returns; without a
        // host the farthest cell is taken.
        return usable[static_cast<size_t>(std::min(std::max(pick, 0), m))];
    }
    if (m == 1) return usable[0];
    return nullptr;
}

// ---- saving ----

void PassMap::Serialize(SerializeContainer* container)
{
    // A read map has no surfaces until its level starts; a saved one goes on drawing as it did. Its
    // shades are the file's, so its first fog circle shades every cell again.
    if (container->IsReading()) {
        surfacesReady = false;
        fogShadesCurrent = false;
    }
    // Reading and writing go through the same calls, so their order is the format of the save. The
    // board comes first, since the camera read next is made by it.
    SerializeRawPtr<ILevelBoard>(container, &board);
    if (container->IsReading()) EnsureCamera();
    if (!camera.IsValid()) ThrowSerializeError("Serialized map has no camera (no level board)");
    camera->SerializeWrapper(container);
    container->SerializeInt(&locationIndex);
    container->SerializeBool(&fogCleared);
    container->SerializeBool(&savedFlag);
    container->SerializeInt(&passType);
    container->SerializePointF(&viewPos);
    container->SerializeFloat(&viewZoom);
    SerializeCoreItemPtr(container, &pathItem);
    SerializeStaticPtr<MapCell>(container, &pathEnd);
    SerializeCoreItemPtr(container, &pathExtraItem);
    // The settings must be read before the grid is shaped, because ShapeGrid loads pictures whose
    // names come from them.
    SerializeDict(*container, settings);
    container->SerializeBool(&underlevel);
    messages.SerializeWrapper(container);
    signals.SerializeWrapper(container);
    SerializeSharedPtr<Unit>(container, &general);
    SerializeSharedPtr<Building>(container, &headquarters);
    // The sizes are read into locals, so the members change only in ShapeGrid, after it has
    // checked the limits.
    int32_t savedRows = rows;
    int32_t savedColumns = columns;
    int32_t savedCount = count;
    container->SerializeInt(&savedRows);
    container->SerializeInt(&savedColumns);
    container->SerializeInt(&savedCount);
    container->SerializeStdString(&sunRaysName);
    // The saved cells come next: the grid is sized for them, and none are made only to be replaced.
    if (container->IsReading() && !ShapeGrid(board, savedRows, savedColumns))
        ThrowSerializeError("Serialized map of %d x %d cells refused", savedRows, savedColumns);
    SerializeArrayOfStaticPtr<MapCell>(*container, cells);
    if (!container->IsReading()) return;
    // The map owns its cells, so each must appear once: a repeated id would be deleted twice. The cells
    // were made in the order they were read, so their addresses mostly ascend already.
    std::vector<MapCell*> distinct(cells.begin(), cells.end());
    if (!std::is_sorted(distinct.begin(), distinct.end(), std::less<MapCell*>()))
        std::sort(distinct.begin(), distinct.end(), std::less<MapCell*>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // The grid is accepted only if the number of cells fits the sides and the saved count, none is
    // null and none appears twice. The product is taken in 64 bits.
    const bool complete = static_cast<int64_t>(cells.size()) == static_cast<int64_t>(rows) * columns &&
                          savedCount == count && distinct.size() == cells.size() &&
                          std::find(cells.begin(), cells.end(), nullptr) == cells.end();
    if (!complete) {
        // Deletes through the list without repeats, so each cell is freed once. The array, the
        // sizes and the helpers are emptied before the throw; otherwise the destructor would
        // delete the same cells again.
        for (MapCell* cell : distinct) delete cell;
        pathEnd = nullptr;
        cells.clear();
        rows = 0;
        columns = 0;
        count = 0;
        passHelper.Setup(0, 0, this, &cells);
        treesHelper.Setup(0, 0, this, &cells);
        ThrowSerializeError("Serialized map holds %d cells for %d x %d", savedCount, savedRows, savedColumns);
    }
    // Links are not taken from the file: they are rebuilt from each cell's place in the array,
    // along with its row, column and position.
    LinkNeighbours();
}

}  // namespace Sexy
