// TrueType faces with DejaVu Sans, the glyph packer and the character set.

#include "engine/text/KTrueText.h"
#include "engine/EngineLog.h"
#include "engine/TestFiles.h"
#include "engine/text/KGlyphPacker.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/TextTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

using texttest::TextTest;

namespace {

class TrueTypeTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        font = texttest::LocalFont();
        if (font.empty()) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
        // The character set start-up chooses: ASCII given as one UTF-16 string.
        std::u16string ascii;
        for (char16_t c = 0x20; c <= 0x7E; c++) ascii += c;
        const void* strings[] = {ascii.c_str()};
        ASSERT_TRUE(KTrueText::setCharacterSet(1, strings, K_ENCODING_UTF16));
    }

    std::string font;
};

float MaxRight(KTrueText& face)
{
    float right = 0;
    for (const auto& r : face.glyphRecords()) right = std::max(right, r.right);
    return right;
}

}  // namespace

TEST(KGlyphPacker, RowHeightGrowsToTheTallestPlusFiveAndIsKept)
{
    KGlyphPacker packer(256);
    KGlyphPacker::Place a, b, c;
    ASSERT_TRUE(packer.place(10, 14, a));
    ASSERT_TRUE(packer.place(10, 10, b));
    EXPECT_EQ(packer.rowHeight(), 19);
    EXPECT_EQ(b.x, a.x + 12);
    ASSERT_TRUE(packer.place(240, 5, c));  // does not fit the row: next row, 19 + 2 lower
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 2 + 19 + 2);
    EXPECT_EQ(packer.rowHeight(), 19);  // kept from the row above
}

TEST(KGlyphPacker, PagesAreSizedForTheLowestGlyphOfAnyPage)
{
    KGlyphPacker packer(64);
    KGlyphPacker::Place where;
    // A short row, then a tall glyph on the next row: it reaches below the page's limit.
    ASSERT_TRUE(packer.place(50, 4, where));
    ASSERT_TRUE(packer.place(50, 4, where));
    ASSERT_TRUE(packer.place(50, 58, where));
    EXPECT_EQ(where.y, 2 + 2 * (9 + 2));
    // Fill more pages with small glyphs; the last page alone would need only a small side.
    for (int i = 0; i < 10; i++) packer.place(50, 4, where);
    EXPECT_GT(packer.pageCount(), 1);
    EXPECT_EQ(packer.side(), 128);  // holds the tall glyph's bottom at 24 + 58
    // Glyphs larger than a page are refused without filling the pages.
    EXPECT_FALSE(packer.place(70, 4, where));
    EXPECT_FALSE(packer.full());
}

TEST(KGlyphPacker, StopsAfterEightPages)
{
    KGlyphPacker packer(32);
    KGlyphPacker::Place where;
    int placed = 0;
    while (packer.place(20, 20, where)) placed++;
    EXPECT_TRUE(packer.full());
    EXPECT_EQ(packer.pageCount(), 8);
    EXPECT_EQ(placed, 8);
}

TEST(KTrueTextSet, SetHoldsAtMost2048SortedCodes)
{
    std::u16string many;
    for (char16_t c = 0x4E00; c < 0x4E00 + 2100; c++) many += c;
    many += u"\uFEFF\t\u00E9\u00E9";
    const void* strings[] = {many.c_str(), nullptr};
    EXPECT_FALSE(KTrueText::setCharacterSet(2, strings, K_ENCODING_UTF16));
    const auto& set = KTrueText::characterSet();
    EXPECT_EQ(set.size(), 2048u);
    EXPECT_TRUE(std::is_sorted(set.begin(), set.end()));
    EXPECT_TRUE(std::binary_search(set.begin(), set.end(), 0xFFFDu));
    EXPECT_TRUE(std::binary_search(set.begin(), set.end(), 0x4E00u));
    EXPECT_FALSE(std::binary_search(set.begin(), set.end(), 0xFEFFu));
    EXPECT_FALSE(std::binary_search(set.begin(), set.end(), 0xE9u));  // came after the set was full
    const void* ascii[] = {u"abc\u00E9"};
    EXPECT_TRUE(KTrueText::setCharacterSet(1, ascii, K_ENCODING_UTF16));
    EXPECT_EQ(KTrueText::characterSet().size(), 98u);
}

TEST_F(TrueTypeTest, RowsAre256PixelsBelowLineHeight20And512From20)
{
    KTrueText small(font.c_str());
    small.setHeight(12);
    ASSERT_EQ(small.getHeight(), 19 + 0);  // DejaVu Sans rises no higher than its ascender here
    EXPECT_LE(MaxRight(small), 254.0f);
    KTrueText large(font.c_str());
    large.setHeight(13);
    ASSERT_EQ(large.getHeight(), 20);
    EXPECT_GT(MaxRight(large), 256.0f);
    EXPECT_LE(MaxRight(large), 510.0f);
}

