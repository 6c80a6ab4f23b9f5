// The application's developer diagnostics over the recording render fakes: the debug keys, screenshot
// numbering, picture dumps, the overlay's lines and renderer names, the frame-rate panel and the
// clipboard reader.

#include "engine/KRenderFactory.h"
#include "engine/TestFiles.h"
#include "engine/text/KTextFace.h"
#include "fakes/render/FakeRenderBackends.h"
#include "framework/PerfCounters.h"
#include "framework/RateCounter.h"
#include "framework/SexyAppBase.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Utf8Text.h"
#include "script/bridge/NativeCallCounts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sys/stat.h>

using namespace Sexy;

namespace {

// Key codes as DebugKeyDown() takes them. Function key n is 9 + n, so F8 is 17; D serves as a key
// that the debug handler leaves alone.
constexpr int32_t kF1 = 10, kF2 = 11, kF3 = 12, kF8 = 17, kF9 = 18, kF11 = 20, kD = 28;

// Opens the base class's protected state to the tests and turns its message boxes and F9 handler
// into values that can be checked.
class DiagnosticsApp : public SexyAppBase {
public:
    explicit DiagnosticsApp(KWindow* window) { mWindow = window; }
    // This body runs before the base destructor, which therefore finds no window; the fixture
    // deletes the window itself in TearDown().
    ~DiagnosticsApp() override { mWindow = nullptr; }  // the test's window
    // Keeps caption and text in one string, split by a bar, so that no dialog opens and one
    // comparison covers both.
    void ShowMessageBox(const std::u16string& text, const std::u16string& caption) override
    {
        boxes.push_back(caption + u"|" + text);
    }
    void DebugF9() override { ++f9Calls; }
    void SetLevelLoading(bool on) { mLevelLoaderRunning = on; }
    // Changes only the two fields that the overlay's text is made from; no back end is switched.
    void SetRenderer(int32_t type, bool windowed)
    {
        mRendererType = type;
        mWindowed = windowed;
    }
    // The debug font and its drawing context from a fixture font (the application owns both).
    Graphics* UseDebugFont(SexyFont* font)
    {
        mDebugFont = font;
        mDebugGraphics = new Graphics();
        mDebugGraphics->SetFont(font);
        return mDebugGraphics;
    }
    // Sets the flag directly, so the panel can be tested without debug mode or the F3 key.
    void ShowPerformanceInfo(bool on) { mDiagnosticsFlag = on; }
    std::vector<std::u16string> boxes;
    int f9Calls = 0;
};

// Gives a counter exactly this rate: twice as many ticks in an interval of two seconds.
void SetRate(RateCounter& counter, int32_t rate)
{
    // A fresh counter under the same name drops the ticks and the rate of an earlier case.
    counter = RateCounter(counter.GetName());
    uint32_t now = 1000;
    // Captures now by reference, so the change to 3000 below reaches the clock. For rate 60 the
    // loop ticks 120 times at 1000, and the last tick finds two seconds gone: 120 / 2 = 60. Rate 0
    // skips the loop.
    const RateCounter::Clock clock = [&now] { return now; };
    counter.Tick(clock);
    for (int32_t i = 0; i < 2 * rate; ++i) counter.Tick(clock);
    now = 3000;
    counter.Tick(clock);
}

// Gives each test a new application over a fake window and a screenshot folder that does not exist
// yet. The application borrows the window, and the back ends keep only pointers to what they made.
class DiagnosticsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come before createWindow(), which gets its window from the installed back ends.
        setRenderBackends(&mBackends);
        mWindow = createWindow(K_RENDERER_GL, 0);
        // Written straight into the fake instead of through createGameWindow(), which would add a
        // log entry. Screenshots and the overlay are expected to report this size.
        mBackends.windows.back()->width = 1024;
        mBackends.windows.back()->height = 768;
        mApp = std::make_unique<DiagnosticsApp>(mWindow);
        // Both back ends' processes run at once: each keeps its screenshots in a folder of its own.
        SetCompanyFolderName(StringToWString("screenshots-" + std::to_string(getpid())));
        mFolder = WStringToString(GetUserDataFolder()) + "_screenshots";
        // Process numbers are reused, and files left by an earlier run would shift the screenshot
        // numbering.
        std::system(("rm -rf '" + mFolder + "'").c_str());
    }
    void TearDown() override
    {
        // The performance counters outlive the application, so a test that stops early between two
        // F2 presses would leave them running for the next one.
        if (PerfIsRunning()) PerfStop();
        // The application goes first because it still points to the window that is deleted next.
        mApp.reset();
        delete mWindow;
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
        std::system(("rm -rf '" + mFolder + "'").c_str());
    }
    void Touch(const std::string& name)
    {
        // Fails harmlessly when the folder is already there.
        mkdir(mFolder.c_str(), 0700);
        enginetest::writeText(mFolder + "/" + name, "x");
    }
    // The same object as mWindow, seen as the fake. It is the window made last, so a test that
    // makes a second one gets that instead.
    fakes::FakeWindow* Window() { return mBackends.windows.back(); }

    fakes::FakeRenderBackends mBackends;
    KWindow* mWindow = nullptr;
    std::unique_ptr<DiagnosticsApp> mApp;
    std::string mFolder;
};

}  // namespace

