// The engine's own readers and writers: BMP, TGA, GIF and DDS.

#include "engine/image/ImageFixtures.h"
#include "engine/image/ImageRoundTrip.h"
#include "engine/image/KImage.h"
#include "engine/image/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace fixtures;

namespace {

// Alpha defaults to 255, so an expected colour written without alpha also demands an opaque pixel.
// The arguments run red, green, blue, while the files built here store blue first, so the same
// numbers appear reversed: stored bytes 1, 2, 3 are CodecPx(3, 2, 1).
uint32_t CodecPx(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return KImagePixel(r, g, b, a);
}

// Pixels are read row by row with y = 0 at the top. Nothing checks the range or a null pixel
// array, and a refused image has no pixels, so a test must assert the decode before it calls this.
uint32_t At(const KImage& image, int x, int y)
{
    return image.GetPixels()[size_t(y) * size_t(image.getWidth()) + size_t(x)];
}

bool Decode(KImage& image, int format, const Bytes& file)
{
    return image.decode(format, file.data(), file.size());
}

// A 24-bit BMP whose stored rows each hold one colour: row s is (10 s, 20 s, 30 s).
Bytes Bmp24(int width, int height)
{
    // A negative height goes into the header as it is, and only the loop below takes its absolute
    // value.
    Bytes b = BmpHeader(width, height, 24, 0);
    // Taken before the first pixel byte is pushed, because FinishBmp is given it as the place
    // where the pixel data begins.
    const size_t offset = b.size();
    // Rows are rounded up to a multiple of 4 bytes: width 3 gives 9 bytes and (9 + 3) / 4 * 4 =
    // 12, width 2 gives 6 and a stride of 8, and width 4 gives 12 with no padding.
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int s = 0; s < (height < 0 ? -height : height); s++) {
        for (int x = 0; x < width; x++) {
            // The cast wraps once 30 * s passes 255, from row 9 on, so taller pictures would no
            // longer hold the colours promised above.
            b.push_back(uint8_t(30 * s));  // blue
            b.push_back(uint8_t(20 * s));  // green
            b.push_back(uint8_t(10 * s));  // red
        }
        // The padding is not zero, so a reader that took it for pixels would show wrong colours
        // instead of a harmless black.
        for (int pad = width * 3; pad < stride; pad++) b.push_back(0xEE);
    }
    FinishBmp(b, offset);
    return b;
}

}  // namespace

TEST(BmpDecode, Width3RowsArePaddedTo12BytesAndOpaque)
{
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_BMP, Bmp24(3, 2)));
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_FALSE(image.hasAlpha());
    for (int x = 0; x < 3; x++) {
        EXPECT_EQ(At(image, x, 1), CodecPx(0, 0, 0));     // first stored row is the bottom row
        EXPECT_EQ(At(image, x, 0), CodecPx(10, 20, 30));  // padding bytes never leak into pixels
    }
}

// With a negative height stored row s is image row s, the reverse of the test above, and the
// reported height is positive. Stored row 2 is (20, 40, 60) and must stay at y = 2.
TEST(BmpDecode, NegativeHeightIsTopDown)
{
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_BMP, Bmp24(2, -3)));
    EXPECT_EQ(image.getHeight(), 3);
    EXPECT_EQ(At(image, 0, 0), CodecPx(0, 0, 0));
    EXPECT_EQ(At(image, 0, 2), CodecPx(20, 40, 60));
}

