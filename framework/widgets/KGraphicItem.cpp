/*
 * Keeps engine pictures by path in one shared PathCache, handing it callbacks that fill a new
 * entry or tear down a finished one.
 */
#include "framework/widgets/KGraphicItem.h"

#include "engine/KGraphic.h"
#include "framework/widgets/PathCache.h"

namespace Sexy {

KGraphicItem* AcquireKGraphicItem(const std::string& path)
{
    return PathCache<KGraphicItem>::Shared().Acquire(path);
}

KGraphicItem* AddKGraphicItem(const std::string& path, KGraphic* picture)
{
    if (path.empty() || !picture) return nullptr;
    return PathCache<KGraphicItem>::Shared().Add(path, [&](std::unique_ptr<KGraphicItem>& slot) {
        // The first picture stored wins; a later one is not taken, so its caller still owns it.
        if (slot) return;
        slot = std::make_unique<KGraphicItem>();
        slot->mPicture = picture;
        slot->mRefCount = 1;
    });
}

void ReleaseKGraphicItem(const std::string& path)
{
    PathCache<KGraphicItem>::Shared().Release(path, [](KGraphicItem& item) {
        if (!item.mPicture) return;
        item.mPicture->freePicture();
        delete item.mPicture;
    });
}

size_t CountKGraphicItems()
{
    return PathCache<KGraphicItem>::Shared().Count();
}

}  // namespace Sexy
