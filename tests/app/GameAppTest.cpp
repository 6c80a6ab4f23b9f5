// The application object's parts that need no window: language texts in quotes, the player data
// handed out only while a level game is open, the resource group list, the level settings reader, the
// screen fades and the loading screen's fades in 10 ms updates, the null guard's level dump.

#include "app/GameApp.h"
#include "app/LoadingScreen.h"
#include "engine/TestFiles.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WindowlessWidgetsHost.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Sexy;

namespace {

// Feeds GetLangText raw texts chosen by the test, so the stripping of quotes can be checked
// without language files. The other tests use it as a plain application object that has no level
// game open.
class LangApp : public GameApp {
public:
    // operator[] adds an empty text for an id not yet in the map, so an unknown id reads as empty
    // and does not throw.
    std::u16string GetGlobalString(const std::string& id) override { return texts[id]; }
    std::map<std::string, std::u16string> texts;
};

// A host without images, so that the loading screen's bar builds without the start-up resources.
class NoImagesHost : public WindowlessWidgetsHost {
public:
    int32_t GetAppWidth() override { return 1024; }
    int32_t GetAppHeight() override { return 768; }
    KWindow* GetWindow() override { return nullptr; }
    int32_t GetDisplayModeCounter() override { return 0; }
    // Returns an empty reference where the name suggests a throw, so code that asks for an image
    // here has to go on without one.
    SharedItemRef<SexyImage> GetImageThrow(const std::u16string&) override { return {}; }
    SharedItemRef<SexyFont> GetFontThrow(const std::u16string&) override { return {}; }
    SharedItemRef<SexyImage> GetLoadedImage(const std::u16string&) override { return {}; }
    std::u16string ResolveGlobalName(const std::string& name) override { return StringToWString(name); }
    ImageManager* GetImageManager() override { return nullptr; }
    std::u16string GetSystemFontsFolder() override { return u""; }
    void CopyToClipboard(const std::u16string&) override {}
};

}  // namespace

TEST(GameAppTest, LanguageTextsLoseOnlyTheirSurroundingQuotes)
{
    LangApp app;
    // Quotes go only as a pair around the whole text: the inner ones of "a "b" c" stay, and "open
    // keeps its single leading quote. A lone quote is both the first and the last character, and
    // comes out empty.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\"Hello\"", u"Hello"},
        {u"\"a \"b\" c\"", u"a \"b\" c"},
        {u"\"", u""},
        {u"\"\"", u""},
        {u"\"open", u"\"open"},
        {u"plain", u"plain"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        app.texts["ID"] = c.first;
        EXPECT_EQ(app.GetLangText("ID"), c.second);
    }
}

TEST(GameAppTest, PlayerDataIsHandedOutOnlyWithALevelGame)
{
    LangApp app;
    new UserStat();  // installs itself as the instance, which owns it
    // Stops the test here if the instance is absent, since the refusals below would then prove
    // nothing: they must come from the lack of a level game, not from a lack of player data.
    ASSERT_TRUE(UserStat::Instance().IsValid());
    EXPECT_FALSE(app.GetUserStat().IsValid()) << "the main menu has no level game";
    EXPECT_FALSE(app.GetUserLevelInfo().IsValid());
    EXPECT_FALSE(app.IsLevelGameRegistered());
    // The instance is shared by the whole process, so it is released before other tests run.
    UserStat::ReleaseInstance();
}

TEST(GameAppTest, ResourceGroupsInLoadingOrder)
{
    const std::vector<std::u16string> expected = {u"SOUNDS",           u"MAIN_MENU",    u"MAP_MENU",
                                                  u"INGAME_INTERFACE", u"COMICS",       u"MENU",
                                                  u"LEVELS_SHARED",    u"COMICS_DEBUG", u"TUTORIAL"};
    EXPECT_EQ(GameApp::ResourceGroups(), expected);
}