TEST(BmpDecode, PalettedDepths)
{
    struct Case {
        int bits;
        std::vector<uint8_t> row;  // one stored row, padded
        std::vector<int> expectedIndexes;
    };
    // Packed pixels are read from the high bits down: 0b10100000 gives 1, 0, 1, 0 and leaves its
    // low four bits unused, and 0x21, 0x30 gives 2, 1, 3, 0. The remaining bytes fill the row to
    // 4.
    const Case cases[] = {
        {1, {0b10100000, 0, 0, 0}, {1, 0, 1, 0}},
        {4, {0x21, 0x30, 0, 0}, {2, 1, 3, 0}},
        {8, {3, 0, 2, 1}, {3, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Bytes b = BmpHeader(4, 1, c.bits, 0);
        // A full palette of 2, 16 or 256 entries is written, four bytes each, between the header
        // and the pixels, so the offset can only be taken after it.
        const int entries = 1 << c.bits;
        for (int i = 0; i < entries; i++) {
            b.push_back(uint8_t(i));      // blue
            // Each channel has its own multiple of the index, so swapped channels are noticed as
            // well as wrong indexes: index 3 must come out as (9, 6, 3).
            b.push_back(uint8_t(i * 2));  // green
            b.push_back(uint8_t(i * 3));  // red
            b.push_back(0);
        }
        const size_t offset = b.size();
        b.insert(b.end(), c.row.begin(), c.row.end());
        FinishBmp(b, offset);
        KImage image;
        ASSERT_TRUE(Decode(image, K_IMAGE_BMP, b));
        for (int x = 0; x < 4; x++) {
            const int i = c.expectedIndexes[size_t(x)];
            EXPECT_EQ(At(image, x, 0), CodecPx(uint32_t(i * 3), uint32_t(i * 2), uint32_t(i)));
        }
    }
}

TEST(BmpDecode, SixteenAndThirtyTwoBitsAndBitFields)
{
    struct Case {
        int bits;
        uint32_t compression;
        std::vector<uint32_t> masks;
        Bytes pixel;
        uint32_t expected;
        bool alpha;
    };
    // Pixels are little-endian, and narrow channels are widened by a shift without filling the low
    // bits: 31 << 3 is F8h, and the six green bits of 5-6-5 give 63 << 2 = FCh. In the last case
    // the bytes 9, 1, 2, 3 form 03020109h; its masks take 3, 2 and 1, and the 9 outside them must
    // not become alpha. With the usual masks, the byte outside them is read as alpha.
    const Case cases[] = {
        {16, 0, {}, {0x1F, 0x7C}, CodecPx(0xF8, 0, 0xF8), false},                     // 5-5-5: 7C1Fh
        {16, 3, {0x7C00, 0x03E0, 0x001F}, {0xE0, 0x03}, CodecPx(0, 0xF8, 0), false},  // 5-5-5 by masks
        {16, 3, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07}, CodecPx(0, 0xFC, 0), false},  // 5-6-5
        {32, 0, {}, {1, 2, 3, 4}, CodecPx(3, 2, 1, 4), true},
        {32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, {1, 2, 3, 4}, CodecPx(3, 2, 1, 4), true},
        {32, 3, {0xFF000000, 0x00FF0000, 0x0000FF00}, {9, 1, 2, 3}, CodecPx(3, 2, 1, 255), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "/" << c.compression);
        Bytes b = BmpHeader(1, 1, c.bits, c.compression);
        for (uint32_t m : c.masks) Put32(b, m);
        // The masks stand between the header and the pixels, so the offset has to count them. The
        // single pixel is then padded to a 4-byte row.
        const size_t offset = b.size();
        b.insert(b.end(), c.pixel.begin(), c.pixel.end());
        while ((b.size() - offset) % 4) b.push_back(0);
        FinishBmp(b, offset);
        KImage image;
        ASSERT_TRUE(Decode(image, K_IMAGE_BMP, b));
        EXPECT_EQ(At(image, 0, 0), c.expected);
        EXPECT_EQ(image.hasAlpha(), c.alpha);
    }
}

TEST(BmpDecode, Rle8RunsLiteralsDeltaAndEndOfRow)
{
    Bytes b = BmpHeader(4, 3, 8, 1);
    // Entry i is the grey (i, i, i), so a decoded pixel shows directly which index was written.
    for (int i = 0; i < 256; i++) {
        b.push_back(uint8_t(i));
        b.push_back(uint8_t(i));
        b.push_back(uint8_t(i));
        b.push_back(0);
    }
    const size_t offset = b.size();
    // stored row 0: run of 2 x index 5, literal 7 8 9 (padded); runs across into row 1
    // row 1 continues with index 9, then end of row; row 2: delta (2, 0), run 1 x 4, end of image.
    Bytes data = {2, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 2, 0, 1, 4, 0, 1};
    // The literal group has three indexes, so one zero byte evens out its length. Only the two
    // zeros after that byte are the end-of-row code; a reader that didn't skip the padding would
    // misread everything that follows.
    b.insert(b.end(), data.begin(), data.end());
    FinishBmp(b, offset);
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_BMP, b));
    // Pixels that no code writes are expected as entry 0: the three left in row 1 after the
    // end-of-row code, the two the delta jumps over, and the one after the last run.
    const uint32_t g[10] = {CodecPx(0, 0, 0), CodecPx(1, 1, 1), CodecPx(2, 2, 2), CodecPx(3, 3, 3), CodecPx(4, 4, 4),
                            CodecPx(5, 5, 5), CodecPx(6, 6, 6), CodecPx(7, 7, 7), CodecPx(8, 8, 8), CodecPx(9, 9, 9)};
    // Image rows are stored bottom-up: stored row 0 is image row 2.
    const uint32_t expected[3][4] = {{g[0], g[0], g[4], g[0]}, {g[9], g[0], g[0], g[0]}, {g[5], g[5], g[7], g[8]}};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(At(image, x, y), expected[y][x]) << x << "," << y;
}

