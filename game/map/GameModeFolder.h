#pragma once
// The game-mode folder (the profile's "game_mode_folder") becomes part of resource paths such as
// "res/xml/<folder>/templates.xml" and the level files: it must be one plain path component, so that
// a damaged profile cannot lead a reader outside the game mode's data.

#include "core/AvString.h"

namespace Sexy {

// Not empty, not "..", and without '/', '\' or NUL.
bool IsPlainFolderName(const AvString& folder);

}  // namespace Sexy
