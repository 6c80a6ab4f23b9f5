// The comics description (its pairs, its motion, refused names, a file without time, a malformed file)
// and the comics control (its 10 ms steps, the switch a fade time before the end, the chain's events).

#include "game/level/ComicsXml.h"
#include "game/level/NComics.h"

#include "ComicsTestFiles.h"

#include "engine/TestFiles.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"
#include "ui/XmlEffect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Sexy;
using comicstest::Install;

namespace {

void InstallFixture(const std::string& fixture, const std::string& path)
{
    Install(path, enginetest::readText(std::string(HARROWIND_FIXTURES_DIR) + "/comics/" + fixture));
}

class ComicsDialog : public NDialog {
public:
    ComicsDialog() : NDialog("ComicsDlg") { LoadFromXml(); }
    NControlPtr CreateCustomControl(const yasper::ptr<XmlControl>& description, Widget*) override
    {
        return CreateLevelControl(description, this);
    }
    void OnCommand(NControl*, const std::string& command, const std::string& parameter) override
    {
        events.push_back(command + ":" + parameter);
    }
    NComics* Comics() { return dynamic_cast<NComics*>(FindControl("comics").get()); }
    std::vector<std::string> events;
};

class ComicsTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        imageA.Create(200, 100);
        imageB.Create(50, 50);
        mHost.AddImage(u"IMG_A", &imageA);
        mHost.AddImage(u"IMG_B", &imageB);
        for (const char* name : {"chain_a", "chain_b", "chain_c", "no_time", "malformed"})
            InstallFixture(std::string(name) + ".xml", std::string("res/xml/comics/") + name + ".xml");
        InstallFixture("comics_anim.xml", "res/animations/comics.xml");
    }
    void TearDown() override
    {
        manager.reset();
        FakeRenderTest::TearDown();
    }
    // `extra` goes into the comics control's element as more attributes.
    std::unique_ptr<ComicsDialog> MakeDialog(const std::string& extra = "")
    {
        manager = ui_test::LoadManager(
            "<root><styles/><dialogs><dialog id=\"ComicsDlg\"><rect x=\"100\" y=\"50\" w=\"600\" h=\"400\"/>"
            "<controls><control id=\"comics\" type=\"comics_control\" clip=\"true\" " +
            extra + "><rect x=\"20\" y=\"10\" w=\"400\" h=\"300\"/></control></controls></dialog></dialogs></root>");
        return std::make_unique<ComicsDialog>();
    }
    static void Steps(NComics* comics, int count)
    {
        for (int i = 0; i < count; ++i) comics->Update();
    }

    SexyImage imageA, imageB;
    std::unique_ptr<XmlDialogManager> manager;
    enginetest::LogCapture log;
};

TEST(ComicsPairs, DecimalIntegersCutAtTheFirstComma)
{
    struct Case {
        const char* text;
        float x, y;
    } cases[] = {{"30,-12", 30, -12}, {"30", 30, 30}, {"", 0, 0},      {"7.9,2", 7, 2},
                 {" -4, +6", -4, 6},  {"x,5", 0, 5},  {"1,2,3", 1, 2}, {"99999999999,1", 2147483647.0f, 1}};
    for (const Case& c : cases) EXPECT_EQ(ComicsXml::ParsePair(c.text), TPoint<float>(c.x, c.y)) << c.text;
}

TEST(ComicsNames, OnlyPlainNamesAreAccepted)
{
    for (const char* name : {"intro1", "outro_1", "a.b"}) EXPECT_TRUE(ComicsXml::IsPlainName(name)) << name;
    for (const char* name : {"", "../secret", "a/b", "a\\b", "..", "x..y"})
        EXPECT_FALSE(ComicsXml::IsPlainName(name)) << name;
}

TEST_F(ComicsTest, PanelsMoveAndZoomLinearly)
{
    Install("res/xml/comics/motion.xml",
            "<comics time_ms=\"1000\" next=\"after\" text=\"T\" latency_ms=\"7\">"
            "<layer image=\"IMG_A\" image_shift=\"0,0\" moved_shift=\"100,0\" zoom_start=\"100\" zoom_end=\"100\"/>"
            "<layer image_shift=\"1,1\"/>"
            "<layer image=\"IMG_UNKNOWN\"/>"
            "<layer image=\"IMG_B\" zoom_start=\"100\" zoom_end=\"200\" zoom_center_shift=\"40,0\"/>"
            "</comics>");
    ComicsXml comics;
    ASSERT_TRUE(comics.Load("motion"));
    EXPECT_EQ(comics.text, "T");
    EXPECT_EQ(comics.next, "after");
    EXPECT_EQ(comics.latency, 7);
    EXPECT_EQ(comics.time, 1000);
    ASSERT_EQ(comics.panels.size(), 2u);  // no image, or an image not loaded: no panel
    EXPECT_EQ(comics.panels[1].image, &imageB);
    EXPECT_TRUE(log.contains("IMG_UNKNOWN"));

    comics.Advance(500);
    EXPECT_EQ(comics.panels[0].drawOffset, TPoint<float>(50.0f, 0.0f));
    EXPECT_FLOAT_EQ(comics.panels[0].currentZoom * 0.01f, 1.0f);
    comics.Advance(500);
    EXPECT_FLOAT_EQ(comics.panels[1].currentZoom, 200.0f);
    EXPECT_EQ(comics.panels[1].drawOffset, TPoint<float>(-40.0f, 0.0f));
}

