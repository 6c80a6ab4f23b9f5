#pragma once
// Process-wide pieces of image loading: the extensions tried, in order, for a path given without one,
// and the lock that serialises building pictures from file bytes (and, with it, the picture cache's
// lookup-and-add, so two threads loading one file build one picture).

#include <string>
#include <vector>

class KSysLock;

namespace Sexy {

// ".dds", ".png", ".jpg".
const std::vector<std::string>& GetImageExtensions();
KSysLock& GetImageLoadLock();

}  // namespace Sexy
