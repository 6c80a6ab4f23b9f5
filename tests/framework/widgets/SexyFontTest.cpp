#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/text/KText.h"
#include "engine/text/KTrueText.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/FontPaintAhead.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/WidgetsTestSupport.h"

using Sexy::FontManager;
using Sexy::SexyFont;
using Sexy::SharedItemRef;
using widgets_test::WriteBitmapFont;
using widgets_test::WriteText;

namespace {

class SexyFontTest : public widgets_test::FakeRenderTest {};

}  // namespace

TEST_F(SexyFontTest, DescriptionMetricsAndGlyphs)
{
    WriteBitmapFont("fontA");
    WriteText("fontA/metrics.xml",
              "<VizidFont ascent=\"20\" descent=\"5\" height=\"30\" kerning=\"1\">"
              "<ImagePlanes><Plane id=\"0\" path=\"page0.png\"/><Plane id=\"8\" path=\"nowhere.png\"/></ImagePlanes>"
              "<FontTable>"
              "<Char code=\"AB\" graphic_id=\"0\" sx1=\"0.5\" sy1=\"1.5\" sx2=\"7.2\" sy2=\"7.9\" advance=\"5.1\"/>"
              "<Char graphic_id=\"0\" advance=\"3\"/>"
              "<Char code=\"C\" graphic_id=\"0\" advance=\"4\"/>"
              "<Char code=\"C\" graphic_id=\"0\" advance=\"9\"/>"
              "<Char code=\"D\" graphic_id=\"3\" advance=\"9\"/>"
              "<Char code=\"E\" graphic_id=\"0\" advance=\"99999\"/>"
              "</FontTable></VizidFont>");
    SexyFont font(u"METRICS", u"fontA/metrics.xml");
    ASSERT_NE(font.GetTextFace(), nullptr);
    EXPECT_EQ(font.GetAscent(), 22);
    EXPECT_EQ(font.GetAscentPadding(), 3);
    EXPECT_EQ(font.GetDescent(), 5);
    const auto& glyphs = font.GetGlyphs();
    ASSERT_EQ(glyphs.size(), 5u);  // D is on a page without image
    EXPECT_EQ(glyphs[0].mCode, 'A');
    EXPECT_EQ(glyphs[0].mLeft, 0);
    EXPECT_EQ(glyphs[0].mTop, 1);
    EXPECT_EQ(glyphs[0].mRight, 8);
    EXPECT_EQ(glyphs[0].mBottom, 8);
    EXPECT_EQ(glyphs[0].mAdvance, 6);
    EXPECT_EQ(glyphs[1].mCode, 0);
    EXPECT_EQ(font.CharWidth(u'A'), 6 + 1);
    EXPECT_EQ(font.CharWidth(u'C'), 9 + 1);  // the later of two records
    EXPECT_EQ(glyphs[4].mAdvance, 32767);    // clamped to 16 bits
    EXPECT_EQ(font.GetPage(0)->GetWidth(), 16);
}

TEST_F(SexyFontTest, HugeMetricsAreHeldSoThatMeasuresDoNotWrap)
{
    WriteBitmapFont("fontH");
    WriteText("fontH/huge.xml", "<VizidFont ascent=\"2147483647\" descent=\"-2147483648\" height=\"2147483647\" "
                                "kerning=\"2147483647\" size=\"2147483647\">"
                                "<ImagePlanes><Plane id=\"0\" path=\"page0.png\"/></ImagePlanes><FontTable>"
                                "<Char code=\"E\" graphic_id=\"0\" advance=\"1e300\"/></FontTable></VizidFont>");
    SexyFont font(u"HUGE", u"fontH/huge.xml");
    ASSERT_NE(font.GetTextFace(), nullptr);
    EXPECT_EQ(font.GetAscent(), SexyFont::kMaxMetric + 2);
    EXPECT_EQ(font.GetDescent(), -SexyFont::kMaxMetric);
    EXPECT_EQ(font.GetPointSize(), SexyFont::kMaxMetric);
    EXPECT_EQ(font.CharWidth(u'E'), 32767 + SexyFont::kMaxMetric);
    // 70,000 of the widest character measure more than an int holds: the measures stop at its largest.
    const std::u16string wide(70000, u'E');
    EXPECT_EQ(font.StringWidthMultiline(wide), INT32_MAX);
    EXPECT_EQ(font.StringWidth(wide), INT32_MAX);
}