TEST(BmpDecode, Rle4RunsAlternateNibbles)
{
    Bytes b = BmpHeader(5, 1, 4, 2);
    for (int i = 0; i < 16; i++) {
        b.push_back(uint8_t(i * 10));
        b.push_back(uint8_t(i * 10));
        b.push_back(uint8_t(i * 10));
        b.push_back(0);
    }
    const size_t offset = b.size();
    // The run 3, 12h alternates its nibbles and gives 1, 2, 1. The literal group of three packs 3,
    // 4, 5 into two bytes, already an even length, so no padding follows. That makes six pixels
    // for a row of five: the last one, 5, falls outside the picture and is not expected anywhere.
    Bytes data = {3, 0x12, 0, 3, 0x34, 0x50, 0, 1};
    b.insert(b.end(), data.begin(), data.end());
    FinishBmp(b, offset);
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_BMP, b));
    const int expected[5] = {1, 2, 1, 3, 4};
    for (int x = 0; x < 5; x++)
        EXPECT_EQ(At(image, x, 0),
                  CodecPx(uint32_t(expected[x] * 10), uint32_t(expected[x] * 10), uint32_t(expected[x] * 10)));
}

TEST(BmpDecode, OutOfRangeRleCodesStayInsideThePicture)
{
    Bytes b = BmpHeader(2, 2, 8, 1);
    Bytes palette(1024, 0);
    b.insert(b.end(), palette.begin(), palette.end());
    const size_t offset = b.size();
    // A delta far outside, a run longer than the picture, a literal group cut off by the file end.
    Bytes data = {0, 2, 200, 200, 255, 1, 0, 200, 1};
    b.insert(b.end(), data.begin(), data.end());
    FinishBmp(b, offset);
    KImage image;
    // The reader is expected to succeed here, unlike with uncompressed data that is cut short. The
    // palette is all black, so only the result is checked and not the pixels.
    EXPECT_TRUE(Decode(image, K_IMAGE_BMP, b));
}

