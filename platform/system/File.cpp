/*
 * Wraps a C stdio stream in a movable owner and adds path helpers for status, folders and listing.
 * Opening closes whatever was held before, and the stream calls check for a null stream first, so
 * a closed object answers with false, 0 or -1 instead of failing. A flag tells an owned stream,
 * which is closed, from a borrowed one, which is only flushed. Failures come back as return
 * values.
 */
#include "platform/system/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

void fill(const struct stat& info, FileStatus& status)
{
    status.isFolder = S_ISDIR(info.st_mode);
    status.isRegular = S_ISREG(info.st_mode);
    status.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    status.modificationTime = static_cast<int64_t>(info.st_mtime);
}

}  // namespace

File::~File()
{
    close();
}

// The source is left closed and owning, so it can be opened again.
File::File(File&& other) noexcept
    : mStream(std::exchange(other.mStream, nullptr)), mOwned(std::exchange(other.mOwned, true))
{}

File& File::operator=(File&& other) noexcept
{
    // Without this test a self-move would close the stream it is meant to keep.
    if (this != &other) {
        close();
        mStream = std::exchange(other.mStream, nullptr);
        mOwned = std::exchange(other.mOwned, true);
    }
    return *this;
}

bool File::open(const char* path, Mode mode)
{
    close();
    // The object may have held a borrowed stream before; what it opens now is its own to close.
    mOwned = true;
    mStream = path ? std::fopen(path, mode == Mode::Read ? "rb" : "wb") : nullptr;
    return mStream != nullptr;
}

bool File::openRegular(const char* path)
{
    close();
    mOwned = true;
    if (!path) return false;
    // Opened without waiting: opening a named pipe for reading would otherwise wait for a writer for
    // as long as there is none. What is opened is then checked, so nothing can swap the path between
    // the check and the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    // The tests run left to right, so the flags are known to be valid before they are written back
    // without O_NONBLOCK.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    mStream = fdopen(fd, "rb");
    // A successful fdopen takes over the descriptor and fclose ends both; only a failed one leaves
    // it to be closed here.
    if (!mStream) ::close(fd);
    return mStream != nullptr;
}

bool File::close()
{
    // Cleared before closing, so a second close, or the destructor after it, finds nothing to do
    // and reports success.
    std::FILE* stream = std::exchange(mStream, nullptr);
    if (!stream) return true;
    if (!mOwned) return std::fflush(stream) == 0;
    return std::fclose(stream) == 0;
}

std::size_t File::read(void* buffer, std::size_t length)
{
    return mStream && length ? std::fread(buffer, 1, length, mStream) : 0;
}

bool File::failed() const
{
    return mStream && std::ferror(mStream) != 0;
}

std::size_t File::write(const void* data, std::size_t length)
{
    return mStream && length ? std::fwrite(data, 1, length, mStream) : 0;
}

bool File::flush()
{
    return mStream && std::fflush(mStream) == 0;
}

bool File::seek(int64_t offset, Origin origin)
{
    int whence = origin == Origin::Current ? SEEK_CUR : origin == Origin::End ? SEEK_END : SEEK_SET;
    return mStream && fseeko(mStream, static_cast<off_t>(offset), whence) == 0;
}

int64_t File::tell()
{
    if (!mStream) return -1;
    off_t at = ftello(mStream);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

bool File::status(FileStatus& status) const
{
    struct stat info {};
    // Bytes still in the stream's buffer are not counted in the size until they are flushed.
    if (!mStream || fstat(fileno(mStream), &info) != 0) return false;
    fill(info, status);
    return true;
}

File& File::standardError()
{
    // Allocated once and not freed, so it still works while other static objects are being
    // destroyed.
    static File* error = new File(stderr, false);
    return *error;
}

bool File::status(const char* path, FileStatus& status)
{
    struct stat info {};
    if (!path || stat(path, &info) != 0) return false;
    fill(info, status);
    return true;
}

bool File::createFolder(const char* path, unsigned mode)
{
    // Makes the last folder of the path only; the process's umask removes bits from the mode.
    return path && path[0] && mkdir(path, static_cast<mode_t>(mode)) == 0;
}

bool File::setCurrentFolder(const char* path)
{
    return path && path[0] && chdir(path) == 0;
}

bool File::listFolder(const char* folder, FolderEntryFn callback, void* userData)
{
    if (!folder || !callback) return false;
    DIR* dir = opendir(folder);
    if (!dir) return false;
    while (dirent* entry = readdir(dir)) {
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not report an entry's type; only then is the extra stat by full
        // path paid for.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            std::string full = std::string(folder) + "/" + entry->d_name;
            isFolder = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        // The name belongs to the directory stream, so a callback that needs it later must copy
        // it. Stopping early still counts as success.
        if (!callback(entry->d_name, isFolder, userData)) break;
    }
    closedir(dir);
    return true;
}

}  // namespace plat
