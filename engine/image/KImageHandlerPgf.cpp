#include "engine/image/KImageHandlerPgf.h"

#include "engine/EngineLog.h"
#include "engine/image/KByteReader.h"
#include "engine/image/KImage.h"

#include <PGFimage.h>
#include <PGFstream.h>

#include <memory>

namespace {

// The header fields libpgf trusts without checking them against each other.
struct PgfHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t levels = 0;
    uint8_t quality = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t channels = 0;
    uint8_t mode = 0;
    uint8_t usedBitsPerChannel = 0;
};

// The layouts the 32-bit fetch below turns into a correct picture. libpgf fetches other modes into
// a 32-bit array either wrongly (grey into red only, packed 4- and 5-bit colours as bytes) or past
// its end (16-bit grey, 48-bit Lab, 64-bit CMYK), and an RGB file whose channel count or bit depth
// says otherwise makes it read channels it never made.
struct PgfLayout {
    uint8_t mode;
    uint8_t channels;
    uint8_t bitsPerPixel;
};
constexpr PgfLayout kLayouts[] = {
    {ImageModeRGBColor, 3, 24},
    {ImageModeRGBA, 4, 32},
    {ImageModeRGB48, 3, 48},
};

// The version flags read here; the header layout exists since the second version. Region-of-interest
// files are refused: libpgf takes their blocks' 15-bit lengths without checking them against its
// 16384-value block buffer, and its encoder writes them only when asked to.
constexpr uint8_t kKnownVersionFlags = Version2 | PGF32 | Version5 | Version6 | Version7;

// libpgf's wavelet needs each level's picture to span at least two filter lengths, and its encoder
// transforms every picture that allows one level: a file whose level count breaks either rule is
// forged. A picture without levels is stored raw, one 32-bit value per sample.
constexpr uint64_t kFilterSize = 5;
constexpr uint64_t kRawSampleSize = 4;

// Reads the pre-header and header; false (with a log line) when a field is out of what libpgf reads
// safely or disagrees with the others.
bool ReadPgfHeader(const unsigned char* data, size_t size, PgfHeader& header)
{
    KByteReader in(data, size);
    if (!in.has(0, 8) || in.u8(0) != 'P' || in.u8(1) != 'G' || in.u8(2) != 'F') {
        EngineLog("PGF: not a PGF file");
        return false;
    }
    const uint8_t version = in.u8(3);
    if ((version & Version2) == 0 || (version & ~kKnownVersionFlags) != 0) {
        EngineLog("PGF: unsupported version %d", version);
        return false;
    }
    // Since the sixth version the header size is 32 bits wide, before it 16.
    const bool wideSize = (version & Version6) != 0;
    const size_t headerStart = wideSize ? 8 : 6;
    const uint64_t headerSize = wideSize ? in.le32(4) : in.le16(4);
    if (headerSize < HeaderSize || headerStart + headerSize > size) {
        EngineLog("PGF: header size %llu does not fit the file", static_cast<unsigned long long>(headerSize));
        return false;
    }
    header.width = in.le32(headerStart);
    header.height = in.le32(headerStart + 4);
    header.levels = in.u8(headerStart + 8);
    header.quality = in.u8(headerStart + 9);
    header.bitsPerPixel = in.u8(headerStart + 10);
    header.channels = in.u8(headerStart + 11);
    header.mode = in.u8(headerStart + 12);
    header.usedBitsPerChannel = in.u8(headerStart + 13);

    bool known = false;
    for (const PgfLayout& layout : kLayouts) {
        known = known || (layout.mode == header.mode && layout.channels == header.channels &&
                          layout.bitsPerPixel == header.bitsPerPixel);
    }
    if (!known) {
        EngineLog("PGF: unsupported image mode %d with %d channels of %d bits per pixel", header.mode, header.channels,
                  header.bitsPerPixel);
        return false;
    }
    if (header.usedBitsPerChannel > header.bitsPerPixel / header.channels) {
        EngineLog("PGF: %d used bits per channel exceed the image mode", header.usedBitsPerChannel);
        return false;
    }
    if (!KImage::isAcceptableSize(header.width, header.height)) {
        EngineLog("PGF: unsupported image size %ux%u", header.width, header.height);
        return false;
    }
    const uint64_t shortSide = header.width < header.height ? header.width : header.height;
    const bool levelsFit = header.levels == 0
                               ? shortSide < 2 * kFilterSize
                               : header.levels <= MaxLevel && shortSide >= (kFilterSize << header.levels);
    if (!levelsFit) {
        EngineLog("PGF: %d levels do not fit a %ux%u image", header.levels, header.width, header.height);
        return false;
    }
    if (header.quality > MaxQuality) {
        EngineLog("PGF: unsupported quality %d", header.quality);
        return false;
    }
    // The level lengths follow the header, then the levels; a raw picture holds its channels, all but
    // the first at half size above the quality where libpgf downsamples. libpgf reads a short file only
    // to find it short, after allocating for the whole picture (and keeps what it allocated).
    const uint64_t lengthsStart = headerStart + headerSize;
    uint64_t needed = lengthsStart + uint64_t(header.levels) * 4;
    for (size_t level = 0; level < header.levels && needed <= size; level++)
        needed += in.le32(size_t(lengthsStart) + level * 4);
    if (header.levels == 0) {
        const uint64_t full = uint64_t(header.width) * header.height;
        const uint64_t half = uint64_t(header.width / 2 + header.width % 2) * (header.height / 2 + header.height % 2);
        const uint64_t others = header.quality > DownsampleThreshold ? half : full;
        needed += (full + (header.channels - 1) * others) * kRawSampleSize;
    }
    if (needed > size) {
        EngineLog("PGF: file is too short");
        return false;
    }
    return true;
}

}  // namespace

