/*
 * Converts between TGA files and the engine's 32-bit pixels. Decoding gathers the header's facts
 * in one TgaFile, whose read position moves past the header, the identifier and the colour map to
 * the pixels. DecodeRaw or DecodeRle then pulls values with readPixel and places them with put,
 * which hides the stored row and column order. The target image is touched only after the whole
 * picture has decoded. Encoding writes a fixed 18-byte header and uncompressed rows from the
 * bottom up.
 */
#include "engine/image/KImageHandlerTga.h"

#include "engine/EngineLog.h"
#include "engine/image/KByteReader.h"
#include "engine/image/KByteWriter.h"
#include "engine/image/KImage.h"

#include <memory>

namespace {

// State of one decoding run. It refers to the reader without owning it, so the reader must outlive
// it; the pixels are freed with it unless they are released first.
struct TgaFile {
    explicit TgaFile(const KByteReader& r) : in(r) {}

    const KByteReader& in;
    int32_t width = 0;
    int32_t height = 0;
    int depth = 0;
    bool rle = false;
    bool topDown = false;
    bool rightToLeft = false;
    size_t at = 0;  // read position in the pixel data
    uint32_t palette[256];
    std::unique_ptr<uint32_t[]> pixels;

    // Rounds up to whole bytes, so depth 15 gives (15 + 7) / 8 = 2, the same as depth 16.
    size_t bytesPerPixel() const { return (size_t(depth) + 7) / 8; }

    // Reads one pixel value at the read position; the caller has checked that its bytes exist.
    uint32_t readPixel()
    {
        uint32_t pixel;
        switch (depth) {
        case 8: pixel = palette[in.u8(at)]; break;
        case 15:
        case 16: {
            const uint32_t v = in.le16(at);
            // Five-bit channels move to the top of a byte, so a full 31 becomes 248. The sixteenth
            // bit is ignored and the pixel is opaque.
            pixel = KImagePixel(((v >> 10) & 0x1F) << 3, ((v >> 5) & 0x1F) << 3, (v & 0x1F) << 3, 255);
            break;
        }
        case 24: pixel = KImagePixel(in.u8(at + 2), in.u8(at + 1), in.u8(at), 255); break;
        default: pixel = KImagePixel(in.u8(at + 2), in.u8(at + 1), in.u8(at), in.u8(at + 3)); break;
        }
        at += bytesPerPixel();
        return pixel;
    }

    // Stores pixel number x of stored row s at its place in the picture.
    void put(int32_t x, int32_t s, uint32_t pixel)
    {
        // In a bottom-up picture of height 10, stored row 0 lands in row 9 and stored row 9 in row
        // 0.
        const int32_t row = topDown ? s : height - 1 - s;
        const int32_t column = rightToLeft ? width - 1 - x : x;
        pixels[size_t(row) * size_t(width) + size_t(column)] = pixel;
    }
};

bool DecodeRaw(TgaFile& f)
{
    // One check covers the whole picture, which is why the loop below can call readPixel without
    // testing again.
    if (!f.in.has(f.at, f.bytesPerPixel() * size_t(f.width) * size_t(f.height))) {
        EngineLog("TGA: file is too short");
        return false;
    }
    for (int32_t s = 0; s < f.height; s++) {
        for (int32_t x = 0; x < f.width; x++) f.put(x, s, f.readPixel());
    }
    return true;
}

bool DecodeRle(TgaFile& f)
{
    const size_t bpp = f.bytesPerPixel();
    for (int32_t s = 0; s < f.height; s++) {
        int32_t x = 0;
        while (x < f.width) {
            if (!f.in.has(f.at, 1)) {
                EngineLog("TGA: end of file met while decompressing");
                return false;
            }
            const uint8_t head = f.in.u8(f.at++);
            // The low seven bits hold the length less one: head 0x83 is a repeat of 4 pixels, head
            // 0x03 is 4 separate pixels.
            const int32_t n = (head & 127) + 1;
            // Packets may not run on into the next row. This also keeps x below the width in put,
            // so no write leaves the pixel array.
            if (x + n > f.width) {
                EngineLog("TGA: decompressing past the end of the current scanline at %d,%d; length was %d", x, s, n);
                return false;
            }
            const bool repeat = (head & 128) != 0;
            // A repeat packet stores a single pixel value whatever its length; a literal packet
            // stores n of them.
            if (!f.in.has(f.at, repeat ? bpp : bpp * size_t(n))) {
                EngineLog("TGA: end of file met while decompressing");
                return false;
            }
            if (repeat) {
                const uint32_t pixel = f.readPixel();
                for (int32_t i = 0; i < n; i++) f.put(x++, s, pixel);
            } else {
                for (int32_t i = 0; i < n; i++) f.put(x++, s, f.readPixel());
            }
        }
    }
    return true;
}

}  // namespace