TEST_F(SexyFontTest, PagesAreFoundBesideTheDescriptionAndFailuresLeaveNoFace)
{
    WriteBitmapFont("fontB");
    SexyFont font(u"FIXTURE", u"fontB/font.xml");  // "page0.png" only exists next to the description
    ASSERT_NE(font.GetTextFace(), nullptr);
    EXPECT_NE(font.GetPage(0), nullptr);
    EXPECT_EQ(font.StringWidth(u"AB"), 18);
    EXPECT_EQ(font.StringWidth(u"A^FF0000^B"), font.StringWidth(u"AB"));
    EXPECT_EQ(font.StringWidthMultiline(u"A\nABB"), 28);
    // Plain text (a player's name) is measured character by character: no colour code, no picture.
    EXPECT_EQ(font.PlainStringWidth(u"A^FF0000^B"), 8 + 6 * 8 + 10);
    EXPECT_EQ(font.PlainStringWidth(u"A|CE|B"), 8 + 6 * 4 + 10);
    EXPECT_EQ(font.PlainStringWidth(u""), 0);
    EXPECT_TRUE(font.CanDraw(u'A'));
    EXPECT_FALSE(font.CanDraw(u'\t'));
    EXPECT_FALSE(font.CanDraw(u'\x00e9'));

    WriteText("fontB/bad.xml", "<VizidFont><ImagePlanes><Plane id=\"0\" path=\"missing.png\"/></ImagePlanes>");
    SexyFont broken(u"BROKEN", u"fontB/bad.xml");
    EXPECT_EQ(broken.GetTextFace(), nullptr);
    EXPECT_EQ(broken.StringWidth(u"A"), -1);
    EXPECT_EQ(broken.PlainStringWidth(u"A"), -1);
    EXPECT_EQ(broken.CharWidth(u'A'), -1);

    WriteText("fontB/escape.xml",
              "<VizidFont><ImagePlanes><Plane id=\"0\" path=\"../fontB/page0.png\"/></ImagePlanes></VizidFont>");
    SexyFont escaping(u"ESCAPE", u"fontB/escape.xml");
    EXPECT_EQ(escaping.GetTextFace(), nullptr);

    SexyFont empty;
    EXPECT_EQ(empty.StringWidth(u"A"), -1);
}

