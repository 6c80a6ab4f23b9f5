#pragma once
// Starts SDL's video subsystem once for the process and answers questions about the video driver.

#include <string>

namespace plat {

class SdlVideo {
public:
    // Initialises SDL video on first use; false (with a log line) when no video driver can start, and
    // when, without a driver asked for by name (SDL_VIDEODRIVER), only one that shows nothing would. A
    // display that DISPLAY names and that cannot be opened yet is tried again for a while first.
    static bool ensure();
    // True after ensure failed for want of a display (no driver was asked for by name).
    static bool noDisplay();
    // Why, for the player: the display that could not be opened and the reasons, or that none is named.
    static const std::string& noDisplayReason();
    // True once SDL video runs.
    static bool running();
    // True for drivers without a window system (offscreen, dummy): no focus, no real display modes.
    static bool headless();
    // Marks every library loaded so far as never to be unloaded. The OpenGL driver is otherwise unloaded
    // when the video subsystem shuts down, and the leak checker can then no longer name (and filter) the
    // driver's own allocations that it reports at exit. Called after windows and contexts are made.
    static void pinLoadedLibraries();
};

}  // namespace plat
