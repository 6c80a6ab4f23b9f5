#include "platform/window/SdlVideo.h"

#include <cstring>

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <string>

#include <SDL2/SDL.h>

#include "core/LogHook.h"
#include "platform/system/InstanceChannel.h"

namespace plat {

namespace {
bool gRunning = false;
bool gHeadless = false;

// A second instance's request wakes the main thread that waits for window messages with an event of its own.
void WakeMessageWait()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}
}  // namespace

bool SdlVideo::ensure()
{
    if (gRunning) return true;
    // Closing the game window must reach the window procedure as a close request, never end the
    // event loop behind its back.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string line = "Platform: SDL video could not start: ";
        line += SDL_GetError();
        Sexy::LogHookWrite(line.c_str());
        return false;
    }
    // Every frame hands the graphics driver megabytes of vertices, which it copies into upload buffers
    // that come and go with the frame. Large blocks stay in the process instead of going back to the
    // kernel and being faulted in again each frame.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const char* driver = SDL_GetCurrentVideoDriver();
    gHeadless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    InstanceChannel::setWakeHandler(&WakeMessageWait);
    gRunning = true;
    return true;
}

bool SdlVideo::running()
{
    return gRunning;
}

bool SdlVideo::headless()
{
    return gRunning && gHeadless;
}

}  // namespace plat

namespace plat {

void SdlVideo::pinLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) {
                if (void* handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
            }
            return 0;
        },
        nullptr);
}

}  // namespace plat
