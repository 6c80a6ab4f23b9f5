#pragma once
// The sound id of a sound resource by its narrow resource name: the name is turned into the resource
// identifier through the application's name table, then the resource manager gives the id. With
// throwIfMissing a missing resource raises ResourceManagerException; without it the answer is -1.

#include <string>

namespace Sexy {

int GetGlobalSound(const std::string& name, bool throwIfMissing);

}  // namespace Sexy
