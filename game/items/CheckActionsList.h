#pragma once
// The level board's list of registered checks objects, in registration order, and the drive of their
// game actions: for a global event, every checks object in turn finds and tries each of its game actions
// that waits on the event, then drops the ones that have run. The list holds plain pointers (each item
// owns its checks object), so the board takes out the checks of removed items before it lets the items
// go, and it saves the list as plain-pointer records.

#include "core/AvArray.h"
#include "core/AvString.h"

namespace Sexy {

class CheckActions;
class SerializeContainer;

class CheckActionsList {
public:
    void Add(CheckActions* checks) { mEntries.Add(checks); }

    // What the board does with a "global_event" message (the event's name is its first text).
    void OnGlobalEvent(const AvString& eventName);

    // Takes out the checks objects whose owner has been removed.
    void DropRemovedOwners();

    // The entries as plain-pointer records; reading appends to the list.
    void Serialize(SerializeContainer* container);

    const AvArray<CheckActions*>& GetEntries() const { return mEntries; }

private:
    AvArray<CheckActions*> mEntries;
};

}  // namespace Sexy
