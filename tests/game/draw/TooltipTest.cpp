// The text box's sizes and visibility: without a font (measured size 0 x 0 before the limits) and with a
// bitmap font over the recording render back end; where it draws its lines.

#include "game/draw/Tooltip.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/ITextWatcher.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/TextBoxCheck.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetsTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

namespace {

// A real bitmap font over the recording render back end: "A" advances 8, "B" 10, the others 6.
class TooltipFontTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        font =
            std::make_unique<Sexy::SexyFont>(u"TIPFONT", Sexy::StringToWString(widgets_test::WriteBitmapFont(folder)));
    }
    void TearDown() override
    {
        font.reset();
        FakeRenderTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder = "tipfont-" + std::to_string(getpid());
    std::unique_ptr<Sexy::SexyFont> font;
};

}  // namespace

TEST_F(TooltipFontTest, BoxGrowsByThePaddingsAroundTheMeasuredText)
{
    Tooltip box;
    box.font = font.get();
    box.SetText(u"AB");
    const int32_t oneLine = box.textHeight;
    EXPECT_EQ(box.textWidth, font->StringWidth(u"AB"));
    EXPECT_GE(box.textWidth, 18);
    EXPECT_GT(oneLine, 0);
    EXPECT_EQ(box.boxWidth, box.textWidth + 40);
    EXPECT_EQ(box.boxHeight, oneLine + 24);

    // Only the text's own line breaks start new lines: the wrap width exceeds the text.
    box.SetText(u"AB AB AB AB AB AB AB AB AB AB AB AB");
    EXPECT_EQ(box.textHeight, oneLine);
    box.SetText(u"AB\nAB");
    EXPECT_GT(box.textHeight, oneLine);
    EXPECT_EQ(box.boxHeight, box.textHeight + 24);
    // A text of several lines is as wide as its widest line.
    box.SetText(u"AB\nABAB\nA");
    EXPECT_EQ(box.textWidth, font->StringWidth(u"ABAB"));
    EXPECT_EQ(box.boxWidth, box.textWidth + 40);

    // The limits act on the measured box; the minimum wins when they cross.
    box.maxWidth = 30;
    box.minHeight = 200;
    box.SetText(u"ABABAB");
    EXPECT_EQ(box.boxWidth, 30);
    EXPECT_EQ(box.boxHeight, 200);
    box.minWidth = 50;
    box.SetText(u"ABABAB");
    EXPECT_EQ(box.boxWidth, 50);
}

// The background picture is stretched over the box, its rim with it: a box taller than its picture grows so
// that its text keeps as clear of the stretched rim as of the picture's own (12 of padding less a rim of 5),
// and no more; a box no taller than its picture, or one without a rim, keeps its plain padding.
TEST_F(TooltipFontTest, ATallBoxKeepsItsTextClearOfItsStretchedRim)
{
    const std::unique_ptr<Sexy::SexyImage> picture = widgets_test::UploadedImage(220, 60);
    for (const int32_t lines : {1, 2, 6, 12}) {
        std::u16string text = u"AB";
        for (int32_t i = 1; i < lines; ++i) text += u"\nAB";
        for (const int32_t rim : {0, 5}) {
            SCOPED_TRACE(std::to_string(lines) + " lines, rim " + std::to_string(rim));
            Tooltip box;
            box.font = font.get();
            box.background = picture.get();
            box.backgroundRim = rim;
            box.SetText(text);
            const int32_t plain = box.textHeight + 24;
            if (rim == 0 || plain <= 60) {
                EXPECT_EQ(box.boxHeight, plain);
                continue;
            }
            const double clear = double(box.boxHeight - box.textHeight) / 2.0 - 5.0 * double(box.boxHeight) / 60.0;
            EXPECT_GE(clear, 7.0);
            EXPECT_LT(clear, 8.0);
        }
    }
}

