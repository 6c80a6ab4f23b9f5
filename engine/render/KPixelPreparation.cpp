/*
 * Turns rectangles of 32-bit source pixels into texture texels. alphaAt settles a pixel's alpha
 * and texelAt adds the colour borrowed from a neighbour; prepareRect and prepareRectRgba apply
 * them over a rectangle and write it at a given place in the destination. prepareRect first asks
 * the format functions which steps apply, then packs each texel. Nothing is kept between calls,
 * and the caller keeps the rectangle inside the picture.
 */
#include "engine/render/KPixelPreparation.h"

#include <cstring>
#include <vector>

namespace {

// Offsets of the neighbours in the order they are tried.
constexpr int kNeighbours[8][2] = {{0, 1}, {0, -1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};

// memcpy allows out to be at an unaligned address, where a direct 16-bit store would be undefined.
void store16(uint8_t* out, uint32_t value)
{
    const auto v = static_cast<uint16_t>(value);
    std::memcpy(out, &v, 2);
}

uint16_t load16(const uint8_t* in)
{
    uint16_t v;
    std::memcpy(&v, in, 2);
    return v;
}

}  // namespace

uint32_t KPixelPreparation::alphaAt(const KPixelSource& source, int32_t x, int32_t y)
{
    const std::size_t index = static_cast<std::size_t>(y) * source.width + x;
    const uint32_t pixel = source.pixels[index];
    // The key is tested before the mask, so a keyed pixel is transparent whatever its mask holds.
    // Otherwise a mask pixel of 0x00804020 gives alpha 0x40.
    if (source.colorKey && (pixel & 0xFFFFFFu) == source.key) return 0;
    if (source.mask) return (source.mask[index] >> 8) & 0xFFu;
    return pixel >> 24;
}

uint32_t KPixelPreparation::texelAt(const KPixelSource& source, int32_t x, int32_t y, bool bleed)
{
    const uint32_t alpha = alphaAt(source, x, y);
    uint32_t colour = source.pixels[static_cast<std::size_t>(y) * source.width + x] & 0xFFFFFFu;
    if (alpha == 0 && bleed) {
        // Any alpha above 0 qualifies a neighbour, and the first one in table order wins; colours
        // are not averaged.
        for (const auto& offset : kNeighbours) {
            const int32_t nx = x + offset[0];
            const int32_t ny = y + offset[1];
            if (nx < 0 || ny < 0 || nx >= source.width || ny >= source.height) continue;
            if (alphaAt(source, nx, ny) == 0) continue;
            colour = source.pixels[static_cast<std::size_t>(ny) * source.width + nx] & 0xFFFFFFu;
            break;
        }
    }
    return colour | (alpha << 24);
}

bool KPixelPreparation::isSupportedFormat(int32_t format, bool withMask)
{
    if (withMask) return format == 20 || format == 21 || format == 22 || format == 24 || format == 25 || format == 26;
    return format >= 20 && format <= 26;
}

int KPixelPreparation::bytesPerTexel(int32_t format)
{
    // Unsupported formats also get 2, so isSupportedFormat has to be asked first, as prepareRect
    // does.
    if (format == 20) return 3;
    return (format == 21 || format == 22) ? 4 : 2;
}

bool KPixelPreparation::formatBleeds(int32_t format, bool withMask)
{
    if (withMask) return true;
    return format == 21 || format == 25 || format == 26;
}

bool KPixelPreparation::formatUsesColorKey(int32_t format, bool withMask)
{
    if (withMask) return true;
    // Without a mask, formats 20 and 22 use the key but do not bleed: a keyed pixel keeps its own
    // colour, and 22 stores alpha 0 in its fourth byte.
    return format == 20 || format == 21 || format == 22 || format == 25 || format == 26;
}

void KPixelPreparation::packTexel(int32_t format, uint32_t pixel, uint8_t* out)
{
    const uint32_t r = pixel & 0xFF;
    const uint32_t g = (pixel >> 8) & 0xFF;
    const uint32_t b = (pixel >> 16) & 0xFF;
    const uint32_t a = pixel >> 24;
    switch (format) {
    case 20:
        out[0] = static_cast<uint8_t>(b);
        out[1] = static_cast<uint8_t>(g);
        out[2] = static_cast<uint8_t>(r);
        break;
    case 21:
    case 22: {
        const uint32_t texel = swapRedBlue(pixel);
        std::memcpy(out, &texel, 4);
        break;
    }
    // Low bits are cut off, not rounded. Red 255, green 128, blue 0 become 31, 32, 0, which gives
    // 0xFC00.
    case 23: store16(out, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case 24: store16(out, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    // Alpha keeps its top bit only: 127 gives 0, 128 gives 1.
    case 25: store16(out, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    case 26: store16(out, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
    default: break;
    }
}

// Bits lost in packing come back as 0, so a red of 255 stored in five bits returns as 248. Only
// format 21 gives back its stored alpha; the others return 255, 25 included. When the answer is
// false, out is not written.
bool KPixelPreparation::unpackTexel(int32_t format, const uint8_t* texel, uint32_t* out)
{
    switch (format) {
    case 20:
        *out = static_cast<uint32_t>(texel[2]) | (static_cast<uint32_t>(texel[1]) << 8) |
               (static_cast<uint32_t>(texel[0]) << 16) | 0xFF000000u;
        return true;
    case 22: {
        uint32_t p;
        std::memcpy(&p, texel, 4);
        *out = (swapRedBlue(p) & 0x00FFFFFFu) | 0xFF000000u;
        return true;
    }
    case 21: {
        uint32_t p;
        std::memcpy(&p, texel, 4);
        *out = swapRedBlue(p);
        return true;
    }
    case 23: {
        const uint32_t p = load16(texel);
        *out = ((p >> 8) & 0xF8) | (((p >> 3) & 0xFC) << 8) | (((p << 3) & 0xF8) << 16) | 0xFF000000u;
        return true;
    }
    case 24:
    case 25: {
        const uint32_t p = load16(texel);
        *out = ((p >> 7) & 0xF8) | (((p >> 2) & 0xF8) << 8) | (((p << 3) & 0xF8) << 16) | 0xFF000000u;
        return true;
    }
    default: return false;
    }
}

bool KPixelPreparation::prepareRect(const KPixelSource& source, int32_t format, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2, uint8_t* destination, int32_t pitch, int32_t u, int32_t v)
{
    const bool withMask = source.mask != nullptr;
    if (!isSupportedFormat(format, withMask)) return false;
    if (x2 <= x1 || y2 <= y1) return true;
    // Works on a copy so that the key can be switched off for this format without alphaAt having
    // to know about formats.
    KPixelSource resolved = source;
    resolved.colorKey = source.colorKey && formatUsesColorKey(format, withMask);
    const bool bleed = formatBleeds(format, withMask);
    const int bytes = bytesPerTexel(format);
    const bool wide = bytes == 4;
    // Most transparent pixels (the empty rest of a glyph page, a picture's clear surroundings) have no pixel
    // of any alpha around them and keep their own colour: the ordered search for a neighbour's colour runs
    // only where the 3 x 3 block around the pixel holds one. Which pixels have alpha is kept for three rows,
    // the rectangle's columns and one beside it on each side (none outside the picture).
    const int32_t span = x2 - x1;
    std::vector<uint8_t> inked(bleed ? 3 * static_cast<std::size_t>(span + 2) : 0);
    std::vector<uint8_t> near(bleed ? static_cast<std::size_t>(span) : 0);
    const auto markInk = [&](int32_t y, uint8_t* ink) {
        for (int32_t i = 0; i < span + 2; ++i) {
            const int32_t x = x1 - 1 + i;
            // ink[i] stands for column x1 - 1 + i, so pixel i of the rectangle sits at ink[i + 1]
            // and its neighbours at i and i + 2.
            ink[i] = y >= 0 && y < source.height && x >= 0 && x < source.width && alphaAt(resolved, x, y) != 0;
        }
    };
    for (int32_t y = y1; y < y2; ++y) {
        uint8_t* row = destination + static_cast<std::ptrdiff_t>(v + y - y1) * pitch + (u * bytes);
        if (bleed) {
            // Row y - 1, y, y + 1 of the three at (y - 1), y and (y + 1) modulo 3: two carried over from the row
            // before, one new.
            const std::size_t stride = static_cast<std::size_t>(span + 2);
            const auto inkOf = [&](int32_t r) {
                // Adding 3 keeps row -1 valid by giving it slot 2. With y1 = 0, slots 2, 0, 1 hold
                // rows -1, 0, 1; row 2 then overwrites row -1. This depends on y rising by one
                // each time.
                return inked.data() + static_cast<std::size_t>((r % 3 + 3) % 3) * stride;
            };
            if (y == y1) {
                markInk(y - 1, inkOf(y - 1));
                markInk(y, inkOf(y));
            }
            markInk(y + 1, inkOf(y + 1));
            const uint8_t* above = inkOf(y - 1);
            const uint8_t* here = inkOf(y);
            const uint8_t* below = inkOf(y + 1);
            for (int32_t i = 0; i < span; ++i)
                near[i] = above[i] | above[i + 1] | above[i + 2] | here[i] | here[i + 2] | below[i] | below[i + 1] |
                          below[i + 2];
        }
        const uint32_t* pixels = source.pixels + static_cast<std::size_t>(y) * source.width;
        for (int32_t x = x1; x < x2; ++x) {
            const uint32_t alpha = alphaAt(resolved, x, y);
            // For formats that bleed, this must equal texelAt with bleed: where near is 0, the
            // search would find nothing and keep the pixel's own colour.
            const uint32_t texel = alpha == 0 && bleed && near[x - x1] != 0 ? texelAt(resolved, x, y, true)
                                                                            : (pixels[x] & 0xFFFFFFu) | (alpha << 24);
            // Formats 21 and 22 skip the switch in packTexel; both paths have to produce the same
            // bytes.
            if (wide) {
                const uint32_t packed = swapRedBlue(texel);
                std::memcpy(row + (x - x1) * 4, &packed, 4);
            } else {
                packTexel(format, texel, row + (x - x1) * bytes);
            }
        }
    }
    return true;
}

void KPixelPreparation::prepareRectRgba(const KPixelSource& source, bool hasAlpha, int32_t x1, int32_t y1, int32_t x2,
                                        int32_t y2, uint32_t* destination, int32_t destinationWidth, int32_t u,
                                        int32_t v)
{
    for (int32_t y = y1; y < y2; ++y) {
        // destinationWidth counts pixels, whereas pitch in prepareRect counts bytes.
        uint32_t* row = destination + static_cast<std::ptrdiff_t>(v + y - y1) * destinationWidth + u;
        if (!hasAlpha) {
            // This path ignores the key and the mask as well. x2 must not be below x1, because the
            // length is converted to an unsigned size.
            std::memcpy(row, source.pixels + static_cast<std::size_t>(y) * source.width + x1,
                        static_cast<std::size_t>(x2 - x1) * 4);
            continue;
        }
        // No format can switch the key off here; it applies whenever the source sets it.
        for (int32_t x = x1; x < x2; ++x) row[x - x1] = texelAt(source, x, y, true);
    }
}
