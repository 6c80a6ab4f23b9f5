/*
 * Passes seek, tell and read on to an open disk file and turns each outcome into a result code of
 * the resource layer.
 */
#include "engine/resource/KResourceFileDirect.h"

#include <utility>

KResourceFileDirect::KResourceFileDirect(plat::File file) : mFile(std::move(file)) {}

KResourceFileDirect::~KResourceFileDirect() = default;

int32_t KResourceFileDirect::seek(int32_t origin, int32_t offset)
{
    using Origin = plat::File::Origin;
    // An origin that is neither current nor end counts as the start.
    Origin from = origin == K_RES_SEEK_CUR ? Origin::Current : origin == K_RES_SEEK_END ? Origin::End : Origin::Start;
    return mFile.seek(offset, from) ? K_RES_OK : K_RES_IO_ERROR;
}

int32_t KResourceFileDirect::tell(int32_t& position)
{
    int64_t at = mFile.tell();
    if (at < 0) return K_RES_IO_ERROR;
    position = static_cast<int32_t>(at);
    return K_RES_OK;
}

int32_t KResourceFileDirect::read(void* buffer, uint32_t length)
{
    // A short read is a failure.
    return mFile.read(buffer, length) == length ? K_RES_OK : K_RES_IO_ERROR;
}
