#include "game/draw/LayerModifier.h"

namespace Sexy {

LayerModifier::~LayerModifier() = default;

void LayerModifier::Serialize(SerializeContainer*) {}

}  // namespace Sexy