TEST(BmpDecode, RefusalsAreLogged)
{
    struct Case {
        const char* name;
        Bytes file;
        const char* message;  // null: refused without a line of its own
    };
    Bytes badDepth = BmpHeader(1, 1, 7, 0);
    FinishBmp(badDepth, badDepth.size());
    Bytes rle8With4 = BmpHeader(1, 1, 4, 1);
    FinishBmp(rle8With4, rle8With4.size());
    Bytes rle4With8 = BmpHeader(1, 1, 8, 2);
    FinishBmp(rle4With8, rle4With8.size());
    Bytes bitFields24 = BmpHeader(1, 1, 24, 3);
    // Compression 3 is followed by three masks, which are present here so that the depth is the
    // only thing wrong with the file.
    Put32(bitFields24, 0);
    Put32(bitFields24, 0);
    Put32(bitFields24, 0);
    FinishBmp(bitFields24, bitFields24.size());
    Bytes jpegInside = BmpHeader(1, 1, 24, 4);
    FinishBmp(jpegInside, jpegInside.size());
    Bytes truncated = Bmp24(4, 4);
    // Cut after FinishBmp has run, so the header still describes the full picture while one of its
    // 48 pixel bytes is missing.
    truncated.resize(truncated.size() - 1);
    Bytes smallHeader = BmpHeader(1, 1, 24, 0);
    // In a BMP the information header follows the 14-byte file header and starts with its own
    // size, so this makes it claim 20 bytes.
    fixtures::Set32(smallHeader, 14, 20);
    // The picture would need 300,000 bytes a row and 30,000,000,000 in all, more than 32 bits can
    // count. The file holds no pixels either, so the expected message also shows that the size is
    // judged before the file's length.
    Bytes huge = BmpHeader(100000, 100000, 24, 0);
    FinishBmp(huge, huge.size());

    const Case cases[] = {
        {"not BM", Bytes{'X', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "BMP: not a BMP file"},
        {"depth 7", badDepth, "BMP: unsupported bit depth of 7 for uncompressed data"},
        {"RLE8 at 4 bits", rle8With4, "BMP: unsupported bit depth of 4 for RLE8 method"},
        {"RLE4 at 8 bits", rle4With8, "BMP: unsupported bit depth of 8 for RLE4 method"},
        {"bit fields at 24", bitFields24, "BMP: unsupported bit depth of 24 for bitfields method"},
        {"compression 4", jpegInside, "BMP: unsupported compression method 4"},
        {"cut short", truncated, "BMP: file is too short"},
        {"header of 20 bytes", smallHeader, nullptr},
        {"huge", huge, "BMP: unsupported image size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps a line logged by an earlier case from satisfying this
        // one.
        LogCapture log;
        KImage image;
        EXPECT_FALSE(Decode(image, K_IMAGE_BMP, c.file));
        EXPECT_EQ(image.GetPixels(), nullptr);
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << log.text();
        }
    }
}

TEST(BmpEncode, SizesAndRoundTrip)
{
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        KImage source;
        uint32_t* pixels = new uint32_t[6];
        for (int i = 0; i < 6; i++)
            pixels[i] = CodecPx(uint32_t(i * 40), uint32_t(i * 7), 200, alpha ? uint32_t(i * 30) : 255);
        source.setPixels(3, 2, alpha, pixels);
        size_t size = 0;
        KImage back;
        ASSERT_TRUE(RoundTrip(source, K_IMAGE_BMP, 0, back, &size));
        // Both sums come to 78: 24-bit rows of 9 bytes are padded to 12, the same as three 4-byte
        // pixels. The size therefore can't tell the two formats apart here; the alpha check below
        // does.
        EXPECT_EQ(size, alpha ? 54u + 4 * 3 * 2 : 54u + 12 * 2);
        EXPECT_EQ(back.hasAlpha(), alpha);
        // With alpha on, pixel 0 is (0, 0, 200) at alpha 0, so the colour of a fully transparent
        // pixel has to survive too.
        for (int i = 0; i < 6; i++) EXPECT_EQ(back.GetPixels()[i], pixels[i]);
    }
}

