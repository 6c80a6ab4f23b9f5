#pragma once
// A counted pointer to a map item saved with its kind, so that reading makes an object of the right
// class: a tag-3 record with the kind (0 core item or null, 1 building, 2 unit, 3 other item), then the
// counted-pointer record through that class. An unknown kind raises SerializeError.

#include "platform/yasper.h"

namespace Sexy {

class CoreItem;
class SerializeContainer;

void SerializeCoreItemPtr(SerializeContainer* container, yasper::ptr<CoreItem>* item);

}  // namespace Sexy