bool KImageHandlerTga::decode(const unsigned char* data, size_t size, KImage* image)
{
    KByteReader in(data, size);
    TgaFile f(in);
    // The identifier's length is in byte 0, so it is read only once 18 bytes are known to exist.
    if (!in.has(0, 18) || !in.has(0, 18 + size_t(in.u8(0)))) {
        EngineLog("TGA: file is too short");
        return false;
    }
    const uint8_t mapType = in.u8(1);
    const uint8_t imageType = in.u8(2);
    const uint16_t mapLength = in.le16(5);
    const uint8_t mapEntrySize = in.u8(7);
    const int32_t width = in.le16(12);
    const int32_t height = in.le16(14);
    const uint8_t descriptor = in.u8(17);
    f.depth = in.u8(16);
    // Bit 3 separates the run-length types from the plain ones, as in 10 against 2.
    f.rle = (imageType & 8) != 0;
    f.topDown = (descriptor & 0x20) != 0;
    f.rightToLeft = (descriptor & 0x10) != 0;
    f.at = 18 + size_t(in.u8(0));

    // An 8-bit picture without a colour map is a grey picture; map entries replace the ramp.
    for (int i = 0; i < 256; i++) f.palette[i] = KImagePixel(i, i, i, 255);
    if (mapType != 0) {
        if (mapEntrySize != 24) {
            EngineLog("TGA: unsupported color map entry size of %d bits", mapEntrySize);
            return false;
        }
        if (!in.has(f.at, size_t(mapLength) * 3)) {
            EngineLog("TGA: file is too short");
            return false;
        }
        // Entries are stored blue, green, red. Those past 256 are not kept, as an 8-bit index
        // cannot reach them, but the position still moves over the full map afterwards.
        for (int i = 0; i < mapLength && i < 256; i++) {
            const size_t e = f.at + size_t(i) * 3;
            f.palette[i] = KImagePixel(in.u8(e + 2), in.u8(e + 1), in.u8(e), 255);
        }
        f.at += size_t(mapLength) * 3;
    }
    if (f.depth != 8 && f.depth != 15 && f.depth != 16 && f.depth != 24 && f.depth != 32) {
        EngineLog("TGA: unsupported pixel depth of %d", f.depth);
        return false;
    }
    if (!KImage::isAcceptableSize(width, height)) {
        EngineLog("TGA: unsupported image size %dx%d", width, height);
        return false;
    }
    f.width = width;
    f.height = height;
    // Allocated only after the size was accepted. If decoding fails, the array goes away with f.
    f.pixels.reset(new uint32_t[size_t(width) * size_t(height)]());
    if (!(f.rle ? DecodeRle(f) : DecodeRaw(f))) return false;
    // Ownership of the array leaves f here. Only 32-bit files are marked as having alpha.
    image->setPixels(width, height, f.depth == 32, f.pixels.release());
    return true;
}

bool KImageHandlerTga::encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int)
{
    const uint32_t* pixels = image->GetPixels();
    const int32_t width = image->getWidth(), height = image->getHeight();
    // The header holds 16-bit sides.
    if (!pixels || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || image->getCompressedFormat() != 0)
        return false;
    const bool alpha = image->hasAlpha();
    // The exact file size: a 2x2 picture with alpha takes 18 + 2 * 2 * 4 = 34 bytes.
    KByteWriter out(18 + size_t(width) * size_t(height) * (alpha ? 4 : 3));
    out.u8(0);    // no image identifier
    out.u8(0);    // no colour map
    out.u8(2);    // uncompressed true colour
    out.le16(0);  // colour map: first index
    out.le16(0);  // colour map: length
    out.u8(0);    // colour map: entry size
    out.le16(0);  // origin x
    out.le16(0);  // origin y
    out.le16(uint16_t(width));
    out.le16(uint16_t(height));
    out.u8(alpha ? 32 : 24);
    out.u8(0);  // bottom-up, left to right
    // Runs from the last row to the first to match the bottom-up descriptor just written; the two
    // must change together.
    for (int32_t y = height - 1; y >= 0; y--) {
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; x++) {
            const uint32_t p = row[x];
            // Blue sits in bits 16 to 23 of an engine pixel and TGA stores it first.
            out.u8(uint8_t(p >> 16));
            out.u8(uint8_t(p >> 8));
            out.u8(uint8_t(p));
            if (alpha) out.u8(uint8_t(p >> 24));
        }
    }
    *outBuffer = out.release(outSize);
    return true;
}
