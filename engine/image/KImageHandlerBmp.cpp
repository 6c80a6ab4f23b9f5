/*
 * Turns BMP files into 32-bit pixels and writes pictures back as uncompressed BMP. Decoding first
 * reads the header, which settles size, bit depth, compression and where the palette lies, then
 * the palette, and only then allocates the pixels and runs the decoder for the compression method.
 * These steps share one BmpFile, and the pixel decoders store through its put, which turns stored
 * rows into image rows. The image receives the array only when decoding succeeds; until then the
 * BmpFile owns it and frees it on failure.
 */
#include "engine/image/KImageHandlerBmp.h"

#include "engine/EngineLog.h"
#include "engine/image/KByteReader.h"
#include "engine/image/KByteWriter.h"
#include "engine/image/KImage.h"

#include <memory>

namespace {

// Everything one decode call needs; the palette belongs to the call, so decodes on several threads
// never share it.
struct BmpFile {
    explicit BmpFile(const KByteReader& r) : in(r) {}

    // A reference, so the reader must outlive this object.
    const KByteReader& in;
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;
    size_t dataOffset = 0;
    uint32_t palette[256] = {};
    std::unique_ptr<uint32_t[]> pixels;
    bool hasAlpha = false;

    // Image row of the stored row s: rows are stored bottom-up unless the height was negative.
    int32_t imageRow(int64_t stored) const { return topDown ? int32_t(stored) : int32_t(height - 1 - stored); }

    // Takes a stored row, not an image row. Positions outside the picture are dropped, which the
    // RLE decoder relies on because a delta code can move past an edge.
    void put(int64_t x, int64_t stored, uint32_t pixel)
    {
        if (x < 0 || x >= width || stored < 0 || stored >= height) return;
        pixels[size_t(imageRow(stored)) * size_t(width) + size_t(x)] = pixel;
    }
};

uint32_t Expand5(uint32_t value)
{
    // The mask removes higher fields, so callers can pass a pixel that is merely shifted. The low
    // three bits stay 0: 31 becomes 248, not 255.
    return (value & 0x1F) << 3;
}

// Channel value of a bit-field pixel: fields of up to 8 bits are shifted to the top of the byte (as
// 5-5-5 and 5-6-5 pixels always were), wider fields keep their top 8 bits.
uint32_t MaskedChannel(uint32_t pixel, uint32_t mask)
{
    // A zero mask has no set bit, and the search for the lowest one below would not end properly.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) shift++;
    int width = 0;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1)) width++;
    uint32_t value = (pixel & mask) >> shift;
    // Mask 0x7C00 has shift 10 and width 5, so a full field of 31 becomes 248. A 10-bit field
    // drops its low 2 bits, so 1023 becomes 255.
    return width <= 8 ? value << (8 - width) : value >> (width - 8);
}

void ReadPalette(BmpFile& f, size_t start, size_t entrySize)
{
    // All 256 entries get a colour, so an index beyond a short palette still finds opaque black.
    for (int i = 0; i < 256; i++) f.palette[i] = KImagePixel(0, 0, 0, 255);
    if (f.bits > 8) return;
    const int count = 1 << f.bits;
    for (int i = 0; i < count; i++) {
        const size_t at = start + size_t(i) * entrySize;
        if (!f.in.has(at, 3)) break;  // entries missing from a short file stay black
        // Entries are stored blue, green, red. A fourth byte, where there is one, is ignored and
        // the colour is made opaque.
        f.palette[i] = KImagePixel(f.in.u8(at + 2), f.in.u8(at + 1), f.in.u8(at), 255);
    }
}

bool DecodeUncompressed(BmpFile& f)
{
    if (f.bits != 1 && f.bits != 4 && f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) {
        EngineLog("BMP: unsupported bit depth of %d for uncompressed data", f.bits);
        return false;
    }
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which round up to 3
    // units or 12 bytes.
    const size_t stride = ((size_t(f.width) * size_t(f.bits) + 31) / 32) * 4;
    // This one check covers every row, so the reads in the loops below stay inside the data.
    if (!f.in.has(f.dataOffset, stride * size_t(f.height))) {
        EngineLog("BMP: file is too short");
        return false;
    }
    for (int32_t s = 0; s < f.height; s++) {
        const size_t row = f.dataOffset + size_t(s) * stride;
        for (int32_t x = 0; x < f.width; x++) {
            uint32_t pixel;
            switch (f.bits) {
            // The leftmost pixel is in the highest bit: x = 0 shifts by 7 and x = 7 by 0.
            case 1: pixel = f.palette[(f.in.u8(row + size_t(x) / 8) >> (7 - x % 8)) & 1]; break;
            // Even columns use the high half of the byte, odd columns the low half.
            case 4: pixel = f.palette[(f.in.u8(row + size_t(x) / 2) >> (x % 2 ? 0 : 4)) & 0x0F]; break;
            case 8: pixel = f.palette[f.in.u8(row + size_t(x))]; break;
            case 16: {
                uint32_t v = f.in.le16(row + size_t(x) * 2);
                // 16-bit pixels without masks are 5-5-5 with red on top; bit 15 is ignored.
                pixel = KImagePixel(Expand5(v >> 10), Expand5(v >> 5), Expand5(v), 255);
                break;
            }
            case 24: {
                size_t at = row + size_t(x) * 3;
                pixel = KImagePixel(f.in.u8(at + 2), f.in.u8(at + 1), f.in.u8(at), 255);
                break;
            }
            default: {
                size_t at = row + size_t(x) * 4;
                pixel = KImagePixel(f.in.u8(at + 2), f.in.u8(at + 1), f.in.u8(at), f.in.u8(at + 3));
                break;
            }
            }
            f.put(x, s, pixel);
        }
    }
    f.hasAlpha = f.bits == 32;
    return true;
}

