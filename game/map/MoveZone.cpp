/*
 * One Serialize both writes and reads, so its call order is the layout.
 */
#include "game/map/MoveZone.h"

#include "serialize/SerializeContainer.h"

namespace Sexy {

void MoveZone::Serialize(SerializeContainer* container)
{
    container->SerializeString(&name);
    container->SerializeRect(&rect);
}

}  // namespace Sexy
