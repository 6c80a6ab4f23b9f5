/*
 * Answers lookups straight from the filesystem, opening or querying the path anew on each call and
 * keeping nothing between calls. No open call is needed before use.
 */
#include "engine/resource/KResourceArchiveDirect.h"

#include <memory>

#include "engine/resource/KResourceFileDirect.h"
#include "platform/system/File.h"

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
    plat::FileStatus status;
    if (!path || !plat::File::status(path, status)) return false;
    info.isFolder = status.isFolder;
    info.inArchive = false;
    info.size = static_cast<uint32_t>(status.size);
    info.modificationTime = status.modificationTime;
    return true;
}

KResourceFile* KResourceArchiveDirect::openFile(const char* path)
{
    plat::File file;
    return file.openRegular(path) ? new KResourceFileDirect(std::move(file)) : nullptr;
}

bool KResourceArchiveDirect::loadFile(const char* path, unsigned char*& buffer, uint32_t& size)
{
    plat::File file;
    plat::FileStatus status;
    // The status is taken from the open file, not the path, so the size belongs to the file that
    // is read.
    if (!file.openRegular(path) || !file.status(status)) return false;
    const uint64_t length = status.size;
    // The size is handed out in 32 bits, so longer files are refused.
    if (length > 0xFFFFFFFFull) return false;
    std::unique_ptr<unsigned char[]> data(new unsigned char[length ? length : 1]);
    // A short read, as when the file shrinks meanwhile, fails and frees the array.
    if (file.read(data.get(), length) != length) return false;
    buffer = data.release();
    size = static_cast<uint32_t>(length);
    return true;
}