TEST_F(TrueTypeTest, PagesHoldWhiteGlyphsWithCoverageAsAlpha)
{
    KTrueText face(font.c_str());
    face.setHeight(20);
    ASSERT_GE(face.getPageCount(), 1);
    auto* page = static_cast<texttest::PageGraphic*>(face.getPage(0));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->filtering);
    const int glyph = face.findGlyph('M');
    const auto& r = face.glyphRecords()[size_t(glyph)];
    ASSERT_LT(int(r.bottom), page->side + 1);
    bool inked = false;
    for (int y = int(r.top); y < int(r.bottom); y++)
        for (int x = int(r.left); x < int(r.right); x++) {
            const uint32_t p = page->pixels[size_t(y) * size_t(page->side) + size_t(x)];
            EXPECT_EQ(p & 0xFFFFFFu, 0xFFFFFFu);
            inked |= (p >> 24) == 255;
        }
    EXPECT_TRUE(inked);
}

// Every glyph of every page is the coverage FreeType renders for it from the file opened on its own (the face
// reads its file in pieces and paints from what placing kept); every other texel but the white one is
// empty. Below 20 and from 20 the pages differ in side; at 40 the glyphs are large.
TEST_F(TrueTypeTest, PagesHoldExactlyTheCoverageFreeTypeRendersForEachGlyph)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face reference = nullptr;
    ASSERT_EQ(FT_New_Face(library, font.c_str(), 0, &reference), 0);
    for (const int points : {12, 20, 40}) {
        KTrueText face(font.c_str());
        face.setHeight(points);
        ASSERT_EQ(FT_Set_Char_Size(reference, 0, points * 64, 96, 96), 0);
        ASSERT_GE(face.getPageCount(), 1) << points;
        std::vector<std::vector<bool>> inked(size_t(face.getPageCount()));
        for (const auto& r : face.glyphRecords()) {
            auto* page = static_cast<texttest::PageGraphic*>(face.getPage(r.page));
            ASSERT_NE(page, nullptr);
            std::vector<bool>& mask = inked[size_t(r.page)];
            mask.resize(page->pixels.size(), false);
            ASSERT_EQ(FT_Load_Char(reference, r.code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT), 0) << r.code;
            const FT_Bitmap& bm = reference->glyph->bitmap;
            ASSERT_EQ(bm.pixel_mode, FT_PIXEL_MODE_GRAY);
            ASSERT_EQ(int(bm.width), int(r.right - r.left)) << r.code;
            ASSERT_EQ(int(bm.rows), int(r.bottom - r.top)) << r.code;
            for (int y = 0; y < int(bm.rows); y++)
                for (int x = 0; x < int(bm.width); x++) {
                    const size_t at = size_t(int(r.top) + y) * size_t(page->side) + size_t(int(r.left) + x);
                    mask[at] = true;
                    const uint32_t expected = (uint32_t(bm.buffer[y * bm.pitch + x]) << 24) | 0xFFFFFFu;
                    ASSERT_EQ(page->pixels[at], expected)
                        << points << " points, code " << r.code << " at " << x << "," << y;
                }
        }
        for (int i = 0; i < face.getPageCount(); i++) {
            auto* page = static_cast<texttest::PageGraphic*>(face.getPage(i));
            for (size_t at = 1; at < page->pixels.size(); at++)
                if (!inked[size_t(i)][at]) {
                    ASSERT_EQ(page->pixels[at], 0u) << points << " points, page " << i;
                }
        }
    }
    FT_Done_Face(reference);
    FT_Done_FreeType(library);
}

// Pages painted ahead on another thread (glyphs placed there too) are uploaded as they are by the first
// draw, which paints nothing again: the same pages as a face painted at its first draw, at both page sides.
// Once uploaded, nothing waits, and painting ahead again does nothing.
TEST_F(TrueTypeTest, PagesPaintedAheadOnAnotherThreadAreWhatTheFirstDrawUploads)
{
    for (const int points : {12, 20}) {
        KTrueText ahead(font.c_str());
        KTrueText drawn(font.c_str());
        ahead.setHeight(points);
        drawn.setHeight(points);
        EXPECT_FALSE(ahead.isPaintedAhead());
        const size_t made = backends.graphics.size();
        std::thread([&ahead] { ahead.paintAhead(); }).join();
        EXPECT_TRUE(ahead.isPaintedAhead()) << points;
        EXPECT_EQ(backends.graphics.size(), made) << "no page picture is made off the drawing thread";
        ASSERT_GE(drawn.getPageCount(), 1) << points;
        ASSERT_EQ(ahead.getPageCount(), drawn.getPageCount()) << points;
        EXPECT_FALSE(ahead.isPaintedAhead());
        for (int i = 0; i < drawn.getPageCount(); i++) {
            auto* mine = static_cast<texttest::PageGraphic*>(ahead.getPage(i));
            auto* theirs = static_cast<texttest::PageGraphic*>(drawn.getPage(i));
            ASSERT_NE(mine, nullptr);
            ASSERT_NE(theirs, nullptr);
            EXPECT_EQ(mine->side, theirs->side) << points << " points, page " << i;
            EXPECT_TRUE(mine->pixels == theirs->pixels) << points << " points, page " << i;
            EXPECT_TRUE(mine->filtering);
        }
        const size_t uploaded = backends.graphics.size();
        ahead.paintAhead();
        EXPECT_FALSE(ahead.isPaintedAhead());
        EXPECT_EQ(ahead.getPageCount(), drawn.getPageCount());
        EXPECT_EQ(backends.graphics.size(), uploaded);
    }
}

