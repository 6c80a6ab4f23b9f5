#pragma once
// A named screen rectangle that the in-level interface watches: while the mouse pointer is inside it,
// the interface's script hears the zone's name. Held by value in the zones watcher's list and saved
// in place with it.

#include "core/AvString.h"
#include "core/TRect.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class MoveZone : public ISerializeItem {
public:
    MoveZone() = default;
    MoveZone(const AvString& zoneName, const TRect<int>& zoneRect) : name(zoneName), rect(zoneRect) {}
    MoveZone(const MoveZone&) = default;
    MoveZone& operator=(const MoveZone&) = default;

    // The name as a string record, then the rectangle as a rectangle record.
    void Serialize(SerializeContainer* container) override;

    AvString name;
    TRect<int> rect;  // x, y, width, height in screen pixels
};

}  // namespace Sexy
