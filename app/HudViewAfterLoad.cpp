/*
 * Counts a loaded level's updates and logs its interface once, then goes idle.
 */
#include "app/HudViewAfterLoad.h"

#include "app/LevelStateDump.h"
#include "game/hud/HudView.h"
#include "game/hud/MainWidget.h"
#include "game/level/Game.h"

namespace Sexy {

void HudViewAfterLoad::Update(Game& game)
{
    if (!IsWaiting()) return;
    ++mUpdates;
    auto* hud = dynamic_cast<MainWidget*>(game.GetGameHud());
    if (!hud) {
        Stop();
        return;
    }
    // Update 20 is the earliest that can log; from update 1000 a sliding panel no longer delays
    // it.
    if (mUpdates < kFirstUpdates || (!IsHudAtRest(*hud) && mUpdates < kLastUpdate)) return;
    LogHudView("after load", game);
    Stop();
}

}  // namespace Sexy
