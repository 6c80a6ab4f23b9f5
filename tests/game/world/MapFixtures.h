#pragma once
// Small maps for the world tests: a grid written as text, one character per cell code ('0'..'9'), rows
// top to bottom; a fog overlay in the same shape ('#' fogged, anything else clear); a fake level board
// that owns one map and one cluster (location 0, plus any further clusters a test adds) and records what
// the map and its items ask of it and the items handed to it, with a camera of its own, the list of checks
// its items register, the items it searches by name and the one build-priority cluster a test gives it
// (none by default).

#include "game/items/Building.h"
#include "game/items/CheckActionsList.h"
#include "game/items/CoreItem.h"
#include "game/items/DifferentItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemTiles.h"
#include "game/items/Unit.h"
#include "game/items/UnitSpeeds.h"
#include "game/map/IMapCamera.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace worldtest {

using Rows = std::vector<std::string>;

// The sample game's cost factors ("CELL_NONE" ... "CELL_FREE_BUILDING_ROAD").
inline void UseSampleCosts()
{
    const float costs[] = {-1.0f, 1.5f, 1.0f, 0.4f, 0.7f, 0.6f, 2.0f, 1.0f, 0.7f, 1.0f};
    for (int32_t i = 0; i < 10; ++i) Sexy::MapCell::SetCostEntry(i, costs[i]);
}

// Keeps what the map tells it; saves its position and zoom.
class FakeCamera : public Sexy::IMapCamera {
public:
    Sexy::TPoint<float> GetPosition() const override { return position; }
    float GetZoom() const override { return zoom; }
    void SetWorldSize(float width, float height) override { worldSize = Sexy::TPoint<float>(width, height); }
    void Reset() override
    {
        zoom = 1.0f;
        ++resets;
    }
    Sexy::TRect<int> GetVisibleCells() const override { return visible; }
    void Serialize(Sexy::SerializeContainer* container) override
    {
        container->SerializePointF(&position);
        container->SerializeFloat(&zoom);
    }

    Sexy::TPoint<float> position;
    float zoom = 1.0f;
    Sexy::TPoint<float> worldSize;
    Sexy::TRect<int> visible;
    int32_t resets = 0;
};

class FakeBoard : public Sexy::ILevelBoard {
public:
    FakeBoard() : cluster(new Sexy::MapCluster(false))
    {
        map = yasper::ptr<Sexy::PassMap>(new Sexy::PassMap(this));
        UseSampleCosts();
    }

