#pragma once
// Writes pictures in Apple's CgBI variant of PNG, the way its tools do: a "CgBI" chunk first, then the
// header, blue-green-red-alpha rows with premultiplied colours (colour times alpha / 255), unfiltered, as
// raw deflate data split over IDAT chunks of at most chunkSize bytes.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fixtures {

inline void PutChunkBE(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(length >> shift));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), out.data() + start, uInt(4 + data.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(crc >> shift));
}

// stored: the premultiplied values the file holds, as engine pixels (red in the lowest byte).
inline std::vector<uint8_t> CgbiPngStored(int width, int height, const std::vector<uint32_t>& stored,
                                          size_t chunkSize = 1 << 20)
{
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; y++) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < width; x++) {
            const uint32_t p = stored[size_t(y) * width + x];
            rows.push_back(uint8_t(p >> 16));
            rows.push_back(uint8_t(p >> 8));
            rows.push_back(uint8_t(p));
            rows.push_back(uint8_t(p >> 24));
        }
    }
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> raw(deflateBound(&z, uLong(rows.size())));
    z.next_in = rows.data();
    z.avail_in = uInt(rows.size());
    z.next_out = raw.data();
    z.avail_out = uInt(raw.size());
    deflate(&z, Z_FINISH);
    raw.resize(z.total_out);
    deflateEnd(&z);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunkBE(file, "CgBI", {0x50, 0x00, 0x20, 0x06});
    std::vector<uint8_t> header;
    for (uint32_t v : {uint32_t(width), uint32_t(height)})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(uint8_t(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunkBE(file, "IHDR", header);
    for (size_t at = 0; at < raw.size(); at += chunkSize)
        PutChunkBE(file, "IDAT",
                   std::vector<uint8_t>(raw.begin() + at, raw.begin() + std::min(raw.size(), at + chunkSize)));
    PutChunkBE(file, "IEND", {});
    return file;
}

// pixels: engine pixels (red in the lowest byte), premultiplied on the way in.
inline std::vector<uint8_t> CgbiPng(int width, int height, const std::vector<uint32_t>& pixels,
                                    size_t chunkSize = 1 << 20)
{
    std::vector<uint32_t> stored;
    for (uint32_t p : pixels) {
        const uint32_t a = p >> 24;
        stored.push_back((p & 0xFF) * a / 255 | (((p >> 8) & 0xFF) * a / 255) << 8 |
                         (((p >> 16) & 0xFF) * a / 255) << 16 | a << 24);
    }
    return CgbiPngStored(width, height, stored, chunkSize);
}

}  // namespace fixtures
