// The picture object and its library-backed formats: PNG, JPEG and PGF.

#include "engine/image/KImage.h"
#include "engine/image/ImageRoundTrip.h"
#include "engine/image/LogCapture.h"
#include "engine/image/PgfFixture.h"

#include <gtest/gtest.h>

#include <png.h>
#if defined(__SANITIZE_ADDRESS__)
// The bytes AddressSanitizer's allocator holds (its runtime exports it; the header is not always there).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t Px(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return KImagePixel(r, g, b, a);
}

// Writes a PNG with libpng directly, so the reader is tested against files it did not make itself.
std::vector<uint8_t> WritePng(int width, int height, int colorType, int bitDepth, const std::vector<uint8_t>& rows,
                              const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& alphas = {})
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands the finished bytes to this callback, which finds the output vector through the
    // io pointer set here, so the file is built in memory.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its alphas must be set before png_write_info, which writes their chunks.
    // There may be fewer alphas than palette entries.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_write_info(png, info);
    // The row length is derived from the data, so rows must hold height rows of equal size,
    // already packed for the bit depth: four 2-bit pixels are one byte.
    const size_t stride = rows.size() / size_t(height);
    for (int y = 0; y < height; y++) png_write_row(png, const_cast<uint8_t*>(rows.data() + size_t(y) * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Returns a new[] array meant for setPixels, which takes it over. Red runs from 0 to 255 across
// and green from 0 to 255 down, so both sides must be larger than 1 or the division is by zero.
// With alpha, opacity falls by 2 per column, reaching 191 in the last column of a picture 33 wide.
uint32_t* Gradient(int width, int height, bool alpha)
{
    uint32_t* p = new uint32_t[size_t(width) * size_t(height)];
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            p[y * width + x] = Px(uint32_t(x * 255 / (width - 1)), uint32_t(y * 255 / (height - 1)),
                                  uint32_t((x + y) * 2), alpha ? uint32_t(255 - x * 2) : 255);
    return p;
}

}  // namespace

// The expected values are plain numbers, so renumbering a format constant fails here too. A dot in
// a folder name does not count as an extension, and "jpeg" is not accepted in place of "jpg".
TEST(KImage, DetectFormatByLastExtensionIgnoringCase)
{
    const struct {
        const char* path;
        int format;
    } cases[] = {
        {"a.bmp", 0},         {"a.jpg", 1},      {"res/a.tga", 2}, {"A.PNG", 3},   {"x.gif", 4},
        {"x.pgf", 50},        {"x.dds", 51},     {"x.tga.png", 3}, {"x.jpeg", -1}, {"noext", -1},
        {"dir.png/file", -1}, {"trailing.", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(KImage::detectFormat(c.path), c.format) << c.path;
    EXPECT_EQ(KImage::detectFormat(nullptr), -1);
}

// Each channel is averaged by itself and cut down to a whole number: red is 153 / 4 = 38, green
// 100 / 4 = 25, blue 201 / 4 = 50 and alpha 511 / 4 = 127. Colours are not weighted by alpha, so
// the fully transparent pixel's red of 50 counts in full.
TEST(KImage, ResampleTwoByTwoToOneAveragesTheFour)
{
    KImage image;
    uint32_t* p = new uint32_t[4]{Px(0, 10, 200, 255), Px(100, 20, 0, 255), Px(50, 30, 0, 0), Px(3, 40, 1, 1)};
    image.setPixels(2, 2, true, p);
    image.resample(1, 1);
    ASSERT_EQ(image.getWidth(), 1);
    EXPECT_EQ(image.GetPixels()[0], Px(38, 25, 50, 127));
    EXPECT_TRUE(image.hasAlpha());
}

TEST(KImage, ResampleLeavesDegenerateRequestsAlone)
{
    KImage image;
    uint32_t* p = new uint32_t[4]{1, 2, 3, 4};
    image.setPixels(2, 2, false, p);
    for (auto size : {std::pair<int, int>{2, 2}, {0, 5}, {5, 0}, {-1, 3}}) {
        image.resample(size.first, size.second);
        // Comparing pointers rather than values shows that the request did not even reallocate the
        // picture.
        EXPECT_EQ(image.GetPixels(), p);
        EXPECT_EQ(image.getWidth(), 2);
    }
    KImage empty;
    empty.resample(4, 4);
    EXPECT_EQ(empty.GetPixels(), nullptr);
}

// From 5 x 4, the sizes cover growing one way while shrinking the other, in both combinations, and
// growing both ways. The comparison is exact, so filter weights that do not add up to one would
// show as a shifted colour.
TEST(KImage, ResampleUpAndDownKeepsUniformColour)
{
    for (auto size : {std::pair<int, int>{7, 3}, {1, 9}, {31, 17}}) {
        KImage image;
        uint32_t* p = new uint32_t[5 * 4];
        for (int i = 0; i < 20; i++) p[i] = Px(9, 99, 199, 255);
        image.setPixels(5, 4, false, p);
        image.resample(size.first, size.second);
        ASSERT_EQ(image.getWidth(), size.first);
        ASSERT_EQ(image.getHeight(), size.second);
        for (int i = 0; i < size.first * size.second; i++) ASSERT_EQ(image.GetPixels()[i], Px(9, 99, 199, 255));
    }
}

// Under AddressSanitizer a leaked array fails the run, so replacing pixels must free the old ones,
// while the detach idiom (null pixels) must leave the caller's array alone.
TEST(KImage, SetPixelsReleasesTheOldArrayAndDetachesOnNull)
{
    KImage image;
    image.setPixels(1, 1, false, new uint32_t[1]{1});
    image.setPixels(2, 1, false, new uint32_t[2]{2, 3});
    uint32_t* held = image.GetPixels();
    // Passing the array the image already holds must only update the size and alpha flag; freeing
    // the old array first would leave the image with a dangling pointer.
    image.setPixels(2, 1, true, held);  // same array: kept
    EXPECT_EQ(image.GetPixels(), held);
    // After this detach the test owns the array again, which is why it can still read held[1] and
    // must delete it itself.
    image.setPixels(0, 0, false, nullptr);
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(held[1], 3u);
    delete[] held;

    const uint32_t mine[2] = {7, 8};
    // copyPixels has to make its own array: this one is on the stack and could not be freed by the
    // image.
    image.copyPixels(2, 1, false, mine);
    EXPECT_NE(image.GetPixels(), mine);
    EXPECT_EQ(image.GetPixels()[1], 8u);
}

TEST(KImage, UnknownFormatsAndDdsWritingAreRefused)
{
    KImage image;
    const unsigned char data[4] = {1, 2, 3, 4};
    EXPECT_FALSE(image.decode(7, data, sizeof(data)));
    // The encoded size is recorded even when the format is refused.
    EXPECT_EQ(image.getEncodedSize(), sizeof(data));
    image.setPixels(1, 1, false, new uint32_t[1]{0});
    // Both outputs start with values that are neither null nor zero, so the checks below prove
    // that a refused encode clears them. A caller can then tell that there is no file to delete.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    size_t size = 99;
    EXPECT_FALSE(image.encode(K_IMAGE_DDS, &out, &size, 0));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(image.encode(9, &out, &size, 0));
    LogCapture log;
    EXPECT_FALSE(image.encode(K_IMAGE_PGF, &out, &size, 0));
    EXPECT_TRUE(log.contains("PGF: encoding isn't supported yet"));
}

TEST(PngDecode, PaletteWithTransparencyGetsAlpha)
{
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Only two alphas for three palette entries: the last entry has none and must come out opaque.
    // The first pixel keeps its red at alpha 0, so colours are not premultiplied.
    const std::vector<uint8_t> alphas = {0, 128};
    const auto file = WritePng(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, palette, alphas);
    KImage image;
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, file.data(), file.size()));
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_EQ(image.GetPixels()[0], Px(255, 0, 0, 0));
    EXPECT_EQ(image.GetPixels()[1], Px(0, 255, 0, 128));
    EXPECT_EQ(image.GetPixels()[2], Px(0, 0, 255, 255));
}

TEST(PngDecode, GreyDepthsAnd16BitSamples)
{
    KImage image;
    // 2-bit grey: values 0..3 expand to 0, 85, 170, 255.
    auto grey2 = WritePng(4, 1, PNG_COLOR_TYPE_GRAY, 2, {0b00011011});
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, grey2.data(), grey2.size()));
    EXPECT_FALSE(image.hasAlpha());
    // The single byte holds the four pixels from its high bits down, 00 01 10 11, so pixel 1 has
    // the value 1 and becomes 1 * 255 / 3 = 85.
    EXPECT_EQ(image.GetPixels()[1], Px(85, 85, 85));
    EXPECT_EQ(image.GetPixels()[3], Px(255, 255, 255));
    // 16-bit RGB keeps the high bytes.
    auto rgb16 = WritePng(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, rgb16.data(), rgb16.size()));
    EXPECT_EQ(image.GetPixels()[0], Px(0x12, 0x56, 0x9A));
}