TEST(TgaDecode, DepthsAndOrientation)
{
    struct Case {
        const char* name;
        int depth;
        int descriptor;
        Bytes pixels;  // two pixels of one row... stored for a 2 x 2 picture
        uint32_t topLeft;
        bool alpha;
    };
    // Only one of the four stored pixels is not zero, and it is the one that belongs in the
    // top-left corner, so a wrong row or column order yields a zero colour there. The 32-bit case
    // expects alpha although the low four descriptor bits, which count alpha bits in a TGA, are
    // zero.
    const Case cases[] = {
        // 32-bit, top-down (20h): the first stored pixel is the top-left one.
        {"32 top-down", 32, 0x20, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, CodecPx(3, 2, 1, 4), true},
        // 24-bit, bottom-up: the third stored pixel (second row) is the top-left one.
        {"24 bottom-up", 24, 0, {0, 0, 0, 0, 0, 0, 9, 8, 7, 0, 0, 0}, CodecPx(7, 8, 9), false},
        // 16-bit, top-down, right to left: the second stored pixel is the top-left one (7C00h = red).
        {"16 right-to-left", 16, 0x30, {0, 0, 0x00, 0x7C, 0, 0, 0, 0}, CodecPx(0xF8, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = TgaHeader(2, 2, 2, c.depth, c.descriptor);
        b.insert(b.end(), c.pixels.begin(), c.pixels.end());
        KImage image;
        ASSERT_TRUE(Decode(image, K_IMAGE_TGA, b));
        EXPECT_EQ(At(image, 0, 0), c.topLeft);
        EXPECT_EQ(image.hasAlpha(), c.alpha);
    }
}

TEST(TgaDecode, ColourMappedAndGrey)
{
    // A colour-mapped picture of 2 x 1 with two 24-bit map entries. The map comes right after the
    // header, blue first, and the pixel indexes after it. They are stored as 1, 0, so the second
    // entry must appear first.
    Bytes mapped = TgaHeader(1, 2, 1, 8, 0x20, 1, 2, 24);
    Bytes map = {10, 20, 30, 40, 50, 60};
    mapped.insert(mapped.end(), map.begin(), map.end());
    mapped.push_back(1);
    mapped.push_back(0);
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_TGA, mapped));
    EXPECT_EQ(At(image, 0, 0), CodecPx(60, 50, 40));
    EXPECT_EQ(At(image, 1, 0), CodecPx(30, 20, 10));

    // The image that already holds the mapped picture is decoded into again and must give the new
    // pixel. One grey byte fills all three channels.
    Bytes grey = TgaHeader(3, 1, 1, 8, 0x20);
    grey.push_back(77);
    ASSERT_TRUE(Decode(image, K_IMAGE_TGA, grey));
    EXPECT_EQ(At(image, 0, 0), CodecPx(77, 77, 77));
}

TEST(TgaDecode, RlePacketsAndTheirFailures)
{
    Bytes good = TgaHeader(10, 3, 1, 24, 0x20);
    // The high bit of a packet's first byte marks a repeat, and the low seven bits hold the count
    // less one: 81h repeats 2 pixels and 00h carries 1 raw pixel. Together they fill the 3-pixel
    // row exactly.
    Bytes packets = {0x81, 1, 2, 3, 0x00, 4, 5, 6};  // repeat 2 x (3,2,1), then one raw (6,5,4)
    good.insert(good.end(), packets.begin(), packets.end());
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_TGA, good));
    EXPECT_EQ(At(image, 1, 0), CodecPx(3, 2, 1));
    EXPECT_EQ(At(image, 2, 0), CodecPx(6, 5, 4));

    {
        LogCapture log;
        // Four pixels would fit into the 3 x 2 picture, but the second packet needs columns 2 and
        // 3 of a row that ends at column 2. The limit tested is the row, not the picture.
        Bytes crossing = TgaHeader(10, 3, 2, 24, 0x20);
        Bytes p = {0x81, 1, 2, 3, 0x81, 1, 2, 3};  // second packet starts at column 2 with length 2
        crossing.insert(crossing.end(), p.begin(), p.end());
        EXPECT_FALSE(Decode(image, K_IMAGE_TGA, crossing));
        EXPECT_TRUE(log.contains("TGA: decompressing past the end of the current scanline at 2,0; length was 2"))
            << log.text();
    }
    {
        LogCapture log;
        Bytes cut = TgaHeader(10, 3, 1, 24, 0x20);
        // 02h announces three raw pixels, 9 bytes, and only 4 follow.
        Bytes p = {0x02, 1, 2, 3, 4};
        cut.insert(cut.end(), p.begin(), p.end());
        EXPECT_FALSE(Decode(image, K_IMAGE_TGA, cut));
        EXPECT_TRUE(log.contains("TGA: end of file met while decompressing"));
    }
}

