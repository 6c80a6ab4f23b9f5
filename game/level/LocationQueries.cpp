/*
 * Searches one MapCluster by walking its lists from front to back, and edits those lists when a
 * unit changes location. The searches leave the cluster as it is and hand back counted pointers;
 * the search by subtype passes each unit's offset to IsWithinNameRadius. A move is
 * TakeUnitOutOfCluster on the old cluster and PutUnitIntoCluster on the new one: both keep items,
 * units and byUid in step and leave mapItems and the unit's own fields alone.
 */
#include "game/level/LocationQueries.h"

#include "game/items/CoreItem.h"
#include "game/items/ItemTiles.h"
#include "game/items/Unit.h"
#include "game/map/MapCluster.h"

namespace Sexy {

namespace {

// Kind flags of the items that stay when a building clears its cells.
constexpr int32_t kKeptKindFlags = 4;
constexpr int32_t kBuildingKind = 1;

// Removes the entry at index by moving the last entry into its place.
template <class T>
void RemoveBySwap(AvArray<T>& list, size_t index)
{
    // For the last index this assigns the entry to itself and the pop then drops it; the list must
    // not be empty.
    list[index] = list.back();
    list.pop_back();
}

}  // namespace

yasper::ptr<CoreItem> FindClusterItemByUID(const MapCluster& cluster, const AvString& uid)
{
    for (const yasper::ptr<Unit>& unit : cluster.units)
        if (unit.IsValid() && unit->uid == uid) return unit;
    for (const yasper::ptr<CoreItem>& item : cluster.mapItems)
        if (item.IsValid() && !item->removed && item->uid == uid) return item;
    return yasper::ptr<CoreItem>();
}

bool IsWithinNameRadius(int64_t dx, int64_t dy, int32_t radius)
{
    // Past the radius on one axis the point is outside; below it every square fits in 64 bits.
    const uint64_t r = radius < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(radius)) : radius;
    const uint64_t x = dx < 0 ? 0 - static_cast<uint64_t>(dx) : static_cast<uint64_t>(dx);
    const uint64_t y2 = 2 * (dy < 0 ? 0 - static_cast<uint64_t>(dy) : static_cast<uint64_t>(dy));
    // With radius 5, an offset of 3 columns and 2 rows gives 9 + 16 = 25 and is inside; 3 rows
    // give y2 = 6 and end here.
    if (x > r || y2 > r) return false;
    return x * x + y2 * y2 <= r * r;
}

void FindUnitsByNameInRadius(const MapCluster& cluster, const AvString& subtype, NCell centre, int32_t radius,
                             AvArray<yasper::ptr<CoreItem>>* out)
{
    for (const yasper::ptr<Unit>& unit : cluster.units) {
        if (!unit.IsValid() || unit->subtype != subtype) continue;
        const int64_t dx = static_cast<int64_t>(unit->col) - centre.col;
        const int64_t dy = static_cast<int64_t>(unit->row) - centre.row;
        if (IsWithinNameRadius(dx, dy, radius)) out->push_back(unit);
    }
}

AvArray<yasper::ptr<CoreItem>> CollectItemsClearedFromCell(const MapCluster& cluster, NCell cell)
{
    AvArray<yasper::ptr<CoreItem>> cleared;
    for (const yasper::ptr<CoreItem>& item : cluster.mapItems) {
        if (!item.IsValid() || item->removed || item->itemKind == kBuildingKind) continue;
        if (item->kindFlags == kKeptKindFlags || item->invisible) continue;
        if (item->row != cell.row || item->col != cell.col) continue;
        const ItemTiles& tiles = item->GetTiles();
        if (tiles.rect.width == 0 || tiles.rect.height == 0) cleared.push_back(item);
    }
    return cleared;
}

void TakeUnitOutOfCluster(MapCluster& cluster, const yasper::ptr<Unit>& unit)
{
    // i stays put after a removal, since the entry swapped in has not been compared yet.
    for (size_t i = 0; i < cluster.items.size();) {
        if (cluster.items[i].get() == unit.get()) {
            cluster.byUid.Remove(unit->uid);
            RemoveBySwap(cluster.items, i);
        } else {
            ++i;
        }
    }
    // unit must not be a reference to an entry of this list: the swap would overwrite it while the
    // loop still compares against it.
    for (size_t i = 0; i < cluster.units.size();) {
        if (cluster.units[i].get() == unit.get())
            RemoveBySwap(cluster.units, i);
        else
            ++i;
    }
}

void PutUnitIntoCluster(MapCluster& cluster, const yasper::ptr<Unit>& unit)
{
    cluster.items.push_back(unit);
    cluster.units.push_back(unit);
    cluster.byUid.Insert(unit->uid, unit);
}

}  // namespace Sexy
