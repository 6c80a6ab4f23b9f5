#pragma once
// A member of a tar archive, read straight from the archive's shared file.

#include <memory>

#include "engine/resource/KResourceArchiveTar.h"
#include "engine/resource/KResourceFile.h"

class KResourceFileTar : public KResourceFileMember {
public:
    KResourceFileTar(std::shared_ptr<KTarFileHandle> handle, uint64_t start, uint32_t size);

    // K_RES_NOT_OPEN once the archive has closed. Before the start: zeros for that part. At or after the
    // end: nothing read, result 0. Otherwise 0 when the full length was read, K_RES_IO_ERROR when not.
    int32_t read(void* buffer, uint32_t length) override;

private:
    std::shared_ptr<KTarFileHandle> mHandle;
    uint64_t mStart;
};
