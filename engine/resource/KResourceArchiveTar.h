#pragma once
// A tar archive (ustar, with GNU "././@LongLink" long names), read by the engine itself. The directory
// is read once when the archive opens; entries whose data would run past the end of the file end the
// walk, so no size claimed by a header is ever allocated beyond what the file holds. All files opened
// from the archive share its one file handle, used under the archive's lock.

#include <memory>
#include <mutex>
#include <string>

#include "engine/KList.h"
#include "engine/resource/KResourceArchive.h"
#include "platform/system/File.h"

struct KTarEntry : KObjectListable {
    std::string name;
    uint64_t dataOffset = 0;
    uint32_t size = 0;
    int64_t modificationTime = 0;
    bool isFolder = false;
};

// The archive's file, shared with its open files; closed once the archive has closed.
struct KTarFileHandle {
    std::mutex mutex;
    plat::File file;
};

class KResourceArchiveTar : public KResourceArchive {
public:
    ~KResourceArchiveTar() override;

    int32_t open(const char* archivePath, int32_t flags, const char* password) override;
    bool enumerate(const char* folder, KResourceEnumerateCallback callback, void* userData) override;
    bool getFileInfo(const char* path, KResourceFileInfo& info) override;
    KResourceFile* openFile(const char* path) override;
    bool loadFile(const char* path, unsigned char*& buffer, uint32_t& size) override;

    int32_t entryCount() const { return mEntries.count; }

private:
    KTarEntry* find(const char* path, bool filesOnly);
    void readDirectory(uint64_t fileLength);
    void close();

    std::string mPath;
    std::shared_ptr<KTarFileHandle> mHandle;
    KList<KTarEntry> mEntries;
};
