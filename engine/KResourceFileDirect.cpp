/*
 * Passes seek, tell and read on to a C stream that the object owns and closes, turning stdio
 * failures into K_RES_IO_ERROR.
 */
#include "engine/KResourceFileDirect.h"

#include <sys/types.h>

KResourceFileDirect::KResourceFileDirect(std::FILE* file) : file_(file) {}

KResourceFileDirect::~KResourceFileDirect() {
    if (file_) std::fclose(file_);
}

std::int32_t KResourceFileDirect::seek(std::int32_t origin, std::int32_t offset) {
    int whence = origin == K_RES_SEEK_CUR ? SEEK_CUR : origin == K_RES_SEEK_END ? SEEK_END : SEEK_SET;
    return fseeko(file_, offset, whence) == 0 ? K_RES_OK : K_RES_IO_ERROR;
}

std::int32_t KResourceFileDirect::tell(std::int32_t& position) {
    off_t at = ftello(file_);
    if (at < 0) return K_RES_IO_ERROR;
    position = static_cast<std::int32_t>(at);
    return K_RES_OK;
}

std::int32_t KResourceFileDirect::read(void* buffer, std::uint32_t length) {
    // A short read is an error, although the bytes that did arrive are in the buffer and the
    // stream has moved past them.
    return std::fread(buffer, 1, length, file_) == length ? K_RES_OK : K_RES_IO_ERROR;
}
