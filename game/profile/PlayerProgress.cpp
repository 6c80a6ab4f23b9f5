/*
 * Forwards the world's questions about the player to whichever UserStat, UserLevelInfo and
 * IProgressHost are current at the moment of the call. It caches none of them, so a replaced
 * instance is picked up by the next call. Getters fall back to a neutral value when their source
 * is missing.
 */
#include "game/profile/PlayerProgress.h"

#include "game/profile/IProgressHost.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"

namespace Sexy {

PlayerProgress::PlayerProgress()
{
    IPlayerProgress::Set(this);
}

PlayerProgress::~PlayerProgress()
{
    // With A built before B, B is the installed one, so destroying A must leave the pointer alone.
    if (IPlayerProgress::Get() == this) IPlayerProgress::Set(nullptr);
}

AvString PlayerProgress::GetGameModeFolder()
{
    IProgressHost* host = IProgressHost::Get();
    return host ? host->GetUserInfo("game_mode_folder") : AvString();
}

int PlayerProgress::GetLevelValue(const AvString& name)
{
    const yasper::ptr<UserLevelInfo>& info = UserLevelInfo::Instance();
    return info.IsValid() ? info->GetLevelValue(name) : 0;
}

void PlayerProgress::SetLevelValue(const AvString& name, int value)
{
    const yasper::ptr<UserLevelInfo>& info = UserLevelInfo::Instance();
    // Without a level info the value is dropped, not kept for a later one.
    if (info.IsValid()) info->SetLevelValue(name, value);
}

void PlayerProgress::AddLevelValue(const AvString& name, int delta)
{
    const yasper::ptr<UserLevelInfo>& info = UserLevelInfo::Instance();
    if (info.IsValid()) info->AddLevelValue(name, delta);
}

yasper::ptr<NRes> PlayerProgress::GetStock()
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    // The fallback is a null pointer, not an empty stock, so callers must test it.
    return stat.IsValid() ? stat->stock : yasper::ptr<NRes>();
}

float PlayerProgress::GetTimeLeftRatio()
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    return stat.IsValid() ? stat->GetTimeLeftRatio() : 0.0f;
}

float PlayerProgress::GetTimeElapsedRatio()
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    // Without a stat this and GetTimeLeftRatio both give 0, so the two do not sum to 1 then.
    return stat.IsValid() ? stat->GetTimeElapsedRatio() : 0.0f;
}

bool PlayerProgress::IsRelaxMode()
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    return stat.IsValid() && stat->relaxMode;
}

bool PlayerProgress::HasInventoryItem(const AvString& name)
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    return stat.IsValid() && stat->inventory->HasItem(name);
}

int PlayerProgress::GetInventoryItemCount(const AvString& name)
{
    const yasper::ptr<UserStat>& stat = UserStat::Instance();
    // The fallback 0 agrees with HasInventoryItem answering false.
    return stat.IsValid() ? stat->inventory->GetItemCount(name) : 0;
}

}  // namespace Sexy
