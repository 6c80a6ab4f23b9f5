#pragma once
// Breadth-first wave searches over a map's grid, using each cell's waveDistance as the visit tag (every
// search first resets the tags it relies on): the player's territory (accessible) and the general's
// region (generalAccessible), the path from a blocked cell to the nearest free one, the nearest of
// several cells, cells to step aside to, and the buildings within a radius.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/NCell.h"
#include "game/map/WaveSearch.h"
#include "platform/yasper.h"

#include <cstdint>

namespace Sexy {

class CoreItem;
class ItemTiles;
class MapCell;
class MapPath;
class PassMap;

class PassHelper : public WaveSearch {
public:
    PassHelper();
    virtual ~PassHelper();

    // Points the helper at a new grid and resets its scratch values.
    void Setup(int32_t newRows, int32_t newColumns, PassMap* newMap, AvArray<MapCell*>* newCells);

    // Territory flood from one cell: the region reached through open cells and edge links joins the
    // territory when it touches it, or the general's region when it touches only that.
    void OpenRegion(MapCell* start);
    // After an item was laid or removed: floods from every covered cell not yet in the territory.
    void ReopenTiles(const ItemTiles& footprint, int32_t row, int32_t col);
    // After fog was cleared around a centre. With an item, the region of the centre joins the territory
    // whatever it touches; the rest of the circle joins where it touches the territory.
    void OpenCircle(int32_t row, int32_t col, int32_t radius, const yasper::ptr<CoreItem>& item);
    // The general's flood, from the given cell or the general's. Without a given cell and without a
    // general it logs and does nothing.
    void CheckGeneralAccess(bool useGiven, int32_t row, int32_t col);
    // The path from the cell to the nearest free cell (accessible, clear, walkable ground); false when
    // there is none or the walk back finds no way (logged).
    bool FindNearestFreePath(int32_t row, int32_t col, const yasper::ptr<MapPath>& path);
    bool NearestOf(const AvArray<NCell>& candidates, int32_t* index, int32_t row, int32_t col,
                   const yasper::ptr<CoreItem>& item);
    void StepAsideCells(int32_t newMinDistance, AvArray<MapCell*>* out, const yasper::ptr<CoreItem>& item, int32_t row,
                        int32_t col);
    void BuildingsInRadius(bool ignoreFog, int32_t radius, AvArray<yasper::ptr<CoreItem>>* out,
                           const yasper::ptr<CoreItem>& item, int32_t row, int32_t col);

private:
    bool IsFogged(const MapCell* cell) const;
    bool VisitRegion(MapCell* cell, int32_t d);
    void RunRegionWaves();
    // Floods the region of the start cell afresh (its cells and the closed cells around it), fog closing
    // cells and no distance limit.
    void FloodRegion(MapCell* start);
    void MarkRegion();
    // Spreads a wave from the start cell over all eight links, an edge step costing 100 and a corner step
    // 141; visit(cell, distance) tags each cell reached and queues those the wave goes on through. A step
    // that would reach mMaxDistance (when set) is not taken; visit may lower it as it finds targets.
    template <typename Visit>
    void SpreadStepWave(MapCell* start, const Visit& visit);

    int32_t mMinDistance = 0;
    yasper::ptr<CoreItem> mNearestItem;
    AvArray<MapCell*> mStepResults;
    bool mFogBlocks = true;
    AvArray<yasper::ptr<CoreItem>> mFoundItems;  // in the order found, each once
    yasper::ptr<CoreItem> mRadiusItem;
    int32_t mCentreRow = 0;
    int32_t mCentreCol = 0;
    bool mBuildingsOnly = false;
    AvArray<MapCell*> mFreeFound;
    AvArray<MapCell*> mRegionCells;
    AvArray<MapCell*> mBorderCells;
    bool mTouchedAccessible = false;
    bool mTouchedGeneral = false;
    yasper::ptr<CoreItem> mRegionItem;
    bool mBoatMode = false;
};

}  // namespace Sexy
