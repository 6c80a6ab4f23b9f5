// The debug check of texts that leave their boxes: a text line of a widget, and of a list row, drawn past
// any edge of its box, of the box of a widget around it or of the screen, or hidden entirely by the clip,
// is logged once with its owner's path; lines inside all of those and lines drawn with no box set are not;
// a watcher that refuses a line keeps it from being drawn.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "WidgetsTestSupport.h"
#include "engine/TestFiles.h"
#include "engine/text/KTextFace.h"
#include "fakes/render/FakeBatch.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/TextBoxCheck.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetMotion.h"

using namespace Sexy;
using namespace widgets_test;

namespace {

// Draws one text at a place of its own coordinates.
class TextWidget : public Widget {
public:
    TextWidget(const std::string& name, SexyFont* font) : mFont(font) { mName = name; }
    void Draw(Graphics* g) override
    {
        g->SetFont(mFont);
        if (clipped) g->ClipRect(clip);
        g->DrawString(text, textX, textY);
    }
    std::u16string text = u"ABC";  // 8 + 10 + 6 pixels wide, 10 high in the fixture font
    int32_t textX = 0;
    int32_t textY = 0;
    // A clip of its own, in its own coordinates, before it draws.
    bool clipped = false;
    TRect<int32_t> clip;

private:
    SexyFont* mFont;
};

class TextBoxCheckTest : public FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        WriteBitmapFont("boxfont");
        font = std::make_unique<SexyFont>(u"BOX", u"boxfont/font.xml");
        ASSERT_NE(font->GetTextFace(), nullptr);
        manager.SetArea(TRect<int32_t>(0, 0, 200, 200), TRect<int32_t>(0, 0, 200, 200));
        panel = std::make_unique<TextWidget>("Panel", font.get());
        panel->Resize(20, 30, 100, 60);
        panel->text.clear();
        label = std::make_unique<TextWidget>("Label", font.get());
        label->Resize(10, 10, 40, 20);
        manager.AddWidget(panel.get());
        panel->AddWidget(label.get());
        previous = Graphics::SetTextWatcher(&check);
    }
    void TearDown() override
    {
        Graphics::SetTextWatcher(previous);
        manager.RemoveAllWidgets(false, true);
        label.reset();
        panel.reset();
        font.reset();
        FakeRenderTest::TearDown();
    }
    void Draw()
    {
        manager.MarkAllDirty();
        Graphics g;
        manager.DrawScreen(&g);
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
        return count;
    }

    WidgetHostStub stub;
    WidgetManager manager{&stub};
    std::unique_ptr<SexyFont> font;
    std::unique_ptr<TextWidget> panel;
    std::unique_ptr<TextWidget> label;
    TextBoxCheck check;
    ITextWatcher* previous = nullptr;
};

}  // namespace

TEST_F(TextBoxCheckTest, AWidgetsTextPastAnyEdgeOfItsBoxIsReportedOnceWithItsPath)
{
    // The label's box is 40 x 20 at (30, 40) on the screen; "ABC" is 24 x 10.
    struct Case {
        const char* what;
        int32_t x, y;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"top left corner", 0, 0, false},       {"bottom right corner", 16, 10, false},
        {"one pixel left", -1, 0, true},        {"one pixel above", 0, -1, true},
        {"one pixel right", 17, 0, true},       {"one pixel below", 0, 11, true},
        {"over the panel's edge", 90, 0, true},
    };
    for (const Case& c : cases) {
        enginetest::LogCapture log;
        TextBoxCheck fresh;
        Graphics::SetTextWatcher(&fresh);
        label->textX = c.x;
        label->textY = c.y;
        Draw();
        Draw();
        const std::string text = log.text();
        EXPECT_EQ(Count(text, "Sexy::TextBoxCheck : WARNING : text outside its box"), c.reported ? 1u : 0u)
            << c.what << "\n"
            << text;
        if (!c.reported) continue;
        const std::string at = "drawn at (" + std::to_string(30 + c.x) + ", " + std::to_string(40 + c.y) + ") 24 x 10";
        EXPECT_NE(text.find("\"ABC\" of Panel/Label " + at + ", its box (30, 40) 40 x 20"), std::string::npos)
            << c.what << "\n"
            << text;
    }
}

