// Booleans, integers, decimals, points and rectangles read from data-file texts.

#include "framework/widgets/NumberText.h"

#include <gtest/gtest.h>

using namespace Sexy;

// Checks the text parsers against tables of texts and expected results, with the text itself as
// the failure message. A text that cannot be read still has a defined result, zero or false, which
// replaces whatever the output held. Points and rectangles are split at semicolons and judged
// field by field.
TEST(TextParsers, IntegersBoolsAndDecimals)
{
    // A minus sign works with decimal digits but not with a hexadecimal prefix, so "-0x10" gives
    // 0. The 17 for "A" is the distance of 'A' (65) from '0' (48).
    const struct {
        const char* text;
        int32_t value;
    } integers[] = {{"0x1F", 31}, {"0X1f", 31}, {"-12", -12}, {"-0x10", 0}, {"0x", 0}, {"+5", 0},
                    {"12a", 0},   {" 1", 0},    {"7", 7},     {"A", 17},    {"", 0}};
    for (const auto& c : integers) EXPECT_EQ(StringToInt(c.text), c.value) << c.text;

    const struct {
        const char* text;
        bool value;
    } flags[] = {{"yes", true}, {"True", true}, {"10", true},  {"Y", true}, {"t", true},
                 {"no", false}, {"0", false},   {"on", false}, {"", false}, {"false", false}};
    for (const auto& c : flags) EXPECT_EQ(StringToBool(c.text), c.value) << c.text;

    const struct {
        const char* text;
        bool ok;
        double value;
    } decimals[] = {{"-0.25", true, -0.25}, {"1.5", true, 1.5}, {"5.", true, 5},     {".5", true, 0.5},
                    {"-", true, 0},         {".", true, 0},     {"1.2.3", false, 0}, {"1e5", false, 0},
                    {"+1", false, 0},       {" 1", false, 0},   {"1,5", false, 0},   {"", false, 0}};
    for (const auto& c : decimals) {
        // No row expects 99, so a refused text passes only if the parser itself writes 0.
        double out = 99;
        EXPECT_EQ(StringToDouble(c.text, out), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(out, c.value) << c.text;
    }
}

TEST(TextParsers, PointsAndRectangles)
{
    // One semicolon is enough even when a side is empty; without it the parse fails and the point
    // becomes (0, 0).
    const struct {
        const char* text;
        bool ok;
        int x, y;
    } points[] = {{"0x10;0x20", true, 16, 0}, {"5;", true, 5, 0},   {";5", true, 0, 5},   {"5", false, 0, 0},
                  {"-3;12", true, -3, 12},    {"a;7", true, 49, 7}, {"1x;2", true, 0, 2}, {"", false, 0, 0}};
    for (const auto& c : points) {
        TPoint<int> out(9, 9);
        EXPECT_EQ(ParsePoint(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, TPoint<int>(c.x, c.y)) << c.text;
        EXPECT_EQ(StringToPoint(c.text), TPoint<int>(c.x, c.y)) << c.text;
    }

    const struct {
        const char* text;
        TRect<int> rect;
    } rects[] = {{"0x10;0x20;1;2", {16, 32, 1, 2}},
                 {"1;2;3;4;5", {1, 2, 3, 4}},
                 {"1;bad;3;4", {1, 0, 3, 4}},
                 {"1;2", {1, 2, 0, 0}},
                 {"", {0, 0, 0, 0}},
                 {"-1;-2;30;40;", {-1, -2, 30, 40}}};
    for (const auto& c : rects) {
        // Missing or unreadable fields must turn these 9s into 0, and a bad field must not shift
        // those after it.
        TRect<int> out(9, 9, 9, 9);
        StringToRect(c.text, out);
        EXPECT_EQ(out, c.rect) << c.text;
    }
}
