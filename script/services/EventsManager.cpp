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

EventsManager::EventsManager()
{
    Instance() = yasper::ptr<EventsManager>(this);
}

void EventsManager::Release()
{
    Instance().release();
}

bool EventsManager::ForgetDestroyedMsgSystem(NMsgSystem* msgSystem)
{
    EventsManager* manager = Instance().get();
    if (!manager) return false;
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
    mMsgSystems.Add(msgSystem);
}

void EventsManager::RemoveMsgSystem(NMsgSystem* msgSystem)
{
    for (int i = 0; i < mMsgSystems.Count(); ++i) {
        if (mMsgSystems[static_cast<size_t>(i)] == msgSystem) {
            mMsgSystems.EraseAt(i);
            return;
        }
    }
}

void EventsManager::Clear()
{
    mMsgSystems.Clear();
    mPending.Clear();
    mDelivering.Clear();
}

void EventsManager::AddEvent(const AvString& name, const AvString& param1, const AvString& param2,
                             const AvHashDict<std::string, std::string>* params)
{
    mPending.Add(yasper::ptr<Event>(new Event(name, param1, param2, params)));
}

void EventsManager::SendEventNow(const AvString& name, const AvString& param1)
{
    static const AvHashDict<std::string, std::string> noParams;
    const int count = mMsgSystems.Count();
    // A listener may unregister queues while it runs: sizes are checked again after every call.
    for (int i = 0; i < count && i < mMsgSystems.Count(); ++i) {
        NMsgSystem* queue = mMsgSystems[static_cast<size_t>(i)];
        for (size_t j = 0; j < queue->GetListeners().size(); ++j) {
            queue->GetListeners()[j]->OnMsg(GlobalEventMsgName(), name, param1, noParams);
            // The queue may have gone with its owner: then its listeners are not read again.
            if (i >= mMsgSystems.Count() || mMsgSystems[static_cast<size_t>(i)] != queue) break;
        }
    }
}

void EventsManager::Update(int /*dt*/)
{
    if (mPending.empty()) return;
    mDelivering = mPending;
    mPending.Clear();
    for (const yasper::ptr<Event>& event : mDelivering) {
        for (NMsgSystem* queue : mMsgSystems)
            queue->SendMsg(GlobalEventMsgName(), event->name, event->param1, &event->params);
    }
    mDelivering.Clear();
}

}  // namespace Sexy
