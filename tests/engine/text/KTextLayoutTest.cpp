// Multi-line layout, with a bitmap face whose metrics are easy to follow: letters advance 10 pixels,
// the space 5, U+4E2D 12; lines are 12 pixels high.

#include "engine/text/KText.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using texttest::TextTest;

namespace {

class LayoutTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        KText::setDefaultEncoding(K_ENCODING_UTF16);
        for (int c = 'a'; c <= 'z'; c++)
            table.push_back({c, int16_t((c - 'a') * 10), 0, int16_t((c - 'a') * 10 + 7), 9, 10, 12, 0, 0, 0});
        table.push_back({' ', 300, 0, 304, 9, 5, 12, 0, 0, 0});
        table.push_back({0x4E2D, 320, 0, 331, 9, 12, 12, 0, 0, 0});
        table.push_back({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        face.setCharacterTable(table.data());
        face.setPageGraphic(&page, 0);
        backends.log.clear();
    }

    // Destination x and y of every quad drawn, in order.
    std::vector<std::pair<int, int>> positions() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& q : quads()) {
            float v[10];
            std::sscanf(q.c_str(), "addBlitScaled(%g,%g,%g,%g,%g,%g,%g,%g,%g,%g)", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7], &v[8], &v[9]);
            out.push_back({int(v[4]), int(v[5])});
        }
        return out;
    }

    std::vector<KTextGlyphRecord> table;
    KText face;
    texttest::PageGraphic page;
};

using P = std::vector<std::pair<int, int>>;

}  // namespace

TEST_F(LayoutTest, TabsAndOtherControlsAreDroppedFromLines)
{
    EXPECT_EQ(face.getMultilineWidth(u"a\tb\rc", 0, 1000, 0, 0), 30);
    face.drawMultiline(u"a\tb", 0, 1000, 7, 0);
    EXPECT_EQ(positions(), (P{{0, 7}, {10, 7}}));
}

TEST_F(LayoutTest, WrapsAtSpacesAndTrimsThem)
{
    // Box 55 wide: "aa bb" (45) fits, " cc" would not.
    EXPECT_EQ(face.getMultilineHeight(u"aa bb cc", 0, 55, 100, 0), 24);
    face.drawMultiline(u"aa bb cc", 0, 55, 100, 0);
    EXPECT_EQ(positions(), (P{{0, 100}, {10, 100}, {20, 100}, {25, 100}, {35, 100}, {0, 112}, {10, 112}}));
    // Line feeds start paragraphs; an empty paragraph is an empty line.
    EXPECT_EQ(face.getMultilineHeight(u"a\n\nb", 0, 55, 0, 0), 36);
    face.setLineSpacing(3);
    EXPECT_EQ(face.getMultilineHeight(u"a\n\nb", 0, 55, 0, 0), 36 + 6);
}

TEST_F(LayoutTest, AlignmentRightAndCentreRoundHalfUp)
{
    face.drawMultiline(u"ab", 0, 55, 0, 1);
    EXPECT_EQ(positions().front().first, 35);
    backends.log.clear();
    face.drawMultiline(u"ab", 0, 55, 0, 2);
    EXPECT_EQ(positions().front().first, 18);  // 17.5 rounds up
}

TEST_F(LayoutTest, JustifiedLinesFillTheBoxButParagraphEndsDoNot)
{
    face.drawMultiline(u"aa bb cc dd", 0, 55, 0, 3);
    // Line 1 "aa bb" gets 10 extra pixels at its space; line 2 "cc dd" ends the paragraph and is set
    // normally, without the extra left over from line 1.
    EXPECT_EQ(positions(),
              (P{{0, 0}, {10, 0}, {20, 0}, {35, 0}, {45, 0}, {0, 12}, {10, 12}, {20, 12}, {25, 12}, {35, 12}}));
    EXPECT_FLOAT_EQ(face.getSpaceExtra(), 0);
}

