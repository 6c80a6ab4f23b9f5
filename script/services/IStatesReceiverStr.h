#pragma once
// What a string state machine tells its owner. Every operation has a default.

namespace Sexy {

class NStateStr;

class IStatesReceiverStr {
public:
    virtual ~IStatesReceiverStr() = default;

    // The state has been entered.
    virtual void OnStateEnter(NStateStr* state);
    // The state ran out and is being left.
    virtual void OnStateExit(NStateStr* state);
    // Asked before a change that SetState requests; false refuses it.
    virtual bool CanChangeState(NStateStr* current, NStateStr* requested);
};

}  // namespace Sexy