TEST_F(TextBoxCheckTest, ALineInItsBoxIsReportedWhereAWidgetAroundItTheScreenOrTheClipHidesIt)
{
    // The panel is 100 x 60 at (20, 30) on a 1024 x 768 screen, the label 40 x 20 at (10, 10) in it; "ABC"
    // (24 x 10) stands at the label's top left corner, inside the label's box in every case.
    struct Case {
        const char* what;
        TPoint<int32_t> panel, label;
        bool clipped;
        TRect<int32_t> clip;
        const char* reported;  // the end of the log line; null: not reported
        bool away = false;     // the panel away from its place by design (sliding in, or out of sight)
    };
    const std::vector<Case> cases = {
        {"inside everything", {20, 30}, {10, 10}, false, {}, nullptr},
        {"the label wholly right of the panel", {20, 30}, {110, 10}, false, {}, ", of which nothing shows"},
        {"the label half out of the panel", {20, 30}, {90, 10}, false, {}, ", of which (110, 40) 10 x 20 shows"},
        {"the panel half off the screen", {995, 30}, {10, 10}, false, {}, ", of which (1005, 40) 19 x 20 shows"},
        {"a clip beside the text", {20, 30}, {10, 10}, true, {30, 0, 10, 20}, ", clipped away"},
        {"an empty clip", {20, 30}, {10, 10}, true, {0, 0, 0, 0}, ", clipped away"},
        {"a clip over part of the text", {20, 30}, {10, 10}, true, {0, 0, 10, 20}, nullptr},
        {"the sliding panel half off the screen", {995, 30}, {10, 10}, false, {}, nullptr, true},
        {"the hidden panel off the screen", {-200, 30}, {10, 10}, false, {}, nullptr, true},
    };
    for (const Case& c : cases) {
        enginetest::LogCapture log;
        TextBoxCheck fresh;
        Graphics::SetTextWatcher(&fresh);
        panel->Move(c.panel.x, c.panel.y);
        label->Move(c.label.x, c.label.y);
        label->clipped = c.clipped;
        label->clip = c.clip;
        WidgetMotion::SetAway(panel.get(), c.away);
        Draw();
        WidgetMotion::SetAway(panel.get(), false);
        const std::string text = log.text();
        EXPECT_EQ(Count(text, "WARNING : text outside its box"), c.reported ? 1u : 0u) << c.what << "\n" << text;
        if (!c.reported) continue;
        const std::string box = "its box (" + std::to_string(c.panel.x + c.label.x) + ", " +
                                std::to_string(c.panel.y + c.label.y) + ") 40 x 20";
        EXPECT_NE(text.find("\"ABC\" of Panel/Label drawn at "), std::string::npos) << c.what << "\n" << text;
        EXPECT_NE(text.find(box + c.reported + "\n"), std::string::npos) << c.what << "\n" << text;
    }
}

TEST_F(TextBoxCheckTest, EachOwnerAndTextIsReportedOnceAndUnboxedLinesNever)
{
    enginetest::LogCapture log;
    label->textX = 30;
    Draw();
    label->text = u"AB";  // another text of the same owner
    Draw();
    panel->text = u"AB";  // the same text in the panel's box, inside it
    panel->textX = 40;
    panel->textY = 10;
    Draw();
    panel->textX = 90;  // and now out of it
    Draw();
    Draw();
    const std::string text = log.text();
    EXPECT_EQ(Count(text, "WARNING : text outside its box"), 3u) << text;
    EXPECT_EQ(Count(text, "\"ABC\" of Panel/Label "), 1u) << text;
    EXPECT_EQ(Count(text, "\"AB\" of Panel/Label "), 1u) << text;
    EXPECT_EQ(Count(text, "\"AB\" of Panel drawn at (110, 40)"), 1u) << text;

    // Drawn by a context nothing set a box in: not reported.
    enginetest::LogCapture later;
    TextBoxCheck fresh;
    Graphics::SetTextWatcher(&fresh);
    panel->text.clear();
    label->text.clear();
    Draw();
    Graphics free;
    free.SetFont(font.get());
    free.DrawString(u"A", -5, -5);
    EXPECT_EQ(fresh.ReportedCount(), 0u) << later.text();
}

TEST_F(TextBoxCheckTest, AListRowKeepsInsideItsRowAndTheRowInsideTheList)
{
    ListWidget list("players", font.get(), nullptr);
    list.Resize(0, 0, 60, 40);
    list.mJustification = 1;  // centred rows
    for (const char16_t* text : {u"AB", u"ABABABABAB"}) {
        ListWidget::Row row(new ListItem("id"));
        row->mText = text;
        row->mFont = font.get();
        list.AddLine(row, false);
    }
    panel->AddWidget(&list);
    enginetest::LogCapture log;
    Draw();
    panel->RemoveWidget(&list);
    const std::string text = log.text();
    // The wide row (90 pixels) stands 15 pixels out on either side of the 60-pixel list; the narrow one fits.
    EXPECT_EQ(Count(text, "WARNING : text outside its box"), 1u) << text;
    EXPECT_NE(text.find("\"ABABABABAB\" of Panel/players row drawn at (5,"), std::string::npos) << text;
    EXPECT_NE(text.find("its box (20, "), std::string::npos) << text;
}

TEST_F(TextBoxCheckTest, AWatcherSeesEveryLineWithItsColourAndCanKeepItFromBeingDrawn)
{
    class Refuser : public ITextWatcher {
    public:
        bool TextDrawn(const DrawnText& line) override
        {
            lines.push_back(std::string(line.text->begin(), line.text->end()) + " " + std::to_string(line.rect.x) +
                            "," + std::to_string(line.rect.y) + " " + std::to_string(line.color.mRed));
            return false;
        }
        std::vector<std::string> lines;
    } refuser;
    Graphics g;
    g.SetFont(font.get());
    g.SetColor(Color(200, 0, 0));
    g.SetColorCodes(true);
    g.Translate(5, 7);
    Graphics::SetTextWatcher(nullptr);
    g.DrawString(u"A", 0, 0);  // makes the faces' shared batch
    auto* batch = static_cast<fakes::FakeBatch*>(KTextFace::sharedBatch());
    ASSERT_NE(batch, nullptr);
    const size_t before = batch->log.calls.size();

    Graphics::SetTextWatcher(&refuser);
    g.DrawString(u"AB", 1, 2);
    g.WriteString(u"^00FF00^B", 0, 20, -1, -1, true, 0, -1, -1);
    EXPECT_EQ(refuser.lines, (std::vector<std::string>{"AB 6,9 200", "B 5,27 0"}));
    EXPECT_EQ(batch->log.calls.size(), before);  // no glyph reached the batch
    Graphics::SetTextWatcher(nullptr);
    g.DrawString(u"AB", 1, 2);
    EXPECT_GT(batch->log.calls.size(), before);
}
