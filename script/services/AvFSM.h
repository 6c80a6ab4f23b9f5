#pragma once
// A table-driven state machine whose states and events are strings. Transitions are declared as
// (event, from, to); events are queued and, when processed, move the machine along the matching
// transition after the receiver agrees that the current state may be left and the next one entered.
//
// For each event e processed in state c the receiver hears, in order: OnHandle(c, e); OnCanExit(c, e)
// (false drops the event); the transition lookup (none drops it); OnCanEnter(t, e) (false drops it);
// OnExit(c, t); the change; OnEnter(t, e); OnStateChanged().
//
// An "FSM_class" instance is bound to a machine with
// SetNativeInScript(tp, &fsm, instance, &fsm.GetHolderLinks()), so that its holder is cleared when the
// machine dies.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "platform/yasper.h"
#include "script/bridge/ScriptHolderLinks.h"
#include "script/services/IFSMReceiver.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class AvFSM : public ISerializeItem {
public:
    // event -> target state, one table per source state, shared through counted pointers.
    using EventTable = AvHashDict<AvString, AvString>;
    using TransitionTable = AvHashDict<AvString, yasper::ptr<EventTable>>;

    AvFSM() = default;
    AvFSM(const AvFSM&) = delete;
    AvFSM& operator=(const AvFSM&) = delete;
    ~AvFSM() override = default;

    void SetReceiver(IFSMReceiver* newReceiver) { mReceiver = newReceiver; }
    IFSMReceiver* GetReceiver() const { return mReceiver; }

    // Activates the machine in the state; the receiver is not told.
    void Init(const AvString& state);
    // The first declaration of a (from, event) pair wins; later ones are ignored.
    void AddTransition(const AvString& event, const AvString& from, const AvString& to);
    // Queues the event; with now, processes the queue at once (also on an inactive machine).
    void HandleEvent(const AvString& event, bool now);
    // Processes the events queued so far; events queued meanwhile wait for the next pass.
    void ProcessEvents();
    // When active: ProcessEvents, then the receiver's OnStateUpdate.
    void Update(int dt);

    AvString GetCurrentState() const { return mCurrentState; }
    const AvString& GetPreviousState() const { return mPreviousState; }
    const AvString& GetInitialState() const { return mInitialState; }
    bool IsActive() const { return mActive; }
    const AvArray<AvString>& GetEvents() const { return mEvents; }
    const TransitionTable& GetTransitions() const { return mTransitions; }
    // The script holders bound to this machine; cleared when it dies.
    ScriptHolderLinks& GetHolderLinks() { return mHolderLinks; }

    // active, the three state names, the queued events, then the transitions (count, and per source
    // state its name and its event table).
    void Serialize(SerializeContainer* container) override;

private:
    void ProcessEvent(const AvString& event);
    void SerializeTransitions(SerializeContainer* container);

    bool mActive = false;
    AvString mInitialState;
    AvString mCurrentState;
    AvString mPreviousState;
    AvArray<AvString> mEvents;
    TransitionTable mTransitions;
    IFSMReceiver* mReceiver = nullptr;  // not owned
    ScriptHolderLinks mHolderLinks;
};

}  // namespace Sexy
