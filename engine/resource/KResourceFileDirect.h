#pragma once
// A file on disk opened for binary reading.

#include "engine/resource/KResourceFile.h"
#include "platform/system/File.h"

class KResourceFileDirect : public KResourceFile {
public:
    // Takes over the open file.
    explicit KResourceFileDirect(plat::File file);
    ~KResourceFileDirect() override;

    int32_t seek(int32_t origin, int32_t offset) override;
    int32_t tell(int32_t& position) override;
    // 0 when the full length was read, K_RES_IO_ERROR otherwise.
    int32_t read(void* buffer, uint32_t length) override;

private:
    plat::File mFile;
};
