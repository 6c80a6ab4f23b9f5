#pragma once
// What the map's wave searches share: the grid they run over (set again whenever the map's grid is),
// the two wave fronts a breadth-first search swaps between, and the distance past which a search takes
// no further step (-1: none). Each cell's waveDistance is the searches' visit tag.

#include "core/AvArray.h"

#include <cstdint>

namespace Sexy {

class MapCell;
class PassMap;

// Made and destroyed only as the base of a search, never through it; a search belongs to its map and is
// not copied.
class WaveSearch {
protected:
    WaveSearch() = default;
    ~WaveSearch() = default;
    WaveSearch(const WaveSearch&) = delete;
    WaveSearch& operator=(const WaveSearch&) = delete;

    // Points the search at a new grid and empties both wave fronts.
    void SetGrid(int32_t newRows, int32_t newColumns, PassMap* newMap, AvArray<MapCell*>* newCells);
    // Every cell of the grid untagged (waveDistance 0).
    void ResetTags();
    void ResetWaves();

    AvArray<MapCell*> mWaveNext;
    AvArray<MapCell*> mWaveDone;
    int32_t mColumns = 0;
    int32_t mRows = 0;
    int32_t mMaxDistance = -1;
    PassMap* mMap = nullptr;
    AvArray<MapCell*>* mCells = nullptr;
};

}  // namespace Sexy