// The size a face has is no change: its pages stay. A file loaded anew has no size yet, and takes the
// same size again.
TEST_F(TrueTypeTest, TheSizeAFaceHasKeepsItsPagesAndAFreshFileTakesItAgain)
{
    KTrueText face(font.c_str());
    face.setHeight(20);
    const int height = face.getHeight();
    ASSERT_GE(face.getPageCount(), 1);
    KGraphic* page = face.getPage(0);
    const size_t made = backends.graphics.size();
    face.setHeight(20);
    EXPECT_EQ(face.getPage(0), page);
    EXPECT_EQ(backends.graphics.size(), made);
    ASSERT_TRUE(face.loadFont(font.c_str()));
    face.setHeight(20);
    EXPECT_EQ(face.getHeight(), height);
    ASSERT_GE(face.getPageCount(), 1);
    EXPECT_GT(backends.graphics.size(), made) << "the new file's pages are painted again";
}

// Fills drawn in a batch of glyphs sample the white texel: it must be opaque white on every page, and no
// glyph, nor the texel a filtered glyph edge blends in, may reach it.
TEST_F(TrueTypeTest, EveryPageKeepsAWhiteTexelNoGlyphSamples)
{
    KTrueText face(font.c_str());
    face.setHeight(40);
    float x = -1.0f, y = -1.0f;
    ASSERT_TRUE(face.getPageWhiteTexel(x, y));
    ASSERT_GE(face.getPageCount(), 1);
    for (int i = 0; i < face.getPageCount(); i++) {
        auto* page = static_cast<texttest::PageGraphic*>(face.getPage(i));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pixels[size_t(y) * size_t(page->side) + size_t(x)], 0xFFFFFFFFu) << "page " << i;
    }
    for (const auto& r : face.glyphRecords()) {
        EXPECT_GE(r.left, x + 1.5f) << r.code;
        EXPECT_GE(r.top, y + 1.5f) << r.code;
    }
}

TEST_F(TrueTypeTest, MissingCharactersUseTheReplacementGlyph)
{
    KTrueText face(font.c_str());
    const int replacement = face.findGlyph(0xFFFD);
    ASSERT_GE(replacement, 0);
    EXPECT_EQ(face.glyphRecords()[size_t(replacement)].code, 0xFFFDu);
    EXPECT_EQ(face.findGlyph(0x4E2D), replacement);  // not in the set
    EXPECT_EQ(face.findGlyph(0xFEFF), -1);
    EXPECT_TRUE(face.hasChar(0x4E2D));
    EXPECT_FALSE(face.hasChar(0xFEFF));
    EXPECT_FLOAT_EQ(face.getStringWidth(u"a\uFEFFb"), face.getStringWidth(u"ab"));
    face.drawString(u"\uFEFF", 0, 0);
    EXPECT_TRUE(quads().empty());
}

TEST_F(TrueTypeTest, AReplacementGlyphDrawnIsLoggedOnceAFaceAndCharacterAndMeasuringLogsNothing)
{
    enginetest::LogCapture log;
    KTrueText face(font.c_str());
    EXPECT_GT(face.getStringWidth(u"\u4E2D"), 0.0f);  // measured, not drawn
    face.drawString(u"a", 0, 0);
    face.drawString(u"\uFFFD", 0, 0);  // the replacement glyph is the character asked for
    EXPECT_EQ(log.text().find("replacement glyph"), std::string::npos) << log.text();
    face.drawString(u"a\u4E2D\u4E2D", 0, 0);
    face.drawStringClipped(u"\u4E2D\u0416", 0, 0, 100, 40, 0, 0, 0.0f, -1, nullptr, nullptr);
    KTrueText other(font.c_str());
    other.drawString(u"\u4E2D", 0, 0);
    const std::string text = log.text();
    const std::string line = "KTextFace: WARNING: " + font + " has no glyph for U+";
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) count++;
    EXPECT_EQ(count, 3u) << text;
    EXPECT_NE(text.find(line + "4E2D; its replacement glyph is drawn"), std::string::npos) << text;
    EXPECT_NE(text.find(line + "0416;"), std::string::npos) << text;
}

