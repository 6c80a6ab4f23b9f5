#include <gtest/gtest.h>

#include <memory>

#include "engine/text/KTextFace.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"

using Sexy::Color;
using Sexy::Graphics;
using Sexy::SexyFont;
using Sexy::SexyImage;
using Sexy::TRect;
using widgets_test::CallNumbers;

namespace {

// One glyph as the fixture font drew it: its character (from its page cell), pen position and colour.
struct Drawn {
    char c;
    float x;
    float y;
    uint32_t rgb;
};

class GraphicsTextTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        widgets_test::FakeRenderTest::SetUp();
        KTextFace::releaseSharedBatch();  // a batch of an earlier test's back end
        widgets_test::WriteBitmapFont("textfont");
        mFont = std::make_unique<SexyFont>(u"TEXT", u"textfont/font.xml");
        ASSERT_NE(mFont->GetTextFace(), nullptr);
        mGraphics = std::make_unique<Graphics>();
        mGraphics->SetFont(mFont.get());
        mGraphics->SetColor(Color(0, 0, 255));
        // A first draw makes the faces' shared batch; from then on the page and the batch log together.
        mGraphics->DrawString(u"A", 0, 0);
        static_cast<fakes::FakeGraphic*>(mFont->GetPage(0)->PeekPicture())->sharedLog = &mLog;
        mSharedBatch = static_cast<fakes::FakeBatch*>(KTextFace::sharedBatch());
        ASSERT_NE(mSharedBatch, nullptr);
        mSharedBatch->sharedLog = &mLog;
        mLog.clear();
    }
    void TearDown() override
    {
        if (mSharedBatch) mSharedBatch->sharedLog = nullptr;
        if (mFont && mFont->GetPage(0))
            static_cast<fakes::FakeGraphic*>(mFont->GetPage(0)->PeekPicture())->sharedLog = nullptr;
        mGraphics.reset();
        mFont.reset();
        KTextFace::releaseSharedBatch();
        widgets_test::FakeRenderTest::TearDown();
    }

    std::vector<Drawn> Glyphs()
    {
        std::vector<Drawn> glyphs;
        uint32_t rgb = 0;
        for (const std::string& call : mLog.calls) {
            std::vector<float> n = CallNumbers(call);
            if (call.rfind("setModulationColor", 0) == 0) {
                rgb = uint32_t(n[0] * 255.0f + 0.5f) << 16 | uint32_t(n[1] * 255.0f + 0.5f) << 8 |
                      uint32_t(n[2] * 255.0f + 0.5f);
            } else if (call.rfind("addBlitScaled", 0) == 0) {
                const int cell = int(n[1] / 8) * 16 + int(n[0] / 8);
                glyphs.push_back(Drawn{char(cell + 32), n[4], n[5], rgb});
            }
        }
        mLog.clear();
        return glyphs;
    }
    static std::string Text(const std::vector<Drawn>& glyphs)
    {
        std::string text;
        for (const Drawn& d : glyphs) text.push_back(d.c);
        return text;
    }

    fakes::FakeCallLog mLog;
    fakes::FakeBatch* mSharedBatch = nullptr;
    std::unique_ptr<SexyFont> mFont;
    std::unique_ptr<Graphics> mGraphics;
};

}  // namespace

TEST_F(GraphicsTextTest, ColourCodesCaretsAndTheirSwitch)
{
    Graphics& g = *mGraphics;
    struct Case {
        const char16_t* text;
        bool codes;
        const char* drawn;
        int32_t width;
    } cases[] = {
        {u"A^FF0000^B", true, "AB", 18},
        // The caret before B has fewer than 8 characters after it: the text ends there either way.
        {u"A^FF0000^B", false, "A^FF0000", 8 + 6 * 7},
        {u"A^^B", true, "A^B", 24},
        {u"A^^B", false, "A^B", 24},
        {u"AB^12", true, "AB", 18},
        {u"AB^12", false, "AB", 18},
    };
    for (const Case& c : cases) {
        g.SetColor(Color(0, 0, 255));
        g.SetColorCodes(c.codes);
        const int32_t width = g.WriteString(c.text, 0, 0, 0, -1, true, 0, -1, -1);
        EXPECT_EQ(Text(Glyphs()), c.drawn) << (c.codes ? "codes on " : "codes off ") << c.drawn;
        EXPECT_EQ(width, c.width) << c.drawn;
    }

    g.SetColor(Color(0, 0, 255));
    g.SetColorCodes(true);
    g.WriteString(u"A^FF0000^B", 0, 0, 0, -1, true, 0, -1, -1);
    std::vector<Drawn> drawn = Glyphs();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].rgb, 0x0000FFu);
    EXPECT_EQ(drawn[1].rgb, 0xFF0000u);
    EXPECT_EQ(drawn[1].x - drawn[0].x, 8.0f);
    EXPECT_EQ(g.GetColor(), Color(255, 0, 0));  // the last code stays in force

    // The restoring code brings back the colour passed in, or the context's own for -1.
    g.SetColor(Color(0, 0, 255));
    g.WriteString(u"^FF0000^A^oldclr^B", 0, 0, 0, -1, true, 0, -1, int32_t(0xFF00FF00u));
    drawn = Glyphs();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].rgb, 0x00FF00u);
    g.SetColor(Color(0, 0, 255));
    g.WriteString(u"^FF0000^A^oldclr^B", 0, 0, 0, -1, true, 0, -1, -1);
    EXPECT_EQ(Glyphs()[1].rgb, 0x0000FFu);
    g.WriteString(u"^oops!!^A", 0, 0, 0, -1, true, 0, -1, -1);  // not "oldclr": black
    EXPECT_EQ(Glyphs()[0].rgb, 0x000000u);
    g.WriteString(u"^oABCDE^A", 0, 0, 0, -1, true, 0, -1, -1);  // black even where hex digits follow
    EXPECT_EQ(Glyphs()[0].rgb, 0x000000u);
}

