/*
 * Keeps one process-wide factory pointer, so that Create returns what the installed factory makes,
 * or null while none is set.
 */
#include "game/level/ILevelHud.h"

namespace Sexy {

namespace {

ILevelHud::Factory& InstalledFactory()
{
    static ILevelHud::Factory factory = nullptr;
    return factory;
}

}  // namespace

void ILevelHud::SetFactory(Factory factory)
{
    InstalledFactory() = factory;
}

ILevelHud* ILevelHud::Create()
{
    const Factory factory = InstalledFactory();
    return factory ? factory() : nullptr;
}

}  // namespace Sexy
