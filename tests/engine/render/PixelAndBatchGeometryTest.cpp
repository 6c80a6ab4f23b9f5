// Colour key, neighbour bleeding, mask alpha, texel packing and batch corner geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/KImage.h"
#include "engine/render/KBatchGeometry.h"
#include "engine/render/KGraphicCommon.h"
#include "engine/render/KPixelPreparation.h"

namespace {

// Pixels are packed with alpha in the top byte, then blue, green and red, so red is the low byte:
// 0xFF0000FF is opaque red and 0xFFFF0000 opaque blue.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kClear = 0x00000000u;

TEST(PixelPreparation, TransparentPixelsTakeTheFirstOpaqueNeighbourColour)
{
    // 3x3 with a transparent centre; neighbours coloured so each precedence step is visible.
    struct Case {
        uint32_t below, above, aboveLeft, left;
        uint32_t expectedColour;
    };
    // Each row clears the neighbour that the row before it chose, which exposes the search order:
    // below, above, above left, left. Candidates later in the order hold a different colour, so a
    // wrong order gives a wrong texel.
    const Case cases[] = {
        {kRed, kGreen, kBlue, kGreen, kRed & 0xFFFFFF},
        {kClear, kGreen, kBlue, kRed, kGreen & 0xFFFFFF},
        {kClear, kClear, kBlue, kRed, kBlue & 0xFFFFFF},
        {kClear, kClear, kClear, kRed, kRed & 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // Row-major from the top, so index 1 lies above (1, 1) and index 7 below it. The centre
        // has alpha 0 but a colour of its own, 0x123456, which would show up in the texel if no
        // neighbour were taken.
        uint32_t pixels[9] = {c.aboveLeft, c.above, kClear, c.left, 0x00123456u, kClear, kClear, c.below, kClear};
        KPixelSource source;
        source.pixels = pixels;
        source.width = source.height = 3;
        const uint32_t texel = KPixelPreparation::texelAt(source, 1, 1, true);
        EXPECT_EQ(texel, c.expectedColour) << "alpha stays 0, colour from the neighbour";
    }
    // A 1x1 picture has no pixel on any side, so the search has to stop at the borders and fall
    // back to the pixel's own colour.
    uint32_t alone[1] = {0x00123456u};
    KPixelSource single{alone, nullptr, 1, 1, false, 0};
    EXPECT_EQ(KPixelPreparation::texelAt(single, 0, 0, true), 0x00123456u) << "no opaque neighbour: colour kept";
}

TEST(PixelPreparation, ColourKeyAndMaskDecideAlpha)
{
    // setColorKey(1, 0, 0, 255) keys pure red: red byte 255, green 0, blue 0.
    uint32_t pixels[2] = {0xFF0000FFu, 0xFF00FF00u};
    // The mask's green byte takes the place of the picture's alpha: both pixels are opaque in the
    // picture, yet under the mask the first has alpha 0x40 and the second 0.
    uint32_t mask[2] = {0xFF004000u, 0xFF000000u};
    // The key has no alpha part, so opaque red 0xFF0000FF matches 0x0000FF and turns clear, while
    // the green pixel keeps 255.
    KPixelSource keyed{pixels, nullptr, 2, 1, true, 0x0000FFu};
    EXPECT_EQ(KPixelPreparation::alphaAt(keyed, 0, 0), 0u);
    EXPECT_EQ(KPixelPreparation::alphaAt(keyed, 1, 0), 255u);
    KPixelSource masked{pixels, mask, 2, 1, false, 0};
    EXPECT_EQ(KPixelPreparation::alphaAt(masked, 0, 0), 0x40u) << "the mask green byte";
    EXPECT_EQ(KPixelPreparation::texelAt(masked, 1, 0, true), 0x000000FFu) << "mask 0: colour of the neighbour";
    uint8_t texels[8] = {};
    // The rectangle is left, top and exclusive right and bottom. After the output come its pitch
    // in bytes (2 texels of 4 bytes) and the texel position to write at. A8R8G8B8 is stored
    // little-endian, so byte 3 is the first texel's alpha.
    ASSERT_TRUE(KPixelPreparation::prepareRect(masked, 21, 0, 0, 2, 1, texels, 8, 0, 0));
    EXPECT_EQ(texels[3], 0x40);
    EXPECT_FALSE(KPixelPreparation::prepareRect(masked, 23, 0, 0, 2, 1, texels, 8, 0, 0))
        << "R5G6B5 cannot hold a mask";
}

TEST(PixelPreparation, ARectangleIsPreparedAsEachOfItsPixelsAlone)
{
    // A picture of scattered pixels of some alpha on clear ones (a glyph page, a sprite's surroundings), with
    // colour-keyed pixels and a mask: each rectangle, at its edges and inside, holds the texels that each pixel
    // prepared alone gives.
    constexpr int32_t kWidth = 23;
    constexpr int32_t kHeight = 17;
    uint32_t pixels[kWidth * kHeight];
    uint32_t mask[kWidth * kHeight];
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed gives the same picture on each run. Its
    // low bits repeat with short periods, so the uses below drop them.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int32_t i = 0; i < kWidth * kHeight; ++i) {
        const uint32_t roll = next() >> 16;
        const uint32_t colour = (next() >> 8) & 0xFFFFFFu;
        // Divisibility by 7 is tested first, so a roll of 35 gives the key colour. A roll of 10
        // gives a colour with alpha 10, and a roll of 11 one with alpha 0 whose colour bits
        // remain, so that bleeding has something to replace.
        pixels[i] = roll % 7 == 0 ? 0xFF0000FFu : roll % 5 == 0 ? colour | ((roll & 0xFFu) << 24) : colour;
        mask[i] = roll % 3 == 0 ? (next() & 0xFF00u) : 0u;
    }
    struct Case {
        const char* name;
        int32_t format;
        bool withMask;
        bool colorKey;
    };
    const Case cases[] = {
        {"A8R8G8B8", 21, false, false},      {"A8R8G8B8 keyed", 21, false, true}, {"A8R8G8B8 masked", 21, true, true},
        {"X8R8G8B8 keyed", 22, false, true}, {"A1R5G5B5", 25, false, false},      {"A4R4G4B4 masked", 26, true, false},
        {"R8G8B8", 20, false, true},
    };
    // Right and bottom are exclusive: the whole picture, an inner part, the last column alone, and
    // four pixels of the last row.
    const int32_t rects[][4] = {
        {0, 0, kWidth, kHeight}, {3, 2, 11, 9}, {kWidth - 1, 0, kWidth, kHeight}, {5, 16, 9, 17}};
    for (const Case& c : cases) {
        KPixelSource source{pixels, c.withMask ? mask : nullptr, kWidth, kHeight, c.colorKey, 0x0000FFu};
        KPixelSource alone = source;
        // prepareRect works out from the format and the mask whether the key and the bleeding
        // apply, whereas texelAt does what its arguments say. The reference must make the same two
        // choices first, or the two sides would differ for a format that ignores the key.
        alone.colorKey = c.colorKey && KPixelPreparation::formatUsesColorKey(c.format, c.withMask);
        const bool bleed = KPixelPreparation::formatBleeds(c.format, c.withMask);
        const int bytes = KPixelPreparation::bytesPerTexel(c.format);
        for (const auto& r : rects) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(r[0]) + "," + std::to_string(r[1]));
            // The buffer leaves a margin of one texel at each side and one row above. For the
            // rectangle 3,2 to 11,9 in a 4-byte format the pitch is (8 + 2) * 4 = 40 and there are
            // 7 + 1 rows.
            const int32_t pitch = (r[2] - r[0] + 2) * bytes;
            std::vector<uint8_t> texels(static_cast<size_t>(pitch) * (r[3] - r[1] + 1), 0xAB);
            ASSERT_TRUE(
                KPixelPreparation::prepareRect(source, c.format, r[0], r[1], r[2], r[3], texels.data(), pitch, 1, 1));
            for (int32_t y = r[1]; y < r[3]; ++y)
                for (int32_t x = r[0]; x < r[2]; ++x) {
                    uint8_t expected[4] = {};
                    KPixelPreparation::packTexel(c.format, KPixelPreparation::texelAt(alone, x, y, bleed), expected);
                    // The rectangle's first pixel was written at texel (1, 1), hence the + 1 in
                    // both directions.
                    const uint8_t* got = texels.data() + (y - r[1] + 1) * pitch + (x - r[0] + 1) * bytes;
                    ASSERT_EQ(std::memcmp(got, expected, static_cast<size_t>(bytes)), 0) << "pixel " << x << "," << y;
                }
            EXPECT_EQ(texels[0], 0xAB) << "nothing before (u, v)";
        }
    }
}

