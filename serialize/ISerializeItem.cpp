/*
 * Supplies the default hooks of saveable objects and brackets the field pass with the load hooks
 * while reading.
 */
#include "serialize/ISerializeItem.h"

#include "serialize/SerializeContainer.h"

namespace Sexy {

ISerializeItem::~ISerializeItem() = default;

void ISerializeItem::DoPythonPart(SerializeContainer*) {}

void ISerializeItem::SerializeWrapper(SerializeContainer* container)
{
    if (container->IsWriting()) {
        Serialize(container);
    } else if (container->IsReading()) {
        // Comes before the field pass, so state reset here cannot overwrite values just read.
        OnBeforeLoad();
        Serialize(container);
        OnAfterLoad();
    }
}

void ISerializeItem::OnBeforeLoad() {}

void ISerializeItem::OnAfterLoad() {}

tinypy::tp_obj ISerializeItem::ToScriptValue(yasper::ptr<ISerializeItem>)
{
    return tinypy::tp_None;
}

}  // namespace Sexy
