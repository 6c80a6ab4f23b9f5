#pragma once
// The change notices of the player's progress: global events queued with the events manager, and
// events handed to the level's events object through the installed progress host.

#include "core/AvHashDict.h"
#include "core/AvString.h"

#include <string>

namespace Sexy {

// Queues (name, param1, param2, params) with the events manager; nothing when there is no manager.
void PostGlobalEvent(const AvString& name, const AvString& param1 = AvString(), const AvString& param2 = AvString(),
                     const AvHashDict<std::string, std::string>* params = nullptr);

// Hands the event to the level's events object; nothing without a level board (the global part of a
// notice goes on all the same).
void SendLevelEvent(const AvString& name);

}  // namespace Sexy