    yasper::ptr<Sexy::PassMap> GetPassMap(int32_t) override { return map; }
    yasper::ptr<Sexy::MapCluster> GetCluster(int32_t) override { return cluster; }
    int32_t GetCurrentLocation() const override { return currentLocation; }
    yasper::ptr<Sexy::MapCluster> FindCluster(int32_t locationIndex) override
    {
        if (locationIndex == 0) return cluster;
        const auto found = otherClusters.find(locationIndex);
        return found == otherClusters.end() ? yasper::ptr<Sexy::MapCluster>() : found->second;
    }
    void SetCurrentLocation(int32_t locationIndex) override { currentLocations.push_back(locationIndex); }
    Sexy::IPriorityCluster* GetPriorityCluster(int32_t) override { return priorityCluster; }
    void SetResourceGroupName(const Sexy::AvString& groupName) override { resourceGroup = groupName; }
    void LoadLevelResources() override { loadedGroups.push_back(resourceGroup); }
    int32_t GetEpisodeIndex() const override { return episode; }
    int32_t GetLevelIndex() const override { return level; }
    bool AreEffectsEnabled() const override { return effects; }
    int32_t NextUid() override { return ++uidCounter; }
    void RemoveItem(int32_t locationIndex, Sexy::NCell cell) override
    {
        removedAt.push_back(cell);
        removedLocations.push_back(locationIndex);
    }
    void CancelWalkGeneralTasks() override { ++cancelledWalks; }
    void AddItemToCluster(const yasper::ptr<Sexy::CoreItem>& item) override { resorted.push_back(item); }
    // Records the items handed over, in order.
    void CreateUnit(const yasper::ptr<Sexy::Unit>& unit) override { created.push_back(unit); }
    void CreateBuilding(const yasper::ptr<Sexy::CoreItem>& item, bool) override { created.push_back(item); }
    yasper::ptr<Sexy::IMapCamera> CreateCamera() override
    {
        cameras.push_back(new FakeCamera());
        return yasper::ptr<Sexy::IMapCamera>(cameras.back());
    }
    // Records the objects whose script part the saved game passes; writes nothing.
    void SerializeScriptObject(const yasper::ptr<Sexy::NVmItem>&, Sexy::ISerializeItem* object,
                               Sexy::SerializeContainer*, bool) override
    {
        scriptPasses.push_back(object);
    }
    void RegisterChecks(Sexy::CheckActions* checks) override { checksList.Add(checks); }
    Sexy::IQuestsMgr* GetQuestsMgr() override { return quests; }
    yasper::ptr<Sexy::NVmItem> GetUnitsMgrVmItem() override { return unitsMgr; }
    bool IsSwitchingLevels() override { return switchingLevels; }
    // The fake's maps and clusters are saved by the tests themselves.
    void Serialize(Sexy::SerializeContainer*) override {}
    const Sexy::UnitSpeeds& GetUnitSpeeds() const override { return speeds; }
    Sexy::TRect<int> GetVisibleCellRect() override { return visibleCells; }
    void FindItemsByNameInRadius(int32_t locationIndex, const Sexy::AvString& name, Sexy::NCell cell, int32_t radius,
                                 Sexy::AvArray<yasper::ptr<Sexy::CoreItem>>* out) override
    {
        for (const yasper::ptr<Sexy::CoreItem>& item : searchedItems) {
            const int32_t dc = item->col - cell.col;
            const int32_t dr = 2 * (item->row - cell.row);
            if (item->locationIndex == locationIndex && item->name == name && dc * dc + dr * dr <= radius * radius)
                out->push_back(item);
        }
    }
    Sexy::NVm* GetNVm() override { return vm; }
    // Effects and menus are recorded as "pyro:name@x,y", "xml:name@x,y" and "menu:uid@x,y".
    void AddPyroEffectOnMap(const Sexy::AvString& name, Sexy::TPoint<float> at) override
    {
        shown.push_back("pyro:" + name + At(at));
    }
    void AddXmlEffectOnMap(const Sexy::AvString& name, Sexy::TPoint<float> at) override
    {
        shown.push_back("xml:" + name + At(at));
    }
    void OpenItemMenu(const yasper::ptr<Sexy::CoreItem>& item, Sexy::TPoint<float> at) override
    {
        shown.push_back("menu:" + item->uid + At(at));
    }
    static std::string At(Sexy::TPoint<float> at)
    {
        return "@" + std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y));
    }

    // Builds the grid from text; every cell clear of fog and in the territory unless said otherwise.
    void Build(const Rows& rows, bool clear = true, bool accessible = true)
    {
        const int32_t columns = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
        ASSERT_TRUE(map->CreateGrid(this, static_cast<int32_t>(rows.size()), columns));
        for (int32_t r = 0; r < map->rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                map->SetCellType(rows[static_cast<size_t>(r)][static_cast<size_t>(c)] - '0', r, c);
                Sexy::MapCell* cell = map->GetCell(r, c);
                if (clear) cell->fog = 0;
                cell->accessible = accessible;
            }
        }
    }

    void Fog(const Rows& rows)
    {
        for (int32_t r = 0; r < map->rows; ++r)
            for (int32_t c = 0; c < map->columns; ++c)
                map->GetCell(r, c)->fog = rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#' ? 255 : 0;
    }

    // '#' marks the cells that are in the territory.
    void Territory(const Rows& rows)
    {
        for (int32_t r = 0; r < map->rows; ++r)
            for (int32_t c = 0; c < map->columns; ++c)
                map->GetCell(r, c)->accessible = rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#';
    }

    Sexy::MapCell* Cell(int32_t r, int32_t c) const { return map->GetCell(r, c); }

    yasper::ptr<Sexy::PassMap> map;
    yasper::ptr<Sexy::MapCluster> cluster;
    std::map<int32_t, yasper::ptr<Sexy::MapCluster>> otherClusters;
    int32_t currentLocation = 0;
    Sexy::CheckActionsList checksList;
    Sexy::IQuestsMgr* quests = nullptr;
    yasper::ptr<Sexy::NVmItem> unitsMgr;
    bool switchingLevels = false;
    int32_t uidCounter = 0;
    std::vector<Sexy::NCell> removedAt;
    std::vector<int32_t> removedLocations;
    int32_t cancelledWalks = 0;
    std::vector<yasper::ptr<Sexy::CoreItem>> resorted;
    std::vector<yasper::ptr<Sexy::CoreItem>> created;
    std::vector<FakeCamera*> cameras;  // held by the maps
    std::vector<Sexy::ISerializeItem*> scriptPasses;
    Sexy::NVm* vm = nullptr;
    std::vector<std::string> shown;
    std::vector<int32_t> currentLocations;
    Sexy::AvString resourceGroup;
    std::vector<Sexy::AvString> loadedGroups;
    int32_t episode = 1;
    int32_t level = 1;
    bool effects = true;
    Sexy::UnitSpeeds speeds;
    Sexy::TRect<int> visibleCells;
    std::vector<yasper::ptr<Sexy::CoreItem>> searchedItems;  // what FindItemsByNameInRadius looks through
    Sexy::IPriorityCluster* priorityCluster = nullptr;
};

// A footprint from rows of codes ('0'..'9') at the offset (tx, ty).
inline yasper::ptr<Sexy::ItemTiles> Footprint(int32_t tx, int32_t ty, const Rows& rows)
{
    yasper::ptr<Sexy::ItemTiles> tiles(new Sexy::ItemTiles());
    tiles->rect.x = tx;
    tiles->rect.y = ty;
    tiles->rect.height = static_cast<int32_t>(rows.size());
    tiles->rect.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
    for (const std::string& row : rows)
        for (char code : row) tiles->codes.push_back(code - '0');
    return tiles;
}

// An item on the board's map without a template: a variant of its own with the footprint (none: a single
// cell), an empty outline, and the board's next uid.
template <class T>
yasper::ptr<T> MakeItem(FakeBoard& board, int32_t row, int32_t col, const yasper::ptr<Sexy::ItemTiles>& tiles,
                        const char* subtype = "house")
{
    yasper::ptr<T> item(new T());
    item->locationIndex = 0;
    item->SetCell(col, row);
    item->subtype = subtype;
    item->variant = yasper::ptr<Sexy::NVariant>(new Sexy::NVariant());
    if (tiles.IsValid()) item->variant->tiles = tiles;
    item->sortOutline = yasper::ptr<Sexy::AvArray<Sexy::NCell>>(new Sexy::AvArray<Sexy::NCell>());
    item->SetBoard(&board);
    return item;
}

inline std::vector<Sexy::NCell> CellsOf(const Sexy::AvArray<void*>& nodes)
{
    std::vector<Sexy::NCell> out;
    for (void* node : nodes) {
        const Sexy::MapCell* cell = static_cast<const Sexy::MapCell*>(node);
        out.emplace_back(cell->row, cell->col);
    }
    return out;
}

}  // namespace worldtest