TEST(TgaDecode, RefusalsAreLogged)
{
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    Bytes idTooLong = TgaHeader(2, 1, 1, 24, 0);
    // The first byte of a TGA is the length of an identifier that follows the header; here it
    // claims 10 bytes in a file that ends with the header.
    idTooLong[0] = 10;
    // The map is missing from this file as well, so the expected message shows that the entry size
    // is checked before the file's length. The 12-bit case does the same for the pixel depth.
    Bytes mapEntry16 = TgaHeader(1, 1, 1, 8, 0, 1, 2, 16);
    // 200 entries of 3 bytes need 600 bytes, and none follow.
    Bytes mapMissing = TgaHeader(1, 1, 1, 8, 0, 1, 200, 24);
    Bytes depth12 = TgaHeader(2, 1, 1, 12, 0);
    Bytes rawShort = TgaHeader(2, 2, 2, 24, 0);
    rawShort.push_back(1);
    const Case cases[] = {
        {"17 bytes", Bytes(17, 0), "TGA: file is too short"},
        {"identifier past the end", idTooLong, "TGA: file is too short"},
        {"16-bit map entries", mapEntry16, "TGA: unsupported color map entry size of 16 bits"},
        {"map past the end", mapMissing, "TGA: file is too short"},
        {"12-bit pixels", depth12, "TGA: unsupported pixel depth of 12"},
        {"pixels past the end", rawShort, "TGA: file is too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        KImage image;
        EXPECT_FALSE(Decode(image, K_IMAGE_TGA, c.file));
        EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
}

TEST(TgaEncode, SizesAndRoundTrip)
{
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        KImage source;
        uint32_t* pixels = new uint32_t[6];
        for (int i = 0; i < 6; i++)
            pixels[i] = CodecPx(uint32_t(i), uint32_t(i * 2), uint32_t(i * 3), alpha ? uint32_t(i * 4) : 255);
        source.setPixels(2, 3, alpha, pixels);
        size_t size = 0;
        KImage back;
        ASSERT_TRUE(RoundTrip(source, K_IMAGE_TGA, 0, back, &size));
        // TGA rows have no padding: 18 + 24 = 42 bytes with alpha and 18 + 18 = 36 without.
        EXPECT_EQ(size, 18u + (alpha ? 4u : 3u) * 6);
        EXPECT_EQ(back.hasAlpha(), alpha);
        for (int i = 0; i < 6; i++) EXPECT_EQ(back.GetPixels()[i], pixels[i]);
    }
}

TEST(GifDecode, FrameInsideALargerCanvas)
{
    // The frame is 15 x 15 at (10, 10) on a 20 x 20 screen whose background is palette entry 1,
    // red. It reaches 10 + 15 = 25, so the decoded picture has to grow to 25 x 25.
    GifFrameSpec spec{20, 20, 10, 10, 15, 15, 1, false, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {}};
    for (int i = 0; i < 15 * 15; i++) spec.indexes.push_back(uint8_t(i % 3 == 0 ? 2 : 3));
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_GIF, Gif(spec)));
    EXPECT_EQ(image.getWidth(), 25);
    EXPECT_EQ(image.getHeight(), 25);
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_EQ(At(image, 0, 0), CodecPx(255, 0, 0));  // background colour outside the frame
    // Column 24 lies beyond the declared width of 20, so the background must fill the grown part
    // as well.
    EXPECT_EQ(At(image, 24, 9), CodecPx(255, 0, 0));
    EXPECT_EQ(At(image, 10, 10), CodecPx(0, 255, 0));  // frame pixel 0
    EXPECT_EQ(At(image, 11, 10), CodecPx(0, 0, 255));  // frame pixel 1
    EXPECT_EQ(At(image, 24, 24), CodecPx(0, 0, 255));  // frame pixel 224
}