// Each case sits in its own scope, so its log capture and image are gone before the next case
// starts. Grey with alpha is a valid PNG but has two channels, which the decoder refuses instead
// of expanding.
TEST(PngDecode, GreyWithAlphaAndBrokenFilesAreRefused)
{
    {
        LogCapture log;
        auto file = WritePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20});
        KImage image;
        EXPECT_FALSE(image.decode(K_IMAGE_PNG, file.data(), file.size()));
        EXPECT_TRUE(log.contains("PNG: unsupported number of channels (2)"));
    }
    {
        LogCapture log;
        auto file = WritePng(8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(8 * 24, 7));
        // Half the file still has a good signature and header, so the error comes after decoding
        // has begun. The image must then hold no pixels at all rather than a partly filled array.
        file.resize(file.size() / 2);
        KImage image;
        EXPECT_FALSE(image.decode(K_IMAGE_PNG, file.data(), file.size()));
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_TRUE(log.contains("PNG: library error: ")) << log.text();
    }
    {
        LogCapture log;
        const unsigned char junk[16] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
        KImage image;
        EXPECT_FALSE(image.decode(K_IMAGE_PNG, junk, sizeof(junk)));
        EXPECT_TRUE(log.contains("PNG: library error: "));
    }
}

TEST(PngEncode, RoundTripWithAndWithoutAlphaAndNoTruncation)
{
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        KImage source;
        uint32_t* pixels = Gradient(33, 20, alpha);
        source.setPixels(33, 20, alpha, pixels);
        KImage back;
        ASSERT_TRUE(RoundTrip(source, K_IMAGE_PNG, 0, back));
        EXPECT_EQ(back.hasAlpha(), alpha);
        // PNG is lossless, so the pixels must match bit for bit. The image owns the array by now,
        // but the pointer stays good while source is in scope and not resampled.
        EXPECT_EQ(std::memcmp(back.GetPixels(), pixels, 33 * 20 * 4), 0);
    }
    // Noise does not compress: the whole file must still come out, larger than the pixels themselves.
    KImage noise;
    uint32_t* p = new uint32_t[64 * 64];
    uint32_t seed = 1;
    // A xorshift generator gives the same noise on every run. The seed must not be zero, since
    // zero would stay zero; from 1 the first value is 0x42021.
    for (int i = 0; i < 64 * 64; i++) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        p[i] = seed;
    }
    noise.setPixels(64, 64, true, p);
    size_t size = 0;
    KImage back;
    ASSERT_TRUE(RoundTrip(noise, K_IMAGE_PNG, 0, back, &size));
    // The pixels take 16384 bytes and the file is larger still, so an output buffer sized to the
    // pixels alone would have cut it off.
    EXPECT_GT(size, 64u * 64u * 4u);
    EXPECT_EQ(std::memcmp(back.GetPixels(), p, 64 * 64 * 4), 0);
}

