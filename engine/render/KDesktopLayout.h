#pragma once
// Where the game area sits in full screen: the desktop is classified as widescreen, narrow or 4:3 by
// its aspect against the game's, and a corrected game area is scaled and centred with bars. Windowed
// play and full screen without aspect correction use the requested size unchanged.

#include <cstdint>
#include <string>
#include <vector>

struct KDesktopLayout {
    int32_t actualWidth = 0;
    int32_t actualHeight = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    bool widescreen = false;
    bool letterboxed = false;
    float scale = 1.0f;
    // The display mode full screen needs (the desktop size when corrected).
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    // Log lines the classification writes, already prefixed ("D3D9: ", "OpenGL: ").
    std::vector<std::string> logLines;

    static KDesktopLayout classify(int32_t desktopWidth, int32_t desktopHeight, int32_t requestedWidth,
                                   int32_t requestedHeight, bool windowed, bool aspectCorrection,
                                   const char* logPrefix);
};
