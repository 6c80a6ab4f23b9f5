// Pictures in the CgBI variant of PNG: they decode to the pixels of the ordinary picture they were made
// from, and damaged ones are refused like any broken PNG.
#include "engine/image/CgbiFixture.h"
#include "engine/image/KImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t CgbiPx(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return KImagePixel(r, g, b, a);
}

std::vector<uint8_t> Ordinary(int width, int height, const std::vector<uint32_t>& pixels)
{
    KImage image;
    image.copyPixels(width, height, true, pixels.data());
    unsigned char* bytes = nullptr;
    size_t size = 0;
    EXPECT_TRUE(image.encode(K_IMAGE_PNG, &bytes, &size, 0));
    std::vector<uint8_t> file(bytes, bytes + size);
    delete[] bytes;
    return file;
}

std::vector<uint32_t> Decoded(const std::vector<uint8_t>& file, bool* ok)
{
    KImage image;
    *ok = image.decode(K_IMAGE_PNG, file.data(), file.size());
    if (!*ok) return {};
    return std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + image.getWidth() * image.getHeight());
}

TEST(PngCgbi, DecodesToThePixelsOfItsOrdinarySource)
{
    // Opaque colours and fully transparent black survive premultiplication exactly.
    const int width = 7, height = 5;
    std::vector<uint32_t> source;
    for (int i = 0; i < width * height; i++)
        source.push_back(i % 4 == 3 ? CgbiPx(0, 0, 0, 0)
                                    : CgbiPx(uint32_t(i * 7), uint32_t(250 - i * 3), uint32_t(i * 5)));
    for (size_t chunk : {size_t(1) << 20, size_t(9)}) {  // one data chunk, or many small ones
        bool ok = false;
        const auto cgbi = Decoded(fixtures::CgbiPng(width, height, source, chunk), &ok);
        ASSERT_TRUE(ok) << "chunk " << chunk;
        const auto ordinary = Decoded(Ordinary(width, height, source), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(cgbi, ordinary) << "chunk " << chunk;
        EXPECT_EQ(cgbi, source);
    }
}

TEST(PngCgbi, PartialAlphaIsDividedOutAndColoursStayWhereAlphaIsZero)
{
    struct Case {
        uint32_t red, green, blue, alpha;  // what the file stores (premultiplied)
        uint32_t expected;
    };
    const Case cases[] = {
        {64, 32, 0, 128, CgbiPx(127, 63, 0, 128)},  // 64 * 255 / 128 = 127 (integer division)
        {1, 1, 1, 1, CgbiPx(255, 255, 255, 1)},
        {200, 10, 0, 100, CgbiPx(255, 25, 0, 100)},  // a colour above its alpha keeps the brightest value
        {0, 0, 0, 0, CgbiPx(0, 0, 0, 0)},
        {50, 60, 70, 0, CgbiPx(50, 60, 70, 0)},
    };
    for (const Case& c : cases) {
        const auto file = fixtures::CgbiPngStored(1, 1, {CgbiPx(c.red, c.green, c.blue, c.alpha)});
        bool ok = false;
        const auto pixels = Decoded(file, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(pixels[0], c.expected) << c.red << " " << c.green << " " << c.blue << " " << c.alpha;
    }
}

TEST(PngCgbi, DamagedFilesAreRefusedWithinTheirBytes)
{
    std::vector<uint32_t> source(6 * 4, CgbiPx(10, 20, 30));
    const std::vector<uint8_t> good = fixtures::CgbiPng(6, 4, source, 16);
    bool ok = false;
    Decoded(good, &ok);
    ASSERT_TRUE(ok);
    // Every shorter file and every single flipped byte after the CgBI chunk.
    for (size_t length = 0; length < good.size(); length++) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        Decoded(cut, &ok);
        EXPECT_FALSE(ok) << "cut at " << length;
    }
    for (size_t at = 8 + 16; at < good.size(); at++) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0x5A;
        Decoded(flipped, &ok);
        EXPECT_FALSE(ok) << "byte " << at;
    }
    // A header that claims a picture larger than the data: the inflated data falls short.
    std::vector<uint8_t> tall = fixtures::CgbiPng(6, 4, source);
    tall[8 + 16 + 8 + 7] = 40;  // height 40 instead of 4 (checksum fixed below)
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), tall.data() + 8 + 16 + 4, 17));
    for (int i = 0; i < 4; i++) tall[8 + 16 + 8 + 13 + i] = uint8_t(crc >> (24 - 8 * i));
    Decoded(tall, &ok);
    EXPECT_FALSE(ok);
}

}  // namespace
