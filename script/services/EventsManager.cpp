/*
 * Collects application-wide events and passes them to the registered message queues. AddEvent
 * stores an event, and Update later posts the stored ones to the queues, while SendEventNow skips
 * the store and calls the queues' listeners directly. mLock guards the two lists and is released
 * before a queue or listener is called, so those can call back into the manager. Queues are held
 * as plain pointers and must be taken out by the time they are destroyed.
 */
#include "script/services/EventsManager.h"

#include "script/services/FrameworkConstants.h"
#include "script/services/NMsgSystem.h"

namespace Sexy {

yasper::ptr<EventsManager>& EventsManager::Instance()
{
    // Never destroyed, so queues destroyed late at exit can still ask it.
    static yasper::ptr<EventsManager>* instance = new yasper::ptr<EventsManager>();
    return *instance;
}

// Constructing a manager installs it as the instance. The counted pointer takes over this object,
// so it has to be created with new, and a manager installed earlier loses that reference.
EventsManager::EventsManager()
{
    Instance() = yasper::ptr<EventsManager>(this);
}

void EventsManager::Release()
{
    Instance().release();
}

// Static, so it also works when no manager is installed. The pointer is only compared, never
// followed. Every entry of the queue goes, and walking backwards means an erase shifts only
// entries already checked.
bool EventsManager::ForgetDestroyedMsgSystem(NMsgSystem* msgSystem)
{
    EventsManager* manager = Instance().get();
    if (!manager) return false;
    const std::lock_guard<std::mutex> hold(manager->mLock);
    bool found = false;
    for (int i = manager->mMsgSystems.Count() - 1; i >= 0; --i) {
        if (manager->mMsgSystems[static_cast<size_t>(i)] == msgSystem) {
            manager->mMsgSystems.EraseAt(i);
            found = true;
        }
    }
    return found;
}

void EventsManager::AddMsgSystem(NMsgSystem* msgSystem)
{
    const std::lock_guard<std::mutex> hold(mLock);
    // Duplicates are kept: a queue added twice is sent each event twice and needs two
    // RemoveMsgSystem calls.
    mMsgSystems.Add(msgSystem);
}

void EventsManager::RemoveMsgSystem(NMsgSystem* msgSystem)
{
    const std::lock_guard<std::mutex> hold(mLock);
    for (int i = 0; i < mMsgSystems.Count(); ++i) {
        if (mMsgSystems[static_cast<size_t>(i)] == msgSystem) {
            mMsgSystems.EraseAt(i);
            return;
        }
    }
}

void EventsManager::Clear()
{
    const std::lock_guard<std::mutex> hold(mLock);
    mMsgSystems.Clear();
    mPending.Clear();
}

int EventsManager::GetMsgSystemCount() const
{
    const std::lock_guard<std::mutex> hold(mLock);
    return mMsgSystems.Count();
}

int EventsManager::GetPendingCount() const
{
    const std::lock_guard<std::mutex> hold(mLock);
    return mPending.Count();
}

void EventsManager::AddEvent(const AvString& name, const AvString& param1, const AvString& param2,
                             const AvHashDict<std::string, std::string>* params)
{
    const yasper::ptr<Event> event(new Event(name, param1, param2, params));
    const std::lock_guard<std::mutex> hold(mLock);
    mPending.Add(event);
}

// The copy is made while the lock is held, so the caller can walk its own list without it.
AvArray<NMsgSystem*> EventsManager::SnapshotMsgSystems() const
{
    const std::lock_guard<std::mutex> hold(mLock);
    return mMsgSystems;
}

bool EventsManager::IsRegistered(const NMsgSystem* msgSystem) const
{
    const std::lock_guard<std::mutex> hold(mLock);
    for (NMsgSystem* registered : mMsgSystems)
        if (registered == msgSystem) return true;
    return false;
}

void EventsManager::SendEventNow(const AvString& name, const AvString& param1)
{
    static const AvHashDict<std::string, std::string> noParams;
    // Queues registered now; a listener may unregister queues while it runs, so each is looked up
    // again before its listeners are called, and after every listener.
    for (NMsgSystem* queue : SnapshotMsgSystems()) {
        // IsRegistered is asked first, so the pointer of a queue removed by a listener is not
        // followed to read its size.
        for (size_t j = 0; IsRegistered(queue) && j < queue->GetListeners().size(); ++j)
            queue->GetListeners()[j]->OnMsg(GlobalEventMsgName(), name, param1, noParams);
    }
}

void EventsManager::Update(int /*dt*/)
{
    AvArray<yasper::ptr<Event>> delivering;
    AvArray<NMsgSystem*> queues;
    {
        // Both lists are taken under one lock. An event added while these are being posted goes
        // into the emptied mPending and waits for the next Update.
        const std::lock_guard<std::mutex> hold(mLock);
        if (mPending.empty()) return;
        delivering = mPending;
        mPending.Clear();
        queues = mMsgSystems;
    }
    // Posting only queues the message: no listener runs here, so the queues stay registered.
    for (const yasper::ptr<Event>& event : delivering) {
        for (NMsgSystem* queue : queues)
            queue->SendMsg(GlobalEventMsgName(), event->name, event->param1, &event->params);
    }
}

}  // namespace Sexy
