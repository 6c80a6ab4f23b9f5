#pragma once
// The handles attached to one machine, and the root slots that keep their twins reachable. The twins sit
// in a list hung from the machine's root; a handle's slot is set when it is initialised and cleared when
// it forgets its twin or dies (clearing writes none and allocates nothing, so it is safe inside the
// collector's release callbacks). Before the machine is freed, DetachAll makes every attached handle
// forget its twin and its machine, so no handle points into a freed machine.

#include "script/vm/Tinypy.h"

#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace Sexy {

class NVmItem;

class NVmHandleTable {
public:
    NVmHandleTable() = default;
    NVmHandleTable(const NVmHandleTable&) = delete;
    NVmHandleTable& operator=(const NVmHandleTable&) = delete;

    void Attach(NVmItem* item);
    // Unroots the handle's twin and forgets the handle.
    void Detach(NVmItem* item);
    // Keeps the handle's twin reachable (in its slot, or a new one).
    void Root(tinypy::tp_machine* tp, NVmItem* item);
    void Unroot(NVmItem* item);
    void DetachAll();

    int AttachedCount() const;
    int RootedCount() const;

private:
    void UnrootLocked(NVmItem* item);

    mutable std::mutex mMutex;
    std::unordered_set<NVmItem*> mItems;
    tinypy::tp_obj mRoots{};                 // a list the machine keeps (tp_keep)
    tinypy::tp_machine* mMachine = nullptr;  // the machine of mRoots
    std::vector<int32_t> mFreeSlots;
    int mRooted = 0;
};

}  // namespace Sexy
