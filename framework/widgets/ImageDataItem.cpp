/*
 * Shares image file bytes between images through one reference-counted cache keyed by path; each
 * entry obtained needs one release under the same path.
 */
#include "framework/widgets/ImageDataItem.h"

#include "framework/widgets/PathCache.h"

namespace Sexy {

ImageDataItem* AcquireImageDataItem(const std::string& path)
{
    return PathCache<ImageDataItem>::Shared().Acquire(path);
}

ImageDataItem* AddImageDataItem(const std::string& path, unsigned char* buffer, int32_t size,
                                const std::string& filePath)
{
    if (path.empty()) {
        delete[] buffer;
        return nullptr;
    }
    return PathCache<ImageDataItem>::Shared().Add(path, [&](std::unique_ptr<ImageDataItem>& slot) {
        if (slot) {
            // With one holder the count goes from 1 to 2; the first buffer stays because that
            // holder may still use it.
            ++slot->mRefCount;
            delete[] buffer;
            return;
        }
        slot = std::make_unique<ImageDataItem>();
        slot->mBuffer = buffer;
        slot->mSize = size;
        slot->mRefCount = 1;
        slot->mFilePath = filePath;
    });
}

void ReleaseImageDataItem(const std::string& path)
{
    // ImageDataItem has no destructor that frees its raw buffer, so this callback does.
    PathCache<ImageDataItem>::Shared().Release(path, [](ImageDataItem& item) { delete[] item.mBuffer; });
}

size_t CountImageDataItems()
{
    return PathCache<ImageDataItem>::Shared().Count();
}

}  // namespace Sexy
