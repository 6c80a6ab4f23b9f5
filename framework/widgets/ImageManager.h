#pragma once
// Hands out images by resource identifier through counted handles, loads each image once, keeps it
// while anybody holds a handle and frees unused images when asked to purge. Requests come from the
// loader threads and the main thread at once: the map, the handles taken under the lock and the list
// of loaded images are guarded by the manager's lock; loading runs outside it, and a second request
// for an identifier that is being loaded waits for that load instead of loading the file again.
//
// Beside the manager: the pixel operations the resource manager applies to images at load time, and
// the lookup of images by global name.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/KSysLock.h"
#include "framework/widgets/Color.h"
#include "framework/widgets/SharedItemRef.h"

namespace Sexy {

class SexyImage;

class ImageManager {
public:
    ImageManager() = default;
    ~ImageManager();
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    // A path beginning with "!" makes an empty image for the program to fill. isNew (when given) is set
    // for the request that loads the image.
    SharedItemRef<SexyImage>& GetSharedImage(SharedItemRef<SexyImage>& handle, const std::u16string& id,
                                             const std::u16string& path, const std::u16string& variant, bool loadAlpha,
                                             bool* isNew, bool pictureFlagA, bool pictureFlagB);
    // A new unshared image loaded from the file, or null.
    static SexyImage* LoadImage(const std::u16string& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB);
    static SexyImage* LoadImage(const std::string& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB);
    // Deletes the images only the manager still holds (all of them when forced); their identifiers
    // stay and load again on the next request.
    void PurgeUnused(bool force);

    static bool ScaleImage(SexyImage* image, float scaleX, float scaleY);
    static bool RotateImage(SexyImage* image, int32_t degrees);

    // Whether a request for the identifier would find its image without loading it (held, or loading).
    bool HasImage(const std::u16string& id);

    // For tests and diagnostics.
    size_t GetLoadedCount();

private:
    KSysLock mLock;
    std::map<std::u16string, std::unique_ptr<SharedItem<SexyImage>>> mItems;
    std::vector<std::pair<std::u16string, SharedItemRef<SexyImage>>> mLoaded;
    std::mutex mWaitLock;
    std::condition_variable mLoadDone;
};

void ColorizeImage(SexyImage* image, const Color& color);
void MirrorImageX(SexyImage* image);
void MirrorImageY(SexyImage* image);
void HueShiftImage(SexyImage* image, int32_t amount);

// The image of a global resource name (resolved through the application's name table): through the
// resource getter when load is set (which raises for an unknown resource), else only when loaded.
SexyImage* GetGlobalImage(const std::string& name, bool load);
// A whole number of the picture's geometry that the manifest gives the image resource of a global name as
// an attribute; a picture without it (or with another text there) is logged as a warning, once a picture
// and attribute, and the fallback is used.
int32_t GetGlobalImageNumber(const std::string& name, const std::string& attribute, int32_t fallback);

}  // namespace Sexy
