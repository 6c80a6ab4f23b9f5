#pragma once
// The level board the world benchmarks hand their items: one map (of the benchmark's own map class) and
// one cluster for location 0, fresh uids, the items handed to it, and nothing else; and the sample game's
// cell cost factors for their maps.

#include "game/items/CoreItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/Unit.h"
#include "game/items/UnitSpeeds.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "platform/yasper.h"

#include <vector>

namespace bench {

// Opens the fog and the territory of the whole map, as the level's scripts do as the game goes, and
// returns the cells a unit may walk to.
inline std::vector<Sexy::MapCell*> OpenWholeMap(Sexy::PassMap& map)
{
    for (Sexy::MapCell* cell : map.cells) {
        cell->fog = 0;
        cell->accessible = true;
    }
    std::vector<Sexy::MapCell*> free;
    for (Sexy::MapCell* cell : map.cells)
        if (cell->type != Sexy::CELL_BUSY && cell->type != Sexy::CELL_NONE && cell->type != Sexy::CELL_WATER)
            free.push_back(cell);
    return free;
}

// The sample game's cost factors ("CELL_NONE" ... "CELL_FREE_BUILDING_ROAD").
inline void UseSampleCosts()
{
    const float costs[] = {-1.0f, 1.5f, 1.0f, 0.4f, 0.7f, 0.6f, 2.0f, 1.0f, 0.7f, 1.0f};
    for (int32_t i = 0; i < 10; ++i) Sexy::MapCell::SetCostEntry(i, costs[i]);
}

template <class Map>
class BenchLevelBoard : public Sexy::ILevelBoard {
public:
    BenchLevelBoard() : map(new Map()), cluster(new Sexy::MapCluster(false)) {}
    yasper::ptr<Sexy::PassMap> GetPassMap(int32_t) override { return yasper::static_pointer_cast<Sexy::PassMap>(map); }
    yasper::ptr<Sexy::MapCluster> GetCluster(int32_t) override { return cluster; }
    int32_t GetCurrentLocation() const override { return 0; }
    yasper::ptr<Sexy::MapCluster> FindCluster(int32_t locationIndex) override
    {
        return locationIndex == 0 ? cluster : yasper::ptr<Sexy::MapCluster>();
    }
    void SetCurrentLocation(int32_t) override {}
    Sexy::IPriorityCluster* GetPriorityCluster(int32_t) override { return nullptr; }
    void SetResourceGroupName(const Sexy::AvString&) override {}
    void LoadLevelResources() override {}
    int32_t GetEpisodeIndex() const override { return 1; }
    int32_t GetLevelIndex() const override { return 1; }
    bool AreEffectsEnabled() const override { return false; }
    int32_t NextUid() override { return ++uid; }
    void RemoveItem(int32_t, Sexy::NCell) override {}
    void CancelWalkGeneralTasks() override {}
    void AddItemToCluster(const yasper::ptr<Sexy::CoreItem>&) override {}
    void CreateUnit(const yasper::ptr<Sexy::Unit>& unit) override { units.push_back(unit); }
    void CreateBuilding(const yasper::ptr<Sexy::CoreItem>& item, bool) override { items.push_back(item); }
    yasper::ptr<Sexy::IMapCamera> CreateCamera() override { return yasper::ptr<Sexy::IMapCamera>(); }
    void SerializeScriptObject(const yasper::ptr<Sexy::NVmItem>&, Sexy::ISerializeItem*, Sexy::SerializeContainer*,
                               bool) override
    {}
    void RegisterChecks(Sexy::CheckActions*) override {}
    Sexy::IQuestsMgr* GetQuestsMgr() override { return nullptr; }
    yasper::ptr<Sexy::NVmItem> GetUnitsMgrVmItem() override { return yasper::ptr<Sexy::NVmItem>(); }
    bool IsSwitchingLevels() override { return false; }
    const Sexy::UnitSpeeds& GetUnitSpeeds() const override { return speeds; }
    Sexy::TRect<int> GetVisibleCellRect() override { return Sexy::TRect<int>(); }
    void FindItemsByNameInRadius(int32_t, const Sexy::AvString&, Sexy::NCell, int32_t,
                                 Sexy::AvArray<yasper::ptr<Sexy::CoreItem>>*) override
    {}
    void Serialize(Sexy::SerializeContainer*) override {}
    // The benchmarks' boards run without scripts or an interface: no machine, and nothing to show an
    // effect or a menu on.
    Sexy::NVm* GetNVm() override { return nullptr; }
    void AddPyroEffectOnMap(const Sexy::AvString&, Sexy::TPoint<float>) override
    {
        // No effects layer: a benchmark measures the map, not its effects.
    }
    void AddXmlEffectOnMap(const Sexy::AvString&, Sexy::TPoint<float>) override
    {
        // No effects layer: a benchmark measures the map, not its effects.
    }
    void OpenItemMenu(const yasper::ptr<Sexy::CoreItem>&, Sexy::TPoint<float>) override
    {
        // No interface to show a menu on.
    }

    Sexy::UnitSpeeds speeds;

    yasper::ptr<Map> map;
    yasper::ptr<Sexy::MapCluster> cluster;
    std::vector<yasper::ptr<Sexy::Unit>> units;
    std::vector<yasper::ptr<Sexy::CoreItem>> items;
    int32_t uid = 0;
};

}  // namespace bench
