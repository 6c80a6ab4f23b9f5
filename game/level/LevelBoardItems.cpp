/*
 * Puts items and units into a location and takes them out again. Creation writes an object into
 * the board-wide list and the location's cluster, makes it known to the pass map and the
 * level_board script module, and sends on_create. Removal has two stages: an item is flagged as
 * removed while lists may still hold it, and PurgeRemovedItems later sweeps flagged entries out of
 * the clusters and the board-wide list. Items that something still references after the sweep wait
 * in extraItems until nothing else holds them. The lookups at the end search a single cluster.
 */
#include "engine/EngineLog.h"
#include "game/items/Building.h"
#include "game/items/CoreItem.h"
#include "game/items/Unit.h"
#include "game/level/LevelBoard.h"
#include "game/level/LocationQueries.h"
#include "game/level/NCamera.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"

#include <cstdint>

namespace Sexy {

namespace {

// One empty set is shared by the on_create messages; being static, the returned reference stays
// valid after the call.
const BaseElement::Params& NoParams()
{
    static const BaseElement::Params empty;
    return empty;
}

// Drops every entry of the list for which drop(entry) holds, keeping the order of the others.
template <class List, class Drop>
void DropWhere(List& list, Drop drop)
{
    // Entries that stay are shifted down over dropped ones: with a, b, c, d and b dropped, c moves
    // to slot 1, d to slot 2, and the list is cut to 3. The test runs once per entry, in list
    // order, so PurgeRemovedItems can give its tests side effects.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (drop(list[i])) continue;
        if (kept != i) list[kept] = list[i];
        ++kept;
    }
    list.resize(kept);
}

// Compares addresses, so a different object with the same uid does not count as held.
template <class List>
bool ListHolds(const List& list, const CoreItem* item)
{
    for (const auto& entry : list)
        if (entry.get() == item) return true;
    return false;
}

}  // namespace

yasper::ptr<MapCluster> LevelBoard::ItemCluster(const CoreItem& item)
{
    // FindCluster answers a negative index with the current cluster, so without this test an item
    // that has no location would be given the current one.
    if (item.locationIndex < 0) return yasper::ptr<MapCluster>();
    return FindCluster(item.locationIndex);
}

// Returns false before any list has changed when the location is unknown or, in an unforced call,
// when the pass map rejects the item. Past those checks the result is true.
bool LevelBoard::CreateBuilding(bool forced, const yasper::ptr<CoreItem>& item)
{
    const int32_t location = item->locationIndex;
    const yasper::ptr<PassMap> map = location < 0 ? yasper::ptr<PassMap>() : GetPassMap(location);
    const yasper::ptr<MapCluster> cluster = ItemCluster(*item);
    if (!map.IsValid() || !cluster.IsValid()) {
        EngineLog("LevelBoard: item '%s' refused: location %d has no map", item->uid.c_str(), location);
        return false;
    }
    item->SetBoard(this);
    if (!forced && !map->CanPlaceItem(item)) return false;
    const bool building = item->itemKind == 1;
    if (building && (item->subtype == "hq" || item->subtype == "hq_small"))
        map->headquarters = yasper::dynamic_pointer_cast<Building>(item);

    // The item is listed before the script calls, so it can already be found in the cluster while
    // create_building, extra_init and on_create run. CreateUnitObject works the other way round.
    allItems->AddItem(item);
    allItems->mapItems.push_back(item);
    cluster->AddItem(item);
    cluster->mapItems.push_back(item);
    map->AddItem(item, false);

    tinypy::tp_obj object = tinypy::tp_None;
    vm->Call("level_board", building ? "create_building" : "create_item", "sst>t", item->type.c_str(),
             item->subtype.c_str(), item->ToScriptValue(yasper::ptr<ISerializeItem>(item)), &object);
    if (building) {
        EngineDebugLog("#>> extra_init");
        const yasper::ptr<NVmItem> script = item->GetVmItem();
        if (script.IsValid()) script->Call("extra_init", ">");
        EngineDebugLog("#<< extra_init");
    }
    EngineDebugLog("#>> on_create");
    item->SendMsg("on_create", "", "", NoParams());
    EngineDebugLog("#>> insert to iso");
    cluster->sorter.AddItem(item);
    EngineDebugLog("#>> complete");
    return true;
}

void LevelBoard::CreateBuilding(const yasper::ptr<CoreItem>& item, bool placeOnMap)
{
    // The flag arrives as forced: true skips the CanPlaceItem test, false leaves the item subject
    // to it. The caller is not told of a refusal.
    CreateBuilding(placeOnMap, item);
}

