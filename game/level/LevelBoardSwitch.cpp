#include "game/level/LevelBoard.h"

namespace Sexy {

void LevelBoard::SwitchLocation(int32_t) {}

void LevelBoard::GetLocationIndices(AvArray<int32_t>*) {}

std::string LevelBoard::GetLevelSetting(const std::string&)
{
    return std::string();
}

bool LevelBoard::HasLevelSetting(const std::string&)
{
    return false;
}

int32_t LevelBoard::GetLevelSettingInt(const std::string&)
{
    return 0;
}

void LevelBoard::MoveCameraToLastClick() {}

void LevelBoard::ShowCrossNo() {}

void LevelBoard::MoveCameraToGeneral() {}

void LevelBoard::MoveCameraToHQ() {}

bool LevelBoard::MoveCameraToUID(const AvString&, bool, bool)
{
    return false;
}

void LevelBoard::RemoveItem(int32_t, int32_t, int32_t) {}

void LevelBoard::TransferUnit(const yasper::ptr<Unit>&, int32_t) {}

void LevelBoard::OpenItemMenu(const yasper::ptr<CoreItem>&, TPoint<float>) {}

void LevelBoard::ApplyRedGemBonus() {}

void LevelBoard::FlyResCount(const AvString&, int32_t, float, float) {}

void LevelBoard::AddPyroEffectOnMap(const AvString&, TPoint<float>) {}

void LevelBoard::AddXmlEffectOnMap(const AvString&, TPoint<float>) {}

void LevelBoard::OpenGameMenu() {}

void LevelBoard::RequestClose() {}

}  // namespace Sexy