bool DecodeBitFields(BmpFile& f)
{
    if (f.bits != 16 && f.bits != 32) {
        EngineLog("BMP: unsupported bit depth of %d for bitfields method", f.bits);
        return false;
    }
    // The three channel masks follow the 14-byte file header and the first 40 bytes of the info
    // header, hence offset 54.
    if (!f.in.has(54, 12)) {
        EngineLog("BMP: file is too short");
        return false;
    }
    const uint32_t red = f.in.le32(54), green = f.in.le32(58), blue = f.in.le32(62);
    const size_t bytesPerPixel = size_t(f.bits) / 8;
    const size_t stride = ((size_t(f.width) * bytesPerPixel + 3) / 4) * 4;
    if (!f.in.has(f.dataOffset, stride * size_t(f.height))) {
        EngineLog("BMP: file is too short");
        return false;
    }
    // With these masks the fourth byte holds alpha.
    const bool alphaInTopByte = f.bits == 32 && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF;
    for (int32_t s = 0; s < f.height; s++) {
        const size_t row = f.dataOffset + size_t(s) * stride;
        for (int32_t x = 0; x < f.width; x++) {
            const size_t at = row + size_t(x) * bytesPerPixel;
            const uint32_t v = f.bits == 16 ? f.in.le16(at) : f.in.le32(at);
            // With any other masks the picture is treated as opaque, and hasAlpha below follows
            // the same choice.
            const uint32_t alpha = alphaInTopByte ? v >> 24 : 255;
            f.put(x, s, KImagePixel(MaskedChannel(v, red), MaskedChannel(v, green), MaskedChannel(v, blue), alpha));
        }
    }
    f.hasAlpha = alphaInTopByte;
    return true;
}

// RLE8 and RLE4: runs and literal groups of palette indexes, with end-of-row, end-of-image and delta
// codes. Pixels no code reaches keep the first palette colour. A stream that ends without its
// end-of-image code keeps what was decoded.
bool DecodeRle(BmpFile& f, bool rle4)
{
    if (rle4 ? f.bits != 4 : f.bits != 8) {
        EngineLog(rle4 ? "BMP: unsupported bit depth of %d for RLE4 method"
                       : "BMP: unsupported bit depth of %d for RLE8 method",
                  f.bits);
        return false;
    }
    const size_t count = size_t(f.width) * size_t(f.height);
    for (size_t i = 0; i < count; i++) f.pixels[i] = f.palette[0];

    int64_t x = 0, s = 0;
    size_t at = f.dataOffset;
    auto emit = [&](uint32_t index) {
        f.put(x, s, f.palette[index & 0xFF]);
        if (++x >= f.width) {
            x = 0;
            s++;
        }
    };
    while (s < f.height && f.in.has(at, 2)) {
        const uint8_t first = f.in.u8(at), second = f.in.u8(at + 1);
        at += 2;
        if (first > 0) {
            // A run in RLE4 alternates the two halves of its byte: count 5 with 0x12 gives the
            // indexes 1, 2, 1, 2, 1. The row test stops a run that would go past the last row.
            for (int i = 0; i < first && s < f.height; i++) emit(rle4 ? (i % 2 ? second & 0x0F : second >> 4) : second);
            continue;
        }
        if (second == 0) {
            x = 0;
            s++;
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            if (!f.in.has(at, 2)) break;
            // A delta moves right and towards later stored rows; the pixels it skips keep the
            // colour filled in above.
            x += f.in.u8(at);
            s += f.in.u8(at + 1);
            at += 2;
        } else {
            // Here second is a pixel count of 3 or more. In RLE4 two pixels share a byte, so 5
            // pixels take 3 bytes.
            const size_t bytes = rle4 ? (size_t(second) + 1) / 2 : second;
            for (int i = 0; i < second && s < f.height; i++) {
                const size_t byteAt = at + (rle4 ? size_t(i) / 2 : size_t(i));
                if (!f.in.has(byteAt, 1)) break;
                const uint8_t b = f.in.u8(byteAt);
                emit(rle4 ? (i % 2 ? b & 0x0F : b >> 4) : b);
            }
            // Literal groups are padded to an even length, so 3 bytes advance by 4. Without this
            // the next code would be read from the padding byte.
            at += bytes + (bytes & 1);
        }
    }
    return true;
}

