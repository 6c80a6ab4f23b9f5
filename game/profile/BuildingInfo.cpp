/*
 * Sets a building's starting state from its level settings, and saves or loads all its fields.
 */
#include "game/profile/BuildingInfo.h"

#include "serialize/SerializeContainer.h"

namespace Sexy {

void BuildingInfo::InitState()
{
    // Without can_build, a max_variant of "level_2" still opens the building and "level_1" does
    // not.
    const bool open = can_build || max_variant != "level_1";
    unlocked = open;
    placed = false;
    placedCount = 0;
    skip_suspend = false;
    is_visible = open;
}

// Values are read back in the order they were written, so moving or adding a field changes the
// saved layout.
void BuildingInfo::Serialize(SerializeContainer* container)
{
    container->SerializeString(&name);
    container->SerializeUInt(&nameHash);
    container->SerializeString(&max_variant);
    container->SerializeBool(&is_buildable);
    container->SerializeBool(&unlocked);
    container->SerializeBool(&can_build);
    container->SerializeInt(&priority);
    container->SerializeBool(&placed);
    container->SerializeInt(&placedCount);
    container->SerializeString(&complete_event);
    container->SerializeString(&remove_on);
    container->SerializeBool(&skip_suspend);
    container->SerializeBool(&is_visible);
}

}  // namespace Sexy
