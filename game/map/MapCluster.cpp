/*
 * Keeps a location's item lists and uid index in step, and saves them with its quests. Items enter
 * through AddItem, which fills only the general list and the index; the three other lists are
 * filled from outside but emptied here. Each method here that changes the item list, loading
 * included, also raises the shared counter BaseElement::ClickableChanges.
 */
#include "game/map/MapCluster.h"

#include "game/items/CoreItem.h"
#include "game/items/Unit.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeTags.h"

#include <algorithm>

namespace Sexy {

MapCluster::MapCluster(bool noIndex) : noUidIndex(noIndex) {}

MapCluster::~MapCluster() = default;

// A second item with a known uid still joins the list, but lookups keep finding the first. The
// item must be valid when indexing is on, because its uid is read.
void MapCluster::AddItem(const yasper::ptr<CoreItem>& item)
{
    items.push_back(item);
    ++BaseElement::ClickableChanges;
    if (noUidIndex) return;
    yasper::ptr<CoreItem> known;
    if (!byUid.TryGet(item->uid, &known)) byUid.Insert(item->uid, item);
}

namespace {

template <class T>
void RemoveUid(AvArray<yasper::ptr<T>>& list, const AvString& uid)
{
    // Null entries are kept, and the remaining entries keep their order.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&uid](const yasper::ptr<T>& entry) { return entry.IsValid() && entry->uid == uid; }),
               list.end());
}

}  // namespace

void MapCluster::RemoveItemByUid(const AvString& uid)
{
    byUid.Remove(uid);
    ++BaseElement::ClickableChanges;
    RemoveUid(items, uid);
    RemoveUid(mapItems, uid);
    RemoveUid(units, uid);
    RemoveUid(extraUnits, uid);
}

// Takes a position, not a uid, and leaves the index and the other three lists untouched.
void MapCluster::EraseItemAt(int32_t index)
{
    items.EraseAt(index);
    ++BaseElement::ClickableChanges;
}

void MapCluster::Clear()
{
    byUid.Clear();
    ++BaseElement::ClickableChanges;
    items.clear();
    mapItems.clear();
    units.clear();
    extraUnits.clear();
}

// Walks only the general list, so an item held just by one of the other lists is not forwarded.
void MapCluster::DoPythonPart(SerializeContainer* container)
{
    for (const yasper::ptr<CoreItem>& item : items)
        if (item.IsValid()) item->DoPythonPart(container);
}

void MapCluster::Serialize(SerializeContainer* container)
{
    container->SerializeBool(&noUidIndex);
    if (container->IsReading()) ++BaseElement::ClickableChanges;
    SerializeArrayOfSharedPtr<CoreItem>(*container, items);
    SerializeArrayOfSharedPtr<CoreItem>(*container, mapItems);
    SerializeArrayOfSharedPtr<Unit>(*container, units);
    SerializeArrayOfSharedPtr<Unit>(*container, extraUnits);
    SerializeDict(*container, byUid);
    if (container->IsWriting()) {
        container->WriteByte(kSerializeTagArray);
        container->WriteInt(static_cast<int>(quests.size()));
        for (Quest& quest : quests) {
            container->SerializeString(&quest.first);
            // The attribute count goes out twice, before the array tag and after it: two
            // attributes give 2, tag, 2. The reader depends on both.
            container->WriteInt(static_cast<int>(quest.second.size()));
            container->WriteByte(kSerializeTagArray);
            container->WriteInt(static_cast<int>(quest.second.size()));
            for (const std::unique_ptr<NAttr>& attr : quest.second) attr->SerializeWrapper(container);
        }
        return;
    }
    if (!container->IsReading()) return;
    quests.clear();
    container->ExpectTag(kSerializeTagArray, "Serialized is not Array");
    const int questCount = container->ReadElementCount();
    for (int i = 0; i < questCount; ++i) {
        Quest quest;
        container->SerializeString(&quest.first);
        const int attrCount = container->ReadElementCount();
        // The objects must exist before their records are read, since SerializeWrapper is called
        // on each of them.
        for (int k = 0; k < attrCount; ++k) quest.second.emplace_back(new NAttr());
        container->ExpectTag(kSerializeTagArray, "Serialized is not Array");
        if (container->ReadElementCount() != attrCount) throw SerializeError("Serialized Array has another size");
        for (const std::unique_ptr<NAttr>& attr : quest.second) attr->SerializeWrapper(container);
        // Moved because the attributes are held by unique_ptr, which cannot be copied.
        quests.push_back(std::move(quest));
    }
}

}  // namespace Sexy
