#pragma once
// Writes PGF pictures with libpgf itself, for the decoder's tests and the fuzz target's seeds: the
// decoder is then tested against files it did not make.

#include <PGFimage.h>
#include <PGFstream.h>

#include <cstdint>
#include <vector>

namespace fixtures {

// Samples are in libpgf's order (blue, green, red, alpha), one byte each, or two (little-endian) for
// 48 bits per pixel; rows are packed. Quality 0 is lossless; above 3 the colour channels are stored
// at half size.
inline std::vector<uint8_t> Pgf(int width, int height, int mode, int channels, int bitsPerPixel,
                                const std::vector<uint8_t>& samples, int quality = 0)
{
    CPGFImage pgf;
    PGFHeader header;
    header.width = UINT32(width);
    header.height = UINT32(height);
    header.nLevels = 0;  // libpgf picks the number of levels for the size
    header.quality = UINT8(quality);
    header.bpp = UINT8(bitsPerPixel);
    header.channels = UINT8(channels);
    header.mode = UINT8(mode);
    pgf.SetHeader(header);
    pgf.ImportBitmap(width * bitsPerPixel / 8, const_cast<UINT8*>(samples.data()), UINT8(bitsPerPixel));
    CPGFMemoryStream stream(samples.size() * 2 + 4096);
    UINT32 written = 0;
    pgf.Write(&stream, &written);
    const UINT8* start = stream.GetBuffer();
    return std::vector<uint8_t>(start, start + stream.GetPos());
}

}  // namespace fixtures
