/*
 * Keeps an archive member's read position as a plain number, so a seek touches no file and
 * succeeds even before the start or past the end.
 */
#include "engine/KResourceFile.h"

std::int32_t KResourceFileMember::seek(std::int32_t origin, std::int32_t offset) {
    switch (origin) {
    case K_RES_SEEK_SET: position_ = offset; break;
    case K_RES_SEEK_CUR: position_ += offset; break;
    // With size 10, offset -3 gives position 7.
    case K_RES_SEEK_END: position_ = static_cast<std::int64_t>(size_) + offset; break;
    default: break;
    }
    return K_RES_OK;
}

std::int32_t KResourceFileMember::tell(std::int32_t& position) {
    position = static_cast<std::int32_t>(position_);
    return K_RES_OK;
}
