#pragma once
// Mouse cursor images: the system's standard shapes and cursors made from Windows-style monochrome AND
// and XOR masks (one bit per pixel, rows of whole bytes), and which one the window shows.

#include <cstdint>

struct SDL_Cursor;

namespace plat {

enum class SystemCursor { Arrow, Hand, IBeam, No, SizeAll, SizeNESW, SizeNS, SizeNWSE, SizeWE, Wait };

class CursorShape {
public:
    // A standard shape; null without a video driver.
    static CursorShape* system(SystemCursor kind);
    // A cursor from masks: AND 1 with XOR 0 is transparent, AND 0 with XOR 0 black, AND 0 with XOR 1
    // white, both 1 inverts. width must be a multiple of 8. Null when it cannot be made.
    static CursorShape* fromMasks(const uint8_t* andMask, const uint8_t* xorMask, int width, int height, int hotX,
                                  int hotY);
    // The converted SDL masks (data, mask) of one byte of Windows masks; for tests.
    static void convertMaskByte(uint8_t andBits, uint8_t xorBits, uint8_t* data, uint8_t* mask);

    ~CursorShape();
    CursorShape(const CursorShape&) = delete;
    CursorShape& operator=(const CursorShape&) = delete;

    // Shows this shape for every window (SetCursor).
    void makeCurrent();

private:
    explicit CursorShape(SDL_Cursor* cursor) : mCursor(cursor) {}
    SDL_Cursor* mCursor;
};

}  // namespace plat
