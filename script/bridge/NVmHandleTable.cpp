#include "script/bridge/NVmHandleTable.h"

#include "script/bridge/NVmItem.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

void NVmHandleTable::Attach(NVmItem* item)
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.insert(item);
}

void NVmHandleTable::Detach(NVmItem* item)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UnrootLocked(item);
    items_.erase(item);
}

void NVmHandleTable::Root(tp_machine* tp, NVmItem* item)
{
    if (roots_.type != TP_LIST) {
        // Made before the lock is taken: making it may run the collector, whose release callbacks may
        // delete handles, which come back here.
        const tp_obj list = tp_make_list(tp);
        _tp_list_append_raw(tp, tp->root.list, list);
        tp_grey_value(tp, list);
        roots_ = list;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (item->rootSlot_ >= 0) {
        _tp_list_set(tp, roots_.list, item->rootSlot_, item->object_);
        return;
    }
    std::int32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        _tp_list_set(tp, roots_.list, slot, item->object_);
    } else {
        slot = roots_.list->len;
        _tp_list_append_grey(tp, roots_.list, item->object_);
    }
    item->rootSlot_ = slot;
    rooted_++;
}

void NVmHandleTable::Unroot(NVmItem* item)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UnrootLocked(item);
}

void NVmHandleTable::UnrootLocked(NVmItem* item)
{
    if (item->rootSlot_ < 0)
        return;
    if (roots_.type == TP_LIST && item->rootSlot_ < roots_.list->len) {
        roots_.list->items[item->rootSlot_] = tp_None;
        freeSlots_.push_back(item->rootSlot_);
    }
    item->rootSlot_ = -1;
    rooted_--;
}

void NVmHandleTable::DetachAll()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (NVmItem* item : items_)
        item->OnMachineGone();
    items_.clear();
    freeSlots_.clear();
    roots_ = tp_None;
    rooted_ = 0;
}

int NVmHandleTable::AttachedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(items_.size());
}

int NVmHandleTable::RootedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rooted_;
}

} // namespace Sexy
