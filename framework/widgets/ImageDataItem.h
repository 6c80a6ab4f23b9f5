#pragma once
// The process-wide cache of image file bytes by narrow path, shared by the images of one file. Each
// image holds at most one reference to an entry and gives it back once, under the path it took it
// with. Entries are looked up, added and released under the cache's lock.

#include <cstdint>
#include <string>

namespace Sexy {

struct ImageDataItem {
    unsigned char* mBuffer = nullptr;  // owned, new[]
    int32_t mSize = 0;
    int32_t mRefCount = 0;
    // Where the bytes were found (the key with the extension that was appended, if any), so that an
    // image borrowing them knows their format.
    std::string mFilePath;
};

// The entry with one more reference, or null (also for an empty path).
ImageDataItem* AcquireImageDataItem(const std::string& path);
// Stores the bytes (taking the new[] buffer) with one reference and returns the entry. When the path
// is already present (another thread read the same file meanwhile), the entry is kept, a reference to
// it is taken and the given buffer is freed. Null for an empty path (the buffer is then freed too).
ImageDataItem* AddImageDataItem(const std::string& path, unsigned char* buffer, int32_t size,
                                const std::string& filePath);
// Drops one reference; the last one frees the bytes and removes the entry.
void ReleaseImageDataItem(const std::string& path);
// Number of entries (for tests and diagnostics).
size_t CountImageDataItems();

}  // namespace Sexy
