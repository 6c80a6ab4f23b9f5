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
bool gNoDisplay = false;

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
    // Once found missing, the display is not looked for again.
    if (gNoDisplay) return false;
    // Closing the game window must reach the window procedure as a close request, never end the
    // event loop behind its back.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    // SIGTERM and SIGINT are not a click on the close button: nobody may be there to answer its question
    // (a logout, a system shutdown). The program handles them itself (plat::TerminationSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool askedByName = asked && asked[0];
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string line = "Platform: SDL video could not start: ";
        line += SDL_GetError();
        Sexy::LogHookWrite(line.c_str());
        gNoDisplay = !askedByName;
        return false;
    }
    // Every frame hands the graphics driver megabytes of vertices, which it copies into upload buffers
    // that come and go with the frame. Large blocks stay in the process instead of going back to the
    // kernel and being faulted in again each frame.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const char* driver = SDL_GetCurrentVideoDriver();
    gHeadless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (gHeadless && !askedByName) {
        // SDL found no display and fell back to a driver that shows nothing: a window nobody sees is no
        // use to a player. Tests ask for such a driver by name.
        std::string line = "Platform: no display: SDL fell back to its \"";
        line += driver;
        line += "\" video driver, which shows nothing";
        Sexy::LogHookWrite(line.c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gNoDisplay = true;
        return false;
    }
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

bool SdlVideo::noDisplay()
{
    return gNoDisplay;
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
