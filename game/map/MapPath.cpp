/*
 * Holds a walk's cells, cost and target, and carries them through saves and into scripts. The
 * cells are borrowed pointers: clearing, copying or shortening a path never creates or frees a
 * cell, while the target is a counted pointer that the path shares.
 */
#include "game/map/MapPath.h"

#include "game/items/CoreItem.h"
#include "game/items/SerializeCoreItemPtr.h"
#include "game/map/MapCell.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/lib/Builtins.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeTags.h"

namespace Sexy {

MapPath::MapPath()
{
    Clear();
}

MapPath::~MapPath() = default;

void MapPath::Clear()
{
    nodes.clear();
    totalCost = 0.0f;
    target = yasper::ptr<CoreItem>();
}

void MapPath::CopyFrom(const MapPath& other)
{
    totalCost = other.totalCost;
    target = other.target;
    nodes.AssignArray(other.nodes);
}

// The check for n below 1 must precede the cast, which would turn a negative n into a huge count.
// With 5 nodes, n = 2 leaves 3 and n = 8 leaves none; totalCost stays unchanged.
void MapPath::RemoveFirstNodes(int32_t n)
{
    if (n < 1) return;
    const size_t count = std::min(nodes.size(), static_cast<size_t>(n));
    nodes.erase(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(count));
}

void MapPath::Serialize(SerializeContainer* container)
{
    container->SerializeFloat(&totalCost);
    SerializeCoreItemPtr(container, &target);
    if (container->IsWriting()) {
        container->WriteByte(kSerializeTagArray);
        container->WriteInt(static_cast<int>(nodes.size()));
        for (void* node : nodes) {
            // Nodes are stored untyped, so everything put in the list must really be a MapCell
            // pointer.
            MapCell* cell = static_cast<MapCell*>(node);
            SerializeStaticPtr<MapCell>(container, &cell);
        }
        return;
    }
    if (!container->IsReading()) return;
    nodes.clear();
    container->ExpectTag(kSerializeTagArray, "Serialized is not Array");
    const int count = container->ReadElementCount();
    for (int i = 0; i < count; ++i) {
        MapCell* cell = nullptr;
        SerializeStaticPtr<MapCell>(container, &cell);
        nodes.push_back(cell);
    }
}

// The instance shares the path rather than copying it, so later changes to the path show in both.
tinypy::tp_obj MapPath::ToScriptObject(NVm* vm, const yasper::ptr<MapPath>& path)
{
    return CreateTPInstanceWithPtr("MapPath_class", vm->GetMachine(), kScriptMagic, path);
}

tinypy::tp_obj MapPath::RegisterScriptClass(NVm* vm)
{
    tinypy::tp_machine* tp = vm->GetMachine();
    const tinypy::tp_obj cls = tinypy::tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", &InitWithCData);
    return cls;
}

}  // namespace Sexy
