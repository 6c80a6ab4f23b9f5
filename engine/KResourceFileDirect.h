#pragma once
// A file on disk opened for binary reading.

#include <cstdio>

#include "engine/KResourceFile.h"

class KResourceFileDirect : public KResourceFile {
public:
    // Takes ownership of the open stream.
    explicit KResourceFileDirect(std::FILE* file);
    ~KResourceFileDirect() override;

    std::int32_t seek(std::int32_t origin, std::int32_t offset) override;
    std::int32_t tell(std::int32_t& position) override;
    // 0 when the full length was read, K_RES_IO_ERROR otherwise.
    std::int32_t read(void* buffer, std::uint32_t length) override;

private:
    std::FILE* file_;
};
