/*
 * Routes a path to the first source that can answer it: the archives in the order they were added,
 * then the plain filesystem. Both loadFile forms, getFileInfo and open go through lookUp, which
 * starts the layer, turns the path into an archive name or a disk path and hands that to the
 * operation given by the caller. One process-wide registry holds the sources behind a
 * reader-writer lock that is held for the whole of an operation, so no archive is deleted while it
 * is being asked. A KResource object itself holds no more than the file that open found.
 */
#include "engine/resource/KResource.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "engine/EngineLog.h"
#include "engine/KList.h"
#include "engine/KMiscTools.h"
#include "engine/resource/KResourceArchiveDirect.h"
#include "engine/resource/KResourceArchiveTar.h"
#include "engine/resource/KResourceArchiveZip.h"
#include "engine/resource/KResourcePath.h"

namespace {

// The registered archives and the filesystem fallback. Lookups share the lock; registering and
// removing take it alone. Never destroyed, so late lookups during exit still find a valid registry.
struct Registry {
    std::shared_mutex lock;
    KList<KResourceArchive> archives;
    // Null before createDirectArchive has run and again after removeAllArchives.
    std::unique_ptr<KResourceArchiveDirect> direct;
};

Registry& registry()
{
    static Registry* instance = new Registry();
    return *instance;
}

// Asks the archives, then the disk, with the operation `ask`(archive, name); true on the first answer.
template <class Ask>
bool lookUp(const char* path, Ask ask)
{
    if (!path) return false;
    KResource::startUp();
    Registry& r = registry();
    std::string dataPath = KMiscTools::getDataPath();
    {
        // This scope has to end before createDirectArchive is called below: that takes the same
        // lock, and a thread must not lock a shared_mutex it already holds.
        std::shared_lock<std::shared_mutex> guard(r.lock);
        if (r.archives.count > 0) {
            std::string name = KResourcePath::archiveName(path, dataPath);
            for (KResourceArchive* a = r.archives.head; a; a = KList<KResourceArchive>::after(a))
                if (ask(*a, name.c_str())) return true;
        }
    }
    std::string diskPath = KResourcePath::diskPath(path, dataPath);
    if (diskPath.empty()) {
        // An empty path fails without a log line; other paths that yield no disk path are logged.
        if (path[0]) EngineLog("Resource: refused path '%s' outside the data folder", path);
        return false;
    }
    // Makes the fallback again if removeAllArchives has dropped it since start-up.
    KResource::createDirectArchive();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    // Another thread may have removed the fallback before this lock was taken, hence the test.
    return r.direct && ask(*r.direct, diskPath.c_str());
}

void removeArchivesAtExit()
{
    KResource::removeAllArchives();
}

}  // namespace

void KResource::startUp()
{
    static std::once_flag started;
    // Threads that arrive during start-up wait here until it is done. Nothing run inside may call
    // startUp again, since call_once would then wait for itself.
    std::call_once(started, [] {
        KMiscTools::startUp();  // its lines come first in the log
        createDirectArchive();
        std::atexit(&removeArchivesAtExit);
    });
}

int32_t KResource::addArchive(const char* path, int32_t flags, const char* password)
{
    startUp();
    // Zip has to be tried first: the tar reader returns K_RES_OK for any file it can open, even
    // one without members, so it would claim every zip archive. Both attempts run before the lock
    // is taken, so lookups go on while a directory is read.
    std::unique_ptr<KResourceArchive> archive(new KResourceArchiveZip());
    if (archive->open(path, flags, password) != K_RES_OK) {
        archive.reset(new KResourceArchiveTar());
        if (archive->open(path, flags, password) != K_RES_OK) {
            if (!(flags & K_RES_ARCHIVE_QUIET)) EngineLog("Resource: missing archive '%s'", path ? path : "");
            return K_RES_ARCHIVE_MISSING;
        }
    }
    Registry& r = registry();
    std::unique_lock<std::shared_mutex> guard(r.lock);
    r.archives.append(archive.release());
    return K_RES_OK;
}

std::string KResource::getArchiveDamage(std::string& path)
{
    Registry& r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    for (KResourceArchive* a = r.archives.head; a; a = KList<KResourceArchive>::after(a)) {
        const std::string damage = a->getDamage(&path);
        if (!damage.empty()) return damage;
    }
    // With no archive registered nothing has written to path, so the caller's old text is cleared
    // here.
    path.clear();
    return std::string();
}

void KResource::createDirectArchive()
{
    Registry& r = registry();
    {
        // The usual case, a fallback that exists, needs only the shared lock. It cannot be
        // upgraded, so it is released and the test repeated under the exclusive one, as another
        // thread may have come first.
        std::shared_lock<std::shared_mutex> guard(r.lock);
        if (r.direct) return;
    }
    std::unique_lock<std::shared_mutex> guard(r.lock);
    if (!r.direct) r.direct.reset(new KResourceArchiveDirect());
}

void KResource::removeAllArchives()
{
    Registry& r = registry();
    std::unique_lock<std::shared_mutex> guard(r.lock);
    r.archives.deleteAll();
    r.direct.reset();
}

bool KResource::loadFile(const char* path, unsigned char*& buffer, uint32_t& size)
{
    return lookUp(path, [&](KResourceArchive& a, const char* name) { return a.loadFile(name, buffer, size); });
}

bool KResource::loadFile(const char* path, std::vector<unsigned char>& data)
{
    unsigned char* buffer = nullptr;
    uint32_t size = 0;
    if (!loadFile(path, buffer, size)) return false;
    // An empty file gives an empty vector, and its buffer still has to be released. On failure
    // data keeps its old content.
    data.assign(buffer, buffer + size);
    delete[] buffer;
    return true;
}

bool KResource::getFileInfo(const char* path, KResourceFileInfo& info)
{
    return lookUp(path, [&](KResourceArchive& a, const char* name) { return a.getFileInfo(name, info); });
}

KResource::~KResource()
{
    close();
}

int32_t KResource::open(const char* path, int32_t mode)
{
    close();
    // Tested after close, so a bad mode also leaves the object without an open file.
    if (mode != K_RES_MODE_READ) return K_RES_BAD_MODE;
    // An archive that knows the name but cannot read the member returns null, and the search goes
    // on to the next archive and the disk. The result is dropped because mFile already tells it.
    lookUp(path, [&](KResourceArchive& a, const char* name) {
        mFile = a.openFile(name);
        return mFile != nullptr;
    });
    return mFile ? K_RES_OK : K_RES_NOT_FOUND;
}

int32_t KResource::read(void* buffer, uint32_t length)
{
    return mFile ? mFile->read(buffer, length) : K_RES_NOT_OPEN;
}

int32_t KResource::seek(int32_t origin, int32_t offset)
{
    return mFile ? mFile->seek(origin, offset) : K_RES_NOT_OPEN;
}

int32_t KResource::tell(int32_t& position)
{
    return mFile ? mFile->tell(position) : K_RES_NOT_OPEN;
}

void KResource::close()
{
    delete mFile;
    // Keeps a second close, or the destructor after a close, from deleting the file twice.
    mFile = nullptr;
}