TEST(GifDecode, LongRunsGrowTheCodeSize)
{
    // 64 x 64 pixels in a pattern that fills the table past 512 and 1024 codes.
    GifFrameSpec spec{64, 64, 0, 0, 64, 64, 0, false, {}, {}};
    for (int i = 0; i < 16; i++) spec.palette.push_back(uint32_t(i * 0x101010));
    // The index moves on by 7 per pixel and by one more every 13 pixels, so the pattern repeats
    // after 208 pixels and not after 16. Shorter repeats would need fewer codes.
    for (int i = 0; i < 64 * 64; i++) spec.indexes.push_back(uint8_t((i * 7 + i / 13) % 16));
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_GIF, Gif(spec)));
    for (int i = 0; i < 64 * 64; i++) {
        const uint32_t v = uint32_t((i * 7 + i / 13) % 16) * 0x10;
        // Stops at the first wrong pixel: one misread code upsets those after it, and up to 4096
        // failures would say no more.
        ASSERT_EQ(image.GetPixels()[i], CodecPx(v, v, v)) << i;
    }
}

TEST(GifDecode, InterlacedRowsLandInTheirPlace)
{
    // Eight rows of one pixel each, stored in the interlaced order 0, 4, 2, 6, 1, 3, 5, 7.
    GifFrameSpec spec{1, 8, 0, 0, 1, 8, 0, true, {}, {0, 4, 2, 6, 1, 3, 5, 7}};
    for (int i = 0; i < 8; i++) spec.palette.push_back(uint32_t(i * 0x202020));
    KImage image;
    ASSERT_TRUE(Decode(image, K_IMAGE_GIF, Gif(spec)));
    // Each stored index equals the row it belongs to, so row y must show entry y. Eight rows are
    // enough to use all four interlace passes: 0, then 4, then 2 and 6, then the odd rows.
    for (int y = 0; y < 8; y++)
        EXPECT_EQ(At(image, 0, y), CodecPx(uint32_t(y * 0x20), uint32_t(y * 0x20), uint32_t(y * 0x20))) << y;
}

TEST(GifDecode, Refusals)
{
    GifFrameSpec spec{2, 2, 0, 0, 2, 2, 0, false, {0, 0xFFFFFF}, {0, 1, 1, 0}};
    Bytes good = Gif(spec);

    // Keeps the 13 bytes of signature and screen description and the 6 bytes of the two-entry
    // palette, so the next byte is read as the start of a block.
    Bytes trailerFirst(good.begin(), good.begin() + 13 + 6);
    trailerFirst.push_back(0x3B);
    trailerFirst.resize(trailerFirst.size() + 16, 0);  // files must be at least 26 + 3 x entries long
    Bytes unknownBlock(good.begin(), good.begin() + 13 + 6);
    unknownBlock.push_back(0x99);
    unknownBlock.resize(unknownBlock.size() + 16, 0);
    Bytes badCode = good;
    // Replace the LZW data by a minimum size of 2 and the codes 4 (clear), 0, 7 (beyond the table).
    const size_t lzw = 13 + 6 + 8 + 10;
    badCode.resize(lzw);
    // The first 2 is the minimum code size, the second the length of the data block. Codes are
    // then 3 bits wide, lowest bits first: 4, 0, 7 pack into C4h, 01h. After the clear code and
    // one pixel the next free code is 6, so 7 can't be valid yet.
    Bytes data = {2, 2, uint8_t(4 | (0 << 3) | (7 << 6)), uint8_t(7 >> 2), 0, 0x3B};
    badCode.insert(badCode.end(), data.begin(), data.end());
    // 87h announces a palette of 256 entries, 768 bytes, and only 3 follow.
    Bytes shortPalette = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3};

    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {"trailer first", trailerFirst, "GIF: no image found"},
        {"unknown block", unknownBlock, "GIF: no image found"},
        {"code past the table", badCode, "GIF: invalid LZW code"},
        {"palette cut off", shortPalette, "GIF: file is too short"},
        {"not a GIF", Bytes(20, 'x'), "GIF: not a GIF file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        KImage image;
        EXPECT_FALSE(Decode(image, K_IMAGE_GIF, c.file));
        EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
    // The file that the broken ones were derived from must decode, which ties their refusals to
    // the changes made to them.
    KImage image;
    EXPECT_TRUE(Decode(image, K_IMAGE_GIF, good));
    unsigned char* out = nullptr;
    size_t size = 0;
    // Starts after the decode, so the line looked for can only come from the encode call.
    LogCapture log;
    EXPECT_FALSE(image.encode(K_IMAGE_GIF, &out, &size, 0));
    EXPECT_TRUE(log.contains("GIF: encoding isn't supported"));
}

