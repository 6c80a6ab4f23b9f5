/*
 * Puts a class number in front of a map item's counted pointer, because a reader has no object to
 * ask and must choose the class before the pointer's record is read. Writing finds the number by
 * dynamic_cast, and reading switches on it.
 */
#include "game/items/SerializeCoreItemPtr.h"

#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/Unit.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

namespace Sexy {

namespace {

// Reads through a pointer of the concrete class and converts afterwards. When the record yields
// null, the item keeps what it held before the call.
template <class T>
void ReadAs(SerializeContainer* container, yasper::ptr<CoreItem>* item)
{
    yasper::ptr<T> typed;
    SerializeSharedPtr<T>(container, &typed);
    if (typed.IsValid()) *item = yasper::ptr<CoreItem>(typed);
}

}  // namespace

void SerializeCoreItemPtr(SerializeContainer* container, yasper::ptr<CoreItem>* item)
{
    int kind = 0;
    // A null item stays kind 0, as does an object of none of the three classes.
    if (container->IsWriting() && item->IsValid()) {
        CoreItem* object = item->GetRawPointer();
        if (dynamic_cast<Building*>(object))
            kind = 1;
        else if (dynamic_cast<Unit*>(object))
            kind = 2;
        else if (dynamic_cast<DifferentItem*>(object))
            kind = 3;
    }
    container->SerializeInt(&kind);
    if (container->IsWriting()) {
        SerializeSharedPtr<CoreItem>(container, item);
        return;
    }
    if (!container->IsReading()) return;
    switch (kind) {
    case 0: SerializeSharedPtr<CoreItem>(container, item); break;
    case 1: ReadAs<Building>(container, item); break;
    case 2: ReadAs<Unit>(container, item); break;
    case 3: ReadAs<DifferentItem>(container, item); break;
    default: ThrowSerializeError("Serialized map item kind %d is unknown", kind);
    }
}

}  // namespace Sexy
