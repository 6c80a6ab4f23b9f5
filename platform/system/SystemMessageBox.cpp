#include "platform/system/SystemMessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>

namespace plat {

bool SystemMessageBox::canShowWindow()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

int SystemMessageBox::show(const char* caption, const char* text)
{
    const char* c = caption ? caption : "";
    const char* t = text ? text : "";
    if (canShowWindow() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, c, t, nullptr) == 0) return 1;
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    return 1;
}

}  // namespace plat
