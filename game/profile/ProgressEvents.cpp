/*
 * Forwards progress notices along two separate routes, looking up the receiver on each call and
 * dropping the notice when there is none.
 */
#include "game/profile/ProgressEvents.h"

#include "game/profile/IProgressHost.h"
#include "script/services/EventsManager.h"

namespace Sexy {

void PostGlobalEvent(const AvString& name, const AvString& param1, const AvString& param2,
                     const AvHashDict<std::string, std::string>* params)
{
    yasper::ptr<EventsManager>& manager = EventsManager::Instance();
    if (manager.IsValid()) manager->AddEvent(name, param1, param2, params);
}

void SendLevelEvent(const AvString& name)
{
    IProgressHost* host = IProgressHost::Get();
    // The null test guards the HasLevelBoard call.
    if (host && host->HasLevelBoard()) host->SendLevelEvent(name);
}

}  // namespace Sexy
