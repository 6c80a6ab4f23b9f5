#include "framework/widgets/FontManager.h"

#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"

namespace Sexy {

FontManager::~FontManager()
{
    PurgeUnused(true);
}

SharedItemRef<SexyFont>& FontManager::GetSharedFont(SharedItemRef<SexyFont>& handle, const std::u16string& id,
                                                    const std::u16string& path, const std::u16string&, bool* isNew)
{
    SharedItem<SexyFont>* item = nullptr;
    bool inserted = false;
    {
        AutoCrit hold(mLock);
        std::unique_ptr<SharedItem<SexyFont>>& slot = mItems[id];
        if (!slot) {
            slot = std::make_unique<SharedItem<SexyFont>>();
            slot->mLoading = true;
            inserted = true;
        } else if (!slot->mLoading && !slot->GetObject()) {
            // A forced purge took the font while handles to it were out: the entry stayed for them, and the
            // next asker makes the font again rather than get an empty handle.
            slot->mLoading = true;
            inserted = true;
        }
        item = slot.get();
        handle = SharedItemRef<SexyFont>(item);
    }
    if (isNew) *isNew = inserted;
    if (!inserted) {
        std::unique_lock<std::mutex> wait(mWaitLock);
        mMade.wait(wait, [item] { return !item->mLoading.load(); });
        return handle;
    }
    SexyFont* font = (!path.empty() && path[0] == u'!') ? new SexyFont() : new SexyFont(id, path);
    item->SetObject(font);
    {
        std::lock_guard<std::mutex> wait(mWaitLock);
        item->mLoading = false;
    }
    mMade.notify_all();
    return handle;
}

void FontManager::PurgeUnused(bool force)
{
    AutoCrit hold(mLock);
    for (auto it = mItems.begin(); it != mItems.end();) {
        SharedItem<SexyFont>& item = *it->second;
        if (!force && item.GetRefCount() == 0 && mKept.count(it->first) != 0) {
            ++it;
            continue;
        }
        if (item.GetRefCount() == 0) {
            delete item.GetObject();
            it = mItems.erase(it);
        } else {
            // Forced with handles still out: the font goes, the entry stays for the handles to let go of.
            if (force) {
                delete item.GetObject();
                item.SetObject(nullptr);
            }
            ++it;
        }
    }
}

void FontManager::KeepWhenUnused(const std::u16string& id)
{
    AutoCrit hold(mLock);
    mKept.insert(id);
}

size_t FontManager::GetFontCount()
{
    AutoCrit hold(mLock);
    return mItems.size();
}

SexyFont* GetFontById(const std::u16string& id)
{
    return GetWidgetsHost()->GetFontThrow(id).Get();
}

SexyFont* GetGlobalFont(const std::string& name)
{
    IWidgetsHost* host = GetWidgetsHost();
    return GetFontById(host->ResolveGlobalName(name));
}

}  // namespace Sexy
