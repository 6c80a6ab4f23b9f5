#pragma once
// Shares fonts by resource identifier through counted handles. A font is made once per identifier and
// kept while handles exist; a purge deletes the fonts nobody holds, and the next request makes them
// again. Requests come from the loader threads and the main thread: the map and the handles taken
// under it are guarded by the manager's lock, and a second first request waits for the font's making.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "engine/KSysLock.h"
#include "framework/widgets/SharedItemRef.h"

namespace Sexy {

class SexyFont;

class FontManager {
public:
    FontManager() = default;
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // A path beginning with "!" gives an empty font (no face). isNew (when given) is set for the
    // request that inserted the identifier.
    SharedItemRef<SexyFont>& GetSharedFont(SharedItemRef<SexyFont>& handle, const std::u16string& id,
                                           const std::u16string& path, const std::u16string& variant, bool* isNew);
    // Deletes the fonts nobody holds, but for those kept; forced, every font goes (the entries of held
    // ones stay for their handles to let go of).
    void PurgeUnused(bool force);
    // The font of the identifier (when made) stays through unforced purges while nobody holds it.
    void KeepWhenUnused(const std::u16string& id);
    size_t GetFontCount();

private:
    KSysLock mLock;
    std::map<std::u16string, std::unique_ptr<SharedItem<SexyFont>>> mItems;
    std::set<std::u16string> mKept;
    std::mutex mWaitLock;
    std::condition_variable mMade;
};

// The font of a resource identifier through the resource getter (which raises for an unknown one).
SexyFont* GetFontById(const std::u16string& id);
// The font of a global resource name, resolved through the application's name table.
SexyFont* GetGlobalFont(const std::string& name);

}  // namespace Sexy
