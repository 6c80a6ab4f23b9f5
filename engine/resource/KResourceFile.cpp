/*
 * Moves and reports the position that archive members read from, held in 64 bits and left
 * unchecked against the member's size.
 */
#include "engine/resource/KResourceFile.h"

int32_t KResourceFileMember::seek(int32_t origin, int32_t offset)
{
    switch (origin) {
    case K_RES_SEEK_SET: mPosition = offset; break;
    case K_RES_SEEK_CUR: mPosition += offset; break;
    case K_RES_SEEK_END: mPosition = static_cast<int64_t>(mSize) + offset; break;
    default: break;
    }
    return K_RES_OK;
}

int32_t KResourceFileMember::tell(int32_t& position)
{
    position = static_cast<int32_t>(mPosition);
    return K_RES_OK;
}