TEST_F(DiagnosticsTest, DebugKeysActOnlyInDebugMode)
{
    // Outside debug mode a key is reported as not consumed, and the checks below show that it also
    // had no effect.
    for (int32_t key : {kF1, kF2, kF3, kF8, kF9, kF11}) EXPECT_FALSE(mApp->DebugKeyDown(key)) << key;
    EXPECT_EQ(mApp->GetDebugInfoMode(), 0);
    EXPECT_FALSE(PerfIsRunning());
    EXPECT_EQ(Window()->log.count("saveBackBuffer"), 0);

    mApp->SetDebugMode(true);
    struct Step {
        int32_t key;
        bool consumed;
        int32_t overlay;
        bool panel;
    };
    // Each step builds on the state left by the one before, so their order matters. F1 takes the
    // overlay through 1, 2 and back to 0, and F3 switches the panel on and off. F9 and F11 do
    // their work but still report the key as not consumed.
    const Step steps[] = {{kF1, true, 1, false},  {kF1, true, 2, false},  {kF1, true, 0, false},
                          {kF3, true, 0, true},   {kF3, true, 0, false},  {kD, false, 0, false},
                          {kF9, false, 0, false}, {kF11, false, 0, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(mApp->DebugKeyDown(step.key), step.consumed);
        EXPECT_EQ(mApp->GetDebugInfoMode(), step.overlay);
        EXPECT_EQ(mApp->IsPerformanceInfoShown(), step.panel);
    }
    // F9 was pressed twice, but the press before debug mode does not count.
    EXPECT_EQ(mApp->f9Calls, 1);
    EXPECT_EQ(Window()->log.last("saveBackBuffer"), "saveBackBuffer(\"" + mFolder + "/image0.png\",3,1024,768)");

    // F2 starts the counters, then stops them and shows the report.
    EXPECT_TRUE(mApp->DebugKeyDown(kF2));
    EXPECT_TRUE(PerfIsRunning());
    EXPECT_TRUE(mApp->DebugKeyDown(kF2));
    EXPECT_FALSE(PerfIsRunning());
    ASSERT_EQ(mApp->boxes.size(), 1u);
    // rfind with position 0 tests for a prefix; the measured times that follow differ from run to
    // run.
    EXPECT_EQ(mApp->boxes[0].rfind(u"Perf Results|Total Time: ", 0), 0u);
}

// The key is consumed in both cases, so only the log tells a refusal from a reload.
TEST_F(DiagnosticsTest, F8IsRefusedWhileALevelLoads)
{
    mApp->SetDebugMode(true);
    const char* refusal = "Sexy::SexyAppBase::DebugKeyDown : F8: the globals cannot be reloaded while loading.";
    {
        enginetest::LogCapture log;
        mApp->SetLevelLoading(true);
        EXPECT_TRUE(mApp->DebugKeyDown(kF8));
        EXPECT_TRUE(log.contains(refusal));
    }
    {
        // A second capture, so the refusal logged by the first press cannot be found here.
        enginetest::LogCapture log;
        mApp->SetLevelLoading(false);
        EXPECT_TRUE(mApp->DebugKeyDown(kF8));
        EXPECT_FALSE(log.contains(refusal));
    }
}

TEST_F(DiagnosticsTest, ScreenshotsAreNumberedOnePastTheHighest)
{
    EXPECT_EQ(WStringToString(mApp->NextScreenshotPath()), mFolder + "/image0.png");  // no folder yet
    // The fake window logs the save but writes no file. The folder is therefore still empty when
    // the table below starts.
    mApp->TakeScreenshot();
    struct stat info {};
    EXPECT_EQ(stat(mFolder.c_str(), &info), 0);  // made by the screenshot

    struct Case {
        const char* file;
        int next;
    };
    // The files pile up from case to case, and the number is one past the highest so far. Gaps are
    // not filled (0 and 3 give 4), and the extension does not matter (image7.jpg gives 8). The
    // largest 32-bit number is passed over because nothing can follow it, as are numbers too
    // large, negative or not numeric.
    const Case cases[] = {
        {"image0.png", 1},          {"image3.png", 4},           {"notes.txt", 4},  {"image7.jpg", 8},
        {"image2147483647.png", 8}, {"image99999999999.png", 8}, {"imagex.png", 8}, {"image-5.png", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Touch(c.file);
        EXPECT_EQ(WStringToString(mApp->NextScreenshotPath()), mFolder + "/image" + std::to_string(c.next) + ".png");
    }
    // After the largest number there is none: the file that holds it is never overwritten.
    Touch("image2147483646.png");
    {
        enginetest::LogCapture log;
        // The new file counts as the highest, and the one number after it is taken by the file
        // from the table, so the answer is empty.
        EXPECT_EQ(mApp->NextScreenshotPath(), u"");
        // Taken just before the attempt, since the earlier screenshot is already in the log.
        const auto saves = Window()->log.count("saveBackBuffer");
        mApp->TakeScreenshot();
        EXPECT_EQ(Window()->log.count("saveBackBuffer"), saves);
        EXPECT_TRUE(log.contains("Sexy::SexyAppBase::TakeScreenshot : ERROR : no free screenshot number"))
            << log.text();
    }
    // With this file gone its number is free again, and 2147483646 + 1 is offered.
    std::remove((mFolder + "/image2147483647.png").c_str());
    EXPECT_EQ(WStringToString(mApp->NextScreenshotPath()), mFolder + "/image2147483647.png");
    std::remove((mFolder + "/image2147483646.png").c_str());
    mkdir((mFolder + "/image50.png").c_str(), 0700);  // a folder does not count
    // Back to image7.jpg as the highest file; counting the folder would have given 51.
    EXPECT_EQ(WStringToString(mApp->NextScreenshotPath()), mFolder + "/image8.png");
}

TEST_F(DiagnosticsTest, DebugModeCountsScriptCallsAndTheReportGoesToTheDataFolder)
{
    mApp->SetDebugMode(true);
    // Counting is switched for the whole process, so the test also turns it off again.
    EXPECT_TRUE(NativeCallCounts::IsCounting());
    mApp->SetDebugMode(false);
    EXPECT_FALSE(NativeCallCounts::IsCounting());

    const std::string path = WStringToString(GetUserDataFolder()) + "script_calls.txt";
    // A report left by an earlier run must not pass for the one written below.
    std::remove(path.c_str());
    {
        enginetest::LogCapture log;
        mApp->WriteScriptCallReport();
        EXPECT_TRUE(log.contains("Script call report: " + path)) << log.text();
    }
    // Counting is off by now, so the text made here can be compared with the one written a moment
    // ago.
    EXPECT_EQ(enginetest::readText(path), NativeCallCounts::ReportText());
    std::remove(path.c_str());
    // A report that cannot be written is logged, and the program goes on.
    mkdir(path.c_str(), 0700);
    {
        // The folder made under the report's name keeps the file from being opened for writing,
        // whatever rights the user has.
        enginetest::LogCapture log;
        mApp->WriteScriptCallReport();
        EXPECT_TRUE(log.contains("Script call report: " + path + " could not be written")) << log.text();
    }
    rmdir(path.c_str());
}

TEST_F(DiagnosticsTest, PictureDumpsStayInsideTheirFolder)
{
    SexyImage image;
    // Four pixels, for the 2 x 2 size passed below.
    std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
    image.SetPixels(pixels.data(), 2, 2);
    const std::string roads = WStringToString(GetUserDataFolder()) + "_roads";
    mApp->DumpRoads(&image, u"level1/roads");
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(mBackends.graphics.empty());
    // The dump adds the extension itself and, as the next check shows, makes the folder named in
    // the path.
    EXPECT_EQ(mBackends.graphics.back()->log.last("savePicture"), "savePicture(\"" + roads + "/level1/roads.png\",3)");
    struct stat info {};
    EXPECT_EQ(stat((roads + "/level1").c_str(), &info), 0);

    // Names that climb out directly or after a first folder, an absolute path, and an empty name.
    for (const char16_t* refused : {u"../outside", u"a/../../b", u"/tmp/absolute", u""}) {
        // Drops the accepted dump, so the count covers this name alone.
        mBackends.graphics.back()->log.calls.clear();
        mApp->DumpRoads(&image, refused);
        EXPECT_EQ(mBackends.graphics.back()->log.count("savePicture"), 0) << WStringToString(refused);
    }
    // This folder lies beside the screenshot folder, so TearDown() does not remove it.
    std::system(("rm -rf '" + roads + "'").c_str());
}

TEST_F(DiagnosticsTest, OverlayLinesAndRendererNames)
{
    EXPECT_STREQ(SexyAppBase::RendererName(K_RENDERER_D3D9), "DX9");
    EXPECT_STREQ(SexyAppBase::RendererName(K_RENDERER_GL), "OpenGL");
    EXPECT_STREQ(SexyAppBase::RendererName(K_RENDERER_D3D8), "DX8");
    // An unknown type gives an empty string, not a null pointer, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(SexyAppBase::RendererName(7), "");

    // Type 7 has no name, which is why the mode line below ends in a space after "Fullscreen".
    mApp->SetRenderer(7, false);
    mApp->SetProductVersionW(u"1.2.3");
    std::vector<std::u16string> lines = mApp->GetDebugInfoLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind(u"^FFFFFF^Game Version: 1.2.3, Current Time: ", 0), 0u);
    // The time changes from run to run, so only its length of 24 characters is checked.
    EXPECT_EQ(lines[0].size(), std::u16string(u"^FFFFFF^Game Version: 1.2.3, Current Time: ").size() + 24);
    EXPECT_EQ(lines[1], u"^FFFF00^Fullscreen ");
    // The size comes from the fixture; the depth, desktop size and frequency are FakeWindow's
    // defaults, so changing those breaks this line.
    EXPECT_EQ(lines[2], u"^FFFF00^BackBuffer: 1024x768x32  DisplayMode: 1920x1080 @ 60Hz");
    EXPECT_EQ(lines[3], u"^FF8000^Fake adapter");
    EXPECT_EQ(lines[4].rfind(u"^FF00FF^", 0), 0u);
    EXPECT_EQ(lines[5], u"^00FF80^Video Memory: [-1 Kb] Used / [-1 Kb] Availiable");
    mApp->SetRenderer(K_RENDERER_GL, true);
    EXPECT_EQ(mApp->GetDebugInfoLines()[1], u"^FFFF00^Windowed OpenGL");

    // Drawn only while on and once the debug font exists.
    mApp->SetDebugMode(true);
    mApp->DebugKeyDown(kF1);
    // UseDebugFont() was not called here, so this only shows that drawing without a font returns
    // normally.
    mApp->DrawDebugInfo();
}

// Rebuilds the panel's text from the recorded glyph blits and compares it, its place and its
// colour with what the counters should give.
TEST_F(DiagnosticsTest, FrameRatePanelShowsTheFourCounters)
{
    // The fixture font: every glyph used here advances 6 except A (8) and B (10); line height 10.
    KTextFace::releaseSharedBatch();  // a batch of an earlier test's back end
    widgets_test::WriteBitmapFont("diagfont");
    auto* font = new SexyFont(u"_FONT_DBG_", u"diagfont/font.xml");
    ASSERT_NE(font->GetTextFace(), nullptr);
    Graphics* graphics = mApp->UseDebugFont(font);
    graphics->DrawString(u"x", 0, 0);  // makes the text faces' shared batch
    fakes::FakeCallLog glyphLog;
    // The casts hold because the pictures and the batch were made by the fixture's fake back ends.
    auto* page = static_cast<fakes::FakeGraphic*>(font->GetPage(0)->PeekPicture());
    auto* batch = static_cast<fakes::FakeBatch*>(KTextFace::sharedBatch());
    ASSERT_NE(batch, nullptr);
    // One log for both keeps colour changes and blits in the order made, which drawn() relies on
    // to know each glyph's colour.
    page->sharedLog = &glyphLog;
    batch->sharedLog = &glyphLog;
    auto* screen = static_cast<fakes::FakeGraphic*>(graphics->mDrawImage->GetPicture());

    // The lines drawn, each line's left edge and top, and whether every glyph was white.
    struct Drawn {
        std::vector<std::string> lines;
        std::vector<float> left, top;
        bool white = true;
    };
    auto drawn = [&glyphLog] {
        Drawn result;
        // Starts as not white, so a glyph drawn before a colour is set fails the check.
        bool white = false;
        for (const std::string& call : glyphLog.calls) {
            const std::vector<float> n = widgets_test::CallNumbers(call);
            if (call.rfind("setModulationColor", 0) == 0) {
                white = n[0] == 1.0f && n[1] == 1.0f && n[2] == 1.0f && n[3] == 1.0f;
            } else if (call.rfind("addBlitScaled", 0) == 0) {
                // The fixture font's picture has 16 cells of 8 x 8 in a row, starting at the space
                // character. A source of (32, 16) gives 2 * 16 + 4 = 36, and 36 + 32 = 68 is "D".
                const int cell = int(n[1] / 8) * 16 + int(n[0] / 8);
                // A new top starts a new line. The first counter's "Hz" is drawn level with the
                // second line, so the expected texts have it in front of "DirtyFPS".
                if (result.top.empty() || result.top.back() != n[5]) {
                    result.lines.emplace_back();
                    result.left.push_back(n[4]);
                    result.top.push_back(n[5]);
                }
                result.lines.back().push_back(char(cell + 32));
                result.white = result.white && white;
            }
        }
        // Makes the next call return only what is drawn after this one.
        glyphLog.calls.clear();
        return result;
    };

    RateCounters& counters = GetRateCounters();
    struct Case {
        const char* what;
        int32_t rates[4];  // DrawFPS, DirtyFPS, Update  FPS, UpdateF FPS
        int32_t screen[2];
        int32_t panelWidth;  // "UpdateF FPS" text and three spaces
        std::vector<std::string> lines;
    };
    // The panel's width follows its last line: "UpdateF FPS: - Hz" has 17 characters, and with
    // three spaces 20 * 6 = 120. Rates are padded to three places, so 60 gives 22 characters,
    // while 1234 needs a fourth place and gives 23. A rate of 0 is shown as a dash.
    const Case cases[] = {
        {"fresh counters show -",
         {0, 0, 0, 0},
         {1024, 768},
         20 * 6,
         {"DrawFPS: -", "HzDirtyFPS: - Hz", "Update  FPS: - Hz", "UpdateF FPS: - Hz"}},
        {"running counters",
         {60, 59, 100, 60},
         {1024, 768},
         22 * 6,
         {"DrawFPS:  60", "HzDirtyFPS:  59 Hz", "Update  FPS: 100 Hz", "UpdateF FPS:  60 Hz"}},
        {"a stopped counter among running ones",
         {5, 0, 100, 1234},
         {800, 600},
         23 * 6,
         {"DrawFPS:   5", "HzDirtyFPS: - Hz", "Update  FPS: 100 Hz", "UpdateF FPS: 1234 Hz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRate(counters.mDraw, c.rates[0]);
        SetRate(counters.mDirty, c.rates[1]);
        SetRate(counters.mUpdate, c.rates[2]);
        SetRate(counters.mUpdateF, c.rates[3]);
        mApp->SetScreenSize(c.screen[0], c.screen[1]);
        // Both logs are emptied so that the previous case's rectangle and glyphs cannot satisfy
        // this one.
        screen->log.calls.clear();
        glyphLog.calls.clear();

        mApp->ShowPerformanceInfo(false);
        mApp->DrawPerformanceInfo();
        EXPECT_EQ(screen->log.count("fillRectangle"), 0);
        EXPECT_TRUE(drawn().lines.empty());

        mApp->ShowPerformanceInfo(true);
        mApp->DrawPerformanceInfo();
        // The panel sits in the lower right corner and is four lines of 10 high: on 1024 x 768
        // with a width of 120 it starts at (904, 728).
        const float x = float(c.screen[0] - c.panelWidth), y = float(c.screen[1] - 40);
        char fill[128];
        std::snprintf(fill, sizeof fill, "fillRectangle(%g,%g,%d,%d,0,0,0,1)", x, y, c.screen[0], c.screen[1]);
        EXPECT_EQ(screen->log.last("fillRectangle"), fill);
        const Drawn text = drawn();
        EXPECT_EQ(text.lines, c.lines);
        EXPECT_TRUE(text.white);
        // The loop below indexes four entries, so a wrong count has to end the test here.
        ASSERT_EQ(text.top.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(text.left[i], x) << i;
            EXPECT_EQ(text.top[i] - text.top[0], float(10 * i)) << i;  // four lines fill the panel
        }
        EXPECT_GE(text.top[0], y);
    }
    // glyphLog is local to this test, while the page and the batch live on and would record into a
    // dead object.
    page->sharedLog = nullptr;
    batch->sharedLog = nullptr;
    // The counters are shared by the whole process; new ones keep these rates from later tests.
    for (RateCounter* counter : {&counters.mDraw, &counters.mDirty, &counters.mUpdate, &counters.mUpdateF})
        *counter = RateCounter(counter->GetName());
    KTextFace::releaseSharedBatch();
}

TEST(Clipboard, TextReadsBackAsUtf16)
{
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    // A bad byte becomes one replacement character and the text after it is kept; a sequence cut
    // short at the end also gives just one. The literal is split before "b" because "b" would
    // otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"plain", u"plain"},
        {"\xD0\x9F\xD1\x80\xD0\xB8", u"\u041F\u0440\u0438"},
        {"\xF0\x9F\x99\x82", u"\U0001F642"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xE2\x82", u"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::Utf8Text::toUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(plat::Utf8Text::toUtf16(nullptr), u"");

    // Reading the clipboard is expected to work without a window.
    DiagnosticsApp app(nullptr);
    // A machine without a clipboard skips only the round trip; the conversions above have already
    // been checked.
    if (!plat::Clipboard::setText(u"Harrowind \u0416")) GTEST_SKIP() << "no clipboard here";
    EXPECT_EQ(app.ReadClipboardText(nullptr), u"Harrowind \u0416");
}
