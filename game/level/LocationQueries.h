#pragma once
// Searches and moves over one location's item cluster that the level board's map actions are made of:
// an item by uid, the units of a subtype around a cell, the small items a new building clears from a
// cell, and a unit's move from one location's lists to another's.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "platform/yasper.h"

#include <cstdint>

namespace Sexy {

class CoreItem;
class MapCluster;
class Unit;

// The first unit of the unit list with the uid (removed units count), else the first item of the item
// list with the uid that is not removed; null when neither has one.
yasper::ptr<CoreItem> FindClusterItemByUID(const MapCluster& cluster, const AvString& uid);

// Whether a cell (dx columns, dy rows away from the centre) lies within the radius: dx^2 + (2 dy)^2 <=
// radius^2, exact for every radius and distance (radius and centre come from scripts).
bool IsWithinNameRadius(int64_t dx, int64_t dy, int32_t radius);

// Appends, in unit-list order, the units of the subtype within the radius of the centre; out is not
// emptied first.
void FindUnitsByNameInRadius(const MapCluster& cluster, const AvString& subtype, NCell centre, int32_t radius,
                             AvArray<yasper::ptr<CoreItem>>* out);

// The items of the item list, in order, that a building placed on the cell clears away: present, not
// removed, not a building, kind flags other than exactly 4, visible, standing on the cell, and with a
// footprint of zero width or height.
AvArray<yasper::ptr<CoreItem>> CollectItemsClearedFromCell(const MapCluster& cluster, NCell cell);

// Takes every entry of the unit out of the cluster's all list (dropping its uid from the uid index each
// time) and out of the unit list; each removal moves the list's last entry into the freed place.
void TakeUnitOutOfCluster(MapCluster& cluster, const yasper::ptr<Unit>& unit);
// Appends the unit to the cluster's all list and unit list and indexes it under its uid.
void PutUnitIntoCluster(MapCluster& cluster, const yasper::ptr<Unit>& unit);

}  // namespace Sexy
