#pragma once
// The registries that the saved-game loader fills enrol here once, in the order of their first use; the
// level game's load empties every one of them when it has finished. The list does not own them.

#include "core/AvArray.h"
#include "core/INFree.h"

namespace Sexy {

extern AvArray<INFree*> gStaticDictionaries;

}  // namespace Sexy
