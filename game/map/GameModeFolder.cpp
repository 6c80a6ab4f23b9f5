/*
 * Tests whether a folder name can serve as a single path component.
 */
#include "game/map/GameModeFolder.h"

#include <string>

namespace Sexy {

bool IsPlainFolderName(const AvString& folder)
{
    if (folder.empty() || folder == "..") return false;
    // The explicit length 3 keeps the NUL in the searched set.
    return folder.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace Sexy
