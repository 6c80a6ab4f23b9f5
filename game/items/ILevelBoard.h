#pragma once
// What the map and its items ask of the level board that owns them: the map and cluster of a location,
// the current location, the build-priority clusters, the level's resource group and the items read
// (for the level reader), the level's numbers and the effects setting (for the background), fresh uids, re-sorting an
// item in its cluster, the removal of plain items under a new building, the tasks manager's cancel of
// the general's walks, a camera for each map, the script pass of saved items, and what the items'
// game-action checks need: the list they register in, the quests manager, the units manager's script
// and the application's level-switching flag, and what walking units read: the speeds and the cells
// the camera shows. The board implements it; tests use a fake.
//
// The board is saved (a map refers to it), and it is always read before the maps it owns, so a
// stream that refers to a board not yet read is refused (see NewBlankSerializedObject below).
//
// The items' script methods also reach the board through it: its script machine, episode index, map
// effects and item menu, the items of a name around a cell, and the table of next building levels that
// the buildings' scripts hand in once per level. The game application installs the board of the current
// game (SetCurrentGameBoard), which is the one an item's script value is made for.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "platform/yasper.h"
#include "script/vm/Tinypy.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeFactories.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Sexy {

class CheckActions;
class CoreItem;
class IMapCamera;
class IPriorityCluster;
class IQuestsMgr;
class NVmItem;
class NVm;
class PassMap;
class MapCluster;
class SerializeContainer;
class Unit;
class UnitSpeeds;

class ILevelBoard : public ISerializeItem {
public:
    // The map of a location the board has (SetCurrentLocation makes one); a negative index means the
    // current location. A board may answer null for an index that names no location.
    virtual yasper::ptr<PassMap> GetPassMap(int32_t locationIndex) = 0;
    virtual yasper::ptr<MapCluster> GetCluster(int32_t locationIndex) = 0;
    virtual int32_t GetCurrentLocation() const = 0;
    // The cluster of a location the board already has; null for any other index (nothing is created).
    virtual yasper::ptr<MapCluster> FindCluster(int32_t locationIndex) = 0;
    // Makes the location current; its map and cluster are created on first use.
    virtual void SetCurrentLocation(int32_t locationIndex) = 0;
    // The buildings manager's build-priority cluster of the location, created when missing; the board
    // keeps it.
    virtual IPriorityCluster* GetPriorityCluster(int32_t locationIndex) = 0;
    // The name of the level's resource group (the settings' "res_section"), and its load through the
    // resource manager.
    virtual void SetResourceGroupName(const AvString& groupName) = 0;
    virtual void LoadLevelResources() = 0;
    // The level's episode and level numbers, and the application's "Effects" setting.
    virtual int32_t GetEpisodeIndex() const = 0;
    virtual int32_t GetLevelIndex() const = 0;
    virtual bool AreEffectsEnabled() const = 0;
    // The board's uid counter, incremented, formatted "%d".
    virtual int32_t NextUid() = 0;
    // Removes the plain items (not buildings, not removed or invisible items, not items that clear the
    // fog) standing on the cell of the location.
    virtual void RemoveItem(int32_t locationIndex, NCell cell) = 0;
    // The tasks manager cancels the general's walking tasks.
    virtual void CancelWalkGeneralTasks() = 0;
    // Sorts an item that is not a unit into its location's cluster again after its footprint changed.
    virtual void AddItemToCluster(const yasper::ptr<CoreItem>& item) = 0;
    // Hand a newly read or made item to the board, which runs its script creation, queues "on_create" to
    // it and places it on the map and in the depth sorter (a building or other item only when placeOnMap).
    virtual void CreateUnit(const yasper::ptr<Unit>& unit) = 0;
    virtual void CreateBuilding(const yasper::ptr<CoreItem>& item, bool placeOnMap) = 0;
    // A new camera for a map of the board.
    virtual yasper::ptr<IMapCamera> CreateCamera() = 0;
    // Writes or reads the record of the script object that stands for a saved object (an item's or a
    // manager's twin), given the object's script handle (may be empty) and its serializable face. With
    // twinRequired (a manager, the interface: objects that are never without their twin), a record that
    // binds no script object is a damaged save and fails the load.
    virtual void SerializeScriptObject(const yasper::ptr<NVmItem>& holder, ISerializeItem* object,
                                       SerializeContainer* container, bool twinRequired) = 0;

    // Appends an item's checks object to the board's list of checks (CheckActionsList), which the board
    // drives on every "global_event" message and saves.
    virtual void RegisterChecks(CheckActions* checks) = 0;
    // The quests manager, null when the board has none.
    virtual IQuestsMgr* GetQuestsMgr() = 0;
    // The units manager's script handle, null when there is none.
    virtual yasper::ptr<NVmItem> GetUnitsMgrVmItem() = 0;
    // The application's level-switching flag (the scripts' "IsSwitchingLevels").
    virtual bool IsSwitchingLevels() = 0;

    // The board's script machine, where its items' script objects live (null for a board without scripts).
    virtual NVm* GetNVm() = 0;
    // A particle effect or an XML animation on the map's scrolling effects layer, at a map position.
    virtual void AddPyroEffectOnMap(const AvString& name, TPoint<float> point) = 0;
    virtual void AddXmlEffectOnMap(const AvString& name, TPoint<float> point) = 0;
    // The interface's popup menu of the item, at a screen point.
    virtual void OpenItemMenu(const yasper::ptr<CoreItem>& item, TPoint<float> point) = 0;

    // The board of the current game; null when no game is open.
    static ILevelBoard* GetCurrentGameBoard();
    static void SetCurrentGameBoard(ILevelBoard* board);

    // The walking speeds and coefficients of the board's units.
    virtual const UnitSpeeds& GetUnitSpeeds() const = 0;
    // The rectangle of map cells the camera shows: x the first column, y the first row, width, height.
    virtual TRect<int> GetVisibleCellRect() = 0;
    // Appends the units of the location whose subtype is the name and whose cell lies within the radius
    // of the cell: dc * dc + (2 * dr) * (2 * dr) <= radius * radius, dc and dr the column and row
    // differences, computed without overflow for any cell.
    virtual void FindItemsByNameInRadius(int32_t locationIndex, const AvString& name, NCell cell, int32_t radius,
                                         AvArray<yasper::ptr<CoreItem>>* out) = 0;

    // The next level of each building level (variant name to variant name) as the scripts first handed
    // it to "GetNextLevelNameInt" on this board; empty until then. Not saved: a loaded level takes the
    // table of its first call again.
    std::optional<AvHashDict<std::string, std::string>> nextLevelNames;
};

template <>
inline ILevelBoard* NewBlankSerializedObject<ILevelBoard>()
{
    ThrowSerializeError("Serialized map refers to a level board that was not read before it");
}

}  // namespace Sexy