TEST_F(SexyFontTest, ManagerSharesFontsAndPurgesUnusedOnes)
{
    WriteBitmapFont("fontC");
    FontManager manager;
    SharedItemRef<SexyFont> first, second;
    bool isNew = false;
    manager.GetSharedFont(first, u"FONT_C", u"fontC/font.xml", u"", &isNew);
    EXPECT_TRUE(isNew);
    manager.GetSharedFont(second, u"FONT_C", u"fontC/font.xml", u"", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(first.Get(), second.Get());
    manager.PurgeUnused(false);
    EXPECT_EQ(manager.GetFontCount(), 1u);
    first.Release();
    second.Release();
    manager.PurgeUnused(false);
    EXPECT_EQ(manager.GetFontCount(), 0u);
    manager.GetSharedFont(first, u"FONT_C", u"fontC/font.xml", u"", &isNew);
    EXPECT_TRUE(isNew);

    manager.GetSharedFont(second, u"FONT_EMPTY", u"!", u"", &isNew);
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(second->StringWidth(u"A"), -1);
}

TEST_F(SexyFontTest, AFontKeptWhenUnusedStaysThroughPurgesUntilAForcedOne)
{
    WriteBitmapFont("fontK");
    FontManager manager;
    SharedItemRef<SexyFont> kept, other;
    bool isNew = false;
    manager.GetSharedFont(kept, u"FONT_K", u"fontK/font.xml", u"", &isNew);
    manager.GetSharedFont(other, u"FONT_O", u"fontK/font.xml", u"", &isNew);
    manager.KeepWhenUnused(u"FONT_K");
    const SexyFont* font = kept.Get();
    kept.Release();
    other.Release();
    manager.PurgeUnused(false);
    manager.PurgeUnused(false);
    EXPECT_EQ(manager.GetFontCount(), 1u) << "only the font not kept goes";
    manager.GetSharedFont(kept, u"FONT_K", u"fontK/font.xml", u"", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(kept.Get(), font);
    kept.Release();
    manager.PurgeUnused(true);
    EXPECT_EQ(manager.GetFontCount(), 0u);

    // A forced purge with a handle still out takes the font and keeps the entry: the next asker gets the
    // font made again, not an empty handle.
    manager.GetSharedFont(kept, u"FONT_K", u"fontK/font.xml", u"", &isNew);
    manager.PurgeUnused(true);
    EXPECT_EQ(kept.Get(), nullptr);
    manager.GetSharedFont(other, u"FONT_K", u"fontK/font.xml", u"", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(other.Get(), nullptr);
    EXPECT_EQ(kept.Get(), other.Get());
}

TEST_F(SexyFontTest, TrueTypeMeasuresOffTheMainThreadAndPaintsAtTheFirstDraw)
{
    if (!widgets_test::CopyDejaVu("ttf/sans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    SexyFont font(u"SANS", u"ttf/sans.ttf");
    const size_t graphicsBefore = mBackends.graphics.size();
    int32_t width = 0;
    bool canDrawTab = true, canDrawA = false;
    std::thread measuring([&] {
        font.SetTrueTypeSize(14);
        width = font.StringWidth(u"Hello");
        canDrawTab = font.CanDraw(u'\t');
        canDrawA = font.CanDraw(u'A');
    });
    measuring.join();
    EXPECT_GT(width, 20);
    EXPECT_FALSE(canDrawTab);
    EXPECT_TRUE(canDrawA);
    EXPECT_FALSE(font.CanDraw(u'\x4e2d'));                 // not in the character set: the replacement would stand in
    EXPECT_EQ(mBackends.graphics.size(), graphicsBefore);  // no page pictures yet
    auto* face = static_cast<KTrueText*>(font.GetTextFace());
    EXPECT_GT(face->getPageCount(), 0);  // made when first asked for, here on the main thread
    EXPECT_GT(mBackends.graphics.size(), graphicsBefore);
}

// Preparing a font to draw readies its pages at once: a TrueType face paints them (and drawing then makes
// none), a bitmap face is handed its page pictures (which then take the face's colour). Measuring is
// unchanged.
TEST_F(SexyFontTest, PreparingToDrawReadiesThePagesBeforeTheFirstDraw)
{
    if (!widgets_test::CopyDejaVu("ttf4/sans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    SexyFont trueType(u"SANS4", u"ttf4/sans.ttf");
    trueType.SetTrueTypeSize(14);
    const int32_t width = trueType.StringWidth(u"Harrowind");
    const size_t before = mBackends.graphics.size();
    trueType.PrepareToDraw();
    const size_t prepared = mBackends.graphics.size();
    EXPECT_GT(prepared, before);
    trueType.PrepareToDraw();
    EXPECT_GE(static_cast<KTrueText*>(trueType.GetTextFace())->getPageCount(), 1);
    EXPECT_EQ(mBackends.graphics.size(), prepared);
    EXPECT_EQ(trueType.StringWidth(u"Harrowind"), width);

    WriteBitmapFont("fontE");
    SexyFont bitmap(u"BITMAP4", u"fontE/font.xml");
    ASSERT_NE(bitmap.GetPage(0), nullptr);
    auto* picture = dynamic_cast<fakes::FakeGraphic*>(bitmap.GetPage(0)->GetPicture());
    ASSERT_NE(picture, nullptr);
    bitmap.GetTextFace()->setColor(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(picture->color[0], 1.0f) << "not handed yet";
    bitmap.PrepareToDraw();
    bitmap.GetTextFace()->setColor(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(picture->color[0], 0.25f);
}

// The fonts of a first frame made ready on a thread of their own: a drawn font has its glyphs placed and its
// pages' pixels painted there, a measured one its glyphs placed only; no page picture is made until the
// drawing thread uploads the painted pages, which then draw without painting again.
TEST_F(SexyFontTest, FontsMadeReadyOnAThreadLeaveTheDrawingThreadOnlyTheUpload)
{
    if (!widgets_test::CopyDejaVu("ttf5/sans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    SexyFont drawn(u"SANS5", u"ttf5/sans.ttf");
    SexyFont measured(u"SANS5M", u"ttf5/sans.ttf");
    drawn.SetTrueTypeSize(16);
    measured.SetTrueTypeSize(12);
    // The same fonts made ready on the thread.
    SexyFont drawnFresh(u"SANS5F", u"ttf5/sans.ttf");
    SexyFont measuredFresh(u"SANS5G", u"ttf5/sans.ttf");
    drawnFresh.SetTrueTypeSize(16);
    measuredFresh.SetTrueTypeSize(12);
    ASSERT_FALSE(drawnFresh.IsFacePrepared());
    ASSERT_FALSE(measuredFresh.IsFacePrepared());
    const size_t before = mBackends.graphics.size();
    std::vector<Sexy::FontPaintAhead::Font> fonts(2);
    fonts[0].font.SetBorrowed(&drawnFresh);
    fonts[0].drawn = true;
    fonts[1].font.SetBorrowed(&measuredFresh);
    Sexy::FontPaintAhead ahead(fonts);
    ahead.Wait();
    ASSERT_TRUE(ahead.IsDone());
    EXPECT_TRUE(drawnFresh.IsFacePrepared());
    EXPECT_TRUE(measuredFresh.IsFacePrepared());
    auto* painted = static_cast<KTrueText*>(drawnFresh.GetTextFace());
    EXPECT_TRUE(painted->isPaintedAhead());
    EXPECT_FALSE(static_cast<KTrueText*>(measuredFresh.GetTextFace())->isPaintedAhead());
    EXPECT_EQ(mBackends.graphics.size(), before) << "no page picture off the drawing thread";
    ahead.UploadPainted();
    EXPECT_FALSE(painted->isPaintedAhead());
    EXPECT_EQ(painted->getPageCount(), static_cast<KTrueText*>(drawn.GetTextFace())->getPageCount());
    EXPECT_GT(mBackends.graphics.size(), before);
    EXPECT_EQ(drawnFresh.StringWidth(u"Harrowind"), drawn.StringWidth(u"Harrowind"));
    EXPECT_EQ(measuredFresh.StringWidth(u"Harrowind"), measured.StringWidth(u"Harrowind"));
}

// A TrueType face draws a line from its top: wrapped text measures one line height for its first line
// and one line spacing for each further line (a single line once measured 0 high).
TEST_F(SexyFontTest, TrueTypeTextMeasuresTheHeightOfItsLines)
{
    if (!widgets_test::CopyDejaVu("ttf3/sans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    SexyFont font(u"SANS3", u"ttf3/sans.ttf");
    font.SetTrueTypeSize(16);
    const int32_t line = font.GetHeight();
    ASSERT_GT(line, 16);
    EXPECT_EQ(font.GetAscent(), 0);
    EXPECT_EQ(font.GetAscentPadding(), 0);
    EXPECT_EQ(font.GetDescent(), line);

    Sexy::Graphics g;
    g.SetFont(&font);
    const int32_t narrow = font.StringWidth(u"Three") + 1;
    const struct {
        const char16_t* text;
        int32_t width, lines;
    } cases[] = {{u"Title", 400, 1}, {u"One\nTwo", 400, 2}, {u"One Two Three", narrow, 3}, {u"One Two", 400, 1}};
    for (const auto& c : cases) {
        const int32_t height = g.WriteWordWrapped(Sexy::TRect<int32_t>(0, 0, c.width, 0), c.text, -1, -1, false);
        EXPECT_EQ(height, line + (c.lines - 1) * font.GetLineSpacing()) << c.lines << " lines";
    }
}

TEST_F(SexyFontTest, OneFontMeasuredFromSeveralThreadsAtOnce)
{
    if (!widgets_test::CopyDejaVu("ttf2/sans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    widgets_test::WriteBitmapFont("fontD");
    SexyFont trueType(u"SANS2", u"ttf2/sans.ttf");
    SexyFont bitmap(u"BITMAP", u"fontD/font.xml");
    std::vector<int32_t> widths(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < widths.size(); t++)
        threads.emplace_back([&, t] {
            SexyFont& font = t % 2 ? bitmap : trueType;
            widths[t] = font.StringWidth(u"Harrowind AB");
        });
    for (std::thread& t : threads) t.join();
    for (size_t t = 2; t < widths.size(); t++) EXPECT_EQ(widths[t], widths[t % 2]);
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(widths[1], bitmap.StringWidth(u"Harrowind AB"));
}

// A shared font is given its size by whoever takes it, the level's loading thread and the drawing thread
// alike, while a third may measure with it.
TEST_F(SexyFontTest, OneFontSizedFromSeveralThreadsAtOnce)
{
    if (!widgets_test::CopyDejaVu("ttf2/sans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    SexyFont shared(u"SANS2", u"ttf2/sans.ttf");
    SexyFont alone(u"SANS2", u"ttf2/sans.ttf");
    alone.SetTrueTypeSize(14);
    std::vector<int32_t> widths(6, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < widths.size(); t++)
        threads.emplace_back([&, t] {
            shared.SetTrueTypeSize(14);
            widths[t] = shared.StringWidth(u"Harrowind AB");
        });
    for (std::thread& t : threads) t.join();
    for (int32_t width : widths) EXPECT_EQ(width, alone.StringWidth(u"Harrowind AB"));
    EXPECT_EQ(shared.GetPointSize(), 14);
}
