#pragma once
// Broadcasts application-wide game events to every registered message queue. Events raised during a
// tick become, at the manager's next Update, one "global_event" message in each registered queue (first
// parameter the event's name, second its first text, named parameters its parameters); the queues'
// owners then drain them as usual. SendEventNow bypasses the queues.
//
// There is one manager for the process: constructing one (with new) makes it the instance, and
// Release drops it. Reaching the instance while there is none runs the null-pointer guard.
//
// Threads: the level-loading thread registers queues while the main thread delivers events, so one lock
// guards the list of queues and the pending events (registration, removal, Clear, new events). Delivery
// takes a snapshot under the lock and posts outside it, so a listener may register, remove or raise
// events while it runs. A queue is removed on the thread that delivers (its owner's), never while a
// delivery on another thread may still post into it.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "platform/yasper.h"
#include "script/services/Event.h"

#include <mutex>
#include <string>

namespace Sexy {

class NMsgSystem;

class EventsManager {
public:
    // Becomes the process-wide instance (the previous one, if any, is released).
    EventsManager();
    virtual ~EventsManager() = default;
    EventsManager(const EventsManager&) = delete;
    EventsManager& operator=(const EventsManager&) = delete;

    // The process-wide instance (possibly empty).
    static yasper::ptr<EventsManager>& Instance();
    // Empties the process-wide pointer; the manager goes when nothing else holds it.
    static void Release();
    static void ReleaseInstance() { Release(); }
    // Called by a queue's destructor: takes the queue out of the instance's list, if there is an
    // instance; true when the queue was still registered.
    static bool ForgetDestroyedMsgSystem(NMsgSystem* msgSystem);

    // No duplicate check: a queue registered twice receives every event twice.
    void AddMsgSystem(NMsgSystem* msgSystem);
    // Removes the first entry equal to the pointer.
    void RemoveMsgSystem(NMsgSystem* msgSystem);
    // Forgets every queue and every pending event.
    void Clear();

    void AddEvent(const AvString& name, const AvString& param1, const AvString& param2,
                  const AvHashDict<std::string, std::string>* params);
    // Calls OnMsg("global_event", name, param1, no parameters) on every listener of every queue
    // registered now; nothing is queued.
    void SendEventNow(const AvString& name, const AvString& param1);
    // Posts the pending events into every registered queue, oldest first. dt is not used.
    void Update(int dt);

    int GetMsgSystemCount() const;
    int GetPendingCount() const;

private:
    // The registered queues now.
    AvArray<NMsgSystem*> SnapshotMsgSystems() const;
    // Whether the queue is still registered (it may have been removed by an earlier listener).
    bool IsRegistered(const NMsgSystem* msgSystem) const;

    mutable std::mutex mLock;
    AvArray<NMsgSystem*> mMsgSystems;
    AvArray<yasper::ptr<Event>> mPending;
};

}  // namespace Sexy
