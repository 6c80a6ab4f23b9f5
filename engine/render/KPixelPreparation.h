#pragma once
// Turning engine pixels (bytes red, green, blue, alpha) into texture texels: the colour key (a pixel
// whose colour equals the key loses its alpha), the alpha of a mask picture (its green byte), and
// neighbour bleeding: a transparent pixel takes the colour (never the alpha) of its first opaque
// neighbour - below, above, above left, above right, below left, below right, left, right - so that
// filtered edges do not darken. Neighbours come from the whole source picture, across tile borders.
// Also the packing into the Direct3D 9 texel formats and back.

#include <cstdint>

struct KPixelSource {
    const uint32_t* pixels = nullptr;
    const uint32_t* mask = nullptr;  // null: the pixel's own alpha counts
    int32_t width = 0;               // row length of pixels and mask
    int32_t height = 0;
    bool colorKey = false;
    uint32_t key = 0;  // compared with the pixel's low 24 bits
};

class KPixelPreparation {
public:
    // The alpha a source pixel ends up with (mask green, colour key applied).
    static uint32_t alphaAt(const KPixelSource& source, int32_t x, int32_t y);
    // The engine pixel at (x, y) with its resolved alpha; with bleed, a transparent pixel's colour comes
    // from its first opaque neighbour (kept when it has none).
    static uint32_t texelAt(const KPixelSource& source, int32_t x, int32_t y, bool bleed);

    // Direct3D 9 texel formats (20 R8G8B8 is three bytes blue, green, red; 21 and 22 are 32-bit words).
    static bool isSupportedFormat(int32_t format, bool withMask);
    static int bytesPerTexel(int32_t format);
    // Whether the format keeps alpha and so is prepared with the colour key and bleeding.
    static bool formatBleeds(int32_t format, bool withMask);
    static bool formatUsesColorKey(int32_t format, bool withMask);
    // Packs a resolved engine pixel into a texel of the format (bytes as the texture stores them).
    static void packTexel(int32_t format, uint32_t pixel, uint8_t* out);
    // Reads a texel back into an engine pixel (formats 20 to 25); false for other formats.
    static bool unpackTexel(int32_t format, const uint8_t* texel, uint32_t* out);

    // Prepares the picture rectangle (x1, y1)-(x2, y2) into texels of the format starting at texel
    // (u, v) of a destination with the given pitch. False when the format is not supported.
    static bool prepareRect(const KPixelSource& source, int32_t format, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            uint8_t* destination, int32_t pitch, int32_t u, int32_t v);
    // The same into engine pixels (bytes red, green, blue, alpha) for OpenGL textures; without hasAlpha
    // the pixels are copied unchanged.
    static void prepareRectRgba(const KPixelSource& source, bool hasAlpha, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, uint32_t* destination, int32_t destinationWidth, int32_t u, int32_t v);

    // Red and blue bytes swapped.
    static uint32_t swapRedBlue(uint32_t pixel)
    {
        return (pixel & 0xFF00FF00u) | ((pixel & 0xFFu) << 16) | ((pixel >> 16) & 0xFFu);
    }
};
