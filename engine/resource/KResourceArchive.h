#pragma once
// An archive the resource layer looks files up in: a zip file, a tar file, or the plain filesystem.
// Archive names use '/' separators and match without regard to case.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/KList.h"
#include "engine/KObjectListable.h"
#include "engine/resource/KResourceFile.h"
#include "engine/resource/KResourcePath.h"

struct KResourceFileInfo {
    bool isFolder = false;
    bool inArchive = false;
    int64_t modificationTime = 0;  // seconds since 1970
    uint32_t size = 0;
};

// Called for each child of an enumerated folder; false stops the enumeration.
using KResourceEnumerateCallback = bool (*)(const char* name, bool isFolder, void* userData);

class KResourceArchive : public KObjectListable {
public:
    ~KResourceArchive() override = default;

    // Reads the archive's directory. The password may be null; it is never written to the log.
    virtual int32_t open(const char* archivePath, int32_t flags, const char* password) = 0;
    // Reports each direct child of the folder; false when the callback stopped it.
    virtual bool enumerate(const char* folder, KResourceEnumerateCallback callback, void* userData) = 0;
    virtual bool getFileInfo(const char* path, KResourceFileInfo& info) = 0;
    // A new open file, or null when the path is unknown or unreadable.
    virtual KResourceFile* openFile(const char* path) = 0;
    // The whole file in a new array (release with delete[]); false when unknown or unreadable.
    virtual bool loadFile(const char* path, unsigned char*& buffer, uint32_t& size) = 0;

    // What the archive found damaged (its directory when it opened, each member read since, in the order
    // found, the first few named), or empty while nothing was; `path` is the archive's path as it was
    // opened.
    std::string getDamage(std::string* path = nullptr) const;

protected:
    // enumerate over a directory of entries (each with its name and isFolder): each entry lying directly in
    // the folder is reported; false when the callback stopped it.
    template <class Entry>
    static bool enumerateEntries(const KList<Entry>& entries, const char* folder, KResourceEnumerateCallback callback,
                                 void* userData)
    {
        if (!callback) return true;
        const std::string base = folder ? folder : "";
        for (Entry* e = entries.head; e; e = KList<Entry>::after(e)) {
            std::string child;
            if (KResourcePath::directChild(base, e->name, child) && !callback(child.c_str(), e->isFolder, userData))
                return false;
        }
        return true;
    }

    // Notes damage found in the archive at `path`; true when it is new (a member read again and found
    // damaged again is not), so that the log says it once. Safe from any thread.
    bool noteDamage(const std::string& path, const std::string& what);

private:
    mutable std::mutex mDamageLock;
    std::string mDamagePath;
    std::vector<std::string> mDamage;
};
