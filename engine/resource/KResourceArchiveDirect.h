#pragma once
// The plain filesystem as the last archive. Paths arrive already checked by the resource layer
// (relative, no ".."), and are opened relative to the current folder.

#include "engine/resource/KResourceArchive.h"

class KResourceArchiveDirect : public KResourceArchive {
public:
    // Nothing to open: K_RES_NOT_OPEN.
    int32_t open(const char* archivePath, int32_t flags, const char* password) override;
    // Lists nothing.
    bool enumerate(const char* folder, KResourceEnumerateCallback callback, void* userData) override;
    bool getFileInfo(const char* path, KResourceFileInfo& info) override;
    KResourceFile* openFile(const char* path) override;
    // Regular files only.
    bool loadFile(const char* path, unsigned char*& buffer, uint32_t& size) override;
};
