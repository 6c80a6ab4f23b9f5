#pragma once
// One cell of a location's staggered isometric grid: its ground type, the item covering it, its walking
// cost, fog, water and territory flags, and the links to its eight neighbours (N, NE, E, SE, S, SW, W,
// NW). Odd links (NE, SE, SW, NW) share an edge with the cell's diamond, even links only a corner.
//
// The walking cost factors of the nine cell types form one table shared by every map, read from the
// typed float globals named after the types; a negative entry makes the type's cost the largest finite
// float. Cells come from a pool of their own (64000 per slab).

#include "core/Pooled.h"
#include "platform/yasper.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class CoreItem;

enum CellType : int32_t {
    CELL_NONE = 0,
    CELL_FREE_STONES = 1,
    CELL_FREE_EARTH = 2,
    CELL_FREE_SLOW = 3,
    CELL_FREE_ROAD = 4,
    CELL_FREE_ROAD_STONES = 5,
    CELL_WATER = 6,
    CELL_BUSY = 7,
    CELL_FREE_BUILDING_ROAD = 8,
};

enum CellLink : int32_t { kLinkN, kLinkNE, kLinkE, kLinkSE, kLinkS, kLinkSW, kLinkW, kLinkNW, kLinkCount };

class MapCell : public ISerializeItem, public Pooled<MapCell, 64000> {
public:
    using Pooled<MapCell, 64000>::operator new;
    using Pooled<MapCell, 64000>::operator delete;

    MapCell();
    ~MapCell() override;
    MapCell(const MapCell&) = delete;
    MapCell& operator=(const MapCell&) = delete;

    // The stored fields; position and neighbour links are rebuilt by the map after loading.
    // The owner goes with its kind, so a cell read before its owner makes it as its own class.
    void Serialize(SerializeContainer* container) override;

    // The cost table: ten entries, the nine types read from the globals "CELL_NONE" ... and entry 9 at 1.
    // Fill sets every entry to 1 and then reads the nine from the application's globals (0 when absent
    // or without globals).
    static void FillCostTable();
    static float GetCostEntry(int32_t index);
    static void SetCostEntry(int32_t index, float value);
    // The entry as a cell's cost factor: a negative entry gives the largest finite float.
    static float CostFactor(int32_t index);

    // The fields a path search reads for every neighbour come first, so that they share a cache line
    // or two instead of spreading over the whole cell.
    int32_t type = CELL_FREE_EARTH;
    int32_t fog = 255;
    float cost;
    int32_t row = -10000;
    int32_t col = -10000;
    float x = -1.0f;
    float y = -1.0f;
    yasper::ptr<CoreItem> owner;
    MapCell* neighbours[kLinkCount] = {};
    int32_t baseType = CELL_FREE_EARTH;
    int32_t subtype = 0;
    MapCell* link = nullptr;
    float baseCost;
    int32_t fogShade = 255;
    bool fogStamped = false;
    // The shade the fog layer holds at this cell: 255 until it is first stamped, then the shade of its
    // last stamp. Only a live fog layer gives it a meaning, so it is not saved.
    int32_t fogLayerShade = 255;
    bool accessible = false;
    bool generalAccessible = false;
    int32_t waveDistance = 0;
    int32_t water = 0;
};

}  // namespace Sexy
