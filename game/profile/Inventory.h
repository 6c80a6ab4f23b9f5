#pragma once
// The player's quest items: a list of slots, each holding an item or null, four at the start and only
// growing until the level reset. Every change is announced as global events (which the inventory's own
// message queue receives too) and, for removals, to the level's events object.
//
// A slot is free when it is null or its item's name is empty.

#include "core/AvArray.h"
#include "game/profile/InventoryItem.h"
#include "platform/yasper.h"
#include "script/services/NMsgSystem.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class Inventory : public ISerializeItem {
public:
    using Params = InventoryItem::Params;
    static constexpr int kInitialSlots = 4;

    // Four null slots; the message queue is registered with the events manager when there is one.
    Inventory();
    ~Inventory() override;
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    void Clear();
    void AddItem(const Params& params);
    void RemoveItem(const AvString& name, int amount);
    void ChangeItem(const AvString& name, const Params& params);
    bool HasItem(const AvString& name) const;
    bool HasAnyItem() const;
    yasper::ptr<InventoryItem> GetItem(int index) const;
    int GetItemCount(const AvString& name) const;
    int GetNonEmptyCount() const;

    // The slots (shared-pointer records), then the queued messages. Reading replaces the slots.
    void Serialize(SerializeContainer* container) override;

    AvArray<yasper::ptr<InventoryItem>> items;
    NMsgSystem messages;

private:
    // The number of non-null slots before the index.
    int OrdinalOf(int index) const;
    bool mRegistered = false;
};

}  // namespace Sexy
