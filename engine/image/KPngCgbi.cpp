/*
 * Rebuilds a CgBI picture as an ordinary PNG and, after decoding, repairs its pixels. toPng walks
 * the chunks once, copying most of them unchanged while gathering the image data, then inflates
 * that data and packs it again with a zlib wrapper. The size to inflate is worked out from the
 * header, which bounds the memory used. Channel order and premultiplication are still Apple's in
 * the new PNG, so restorePixels must run once on the decoded pixels.
 */
#include "engine/image/KPngCgbi.h"

#include "engine/image/KImage.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its numbers with the highest byte first, whatever the machine's own order.
uint32_t Read32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void Put32(std::vector<unsigned char>* out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(std::vector<unsigned char>* out, const char* type, const unsigned char* data, size_t size)
{
    Put32(out, static_cast<uint32_t>(size));
    // Marked after the length field, because a chunk's checksum covers its type and data but not
    // its length.
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    if (size) out->insert(out->end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out->data() + start, static_cast<uInt>(4 + size));
    Put32(out, static_cast<uint32_t>(crc));
}

// Bytes of filtered scanlines the header's picture needs (each row led by its filter byte), or 0 when the
// header is not one this engine would decode.
uint64_t ImageDataSize(const unsigned char* header)
{
    const uint64_t width = Read32(header);
    const uint64_t height = Read32(header + 4);
    const int depth = header[8];
    const int colorType = header[9];
    const int interlace = header[12];
    // The sides are limited before anything is multiplied, so the sums below stay well within 64
    // bits.
    if (width == 0 || height == 0 || width > uint64_t(KImage::kMaxSide) || height > uint64_t(KImage::kMaxSide) ||
        !KImage::isAcceptableSize(int64_t(width), int64_t(height)))
        return 0;
    int channels = 0;
    switch (colorType) {
    case 0:
    case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return 0;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0;
    const uint64_t bits = uint64_t(channels) * uint64_t(depth);
    // A row's bits are rounded up to whole bytes: 10 pixels of 1 bit take 1 + 2 = 3 bytes, 10
    // pixels of 32 bits take 41. An empty pass has no rows and so no filter bytes.
    auto rows = [&](uint64_t w, uint64_t h) { return (w == 0 || h == 0) ? 0 : h * (1 + (w * bits + 7) / 8); };
    if (interlace == 0) return rows(width, height);
    if (interlace != 1) return 0;
    // The seven Adam7 passes: first column, first row, column step, row step.
    static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : kPasses) {
        // Rounds up to count a started step: width 5 gives (5 - 0 + 7) / 8 = 1 column in the first
        // pass, and width 3 gives none in the second, which starts at column 4.
        const uint64_t w = width > uint64_t(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const uint64_t h = height > uint64_t(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
        total += rows(w, h);
    }
    return total;
}

// Inflates raw deflate data into exactly expected bytes; false when it holds fewer or is damaged.
bool InflateRaw(const std::vector<unsigned char>& raw, uint64_t expected, std::vector<unsigned char>* out)
{
    // zlib counts the output space in 32 bits.
    if (expected > 0xFFFFFFFFull) return false;
    out->assign(static_cast<size_t>(expected), 0);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // A negative window size tells zlib to expect raw deflate data with no header or closing
    // checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(out->size());
    int result = Z_OK;
    while (result == Z_OK && z.avail_out > 0) result = inflate(&z, Z_NO_FLUSH);
    // Success means the output is full. Data that runs out early ends the loop with Z_BUF_ERROR
    // while space is left, and that is refused.
    const bool complete = z.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR);
    inflateEnd(&z);
    return complete;
}

}  // namespace

bool KPngCgbi::isCgbi(const unsigned char* data, size_t size)
{
    // Sixteen bytes reach through the signature, the first chunk's length and its type.
    return data && size >= 16 && std::memcmp(data, kSignature, 8) == 0 && std::memcmp(data + 12, "CgBI", 4) == 0;
}

bool KPngCgbi::toPng(const unsigned char* data, size_t size, std::vector<unsigned char>* out)
{
    // On a false return further down, out may already hold part of a file and must not be used.
    if (!isCgbi(data, size) || size > 0xFFFFFFFFull) return false;
    out->assign(kSignature, kSignature + 8);
    std::vector<unsigned char> raw;
    const unsigned char* header = nullptr;
    size_t dataChunkAt = 0;
    bool ended = false;
    size_t at = 8;
    while (!ended) {
        // A chunk takes 12 bytes besides its data: length, type and checksum. The two checks keep
        // at from passing size, so the subtraction cannot wrap.
        if (size - at < 12) return false;
        const uint32_t length = Read32(data + at);
        if (length > size - at - 12) return false;
        const unsigned char* type = data + at + 4;
        const unsigned char* body = data + at + 8;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13 || header) return false;
            header = body;
        }
        if (std::memcmp(type, "IDAT", 4) == 0) {
            // The data chunks are written anew, so their checksums are checked here.
            const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(4 + length));
            if (!header || crc != Read32(body + length)) return false;
            // Remembers where the image data belongs among the copied chunks; data from several
            // IDAT chunks is joined into one.
            if (raw.empty()) dataChunkAt = out->size();
            raw.insert(raw.end(), body, body + length);
        } else if (std::memcmp(type, "CgBI", 4) != 0) {
            // Copied with its checksum as it stands; the CgBI chunk itself is dropped.
            out->insert(out->end(), data + at, data + at + 12 + length);
        }
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + size_t(length);
    }
    if (!header || raw.empty()) return false;
    const uint64_t expected = ImageDataSize(header);
    std::vector<unsigned char> scanlines;
    if (expected == 0 || !InflateRaw(raw, expected, &scanlines)) return false;
    // compressBound gives the worst case, so the buffer suffices; compress2 then lowers packedSize
    // to the real length.
    uLongf packedSize = compressBound(static_cast<uLong>(scanlines.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, scanlines.data(), static_cast<uLong>(scanlines.size()), 6) != Z_OK)
        return false;
    std::vector<unsigned char> chunk;
    PutChunk(&chunk, "IDAT", packed.data(), packedSize);
    out->insert(out->begin() + static_cast<std::ptrdiff_t>(dataChunkAt), chunk.begin(), chunk.end());
    return true;
}

void KPngCgbi::restorePixels(uint32_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const uint32_t p = pixels[i];
        const uint32_t alpha = p >> 24;
        uint32_t red = (p >> 16) & 0xFF;  // stored blue first
        uint32_t green = (p >> 8) & 0xFF;
        uint32_t blue = p & 0xFF;
        // Alpha 0 would divide by zero, so such colours are only swapped. With alpha 128 a stored
        // 64 becomes 64 * 255 / 128 = 127; with alpha 100 a stored 200 gives 510 and is held at
        // 255.
        if (alpha != 0) {
            // A colour above its alpha is not a premultiplied value; it keeps the brightest colour.
            red = std::min(red * 255 / alpha, 255u);
            green = std::min(green * 255 / alpha, 255u);
            blue = std::min(blue * 255 / alpha, 255u);
        }
        pixels[i] = red | (green << 8) | (blue << 16) | (alpha << 24);
    }
}