// The sample comics: intro1's empty layer makes no panel and its pair "7.9,2" reads as (7, 2); the chain
// intro1 -> intro2 ends there.
TEST_F(ComicsTest, SampleComicsReadAsDesigned)
{
    std::vector<std::unique_ptr<SexyImage>> pictures;
    for (const char16_t* id : {u"IMG_CMX_SKY", u"IMG_CMX_HILLS", u"IMG_CMX_FIGURE", u"IMG_CMX_VILLAGE",
                               u"IMG_CMX_LANTERN", u"IMG_CMX_CAVE", u"IMG_CMX_FRAME"}) {
        pictures.push_back(std::make_unique<SexyImage>());
        pictures.back()->Create(8, 8);
        mHost.AddImage(id, pictures.back().get());
    }
    // The intro before 1_1, the story before 1_2's first start and the episode's ending: each page names
    // the next of its story, and the last names none.
    const struct {
        const char* name;
        const char* next;
    } pages[] = {{"intro1", "intro2"}, {"intro2", ""},       {"hollow1", "hollow2"}, {"hollow2", ""},
                 {"outro1", "outro2"}, {"outro2", "outro3"}, {"outro3", ""}};
    for (const auto& page : pages)
        Install(std::string("res/xml/comics/sample_") + page.name + ".xml",
                enginetest::readText(std::string(HARROWIND_SOURCE_DIR) + "/data/res/xml/comics/" + page.name + ".xml"));
    for (const auto& page : pages) {
        ComicsXml comics;
        ASSERT_TRUE(comics.Load(std::string("sample_") + page.name)) << page.name;
        EXPECT_EQ(comics.next, page.next) << page.name;
        EXPECT_GT(comics.time, 0) << page.name;
    }
    ComicsXml intro1, intro2;
    ASSERT_TRUE(intro1.Load("sample_intro1"));
    ASSERT_TRUE(intro2.Load("sample_intro2"));
    EXPECT_EQ(intro1.time, 3000);
    ASSERT_EQ(intro1.panels.size(), 4u) << "the sky, the hills, the figure and the frame over them";
    EXPECT_EQ(intro1.panels[2].endOffset, TPoint<float>(7.0f, 2.0f));
    EXPECT_EQ(intro2.time, 2500);
    EXPECT_EQ(log.text().find("not loaded"), std::string::npos);
}

TEST_F(ComicsTest, NoTimeShowsTheEndAtOnceAndZoomStartZeroMakesNoCorrection)
{
    ComicsXml comics;
    ASSERT_TRUE(comics.Load("no_time"));
    EXPECT_EQ(comics.time, 0);
    ASSERT_EQ(comics.panels.size(), 2u);
    EXPECT_EQ(comics.panels[0].drawOffset, TPoint<float>(60.0f, 50.0f));  // 100 - 1 x 40
    EXPECT_EQ(comics.panels[1].drawOffset, TPoint<float>(3.0f, 4.0f));
    comics.Advance(10);
    EXPECT_EQ(comics.panels[0].drawOffset, TPoint<float>(60.0f, 50.0f));
    EXPECT_FLOAT_EQ(comics.panels[1].currentZoom, 50.0f);
}

TEST_F(ComicsTest, MalformedMissingAndRefusedFilesKeepTheDescription)
{
    ComicsXml comics;
    ASSERT_TRUE(comics.Load("chain_c"));
    for (const char* name : {"malformed", "missing", "../chain_a", "comics/chain_a"}) {
        EXPECT_FALSE(comics.Load(name)) << name;
        EXPECT_EQ(comics.text, "TEXT_C") << name;
        EXPECT_EQ(comics.panels.size(), 1u) << name;
    }
    EXPECT_TRUE(log.contains("comics name '../chain_a' refused"));
}

