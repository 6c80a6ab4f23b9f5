#pragma once
// A tar archive (ustar, with GNU "././@LongLink" long names), read by the engine itself. The directory
// is read once when the archive opens; entries whose data would run past the end of the file end the
// walk, so no size claimed by a header is ever allocated beyond what the file holds. All files opened
// from the archive share its one file handle, used under the archive's lock.

#include <memory>
#include <mutex>
#include <string>

#include "engine/KList.h"
#include "engine/KResourceArchive.h"

struct KTarEntry : KObjectListable {
    std::string name;
    std::uint64_t dataOffset = 0;
    std::uint32_t size = 0;
    std::int64_t modificationTime = 0;
    bool isFolder = false;
};

// The archive's file, shared with its open files; null once the archive has closed.
struct KTarFileHandle {
    std::mutex mutex;
    std::FILE* file = nullptr;
};

class KResourceArchiveTar : public KResourceArchive {
public:
    ~KResourceArchiveTar() override;

    std::int32_t open(const char* archivePath, std::int32_t flags, const char* password) override;
    bool enumerate(const char* folder, KResourceEnumerateCallback callback, void* userData) override;
    bool getFileInfo(const char* path, KResourceFileInfo& info) override;
    KResourceFile* openFile(const char* path) override;
    bool loadFile(const char* path, unsigned char*& buffer, std::uint32_t& size) override;

    std::int32_t entryCount() const { return entries_.count; }

private:
    KTarEntry* find(const char* path, bool filesOnly);
    void readDirectory(std::uint64_t fileLength);
    void close();

    std::string path_;
    std::shared_ptr<KTarFileHandle> handle_;
    KList<KTarEntry> entries_;
};
