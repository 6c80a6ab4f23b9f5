#pragma once
// The level's atmosphere that does not need the board itself: the background sound chosen for the
// current location (with the one sublevel that plays the UFO's looped hum until its crystal is taken),
// and the red gems' bonus coefficient.

#include "core/AvString.h"

#include <cstdint>

namespace Sexy {

class NPlayer;

// What the background-sound choice reads about the current location and the player.
struct LocationAmbience {
    bool hasFonSound = false;  // the location's level settings name a background sound at all
    AvString fonSound;         // that setting; empty keeps the sound that plays
    int32_t episode = 0;
    int32_t level = 0;
    int32_t location = 0;
    bool ufoCrystalTaken = false;  // the player's level value "UFO_CRYSTAL_TAKEN" exists
};

// The sublevel with the UFO's ambience.
constexpr int32_t kUfoEpisode = 2;
constexpr int32_t kUfoLevel = 6;
constexpr int32_t kUfoLocation = 3;

// Sets the location's background sound: nothing without a "fon_sound" setting; in the UFO's sublevel
// the looped "SND_UFO_AMBIENCE" plays (and nothing changes at all once the crystal is taken); anywhere
// else that loop stops when it plays, then a non-empty setting becomes the background sound.
void UpdateLocationAmbience(NPlayer* player, const LocationAmbience& where);

// 1 + 0.125 x (red gems + 1), in double precision, stored as a float.
float RedGemCoefficient(int64_t redGems);

}  // namespace Sexy
