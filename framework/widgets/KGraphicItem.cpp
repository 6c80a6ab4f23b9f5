#include "framework/widgets/KGraphicItem.h"

#include <memory>
#include <unordered_map>

#include "engine/KGraphic.h"
#include "engine/KSysLock.h"
#include "framework/widgets/AutoCrit.h"

namespace Sexy {

namespace {

struct PictureCache {
    KSysLock lock;
    std::unordered_map<std::string, std::unique_ptr<KGraphicItem>> items;
};

PictureCache& Cache()
{
    static PictureCache cache;
    return cache;
}

}  // namespace

KGraphicItem* AcquireKGraphicItem(const std::string& path)
{
    if (path.empty()) return nullptr;
    PictureCache& cache = Cache();
    AutoCrit hold(cache.lock);
    auto found = cache.items.find(path);
    if (found == cache.items.end()) return nullptr;
    ++found->second->mRefCount;
    return found->second.get();
}

KGraphicItem* AddKGraphicItem(const std::string& path, KGraphic* picture)
{
    if (path.empty() || !picture) return nullptr;
    PictureCache& cache = Cache();
    AutoCrit hold(cache.lock);
    std::unique_ptr<KGraphicItem>& slot = cache.items[path];
    if (!slot) {
        slot = std::make_unique<KGraphicItem>();
        slot->mPicture = picture;
        slot->mRefCount = 1;
    }
    return slot.get();
}

void ReleaseKGraphicItem(const std::string& path)
{
    if (path.empty()) return;
    PictureCache& cache = Cache();
    AutoCrit hold(cache.lock);
    auto found = cache.items.find(path);
    if (found == cache.items.end()) return;
    KGraphicItem& item = *found->second;
    if (--item.mRefCount < 1) {
        if (item.mPicture) {
            item.mPicture->freePicture();
            delete item.mPicture;
        }
        cache.items.erase(found);
    }
}

size_t CountKGraphicItems()
{
    PictureCache& cache = Cache();
    AutoCrit hold(cache.lock);
    return cache.items.size();
}

}  // namespace Sexy
