#include "game/items/CheckActions.h"

namespace Sexy {

void CheckActions::Register() {}

void CheckActions::Serialize(SerializeContainer*) {}

}  // namespace Sexy
