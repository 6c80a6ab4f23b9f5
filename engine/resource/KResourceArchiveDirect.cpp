#include "engine/resource/KResourceArchiveDirect.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include "engine/resource/KResourceFileDirect.h"

namespace {

// Opens a regular file for binary reading (a folder also opens as a stream on Linux, but reads fail).
std::FILE* openRegular(const char* path, uint64_t& size)
{
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return nullptr;
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    size = static_cast<uint64_t>(status.st_size);
    return file;
}

}  // namespace

int32_t KResourceArchiveDirect::open(const char*, int32_t, const char*)
{
    return K_RES_NOT_OPEN;
}

bool KResourceArchiveDirect::enumerate(const char*, KResourceEnumerateCallback, void*)
{
    return true;
}

bool KResourceArchiveDirect::getFileInfo(const char* path, KResourceFileInfo& info)
{
    struct stat status {};
    if (!path || stat(path, &status) != 0) return false;
    info.isFolder = S_ISDIR(status.st_mode);
    info.inArchive = false;
    info.size = static_cast<uint32_t>(status.st_size);
    info.modificationTime = static_cast<int64_t>(status.st_mtime);
    return true;
}

KResourceFile* KResourceArchiveDirect::openFile(const char* path)
{
    uint64_t size = 0;
    std::FILE* file = openRegular(path, size);
    return file ? new KResourceFileDirect(file) : nullptr;
}

bool KResourceArchiveDirect::loadFile(const char* path, unsigned char*& buffer, uint32_t& size)
{
    uint64_t length = 0;
    std::FILE* file = openRegular(path, length);
    if (!file) return false;
    if (length > 0xFFFFFFFFull) {
        std::fclose(file);
        return false;
    }
    std::unique_ptr<unsigned char[]> data(new unsigned char[length ? length : 1]);
    bool complete = std::fread(data.get(), 1, length, file) == length;
    std::fclose(file);
    if (!complete) return false;
    buffer = data.release();
    size = static_cast<uint32_t>(length);
    return true;
}
