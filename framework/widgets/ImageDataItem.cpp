#include "framework/widgets/ImageDataItem.h"

#include <memory>
#include <unordered_map>

#include "engine/KSysLock.h"
#include "framework/widgets/AutoCrit.h"

namespace Sexy {

namespace {

struct DataCache {
    KSysLock lock;
    std::unordered_map<std::string, std::unique_ptr<ImageDataItem>> items;
};

DataCache& Cache()
{
    static DataCache cache;
    return cache;
}

}  // namespace

ImageDataItem* AcquireImageDataItem(const std::string& path)
{
    if (path.empty()) return nullptr;
    DataCache& cache = Cache();
    AutoCrit hold(cache.lock);
    auto found = cache.items.find(path);
    if (found == cache.items.end()) return nullptr;
    ++found->second->mRefCount;
    return found->second.get();
}

ImageDataItem* AddImageDataItem(const std::string& path, unsigned char* buffer, int32_t size,
                                const std::string& filePath)
{
    if (path.empty()) {
        delete[] buffer;
        return nullptr;
    }
    DataCache& cache = Cache();
    AutoCrit hold(cache.lock);
    std::unique_ptr<ImageDataItem>& slot = cache.items[path];
    if (slot) {
        ++slot->mRefCount;
        delete[] buffer;
        return slot.get();
    }
    slot = std::make_unique<ImageDataItem>();
    slot->mBuffer = buffer;
    slot->mSize = size;
    slot->mRefCount = 1;
    slot->mFilePath = filePath;
    return slot.get();
}

void ReleaseImageDataItem(const std::string& path)
{
    if (path.empty()) return;
    DataCache& cache = Cache();
    AutoCrit hold(cache.lock);
    auto found = cache.items.find(path);
    if (found == cache.items.end()) return;
    ImageDataItem& item = *found->second;
    if (--item.mRefCount < 1) {
        delete[] item.mBuffer;
        cache.items.erase(found);
    }
}

size_t CountImageDataItems()
{
    DataCache& cache = Cache();
    AutoCrit hold(cache.lock);
    return cache.items.size();
}

}  // namespace Sexy