TEST(PixelPreparation, FormatsPackAndUnpack)
{
    uint8_t texel[4];
    // Alpha 0x80, blue 0x33, green 0x66 and red 0x99 go in; read back as one little-endian word,
    // red stands above green and blue.
    KPixelPreparation::packTexel(21, 0x80336699u, texel);
    uint32_t argb;
    std::memcpy(&argb, texel, 4);
    EXPECT_EQ(argb, 0x80996633u) << "red and blue swapped";
    KPixelPreparation::packTexel(23, 0xFFFFFFFFu, texel);
    EXPECT_EQ(texel[0] | (texel[1] << 8), 0xFFFF);
    // Alpha 0x7F is 127, one below the threshold. The format's single alpha bit is bit 15, the top
    // bit of the second byte.
    KPixelPreparation::packTexel(25, 0x7F0000FFu, texel);
    EXPECT_EQ((texel[1] >> 7) & 1, 0) << "alpha below 128 clears the bit";
    KPixelPreparation::packTexel(26, 0xF0F0F0F0u, texel);
    EXPECT_EQ(texel[0] | (texel[1] << 8), 0xFFFF);
    uint32_t pixel = 0;
    // The bytes form 0xF800, all five red bits set. Unpacking leaves the low three bits of the red
    // byte at 0, so full red comes back as 0xF8 and not 0xFF; alpha becomes 255.
    const uint8_t r565[2] = {0x00, 0xF8};
    ASSERT_TRUE(KPixelPreparation::unpackTexel(23, r565, &pixel));
    EXPECT_EQ(pixel, 0xFF0000F8u);
    const uint8_t a4[2] = {0, 0};
    EXPECT_FALSE(KPixelPreparation::unpackTexel(26, a4, &pixel)) << "A4R4G4B4 cannot be read back";
}