// JPEG has no alpha, so a source with alpha must come back opaque. It is also lossy, so the test
// bounds the largest difference in a single colour channel instead of comparing bytes.
TEST(Jpeg, RoundTripStaysCloseAndIsOpaque)
{
    KImage source;
    uint32_t* pixels = Gradient(64, 48, true);
    source.setPixels(64, 48, true, pixels);
    KImage back;
    ASSERT_TRUE(RoundTrip(source, K_IMAGE_JPG, 94, back));
    ASSERT_EQ(back.getWidth(), 64);
    EXPECT_FALSE(back.hasAlpha());
    int worst = 0;
    for (int i = 0; i < 64 * 48; i++) {
        const uint32_t a = pixels[i], b = back.GetPixels()[i];
        // Shifts 0, 8 and 16 cover the three colours; alpha is left out because it is checked for
        // 255 on its own.
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        ASSERT_EQ(b >> 24, 255u);
    }
    EXPECT_LT(worst, 24);
}

TEST(Jpeg, NoiseAtFullQualityIsNotCutShort)
{
    KImage noise;
    uint32_t* p = new uint32_t[256 * 256];
    uint32_t seed = 7;
    for (int i = 0; i < 256 * 256; i++) {
        seed = seed * 1103515245 + 12345;
        // The low bits of this kind of generator repeat after short cycles, so three of them are
        // dropped to keep the noise hard to compress.
        p[i] = seed >> 3;
    }
    noise.setPixels(256, 256, false, p);
    unsigned char* file = nullptr;
    size_t size = 0;
    ASSERT_TRUE(noise.encode(K_IMAGE_JPG, &file, &size, 100));
    // The limit works out as 16384 + 4096 = 20480 bytes.
    EXPECT_GT(size, 256u * 256u / 4u + 4096u);  // beyond the first buffer: it grew
    // FF D9 is the JPEG end-of-image marker, so finding it in the last two bytes shows that the
    // file was finished and not merely long.
    EXPECT_EQ(file[size - 2], 0xFF);
    EXPECT_EQ(file[size - 1], 0xD9);
    delete[] file;
}