TEST_F(GraphicsTextTest, MeasuringAndCentring)
{
    Graphics& g = *mGraphics;
    g.SetColorCodes(true);
    EXPECT_EQ(g.WriteString(u"^FF0000^AB", 0, 0, 100, -1, false, 0, -1, -1), 18);
    EXPECT_TRUE(Glyphs().empty());
    EXPECT_EQ(g.GetColor(), Color(0, 0, 255));  // measuring changes no colour
    g.WriteString(u"^FF0000^AB", 0, 0, 100, 0, true, 0, -1, -1);
    EXPECT_EQ(Glyphs()[0].x, float((100 - 18) / 2));
    g.WriteString(u"AB", 0, 0, 100, 1, true, 0, -1, -1);
    EXPECT_EQ(Glyphs()[0].x, 82.0f);
    // A slice of the text.
    EXPECT_EQ(g.WriteString(u"AABB", 0, 0, 0, -1, true, 1, 2, -1), 18);
    EXPECT_EQ(Text(Glyphs()), "AB");
}

TEST_F(GraphicsTextTest, InlineImagesAndMissingOnes)
{
    auto icon = std::make_unique<SexyImage>();
    std::vector<uint32_t> pixels(8 * 4, 0xFFFFFFFFu);
    icon->SetPixels(pixels.data(), 8, 4);
    Sexy::ImageAnimInfo info;
    icon->SetAnimInfo(info);
    icon->EnsureFrames();
    mHost.AddImage(u"ICON", icon.get());
    Graphics& g = *mGraphics;
    g.DrawStringWithImages(u"A|ICON|B", 100, 50);
    std::vector<Drawn> drawn = Glyphs();
    ASSERT_EQ(Text(drawn), "AB");
    EXPECT_EQ(drawn[1].x - drawn[0].x, 8.0f + 8.0f);  // A, then the image's cel width
    auto* iconPicture = static_cast<fakes::FakeGraphic*>(icon->PeekPicture());
    std::vector<float> quad = CallNumbers(iconPicture->log.last("drawMappedQuad"));
    ASSERT_EQ(quad.size(), 16u);
    EXPECT_EQ(quad[8], 108.0f);
    EXPECT_EQ(quad[9], 50.0f + (10 - 4) / 2);  // centred on the font height

    // An identifier that is not loaded is skipped, by drawing and by measuring alike.
    EXPECT_NO_THROW(g.DrawStringWithImages(u"A|NOPE|B", 0, 0));
    EXPECT_EQ(Text(Glyphs()), "AB");
    EXPECT_EQ(mFont->StringWidth(u"A|NOPE|B"), 18);
    EXPECT_EQ(mFont->StringWidth(u"A|ICON,0|B"), 26);
    g.SetColorCodes(true);
    EXPECT_NO_THROW(g.WriteWordWrapped(TRect<int32_t>(0, 0, 100, 0), u"A |NOPE| B", -1, -1, true));
    mHost.images.clear();
}

TEST_F(GraphicsTextTest, WordWrapping)
{
    Graphics& g = *mGraphics;
    // Ascent 6 + 2, descent 2, height 10: padding 0, line spacing 10; one line is 10 high.
    struct Case {
        const char16_t* text;
        int32_t width;
        int32_t height;
        const char* drawn;
        int lines;
    } cases[] = {
        {u"A", 100, 10, "A", 1},
        {u"A\n", 100, 20, "A", 1},
        {u"AAAAA", 20, 30, "AAAAA", 3},  // one long word breaks inside, at least one character a line
        {u"AB AB AB", 40, 30, "ABABAB", 3},
        {u"AB   AB", 30, 20, "AB  AB", 2},  // the line ends at the last space; spaces after it are skipped
        {u"A\nB", 100, 20, "AB", 2},
    };
    for (const Case& c : cases) {
        const int32_t height = g.WriteWordWrapped(TRect<int32_t>(0, 0, c.width, 0), c.text, -1, -1, true);
        std::vector<Drawn> drawn = Glyphs();
        EXPECT_EQ(height, c.height) << Text(drawn);
        EXPECT_EQ(Text(drawn), c.drawn);
        std::vector<float> rows;
        for (const Drawn& d : drawn)
            if (rows.empty() || rows.back() != d.y) rows.push_back(d.y);
        EXPECT_EQ(int(rows.size()), c.lines) << c.drawn;
    }
    EXPECT_EQ(g.GetColor(), Color(0, 0, 255));
}

TEST_F(GraphicsTextTest, NothingWithoutFontOrFace)
{
    Graphics g;
    EXPECT_EQ(g.WriteString(u"AB", 0, 0, 0, -1, true, 0, -1, -1), 0);
    EXPECT_EQ(g.GetTextWrappedHeight(u"AB", 100, -1, -1), 0);
    SexyFont empty;
    g.SetFont(&empty);
    g.DrawString(u"AB", 0, 0);
    EXPECT_EQ(g.DrawTextWrapped(u"AB", 0, 0, 100, -1, -1, true), 0);
    EXPECT_TRUE(Glyphs().empty());
    // The engine's own wrapping: measured by the face, plus the ascent.
    EXPECT_GT(mGraphics->GetTextWrappedHeight(u"AB AB AB AB", 30, -1, -1), mFont->GetAscent());
}
