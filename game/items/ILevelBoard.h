#pragma once
// What the map and its items ask of the level board that owns them: the map and cluster of a location,
// the current location, the build-priority clusters and the level's resource group (for the level
// reader), the level's numbers and the effects setting (for the background), fresh uids, the removal of plain items under a new building, the tasks
// manager's cancel of the general's walks, a camera for each map, and the script pass of saved items.
// The board implements it; tests use a fake.
//
// The board is saved (a map refers to it), and it is always read before the maps it owns, so a
// stream that refers to a board not yet read is refused (see NewBlankSerializedObject below).

#include "core/AvString.h"
#include "core/NCell.h"
#include "platform/yasper.h"
#include "script/vm/Tinypy.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeFactories.h"

#include <cstdint>

namespace Sexy {

class IMapCamera;
class IPriorityCluster;
class PassMap;
class MapCluster;
class SerializeContainer;

class ILevelBoard : public ISerializeItem {
public:
    // The map and cluster of a location, created on first use of the index; a negative index means
    // the current location.
    virtual yasper::ptr<PassMap> GetPassMap(int32_t locationIndex) = 0;
    virtual yasper::ptr<MapCluster> GetCluster(int32_t locationIndex) = 0;
    virtual int32_t GetCurrentLocation() const = 0;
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
    // A new camera for a map of the board.
    virtual yasper::ptr<IMapCamera> CreateCamera() = 0;
    // Writes or reads the script object that stands for a saved object (an item's twin).
    virtual void SerializeScriptObject(tinypy::tp_obj scriptObject, ISerializeItem* object,
                                       SerializeContainer* container) = 0;
};

template <>
inline ILevelBoard* NewBlankSerializedObject<ILevelBoard>()
{
    ThrowSerializeError("Serialized map refers to a level board that was not read before it");
}

}  // namespace Sexy