TEST(Jpeg, BrokenDataFailsWithTheLibraryMessage)
{
    LogCapture log;
    // A start-of-image marker, then a frame header that gives its length as 3, too short for the
    // fields it must hold. The rest of the array is zero.
    const unsigned char junk[32] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03};
    KImage image;
    EXPECT_FALSE(image.decode(K_IMAGE_JPG, junk, sizeof(junk)));
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_TRUE(log.contains("JPEG DECODE FAILED: ")) << log.text();
}

TEST(Pgf, DecodesColourAndAlphaPictures)
{
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        std::vector<uint8_t> bgr;
        for (int i = 0; i < 16 * 8; i++) {
            bgr.push_back(uint8_t(i));        // blue
            bgr.push_back(uint8_t(100));      // green
            bgr.push_back(uint8_t(255 - i));  // red
            if (channels == 4) bgr.push_back(uint8_t(i * 2));
        }
        const auto file =
            fixtures::Pgf(16, 8, channels == 4 ? ImageModeRGBA : ImageModeRGBColor, channels, channels * 8, bgr);
        KImage image;
        ASSERT_TRUE(image.decode(K_IMAGE_PGF, file.data(), file.size()));
        EXPECT_EQ(image.getWidth(), 16);
        EXPECT_EQ(image.hasAlpha(), channels == 4);
        // Samples go in as blue, green, red, while Px takes red first. Pixel 5 has blue 5, green
        // 100, red 255 - 5 = 250 and alpha 5 * 2 = 10, or 255 when the file has no alpha.
        EXPECT_EQ(image.GetPixels()[5], Px(250, 100, 5, channels == 4 ? 10 : 255));
    }
    LogCapture log;
    const unsigned char junk[40] = {'P', 'G', 'F'};
    KImage image;
    EXPECT_FALSE(image.decode(K_IMAGE_PGF, junk, sizeof(junk)));
    EXPECT_TRUE(log.contains("Error: Opening and reading PGF image failed"));
}

namespace {

// A 40 x 30 RGB picture as libpgf writes it: "PGF", version, 32-bit header size, then the header
// (width, height, levels, quality, bits per pixel, channels, mode, used bits per channel), the one
// level's length at 24 and its first block at 28 (a 16-bit length in words, then the data; in a
// region-of-interest file a 16-bit block header comes between them).
constexpr size_t kPgfLevels = 16, kPgfQuality = 17, kPgfBits = 18, kPgfChannels = 19, kPgfMode = 20;

// Makes the valid file that the header tests patch. Samples wrap at 256, and the three different
// steps let a swapped channel show: pixel 7 holds blue 21, green 35 and red 49.
std::vector<uint8_t> PgfRgb(int width, int height)
{
    std::vector<uint8_t> bgr;
    for (int i = 0; i < width * height; i++) {
        bgr.push_back(uint8_t(i * 3));
        bgr.push_back(uint8_t(i * 5));
        bgr.push_back(uint8_t(i * 7));
    }
    return fixtures::Pgf(width, height, ImageModeRGBColor, 3, 24, bgr);
}

}  // namespace

