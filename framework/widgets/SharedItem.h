#pragma once
// One entry of the image or font manager: the shared object (null while not loaded, or after a purge)
// and the number of handles that refer to it. Handles are made and dropped on the loader threads and
// the main thread at once, so the count is atomic and the object is published with release/acquire.
// `mLoading` is set while one thread loads the object; a second requester waits for it.

#include <atomic>
#include <cstdint>

namespace Sexy {

template <class T>
class SharedItem {
public:
    SharedItem() = default;
    virtual ~SharedItem() = default;
    SharedItem(const SharedItem&) = delete;
    SharedItem& operator=(const SharedItem&) = delete;

    T* GetObject() const { return mObject.load(std::memory_order_acquire); }
    void SetObject(T* object) { mObject.store(object, std::memory_order_release); }
    int32_t GetRefCount() const { return mRefCount.load(); }
    void AddRef() { ++mRefCount; }
    void Release() { --mRefCount; }

    std::atomic<bool> mLoading{false};

private:
    std::atomic<T*> mObject{nullptr};
    std::atomic<int32_t> mRefCount{0};
};

}  // namespace Sexy