TEST_F(ComicsTest, ControlIsBuiltFromItsDescription)
{
    auto dialog = MakeDialog();
    NComics* comics = dialog->Comics();
    ASSERT_NE(comics, nullptr);
    EXPECT_EQ(comics->mName, "comics");
    EXPECT_TRUE(comics->mClips);
    EXPECT_EQ(TRect<int32_t>(comics->mX, comics->mY, comics->mWidth, comics->mHeight),
              TRect<int32_t>(120, 60, 400, 300));
    EXPECT_EQ(comics->GetFadeTime(), 500);
    EXPECT_FALSE(comics->IsInert());
    EXPECT_FALSE(comics->IsActive());
}

TEST_F(ComicsTest, SwitchBeginsAFadeTimeBeforeTheEndWhilePicturesMoveOn)
{
    Install("res/xml/comics/long.xml",
            "<comics time_ms=\"3000\" next=\"chain_c\"><layer image=\"IMG_A\" moved_shift=\"300,0\" "
            "zoom_start=\"100\" zoom_end=\"100\"/></comics>");
    auto dialog = MakeDialog();
    NComics* comics = dialog->Comics();
    comics->SetComics("long");
    Steps(comics, 249);
    EXPECT_FALSE(comics->IsSwitching());
    Steps(comics, 1);
    EXPECT_EQ(comics->GetElapsed(), 2500);
    EXPECT_TRUE(comics->IsSwitching());
    EXPECT_FLOAT_EQ(comics->GetComics().panels[0].drawOffset.x, 250.0f);
    EXPECT_TRUE(dialog->events.empty());
    // The fade-out completes after 500 ms and the next comics is loaded.
    Steps(comics, 50);
    EXPECT_EQ(dialog->events,
              (std::vector<std::string>{"comics_event:comics_switched", "comics_event:no_next_comics"}));
    EXPECT_EQ(comics->GetComics().text, "TEXT_C");
    // The switch happens in the animation's part of the step, whose comics part is then the new one's first.
    EXPECT_EQ(comics->GetElapsed(), 10);
    EXPECT_FALSE(comics->IsSwitching());
}

TEST_F(ComicsTest, TheLastPartialStepEndsExactlyAtTheTime)
{
    Install("res/xml/comics/odd.xml", "<comics time_ms=\"1005\"><layer image=\"IMG_A\" moved_shift=\"1005,0\" "
                                      "zoom_start=\"100\" zoom_end=\"100\"/></comics>");
    auto dialog = MakeDialog();
    NComics* comics = dialog->Comics();
    comics->SetComics("odd");
    Steps(comics, 100);
    EXPECT_FLOAT_EQ(comics->GetComics().panels[0].elapsed, 1000.0f);
    EXPECT_FALSE(comics->IsFinished());
    Steps(comics, 1);
    EXPECT_FLOAT_EQ(comics->GetComics().panels[0].elapsed, 1005.0f);
    EXPECT_TRUE(comics->IsFinished());
    Steps(comics, 20);
    EXPECT_FLOAT_EQ(comics->GetComics().panels[0].elapsed, 1005.0f);
    EXPECT_FLOAT_EQ(comics->GetComics().panels[0].drawOffset.x, 1005.0f);
    // The last comics reports its end once, a fade time before it.
    EXPECT_EQ(dialog->events, (std::vector<std::string>{"comics_event:comics_complete"}));
}

TEST_F(ComicsTest, ChainSendsItsEvents)
{
    auto dialog = MakeDialog();
    NComics* comics = dialog->Comics();
    comics->SetComics("chain_a");
    EXPECT_TRUE(comics->HasNext());
    EXPECT_EQ(comics->GetTextID(), "TEXT_A");
    EXPECT_EQ(comics->GetTime(), 3000);
    // Runs until the dialog holds `count` events; the number of steps it took.
    auto runUntil = [&](size_t count) {
        int steps = 0;
        while (dialog->events.size() < count && steps < 1000) {
            comics->Update();
            ++steps;
        }
        return steps;
    };
    EXPECT_EQ(runUntil(1), 300);  // 2500 ms, then the 500 ms fade
    EXPECT_EQ(dialog->events, (std::vector<std::string>{"comics_event:comics_switched"}));
    EXPECT_EQ(comics->GetTextID(), "TEXT_B");
    // The switch comes in the animation's part of a step, whose comics part is the new comics' first.
    EXPECT_EQ(runUntil(3), 299);
    EXPECT_EQ(dialog->events, (std::vector<std::string>{"comics_event:comics_switched", "comics_event:comics_switched",
                                                        "comics_event:no_next_comics"}));
    EXPECT_FALSE(comics->HasNext());
    EXPECT_EQ(runUntil(4), 249);
    EXPECT_EQ(dialog->events.back(), "comics_event:comics_complete");
    Steps(comics, 100);
    EXPECT_EQ(dialog->events.size(), 4u);
    EXPECT_TRUE(comics->IsComplete());
    EXPECT_TRUE(comics->IsFinished());
    EXPECT_TRUE(comics->IsActive());  // stays on its last picture
}