TEST(Pgf, RefusesHeadersLibpgfCannotDecodeSafely)
{
    struct Case {
        const char* name;
        // Pairs of file offset and new byte value, written over a copy of the valid file.
        std::vector<std::pair<size_t, uint8_t>> bytes;
        long keep;  // bytes of the file kept, from its start, or dropped from its end when negative; 0 keeps all
    };
    // Multi-byte header fields are little-endian, so one patched byte can make a large change: 1
    // at offset 11 is the top byte of the width and adds 16777216, and 1 at offset 6 adds 65536 to
    // the header size.
    const Case cases[] = {
        {"one channel on an RGB picture", {{kPgfChannels, 1}}, 0},
        {"two channels on an RGB picture", {{kPgfChannels, 2}}, 0},
        {"32 bits per pixel on an RGB picture", {{kPgfBits, 32}}, 0},
        {"127 channels, 255 levels, quality and depth",
         {{kPgfChannels, 127}, {kPgfLevels, 255}, {kPgfQuality, 255}, {kPgfBits, 255}},
         0},
        {"more channels than libpgf holds", {{kPgfChannels, 9}, {kPgfBits, 72}}, 0},
        {"unknown mode", {{kPgfMode, 99}}, 0},
        {"mode left unknown", {{kPgfMode, 255}}, 0},
        {"bitmap mode", {{kPgfMode, ImageModeBitmap}, {kPgfChannels, 1}, {kPgfBits, 1}}, 0},
        {"indexed colours", {{kPgfMode, ImageModeIndexedColor}, {kPgfChannels, 1}, {kPgfBits, 8}}, 0},
        {"16-bit grey, fetched past the pixels", {{kPgfMode, ImageModeGray16}, {kPgfChannels, 1}, {kPgfBits, 16}}, 0},
        {"more levels than the size allows", {{kPgfLevels, 3}}, 0},
        {"more levels than libpgf has", {{kPgfLevels, MaxLevel + 1}}, 0},
        {"quality past the bit planes", {{kPgfQuality, MaxQuality + 1}}, 0},
        {"more used bits than a channel has", {{21, 9}}, 0},
        {"width past the picture limits", {{11, 1}}, 0},
        {"header size past the file", {{6, 1}}, 0},
        {"header size short of the header", {{4, 15}}, 0},
        {"first-version layout", {{3, 0}}, 0},
        {"unknown version flag", {{3, 0xF6}}, 0},
        {"region-of-interest block longer than libpgf's buffer",
         {{3, 0x76 | PGFROI}, {28, 15}, {29, 0}, {30, 0xFF}, {31, 0x7F}},
         0},
        {"levels left out of a picture that has room for one", {{kPgfLevels, 0}}, 0},
        {"cut inside the header", {}, 20},
        {"cut before the level lengths", {}, 26},
        {"cut inside the level", {}, -1},
    };
    const std::vector<uint8_t> valid = PgfRgb(40, 30);
    // The offsets 24 and 28 and the wrong level counts hold only for a file with exactly one
    // level, so the test stops here if the fixture changes.
    ASSERT_EQ(valid[kPgfLevels], 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = valid;
        for (const auto& [offset, value] : c.bytes) file[offset] = value;
        // A positive keep is the new length, so 20 leaves 20 bytes; a negative one shortens the
        // file, so -1 drops the last byte. Bytes are patched first, while every offset still
        // exists.
        if (c.keep) file.resize(c.keep > 0 ? size_t(c.keep) : file.size() - size_t(-c.keep));
        LogCapture log;
        KImage image;
        EXPECT_FALSE(image.decode(K_IMAGE_PGF, file.data(), file.size()));
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_TRUE(log.contains("Error: Opening and reading PGF image failed")) << log.text();
    }
}