TEST(DdsDecode, KeepsBlocksOfTheThreeCodes)
{
    struct Case {
        const char* code;
        size_t blockBytes;
        bool accepted;
    };
    // An 8 x 8 picture has four 4 x 4 blocks, of 8 bytes each for DXT1 and 16 for the others. DXT5
    // gets three stray bytes at its end, which must be dropped.
    const Case cases[] = {
        {"DXT1", 8 * 4, true},
        {"DXT3", 16 * 4, true},
        {"DXT5", 16 * 4 + 3, true},
        {"DXT2", 16 * 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        LogCapture log;
        const Bytes file = Dds(c.code, 8, 8, c.blockBytes);
        KImage image;
        ASSERT_EQ(Decode(image, K_IMAGE_DDS, file), c.accepted);
        if (!c.accepted) {
            EXPECT_FALSE(log.contains("DDS"));  // refused without a line
            continue;
        }
        EXPECT_EQ(image.getWidth(), 8);
        EXPECT_TRUE(image.hasAlpha());
        // The code's four letters are packed with the first in the lowest byte: "DXT1" is
        // 31545844h.
        EXPECT_EQ(image.getCompressedFormat(), uint32_t(c.code[0]) | uint32_t(c.code[1]) << 8 |
                                                   uint32_t(c.code[2]) << 16 | uint32_t(c.code[3]) << 24);
        // (size rounded down to a multiple of 4) - 128 bytes are kept.
        EXPECT_EQ(image.getPixelCount() * 4, (file.size() & ~size_t(3)) - 128);
        // The blocks are kept compressed, and the pixel count then counts 32-bit units: 8 for the
        // DXT1 case, though the picture has 64 pixels. At can't be used on such an image.
        EXPECT_EQ(std::memcmp(image.GetPixels(), file.data() + 128, image.getPixelCount() * 4), 0);
    }
}

TEST(DdsDecode, MissingBlocksAreRefused)
{
    LogCapture log;
    KImage image;
    // 16 x 16 pixels need 16 blocks, 128 bytes, and the file has 32.
    EXPECT_FALSE(Decode(image, K_IMAGE_DDS, Dds("DXT1", 16, 16, 8 * 4)));
    EXPECT_TRUE(log.contains("Error: Opening and reading DDS image failed"));
}

// Palettes belong to each decode: two threads decoding BMPs with different palettes must each see
// their own colours.
TEST(OwnCodecs, PalettedDecodesOnSeveralThreadsKeepTheirColours)
{
    auto paletted = [](uint8_t colour) {
        Bytes b = BmpHeader(64, 64, 8, 0);
        for (int i = 0; i < 256; i++) {
            b.push_back(colour);
            b.push_back(colour);
            b.push_back(colour);
            b.push_back(0);
        }
        const size_t offset = b.size();
        // Every pixel uses index 7, and every palette entry has the same colour, so a palette from
        // another thread would change any pixel looked at. Rows of 64 bytes need no padding.
        b.resize(b.size() + 64 * 64, 7);
        FinishBmp(b, offset);
        return b;
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        // The thread number is copied because the loop goes on changing t; paletted and wrong are
        // taken by reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            const uint8_t colour = uint8_t(t * 60 + 10);
            const Bytes file = paletted(colour);
            for (int round = 0; round < 50; round++) {
                KImage image;
                // A failed decode is counted before At could touch missing pixels. Failures go
                // into the atomic counter, so the test itself asserts only once, on its own
                // thread.
                if (!Decode(image, K_IMAGE_BMP, file) || At(image, 63, 63) != CodecPx(colour, colour, colour)) wrong++;
            }
        });
    }
    // All threads must be joined before the count is final, and destroying a thread that is still
    // joinable would end the process.
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}