TEST(BlendModes, ModesAndUnknownCodes)
{
    int s = 0, d = 0;
    KGraphicCommon::blendModeFactors(5, &s, &d);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(d, 9);
    // Code 6 is no known mode, which -1 in the source factor reports.
    KGraphicCommon::blendModeFactors(6, &s, &d);
    EXPECT_EQ(s, -1);
}

TEST(BatchGeometry, ScaledRotatedAndFlippedCorners)
{
    // Scaling keeps the centre of the unscaled rectangle. 64x32 at (100, 100) has its centre at
    // (132, 116); half size leaves 16 and 8 to each side, so the corners are (116, 108) and (148,
    // 124).
    const KBatchQuad scaled = KBatchGeometry::blitScaled(0, 0, 64, 32, 100, 100, 0.5f, 0, 0, 1.0f / 64, 1.0f / 32);
    EXPECT_FLOAT_EQ(scaled.p[0].x, 116);
    EXPECT_FLOAT_EQ(scaled.p[0].y, 108);
    EXPECT_FLOAT_EQ(scaled.p[2].x, 148);
    EXPECT_FLOAT_EQ(scaled.p[2].y, 124);
    const KBatchQuad rotated0 =
        KBatchGeometry::blitRotated(0, 0, 64, 32, 100, 100, 0.0f, 0.5f, false, false, 0, 0, 1.0f / 64, 1.0f / 32);
    // Compared exactly: an angle of 0 may not bring in rounding that would shift a picture against
    // its unrotated form.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rotated0.p[i].x, scaled.p[i].x);
        EXPECT_EQ(rotated0.p[i].y, scaled.p[i].y);
    }
    const KBatchQuad turned =
        KBatchGeometry::blitRotated(0, 0, 10, 10, 0, 0, 90.0f, 1.0f, true, false, 0, 0, 0.1f, 0.1f);
    // Counter-clockwise on screen: the top-left corner goes to the bottom left.
    EXPECT_NEAR(turned.p[0].x, 0, 1e-4);
    // The centre is (5, 5), so the top-left corner is (-5, -5) from it. A quarter turn makes that
    // (-5, 5), which is (0, 10) on a screen whose y grows downwards.
    EXPECT_NEAR(turned.p[0].y, 10, 1e-4);
    EXPECT_FLOAT_EQ(turned.p[0].u, 1.0f) << "flip x swaps texture columns";
}

}  // namespace
