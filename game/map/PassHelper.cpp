/*
 * Floods the grid outward from a start cell and turns the cells it reaches into territory flags, a
 * walking path, or a list of cells or items. Each search resets the shared state, runs waves that
 * swap mWaveNext with mWaveDone, then reads its answer from waveDistance or from a list filled on
 * the way. In those tags 0 means not reached, a positive value is the distance counted from 1 at
 * the start, and -1 marks a cell found closed. Queues, tags and limits are shared members, so one
 * search must finish before another begins.
 */
#include "game/map/PassHelper.h"

#include "engine/EngineLog.h"
#include "game/items/CoreItem.h"
#include "game/items/ItemTiles.h"
#include "game/items/Unit.h"
#include "game/map/ItemTilesIterator.h"
#include "game/map/MapCell.h"
#include "game/map/MapPath.h"
#include "game/map/PassMap.h"

#include <algorithm>

namespace Sexy {

namespace {

// Integer costs that keep the ratio of a corner step to an edge step near the square root of two:
// 141 / 100 = 1.41.
constexpr int32_t kCornerStep = 141;
constexpr int32_t kEdgeStep = 100;
// Stretches vertical pixel distances so that both axes compare: cells two rows apart lie 14 pixels
// apart, and 14 * 1.5714285 gives 22, the width of one column.
constexpr float kPathRowScale = 1.5714285f;

bool IsWalkableType(const MapCell* cell)
{
    return cell->type != CELL_NONE && cell->type != CELL_WATER && cell->type != CELL_BUSY;
}

}  // namespace

PassHelper::PassHelper() = default;
PassHelper::~PassHelper() = default;

void PassHelper::Setup(int32_t newRows, int32_t newColumns, PassMap* newMap, AvArray<MapCell*>* newCells)
{
    SetGrid(newRows, newColumns, newMap, newCells);
    // These lists hold raw pointers to cells. PassMap deletes its old cells before it calls Setup,
    // so whatever an earlier search left here would point to freed memory.
    mStepResults.clear();
    mFreeFound.clear();
    mRegionCells.clear();
    mBorderCells.clear();
    mFoundItems.clear();
    mMaxDistance = -1;
    mFogBlocks = true;
}

bool PassHelper::IsFogged(const MapCell* cell) const
{
    // BuildingsInRadius may switch mFogBlocks off and does not restore it, which is why the other
    // searches set it to true before their waves start.
    return mFogBlocks && cell->fog > 0;
}

// ---- territory ----

bool PassHelper::VisitRegion(MapCell* cell, int32_t d)
{
    // A closed cell keeps the tag 0, so it is tested again from every open cell beside it and can
    // stand in mBorderCells several times. MarkRegion then just sets the same flags on its owner
    // again.
    if (cell->waveDistance != 0) return false;
    const bool closed = IsFogged(cell) || cell->type == CELL_NONE || (cell->type == CELL_WATER && !mBoatMode) ||
                        (cell->type == CELL_BUSY && cell->owner != mRegionItem);
    if (closed) {
        // Closed cells are kept because items stand on them: MarkRegion passes the region's access
        // on to their owners.
        mBorderCells.push_back(cell);
        return false;
    }
    cell->waveDistance = d;
    mWaveNext.push_back(cell);
    mRegionCells.push_back(cell);
    return true;
}

void PassHelper::RunRegionWaves()
{
    while (!mWaveNext.empty()) {
        // After the swap mWaveDone is the wave being expanded and mWaveNext collects the following
        // one; the clear drops the cells of the wave before.
        std::swap(mWaveNext, mWaveDone);
        mWaveNext.clear();
        for (MapCell* cell : mWaveDone) {
            const int32_t d = cell->waveDistance;
            // Starting at NE and going on by two takes just the links across a cell's edges.
            // Corner links are left out, so a region cannot slip diagonally between two blocked
            // cells.
            for (int32_t link = kLinkNE; link < kLinkCount; link += 2) {
                MapCell* neighbour = cell->neighbours[link];
                if (!neighbour) continue;
                // Land that already belongs to a region is noted but not entered, so the flood
                // stays within unclaimed cells. The territory is tested first and wins over the
                // general's region.
                if (neighbour->accessible)
                    mTouchedAccessible = true;
                else if (neighbour->generalAccessible)
                    mTouchedGeneral = true;
                else if (neighbour->waveDistance == 0 && (mMaxDistance < 0 || d + 1 < mMaxDistance))
                    VisitRegion(neighbour, d + 1);
            }
        }
    }
}

void PassHelper::FloodRegion(MapCell* start)
{
    mRegionCells.clear();
    mBorderCells.clear();
    // The queues are reset here but the tags are not: callers reset the tags once and may flood
    // several times, and a later flood skips cells that an earlier one has tagged.
    ResetWaves();
    mFogBlocks = true;
    mMaxDistance = -1;
    VisitRegion(start, 1);
    RunRegionWaves();
}

void PassHelper::MarkRegion()
{
    // The two flags exclude each other: joining the territory takes a cell out of the general's
    // region. A region that touched neither keeps the flags it had.
    if (mTouchedAccessible) {
        for (MapCell* cell : mRegionCells) {
            cell->accessible = true;
            cell->generalAccessible = false;
        }
        for (MapCell* cell : mBorderCells) {
            if (!cell->owner.IsValid()) continue;
            cell->owner->SetAccessible(true);
            cell->owner->SetGeneralAccessible(false);
        }
    } else if (mTouchedGeneral) {
        for (MapCell* cell : mRegionCells) cell->generalAccessible = true;
        for (MapCell* cell : mBorderCells)
            if (cell->owner.IsValid()) cell->owner->SetGeneralAccessible(true);
    }
}

void PassHelper::OpenRegion(MapCell* start)
{
    mBoatMode = false;
    // Setting the flag before the flood is what lets the region of an item join the territory
    // without touching it.
    mTouchedAccessible = mRegionItem.IsValid();
    mTouchedGeneral = false;
    FloodRegion(start);
    MarkRegion();
}

void PassHelper::ReopenTiles(const ItemTiles& footprint, int32_t row, int32_t col)
{
    mRegionItem = yasper::ptr<CoreItem>();
    mRegionCells.clear();
    mBorderCells.clear();
    ResetTags();
    ItemTilesIterator it(mMap, &footprint, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    // Covered cells that are now busy are closed, so a flood from them ends at once. The floods
    // matter for cells left open, such as those a removed item has just freed.
    while (it.Next(&code, &cell))
        if (!cell->accessible && cell->waveDistance < 1) OpenRegion(cell);
}

void PassHelper::OpenCircle(int32_t row, int32_t col, int32_t radius, const yasper::ptr<CoreItem>& item)
{
    mRegionCells.clear();
    mBorderCells.clear();
    ResetTags();
    mRegionItem = item;
    if (item.IsValid()) {
        // With mRegionItem set, the item's own busy cells count as open, so the flood can start
        // underneath it. An invalid centre skips the flood, but the item still becomes accessible.
        if (mMap->IsValidCell(row, col)) OpenRegion(mMap->GetCell(row, col));
        item->SetAccessible(true);
        // The flood from the centre stops at the territory it meets: when the item already stands in
        // it, the ring its circle has just cleared would stay outside although it borders the territory.
        // The rest of the circle joins wherever it touches the territory, as a circle without an item's
        // does; land that only touches the circle across water stays outside.
        mRegionItem = yasper::ptr<CoreItem>();
    }
    mMap->ForEachCircleCell(row, col, radius, [this](MapCell* cell) {
        // The fog of the circle has to be cleared before this call, since fogged cells are skipped
        // here and close the flood.
        if (cell->fog == 0 && !cell->accessible && cell->waveDistance < 1) OpenRegion(cell);
    });
}

void PassHelper::CheckGeneralAccess(bool useGiven, int32_t row, int32_t col)
{
    ResetTags();
    if (!useGiven) {
        if (!mMap->general.IsValid()) {
            EngineLog("PassHelper::CheckGeneralAccess : ERROR : no general on this location");
            return;
        }
        row = mMap->general->row;
        col = mMap->general->col;
    }
    if (!mMap->IsValidCell(row, col)) return;
    MapCell* start = mMap->GetCell(row, col);
    // A general standing in the territory needs no region of his own, so the flags of the old one
    // are wiped over the whole map.
    if (start->accessible) {
        mMap->ClearGeneralAccess();
        return;
    }
    if (start->generalAccessible) return;
    mBoatMode = start->type == CELL_WATER;
    // The start is flagged before the flood on purpose: when a cell that has joined looks back at
    // it, mTouchedGeneral gets set, and that is what lets the whole region be marked below.
    start->generalAccessible = true;
    mTouchedGeneral = false;
    mTouchedAccessible = false;
    FloodRegion(start);
    if (mTouchedGeneral) {
        for (MapCell* cell : mRegionCells) cell->generalAccessible = true;
        for (MapCell* cell : mBorderCells)
            if (cell->owner.IsValid()) cell->owner->SetGeneralAccessible(true);
    }
    mBoatMode = false;
}

template <typename Visit>
void PassHelper::SpreadStepWave(MapCell* start, const Visit& visit)
{
    // The start gets distance 1, as 0 means unvisited. With all cells open, its edge neighbours
    // get 101 and its corner neighbours 142. A cell keeps the first tag it gets, so the waves go
    // by number of steps.
    visit(start, 1);
    while (!mWaveNext.empty()) {
        std::swap(mWaveNext, mWaveDone);
        mWaveNext.clear();
        for (MapCell* cell : mWaveDone) {
            const int32_t d = cell->waveDistance;
            for (int32_t k = 0; k < kLinkCount; ++k) {
                MapCell* neighbour = cell->neighbours[k];
                if (!neighbour || neighbour->waveDistance != 0) continue;
                const int32_t step = d + ((k & 1) ? kEdgeStep : kCornerStep);
                if (mMaxDistance < 0 || step < mMaxDistance) visit(neighbour, step);
            }
        }
    }
}

// ---- nearest free cell ----

bool PassHelper::FindNearestFreePath(int32_t row, int32_t col, const yasper::ptr<MapPath>& path)
{
    mFogBlocks = true;
    mMaxDistance = -1;
    ResetWaves();
    ResetTags();
    mFreeFound.clear();
    path->Clear();
    if (!mMap->IsValidCell(row, col)) return false;

    // Blocked and fogged cells are queued as well, because the search starts from a cell that is
    // itself blocked. A free cell is not queued; it lowers mMaxDistance, so later steps must come
    // out shorter than the best find.
    auto visit = [this](MapCell* cell, int32_t d) {
        if (cell->waveDistance != 0) return;
        const bool isFree = cell->accessible && cell->fog == 0 && IsWalkableType(cell);
        if (isFree) {
            if (mMaxDistance < 0 || d < mMaxDistance) {
                mMaxDistance = d;
                cell->waveDistance = d;
                mFreeFound.push_back(cell);
            } else {
                cell->waveDistance = -1;
            }
            return;
        }
        cell->waveDistance = d;
        mWaveNext.push_back(cell);
    };
    SpreadStepWave(mMap->GetCell(row, col), visit);
    if (mFreeFound.empty()) return false;
    // Finds come in falling order of distance, and the sort puts the last and nearest first. A
    // free north neighbour found at 142 can still be followed by a free north-east one at 101.
    std::stable_sort(mFreeFound.begin(), mFreeFound.end(),
                     [](const MapCell* a, const MapCell* b) { return a->waveDistance < b->waveDistance; });
    MapCell* f = mFreeFound[0];
    if (f->waveDistance <= 0) return false;

    AvArray<void*> reversed;
    reversed.push_back(f);
    // Walks back from the free cell to the start, going each time to the neighbour with the lowest
    // positive tag. Each tag must be below the last, so the loop ends. A start that is itself free
    // has no lower neighbour and gives false.
    for (;;) {
        int32_t best = f->waveDistance;
        MapCell* s = nullptr;
        auto consider = [&best, &s](MapCell* const* neighbours) {
            for (int32_t k = 0; k < kLinkCount; ++k) {
                MapCell* n = neighbours[k];
                if (n && n->waveDistance > 0 && n->waveDistance < best) {
                    best = n->waveDistance;
                    s = n;
                }
            }
        };
        consider(f->neighbours);
        // A cell of subtype 1 also looks at the neighbours of its linked partner, so the walk back
        // can continue from the other end of the link.
        if (f->subtype == 1 && f->link) consider(f->link->neighbours);
        if (!s) {
            EngineLog("FindNearestFreePath: nearest cell was not found!");
            path->Clear();
            return false;
        }
        reversed.push_back(s);
        if (s->waveDistance == 1) break;
        f = s;
    }
    // The walk ran from the free cell to the start; the path must run the other way, beginning
    // with the start cell.
    path->nodes.assign(reversed.rbegin(), reversed.rend());
    return true;
}

// ---- nearest of several cells ----

bool PassHelper::NearestOf(const AvArray<NCell>& candidates, int32_t* index, int32_t row, int32_t col,
                           const yasper::ptr<CoreItem>& item)
{
    // A single candidate is taken without a search, so true does not prove here that it can be
    // reached. An empty list runs through to index -1 and false.
    if (candidates.size() == 1) {
        *index = 0;
        return true;
    }
    *index = -1;
    mFogBlocks = true;
    mMaxDistance = -1;
    mNearestItem = item;
    ResetWaves();
    ResetTags();
    if (mMap->IsValidCell(row, col)) {
        auto visit = [this](MapCell* cell, int32_t d) {
            if (cell->waveDistance != 0) return;
            // Cells of the given item stay open whatever their type, fog or access, so the wave
            // can start on its footprint.
            const bool own = mNearestItem.IsValid() && cell->owner == mNearestItem;
            if (!own && (!IsWalkableType(cell) || IsFogged(cell) || !cell->accessible)) {
                cell->waveDistance = -1;
                return;
            }
            cell->waveDistance = d;
            mWaveNext.push_back(cell);
        };
        SpreadStepWave(mMap->GetCell(row, col), visit);
    }
    mNearestItem = yasper::ptr<CoreItem>();
    int32_t best = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const NCell& candidate = candidates[i];
        if (!mMap->IsValidCell(candidate.row, candidate.col)) continue;
        const int32_t distance = mMap->GetCell(candidate.row, candidate.col)->waveDistance;
        // Unreached (0) and closed (-1) cells drop out, and a tie goes to the earlier candidate:
        // distances 301, -1, 201, 201 give index 2.
        if (distance > 0 && (best < 0 || distance < best)) {
            best = distance;
            *index = static_cast<int32_t>(i);
        }
    }
    return best >= 0;
}

// ---- step aside ----

void PassHelper::StepAsideCells(int32_t newMinDistance, AvArray<MapCell*>* out, const yasper::ptr<CoreItem>& item,
                                int32_t row, int32_t col)
{
    mRadiusItem = item;
    mMinDistance = newMinDistance;
    mFogBlocks = true;
    mMaxDistance = -1;
    ResetWaves();
    mStepResults.clear();
    ResetTags();
    out->clear();
    if (!mMap->IsValidCell(row, col)) return;
    MapCell* start = mMap->GetCell(row, col);
    start->waveDistance = 1;
    // Tags count steps plus one here, whichever link is taken. With a distance of 3, tags 2 and 3
    // are queued and cells tagged 4, three steps away, become results and are not expanded. A
    // distance of 0 or less gives just the start cell.
    if (mMinDistance > 0)
        mWaveNext.push_back(start);
    else
        mStepResults.push_back(start);
    while (!mWaveNext.empty()) {
        std::swap(mWaveNext, mWaveDone);
        mWaveNext.clear();
        for (MapCell* cell : mWaveDone) {
            const int32_t d = cell->waveDistance;
            bool hasNeighbour = false;
            for (MapCell* neighbour : cell->neighbours) {
                if (!neighbour || !(mMaxDistance < 0 || d + 1 < mMaxDistance)) continue;
                hasNeighbour = true;
                if (neighbour->waveDistance != 0 && neighbour->waveDistance <= d + 1) continue;
                if (neighbour->accessible && IsWalkableType(neighbour) && !IsFogged(neighbour)) {
                    neighbour->waveDistance = d + 1;
                    if (d + 1 > mMinDistance)
                        mStepResults.push_back(neighbour);
                    else
                        mWaveNext.push_back(neighbour);
                } else {
                    neighbour->waveDistance = -1;
                }
            }
            // A cell without any neighbour, as on a grid of one cell, becomes a result itself.
            if (!hasNeighbour) mStepResults.push_back(cell);
        }
    }
    if (mStepResults.empty()) return;
    auto distance = [start](const MapCell* cell) {
        const float dx = cell->x - start->x;
        const float dy = (cell->y - start->y) * kPathRowScale;
        return dx * dx + dy * dy;
    };
    // Farthest first, by straight distance on the screen, which is why GetStepAsideCell picks from
    // the front. Squared distances are enough for comparing.
    std::stable_sort(mStepResults.begin(), mStepResults.end(),
                     [&distance](const MapCell* a, const MapCell* b) { return distance(a) > distance(b); });
    out->AssignArray(mStepResults);
}

// ---- buildings in a radius ----

void PassHelper::BuildingsInRadius(bool ignoreFog, int32_t radius, AvArray<yasper::ptr<CoreItem>>* out,
                                   const yasper::ptr<CoreItem>& item, int32_t row, int32_t col)
{
    mRadiusItem = item;
    mFogBlocks = !ignoreFog;
    mMinDistance = radius;
    mMaxDistance = -1;
    mBuildingsOnly = true;
    mCentreRow = row;
    mCentreCol = col;
    ResetTags();
    ResetWaves();
    mFoundItems.clear();
    out->clear();

    auto within = [this](int32_t r, int32_t c) {
        // Columns count double because one is as wide on the scaled screen as two rows. With
        // radius 4, an offset of 4 rows or 2 columns is inside, but 3 rows and 2 columns give 9 +
        // 16 = 25 > 16. The 64-bit type keeps the squares from overflowing.
        const int64_t dr = r - mCentreRow;
        const int64_t dc = 2 * static_cast<int64_t>(c - mCentreCol);
        return static_cast<int64_t>(mMinDistance) * mMinDistance >= dr * dr + dc * dc;
    };
    auto visit = [this, &within](MapCell* cell, int32_t d) {
        // A shorter way may tag a cell again, but -1 stays, since no distance is below it.
        if (cell->waveDistance != 0 && d >= cell->waveDistance) return;
        cell->waveDistance = d;
        if (!within(cell->row, cell->col)) return;
        const yasper::ptr<CoreItem>& owner = cell->owner;
        // Owners are tested before walkability, so a building on busy cells is found from the open
        // land beside it, though the wave stops there. Both the cell reached and the building's
        // own position must lie in the circle.
        if (owner.IsValid() && owner != mRadiusItem && owner->itemKind == 1 && owner->HasAccess() &&
            within(owner->row, owner->col) &&
            std::find(mFoundItems.begin(), mFoundItems.end(), owner) == mFoundItems.end())
            mFoundItems.push_back(owner);
        const bool own = mRadiusItem.IsValid() && owner == mRadiusItem;
        if (own || (cell->accessible && IsWalkableType(cell) && !IsFogged(cell)))
            mWaveNext.push_back(cell);
        else
            cell->waveDistance = -1;
    };
    if (mMap->IsValidCell(row, col)) {
        visit(mMap->GetCell(row, col), 1);
        while (!mWaveNext.empty()) {
            std::swap(mWaveNext, mWaveDone);
            mWaveNext.clear();
            for (MapCell* cell : mWaveDone) {
                const int32_t d = cell->waveDistance;
                for (MapCell* neighbour : cell->neighbours)
                    if (neighbour && (mMaxDistance < 0 || d + 1 < mMaxDistance)) visit(neighbour, d + 1);
            }
        }
    }
    for (const yasper::ptr<CoreItem>& building : mFoundItems)
        if (!building->GetVariant()->GetAttrBool("is_indians") &&
            !building->GetVariant()->GetAttrBool("is_deactivated"))
            out->push_back(building);
    mFoundItems.clear();
    mBuildingsOnly = false;
}

}  // namespace Sexy
