#include "game/level/LevelAmbience.h"

#include "script/lib/NPlayer.h"

namespace Sexy {

namespace {
const char* const kUfoAmbience = "SND_UFO_AMBIENCE";
}

void UpdateLocationAmbience(NPlayer* player, const LocationAmbience& where)
{
    if (!where.hasFonSound) return;
    if (where.episode == kUfoEpisode && where.level == kUfoLevel && where.location == kUfoLocation) {
        if (where.ufoCrystalTaken) return;
        player->PlaySoundCycled(kUfoAmbience, 1.0);
    } else if (player->IsSoundPlaying(kUfoAmbience)) {
        // Only a hum that plays is faded out: the sound manager reports a fade of a sample that does not
        // loop as a fault, and every other location of every level comes here.
        player->StopSoundCycled(kUfoAmbience);
    }
    if (!where.fonSound.empty()) player->SetFonSound(where.fonSound);
}

float RedGemCoefficient(int64_t redGems)
{
    return static_cast<float>(1.0 + 0.125 * (static_cast<double>(redGems) + 1.0));
}

}  // namespace Sexy
