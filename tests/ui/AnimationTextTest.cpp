/*
 * Feeds short texts to the AnimationText readers and compares the numbers, names and durations
 * they return. Malformed pieces are read leniently, often as 0, while values or counts out of
 * bounds throw AnimationFileError. The tests share no state, and a table row is a text with its
 * expected result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/AnimationText.h"

using namespace Sexy::AnimationText;
using Sexy::AnimationFileError;

TEST(AnimationText, NumberListsCutAtEveryComma)
{
    // N commas give N + 1 numbers, but an empty text gives none. A piece yields the number it
    // starts with, or else 0: "3x" gives 3, "abc" gives 0.
    const struct {
        const char* text;
        std::vector<float> values;
    } cases[] = {
        {"", {}},
        {"0,", {0.0f, 0.0f}},
        {"1.5, 2", {1.5f, 2.0f}},
        {",,", {0.0f, 0.0f, 0.0f}},
        {"abc,3x, -4.25e1", {0.0f, 3.0f, -42.5f}},
        {"255", {255.0f}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadNumberList(c.text), c.values) << c.text;
}

TEST(AnimationText, DurationsPlainAndRandom)
{
    // A time of -1 marks the random form, whose bounds are in min and max; a plain duration leaves
    // both at 0.
    const struct {
        const char* text;
        float time, min, max;
    } cases[] = {
        {"", 0, 0, 0},
        {"250", 250, 0, 0},
        {"rand 100 300", -1, 100, 300},
        {"rand 100", -1, 100, 0},       // a missing bound reads as 0
        {"rand ", -1, 0, 0},            // neither bound
        {"rand  100 300", -1, 0, 100},  // a doubled blank makes an empty piece
        {"rand", 0, 0, 0},              // too short for the random form: a number, none here
        {"Rand 100 300", 0, 0, 0},      // keywords keep their case
    };
    for (const auto& c : cases) {
        const Duration d = ReadDuration(c.text);
        EXPECT_EQ(d.time, c.time) << c.text;
        EXPECT_EQ(d.randomMin, c.min) << c.text;
        EXPECT_EQ(d.randomMax, c.max) << c.text;
    }
}

TEST(AnimationText, ImageTextsAndTheirIndex)
{
    // The index lies between the first comma and the second, in decimal or hexadecimal (0x10 is
    // 16); without a readable number it is 0.
    const struct {
        const char* text;
        const char* id;
        int32_t index;
    } cases[] = {
        {"IMAGE_STAR", "IMAGE_STAR", 0},    {"IMAGE_STAR,3", "IMAGE_STAR", 3},   {"IMAGE_STAR,0x10", "IMAGE_STAR", 16},
        {"IMAGE_STAR,zz", "IMAGE_STAR", 0}, {"IMAGE_STAR,2,9", "IMAGE_STAR", 2}, {",5", "", 5},
    };
    for (const auto& c : cases) {
        const ImageText image = ReadImageText(c.text);
        EXPECT_EQ(image.id, c.id) << c.text;
        EXPECT_EQ(image.index, c.index) << c.text;
    }
}

TEST(AnimationText, ValuesOutOfBoundsAreRefused)
{
    EXPECT_THROW(ReadNumberList("1e999"), AnimationFileError);
    EXPECT_THROW(ReadNumberList("0,2000000"), AnimationFileError);
    // Seventeen numbers are one too many; the next line shows that sixteen still pass.
    EXPECT_THROW(ReadNumberList("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"), AnimationFileError);
    EXPECT_NO_THROW(ReadNumberList("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"));
    EXPECT_THROW(ReadNameList("a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q"), AnimationFileError);
    EXPECT_THROW(ReadDuration("-5"), AnimationFileError);
    EXPECT_THROW(ReadDuration("3600001"), AnimationFileError);
    EXPECT_THROW(ReadDuration("rand 5 99999999"), AnimationFileError);
    EXPECT_THROW(ReadDuration("rand -1 5"), AnimationFileError);
    EXPECT_THROW(ReadImageText("IMAGE_STAR,-1"), AnimationFileError);
    EXPECT_THROW(ReadImageText("IMAGE_STAR,65536"), AnimationFileError);
    // This number does not fit in 64 bits, so it must be refused and not wrapped into the valid
    // range.
    EXPECT_THROW(ReadImageText("IMAGE_STAR,99999999999999999999"), AnimationFileError);
}

TEST(AnimationText, TrimCutsSpacesAndTabsOnly)
{
    EXPECT_EQ(Trim(" \talpha \t"), "alpha");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim("scale x"), "scale x");
}
