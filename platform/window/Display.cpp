#include "platform/window/Display.h"

#include <cstdlib>
#include <optional>

#include <SDL2/SDL.h>

#include "platform/window/SdlVideo.h"

namespace plat {

namespace {

// An empty optional means the real display is asked.
std::optional<DisplayMode>& desktopOverride()
{
    static std::optional<DisplayMode> mode;
    return mode;
}

// A 16-bit 565 format has 2 bytes per pixel and so stays 16.
DisplayMode fromSdl(const SDL_DisplayMode& sdl)
{
    DisplayMode mode;
    mode.width = sdl.w;
    mode.height = sdl.h;
    // Windows reports 32 bits for the usual 24-bit colour in 4-byte pixels.
    mode.bitsPerPixel = SDL_BYTESPERPIXEL(sdl.format) == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(sdl.format));
    mode.refreshRate = sdl.refresh_rate;
    return mode;
}

}  // namespace

DisplayMode Display::desktop()
{
    if (desktopOverride()) return *desktopOverride();
    // Stays in use when SDL has no video or cannot tell the desktop mode.
    DisplayMode mode{1024, 768, 32, 60};
    SDL_DisplayMode sdl;
    if (SdlVideo::ensure() && SDL_GetDesktopDisplayMode(0, &sdl) == 0) mode = fromSdl(sdl);
    mode.refreshRate = refreshRateOr(mode.refreshRate);
    return mode;
}

int Display::refreshRateSetting()
{
#ifndef HARROWIND_TEST_SEAMS
    return 0;  // the game a player gets draws at the display's own rate
#else
    // Read once, at the first call; later changes to the variable have no effect.
    static const int rate = [] {
        const char* text = std::getenv("HARROWIND_REFRESH_RATE");
        if (!text || !*text) return 0;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number: "60" gives 60, while "60Hz" and "300" give 0.
        return *end == '\0' && value >= 1 && value <= 240 ? static_cast<int>(value) : 0;
    }();
    return rate;
#endif
}

int Display::refreshRateOr(int measured)
{
    const int setting = refreshRateSetting();
    return setting > 0 ? setting : measured;
}

bool Display::mode(int index, DisplayMode* out)
{
    if (index < 0) return false;
    if (desktopOverride()) {
        if (index != 0) return false;
        *out = *desktopOverride();
        return true;
    }
    // SDL reports a failed count as a negative number, which also ends here.
    if (!SdlVideo::ensure() || index >= SDL_GetNumDisplayModes(0)) return false;
    SDL_DisplayMode sdl;
    if (SDL_GetDisplayMode(0, index, &sdl) != 0) return false;
    *out = fromSdl(sdl);
    return true;
}

void Display::setDesktopOverride(const DisplayMode* mode)
{
    if (mode)
        desktopOverride() = *mode;
    else
        desktopOverride().reset();
}

bool Display::hasDesktopOverride()
{
    return desktopOverride().has_value();
}

}  // namespace plat
