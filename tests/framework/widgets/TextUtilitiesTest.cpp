/*
 * Checks the text parsers, the byte hash and the random number functions by running tables of
 * inputs against expected results. The parsers report through a return value, an output parameter
 * or both. Output parameters start at values that no case expects, so a parser that leaves its
 * output untouched fails the test. The generator is compared draw by draw with std::mt19937. The
 * range functions give unpredictable values, so they are checked by their bounds.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "framework/widgets/ByteHash.h"
#include "framework/widgets/MersenneTwister.h"
#include "framework/widgets/NumberText.h"

using Sexy::AvString;
using Sexy::TPoint;
using Sexy::TRect;

TEST(TextUtilities, IntegerBoolAndDoubleRules)
{
    // Text of one character yields its code minus '0', so "A" gives 65 - 48 = 17. Longer text must
    // be decimal with an optional minus, or hex after 0x; anything else gives 0, including a minus
    // before hex. Overflow wraps at 32 bits: 4294967297 is 2^32 + 1 and gives 1.
    struct IntCase {
        const char* text;
        int32_t value;
    } ints[] = {{"", 0},      {"7", 7},  {"A", 17}, {"0x1F", 31}, {"0X1f", 31}, {"-12", -12},
                {"-0x10", 0}, {"0x", 0}, {"+5", 0}, {"12a", 0},   {" 1", 0},    {"4294967297", 1}};
    for (const IntCase& c : ints) EXPECT_EQ(Sexy::StringToInt(AvString(c.text)), c.value) << c.text;

    struct BoolCase {
        const char* text;
        bool value;
    } bools[] = {{"yes", true}, {"True", true},   {"10", true},  {"y", true}, {"no", false},
                 {"0", false},  {"false", false}, {"on", false}, {"", false}};
    for (const BoolCase& c : bools) EXPECT_EQ(Sexy::StringToBool(AvString(c.text)), c.value) << c.text;

    // Digits are optional on both sides of the point, so "-" and "." succeed with 0. Empty text, a
    // plus sign, an exponent, a leading space or a second point fails, and the output is then set
    // to 0.
    struct DoubleCase {
        const char* text;
        bool ok;
        double value;
    } doubles[] = {{"-0.25", true, -0.25}, {"1.2.3", false, 0}, {"1e5", false, 0}, {"+1", false, 0},
                   {" 1", false, 0},       {"-", true, 0},      {".", true, 0},    {"5.", true, 5},
                   {".5", true, 0.5},      {"", false, 0},      {"12", true, 12}};
    for (const DoubleCase& c : doubles) {
        double value = 99.0;
        EXPECT_EQ(Sexy::StringToDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(TextUtilities, PointsAndRectangles)
{
    // The separator decides success: "5;" and ";5" pass with the empty half as 0, while "5" fails.
    // The halves are not read alike: 0x10 gives 16 as x, but 0x20 gives 0 as y. In "1;2;3" y is 0,
    // not 2. A lone "x" is 120 - 48 = 72.
    struct PointCase {
        const char* text;
        bool ok;
        TPoint<int32_t> point;
    } points[] = {
        {"0x10;0x20", true, {16, 0}}, {"5;", true, {5, 0}},    {";5", true, {0, 5}},   {"5", false, {0, 0}},
        {"", false, {0, 0}},          {"3;-4", true, {3, -4}}, {"x;7", true, {72, 7}}, {"1;2;3", true, {1, 0}},
    };
    for (const PointCase& c : points) {
        TPoint<int32_t> point(9, 9);
        EXPECT_EQ(Sexy::ParsePoint(c.text, point), c.ok) << c.text;
        EXPECT_EQ(point, c.point) << c.text;
        EXPECT_EQ(Sexy::StringToPoint(AvString(c.text)), c.point) << c.text;
    }
    TPoint<float> pointF;
    EXPECT_TRUE(Sexy::StringToPointF("1.5;-2", pointF));
    EXPECT_EQ(pointF, TPoint<float>(1.5f, -2.0f));
    EXPECT_FALSE(Sexy::StringToPointF("1.5", pointF));
    EXPECT_EQ(pointF, TPoint<float>(0.0f, 0.0f));

    // Missing, empty and unreadable parts become 0 without spoiling the others, and a fifth part
    // is ignored. Unlike in the point cases, hex is accepted in the second part here.
    struct RectCase {
        const char* text;
        TRect<int32_t> rect;
    } rects[] = {
        {"0x10;0x20;1;2", {16, 32, 1, 2}}, {"1;2;3;4;5", {1, 2, 3, 4}},   {"1;2", {1, 2, 0, 0}}, {"", {0, 0, 0, 0}},
        {"1;;3;x", {1, 0, 3, 72}},         {"-1;bad;3;4", {-1, 0, 3, 4}},
    };
    for (const RectCase& c : rects) {
        TRect<int32_t> rect(7, 7, 7, 7);
        Sexy::StringToRect(AvString(c.text), rect);
        EXPECT_EQ(rect, c.rect) << c.text;
    }
}

TEST(TextUtilities, ByteHash)
{
    EXPECT_EQ(Sexy::HashBytes("", 0), 0);
    // Shorter than four bytes: the start is the length alone, then each byte is folded in.
    const unsigned char two[2] = {1, 2};
    // The bytes are folded from last to first. Starting at 2, byte 2 gives 2 ^ (64 + 0 + 2) = 64,
    // and byte 1 then gives 64 ^ (2048 + 16 + 1) = 2129.
    int32_t expected = 2;
    expected ^= (expected << 5) + (expected >> 2) + 2;
    expected ^= (expected << 5) + (expected >> 2) + 1;
    EXPECT_EQ(Sexy::HashBytes(two, 2), expected);
}

TEST(TextUtilities, MersenneTwisterMatchesTheReferenceGenerator)
{
    // The standard library's MT19937 is the reference: same seeding, twist and tempering.
    std::mt19937 reference(4357u);
    Sexy::MersenneTwister ours(4357u);
    // The generator's state holds 624 words, so 2000 draws go through several regenerations of it,
    // not just the first block.
    for (int i = 0; i < 2000; i++) ASSERT_EQ(ours.Next(), reference()) << "draw " << i;
    // A seed of 0 is replaced by 4357, so both generators must start with the same number.
    Sexy::MersenneTwister zeroSeed(0u);
    std::mt19937 reference4357(4357u);
    EXPECT_EQ(zeroSeed.Next(), reference4357());
    // Known first output of MT19937 seeded with 5489.
    EXPECT_EQ(Sexy::MersenneTwister(5489u).Next(), 3499211612u);
}

TEST(TextUtilities, RandomRanges)
{
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(Sexy::RandomInt(3, 3), 3);
        EXPECT_EQ(Sexy::RandomInt(10, 2), 10);  // an empty range gives min
        // The full range holds 2^32 values, one more than a 32-bit count can express. Every
        // int32_t is a valid result, so there is nothing to compare and the call only has to
        // return.
        const int32_t wide = Sexy::RandomInt(INT32_MIN, INT32_MAX);
        (void)wide;
        const int32_t v = Sexy::RandomInt(-2, 2);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 2);
        const float f = Sexy::RandomFloat(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
        EXPECT_LT(Sexy::RandomDraw(), 0x80000000u);
    }
    // Draws from several threads all come from the one locked state.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; i++) Sexy::RandomInt(0, 100);
        });
    // Joining is required before the vector goes away, because destroying a joinable std::thread
    // terminates the program.
    for (std::thread& t : threads) t.join();
}
