#pragma once
// What an event-driven state machine asks and tells its owner. Every operation has a default: both
// questions answer true, the notifications do nothing.

#include "core/AvString.h"

namespace Sexy {

class IFSMReceiver {
public:
    virtual ~IFSMReceiver() = default;

    // May the machine enter state because of event?
    virtual bool OnCanEnter(AvString state, AvString event);
    // May the machine leave state because of event?
    virtual bool OnCanExit(AvString state, AvString event);
    // The state has been entered.
    virtual void OnEnter(AvString state, AvString event);
    // The state is being left for next.
    virtual void OnExit(AvString state, AvString next);
    // A transition has completed.
    virtual void OnStateChanged();
    // The event is being processed in the state.
    virtual void OnHandle(AvString state, AvString event);
    // Once per Update of an active machine, with the elapsed milliseconds.
    virtual void OnStateUpdate(AvString state, int dt);
};

}  // namespace Sexy
