#pragma once
// Why the X display a DISPLAY value names cannot be opened, in words for the log and the player's box. SDL
// only says that its x11 driver is "not available"; the probe connects to the display's socket as an X
// client does (the local one, abstract or in /tmp/.X11-unix, or the TCP port of a display on a host) and
// gives the system's reason when nothing answers there. A server that answers and still refuses the game
// refused its authorization.

#include <string>

namespace plat {

class XDisplayProbe {
public:
    // What keeps the display from being opened, e.g. "nothing listens at /tmp/.X11-unix/X99 (No such file
    // or directory)", or that its server answers but refused the connection's authorization.
    static std::string Problem(const std::string& display);
};

}  // namespace plat
