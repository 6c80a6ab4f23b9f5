#pragma once
// What the application's script classes reach of the open level: the handed-back level game, its board,
// interface and buildings manager, and the player's stock and level info. Each answer is null (an empty
// pointer) without an application or while no level game is open.

#include "platform/yasper.h"

namespace Sexy {

class BuildingsMgr;
class Game;
class GameApp;
class IGameHud;
class LevelBoard;
class TPDialog;
class UserLevelInfo;
class UserStat;

Game* LevelGameOf(GameApp* app);
LevelBoard* BoardOf(GameApp* app);
IGameHud* HudOf(GameApp* app);
yasper::ptr<BuildingsMgr> BuildingsOf(GameApp* app);
yasper::ptr<UserStat> StockOf(GameApp* app);
yasper::ptr<UserLevelInfo> LevelInfoOf(GameApp* app);

// The application of a script dialog, through its dialog manager; null for a dialog without one.
GameApp* AppOf(TPDialog* dialog);

}  // namespace Sexy
