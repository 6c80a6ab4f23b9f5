/*
 * Keeps the installed application in one atomic pointer, readable from several threads without a
 * lock.
 */
#include "game/level/ILevelApp.h"

#include <atomic>

namespace Sexy {

namespace {
std::atomic<ILevelApp*> gLevelApp{nullptr};
}

ILevelApp* ILevelApp::Get()
{
    return gLevelApp.load();
}

void ILevelApp::Set(ILevelApp* app)
{
    // The pointer replaced here is not deleted; its owner keeps that duty.
    gLevelApp.store(app);
}

}  // namespace Sexy
