/*
 * Points the wave searches at a grid and clears what one search would leave for the next: the
 * queued fronts and the cells' tags.
 */
#include "game/map/WaveSearch.h"

#include "game/map/MapCell.h"

namespace Sexy {

void WaveSearch::SetGrid(int32_t newRows, int32_t newColumns, PassMap* newMap, AvArray<MapCell*>* newCells)
{
    mRows = newRows;
    mColumns = newColumns;
    mMap = newMap;
    mCells = newCells;
    ResetWaves();
}

void WaveSearch::ResetTags()
{
    for (MapCell* cell : *mCells) cell->waveDistance = 0;
}

void WaveSearch::ResetWaves()
{
    mWaveNext.clear();
    mWaveDone.clear();
}

}  // namespace Sexy
