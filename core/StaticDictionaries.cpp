/*
 * Holds the single definition of the registry list that the header declares.
 */
#include "core/StaticDictionaries.h"

namespace Sexy {

AvArray<INFree*> gStaticDictionaries;

}  // namespace Sexy
