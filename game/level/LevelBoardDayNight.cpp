#include "game/level/LevelBoard.h"

namespace Sexy {

void LevelBoard::SetupDayNight(bool) {}

void LevelBoard::InitVisuals(bool) {}

void LevelBoard::UpdateAmbience() {}

}  // namespace Sexy
