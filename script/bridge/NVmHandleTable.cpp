/*
 * Keeps script values alive for the C++ handles that refer to them. Each rooted handle owns one
 * index in a script list that the machine keeps, and freed indexes are reused before the list
 * grows. The mutex guards the handle set and the slot bookkeeping; it is not recursive, so code
 * running under it must not call the public methods.
 */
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
        // Hangs the list from the machine, so the collector does not take it while mRoots, a plain
        // C++ field, refers to it.
        tp_keep(tp, list);
        mRoots = list;
        mMachine = tp;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // The handle already has a slot, so its new object replaces the old one and the rooted count
    // stays the same.
    if (item->mRootSlot >= 0) {
        tp_list_set(tp, mRoots, item->mRootSlot, item->mObject);
        return;
    }
    int32_t slot;
    if (!mFreeSlots.empty()) {
        slot = mFreeSlots.back();
        mFreeSlots.pop_back();
        tp_list_set(tp, mRoots, slot, item->mObject);
    } else {
        // The length before the append is the index of the new entry: a list of 3 gives slot 3.
        slot = tp_len_raw(tp, mRoots);
        tp_list_append(tp, mRoots, item->mObject);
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
    // A negative slot means not rooted, so unrooting twice, as Forget followed by Detach does,
    // lowers the count once.
    if (item->mRootSlot < 0) return;
    if (mRoots.type == TP_LIST && item->mRootSlot < tp_len_raw(mMachine, mRoots)) {
        tp_list_set(mMachine, mRoots, item->mRootSlot, tp_None);
        mFreeSlots.push_back(item->mRootSlot);
    }
    item->mRootSlot = -1;
    mRooted--;
}

void NVmHandleTable::DetachAll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // OnMachineGone clears each handle's owner, so a handle deleted later does not come back to
    // this table.
    for (NVmItem* item : mItems) item->OnMachineGone();
    mItems.clear();
    mFreeSlots.clear();
    mRoots = tp_None;
    mMachine = nullptr;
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