// A control that waits for its player turns no page by itself: each holds its last picture, long after its
// time, until SwitchToNext, and the chain's end comes only from the player.
TEST_F(ComicsTest, AWaitingControlTurnsPagesOnlyWhenTold)
{
    auto dialog = MakeDialog("wait_for_player=\"1\"");
    NComics* comics = dialog->Comics();
    ASSERT_TRUE(comics->WaitsForPlayer());
    comics->SetComics("chain_a");
    Steps(comics, 3000);  // ten times the page's time
    EXPECT_TRUE(dialog->events.empty());
    EXPECT_FALSE(comics->IsSwitching());
    EXPECT_TRUE(comics->IsFinished());
    EXPECT_EQ(comics->GetTextID(), "TEXT_A");
    comics->SwitchToNext();
    Steps(comics, 50);  // the fade-out
    EXPECT_EQ(dialog->events, (std::vector<std::string>{"comics_event:comics_switched"}));
    EXPECT_EQ(comics->GetTextID(), "TEXT_B");
    comics->SwitchToNext();
    Steps(comics, 3000);
    EXPECT_EQ(comics->GetTextID(), "TEXT_C");
    EXPECT_EQ(dialog->events.size(), 3u);  // switched, switched, no next
    EXPECT_FALSE(comics->IsComplete());
    comics->SwitchToNext();
    EXPECT_EQ(dialog->events.back(), "comics_event:comics_complete");
}

TEST_F(ComicsTest, RefusedAndEmptyNamesShowNothing)
{
    auto dialog = MakeDialog();
    NComics* comics = dialog->Comics();
    for (const char* name : {"", "../chain_a", "sub/chain_a"}) {
        comics->SetComics("chain_a");
        EXPECT_TRUE(comics->IsActive());
        comics->SetComics(name);
        EXPECT_FALSE(comics->IsActive()) << name;
        EXPECT_TRUE(comics->IsComplete()) << name;
        Steps(comics, 10);
        EXPECT_EQ(comics->GetElapsed(), 0) << name;
    }
    EXPECT_TRUE(log.contains("comics name 'sub/chain_a' refused"));

    // A `next` that is not a plain name stops the control at the switch.
    Install("res/xml/comics/bad_next.xml", "<comics time_ms=\"600\" next=\"../chain_b\"/>");
    comics->SetComics("bad_next");
    Steps(comics, 100);
    EXPECT_FALSE(comics->IsActive());
    EXPECT_TRUE(dialog->events.empty());
}

// A story is not told with a page missing: its first page or a later one that cannot be read ends the
// story at the next step, and the log names the file.
TEST_F(ComicsTest, AStoryWithAPageThatCannotBeReadIsSkipped)
{
    Install("res/xml/comics/next_missing.xml", "<comics time_ms=\"600\" next=\"missing\"/>");
    const struct {
        const char* first;
        const char* unread;
        int steps;
    } cases[] = {{"malformed", "malformed", 1}, {"missing", "missing", 1}, {"next_missing", "missing", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        auto dialog = MakeDialog();
        NComics* comics = dialog->Comics();
        comics->SetComics(c.first);
        if (std::string(c.first) == "next_missing") {
            EXPECT_TRUE(comics->IsActive());
            comics->SwitchToNext();
        }
        Steps(comics, c.steps);
        EXPECT_FALSE(comics->IsActive());
        EXPECT_EQ(dialog->events, (std::vector<std::string>{"comics_event:comics_complete"}));
        EXPECT_TRUE(log.contains(std::string("comics: the story file 'res/xml/comics/") + c.unread +
                                 ".xml' could not be read; the story is skipped"));
        Steps(comics, 10);
        EXPECT_EQ(dialog->events.size(), 1u) << "the end is reported once";
    }
}

// Without the animation "comics" the control stays inert: nothing runs and nothing ends the program.
TEST_F(ComicsTest, MissingAnimationLeavesTheControlInert)
{
    // A folder of this process's own, without the animation (the other tests run beside it).
    const std::string folder = "inert_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    std::unique_ptr<ComicsDialog> dialog;
    {
        struct Back {
            ~Back() { EXPECT_EQ(chdir(".."), 0); }
        } back;
        InstallFixture("chain_c.xml", "res/xml/comics/chain_c.xml");
        dialog = MakeDialog();
    }
    NComics* comics = dialog->Comics();
    ASSERT_NE(comics, nullptr);
    EXPECT_TRUE(comics->IsInert());
    EXPECT_TRUE(log.contains("the animation 'comics' is not usable"));
    comics->SetComics("chain_c");
    Steps(comics, 400);
    EXPECT_EQ(comics->GetElapsed(), 0);
    EXPECT_TRUE(dialog->events.empty());
}

}  // namespace
