/*
 * Answers static level-value reads through one installed source, held as a raw pointer and not
 * owned.
 */
#include "game/items/ILevelValues.h"

namespace Sexy {

namespace {
const ILevelValues* gLevelValues = nullptr;
}

void ILevelValues::SetInstance(const ILevelValues* values)
{
    gLevelValues = values;
}

int32_t ILevelValues::Get(const std::string& name)
{
    return gLevelValues ? gLevelValues->GetLevelValue(name) : 0;
}

}  // namespace Sexy
