/*
 * Checks Sexy::PlaceClearOf through one table: each row gives a box's wanted corner, the panels in
 * its way and the corner expected back. One loop runs the rows against the same screen, box size
 * and gap.
 */
#include "game/draw/ClearPlace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sexy::TRect;

std::string Where(const TRect<int32_t>& box)
{
    return std::to_string(box.x) + "," + std::to_string(box.y);
}

// A 100 x 40 box on a 1024 x 768 screen, with a gap of 4 beside each panel.
TEST(ClearPlaceTest, ABoxMovesTheLeastThatShowsItWholeOnTheScreenAndClearOfThePanels)
{
    const TRect<int32_t> screen(0, 0, 1024, 768);
    const TRect<int32_t> letters(824, 586, 196, 32);
    const TRect<int32_t> general(0, 650, 410, 118);
    const TRect<int32_t> rival(724, 44, 300, 206);
    struct Case {
        int32_t x, y;
        std::vector<TRect<int32_t>> panels;
        const char* placed;
        const char* why;
    };
    // From 760,590 clearing the letters bar costs 32 down (586 + 32 + 4 = 622), 40 left or 48 up;
    // from 760,580 up costs 38 and wins. At 380,640 up and right of the general's panel tie at 34,
    // and the row expects up.
    const Case cases[] = {
        {500, 300, {letters, general, rival}, "500,300", "clear: where it was given"},
        {-30, 800, {}, "0,728", "past two edges: moved in"},
        {760, 590, {letters}, "760,622", "under the letters bar's left end: just below it"},
        {760, 580, {letters}, "760,542", "over its top edge: just above it"},
        {380, 640, {general}, "380,606", "on the general's panel: above it"},
        {930, 150, {rival}, "924,254", "past the right edge inside the rival's panel: moved in, then below it"},
        {380,
         640,
         {general, TRect<int32_t>(300, 560, 200, 60)},
         "414,640",
         "above and below both taken: beside the lower one"},
        {0, 0, {screen}, "0,0", "nowhere clear: where it was given"},
        {10, 10, {TRect<int32_t>(0, 0, 0, 0), TRect<int32_t>(0, 0, 0, 50)}, "10,10", "empty panels hide nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const TRect<int32_t> placed = Sexy::PlaceClearOf(TRect<int32_t>(c.x, c.y, 100, 40), c.panels, screen, 4);
        EXPECT_EQ(Where(placed), c.placed);
        // Where leaves the size out, so it is checked here.
        EXPECT_EQ(placed.width, 100);
        EXPECT_EQ(placed.height, 40);
    }
}

}  // namespace
