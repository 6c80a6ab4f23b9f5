/*
 * Wraps SDL cursors, either standard shapes or images converted from Windows masks. Both factories
 * make sure of SDL video first and return a new object that the caller owns; that object owns its
 * SDL cursor and frees it when destroyed.
 */
#include "platform/window/CursorShape.h"

#include <vector>

#include <SDL2/SDL.h>

#include "platform/window/SdlVideo.h"

namespace plat {

CursorShape* CursorShape::system(SystemCursor kind)
{
    if (!SdlVideo::ensure()) return nullptr;
    // Indexed by the SystemCursor value, so the order must stay that of the enum.
    static const SDL_SystemCursor kSdl[] = {
        SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE,
        SDL_SYSTEM_CURSOR_SIZEWE,  SDL_SYSTEM_CURSOR_WAIT};
    SDL_Cursor* cursor = SDL_CreateSystemCursor(kSdl[static_cast<int>(kind)]);
    return cursor ? new CursorShape(cursor) : nullptr;
}

// SDL's mask bit marks an opaque pixel and its data bit black. AND 0xF0 with XOR 0xCC gives mask
// 0x0F and data 0xC3.
void CursorShape::convertMaskByte(uint8_t andBits, uint8_t xorBits, uint8_t* data, uint8_t* mask)
{
    *mask = static_cast<uint8_t>(~andBits);
    *data = static_cast<uint8_t>(~(andBits ^ xorBits));
}

CursorShape* CursorShape::fromMasks(const uint8_t* andMask, const uint8_t* xorMask, int width, int height, int hotX,
                                    int hotY)
{
    if (!andMask || !xorMask || width <= 0 || height <= 0 || width % 8 != 0 || !SdlVideo::ensure()) return nullptr;
    // One bit per pixel: 32 by 32 takes 4 * 32 = 128 bytes in each mask.
    const std::size_t bytes = static_cast<std::size_t>(width / 8) * static_cast<std::size_t>(height);
    std::vector<uint8_t> data(bytes);
    std::vector<uint8_t> mask(bytes);
    for (std::size_t i = 0; i < bytes; ++i) convertMaskByte(andMask[i], xorMask[i], &data[i], &mask[i]);
    SDL_Cursor* cursor = SDL_CreateCursor(data.data(), mask.data(), width, height, hotX, hotY);
    return cursor ? new CursorShape(cursor) : nullptr;
}

CursorShape::~CursorShape()
{
    // The default cursor takes over first, so the one being freed is not in use.
    if (SDL_GetCursor() == mCursor) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(mCursor);
}

void CursorShape::makeCurrent()
{
    SDL_SetCursor(mCursor);
}

}  // namespace plat
