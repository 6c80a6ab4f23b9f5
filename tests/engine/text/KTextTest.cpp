// The bitmap-font face and the 4 x 4 matrix.

#include "engine/text/KText.h"
#include "engine/text/KMatrix.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/TextTestSupport.h"

#include <gtest/gtest.h>

using texttest::TextTest;

namespace {

// 'A' and 'C' on page 0, 'B' on page 1 with kerning 2 and vertical offset 3; a second 'A' record
// that must never be used; a space of advance 5. Every drawn glyph is 8 x 10 pixels.
const KTextGlyphRecord kTable[] = {
    {'A', 0, 0, 7, 9, 10, 12, 0, 0, 0},         {'B', 10, 0, 17, 9, 10, 12, 1, 2, 3},
    {'A', 100, 100, 107, 109, 40, 12, 0, 0, 0}, {' ', 20, 0, 24, 9, 5, 12, 0, 0, 0},
    {'C', 30, 0, 37, 9, 10, 12, 0, 0, 0},       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

class KTextFaceTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        KText::setDefaultEncoding(K_ENCODING_UTF16);
        face.setCharacterTable(kTable);
        face.setPageGraphic(&page0, 0);
        face.setPageGraphic(&page1, 1);
        backends.log.clear();
    }

    KText face;
    texttest::PageGraphic page0, page1;
};

}  // namespace

TEST_F(KTextFaceTest, FirstRecordOfACodeWinsAndMissingCodesAreSkipped)
{
    EXPECT_EQ(face.findGlyph('A'), 0);
    EXPECT_EQ(face.findGlyph('Z'), -1);
    EXPECT_EQ(face.getHeight(), 12);
    EXPECT_FLOAT_EQ(face.getCharWidth('A', 0), 10);
    EXPECT_FLOAT_EQ(face.getCharWidth('Z', 0), 0);
    // "AZC": Z draws and measures as nothing but still takes a character number.
    EXPECT_FLOAT_EQ(face.getStringWidth(u"AZC"), 20);
    face.drawString(u"AZC", 0, 0);
    const auto q = quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], "addBlitScaled(0,0,8,10,0,0,1,1,-4,-5)");
    EXPECT_EQ(q[1], "addBlitScaled(30,0,38,10,10,0,1,1,-4,-5)");
    EXPECT_EQ(face.getCharIndexAt(u"AZC", 0, 0, 0, 0, 15, false), 2);
}

TEST_F(KTextFaceTest, KerningSkipsTheFirstCharacterAndPagesSwitchTheBatch)
{
    EXPECT_FLOAT_EQ(face.getStringWidth(u"BB"), 10 + 2 + 10);
    face.drawString(u"BAB", 100, 50);
    std::vector<std::string> batchCalls;
    for (const auto& c : backends.log.calls)
        if (c.rfind("beginBatch", 0) == 0 || c.rfind("endBatch", 0) == 0 || c.rfind("addBlit", 0) == 0)
            batchCalls.push_back(c);
    const std::vector<std::string> expected = {
        "beginBatch(ptr)",
        "addBlitScaled(10,0,18,10,100,53,1,1,-4,-5)",  // first B: no kerning, y + 3
        "endBatch()",
        "beginBatch(ptr)",
        "addBlitScaled(0,0,8,10,110,50,1,1,-4,-5)",
        "endBatch()",
        "beginBatch(ptr)",
        "addBlitScaled(10,0,18,10,122,53,1,1,-4,-5)",  // later B: kerning 2 before it
        "endBatch()",
    };
    EXPECT_EQ(batchCalls, expected);
}

TEST_F(KTextFaceTest, PageSpacingWidensOnlyItsPage)
{
    face.setPageSpacing(1, 4);
    face.setPageSpacing(9, 100);  // ignored
    EXPECT_FLOAT_EQ(face.getCharWidth('B', 0), 10 + 4 + 2);
    EXPECT_FLOAT_EQ(face.getCharWidth('A', 0), 10);
    EXPECT_FLOAT_EQ(face.getStringWidth(u"AB"), 10 + 2 + 14);
}

TEST_F(KTextFaceTest, ColourAndBlendReachEveryPage)
{
    face.setColor(1, 0.5f, 0.25f, 1);
    face.setBlendMode(3);
    EXPECT_FLOAT_EQ(page1.color[1], 0.5f);
    EXPECT_EQ(page0.blendMode, 3);
    texttest::PageGraphic late;
    face.setPageGraphic(&late, 2);
    EXPECT_FLOAT_EQ(late.color[2], 0.25f);
    EXPECT_EQ(late.blendMode, 3);
}

