#pragma once
// The one process-wide name of the game's folder inside the per-user data folder. The application sets
// it at construction ("Harrowind") and from its "PROFILE_PATH_NAME" global at start-up; the data folder
// is composed from it once, on first use.
//
// Only a single plain folder name without control characters is taken; any other name is refused with
// a log line and the previous name stays.

#include <string>

namespace Sexy {

// True when the name was taken.
bool SetProfileFolderName(const std::u16string& name);
std::u16string GetProfileFolderName();
inline std::u16string GetProfilePathName()
{
    return GetProfileFolderName();
}

}  // namespace Sexy