TEST_F(TooltipFontTest, AWrapWidthBreaksALongTextAtWordsAndTheBoxGrowsDown)
{
    Tooltip wrapped;
    wrapped.font = font.get();
    Tooltip broken;
    broken.font = font.get();
    // "AB AB" is 42 wide, so a wrap width of 45 takes two words a line.
    wrapped.wrapWidth = 45;
    wrapped.SetText(u"AB AB AB AB AB");
    broken.SetText(u"AB AB\nAB AB\nAB");
    EXPECT_EQ(wrapped.textWidth, 45);
    EXPECT_EQ(wrapped.textHeight, broken.textHeight) << "three lines, as if broken by hand";
    EXPECT_EQ(wrapped.boxWidth, 45 + 40);
    EXPECT_EQ(wrapped.boxHeight, broken.textHeight + 24);

    // A text that fits is measured as without a wrap width; the box's own limits still act last.
    wrapped.SetText(u"AB AB");
    EXPECT_EQ(wrapped.textWidth, 42);
    EXPECT_EQ(wrapped.boxWidth, 42 + 40);
    wrapped.minWidth = wrapped.maxWidth = 200;
    wrapped.SetText(u"AB AB AB AB AB");
    EXPECT_EQ(wrapped.boxWidth, 200);
    EXPECT_EQ(wrapped.boxHeight, broken.textHeight + 24);
}

namespace {

// Where the box draws its lines, and whether each keeps inside the box's face.
class LineWatcher : public Sexy::ITextWatcher {
public:
    LineWatcher() : mPrevious(Sexy::Graphics::SetTextWatcher(this)) {}
    ~LineWatcher() { Sexy::Graphics::SetTextWatcher(mPrevious); }
    bool TextDrawn(const Sexy::DrawnText& line) override
    {
        lines.push_back(line.rect);
        inside.push_back(Sexy::TextBoxCheck::Fits(line));
        return true;
    }
    std::vector<Sexy::TRect<int32_t>> lines;
    std::vector<bool> inside;

private:
    Sexy::ITextWatcher* mPrevious;
};

}  // namespace

// The lines stand centred on the face (the box less the rows left to a tail), both ways, with or without a
// height limit, and inside it: a box sized by its text has a padding above its first line and below its
// last.
TEST_F(TooltipFontTest, TheTextStandsCentredOnTheFaceAndInsideIt)
{
    struct Case {
        const char* what;
        int32_t minHeight, maxHeight, faceTop, faceBottom;
    };
    const Case cases[] = {
        {"sized by its text", -1, -1, 0, 0},
        {"of a fixed height", 90, 90, 0, 0},
        {"with a tail below", 90, 90, 2, 20},
        {"with a tail above", -1, -1, 18, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tooltip box;
        box.font = font.get();
        box.minHeight = c.minHeight;
        box.maxHeight = c.maxHeight;
        box.SetText(u"AB\nAB AB");
        box.faceTop = c.faceTop;
        box.faceBottom = c.faceBottom;
        if (c.maxHeight < 1) box.boxHeight += c.faceTop + c.faceBottom;
        box.x = 5.0f;
        box.y = 7.0f;
        box.suppressed = false;
        LineWatcher watcher;
        Sexy::Graphics g;
        box.Draw(&g);
        ASSERT_EQ(watcher.lines.size(), 2u);
        for (const bool inside : watcher.inside) EXPECT_TRUE(inside);
        const int32_t above = watcher.lines.front().y - (7 + c.faceTop);
        const int32_t below =
            (7 + box.boxHeight - c.faceBottom) - (watcher.lines.back().y + watcher.lines.back().height);
        EXPECT_LE(std::abs(above - below), 1) << above << " above the lines, " << below << " below them";
        if (c.maxHeight < 1) {
            EXPECT_EQ(above, box.verticalPadding);
        }
        const Sexy::TRect<int32_t>& widest = watcher.lines.back();
        EXPECT_LE(std::abs((widest.x - 5) - (5 + box.boxWidth - widest.x - widest.width)), 1)
            << "the widest line is centred across";
    }
}