bool KImageHandlerPgf::decode(const unsigned char* data, size_t size, KImage* image)
{
    PgfHeader header;
    if (!ReadPgfHeader(data, size, header)) {
        EngineLog("Error: Opening and reading PGF image failed");
        return false;
    }
    std::unique_ptr<uint32_t[]> pixels;
    const int32_t width = int32_t(header.width);
    const int32_t height = int32_t(header.height);
    const bool alpha = header.channels == 4;
    try {
        // The stream only reads; libpgf's constructor merely wants a writable pointer type.
        CPGFMemoryStream stream(const_cast<UINT8*>(data), size);
        CPGFImage pgf;
        // A picture too small for a level is stored raw: libpgf reads its channels into arrays that only
        // its wavelet channels would free, and there are none, so they are freed here on every way out.
        struct RawChannels {
            CPGFImage& image;
            bool raw;
            ~RawChannels()
            {
                if (!raw) return;
                for (int c = 0; c < MaxChannels; c++) {
                    delete[] image.GetChannel(c);
                    image.SetChannel(nullptr, c);
                }
            }
        } rawChannels{pgf, header.levels == 0};
        pgf.Open(&stream);
        // The picture libpgf opened must be the one checked above before it is decoded into an array
        // of that size.
        if (pgf.Mode() != header.mode || pgf.Channels() != header.channels || pgf.BPP() != header.bitsPerPixel ||
            pgf.Width() != header.width || pgf.Height() != header.height || pgf.Levels() != header.levels) {
            EngineLog("Error: Opening and reading PGF image failed");
            return false;
        }
        pgf.Read(0);
        const size_t count = size_t(width) * size_t(height);
        pixels.reset(new uint32_t[count]);
        // Opaque unless the picture brings a fourth channel.
        for (size_t i = 0; i < count; i++) pixels[i] = 0xFF000000u;
        int channelMap[4] = {2, 1, 0, 3};
        pgf.GetBitmap(width * 4, reinterpret_cast<UINT8*>(pixels.get()), 32, channelMap);
    } catch (...) {
        EngineLog("Error: Opening and reading PGF image failed");
        return false;
    }
    image->setPixels(width, height, alpha, pixels.release());
    return true;
}

bool KImageHandlerPgf::encode(unsigned char**, size_t*, KImage*, int)
{
    EngineLog("PGF: encoding isn't supported yet");
    return false;
}
