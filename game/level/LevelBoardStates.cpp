#include "game/level/LevelBoard.h"

namespace Sexy {

void LevelBoard::OnMsg(const AvString&, const AvString&, const AvString&, const Params&) {}

void LevelBoard::OnStateEnter(NStateStr*) {}

void LevelBoard::OnStateExit(NStateStr*) {}

bool LevelBoard::CanChangeState(NStateStr*, NStateStr*)
{
    return true;
}

void LevelBoard::OnEffectComplete(std::string, std::string, std::string) {}

void LevelBoard::PostBoardMessage(const AvString&, const AvString&, const AvString&, const Params&) {}

void LevelBoard::EnableScriptClicksAfter(int32_t) {}

void LevelBoard::TimeIsUp() {}

void LevelBoard::SetGameState(const AvString&) {}

AvString LevelBoard::GetGameState() const
{
    return AvString();
}

}  // namespace Sexy
