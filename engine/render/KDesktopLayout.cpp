/*
 * Works out the size and position of the game area for a desktop and a requested size. The result
 * starts as the requested size, and the early returns hand it back so; only the widescreen and
 * narrow cases replace it with a scaled area, a centring offset and the desktop's own display
 * mode.
 */
#include "engine/render/KDesktopLayout.h"

#include <cmath>
#include <cstdio>

namespace {

// The text must hold exactly two %d. Overlong text is cut at the buffer's end, but the prefix is
// added outside it.
std::string format(const char* prefix, const char* text, int a, int b)
{
    char line[160];
    std::snprintf(line, sizeof line, text, a, b);
    return std::string(prefix) + line;
}

}  // namespace

KDesktopLayout KDesktopLayout::classify(int32_t desktopWidth, int32_t desktopHeight, int32_t requestedWidth,
                                        int32_t requestedHeight, bool windowed, bool aspectCorrection,
                                        const char* logPrefix)
{
    KDesktopLayout layout;
    layout.actualWidth = layout.modeWidth = requestedWidth;
    layout.actualHeight = layout.modeHeight = requestedHeight;
    if (windowed) return layout;
    if (!aspectCorrection) {
        layout.logLines.push_back(format(logPrefix, "actual game window: %d x %d", requestedWidth, requestedHeight));
        return layout;
    }
    // Guards the two divisions below; the requested size is returned without a log line.
    if (desktopHeight <= 0 || requestedHeight <= 0) return layout;
    const float d = static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight);
    const float g = static_cast<float>(requestedWidth) / static_cast<float>(requestedHeight);
    // Height limits the scale here. 800x600 on a 1600x900 desktop gives scale 1.5, an area of
    // 1200x900 and offsetX 200. Equal aspects also land here, with no side bars.
    if (g <= d && d < 2.0f) {
        layout.logLines.push_back(
            format(logPrefix, "desktop dimensions are %dx%d: widescreen", desktopWidth, desktopHeight));
        layout.widescreen = layout.letterboxed = true;
        layout.scale = static_cast<float>(desktopHeight) / static_cast<float>(requestedHeight);
        layout.actualWidth = static_cast<int32_t>(std::floor(requestedWidth * layout.scale));
        layout.actualHeight = static_cast<int32_t>(std::floor(requestedHeight * layout.scale));
        layout.offsetX = (desktopWidth - layout.actualWidth) / 2;
    } else if (d < g - 0.01f && d > 1.0f) {
        layout.logLines.push_back(
            format(logPrefix, "desktop dimensions are %dx%d: narrow", desktopWidth, desktopHeight));
        layout.letterboxed = true;
        layout.scale = static_cast<float>(desktopWidth) / static_cast<float>(requestedWidth);
        layout.actualWidth = static_cast<int32_t>(std::floor(requestedWidth * layout.scale));
        layout.actualHeight = static_cast<int32_t>(std::floor(requestedHeight * layout.scale));
        layout.offsetY = (desktopHeight - layout.actualHeight) / 2;
    } else {
        layout.logLines.push_back(
            format(logPrefix, "desktop dimensions are %dx%d: 4:3 screen", desktopWidth, desktopHeight));
        return layout;
    }
    // The offsets are in desktop pixels, so the mode must match the desktop.
    layout.modeWidth = desktopWidth;
    layout.modeHeight = desktopHeight;
    layout.logLines.push_back(format(logPrefix, "enabling 4:3 aspect correction, actual game window resized to %dx%d",
                                     layout.actualWidth, layout.actualHeight));
    return layout;
}
