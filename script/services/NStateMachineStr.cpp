/*
 * Moves a machine from one named state to the next and reports the steps to the receiver and the
 * message queue. SetState only replaces the current state; its entry is reported by the next
 * Update, which also counts down and handles running out. A state of 30 updated with a dt of 16 is
 * entered and drops to 14, then to 0, and is left in the third Update.
 */
#include "script/services/NStateMachineStr.h"

#include "script/services/FrameworkConstants.h"
#include "script/services/NMsgSystem.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

void NStateMachineStr::SetState(const AvString& name, int32_t time)
{
    if (time == kEndless) {
        requested.Set(name, 100, false, false);
        // The 100 is never counted down, as Step returns early for an endless state; being above
        // 0, it keeps Update off the exit branch.
        requested.endless = true;
    } else {
        requested.Set(name, time, false, false);
    }
    if (current.name.empty()) {
        current.CopyFrom(requested);
        return;
    }
    // A refusal leaves the current state running, while requested keeps the refused one.
    if (receiver && !receiver->CanChangeState(&current, &requested)) return;
    if (msgSystem) {
        NMsgSystem::Params params;
        params.Insert("prev_state", current.name);
        params.Insert("next_state", name);
        msgSystem->SendMsg(StateMachineMsgName(), StateChangeWord(), AvString(), &params);
    }
    current.CopyFrom(requested);
}

void NStateMachineStr::Update(int32_t dt)
{
    if (!resetPending && !current.name.empty()) {
        bool entryCut = false;
        if (!current.entered) {
            current.entered = true;
            // Copied because the receiver may call SetState and replace current before the message
            // is posted.
            const AvString entering = current.name;
            if (receiver) receiver->OnStateEnter(&current);
            Post(StateEnterWord(), entering);
            entryCut = !current.entered;  // the receiver set another state
        }
        if (!entryCut) {
            if (current.timeLeft > 0) {
                if (!current.paused) current.Step(dt);
            } else {
                const AvString leaving = current.name;
                if (receiver) receiver->OnStateExit(&current);
                Post(StateExitWord(), leaving);
                // Time above 0 here means the receiver chose a follow-up state during OnStateExit,
                // and that one is kept.
                if (current.timeLeft <= 0) EnterState(InactiveStateName());
            }
        }
    }
    if (resetPending) {
        resetPending = false;
        // A reset reports neither an exit nor an entry.
        current.Set(InactiveStateName(), 0, false, true);
    }
}

void NStateMachineStr::EnterState(const AvString& stateName)
{
    // Marked as entered because the entry is reported right here.
    current.Set(stateName, 0, false, true);
    if (receiver) receiver->OnStateEnter(&current);
    Post(StateEnterWord(), stateName);
}

void NStateMachineStr::Post(const AvString& kind, const AvString& stateName)
{
    if (msgSystem) msgSystem->SendMsg(StateMachineMsgName(), kind, stateName, nullptr);
}

void NStateMachineStr::Serialize(SerializeContainer* container)
{
    container->SerializeBool(&resetPending);
    current.SerializeWrapper(container);
    requested.SerializeWrapper(container);
    container->SerializeBool(&spareFlag);
}

}  // namespace Sexy
