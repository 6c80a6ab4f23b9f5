#pragma once
// What the map and its items ask of the level board that owns them: the map and cluster of a location,
// the current location, fresh uids, the removal of plain items under a new building, and the tasks
// manager's cancel of the general's walks. The board implements it; tests use a fake.

#include "core/NCell.h"
#include "platform/yasper.h"

#include <cstdint>

namespace Sexy {

class PassMap;
class MapCluster;

class ILevelBoard {
public:
    virtual ~ILevelBoard() = default;

    // The map and cluster of a location, created on first use of the index; a negative index means
    // the current location.
    virtual yasper::ptr<PassMap> GetPassMap(int32_t locationIndex) = 0;
    virtual yasper::ptr<MapCluster> GetCluster(int32_t locationIndex) = 0;
    virtual int32_t GetCurrentLocation() const = 0;
    // The board's uid counter, incremented, formatted "%d".
    virtual int32_t NextUid() = 0;
    // Removes the plain items (not buildings, not removed or invisible items, not items that clear the
    // fog) standing on the cell of the location.
    virtual void RemoveItem(int32_t locationIndex, NCell cell) = 0;
    // The tasks manager cancels the general's walking tasks.
    virtual void CancelWalkGeneralTasks() = 0;
};

}  // namespace Sexy
