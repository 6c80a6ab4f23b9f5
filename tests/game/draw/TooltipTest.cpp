// The text box's sizes and visibility (without a font, its measured size is 0 x 0 before the limits).

#include "game/draw/Tooltip.h"

#include <gtest/gtest.h>

using Sexy::Tooltip;

TEST(TooltipTest, LimitsApplyInOrderAndTheMinimumWins)
{
    struct Case {
        int32_t minW, maxW, minH, maxH;
        int32_t width, height;
    };
    const Case cases[] = {
        {-1, -1, -1, -1, 0, 0},   {200, 200, -1, -1, 200, 0},
        {50, -1, 30, -1, 50, 30}, {300, 100, 40, 10, 300, 40},  // crossed limits: the minimum wins
        {0, 0, 0, 0, 0, 0},                                     // below 1: no limit
    };
    for (const Case& c : cases) {
        Tooltip box;
        box.minWidth = c.minW;
        box.maxWidth = c.maxW;
        box.minHeight = c.minH;
        box.maxHeight = c.maxH;
        box.SetText(u"tip");
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.boxWidth, c.width);
        EXPECT_EQ(box.boxHeight, c.height);
    }
}

TEST(TooltipTest, EmptyTextAndHideKeepTheSize)
{
    Tooltip box;
    box.minWidth = 120;
    box.minHeight = 40;
    box.SetText(u"a long text");
    box.SetText(u"");
    EXPECT_FALSE(box.shown);
    EXPECT_TRUE(box.text.empty());
    EXPECT_EQ(box.boxWidth, 120);
    EXPECT_EQ(box.boxHeight, 40);
    box.SetText(u"again");
    box.Hide();
    EXPECT_FALSE(box.shown);
    EXPECT_EQ(box.boxWidth, 120);
}

TEST(TooltipTest, StartsHiddenAndSuppressed)
{
    Tooltip box;
    EXPECT_FALSE(box.shown);
    EXPECT_TRUE(box.suppressed);
    EXPECT_FALSE(box.disabled);
    EXPECT_EQ(box.alpha, 255);
    EXPECT_EQ(box.verticalPadding, 12);
    EXPECT_EQ(box.horizontalPadding, 20);
}
