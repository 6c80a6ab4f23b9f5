/*
 * Ends the program when a record's Serialize call lands in this base class.
 */
#include "game/draw/NBaseAttr.h"

#include "script/bridge/IBridgeHost.h"

#include <cstdlib>

namespace Sexy {

NBaseAttr::~NBaseAttr() = default;

void NBaseAttr::Serialize(SerializeContainer*)
{
    GetBridgeHost()->ShowFatalError("Wrong deserialization class!");
    std::abort();
}

}  // namespace Sexy
