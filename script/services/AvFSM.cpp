/*
 * Drives string-named states from a queue of events. HandleEvent appends to the queue;
 * ProcessEvents, called from there or from Update, takes the queue and gives its events one by one
 * to ProcessEvent, which asks the receiver and the transition table. Until a receiver and a
 * current state are set, events stay queued. Serialize stores neither the receiver nor the holder
 * links.
 */
#include "script/services/AvFSM.h"

#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

namespace Sexy {

void AvFSM::Init(const AvString& state)
{
    mActive = true;
    mInitialState = state;
    mCurrentState = state;
}

void AvFSM::AddTransition(const AvString& event, const AvString& from, const AvString& to)
{
    yasper::ptr<EventTable>& table = mTransitions[from];
    if (!table.IsValid()) table = yasper::ptr<EventTable>(new EventTable());
    table->Insert(event, to);  // a declared pair keeps its first target
}

void AvFSM::HandleEvent(const AvString& event, bool now)
{
    mEvents.Add(event);
    if (now) ProcessEvents();
}

void AvFSM::ProcessEvents()
{
    if (!mReceiver || mCurrentState.empty() || mEvents.empty()) return;
    AvArray<AvString> batch;
    // The swap empties mEvents before a callback can run, so a HandleEvent made by the receiver
    // never changes the list being walked. If that call has now set, its event is processed inside
    // the callback, ahead of the rest of this batch.
    batch.swap(mEvents);
    for (const AvString& event : batch) ProcessEvent(event);
}

void AvFSM::ProcessEvent(const AvString& event)
{
    const AvString state = mCurrentState;
    mReceiver->OnHandle(state, event);
    if (!mReceiver->OnCanExit(state, event)) return;
    const auto from = mTransitions.find(state);
    if (from == mTransitions.end() || !from->second.IsValid()) return;
    const auto to = from->second->find(event);
    if (to == from->second->end()) return;
    // Copied out of the table, because the receiver is called before the last use and could
    // declare transitions that move the entry.
    const AvString target = to->second;
    if (!mReceiver->OnCanEnter(target, event)) return;
    mReceiver->OnExit(state, target);
    // Changed between the two calls, so GetCurrentState still gives the old state in OnExit and
    // the new one in OnEnter.
    mPreviousState = state;
    mCurrentState = target;
    mReceiver->OnEnter(target, event);
    mReceiver->OnStateChanged();
}

void AvFSM::Update(int dt)
{
    if (!mActive) return;
    ProcessEvents();
    if (!mCurrentState.empty() && mReceiver) mReceiver->OnStateUpdate(mCurrentState, dt);
}

void AvFSM::Serialize(SerializeContainer* container)
{
    container->SerializeBool(&mActive);
    container->SerializeString(&mInitialState);
    container->SerializeString(&mCurrentState);
    container->SerializeString(&mPreviousState);
    if (container->IsReading()) mEvents.Clear();  // the saved queue replaces the one in memory
    SerializeArray(*container, mEvents);
    SerializeTransitions(container);
}

void AvFSM::SerializeTransitions(SerializeContainer* container)
{
    if (container->IsWriting()) {
        container->WriteInt(static_cast<int>(mTransitions.size()));
        for (auto& entry : mTransitions) {
            container->WriteStdStringRaw(entry.first);
            // A source state without a table is written as an empty one, since the reader expects
            // a table after each name.
            EventTable empty;
            SerializeDict(*container, entry.second.IsValid() ? *entry.second : empty);
        }
        return;
    }
    if (!container->IsReading()) return;
    const int count = container->ReadElementCount();
    // Filled separately and swapped in at the end, so transitions declared before the read are
    // replaced, not merged.
    TransitionTable read;
    for (int i = 0; i < count; ++i) {
        AvString from;
        container->ReadStdStringRaw(&from);
        yasper::ptr<EventTable> table(new EventTable());
        SerializeDict(*container, *table);
        read.Insert(from, table);  // a source state stored twice keeps its first table
    }
    mTransitions.swap(read);
}

}  // namespace Sexy
