#pragma once
// The per-user data folder, where everything the game writes for its user lives (log, settings, player
// files, saved games): $XDG_DATA_HOME (or ~/.local/share) + "/" + the profile folder name + "/", made
// readable by the user only. The path is composed once, on the first call that can make the folder, so
// the profile folder name must be set before; until then (or when the folder cannot be made) the result
// is empty and callers build names relative to the current folder.

#include <string>

namespace Sexy {

std::u16string GetUserDataFolder();

// The middle part of the data folder's path, between the data home and the profile folder name: a plain
// folder name, or empty (this game never sets one, so its folder sits right in the data home). Only a
// name set before the data folder is first composed counts; any other than a single plain name is refused.
bool SetCompanyFolderName(const std::u16string& name);
std::u16string GetCompanyFolderName();

// The folder of the system fonts the game's text falls back to, ending with '/': the stored setting
// "FontsFolder" when the application has one, else the data set's "res/fonts/sys/". Found on first use
// and kept to the end of the process.
std::u16string GetWindowsFontsFolder();

}  // namespace Sexy
