#pragma once
// The desktop display: its size, colour depth and refresh rate (GetSystemMetrics and
// EnumDisplaySettings on Windows) and the list of its modes. Tests can stand in a desktop of any size,
// so that full-screen letterboxing runs on a machine whose display is fixed.

namespace plat {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz; 0 when the driver does not know
};

class Display {
public:
    static DisplayMode desktop();
    static int desktopWidth() { return desktop().width; }
    static int desktopHeight() { return desktop().height; }

    // Mode number index of the first display; false past the last one.
    static bool mode(int index, DisplayMode* out);

    // Makes every query answer as if the desktop were this mode (null returns to the real display).
    // Full-screen windows then only take the mode's size instead of switching the display.
    static void setDesktopOverride(const DisplayMode* mode);
    static bool hasDesktopOverride();

    // The refresh rate the environment variable HARROWIND_REFRESH_RATE stands in for the display's
    // (1 to 240 Hz), or 0 when it is unset or out of range; always 0 in a build without the tests. The whole-program test runs draw their
    // software-rendered frames at a lower rate with it; the game's updates keep their 10 ms step.
    static int refreshRateSetting();
    // The display's own refresh rate unless the setting stands in for it.
    static int refreshRateOr(int measured);
};

}  // namespace plat
