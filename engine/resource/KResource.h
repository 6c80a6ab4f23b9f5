#pragma once
// All game data is read through this layer: a path is looked up in the registered archives, in the order
// they were registered, then on disk. Either a whole file is loaded in one call, or a KResource object
// opens one file and reads it piecewise. Lookups may come from several threads at once.
//
// Paths: '/' or '\\' separators; a leading data folder (the executable's folder) is dropped. Archive
// names match without regard to case. On disk, only relative paths without ".." are opened (relative to
// the current folder, which the application sets to the executable's folder): data text never reaches
// files outside the data folder.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/KObjectBase.h"
#include "engine/resource/KResourceArchive.h"
#include "engine/resource/KResourceFile.h"

// The one open mode of KResource::open.
constexpr int32_t K_RES_MODE_READ = 1000;

// addArchive flag: no log line when the archive is missing.
constexpr int32_t K_RES_ARCHIVE_QUIET = 1;

class KResource : public KObjectBase {
public:
    // Registers a zip archive (opened with the password, which may be null), or failing that a tar
    // archive. K_RES_ARCHIVE_MISSING (and "Resource: missing archive '%s'" unless flags has
    // K_RES_ARCHIVE_QUIET) when the file cannot be opened. The password is never logged.
    static int32_t addArchive(const char* path, int32_t flags, const char* password);
    // Starts the layer once, in this order: the system start-up (KMiscTools::startUp, whose lines come
    // first in the log), the filesystem fallback, and removal of every archive at exit. addArchive and
    // every lookup call it first.
    static void startUp();
    // Creates the filesystem fallback (also made on first use).
    static void createDirectArchive();
    // Deletes every registered archive in registration order, then the filesystem fallback.
    static void removeAllArchives();
    // The first registered archive found damaged (its directory, or a member read since): its path in
    // `path` and what was found; empty while none was.
    static std::string getArchiveDamage(std::string& path);

    // The whole file in a new array that the caller releases with delete[]; no terminator is added.
    static bool loadFile(const char* path, unsigned char*& buffer, uint32_t& size);
    static bool loadFile(const char* path, std::vector<unsigned char>& data);
    static bool getFileInfo(const char* path, KResourceFileInfo& info);

    KResource() = default;
    ~KResource() override;

    // Closes any open file, then opens path: K_RES_OK, K_RES_NOT_FOUND, or K_RES_BAD_MODE for a mode
    // other than K_RES_MODE_READ.
    int32_t open(const char* path, int32_t mode = K_RES_MODE_READ);
    // Forward to the open file; K_RES_NOT_OPEN when none is open.
    int32_t read(void* buffer, uint32_t length);
    int32_t seek(int32_t origin, int32_t offset);
    int32_t tell(int32_t& position);
    void close();

private:
    KResourceFile* mFile = nullptr;
};
