#include "game/items/CheckActionsList.h"

#include "game/items/CheckActions.h"
#include "game/items/CoreItem.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializePointers.h"

#include <algorithm>

namespace Sexy {

void CheckActionsList::OnGlobalEvent(const AvString& eventName)
{
    // By index: a script run here may register further checks, which join the end of the list.
    for (size_t i = 0; i < mEntries.size(); ++i) {
        CheckActions* checks = mEntries[i];
        for (size_t a = 0; a < checks->actions.size(); ++a) {
            const yasper::ptr<NGameAction> action = checks->actions[a];  // kept while its scripts run
            const yasper::ptr<NGameAction> found = checks->FindEvent(eventName, action);
            if (found.IsValid()) checks->TryAction(found);
        }
        AvArray<yasper::ptr<NGameAction>>& actions = checks->actions;
        actions.erase(std::remove_if(actions.begin(), actions.end(),
                                     [](const yasper::ptr<NGameAction>& action) { return action->done; }),
                      actions.end());
    }
}

void CheckActionsList::DropRemovedOwners()
{
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                  [](const CheckActions* checks) { return checks->owner && checks->owner->removed; }),
                   mEntries.end());
}

void CheckActionsList::Serialize(SerializeContainer* container)
{
    SerializeArrayOfRawPtr<CheckActions>(*container, mEntries);
    // The checks read back are in the list already: their items joining the board add nothing.
    if (container->IsReading())
        for (CheckActions* checks : mEntries)
            if (checks) checks->registered = true;
}

}  // namespace Sexy
