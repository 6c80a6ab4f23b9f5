#pragma once
// The process-wide cache of engine pictures by narrow path, shared by the images of one file. The two
// flags belong to the shared picture: every image that shares it reads and writes them in place of its
// own. An image holds at most one reference to an entry and gives it back once, under the path it took
// it with. Lookup, add and release run under the cache's lock; the last release frees the picture.

#include <atomic>
#include <cstdint>
#include <string>

class KGraphic;

namespace Sexy {

struct KGraphicItem {
    KGraphic* mPicture = nullptr;  // owned
    int32_t mRefCount = 0;
    std::atomic<bool> mPictureLoaded{false};
    std::atomic<bool> mFromFile{true};
    // The picture holds decoded pixels that still wait for their upload (made off the main thread).
    std::atomic<bool> mDecodedOnly{false};
};

// The entry with one more reference, or null (also for an empty path).
KGraphicItem* AcquireKGraphicItem(const std::string& path);
// Inserts the picture (taking it) with one reference when the path is absent, and returns the entry
// stored under the path; an existing entry is returned unchanged, without a reference. Null for an
// empty path or no picture.
KGraphicItem* AddKGraphicItem(const std::string& path, KGraphic* picture);
// Drops one reference; the last one frees and deletes the picture and removes the entry.
void ReleaseKGraphicItem(const std::string& path);
size_t CountKGraphicItems();

}  // namespace Sexy
