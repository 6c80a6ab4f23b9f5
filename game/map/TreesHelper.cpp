/*
 * Floods outward from a centre cell, one distance ring at a time, and collects the items of the
 * wanted subtype that the flood touches. Both public queries store their parameters through
 * SearchAround, take their answer from mFound and then call ForgetSearch, so no item stays
 * referenced between queries. The visit tags live in the grid's cells, and Setup must have
 * supplied the map and cells before a query.
 */
#include "game/map/TreesHelper.h"

#include "game/items/CoreItem.h"
#include "game/map/MapCell.h"
#include "game/map/PassMap.h"

#include <algorithm>

namespace Sexy {

TreesHelper::TreesHelper() = default;
TreesHelper::~TreesHelper() = default;

void TreesHelper::Setup(int32_t newRows, int32_t newColumns, PassMap* newMap, AvArray<MapCell*>* newCells)
{
    SetGrid(newRows, newColumns, newMap, newCells);
    mFound.clear();
}

bool TreesHelper::WithinRadius(int32_t row, int32_t col) const
{
    // Column differences weigh double, so the area is an ellipse: with radius 4, a cell 4 rows
    // away passes (16 >= 16), as does one 2 columns away (4 * 4 = 16), but 3 columns give 36 and
    // fail.
    const int64_t dr = row - mCentreRow;
    const int64_t dc = col - mCentreCol;
    return static_cast<int64_t>(mRadius) * mRadius >= dr * dr + 4 * dc * dc;
}

bool TreesHelper::IsFound(const CoreItem* item) const
{
    for (const yasper::ptr<CoreItem>& found : mFound)
        if (found.get() == item) return true;
    return false;
}

bool TreesHelper::IsOpen(const MapCell* cell) const
{
    const CoreItem* owner = cell->owner.get();
    // The excluded item and removable items are tested before the cell type, so their cells are
    // open even when fogged.
    if (owner && owner == mExcludedItem.get()) return true;
    if (owner && owner->GetVariant()->GetAttrBool("is_removable")) return true;
    switch (cell->type) {
    case CELL_NONE:
    case CELL_WATER: return false;
    // A busy cell opens only once its owner is in mFound, which is why Visit collects the owner
    // before asking IsOpen.
    case CELL_BUSY: return owner && IsFound(owner);
    default: return mIgnoreFog || cell->fog == 0;
    }
}

void TreesHelper::Visit(MapCell* cell, int32_t d)
{
    // A tag of 0 means unvisited, a positive one the distance reached and -1 closed; as d is at
    // least 1, a closed cell is never tried again.
    if (cell->waveDistance != 0 && d >= cell->waveDistance) return;
    cell->waveDistance = d;
    // The centre counts as distance 1, so radius 3 reaches cells at most two steps away.
    if (d > mRadius || !WithinRadius(cell->row, cell->col)) return;
    const yasper::ptr<CoreItem>& owner = cell->owner;
    // The item's own row and col must be in the radius too, not just the cell through which it was
    // reached.
    if (owner.IsValid() && owner != mExcludedItem && owner->IsSubType(mSubtypeName) &&
        WithinRadius(owner->row, owner->col) && !IsFound(owner.get()))
        mFound.push_back(owner);
    if (IsOpen(cell))
        mWaveNext.push_back(cell);
    else
        cell->waveDistance = -1;
}

void TreesHelper::Search(int32_t row, int32_t col)
{
    // Tags left by an earlier search would make Visit turn cells away.
    ResetWaves();
    ResetTags();
    if (!mMap->IsValidCell(row, col)) return;
    Visit(mMap->GetCell(row, col), 1);
    while (!mWaveNext.empty()) {
        // After the swap, Visit appends to mWaveNext while the loop walks mWaveDone, so the array
        // being iterated does not grow.
        std::swap(mWaveNext, mWaveDone);
        mWaveNext.clear();
        for (MapCell* cell : mWaveDone) {
            if (mStopAtFirst && !mFound.empty()) {
                mWaveNext.clear();
                mWaveDone.clear();
                // The loop's array has just been cleared, so the iteration must not continue.
                return;
            }
            const int32_t d = cell->waveDistance;
            for (MapCell* neighbour : cell->neighbours)
                if (neighbour && (mMaxDistance < 0 || d + 1 < mMaxDistance)) Visit(neighbour, d + 1);
        }
    }
}

void TreesHelper::SearchAround(bool stopAtFirst, int32_t newRadius, const AvString& subtype, bool ignore,
                               const yasper::ptr<CoreItem>& excluded, int32_t row, int32_t col)
{
    mStopAtFirst = stopAtFirst;
    mRadius = newRadius;
    mSubtypeName = subtype;
    mIgnoreFog = ignore;
    mExcludedItem = excluded;
    mCentreRow = row;
    mCentreCol = col;
    mMaxDistance = -1;
    mFound.clear();
    Search(row, col);
}

void TreesHelper::ForgetSearch()
{
    mFound.clear();
    mExcludedItem = yasper::ptr<CoreItem>();
}

void TreesHelper::ItemsInRadius(int32_t newRadius, const AvString& subtype, bool ignore,
                                AvArray<yasper::ptr<CoreItem>>* out, const yasper::ptr<CoreItem>& excluded, int32_t row,
                                int32_t col)
{
    SearchAround(false, newRadius, subtype, ignore, excluded, row, col);
    out->AssignArray(mFound);
    ForgetSearch();
}

bool TreesHelper::AnyItemInRadius(int32_t newRadius, const AvString& subtype, bool ignore,
                                  const yasper::ptr<CoreItem>& excluded, int32_t row, int32_t col)
{
    SearchAround(true, newRadius, subtype, ignore, excluded, row, col);
    const bool any = !mFound.empty();
    ForgetSearch();
    return any;
}

}  // namespace Sexy
