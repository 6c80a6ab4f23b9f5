#pragma once
// The per-user data folder, where everything the game writes for its user lives (log, settings, player
// files, saved games): $XDG_DATA_HOME (or ~/.local/share) + "/" + the profile folder name + "/", made
// readable by the user only. The path is composed once, on the first call that can make the folder, so
// the profile folder name must be set before; until then (or when the folder cannot be made) the result
// is empty and callers build names relative to the current folder.

#include <string>

namespace Sexy {

std::u16string GetUserDataFolder();

// The folder of the system fonts the game's text falls back to, ending with '/': the data set's
// "res/fonts/sys/".
std::u16string GetWindowsFontsFolder();

}  // namespace Sexy
