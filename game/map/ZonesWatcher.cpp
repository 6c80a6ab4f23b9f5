#include "game/map/ZonesWatcher.h"

#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

namespace Sexy {

ZonesWatcher::~ZonesWatcher() = default;

void ZonesWatcher::Serialize(SerializeContainer* container)
{
    if (container->IsWriting()) {
        container->WriteInt(static_cast<int>(zones.size()));
    } else if (container->IsReading()) {
        currentZone = nullptr;
        zones.clear();
        // Every zone's body takes bytes, so a count above the bytes left is a damaged record.
        const int count = container->ReadElementCount();
        zones.resize(static_cast<size_t>(count));
    }
    SerializeFixedArray(*container, zones);
}

}  // namespace Sexy
