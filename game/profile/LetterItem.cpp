/*
 * Saves or loads four of a letter's fields in a fixed order; a load leaves the other three as they
 * were.
 */
#include "game/profile/LetterItem.h"

#include "serialize/SerializeContainer.h"

namespace Sexy {

void LetterItem::Serialize(SerializeContainer* container)
{
    container->SerializeString(&text);
    container->SerializeString(&uid);
    container->SerializeInt(&location);
    container->SerializeBool(&unread);
}

}  // namespace Sexy
