/*
 * Sets up how a level looks and sounds: the night fade, the clouds, the storage for the fog layers
 * and the ambience of the current location. Both setup methods take a flag that tells a restored
 * level from a new one. A restored level keeps the night values it already has and its managers
 * get no creation message, but the backgrounds of all its valid maps are loaded at once.
 */
#include "engine/EngineLog.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "game/level/LevelAmbience.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/map/PassMap.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/lib/NPlayer.h"
#include "script/services/NGlobals.h"

namespace Sexy {

namespace {

constexpr float kCloudsSpeed = 50.0f;
constexpr int kCompleteInitTime = 10;

void PostCreate(const yasper::ptr<BaseManager>& manager)
{
    if (manager.IsValid()) manager->SendMsg("on_create", "", "", nullptr);
}

}  // namespace

void LevelBoard::SetupDayNight(bool restoring)
{
    if (!restoring) {
        const NGlobals* globals = NGlobals::GetApplicationGlobals();
        // Without the script globals both values fall back to zero, and the fade is still started.
        night.dayStartTime = globals ? globals->GetInt("DAY_START_TIME") : 0;
        night.nightTarget = globals ? static_cast<float>(globals->GetInt("NIGHT_ALPHA")) : 0.0f;
        night.StartFade();
    }
    yasper::ptr<PassMap> first;
    if (maps.TryGet(0, &first) && first.IsValid()) first->underlevel = false;
    if (!restoring) {
        const yasper::ptr<UserStat> stat = UserStat::Instance();
        const bool relax = stat.IsValid() && stat->relaxMode;
        // A new level has no night in relax mode or at the very start: episode 1 level 1 is
        // disabled, episode 1 level 2 is not.
        if ((episode <= 1 && level <= 1) || relax) night.disabled = true;
    }
}

void LevelBoard::InitVisuals(bool restoring)
{
    if (restoring) {
        // Set before the fog loop below, which then covers each valid map instead of the current
        // one alone.
        allLocationsPrepared = true;
        for (auto& entry : maps)
            if (entry.second.IsValid()) entry.second->LoadBackground();
    }
    // Without the cloud picture the flow has no image and no tile, and draws nothing.
    SexyImage* image = GetGlobalImage("IMG_OTHER_CLOUDS", false);
    // The clouds object must exist by now, since only the picture may be null here.
    clouds->SetImage(image);
    clouds->SetSpeed(kCloudsSpeed);
    if (image)
        clouds->SetTileSize(static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()));
    else
        clouds->SetTileSize(0.0f, 0.0f);
    clouds->BuildVertices();
    // The fog layers the level's start makes (StartLevel): their storage is made ahead meanwhile.
    for (auto& entry : maps)
        if (entry.second.IsValid() && (allLocationsPrepared || entry.second == currentMap))
            entry.second->AskFogLayerStorage();
    // The creation messages are for new levels only.
    if (restoring) return;
    PostCreate(buildingsMgr);
    if (buildingsMgr.IsValid()) buildingsMgr->GetSignals().RestartSignal("complete_init", kCompleteInitTime);
    PostCreate(unitsMgr);
    PostCreate(tasksMgr);
    PostCreate(eventsMgr);
    PostCreate(questsMgr);
}

void LevelBoard::UpdateAmbience()
{
    if (!currentMap.IsValid()) return;
    LocationAmbience where;
    where.hasFonSound = currentMap->HasSetting("fon_sound");
    where.fonSound = currentMap->GetSetting("fon_sound");
    where.episode = episode;
    where.level = level;
    where.location = currentLocation;
    const yasper::ptr<UserLevelInfo> info = UserLevelInfo::Instance();
    where.ufoCrystalTaken = info.IsValid() && info->HasLevelValue("UFO_CRYSTAL_TAKEN");
    UpdateLocationAmbience(NPlayer::Instance(), where);
}

}  // namespace Sexy
