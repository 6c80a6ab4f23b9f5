#include <gtest/gtest.h>

#include <memory>

#include "engine/text/KTextFace.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "framework/widgets/WordWrap.h"

using Sexy::Graphics;
using Sexy::SexyFont;
using Sexy::TRect;
using Sexy::WordWrap;

namespace {

class WordWrapTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        widgets_test::FakeRenderTest::SetUp();
        KTextFace::releaseSharedBatch();
        widgets_test::WriteBitmapFont("wrapfont");
        mFont = std::make_unique<SexyFont>(u"WRAP", u"wrapfont/font.xml");
        ASSERT_NE(mFont->GetTextFace(), nullptr);
    }
    void TearDown() override
    {
        mFont.reset();
        KTextFace::releaseSharedBatch();
        widgets_test::FakeRenderTest::TearDown();
    }
    std::unique_ptr<SexyFont> mFont;
};

}  // namespace

// A wrapped paragraph is broken as evenly as its lines go, in as many lines as the plain wrap gives it: its
// last line does not hold one word under a full line. The fixture font's letters (but A and B) and its space
// are 6 wide.
TEST_F(WordWrapTest, ABalancedParagraphKeepsItsLinesAndLeavesNoWordAlone)
{
    const struct {
        const char16_t* text;
        const char16_t* balanced;
    } cases[] = {
        // In 60: "xxx yy zz" (54) and "w" alone.
        {u"xxx yy zz w", u"xxx yy\nzz w"},
        // Each paragraph on its own; a one-line paragraph and the text's own line breaks stay.
        {u"xxx yy zz w\nv", u"xxx yy\nzz w\nv"},
        {u"v\nxxx yy zz w\n", u"v\nxxx yy\nzz w\n"},
        // A colour code takes no room and stays where it was.
        {u"xxx ^ff0000^yy zz w", u"xxx ^ff0000^yy\nzz w"},
        // One line, and a word wider than the width (broken inside itself), stay as they are.
        {u"xxx yy", u"xxx yy"},
        {u"xxxxxxxxxxxx y", u"xxxxxxxxxxxx y"},
    };
    Graphics g;
    g.SetFont(mFont.get());
    g.SetColorCodes(true);
    for (const auto& c : cases) {
        EXPECT_EQ(WordWrap::Balanced(mFont.get(), c.text, 60), c.balanced);
        EXPECT_EQ(g.WriteWordWrapped(TRect<int32_t>(0, 0, 60, 0), c.balanced, -1, -1, false),
                  g.WriteWordWrapped(TRect<int32_t>(0, 0, 60, 0), c.text, -1, -1, false))
            << "the balanced text takes another height";
    }
    EXPECT_EQ(WordWrap::Balanced(nullptr, u"xxx yy zz w", 60), u"xxx yy zz w");
}