TEST_F(LayoutTest, OneCharacterWiderThanTheBoxGivesOneLineEach)
{
    EXPECT_EQ(face.getMultilineHeight(u"abc", 0, 5, 0, 4), 36);
    EXPECT_EQ(face.getMultilineHeight(u"abc", 0, 5, 0, 0), 12);  // no break: the word stays whole
}

TEST_F(LayoutTest, WideScriptCharactersBreakAnywhere)
{
    EXPECT_EQ(face.getMultilineHeight(u"\u4E2D\u4E2D\u4E2D\u4E2D", 0, 30, 0, 0), 24);
    // Justified break-anywhere lines spread the gap between their characters.
    face.drawMultiline(u"\u4E2D\u4E2D\u4E2D\u4E2D", 0, 30, 0, 4);
    EXPECT_EQ(positions(), (P{{0, 0}, {18, 0}, {0, 12}, {12, 12}}));
}

TEST_F(LayoutTest, LongParagraphKeepsItsFirst4094CharactersButNumbersThemAll)
{
    std::u16string text(5000, u'a');
    text += u"\nb";
    EXPECT_EQ(face.getMultilineWidth(text.c_str(), 0, 1000000, 0, 0), 40940);
    EXPECT_EQ(face.getMultilineIndexAt(text.c_str(), 0, 0, 1000000, 1000, 0, 0, 0, 0, 2, 13), 5001);
}

TEST_F(LayoutTest, CursorRectangleAndHitTestAreBoxRelative)
{
    const char16_t* text = u"aa bb cc";
    int l = -1, t = -1, r = -1, b = -1;
    ASSERT_TRUE(face.getMultilineCursor(text, 100, 50, 155, 200, 0, 0, 0, 0, 6, &l, &t, &r, &b));
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{0, 12, 10, 24}));
    // The space at the break (character 5) belongs to the end of the first line.
    ASSERT_TRUE(face.getMultilineCursor(text, 100, 50, 155, 200, 0, 0, 0, 0, 5, &l, &t, &r, &b));
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{45, 0, 50, 12}));
    // The end of the text.
    ASSERT_TRUE(face.getMultilineCursor(text, 100, 50, 155, 200, 0, 0, 0, 0, 8, &l, &t, &r, &b));
    EXPECT_EQ((std::vector<int>{l, t}), (std::vector<int>{20, 12}));
    EXPECT_FALSE(face.getMultilineCursor(text, 100, 50, 155, 200, 0, 0, 0, 0, 9, &l, &t, &r, &b));

    EXPECT_EQ(face.getMultilineIndexAt(text, 100, 50, 155, 200, 0, 0, 0, 0, 12, 13), 7);
    EXPECT_EQ(face.getMultilineIndexAt(text, 100, 50, 155, 200, 0, 0, 0, 0, 40, 13), 8);  // past the end
    EXPECT_EQ(face.getMultilineIndexAt(text, 100, 50, 155, 200, 0, 0, 0, 0, 12, 500), -1);
    // Scrolling moves the lines up and left.
    EXPECT_EQ(face.getMultilineIndexAt(text, 100, 50, 155, 200, 0, -10, -12, 0, 2, 1), 7);
}

TEST_F(LayoutTest, EditDrawingClipsLinesAndCallsTheCursorInScreenCoordinates)
{
    std::vector<std::string> seen;
    auto callback = [](KTextFace*, void* value, int phase, float l, float t, float r, float b) -> int {
        char line[64];
        std::snprintf(line, sizeof line, "%d:%g,%g,%g,%g", phase, l, t, r, b);
        static_cast<std::vector<std::string>*>(value)->push_back(line);
        return 0;
    };
    // A box two lines high over three lines, scrolled by one line: the first line is above the box.
    face.drawMultilineEdit(u"aa\nbb\ncc", 100, 50, 155, 74, 0, 0, -12, 0, 4, callback, &seen);
    const P drawn = positions();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn.front(), std::make_pair(100, 50));
    EXPECT_EQ(drawn.back(), std::make_pair(110, 62));
    EXPECT_EQ(seen, (std::vector<std::string>{"0:110,50,120,62", "1:110,50,120,62", "2:110,50,120,62"}));
}
