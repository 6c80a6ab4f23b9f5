#pragma once
// The program's one way to files and folders on disk: a file opened for binary reading or writing,
// what a path names (kind, size, modification time), folder creation and folder listing. Everything
// above this library reads and writes files through it.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace plat {

// What a path names on disk.
struct FileStatus {
    bool isFolder = false;
    bool isRegular = false;
    uint64_t size = 0;
    int64_t modificationTime = 0;  // seconds since 1970
};

class File {
public:
    enum class Mode { Read, Write };  // Write creates the file or empties it
    enum class Origin { Start, Current, End };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes any open file, then opens path (binary); false when it cannot be opened.
    bool open(const char* path, Mode mode);
    // open() for reading that also refuses anything but a regular file: a folder (which opens as a
    // stream whose every read fails and whose end lies at the largest offset), a named pipe (whose open
    // would wait for a writer), a device. Never waits.
    bool openRegular(const char* path);
    bool isOpen() const { return mStream != nullptr; }
    // False when the last write of buffered data failed.
    bool close();

    // Bytes read or written: fewer than asked at the end of the file or on an error.
    std::size_t read(void* buffer, std::size_t length);
    // True when a read or write of the open file failed (rather than reaching its end).
    bool failed() const;
    std::size_t write(const void* data, std::size_t length);
    bool flush();
    bool seek(int64_t offset, Origin origin);
    // The position; -1 when it cannot be told.
    int64_t tell();
    // The open file's status; false when nothing is open or it cannot be read.
    bool status(FileStatus& status) const;

    // The process's standard error stream (never closed by this object).
    static File& standardError();

    static bool status(const char* path, FileStatus& status);
    // One folder with the given mode; false when it exists already or cannot be made.
    static bool createFolder(const char* path, unsigned mode);
    // Makes the folder the process's current folder; false when it cannot.
    static bool setCurrentFolder(const char* path);
    // Calls back for every entry of a folder ("." and ".." included) until the callback returns false.
    // False when the folder cannot be read.
    using FolderEntryFn = bool (*)(const char* name, bool isFolder, void* userData);
    static bool listFolder(const char* folder, FolderEntryFn callback, void* userData);

private:
    File(std::FILE* stream, bool owned) : mStream(stream), mOwned(owned) {}

    std::FILE* mStream = nullptr;
    bool mOwned = true;
};

}  // namespace plat