TEST_F(TrueTypeTest, QuadsFollowTheGlyphRecords)
{
    KTrueText face(font.c_str());
    face.setHeight(16);
    backends.log.clear();
    face.drawString(u"Hi", 10.4f, 20, 1.0f);
    const auto q = quads();
    ASSERT_EQ(q.size(), 2u);
    const auto& h = face.glyphRecords()[size_t(face.findGlyph('H'))];
    const auto& i = face.glyphRecords()[size_t(face.findGlyph('i'))];
    char expected[160];
    std::snprintf(expected, sizeof expected, "addBlitScaled(%g,%g,%g,%g,%g,%g,1,1,%g,%g)", h.left, h.top, h.right + 1,
                  h.bottom + 1, 10 + h.bearing, 20 + h.topOffset, -(h.right + 1 - h.left) / 2,
                  -(h.bottom + 1 - h.top) / 2);
    EXPECT_EQ(q[0], expected);
    const float pen = 10.4f + h.advance + 1.0f;
    std::snprintf(expected, sizeof expected, "addBlitScaled(%g,%g,%g,%g,%g,%g,1,1,%g,%g)", i.left, i.top, i.right + 1,
                  i.bottom + 1, std::floor(pen + 0.5f) + i.bearing, 20 + i.topOffset, -(i.right + 1 - i.left) / 2,
                  -(i.bottom + 1 - i.top) / 2);
    EXPECT_EQ(q[1], expected);
    EXPECT_FLOAT_EQ(face.getStringWidth(u"Hi", 1.0f), h.advance + i.advance + 2);
}

TEST_F(TrueTypeTest, RebuiltPagesKeepColourAndBlendMode)
{
    KTrueText face(font.c_str());
    face.setHeight(12);
    ASSERT_GE(face.getPageCount(), 1);
    face.setColor(1.0f, 0.0f, 0.5f, 0.75f);
    face.setBlendMode(2);
    face.setHeight(18);
    auto* page = static_cast<fakes::FakeGraphic*>(face.getPage(0));
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->color[0], 1.0f);
    EXPECT_FLOAT_EQ(page->color[2], 0.5f);
    EXPECT_FLOAT_EQ(page->color[3], 0.75f);
    EXPECT_EQ(page->blendMode, 2);
}

TEST_F(TrueTypeTest, ShutdownReleasesTheFacesOfLiveObjects)
{
    KTrueText face(font.c_str());
    ASSERT_GT(face.getHeight(), 0);
    KTrueText::shutdown();
    EXPECT_EQ(face.getHeight(), 0) << "its FreeType face went with the library";
    EXPECT_EQ(face.findGlyph('a'), -1);
    KTrueText::shutdown();  // twice is harmless
    KTrueText later(font.c_str());
    EXPECT_GT(later.getHeight(), 0) << "a later face starts the library again";
    EXPECT_TRUE(face.loadFont(font.c_str()));
    EXPECT_GT(face.getHeight(), 0);
}

TEST_F(TrueTypeTest, AFaceWithoutAFontMeasuresNothingAndDrawsNothing)
{
    KTrueText face("no-such-font.ttf");
    EXPECT_EQ(face.getHeight(), 0);
    EXPECT_FLOAT_EQ(face.getStringWidth(u"abc"), 0);
    EXPECT_EQ(face.findGlyph('a'), -1);
    EXPECT_FALSE(face.hasChar('a'));
    face.drawString(u"abc", 0, 0);
    face.drawMultiline(u"abc def", 0, 10, 0, 3);
    EXPECT_TRUE(quads().empty());
    EXPECT_FALSE(face.loadFont("../escape.ttf"));
}

TEST_F(TrueTypeTest, LaysOutAPageOfText)
{
    KTrueText face(font.c_str());
    face.setHeight(14);
    const char16_t* text = u"The quick brown fox jumps over the lazy dog.\nPack my box with five dozen liquor jugs.";
    const int height = face.getMultilineHeight(text, 0, 200, 0, 3);
    EXPECT_EQ(height % face.getHeight(), 0);
    EXPECT_GE(height / face.getHeight(), 4);
    EXPECT_LE(face.getMultilineWidth(text, 0, 200, 0, 0), 200);
    backends.log.clear();
    face.drawMultiline(text, 0, 200, 0, 3);
    EXPECT_GT(quads().size(), 60u);
}