// Creates the script object first, lists the unit afterwards and returns what create_unit
// answered. When the location is unknown or the item is not a Unit, it returns None and lists
// nothing.
tinypy::tp_obj LevelBoard::CreateUnitObject(const yasper::ptr<CoreItem>& unit)
{
    const yasper::ptr<PassMap> map = unit->locationIndex < 0 ? yasper::ptr<PassMap>() : GetPassMap(unit->locationIndex);
    const yasper::ptr<MapCluster> cluster = ItemCluster(*unit);
    const yasper::ptr<Unit> asUnit = yasper::dynamic_pointer_cast<Unit>(unit);
    if (!map.IsValid() || !cluster.IsValid() || !asUnit.IsValid()) {
        EngineLog("LevelBoard: unit '%s' refused: location %d has no map", unit->uid.c_str(), unit->locationIndex);
        return tinypy::tp_None;
    }
    unit->SetBoard(this);
    tinypy::tp_obj object = tinypy::tp_None;
    vm->Call("level_board", "create_unit", "sst>t", unit->type.c_str(), unit->subtype.c_str(),
             unit->ToScriptValue(yasper::ptr<ISerializeItem>(unit)), &object);
    const yasper::ptr<NVmItem> script = unit->GetVmItem();
    if (script.IsValid()) script->Call("extra_init", ">");

    allItems->AddItem(unit);
    allItems->units.push_back(asUnit);
    cluster->AddItem(unit);
    cluster->units.push_back(asUnit);
    // The whole value is compared, not single bits. A matching unit is held in extraUnits as well
    // as units, so both lists must be cleared when it goes.
    if (unit->kindFlags == Unit::kBarbarian || unit->kindFlags == Unit::kRaptor) {
        cluster->extraUnits.push_back(asUnit);
        allItems->extraUnits.push_back(asUnit);
    }
    // The general is kept in the map's own field instead of being added as a map item;
    // SwitchToLoadedLocation reads that field to place the camera.
    if (unit->subtype == "general")
        map->general = asUnit;
    else
        map->AddItem(unit, false);
    unit->SendMsg("on_create", "", "", NoParams());
    return object;
}

void LevelBoard::CreateUnit(const yasper::ptr<Unit>& unit)
{
    CreateUnitObject(yasper::ptr<CoreItem>(unit));
}

void LevelBoard::AddItemToCluster(const yasper::ptr<CoreItem>& item)
{
    if (item->itemKind == 0) return;
    const yasper::ptr<MapCluster> cluster = ItemCluster(*item);
    if (!cluster.IsValid()) return;
    // Removing first keeps an item that is already in the sorter from being entered twice.
    cluster->sorter.RemoveItem(item);
    cluster->sorter.AddItem(item);
}

// The pass map, and for non-units the sorter, let go here, but the cluster's lists keep their
// entry for a later purge. An item its cluster does not list is left alone. The keep flag matters
// for units only: true takes the unit off the map without flagging it as removed.
void LevelBoard::RemoveItemFromMap(const yasper::ptr<CoreItem>& item, bool keep)
{
    const yasper::ptr<MapCluster> cluster = ItemCluster(*item);
    const yasper::ptr<PassMap> map = item->locationIndex < 0 ? yasper::ptr<PassMap>() : GetPassMap(item->locationIndex);
    if (!cluster.IsValid() || !map.IsValid()) return;
    if (item->itemKind != 0) {
        if (!ListHolds(cluster->mapItems, item.get())) return;
        cluster->sorter.RemoveItem(item);
        map->RemoveItem(item);
        item->SetRemoved();
    } else {
        if (!ListHolds(cluster->units, item.get())) return;
        map->RemoveItem(item);
        if (!keep) item->SetRemoved();
    }
}

// Flags the item only if its cluster lists it, and leaves the pass map and sorter as they are.
void LevelBoard::SetItemRemoved(const yasper::ptr<CoreItem>& item)
{
    const yasper::ptr<MapCluster> cluster = ItemCluster(*item);
    if (!cluster.IsValid()) return;
    const bool held =
        item->itemKind == 0 ? ListHolds(cluster->units, item.get()) : ListHolds(cluster->mapItems, item.get());
    if (held) item->SetRemoved();
}

// Clears the item from its cluster at once instead of waiting for a purge. The board-wide list is
// not touched here; its entry is left for the purge, which is why the item is flagged even when no
// cluster was found.
void LevelBoard::RemoveItemFromArray(const yasper::ptr<CoreItem>& item)
{
    const yasper::ptr<MapCluster> cluster = ItemCluster(*item);
    if (cluster.IsValid()) {
        const CoreItem* raw = item.get();
        const auto same = [raw](const auto& entry) { return entry.get() == raw; };
        DropWhere(cluster->mapItems, same);
        DropWhere(cluster->units, same);
        DropWhere(cluster->extraUnits, same);
        DropWhere(cluster->items, same);
        const auto indexed = cluster->byUid.find(item->uid);
        // Erased only if the entry points at this very object, so another item registered under
        // the same uid keeps its place.
        if (indexed != cluster->byUid.end() && indexed->second.get() == raw) cluster->byUid.erase(indexed);
        if (item->itemKind != 0) cluster->sorter.RemoveItem(item);
    }
    item->SetRemoved();
}

