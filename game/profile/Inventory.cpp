/*
 * Keeps quest items in slots that do not shift: using up an item nulls its slot, so the other
 * items keep their indexes until Clear or a load. Lookups by name act on the first match.
 * Announcements name a position in two ways, by slot index or by ordinal among the filled slots,
 * and listeners must not confuse them.
 */
#include "game/profile/Inventory.h"

#include "game/profile/ProgressEvents.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

#include <string>

namespace Sexy {

namespace {

// A missing "count" means one item, but a "count" without digits gives 0.
int AmountOf(const InventoryItem::Params& params)
{
    return params.find("count") != params.end() ? InventoryItem::ParamToInt(params, "count") : 1;
}

}  // namespace

Inventory::Inventory() : items(kInitialSlots, yasper::ptr<InventoryItem>())
{
    yasper::ptr<EventsManager>& manager = EventsManager::Instance();
    if (manager.IsValid()) {
        manager->AddMsgSystem(&messages);
        // Remembered so that the destructor removes the queue only if it was added; the manager
        // may have appeared or gone in between.
        mRegistered = true;
    }
}

Inventory::~Inventory()
{
    yasper::ptr<EventsManager>& manager = EventsManager::Instance();
    if (mRegistered && manager.IsValid()) manager->RemoveMsgSystem(&messages);
}

void Inventory::Clear()
{
    // Slots added by growth are dropped, and so are the queue's listeners, though its registration
    // with the events manager stays.
    items.Clear();
    for (int i = 0; i < kInitialSlots; ++i) items.Add(yasper::ptr<InventoryItem>());
    messages.RemoveAllListeners();
}

int Inventory::OrdinalOf(int index) const
{
    // With slots a, null, b, the item b at index 2 has ordinal 1.
    int ordinal = 0;
    for (int i = 0; i < index; ++i)
        if (items[size_t(i)].IsValid()) ++ordinal;
    return ordinal;
}

void Inventory::AddItem(const Params& params)
{
    const AvString name = InventoryItem::ParamText(params, "name");
    // The scan goes on past a null slot, because an item of the same name may sit further along
    // and must be topped up instead of duplicated.
    bool sawNull = false;
    for (int32_t i = 0; i < items.Count(); ++i) {
        const yasper::ptr<InventoryItem>& item = items[size_t(i)];
        if (!item.IsValid()) {
            sawNull = true;
            continue;
        }
        if (item->name != name) continue;
        item->count += AmountOf(params);
        AvHashDict<std::string, std::string> slot;
        slot.Insert("slot", std::to_string(i));
        // The event's argument is the ordinal; the slot index travels in the dictionary.
        PostGlobalEvent("inventory_add_qitem", item->name, std::to_string(OrdinalOf(i)), &slot);
        PostGlobalEvent("tasks_refresh");
        return;
    }
    // The appended null slot guarantees that the search below stops inside the array: with four
    // named items it ends at index 4, while a, null, b, null gives index 1.
    if (!sawNull) items.Add(yasper::ptr<InventoryItem>());

    int32_t index = 0;
    while (items[size_t(index)].IsValid() && !items[size_t(index)]->name.empty()) ++index;
    yasper::ptr<InventoryItem> item(new InventoryItem());
    item->SetFromParams(params);
    // SetFromParams leaves count at 0, so this sets it to the amount.
    item->count += AmountOf(params);
    items[size_t(index)] = item;

    AvHashDict<std::string, std::string> slot;
    slot.Insert("slot", std::to_string(index));
    PostGlobalEvent("inventory_add_qitem", item->name, std::to_string(OrdinalOf(index)), &slot);
    PostGlobalEvent("inventory_new");
    PostGlobalEvent("tasks_refresh");
}

void Inventory::RemoveItem(const AvString& name, int amount)
{
    for (int32_t i = 0; i < items.Count(); ++i) {
        yasper::ptr<InventoryItem>& item = items[size_t(i)];
        if (!item.IsValid() || item->name != name) continue;
        // Sent before the count drops, with the slot index and not the ordinal, and also when only
        // part of the stack is taken.
        messages.SendMsg("inventory_remove_qitem", name, std::to_string(i), nullptr);
        item->count -= amount;
        // A count of 3 less 2 keeps the item with 1; less 5 frees the slot.
        if (item->count <= 0) item = yasper::ptr<InventoryItem>();
        SendLevelEvent("inventory_remove_qitem");
        PostGlobalEvent("inventory_remove");
        PostGlobalEvent("tasks_refresh");
        return;
    }
}

void Inventory::ChangeItem(const AvString& name, const Params& params)
{
    for (int32_t i = 0; i < items.Count(); ++i) {
        yasper::ptr<InventoryItem>& item = items[size_t(i)];
        if (!item.IsValid() || item->name != name) continue;
        const int ordinal = OrdinalOf(i);
        item->SetFromParams(params);
        // The count restarts at 1; a "count" among the parameters is ignored here.
        item->count = 1;
        PostGlobalEvent("tasks_refresh");
        // An empty new name deletes the item, and then no "inventory_change" is posted.
        if (item->name.empty())
            item = yasper::ptr<InventoryItem>();
        else
            PostGlobalEvent("inventory_change", std::to_string(ordinal));
        return;
    }
}

bool Inventory::HasItem(const AvString& name) const
{
    for (const yasper::ptr<InventoryItem>& item : items)
        if (item.IsValid() && item->name == name) return true;
    return false;
}

bool Inventory::HasAnyItem() const
{
    for (const yasper::ptr<InventoryItem>& item : items)
        if (item.IsValid()) return true;
    return false;
}

yasper::ptr<InventoryItem> Inventory::GetItem(int index) const
{
    // An index out of range gives the same null as an empty slot.
    if (index < 0 || index >= items.Count()) return yasper::ptr<InventoryItem>();
    return items[size_t(index)];
}

int Inventory::GetItemCount(const AvString& name) const
{
    for (const yasper::ptr<InventoryItem>& item : items)
        if (item.IsValid() && item->name == name) return item->count;
    return 0;
}

int Inventory::GetNonEmptyCount() const
{
    int count = 0;
    // Stricter than HasAnyItem: the item must also have a name and a positive count.
    for (const yasper::ptr<InventoryItem>& item : items)
        if (item.IsValid() && !item->name.empty() && item->count > 0) ++count;
    return count;
}

void Inventory::Serialize(SerializeContainer* container)
{
    if (container->IsReading()) items.Clear();
    SerializeArrayOfSharedPtr(*container, items);
    messages.Serialize(container);
}

}  // namespace Sexy
