#include "platform/window/SdlVideo.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <link.h>
#include <string>

#include <SDL2/SDL.h>

#include "core/LogHook.h"
#include "platform/system/InstanceChannel.h"
#include "platform/system/MemoryTuning.h"
#include "platform/window/XDisplayProbe.h"

namespace plat {

namespace {
bool gRunning = false;
bool gHeadless = false;
bool gNoDisplay = false;
std::string gNoDisplayReason;
// How long a named display that cannot be opened yet is waited for, and how often it is tried again: a
// virtual display's server started just before the game (xvfb-run) may answer only a moment later on a
// busy machine.
constexpr auto kDisplayWait = std::chrono::seconds(15);
constexpr auto kDisplayRetry = std::chrono::milliseconds(250);

bool IsHeadlessDriver(const char* driver)
{
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL's video with its X11 driver on the display DISPLAY names, tried again until it opens or the wait is
// over; each failure's reasons (SDL's and the display's socket's) are kept for the log and the player's box.
bool OpenNamedDisplay(const std::string& display)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const auto start = std::chrono::steady_clock::now();
    std::string reason;
    for (int tries = 1;; ++tries) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (tries > 1) {
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
                std::string line = "Platform: the display \"" + display + "\" opened at try " + std::to_string(tries) +
                                   ", after " + std::to_string(waited.count()) + " ms";
                Sexy::LogHookWrite(line.c_str());
            }
            return true;
        }
        const std::string now = std::string("SDL: ") + SDL_GetError() + "; " + XDisplayProbe::Problem(display);
        if (now != reason) {
            reason = now;
            std::string line = "Platform: the display \"" + display + "\" could not be opened (" + reason +
                               "): trying again for up to " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kDisplayWait).count()) +
                               " s";
            Sexy::LogHookWrite(line.c_str());
        }
        if (std::chrono::steady_clock::now() - start >= kDisplayWait) break;
        std::this_thread::sleep_for(kDisplayRetry);
    }
    gNoDisplayReason = "the display \"" + display + "\" could not be opened (" + reason + ")";
    return false;
}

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
    MemoryTuning::apply();
    const char* driver = SDL_GetCurrentVideoDriver();
    gHeadless = IsHeadlessDriver(driver);
    if (gHeadless && !askedByName) {
        // SDL found no display and fell back to a driver that shows nothing: a window nobody sees is no
        // use to a player. Tests ask for such a driver by name. A display DISPLAY names is waited for.
        const std::string fallback = driver;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* display = std::getenv("DISPLAY");
        if (display && display[0] && OpenNamedDisplay(display)) {
            driver = SDL_GetCurrentVideoDriver();
            gHeadless = IsHeadlessDriver(driver);
        } else {
            if (!display || !display[0]) gNoDisplayReason = "no display is named (DISPLAY is not set)";
            std::string line = "Platform: no display: " + gNoDisplayReason + "; SDL fell back to its \"" + fallback +
                               "\" video driver, which shows nothing";
            Sexy::LogHookWrite(line.c_str());
            gNoDisplay = true;
            return false;
        }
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

const std::string& SdlVideo::noDisplayReason()
{
    return gNoDisplayReason;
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