TEST_F(KTextFaceTest, CharIndexAtClampsOnBothSides)
{
    // "AC" from x = 10: A covers [10, 20), C [20, 30); the end position has the space's width.
    const struct {
        int query;
        bool clamp;
        int expected;
    } cases[] = {{5, true, 0},   {5, false, -1}, {12, false, 0}, {25, false, 1},
                 {31, false, 2}, {40, true, 2},  {40, false, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(face.getCharIndexAt(u"AC", 10, 0, 0, 0, c.query, c.clamp), c.expected) << c.query;
}

TEST_F(KTextFaceTest, CharExtentIncludingTheEndPosition)
{
    int left = 0, right = 0;
    ASSERT_TRUE(face.getCharExtent(u"A C", 3, 0, 2, 0, 2, &left, &right));
    EXPECT_EQ(left, 3 + 2 + 10 + 5);
    EXPECT_EQ(right, left + 10);
    ASSERT_TRUE(face.getCharExtent(u"A C", 3, 0, 2, 0, 3, &left, &right));
    EXPECT_EQ(left, 30);
    EXPECT_EQ(right, 35);  // the space's width after the last character
    EXPECT_FALSE(face.getCharExtent(u"A C", 3, 0, 2, 0, 4, &left, &right));
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 3);
}

TEST_F(KTextFaceTest, ClippedDrawingCutsQuadsAndCallsTheCursor)
{
    struct Calls {
        std::vector<std::string> seen;
    } calls;
    auto callback = [](KTextFace*, void* value, int phase, float l, float t, float r, float b) -> int {
        char line[96];
        std::snprintf(line, sizeof line, "%d:%g,%g,%g,%g", phase, l, t, r, b);
        static_cast<Calls*>(value)->seen.push_back(line);
        return 40 + phase;
    };
    // Box 5..15 x 0..6: A at x 0 loses 5 columns on the left and 4 rows at the bottom; C at 10 is
    // cut at 15; the cursor sits on C (character 1) and spans its advance.
    const int result = face.drawStringClipped(u"AC", 5, 0, 15, 6, -5, 0, 0, 1, callback, &calls);
    const auto q = quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], "addBlitScaled(5,0,8,6,5,0,1,1,-1.5,-3)");
    EXPECT_EQ(q[1], "addBlitScaled(30,0,35,6,10,0,1,1,-2.5,-3)");
    EXPECT_EQ(result, 42);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"0:10,0,20,6", "1:10,0,20,6", "2:10,0,20,6"}));

    // A box with y2 above y1 draws nothing below y1.
    backends.log.clear();
    face.drawStringClipped(u"AC", 0, 20, 100, 10, 0, 0, 0, -1, nullptr, nullptr);
    EXPECT_TRUE(quads().empty());
}

TEST_F(KTextFaceTest, CursorAfterTheLastCharacterHasAPlace)
{
    std::vector<std::string> seen;
    auto callback = [](KTextFace*, void* value, int phase, float l, float, float r, float) -> int {
        static_cast<std::vector<std::string>*>(value)->push_back(std::to_string(phase) + ":" + std::to_string(int(l)) +
                                                                 "-" + std::to_string(int(r)));
        return 0;
    };
    face.drawStringClipped(u"AC", 0, 0, 100, 20, 0, 0, 0, 2, callback, &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"0:20-25", "1:20-25", "2:20-25"}));
    EXPECT_EQ(quads().size(), 2u);  // the end position is never drawn
}

TEST_F(KTextFaceTest, NumbersAreDrawnInTheDefaultEncoding)
{
    KTextGlyphRecord digits[11];
    for (int i = 0; i < 10; i++) digits[i] = {'0' + i, int16_t(i * 10), 0, int16_t(i * 10 + 7), 9, 8, 12, 0, 0, 0};
    digits[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    face.setCharacterTable(digits);
    face.drawNumber(-305, 0, 0);  // '-' has no record
    const auto q = quads();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0], "addBlitScaled(30,0,38,10,0,0,1,1,-4,-5)");
    EXPECT_EQ(q[2], "addBlitScaled(50,0,58,10,16,0,1,1,-4,-5)");
}

TEST_F(KTextFaceTest, ScaledAndRightAlignedDrawing)
{
    face.drawStringScaled(u"AB", 0, 0, 0, 2.0f);
    auto q = quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1], "addBlitScaled(10,0,18,10,24,6,2,1,-4,-5)");  // pen 20 + kerning 4, y offset 6
    backends.log.clear();
    face.drawStringRight(u"AC", 100, 0);
    q = quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], "addBlitScaled(30,0,38,10,90,0,1,1,-4,-5)");
    EXPECT_EQ(q[1], "addBlitScaled(0,0,8,10,80,0,1,1,-4,-5)");
}

TEST(KMatrix, TranslationAddsToARowVector)
{
    KMatrix point;
    point.setIdentity();
    point.m[12] = 1;
    point.m[13] = 2;
    point.m[14] = 3;  // the row vector (1, 2, 3, 1) as the last row of a matrix
    KMatrix move;
    move.setTranslation(5, 6, 7);
    KMatrix out;
    point.multiply(&out, &move);
    EXPECT_FLOAT_EQ(out.m[12], 6);
    EXPECT_FLOAT_EQ(out.m[13], 8);
    EXPECT_FLOAT_EQ(out.m[14], 10);
    EXPECT_FLOAT_EQ(out.m[15], 1);
    KMatrix a, b;
    a.m[1] = 2;  // row 0: (1, 2, 0, 0)
    b.m[4] = 3;  // row 1: (3, 1, 0, 0)
    a.multiply(&out, &b);
    EXPECT_FLOAT_EQ(out.m[0], 1 + 2 * 3);
    EXPECT_FLOAT_EQ(out.m[1], 2);
}