void LevelBoard::PurgeRemovedItems()
{
    // The counter is shared by all elements and goes back to 0 at the end, so a call with nothing
    // newly removed costs next to nothing.
    if (BaseElement::RemovedElementCount < 1) return;
    // The checks objects of removed items leave the list before any of those items can be deleted.
    gameActions.DropRemovedOwners();

    // Holds a reference to items dropped from mapItems and units, so they outlive the lists until
    // their handles are forgotten below. An item met in its cluster and again in allItems lands
    // under the same uid and adds one reference, not two.
    AvHashDict<AvString, yasper::ptr<CoreItem>> remembered;
    const auto purge = [&remembered](MapCluster& cluster) {
        DropWhere(cluster.mapItems, [&remembered](const yasper::ptr<CoreItem>& item) {
            if (!item.IsValid() || !item->removed) return false;
            remembered[item->uid] = item;
            return true;
        });
        DropWhere(cluster.items, [&cluster](const yasper::ptr<CoreItem>& item) {
            if (!item.IsValid() || !item->removed) return false;
            const auto indexed = cluster.byUid.find(item->uid);
            if (indexed != cluster.byUid.end() && indexed->second.get() == item.get()) cluster.byUid.erase(indexed);
            return true;
        });
        DropWhere(cluster.units, [&remembered](const yasper::ptr<Unit>& unit) {
            if (!unit.IsValid() || !unit->removed) return false;
            remembered[unit->uid] = yasper::ptr<CoreItem>(unit);
            return true;
        });
        DropWhere(cluster.extraUnits, [](const yasper::ptr<Unit>& unit) { return unit.IsValid() && unit->removed; });
    };
    for (auto& entry : clusters)
        if (entry.second.IsValid()) purge(*entry.second);
    purge(*allItems);
    PruneExtraItems();
    for (auto& entry : remembered) {
        yasper::ptr<CoreItem>& item = entry.second;
        // The handle keeps the twin reachable, and the twin holds the item: forgotten first, the twin
        // goes with the next collection unless the scripts still hold it.
        if (item->vmItem.IsValid()) item->vmItem->Forget();
        // This dictionary holds one reference; any other means the item is still held elsewhere.
        if (item.GetCount() > 1) extraItems.push_back(item);
    }
    BaseElement::RemovedElementCount = 0;
}

// A count of 1 means extraItems is the only holder. An item with one outside holder counts 2 in
// the purge and is pushed; later the holder and extraItems make 2, and once the holder lets go the
// next prune drops it.
void LevelBoard::PruneExtraItems()
{
    DropWhere(extraItems, [](yasper::ptr<CoreItem>& item) { return item.GetCount() <= 1; });
}

float LevelBoard::GetUnitSpeed(const Unit& unit) const
{
    return unitSpeeds.GetUnitSpeed(unit);
}

yasper::ptr<CoreItem> LevelBoard::FindItemByUID(int32_t locationIndex, const AvString& uid)
{
    // Here a negative index means no location and gives an empty result, not the current cluster.
    const yasper::ptr<MapCluster> cluster = locationIndex < 0 ? yasper::ptr<MapCluster>() : FindCluster(locationIndex);
    return cluster.IsValid() ? FindClusterItemByUID(*cluster, uid) : yasper::ptr<CoreItem>();
}

void LevelBoard::FindItemsByNameInRadius(AvArray<yasper::ptr<CoreItem>>* out, int32_t radius, int32_t locationIndex,
                                         const AvString& subtype, int32_t x, int32_t y)
{
    const yasper::ptr<MapCluster> cluster = locationIndex < 0 ? yasper::ptr<MapCluster>() : FindCluster(locationIndex);
    // Without a cluster the output list is left exactly as the caller passed it.
    if (cluster.IsValid()) FindUnitsByNameInRadius(*cluster, subtype, NCell(y, x), radius, out);
}

void LevelBoard::FindItemsByNameInRadius(int32_t locationIndex, const AvString& name, NCell cell, int32_t radius,
                                         AvArray<yasper::ptr<CoreItem>>* out)
{
    // Column 3, row 5 goes on as x 3, y 5, and the other overload turns it back into NCell(5, 3).
    FindItemsByNameInRadius(out, radius, locationIndex, name, cell.col, cell.row);
}

}  // namespace Sexy