TEST(GameAppTest, LevelSettingsLaterEntriesWinAndBadFilesChangeNothing)
{
    enginetest::LogCapture log;
    enginetest::ScratchFolder folder{"res/xml/settingsmode"};
    // Cuts the eight characters of "res/xml/", leaving the mode folder's name, which is what the
    // reader takes.
    const std::string mode = folder.path().substr(8);
    // The attr element stands first in the file on purpose: reading in document order would end
    // with SND_EARLY, and only a second pass over the attr elements gives SND_LATE.
    folder.write("level_settings2_3.xml", R"(<root><level><settings>
        <attr name="fon_sound" value="SND_LATE"/>
        <a name="level_type" value="plain"/><a name="fon_sound" value="SND_EARLY"/><a name="level_type" value="town"/>
        </settings></level></root>)");
    // The trailing _1 matches the second argument of the reader, which is 1 in the cave call
    // below; with 0 the name has no such suffix.
    folder.write("level_settings2_3_1.xml",
                 R"(<root><level><settings><a name="level_type" value="underlevel"/></settings></level></root>)");
    // The elements are never closed, so this file exists but cannot be parsed.
    folder.write("level_settings2_4.xml", "<root><level><settings>");

    AvHashDict<std::string, std::string> main;
    GameApp::ReadLevelSettingsOf(mode, 0, 2, 3, main);
    EXPECT_EQ(main["level_type"], "town") << "a later a wins";
    EXPECT_EQ(main["fon_sound"], "SND_LATE") << "attr elements are read after all a elements";

    AvHashDict<std::string, std::string> cave;
    GameApp::ReadLevelSettingsOf(mode, 1, 2, 3, cave);
    EXPECT_EQ(cave["level_type"], "underlevel");

    // In order: the unparsable file, a level with no file, a mode that climbs out of its folder,
    // and an empty mode. The last two ask for level 3, which does exist under the proper mode. The
    // entry put in beforehand must stay the only one.
    for (const auto& c : std::vector<std::pair<std::string, int>>{{mode, 4}, {mode, 9}, {"../" + mode, 3}, {"", 3}}) {
        AvHashDict<std::string, std::string> kept;
        kept["x"] = "1";
        GameApp::ReadLevelSettingsOf(c.first, 0, 2, c.second, kept);
        EXPECT_EQ(kept.size(), 1u) << c.first << " " << c.second;
    }
}

TEST(GameAppTest, ScreenFadesRunInTenMillisecondSteps)
{
    LangApp app;
    app.CreateFades();
    EXPECT_FLOAT_EQ(app.ScreenFade(), 0.0f);
    app.StartUnfade();
    EXPECT_FLOAT_EQ(app.ScreenFade(), 255.0f);
    // 25 steps of 10 ms are 250 of the fade's 500 ms, so 255 has dropped to about 127.5.
    for (int i = 0; i < 25; ++i) app.GetTweener().step(10);
    EXPECT_NEAR(app.ScreenFade(), 127.5f, 1.0f) << "half way after 250 ms";
    for (int i = 0; i < 25; ++i) app.GetTweener().step(10);
    EXPECT_FLOAT_EQ(app.ScreenFade(), 0.0f);
    for (int i = 0; i < 5; ++i) app.GetTweener().step(10);
    EXPECT_FLOAT_EQ(app.ScreenFade(), 0.0f) << "ended, nothing moves it further";
}

TEST(GameAppTest, DialogUnfadeTakesHalfASecondAndTheLevelStartFadeASecond)
{
    const struct {
        const char* name;
        void (GameApp::*start)();
        int steps;  // of 10 ms to reach 0
    } cases[] = {{"unfade", &GameApp::StartUnfade, 50}, {"level start", &GameApp::RestartScreenFade, 100}};
    for (const auto& c : cases) {
        // A new application for each case, so no fade of the previous case is left in the tweener.
        LangApp app;
        app.CreateFades();
        (app.*c.start)();
        EXPECT_FLOAT_EQ(app.ScreenFade(), 255.0f) << c.name;
        for (int i = 0; i < c.steps / 2; ++i) app.GetTweener().step(10);
        EXPECT_NEAR(app.ScreenFade(), 127.5f, 1.0f) << c.name;
        // For the 50-step fade this makes 25 + 24 = 49 steps, or 490 ms; the single step after it
        // must be the one that reaches 0.
        for (int i = 0; i < c.steps / 2 - 1; ++i) app.GetTweener().step(10);
        EXPECT_GT(app.ScreenFade(), 0.0f) << c.name << ": one step before its end";
        app.GetTweener().step(10);
        EXPECT_FLOAT_EQ(app.ScreenFade(), 0.0f) << c.name;
    }
}

