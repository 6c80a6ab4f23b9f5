#include "script/services/NMsgSystem.h"

#include "engine/EngineLog.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

#include <algorithm>

namespace Sexy {

NMsgSystem::sMsg::sMsg(const AvString& mName, const AvString& mParam1, const AvString& mParam2)
    : name(mName), param1(mParam1), param2(mParam2)
{}

void NMsgSystem::sMsg::Serialize(SerializeContainer* container)
{
    container->SerializeString(&name);
    container->SerializeString(&param1);
    container->SerializeString(&param2);
    SerializeDict(*container, params);
}

NMsgSystem::~NMsgSystem()
{
    if (EventsManager::ForgetDestroyedMsgSystem(this))
        EngineLog("NMsgSystem: a message queue was destroyed while registered for global events");
    ClearQueue();
    delete mCurrent;
    mCurrent = nullptr;
}

void NMsgSystem::SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params* params)
{
    if (mListeners.empty()) return;
    sMsg* message = new sMsg(name, param1, param2);
    if (params) message->params = *params;
    mQueue.Add(message);
}

void NMsgSystem::Update(int /*dt*/)
{
    if (mListeners.empty()) {
        ClearQueue();
        return;
    }
    while (!mListeners.empty() && !mQueue.empty()) {
        mCurrent = mQueue.front();
        mQueue.EraseAt(0);
        // The list is read again after every call: a listener may add or remove listeners.
        for (size_t i = 0; i < mListeners.size(); ++i) {
            mListeners[i]->OnMsg(mCurrent->name, mCurrent->param1, mCurrent->param2, mCurrent->params);
            if (mListeners.empty()) break;
        }
        delete mCurrent;
        mCurrent = nullptr;
    }
}

void NMsgSystem::AddListener(IMsgListener* listener)
{
    ClearQueue();
    if (std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end()) mListeners.push_back(listener);
}

void NMsgSystem::RemoveListener(IMsgListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void NMsgSystem::RemoveAllListeners()
{
    ClearQueue();
    mListeners.clear();
}

void NMsgSystem::ClearQueue()
{
    AvArray<sMsg*> discarded;
    discarded.swap(mQueue);
    for (sMsg* message : discarded) delete message;
}

bool NMsgSystem::HasMsg(const AvString& name, const AvString& param1) const
{
    if (mListeners.empty()) return false;
    for (const sMsg* message : mQueue) {
        if (message->name == name && (param1.empty() || message->param1 == param1)) return true;
    }
    return false;
}

template <class Match>
void NMsgSystem::RemoveWhere(Match match)
{
    if (mListeners.empty()) return;
    AvArray<sMsg*> kept;
    for (sMsg* message : mQueue) {
        if (match(*message))
            delete message;
        else
            kept.Add(message);
    }
    mQueue.swap(kept);
}

void NMsgSystem::RemoveMsgByName(const AvString& name)
{
    RemoveWhere([&name](const sMsg& message) { return message.name == name; });
}

void NMsgSystem::RemoveMsg(const AvString& name, const AvString& param1)
{
    RemoveWhere([&](const sMsg& message) { return message.name == name && message.param1 == param1; });
}

void NMsgSystem::Serialize(SerializeContainer* container)
{
    SerializeArrayOfPtr(*container, mQueue);
}

}  // namespace Sexy
