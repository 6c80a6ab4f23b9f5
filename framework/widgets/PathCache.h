#pragma once
// A process-wide cache of reference-counted entries by narrow path (an Item has an int32_t mRefCount),
// every lookup, addition and release under the cache's one lock. The image file bytes and the engine
// pictures shared by the images of one file are each kept in one.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/KSysLock.h"
#include "framework/widgets/AutoCrit.h"

namespace Sexy {

template <class Item>
class PathCache {
public:
    // The process's one cache of this kind of entry.
    static PathCache& Shared()
    {
        static PathCache cache;
        return cache;
    }

    // The entry with one more reference, or null (also for an empty path).
    Item* Acquire(const std::string& path)
    {
        if (path.empty()) return nullptr;
        AutoCrit hold(mLock);
        auto found = mItems.find(path);
        if (found == mItems.end()) return nullptr;
        ++found->second->mRefCount;
        return found->second.get();
    }

    // Calls fill(slot) under the lock with the path's slot (empty when the path is absent) and returns the
    // entry the slot then holds.
    template <class Fill>
    Item* Add(const std::string& path, Fill fill)
    {
        AutoCrit hold(mLock);
        std::unique_ptr<Item>& slot = mItems[path];
        fill(slot);
        return slot.get();
    }

    // Drops one reference; the last one calls free(entry) and removes the entry.
    template <class Free>
    void Release(const std::string& path, Free free)
    {
        if (path.empty()) return;
        AutoCrit hold(mLock);
        auto found = mItems.find(path);
        if (found == mItems.end()) return;
        Item& item = *found->second;
        if (--item.mRefCount < 1) {
            free(item);
            mItems.erase(found);
        }
    }

    size_t Count()
    {
        AutoCrit hold(mLock);
        return mItems.size();
    }

private:
    KSysLock mLock;
    std::unordered_map<std::string, std::unique_ptr<Item>> mItems;
};

}  // namespace Sexy
