#include "script/bridge/NVmHandleTable.h"

#include "script/bridge/NVmItem.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

void NVmHandleTable::Attach(NVmItem* item)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mItems.insert(item);
}

void NVmHandleTable::Detach(NVmItem* item)
{
    std::lock_guard<std::mutex> lock(mMutex);
    UnrootLocked(item);
    mItems.erase(item);
}

void NVmHandleTable::Root(tp_machine* tp, NVmItem* item)
{
    if (mRoots.type != TP_LIST) {
        // Made before the lock is taken: making it may run the collector, whose release callbacks may
        // delete handles, which come back here.
        const tp_obj list = tp_make_list(tp);
        _tp_list_append_raw(tp, tp->root.list, list);
        tp_grey_value(tp, list);
        mRoots = list;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (item->mRootSlot >= 0) {
        _tp_list_set(tp, mRoots.list, item->mRootSlot, item->mObject);
        return;
    }
    int32_t slot;
    if (!mFreeSlots.empty()) {
        slot = mFreeSlots.back();
        mFreeSlots.pop_back();
        _tp_list_set(tp, mRoots.list, slot, item->mObject);
    } else {
        slot = mRoots.list->len;
        _tp_list_append_grey(tp, mRoots.list, item->mObject);
    }
    item->mRootSlot = slot;
    mRooted++;
}

void NVmHandleTable::Unroot(NVmItem* item)
{
    std::lock_guard<std::mutex> lock(mMutex);
    UnrootLocked(item);
}

void NVmHandleTable::UnrootLocked(NVmItem* item)
{
    if (item->mRootSlot < 0) return;
    if (mRoots.type == TP_LIST && item->mRootSlot < mRoots.list->len) {
        mRoots.list->items[item->mRootSlot] = tp_None;
        mFreeSlots.push_back(item->mRootSlot);
    }
    item->mRootSlot = -1;
    mRooted--;
}

void NVmHandleTable::DetachAll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (NVmItem* item : mItems) item->OnMachineGone();
    mItems.clear();
    mFreeSlots.clear();
    mRoots = tp_None;
    mRooted = 0;
}

int NVmHandleTable::AttachedCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(mItems.size());
}

int NVmHandleTable::RootedCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRooted;
}

}  // namespace Sexy
