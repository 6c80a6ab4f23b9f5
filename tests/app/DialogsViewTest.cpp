// The record of what the open dialogs show: each text says whether the player sees it, judged where it
// lies against its box, its clips, the screen and the boxes above it.

#include "app/DialogsView.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"
#include "ui/NText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A question box as the game's are (its box clips), a list in a frame, and a box that can stand over it.
const char* const kDialogs = R"(<root><styles/><dialogs>
    <dialog id="Question" modal="1" clip="1"><rect x="152" y="264" w="720" h="240"/>
      <controls>
        <control id="question" type="text"><rect x="40" y="36" w="640" h="84"/></control>
        <control id="ID_YES" type="button"><rect x="48" y="156" w="160" h="40"/></control>
      </controls>
    </dialog>
    <dialog id="Cover"><rect x="0" y="0" w="300" h="768"/></dialog>
  </dialogs></root>)";

class DialogsViewTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        mDialogFile = ui_test::LoadManager(kDialogs);
        widgets_test::WriteBitmapFont("dialogsviewfont");
        mFont = std::make_unique<Sexy::SexyFont>(u"DIALOGS_VIEW", u"dialogsviewfont/font.xml");
        mWidgets = std::make_unique<Sexy::WidgetManager>(&mHost);
        mWidgets->SetArea(Sexy::TRect<int32_t>(0, 0, 1024, 768), Sexy::TRect<int32_t>(0, 0, 1024, 768));
    }
    void TearDown() override
    {
        mWidgets.reset();
        mFont.reset();
        mDialogFile.reset();
        FakeRenderTest::TearDown();
    }

    std::unique_ptr<Sexy::XmlDialogManager> mDialogFile;
    std::unique_ptr<Sexy::SexyFont> mFont;
    std::unique_ptr<Sexy::WidgetManager> mWidgets;
};

class LoadedDialog : public Sexy::NDialog {
public:
    explicit LoadedDialog(const std::string& id) : NDialog(id) { LoadFromXml(); }
    Sexy::NText& Text(const std::string& id) { return dynamic_cast<Sexy::NText&>(*FindControl(id)); }
};

// The record's line of the question's text.
std::string QuestionLine(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        if (line.rfind("dialog Question text question ", 0) == 0) return line;
    return "no line of the question";
}

}  // namespace

// The question's text as the player finds it: seen where the box file puts it, and not seen once moved below
// its box, pushed out of its own clip, carried off the screen with its box, covered by a box above, or drawn
// fully transparent. The box and its button stay seen throughout but where the box itself goes.
TEST_F(DialogsViewTest, EachTextSaysWhetherThePlayerSeesIt)
{
    auto picture = widgets_test::UploadedImage(4, 4);
    const struct {
        const char* what;
        std::function<void(LoadedDialog& question, LoadedDialog& cover)> change;
        const char* seen;
    } cases[] = {
        {"as the box file puts it", [](LoadedDialog&, LoadedDialog&) {}, "seen"},
        {"moved below its box",
         [](LoadedDialog& question, LoadedDialog&) {
             Sexy::NText& text = question.Text("question");
             text.Resize(text.mX, question.mY + 260, text.mWidth, text.mHeight);
         },
         "outside"},
        {"pushed below its own clip",
         [](LoadedDialog& question, LoadedDialog&) {
             Sexy::NText& text = question.Text("question");
             text.mClips = true;
             text.vShift = text.mHeight + 4;
         },
         "clipped"},
        {"carried off the screen with its box",
         [](LoadedDialog& question, LoadedDialog&) { question.Resize(900, 264, question.mWidth, question.mHeight); },
         "off-screen"},
        {"under a box above it",
         [&picture](LoadedDialog&, LoadedDialog& cover) {
             cover.mBackgroundImage = picture.get();
             cover.SetVisible(true);
         },
         "covered"},
        {"under a box above it that has no face of its own",
         [](LoadedDialog&, LoadedDialog& cover) { cover.SetVisible(true); }, "seen"},
        {"over a box above that takes only the foot of its line",
         [&picture](LoadedDialog& question, LoadedDialog& cover) {
             Sexy::NText& text = question.Text("question");
             const Sexy::TRect<int32_t> lines = text.TextRect();
             cover.Resize(0, text.mY + lines.y + lines.height - 2, 300, 100);
             cover.mBackgroundImage = picture.get();
             cover.SetVisible(true);
         },
         "seen"},
        {"drawn fully transparent", [](LoadedDialog& question, LoadedDialog&) { question.Text("question").alpha = 0; },
         "faded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedDialog question("Question");
        LoadedDialog cover("Cover");
        question.Text("question").font = mFont.get();
        question.Text("question").SetText(u"Leave the level?");
        mWidgets->AddWidget(&question);
        mWidgets->AddWidget(&cover);
        cover.SetVisible(false);
        c.change(question, cover);
        const std::vector<std::string> lines = Sexy::DescribeDialogsView(*mWidgets);
        EXPECT_EQ(QuestionLine(lines),
                  std::string("dialog Question text question ") + c.seen + " \"Leave the level?\"");
        mWidgets->RemoveWidget(&cover);
        mWidgets->RemoveWidget(&question);
    }
}
