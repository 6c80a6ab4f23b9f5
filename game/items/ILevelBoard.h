#pragma once
// What the map and its items ask of the level board that owns them: the map and cluster of a location,
// the current location, fresh uids, the removal of plain items under a new building, the tasks
// manager's cancel of the general's walks, a camera for each map, the script pass of saved items, and
// what walking units read: the speeds, the cells the camera shows and the effects on the map. The board
// implements it; tests use a fake.
//
// The board is saved (a map refers to it), and it is always read before the maps it owns, so a
// stream that refers to a board not yet read is refused (see NewBlankSerializedObject below).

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

namespace Sexy {

class IMapCamera;
class PassMap;
class MapCluster;
class SerializeContainer;
class UnitSpeeds;

class ILevelBoard : public ISerializeItem {
public:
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
    // A new camera for a map of the board.
    virtual yasper::ptr<IMapCamera> CreateCamera() = 0;
    // Writes or reads the script object that stands for a saved object (an item's twin).
    virtual void SerializeScriptObject(tinypy::tp_obj scriptObject, ISerializeItem* object,
                                       SerializeContainer* container) = 0;

    // The walking speeds and coefficients of the board's units.
    virtual const UnitSpeeds& GetUnitSpeeds() const = 0;
    // The rectangle of map cells the camera shows: x the first column, y the first row, width, height.
    virtual TRect<int> GetVisibleCellRect() = 0;
    // A particle effect or an XML animation on the map's scrolling effects layer, at a map position.
    virtual void AddPyroEffectOnMap(const AvString&, TPoint<float>) {}
};

template <>
inline ILevelBoard* NewBlankSerializedObject<ILevelBoard>()
{
    ThrowSerializeError("Serialized map refers to a level board that was not read before it");
}

}  // namespace Sexy