TEST(GameAppTest, LoadingScreenFadesInAndHandsOverAfterItsClosingFade)
{
    NoImagesHost host;
    // Set before the loading screen is built, because its bar asks the host for images during
    // construction.
    SetWidgetsHost(&host);
    LoadingScreen screen(nullptr);
    screen.StartOpeningFade();
    // 120 of 250 ms; a linear fade would stand near 122. This value rises to 255 as the picture
    // appears, the opposite way to ScreenFade, which falls to 0.
    for (int i = 0; i < 12; ++i) screen.Update();
    EXPECT_GT(screen.GetFade(), 100.0f);
    EXPECT_LT(screen.GetFade(), 160.0f);
    for (int i = 0; i < 13; ++i) screen.Update();
    EXPECT_FLOAT_EQ(screen.GetFade(), 255.0f);
    screen.StartClosingFade();
    for (int i = 0; i < 24; ++i) screen.Update();
    EXPECT_FALSE(screen.IsTitleReady()) << "the closing fade takes 250 ms";
    screen.Update();
    EXPECT_TRUE(screen.IsTitleReady());
    EXPECT_FLOAT_EQ(screen.GetFade(), 0.0f);
    // Takes the host away before the local object ends, so later tests do not find a pointer to
    // it. EXPECT failures do not leave the function, so this line is still reached after one.
    SetWidgetsHost(nullptr);
}

// Loading can end at any point of the opening fade (a slow first frame, a busy machine): the closing fade
// then starts from wherever the fade stands, and must still hand over to the title.
TEST(GameAppTest, LoadingScreenReachesTheTitleWhereverTheOpeningFadeStood)
{
    NoImagesHost host;
    SetWidgetsHost(&host);
    struct Case {
        const char* name;
        int openingUpdates;  // 10 ms each; the opening fade takes 250 ms
    };
    for (const Case& c : {Case{"at black", 0}, Case{"mid-way", 12}, Case{"faded in", 25}}) {
        LoadingScreen screen(nullptr);
        screen.StartOpeningFade();
        for (int i = 0; i < c.openingUpdates; ++i) screen.Update();
        screen.StartClosingFade();
        // Allows the full 250 ms but stops as soon as the title is ready, so a fade that ends
        // sooner passes too.
        for (int i = 0; i < 25 && !screen.IsTitleReady(); ++i) screen.Update();
        EXPECT_TRUE(screen.IsTitleReady()) << c.name;
        EXPECT_FLOAT_EQ(screen.GetFade(), 0.0f) << c.name;
    }
    SetWidgetsHost(nullptr);
}

TEST(GameAppTest, LoadingScreenAsksForARedrawOnlyWhenWhatItShowsChanges)
{
    NoImagesHost host;
    SetWidgetsHost(&host);
    LoadingScreen screen(nullptr);
    screen.StartOpeningFade();
    // Each step of the fade is a new frame.
    for (int i = 0; i < 25; ++i) {
        // Cleared before each update, so a set flag can only come from that update.
        screen.mDirty = false;
        screen.Update();
        EXPECT_TRUE(screen.mDirty) << "fade step " << i;
    }
    // Faded in, with nothing moving: nothing to redraw.
    for (int i = 0; i < 20; ++i) {
        screen.mDirty = false;
        screen.Update();
        EXPECT_FALSE(screen.mDirty) << "still frame " << i;
    }
    // The closing fade moves again, up to its last (black) frame.
    screen.StartClosingFade();
    screen.Update();
    EXPECT_TRUE(screen.mDirty);
    SetWidgetsHost(nullptr);
}

TEST(GameAppTest, NullGuardWritesTheLevelDumpOnlyWithALevel)
{
    enginetest::LogCapture log;
    LangApp app;
    // Calls the guard's throw directly; the macro catches the exception, so the log can be read
    // afterwards.
    EXPECT_THROW(yasper::ThrowNullPointerException(), yasper::NullPointerException);
    EXPECT_FALSE(log.contains("+++++++ level=")) << "no level game: no dump";
    // Without a level the board queries answer null, false and 0.
    EXPECT_EQ(app.GetCurrentGameBoard(), nullptr);
    EXPECT_FALSE(app.HasLevelBoard());
    EXPECT_EQ(app.GetBoardEpisode(), 0);
}
