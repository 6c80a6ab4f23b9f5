/*
 * Pins edge cases of rectangles, fast float maths and UTF-8 decoding. The maths expectations
 * belong to approximations, so some are exact values that differ from the true result and others
 * carry tolerances. The tests share no state. The decoder test walks a table and checks the byte
 * count, the moved cursor and the character written.
 */
#include "core/FastMath.h"
#include "core/TRect.h"
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Sexy;

TEST(TRect, HalfOpenTests)
{
    const TRect<int> r(0, 0, 10, 10);
    EXPECT_FALSE(r.Intersects(TRect<int>(10, 0, 5, 5)));  // touching only
    EXPECT_TRUE(r.Intersects(TRect<int>(9, 9, 5, 5)));
    EXPECT_FALSE(r.Intersects(TRect<int>(0, 10, 5, 5)));
    EXPECT_TRUE(r.Intersects(TRect<int>(-5, -5, 6, 6)));
    EXPECT_FALSE(r.Contains(10, 5));
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(9, 9));
    EXPECT_FALSE(r.Contains(-1, 0));
    const int big = std::numeric_limits<int>::max();
    // The right edge, big - 1 + big, does not fit an int, so Contains must decide without forming
    // that sum as one.
    EXPECT_TRUE(TRect<int>(big - 1, 0, big, 1).Contains(big - 1, 0));  // no overflow

    TRect<float> f(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_TRUE(f.Contains(1.0f, 2.0f));
    EXPECT_FALSE(f.Contains(4.0f, 2.0f));
    // Inflate changes f itself as well as returning the result. The margin goes on both sides: x
    // is 1 - 1 = 0 and the width 3 + 2 * 1 = 5.
    const TRect<float> grown = f.Inflate(1.0f, 0.5f);
    EXPECT_EQ(grown, TRect<float>(0.0f, 1.5f, 5.0f, 5.0f));
    EXPECT_EQ(f, grown);
}

TEST(FastMath, NormalizeAndDistance)
{
    TPoint<float> v(3.0f, 4.0f);
    NormalizeVec2(v);
    EXPECT_NEAR(v.x, 0.6f, 0.002f);
    EXPECT_NEAR(v.y, 0.8f, 0.002f);
    TPoint<float> zero(0.0f, 0.0f);
    // A zero vector must stay zero; dividing by its length would give NaN.
    NormalizeVec2(zero);
    EXPECT_EQ(zero, TPoint<float>(0.0f, 0.0f));

    const TPoint<float> origin(0.0f, 0.0f);
    EXPECT_EQ(FastDistance(origin, TPoint<float>(1.0f, 0.0f)), 1.0f);
    // The approximation's own values are pinned: the true distances here are about 1.414 and
    // exactly 5.
    EXPECT_EQ(FastDistance(origin, TPoint<float>(1.0f, 1.0f)), 1.5f);
    EXPECT_EQ(FastDistance(origin, TPoint<float>(3.0f, 4.0f)), 5.125f);
    EXPECT_NEAR(FastDistance(origin, origin), 8.1e-20f, 0.1e-20f);
    // Equal points give a tiny positive distance, so callers cannot detect them by comparing with
    // 0.
    EXPECT_GT(FastDistance(origin, origin), 0.0f);
}

TEST(FastMath, FastSinWrapsAndAlwaysFinishes)
{
    const float pi = 3.14159265f;
    EXPECT_FLOAT_EQ(FastSin(0.0f), 0.0f);
    EXPECT_NEAR(FastSin(pi / 2), 1.0f, 1e-6f);
    EXPECT_NEAR(FastSin(-pi / 2), -1.0f, 1e-6f);
    EXPECT_NEAR(FastSin(3 * pi / 2), -1.0f, 1e-5f);
    EXPECT_NEAR(FastSin(pi / 6), 0.5f, 0.06f);
    EXPECT_EQ(FastSin(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(FastSin(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(FastSin(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Floats near 1e30 lie much further apart than 2 * pi, so subtracting one turn at a time would
    // never change the value. Any result within the sine's range is accepted.
    const float huge = FastSin(1e30f);
    EXPECT_TRUE(huge >= -1.0f && huge <= 1.0f);
    EXPECT_NEAR(FastSin(100.0f * 2 * pi + pi / 2), 1.0f, 0.01f);
}

TEST(Utf8, DecodesStrictly)
{
    struct Case {
        std::vector<unsigned char> bytes;
        int available;
        int used;
        char16_t out;
    };
    const Case cases[] = {
        {{'A'}, 1, 1, u'A'},
        {{0xC3, 0xA9}, 2, 2, u'\u00E9'},
        {{0xC3, 0xA9}, 1, 0, 0},
        {{0xC0, 0x80}, 2, 0, 0},        // overlong
        {{0xE0, 0x9F, 0xBF}, 3, 0, 0},  // overlong
        {{0xE2, 0x82, 0xAC}, 3, 3, u'\u20AC'},
        {{0xED, 0xA0, 0x80}, 3, 0, 0},  // surrogate
        {{0xEF, 0xBF, 0xBF}, 3, 0, 0},  // U+FFFF
        {{0xEF, 0xBF, 0xBE}, 3, 0, 0},  // U+FFFE
        {{0xEF, 0xBF, 0xBD}, 3, 3, u'\uFFFD'},
        {{0x80}, 1, 0, 0},                            // continuation byte first
        {{0xC3, 0x41}, 2, 0, 0},                      // bad continuation
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 4, u'\uFFFD'},  // beyond 16 bits
        {{0xF0, 0x8F, 0xBF, 0xBF}, 4, 0, 0},          // overlong
        {{0xFC, 0x80}, 2, 0, 0},
        {{'x'}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const unsigned char* cursor = c.bytes.data();
        char16_t out = u'#';
        // On failure the count is 0 and neither cursor nor out may change, hence the '#' put there
        // beforehand.
        EXPECT_EQ(DecodeUtf8Char(cursor, c.available, out), c.used) << int(c.bytes[0]);
        EXPECT_EQ(cursor, c.bytes.data() + c.used);
        EXPECT_EQ(out, c.used ? c.out : u'#') << int(c.bytes[0]);
    }
    const char* text = "\xC3\xA9z";
    char16_t out = 0;
    EXPECT_EQ(DecodeUtf8Char(text, 3, out), 2);
    EXPECT_EQ(*text, 'z');
}
