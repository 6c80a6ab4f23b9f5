#pragma once
// The one way a player's name becomes part of a file path. Player names are outside input (typed by
// the player, read from "users.dat" or from the setting "UserName"), so:
// - ordinary characters of any script stay as they are ("profile_Abc.dat" keeps its form);
// - "/", "\", "%", control characters, the zero unit and unpaired surrogates are written as "%XXXX"
//   (the UTF-16 unit in four upper-case hex digits), so no name can reach another folder;
// - a file name longer than the file system allows fails, with a log line.
// The path is the per-user data folder followed by the file name; it is opened as UTF-8.

#include <string>

namespace Sexy {

// folder + prefix + the escaped name + suffix; false (logged) when the file name would be too long.
bool PlayerFilePath(const std::u16string& folder, const char* prefix, const std::u16string& name, const char* suffix,
                    std::u16string* path);

// The escaped form of the name alone.
std::u16string EscapePlayerName(const std::u16string& name);

}  // namespace Sexy
