#include "engine/resource/KResourceFileDirect.h"

#include <sys/types.h>

KResourceFileDirect::KResourceFileDirect(std::FILE* file) : mFile(file) {}

KResourceFileDirect::~KResourceFileDirect()
{
    if (mFile) std::fclose(mFile);
}

int32_t KResourceFileDirect::seek(int32_t origin, int32_t offset)
{
    int whence = origin == K_RES_SEEK_CUR ? SEEK_CUR : origin == K_RES_SEEK_END ? SEEK_END : SEEK_SET;
    return fseeko(mFile, offset, whence) == 0 ? K_RES_OK : K_RES_IO_ERROR;
}

int32_t KResourceFileDirect::tell(int32_t& position)
{
    off_t at = ftello(mFile);
    if (at < 0) return K_RES_IO_ERROR;
    position = static_cast<int32_t>(at);
    return K_RES_OK;
}

int32_t KResourceFileDirect::read(void* buffer, uint32_t length)
{
    return std::fread(buffer, 1, length, mFile) == length ? K_RES_OK : K_RES_IO_ERROR;
}
