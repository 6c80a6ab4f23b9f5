#pragma once
// The mailbox of one game object. Code posts messages into it at any time; the owner drains it once per
// update and hands every message, in posting order, to each listener in registration order. Messages
// posted while a message is being delivered are delivered by the same drain, after those already queued.
// A queue without listeners drops what is posted into it. The queue itself is locked: global events
// are posted from the main thread while a level's objects are built, and register their mailboxes, on
// the loading thread.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/Pooled.h"
#include "script/services/IMsgListener.h"
#include "serialize/ISerializeItem.h"

#include <mutex>
#include <string>
#include <vector>

namespace Sexy {

class NMsgSystem : public ISerializeItem {
public:
    using Params = AvHashDict<std::string, std::string>;

    // One queued message, from a pool of its own (128 per slab).
    class sMsg : public ISerializeItem, public Pooled<sMsg, 128> {
    public:
        using Pooled<sMsg, 128>::operator new;
        using Pooled<sMsg, 128>::operator delete;

        sMsg() = default;
        sMsg(const AvString& mName, const AvString& mParam1, const AvString& mParam2);

        // name, param1, param2 as string records, then params as a string dictionary record.
        void Serialize(SerializeContainer* container) override;

        AvString name;
        AvString param1;
        AvString param2;
        Params params;
    };

    NMsgSystem() = default;
    NMsgSystem(const NMsgSystem&) = delete;
    NMsgSystem& operator=(const NMsgSystem&) = delete;
    // Discards the queued messages; listeners are not told. A queue still registered with the events
    // manager is taken out of it (and the omission logged), so the manager never posts into freed memory.
    ~NMsgSystem() override;

    // Queues a copy of the message (params copied too; null counts as none). Dropped without listeners.
    void SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params* params);
    // Delivers every queued message, also those posted meanwhile. dt is not used.
    void Update(int dt);
    // Discards the queue, then appends the listener unless it is already registered.
    void AddListener(IMsgListener* listener);
    // Forgets that one listener (the queue and the other listeners stay).
    void RemoveListener(IMsgListener* listener);
    // Discards the queue, then forgets every listener.
    void RemoveAllListeners();
    void ClearQueue();

    // A queued message of this name whose param1 equals the given one, or any param1 when the given one is
    // empty. False without listeners.
    bool HasMsg(const AvString& name, const AvString& param1) const;
    // Discards the queued messages of this name. Nothing without listeners.
    void RemoveMsgByName(const AvString& name);
    // Discards the queued messages whose name and param1 both equal the given ones (an empty param1
    // matches only an empty param1). Nothing without listeners.
    void RemoveMsg(const AvString& name, const AvString& param1);

    // The queued messages only: tag 11, count, each message's body. Reading appends behind the queue.
    void Serialize(SerializeContainer* container) override;

    const std::vector<IMsgListener*>& GetListeners() const { return mListeners; }
    int GetQueueSize() const;
    const sMsg* GetQueued(int index) const;

private:
    template <class Match>
    void RemoveWhere(Match match);

    // Takes the oldest queued message out (null when none is left).
    sMsg* TakeFront();

    mutable std::mutex mQueueLock;
    AvArray<sMsg*> mQueue;
    std::vector<IMsgListener*> mListeners;
    sMsg* mCurrent = nullptr;
};

}  // namespace Sexy
