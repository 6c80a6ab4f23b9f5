#pragma once
// A member of a tar archive, read straight from the archive's shared file.

#include <memory>

#include "engine/KResourceArchiveTar.h"
#include "engine/KResourceFile.h"

class KResourceFileTar : public KResourceFile {
public:
    KResourceFileTar(std::shared_ptr<KTarFileHandle> handle, std::uint64_t start, std::uint32_t size);

    std::int32_t seek(std::int32_t origin, std::int32_t offset) override;
    std::int32_t tell(std::int32_t& position) override;
    // K_RES_NOT_OPEN once the archive has closed. Before the start: zeros for that part. At or after the
    // end: nothing read, result 0. Otherwise 0 when the full length was read, K_RES_IO_ERROR when not.
    std::int32_t read(void* buffer, std::uint32_t length) override;

private:
    std::shared_ptr<KTarFileHandle> handle_;
    std::uint64_t start_;
    std::uint32_t size_;
    std::int64_t position_ = 0;
};
