#pragma once
// A path of map cells from start to destination, as a search returns it and a unit walks it: the cells,
// the search's total cost and the item the walk is aimed at. Shared through counted pointers, saved
// with the game, and handed to scripts as instances of "MapPath_class". Paths come from a pool of their
// own (16 per slab).

#include "core/AvArray.h"
#include "core/Pooled.h"
#include "platform/yasper.h"
#include "script/vm/Tinypy.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class CoreItem;
class NVm;

class MapPath : public ISerializeItem, public Pooled<MapPath, 16> {
public:
    using Pooled<MapPath, 16>::operator new;
    using Pooled<MapPath, 16>::operator delete;

    static constexpr int32_t kScriptMagic = 110;

    MapPath();
    ~MapPath() override;

    void Clear();
    void CopyFrom(const MapPath& other);
    // Drops the first n cells; n below 1 changes nothing, n beyond the count empties the path.
    void RemoveFirstNodes(int32_t n);

    // Cost, target (with its kind tag), then the cells as plain pointers into the map-cell table. A node
    // list that does not start as an array raises SerializeError ("Serialized is not Array").
    void Serialize(SerializeContainer* container) override;
    virtual void Unused() {}

    // A new "MapPath_class" instance holding one count of the path.
    static tinypy::tp_obj ToScriptObject(NVm* vm, const yasper::ptr<MapPath>& path);
    // The class with its one method "__init__"; the level board stores it as "MapPath_class".
    static tinypy::tp_obj RegisterScriptClass(NVm* vm);

    AvArray<void*> nodes;
    float totalCost = 0.0f;
    yasper::ptr<CoreItem> target;
};

}  // namespace Sexy
