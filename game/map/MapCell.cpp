/*
 * Keeps the walking-cost table that all cells share, and builds and saves single cells. A new cell
 * copies its costs from the table once, so FillCostTable has to run before cells are made if they
 * are to start with the script globals' values. Later table changes do not reach existing cells
 * through this code.
 */
#include "game/map/MapCell.h"

#include "game/items/CoreItem.h"
#include "game/items/SerializeCoreItemPtr.h"
#include "script/services/NGlobals.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

#include <cfloat>

namespace Sexy {

namespace {

constexpr int32_t kCostEntries = 10;
float gCellCosts[kCostEntries] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Indexed by CellType, so the order here must match the enum's values.
const char* const kCostNames[] = {
    "CELL_NONE",      "CELL_FREE_STONES", "CELL_FREE_EARTH",
    "CELL_FREE_SLOW", "CELL_FREE_ROAD",   "CELL_FREE_ROAD_STONES",
    "CELL_WATER",     "CELL_BUSY",        "CELL_FREE_BUILDING_ROAD",
};

}  // namespace

void MapCell::FillCostTable()
{
    for (float& entry : gCellCosts) entry = 1.0f;
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    // Stops at 9 of the ten entries, so entry 9 keeps the 1 set above.
    for (int32_t i = 0; i < 9; ++i) gCellCosts[i] = globals ? globals->GetFloat(kCostNames[i]) : 0.0f;
}

float MapCell::GetCostEntry(int32_t index)
{
    return index >= 0 && index < kCostEntries ? gCellCosts[index] : 1.0f;
}

void MapCell::SetCostEntry(int32_t index, float value)
{
    if (index >= 0 && index < kCostEntries) gCellCosts[index] = value;
}

// Only negative entries turn into FLT_MAX: -1 gives FLT_MAX, 0 stays 0, and an index of 12 gives
// the 1 that GetCostEntry answers out of range.
float MapCell::CostFactor(int32_t index)
{
    const float entry = GetCostEntry(index);
    return entry < 0.0f ? FLT_MAX : entry;
}

MapCell::MapCell() : cost(CostFactor(CELL_FREE_EARTH)), baseCost(CostFactor(CELL_FREE_EARTH)) {}

MapCell::~MapCell() = default;

// The same calls write and read, so their order is the save layout.
void MapCell::Serialize(SerializeContainer* container)
{
    container->SerializeInt(&baseType);
    container->SerializeInt(&type);
    container->SerializeInt(&subtype);
    SerializeCoreItemPtr(container, &owner);
    SerializeStaticPtr<MapCell>(container, &link);
    container->SerializeFloat(&baseCost);
    container->SerializeFloat(&cost);
    container->SerializeInt(&fog);
    container->SerializeInt(&fogShade);
    // Both are alpha values; the fog layer scales a shade by 255, which a value from a damaged save
    // would overflow.
    if (container->IsReading() && (fog < 0 || fog > 255 || fogShade < 0 || fogShade > 255))
        ThrowSerializeError("Serialized map cell's fog %d or shade %d is outside 0 to 255", fog, fogShade);
    container->SerializeBool(&fogStamped);
    container->SerializeBool(&accessible);
    container->SerializeBool(&generalAccessible);
    container->SerializeInt(&waveDistance);
    container->SerializeInt(&water);
}

}  // namespace Sexy
