/*
 * Queues messages and hands them to the listeners when Update runs, oldest first. The queue owns
 * its messages as raw pointers; TakeFront passes one to mCurrent, and Update deletes it after the
 * listeners have seen it. The queue lock is released before listeners are called, so they may
 * send, search or remove messages from inside OnMsg. With no listener, new messages are dropped
 * and Update discards what is left.
 */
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
    // Comes first, so that the events manager no longer lists this queue while its contents are
    // being freed.
    if (EventsManager::ForgetDestroyedMsgSystem(this))
        EngineLog("NMsgSystem: a message queue was destroyed while registered for global events");
    ClearQueue();
    // The message in delivery has left the queue, so ClearQueue does not free it.
    delete mCurrent;
    mCurrent = nullptr;
}

void NMsgSystem::SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params* params)
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (mListeners.empty()) return;
    sMsg* message = new sMsg(name, param1, param2);
    // Copies the parameters, so the caller's dictionary need not outlive the call; null leaves
    // them empty.
    if (params) message->params = *params;
    mQueue.Add(message);
}

// Ownership passes to the caller; null means the queue is empty.
NMsgSystem::sMsg* NMsgSystem::TakeFront()
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (mQueue.empty()) return nullptr;
    sMsg* front = mQueue.front();
    mQueue.EraseAt(0);
    return front;
}

void NMsgSystem::Update(int /*dt*/)
{
    if (mListeners.empty()) {
        ClearQueue();
        return;
    }
    // Listeners are tested before a message is taken, so none is pulled out once the last listener
    // has gone. Messages sent by a listener during delivery join the end and go out in this same
    // call.
    while (!mListeners.empty() && (mCurrent = TakeFront()) != nullptr) {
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
    // A new listener starts with an empty queue, and messages pending for the earlier ones are
    // lost too. This must precede the lock: ClearQueue takes the same non-recursive mutex and
    // would deadlock under it.
    ClearQueue();
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end()) mListeners.push_back(listener);
}

void NMsgSystem::RemoveListener(IMsgListener* listener)
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void NMsgSystem::RemoveAllListeners()
{
    ClearQueue();
    std::lock_guard<std::mutex> lock(mQueueLock);
    mListeners.clear();
}

void NMsgSystem::ClearQueue()
{
    // Swapping the messages out keeps the lock short; they are deleted after it is released.
    AvArray<sMsg*> discarded;
    {
        std::lock_guard<std::mutex> lock(mQueueLock);
        discarded.swap(mQueue);
    }
    for (sMsg* message : discarded) delete message;
}

// An empty param1 matches any first text: with "signal_msg" queued for "a", both "a" and "" answer
// true, "b" false.
bool NMsgSystem::HasMsg(const AvString& name, const AvString& param1) const
{
    if (mListeners.empty()) return false;
    std::lock_guard<std::mutex> lock(mQueueLock);
    for (const sMsg* message : mQueue) {
        if (message->name == name && (param1.empty() || message->param1 == param1)) return true;
    }
    return false;
}

// Deletes the matching messages and keeps the others in their order. The predicate runs under the
// queue lock, so it must not call back into this queue.
template <class Match>
void NMsgSystem::RemoveWhere(Match match)
{
    if (mListeners.empty()) return;
    std::lock_guard<std::mutex> lock(mQueueLock);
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

// Unlike in HasMsg, an empty param1 is no wildcard: it removes just the messages whose first text
// is empty.
void NMsgSystem::RemoveMsg(const AvString& name, const AvString& param1)
{
    RemoveWhere([&](const sMsg& message) { return message.name == name && message.param1 == param1; });
}

void NMsgSystem::Serialize(SerializeContainer* container)
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    // Covers the waiting messages only; one being delivered is held in mCurrent and is not
    // written.
    SerializeArrayOfPtr(*container, mQueue);
}

int NMsgSystem::GetQueueSize() const
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    return mQueue.Count();
}

// The message still belongs to the queue, so the pointer is good only until that message is
// delivered or removed.
const NMsgSystem::sMsg* NMsgSystem::GetQueued(int index) const
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    return mQueue[static_cast<size_t>(index)];
}

}  // namespace Sexy
