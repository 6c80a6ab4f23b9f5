#include "platform/system/SystemMessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

#include <SDL2/SDL_messagebox.h>

namespace plat {

namespace {

// SDL's message box, from SDL loaded on the first box shown (in the game, the SDL already loaded): a program
// that shows no box never loads SDL and its chain of libraries. Null when SDL cannot be loaded.
decltype(&SDL_ShowSimpleMessageBox) ShowSimpleMessageBox()
{
    static const auto show = [] {
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        return sdl ? reinterpret_cast<decltype(&SDL_ShowSimpleMessageBox)>(dlsym(sdl, "SDL_ShowSimpleMessageBox"))
                   : nullptr;
    }();
    return show;
}

}  // namespace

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
    if (canShowWindow()) {
        const auto showBox = ShowSimpleMessageBox();
        if (showBox && showBox(SDL_MESSAGEBOX_WARNING, c, t, nullptr) == 0) return 1;
    }
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    return 1;
}

}  // namespace plat