// Fills in size, depth and compression and reports where the palette starts and how long its
// entries are. It allocates nothing; the size limits are applied here so that the caller can
// allocate from the results.
bool ReadHeader(BmpFile& f, size_t& paletteStart, size_t& entrySize)
{
    const KByteReader& in = f.in;
    if (!in.has(0, 18) || in.u8(0) != 'B' || in.u8(1) != 'M') {
        EngineLog("BMP: not a BMP file");
        return false;
    }
    f.dataOffset = in.le32(10);
    const uint32_t headerSize = in.le32(14);
    int64_t width, height;
    // The 12-byte header has 16-bit unsigned sizes, no compression field and 3-byte palette
    // entries. Its palette starts at 14 + 12 = 26.
    if (headerSize == 12) {
        if (!in.has(14, 12)) {
            EngineLog("BMP: file is too short");
            return false;
        }
        width = in.le16(18);
        height = in.le16(20);
        f.bits = in.le16(24);
        f.compression = 0;
        paletteStart = 26;
        entrySize = 3;
    } else {
        if (headerSize < 40 || !in.has(14, 40)) return false;
        width = int32_t(in.le32(18));
        height = int32_t(in.le32(22));
        f.bits = in.le16(28);
        f.compression = in.le32(30);
        // The palette follows the whole info header, whatever its length: a 40-byte header puts it
        // at 54.
        paletteStart = 14 + size_t(headerSize);
        entrySize = 4;
    }
    f.topDown = height < 0;
    // The height is held in 64 bits, so even the lowest 32-bit value can be negated without
    // overflow.
    if (height < 0) height = -height;
    if (!KImage::isAcceptableSize(width, height)) {
        EngineLog("BMP: unsupported image size %lldx%lld", static_cast<long long>(width),
                  static_cast<long long>(height));
        return false;
    }
    f.width = int32_t(width);
    f.height = int32_t(height);
    return true;
}

}  // namespace

bool KImageHandlerBmp::decode(const unsigned char* data, size_t size, KImage* image)
{
    KByteReader in(data, size);
    BmpFile f(in);
    size_t paletteStart = 0, entrySize = 0;
    if (!ReadHeader(f, paletteStart, entrySize)) return false;
    ReadPalette(f, paletteStart, entrySize);
    // Zero-filled, and allocated only after ReadHeader has limited the size.
    f.pixels.reset(new uint32_t[size_t(f.width) * size_t(f.height)]());

    bool ok;
    switch (f.compression) {
    case 0: ok = DecodeUncompressed(f); break;
    case 1: ok = DecodeRle(f, false); break;
    case 2: ok = DecodeRle(f, true); break;
    case 3: ok = DecodeBitFields(f); break;
    default:
        EngineLog("BMP: unsupported compression method %d", static_cast<int>(f.compression));
        ok = false;
        break;
    }
    if (!ok) return false;
    // release gives up ownership, so the array is not freed a second time when f goes out of
    // scope.
    image->setPixels(f.width, f.height, f.hasAlpha, f.pixels.release());
    return true;
}

bool KImageHandlerBmp::encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int)
{
    const uint32_t* pixels = image->GetPixels();
    const int32_t width = image->getWidth(), height = image->getHeight();
    // The pixel array of a compressed picture holds blocks, not one value per pixel, so the row
    // loop below could not read it.
    if (!pixels || width <= 0 || height <= 0 || image->getCompressedFormat() != 0) return false;
    const bool alpha = image->hasAlpha();
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    // Each row is padded to a multiple of 4 bytes: 3 pixels without alpha take 9 bytes and are
    // written as 12.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    const size_t fileSize = 54 + stride * size_t(height);

    KByteWriter out(fileSize);
    out.u8('B');
    out.u8('M');
    out.le32(uint32_t(fileSize));
    out.le16(0);
    out.le16(0);
    // Pixel data begins right after the 14-byte file header and the 40-byte info header; no
    // palette is written.
    out.le32(54);
    out.le32(40);
    out.le32(uint32_t(width));
    out.le32(uint32_t(height));
    out.le16(1);
    out.le16(alpha ? 32 : 24);
    out.le32(0);  // no compression
    out.le32(0);  // image size
    out.le32(2835);
    out.le32(2835);
    out.le32(0);
    out.le32(0);
    // The height was written as positive, which means bottom-up rows, so the last image row goes
    // first.
    for (int32_t y = height - 1; y >= 0; y--) {
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; x++) {
            const uint32_t p = row[x];
            // Channels are written in the order blue, green, red, then alpha, whereas red is the
            // lowest byte in memory.
            out.u8(uint8_t(p >> 16));
            out.u8(uint8_t(p >> 8));
            out.u8(uint8_t(p));
            if (alpha) out.u8(uint8_t(p >> 24));
        }
        for (size_t pad = rowBytes; pad < stride; pad++) out.u8(0);
    }
    *outBuffer = out.release(outSize);
    return true;
}