TEST(Pgf, DecodesTheOlderHeaderAndDeepColour)
{
    // Before the sixth version the header size took two bytes.
    const std::vector<uint8_t> current = PgfRgb(40, 30);
    // The older layout is made by hand: bytes 0 to 5 keep the magic, the version and the low half
    // of the header size, the version flag is cleared, and bytes 6 and 7, the high half, are left
    // out. That loses nothing while the header is shorter than 65536 bytes.
    std::vector<uint8_t> older(current.begin(), current.begin() + 6);
    older[3] &= uint8_t(~Version6);
    older.insert(older.end(), current.begin() + 8, current.end());
    KImage a, b;
    ASSERT_TRUE(a.decode(K_IMAGE_PGF, current.data(), current.size()));
    ASSERT_TRUE(b.decode(K_IMAGE_PGF, older.data(), older.size()));
    EXPECT_EQ(std::memcmp(a.GetPixels(), b.GetPixels(), 40 * 30 * 4), 0);
    EXPECT_EQ(a.GetPixels()[7], Px(49, 35, 21));

    // 16 bits per channel come out as their high bytes.
    std::vector<uint8_t> samples;
    for (int i = 0; i < 12 * 10; i++) {
        for (uint16_t v : {uint16_t(0x1234), uint16_t(0x5678), uint16_t(0x9ABC + i)}) {
            // Samples are stored low byte first, in the order blue, green, red.
            samples.push_back(uint8_t(v));
            samples.push_back(uint8_t(v >> 8));
        }
    }
    const auto deep = fixtures::Pgf(12, 10, ImageModeRGB48, 3, 48, samples);
    KImage image;
    ASSERT_TRUE(image.decode(K_IMAGE_PGF, deep.data(), deep.size()));
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_EQ(image.GetPixels()[0], Px(0x9A, 0x56, 0x12));
    // The last pixel's red is 0x9ABC + 119 = 0x9B33, so its high byte has moved on to 0x9B. This
    // shows that the decoder reads each pixel rather than repeating the first.
    EXPECT_EQ(image.GetPixels()[119], Px(0x9B, 0x56, 0x12));
}

TEST(Pgf, PicturesTooSmallForALevelAreStoredRawAndMeasured)
{
    // Above quality 3 the channels after the first are stored at half size.
    for (int quality : {0, 5}) {
        SCOPED_TRACE(quality);
        std::vector<uint8_t> bgra;
        for (int i = 0; i < 7 * 5 * 4; i++) bgra.push_back(uint8_t(i * 11));
        const auto file = fixtures::Pgf(7, 5, ImageModeRGBA, 4, 32, bgra, quality);
        // Level count 0 means the raw path is really the one under test.
        ASSERT_EQ(file[kPgfLevels], 0);
        KImage whole;
        ASSERT_TRUE(whole.decode(K_IMAGE_PGF, file.data(), file.size()));
        EXPECT_EQ(whole.getHeight(), 5);
        EXPECT_TRUE(whole.hasAlpha());

        LogCapture log;
        KImage cut;
        // The whole file has just been decoded, so the single missing byte is what causes this
        // refusal. The decoder has to work out the needed length for both qualities, with
        // full-size and with half-size channels.
        EXPECT_FALSE(cut.decode(K_IMAGE_PGF, file.data(), file.size() - 1));
        EXPECT_TRUE(log.contains("PGF: file is too short")) << log.text();
    }
}

TEST(Pgf, PicturesStoredRawFreeTheirChannels)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "counts the bytes the sanitizer's allocator holds";
#else
    // libpgf keeps a few bytes per channel of every picture it opens (suppressed as its own leak); a raw
    // picture's channel arrays must not stay as well, so decoding one holds no more than a picture with
    // a level does.
    auto held = [](int side) {
        // Returns how many bytes 50 decodes leave allocated. The file and one first decode exist
        // before the starting count, so neither they nor anything set up once on first use is
        // included, and each image in the loop is destroyed before the next is made.
        std::vector<uint8_t> bgra(size_t(side * side * 4), 0x80);
        const auto file = fixtures::Pgf(side, side, ImageModeRGBA, 4, 32, bgra);
        KImage first;
        EXPECT_TRUE(first.decode(K_IMAGE_PGF, file.data(), file.size()));
        const size_t before = __sanitizer_get_current_allocated_bytes();
        for (int i = 0; i < 50; i++) {
            KImage image;
            EXPECT_TRUE(image.decode(K_IMAGE_PGF, file.data(), file.size()));
        }
        return __sanitizer_get_current_allocated_bytes() - before;
    };
    // A side of 8 is too small for a level and is stored raw, while 32 has one. Channels left
    // behind by the raw picture would add at least 64 values for each of 4 channels over 50
    // decodes, 12800 in all, and break the comparison.
    const size_t raw = held(8);
    const size_t levelled = held(32);
    EXPECT_LE(raw, levelled) << "an 8 x 8 picture holds " << raw << " bytes after 50 decodes, a 32 x 32 one "
                             << levelled;
#endif
}
