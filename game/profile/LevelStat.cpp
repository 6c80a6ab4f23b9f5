/*
 * Saves or loads a level's numbers and then its gems, emptying the list before a load so that no
 * earlier gems remain.
 */
#include "game/profile/LevelStat.h"

#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

namespace Sexy {

void LevelStat::Serialize(SerializeContainer* container)
{
    container->SerializeInt(&episode);
    container->SerializeInt(&level);
    container->SerializeInt(&reserved0);
    if (container->IsReading()) gems.Clear();
    SerializeTaggedStringArray(*container, gems);
}

}  // namespace Sexy
