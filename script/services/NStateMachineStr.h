#pragma once
// A machine holding one named state at a time, optionally with a time limit. Every change is reported to
// a native receiver and, as "state_machine" messages ("change", "enter", "exit"), to the owner's message
// queue, where the owner's script sees them. The owner calls Update once per tick, just before it drains
// its queue, so the messages of a tick reach the script in the same tick.
//
// A state that runs out is left for "inactive", which has no time: a machine resting there reports
// "exit" and "enter" of "inactive" on every update.
//
// A "StateMachine" instance is bound to a machine with
// SetNativeInScript(tp, &machine, instance, &machine.GetHolderLinks()), so that its holder is cleared
// when the machine dies.

#include "core/AvString.h"
#include "script/bridge/ScriptHolderLinks.h"
#include "script/services/IStatesReceiverStr.h"
#include "script/services/NStateStr.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class NMsgSystem;

class NStateMachineStr : public ISerializeItem {
public:
    // The time that asks for a state without a time limit.
    static constexpr int32_t kEndless = -1;

    NStateMachineStr() = default;
    NStateMachineStr(const NStateMachineStr&) = delete;
    NStateMachineStr& operator=(const NStateMachineStr&) = delete;
    ~NStateMachineStr() override = default;

    void SetReceiver(IStatesReceiverStr* newReceiver) { receiver = newReceiver; }

    // Requests a state for time milliseconds (kEndless: no limit). The machine's first state is taken
    // silently; later ones need the receiver's consent and post "change".
    void SetState(const AvString& name, int32_t time);
    // Reports the entry of a new state, runs the countdown and handles running out.
    void Update(int32_t dt);

    const AvString& GetCurrentState() const { return current.name; }
    // The script holders bound to this machine; cleared when it dies.
    ScriptHolderLinks& GetHolderLinks() { return mHolderLinks; }

    // resetPending, current, requested, spareFlag; receiver and queue stay.
    void Serialize(SerializeContainer* container) override;

    bool resetPending = false;
    NStateStr current;
    NStateStr requested;
    bool spareFlag = false;
    IStatesReceiverStr* receiver = nullptr;  // not owned
    NMsgSystem* msgSystem = nullptr;         // not owned; null posts nothing

private:
    void Post(const AvString& kind, const AvString& stateName);
    void EnterState(const AvString& stateName);

    ScriptHolderLinks mHolderLinks;
};

}  // namespace Sexy
