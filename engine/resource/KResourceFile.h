#pragma once
// One file opened from an archive or from disk, read piecewise. Positions are not bounds-checked by seek;
// each kind of file says what a read outside its data does.

#include <cstdint>

#include "engine/KObjectListable.h"

// Result codes of the resource layer (0 = success).
enum KResourceError : int32_t {
    K_RES_OK = 0,
    K_RES_NOT_OPEN = 1000,         // no file open (or a tar file whose archive has closed)
    K_RES_BAD_MODE = 1001,         // KResource::open with a mode other than K_RES_MODE_READ
    K_RES_IO_ERROR = 1002,         // short read, failed seek or tell, read past the end of a zip member
    K_RES_NOT_FOUND = 1003,        // file not found; tar archive file cannot be opened
    K_RES_ARCHIVE_MISSING = 1004,  // zip archive cannot be opened; addArchive found no usable archive
};

// Seek origins.
enum KResourceSeekOrigin : int32_t {
    K_RES_SEEK_SET = 0,
    K_RES_SEEK_CUR = 1,
    K_RES_SEEK_END = 2,
};

class KResourceFile : public KObjectListable {
public:
    ~KResourceFile() override = default;
    virtual int32_t seek(int32_t origin, int32_t offset) = 0;
    virtual int32_t tell(int32_t& position) = 0;
    virtual int32_t read(void* buffer, uint32_t length) = 0;
};

// An archive member of a known size: seeking moves a position that may lie outside the member; each
// kind of member says what a read there does.
class KResourceFileMember : public KResourceFile {
public:
    explicit KResourceFileMember(uint32_t size) : mSize(size) {}

    int32_t seek(int32_t origin, int32_t offset) override;
    int32_t tell(int32_t& position) override;

protected:
    uint32_t mSize;
    int64_t mPosition = 0;
};
