/*
 * Walks from the application to the open level's objects one null-checked step at a time, so a
 * missing link ends as null or an empty pointer.
 */
#include "app/LevelAccess.h"

#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "app/TPDialog.h"
#include "game/level/Game.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"

namespace Sexy {

Game* LevelGameOf(GameApp* app)
{
    return app ? app->GetLevelGameObject() : nullptr;
}

LevelBoard* BoardOf(GameApp* app)
{
    Game* game = LevelGameOf(app);
    // The raw pointer holds no reference, so a caller must not keep it beyond the board's life.
    return game ? game->GetBoard().get() : nullptr;
}

IGameHud* HudOf(GameApp* app)
{
    Game* game = LevelGameOf(app);
    return game ? game->GetGameHud() : nullptr;
}

yasper::ptr<BuildingsMgr> BuildingsOf(GameApp* app)
{
    LevelBoard* board = BoardOf(app);
    return board ? board->GetBuildingsMgr() : yasper::ptr<BuildingsMgr>();
}

yasper::ptr<UserStat> StockOf(GameApp* app)
{
    return app ? app->GetUserStat() : yasper::ptr<UserStat>();
}

yasper::ptr<UserLevelInfo> LevelInfoOf(GameApp* app)
{
    return app ? app->GetUserLevelInfo() : yasper::ptr<UserLevelInfo>();
}

GameApp* AppOf(TPDialog* dialog)
{
    // Only the manager is tested for null; the dialog itself must be a valid pointer.
    return dialog->GetManager() ? dialog->GetManager()->GetApp() : nullptr;
}

}  // namespace Sexy
