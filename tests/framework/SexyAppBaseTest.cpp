/*
 * Tests the application object from construction to crash report: command line, typed globals,
 * stored settings, languages, font characters, fatal errors, the log and the archive password. A
 * test usually builds a TestApp, feeds it through real files in the working or user data folder,
 * and checks its getters, the captured log or the file written back. The current application, the
 * script hosts, the profile folder name and the log are global to the process, so the order of
 * calls counts: the profile is chosen before settings are read, and settings are read before
 * values are stored. Endings of the program are checked in child processes.
 */
#include "framework/SexyAppBase.h"
#include "FrameworkTestFiles.h"
#include "core/SuperFastHash.h"
#include "engine/KCrashHandler.h"
#include "engine/resource/KResource.h"
#include "fakes/render/FakeWindow.h"
#include "framework/ArchivePassword.h"
#include "framework/FileUtils.h"
#include "framework/SexyProperties.h"
#include "framework/SexyPropertiesParser.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/ProfileFolderName.h"
#include "script/bridge/IBridgeHost.h"
#include "script/lib/IScriptHost.h"
#include "script/services/NGlobals.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Sexy;
using namespace frameworktest;

namespace {

// An application that can be given a window and sees its own fields.
class TestApp : public SexyAppBase {
public:
    void SetWindow(KWindow* window) { mWindow = window; }
    KWindow* TakeWindow()
    {
        KWindow* window = mWindow;
        mWindow = nullptr;
        return window;
    }
    void SetLanguageId(int32_t id) { mLanguageId = id; }
    void SetUseRussianStrings() { mUseRussianStrings = true; }
    // Leaves a mark in the log, by which the crash test finds where the application's own dump
    // comes in the report.
    void OnCrashDump() override { EngineLog("LEVEL DUMP"); }
    // Lets a test tell a mute restored from the settings file from one requested twice.
    int32_t MuteCount() const { return mMuteCount; }
};

// Each test runs in a process of its own; a profile folder name per test keeps their settings apart.
void UseProfile(const std::u16string& name)
{
    ASSERT_TRUE(SetProfileFolderName(name));
    // A file left by an earlier run would hide the defaults. The name has to be set first, since
    // the folder depends on it.
    RemoveFile(GetUserDataFolder() + u"settings.xml");
}

}  // namespace

TEST(SexyAppBase, CommandLineWords)
{
    struct Case {
        std::string line;
        bool openGL, russian;
        std::vector<std::string> words;
    };
    // A word starts at a dash, even inside other text, and runs to the next space; text before the
    // dash is dropped. So "a-b" gives "-b", while "-x-y" stays one word. Options are compared
    // whole and with case, which is why "-OpenGL" and "--opengl" are kept as words but switch
    // nothing on.
    const Case cases[] = {
        {"-rus -opengl", true, true, {"-rus", "-opengl"}},
        {"-opengl -rus", true, true, {"-opengl", "-rus"}},
        {"-rus text -opengl -y", true, true, {"-rus", "-opengl", "-y"}},
        {"-OpenGL --opengl", false, false, {"-OpenGL", "--opengl"}},
        {"game.exe a-b -x-y", false, false, {"-b", "-x-y"}},
        {"", false, false, {}},
        {"-rus\t-opengl", false, false, {"-rus\t-opengl"}},  // only the space ends a word
    };
    for (const Case& c : cases) {
        TestApp app;
        app.ParseCommandLine(c.line);
        EXPECT_EQ(app.UsesOpenGL(), c.openGL) << c.line;
        EXPECT_EQ(app.UsesRussianStrings(), c.russian) << c.line;
        EXPECT_EQ(app.GetCommandLineWords(), c.words) << c.line;
    }
}

TEST(SexyAppBase, ConstructionSetsTheDefaultsAndInstallsTheHosts)
{
    {
        TestApp app;
        EXPECT_EQ(SexyAppBase::Current(), &app);
        // The interfaces are base classes, whose address may differ from that of the whole object,
        // so the cast picks the same base before comparing.
        EXPECT_EQ(GetScriptHost(), static_cast<IScriptHost*>(&app));
        EXPECT_EQ(GetBridgeHost(), static_cast<IBridgeHost*>(&app));
        EXPECT_EQ(app.GetTitle(), u"Harrowind");
        EXPECT_EQ(GetProfileFolderName(), u"Harrowind");
        EXPECT_EQ(app.GetScreenWidth(), 1024);
        EXPECT_EQ(app.GetScreenHeight(), 768);
        EXPECT_EQ(app.GetMusicVolume(), 47);
        EXPECT_EQ(app.GetSoundVolume(), 95);
        EXPECT_TRUE(app.IsVSyncActive());
        EXPECT_TRUE(app.HasFocus());  // no window yet
        EXPECT_FALSE(app.IsShuttingDown());
        app.Shutdown();
        EXPECT_TRUE(app.IsShuttingDown());
        // Asking for a global that does not exist is no error: it gives the empty value of its
        // kind.
        EXPECT_EQ(app.GString("absent"), "");
        EXPECT_EQ(app.GInt("absent"), 0);
        EXPECT_FALSE(app.GBool("absent"));
    }
    // The destructor has run at the end of the scope and taken the application out of the global
    // places.
    EXPECT_EQ(SexyAppBase::Current(), nullptr);
    EXPECT_NE(GetScriptHost(), nullptr);  // the default host again
}

TEST(SexyAppBase, TypedGlobalsForwardToTheGlobalsStore)
{
    // The process id keeps the file apart from those of tests running at the same time.
    const std::string path = "globals-" + std::to_string(getpid()) + ".xml";
    enginetest::writeText(path, "<globals><Integer id=\"N\" value=\"12\"/><Float id=\"F\" value=\"0.5\"/>"
                                "<String id=\"S\" value=\"a;b\"/><WString id=\"W\" value=\"\xC3\xA9\"/>"
                                "<Boolean id=\"B\" value=\"true\"/></globals>");
    TestApp app;
    app.GetGlobals()->Load(path);
    // The values are in the store once Load returns, so the file can go before they are read.
    std::remove(path.c_str());
    EXPECT_EQ(app.GInt("N"), 12);
    EXPECT_FLOAT_EQ(app.GFloat("F"), 0.5f);
    EXPECT_EQ(app.GString("S"), "a;b");
    // The two bytes C3 A9 in the file are the UTF-8 form of U+00E9, so the value is converted on
    // loading.
    EXPECT_EQ(app.GWString("W"), u"\u00E9");
    EXPECT_TRUE(app.GBool("B"));
    // The same entry found by the hash of its name; the second argument is the name's length, 1
    // for "B".
    EXPECT_TRUE(app.GBoolByHash(SuperFastHash("B", 1)));
    EXPECT_EQ(app.GInt("F"), 0);  // kinds do not mix
}

TEST(SexyAppBase, FirstRunSettingsDefaults)
{
    UseProfile(u"first-run");
    enginetest::LogCapture log;
    TestApp app;
    // UseProfile removed the file, so the values below come from the defaults. The volumes are the
    // same 47 and 95 as after construction.
    app.ReadSettings();
    // The player's settings file is not there yet, which is no fault.
    EXPECT_FALSE(log.contains("\"unicode_string\"")) << log.text();
    EXPECT_FALSE(app.IsWindowed());
    EXPECT_EQ(app.GetMusicVolume(), 47);
    EXPECT_EQ(app.GetSoundVolume(), 95);
    EXPECT_TRUE(app.IsVSyncActive());
    EXPECT_TRUE(app.AreCustomCursorsEnabled());
    EXPECT_TRUE(app.AreEffectsEnabled());
    EXPECT_EQ(app.GetLanguageId(), 0);
    EXPECT_FALSE(app.IsMuted());
}

TEST(SexyAppBase, SettingsAreStoredAndReadBack)
{
    UseProfile(u"stored");
    {
        TestApp app;
        app.ReadSettings();
        app.SetGlobalMusicVolume(10);
        app.SetEffectsEnabled(false);
        // A mute by the player, as opposed to an automatic one, so it goes into the file as Muted.
        app.Mute(false);
        // U+1F600 takes two UTF-16 units, so reading it back also checks that surrogate pairs
        // survive the trip through the file.
        EXPECT_TRUE(app.WriteStoredString(u"UserName", u"Ann \U0001F600", false));
        EXPECT_TRUE(app.WriteStoredInteger(u"Level", 3, false));
        app.WriteSettings();
    }
    const std::string path = WStringToString(GetUserDataFolder()) + "settings.xml";
    struct stat status {};
    ASSERT_EQ(stat(WStringToString(GetUserDataFolder()).c_str(), &status), 0);
    // The mask keeps the nine permission bits: the folder is open to its owner and closed to
    // everyone else.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Parsed without the application, to check what is really on disk and under which keys.
    SexyProperties file;
    SexyPropertiesParser parser(&file);
    ASSERT_TRUE(parser.ParsePropertiesFile(StringToWString(path)));
    EXPECT_TRUE(file.GetBoolean(u"Muted"));
    EXPECT_EQ(file.GetInteger(u"MusicVolume"), 10);
    EXPECT_FALSE(file.GetBoolean(u"Effects"));
    // These keys were not changed above, so the test checks that they are written, not what they
    // hold.
    for (const char16_t* key : {u"IsWindowed", u"WaitForVSync", u"CustomCursor"}) EXPECT_TRUE(file.HasBoolean(key));
    EXPECT_TRUE(file.HasInteger(u"SfxVolume"));
    EXPECT_TRUE(file.HasInteger(u"LanguageId"));

    TestApp again;
    again.ReadSettings();
    // Muted was true in the file, which reading turns into exactly one mute, so a single manual
    // Unmute further down is enough to lift it.
    EXPECT_EQ(again.MuteCount(), 1);
    EXPECT_EQ(again.GetMusicVolume(), 10);
    EXPECT_FALSE(again.AreEffectsEnabled());
    std::u16string name;
    EXPECT_TRUE(again.ReadStoredString(u"UserName", &name));
    EXPECT_EQ(name, u"Ann \U0001F600");
    int32_t number = 0;
    EXPECT_FALSE(again.ReadStoredInteger(u"UserName", &number));  // only a String under that key
    EXPECT_TRUE(again.ReadStoredInteger(u"Level", &number));
    EXPECT_EQ(number, 3);
    EXPECT_FALSE(again.ReadStoredBoolean(u"UserName", nullptr));
    std::vector<std::u16string> list{u"untouched"};
    again.GetSettings()->SetStringVector(u"Empty", {});
    // An empty list counts as no value: the call fails and leaves the caller's list as it was.
    EXPECT_FALSE(again.ReadStoredStringList(u"Empty", &list));
    EXPECT_EQ(list, std::vector<std::u16string>{u"untouched"});

    // Only requests the player made count as muted; an automatic mute alone is not stored.
    again.Unmute(false);
    // The manual mute from the file has just been lifted, so this automatic one is the only mute
    // in force when the settings are written.
    again.Mute(true);
    again.WriteSettings();
    SexyProperties after;
    SexyPropertiesParser afterParser(&after);
    ASSERT_TRUE(afterParser.ParsePropertiesFile(StringToWString(path)));
    EXPECT_FALSE(after.GetBoolean(u"Muted"));
}

TEST(SexyAppBase, StoredValuesNeedASettingsSet)
{
    // ReadSettings is not called, so there is no set to hold values: writes and reads both return
    // false, and the output keeps its old text.
    TestApp app;
    std::u16string text = u"kept";
    EXPECT_FALSE(app.WriteStoredString(u"k", u"v", true));
    EXPECT_FALSE(app.ReadStoredString(u"k", &text));
    EXPECT_EQ(text, u"kept");
}

TEST(SexyAppBase, AFailedSettingsWriteIsLogged)
{
    UseProfile(u"failed-write");
    enginetest::LogCapture log;
    const std::string settings = WStringToString(GetUserDataFolder()) + "settings.xml";
    // Settings are written to "settings.xml.tmp" first. With that name linked to /dev/full, each
    // write to it fails as on a full disk.
    ASSERT_EQ(symlink("/dev/full", (settings + ".tmp").c_str()), 0);
    TestApp app;
    app.ReadSettings();
    // Said with why, and answered as a full disk's failure (the Options dialog tells the player).
    EXPECT_EQ(app.WriteSettings(), 2);
    // With the link gone the temporary file is an ordinary one again, and the second WriteSettings
    // below succeeds and returns 1.
    std::remove((settings + ".tmp").c_str());
    EXPECT_TRUE(log.contains("Sexy::SexyAppBase::WriteSettings :Error: the settings file \"" + settings +
                             "\" could not be written (no room left on the disk); the options changed are not kept."))
        << log.text();
    EXPECT_EQ(app.WriteSettings(), 1);
}

// A settings file that is there but does not read is never replaced by the defaults unkept: a damaged
// one is copied beside itself first, one whose bytes cannot be read at all is not written over.
TEST(SexyAppBase, AnUnreadableSettingsFileIsKept)
{
    UseProfile(u"unreadable-settings");
    const std::string settings = WStringToString(GetUserDataFolder()) + "settings.xml";
    // The XML breaks off inside the Integer element, so the file can be read but not parsed.
    const std::string damaged = "<Properties><Integer id='MusicVolume'>4";
    struct Case {
        const char* name;
        bool (*make)(const std::string& path, const std::string& text);  // false when it cannot be made here
        bool copied;
    };
    // The first file has readable bytes and must be copied before it is replaced. The other two
    // give no bytes to copy, so they must stay as they are. Nobody writes to the pipe, so an
    // ordinary blocking open of it would also hang the test.
    const Case cases[] = {
        {"cut short",
         [](const std::string& path, const std::string& text) {
             std::ofstream(path) << text;
             return true;
         },
         true},
        {"a named pipe", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600) == 0; },
         false},
        {"mode 000",
         [](const std::string& path, const std::string& text) {
             std::ofstream(path) << text;
             // Root can read a file whatever its mode, so as root the case does not arise and is
             // skipped.
             return chmod(path.c_str(), 0) == 0 && geteuid() != 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's files go first, or its copy could pass for the one expected now.
        std::remove(settings.c_str());
        std::remove((settings + ".damaged").c_str());
        if (!c.make(settings, damaged)) continue;
        struct stat before {};
        ASSERT_EQ(stat(settings.c_str(), &before), 0);
        enginetest::LogCapture log;
        TestApp app;
        app.ReadSettings();
        // Gives the new settings something the damaged text does not hold, so a rewritten file can
        // be recognised.
        app.WriteStoredString(u"UserName", u"Ann", true);
        app.WriteSettings();
        struct stat after {};
        ASSERT_EQ(stat(settings.c_str(), &after), 0);
        if (c.copied) {
            std::ifstream in(settings + ".damaged");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), damaged);
            EXPECT_TRUE(log.contains("the damaged settings file was kept as")) << log.text();
            std::ifstream written(settings);
            EXPECT_NE(
                std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()).find("UserName"),
                std::string::npos)
                << "written anew once kept";
        } else {
            // The same inode and mode mean that no new file was moved over the old one.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_TRUE(log.contains("could not be read; it is not written over")) << log.text();
        }
    }
    std::remove(settings.c_str());
    std::remove((settings + ".damaged").c_str());
}

TEST(SexyAppBase, LanguagesSwitchAndQuotesAreStripped)
{
    // Language files are looked up relative to the working directory, so the test builds a small
    // "res" tree there and removes it at the end.
    enginetest::run("mkdir -p res/xml");
    enginetest::writeText(
        "res/xml/languages.xml",
        "<languages><lang filename=\"strings_a.xml\"/><lang filename=\"strings_b.xml\"/></languages>");
    // The Q strings try the quote rule: a pair around the text is removed, a lone quote counts as
    // both ends and leaves nothing, and a quote at the start alone is kept.
    enginetest::writeText("res/xml/strings_a.xml",
                          "<Properties><String id=\"GAME_WINDOW_TITLE\">Title A</String>"
                          "<String id=\"ONLY_A\">only a</String><String id=\"Q\">\"quoted\"</String>"
                          "<String id=\"Q1\">\"</String><String id=\"Q2\">\"\"</String>"
                          "<String id=\"Q3\">\"start</String></Properties>");
    enginetest::writeText("res/xml/strings_b.xml",
                          "<Properties><String id=\"GAME_WINDOW_TITLE\">Title B</String></Properties>");
    enginetest::writeText("res/xml/string_rus.xml",
                          "<Properties><String id=\"GAME_WINDOW_TITLE\">Russian</String></Properties>");
    enginetest::LogCapture log;
    {
        TestApp app;
        fakes::FakeWindow* window = new fakes::FakeWindow();
        app.SetWindow(window);
        app.SetLanguageId(5);  // beyond the list: language 0
        ASSERT_TRUE(app.LoadLanguages());
        EXPECT_TRUE(app.HasManyLanguages());
        EXPECT_EQ(app.GetLanguageId(), 0);
        EXPECT_EQ(app.GetTitle(), u"Title A");
        // Loading a language also passes its title on to the window, here once.
        EXPECT_EQ(window->log.count("setTitleW"), 1);
        EXPECT_EQ(app.GetGlobalString("Q"), u"quoted");
        EXPECT_EQ(app.GetGlobalString("Q1"), u"");
        EXPECT_EQ(app.GetGlobalString("Q2"), u"");
        EXPECT_EQ(app.GetGlobalString("Q3"), u"\"start");
        EXPECT_EQ(app.GetGlobalString("MISSING"), u"");
        EXPECT_TRUE(log.contains("Sexy::SexyProperties::GetString :Warning: MISSING String Variable not found."));

        ASSERT_TRUE(app.LoadNextLanguage());
        EXPECT_EQ(app.GetLanguageId(), 1);
        EXPECT_EQ(app.GetTitle(), u"Title B");
        EXPECT_EQ(app.GetGlobalString("ONLY_A"), u"only a");  // overlaid, not emptied
        // Language 1 is the last of the two, so the next one is 0 again.
        app.NextLanguage();
        EXPECT_EQ(app.GetLanguageId(), 0);
        EXPECT_EQ(app.GetTitle(), u"Title A");

        app.SetLanguageId(-7);  // a player's file may hold anything
        ASSERT_TRUE(app.LoadLanguages());
        EXPECT_EQ(app.GetLanguageId(), 0);
        EXPECT_EQ(app.GetTitle(), u"Title A");
        app.SetUseRussianStrings();
        // With the Russian strings switched on, the title comes from string_rus.xml, although the
        // list does not name that file.
        ASSERT_TRUE(app.LoadNextLanguage());
        EXPECT_EQ(app.GetTitle(), u"Russian");
        // The bridge host and the free function reach the same texts as the application's own
        // getter.
        EXPECT_EQ(GetBridgeHost()->GetGlobalString("GAME_WINDOW_TITLE"), u"Russian");
        EXPECT_EQ(Sexy::GetGlobalString("GAME_WINDOW_TITLE"), u"Russian");
    }
    // A list without entries makes loading fail, and the title stays the built-in one.
    enginetest::writeText("res/xml/languages.xml", "<languages/>");
    {
        TestApp app;
        EXPECT_FALSE(app.LoadLanguages());
        EXPECT_FALSE(app.HasManyLanguages());
        EXPECT_EQ(app.GetTitle(), u"Harrowind");
    }
    enginetest::run("rm -rf res");
    TestApp missing;
    EXPECT_FALSE(missing.LoadLanguages());
    EXPECT_EQ(missing.GetGlobalString("GAME_WINDOW_TITLE"), u"");
}

// The characters the TrueType fonts are prepared with: those of every language file, not only the current
// one's (the "-rus" copy when it is used), the letters players type, and the upper case of each.
TEST(SexyAppBase, FontCharactersHoldEveryLanguageAndTheLettersPlayersType)
{
    enginetest::run("mkdir -p res/xml");
    enginetest::writeText(
        "res/xml/languages.xml",
        "<languages><lang filename=\"strings_a.xml\"/><lang filename=\"strings_b.xml\"/></languages>");
    enginetest::writeText("res/xml/strings_a.xml",
                          "<Properties><String id=\"A\">a \xCE\xB1\xCE\xB2</String></Properties>");  // alpha beta
    enginetest::writeText("res/xml/strings_b.xml",
                          "<Properties><String id=\"B\">\xE2\x80\xA6\xF0\x9F\x98\x80</String></Properties>");
    enginetest::writeText("res/xml/string_rus.xml",
                          "<Properties><String id=\"R\">\xE2\x84\x96</String></Properties>");  // numero sign
    struct Case {
        std::u16string characters;
        bool russianStrings;
        bool held;
    };
    // The files hold only small alpha and beta, so U+0391 and U+0392 can come only from the added
    // upper case. U+0460 and U+0180 lie just past the ranges of typed letters, which end at U+045F
    // and U+017F here, and no file uses them.
    const Case cases[] = {
        {u" ~AZaz09", false, true},
        {u"\u00E9\u00EB\u00C9\u00FF\u0178\u0141\u017F", false, true},  // Latin-1 Supplement, Latin Extended-A
        {u"\u0401\u0436\u042A\u045F", false, true},                    // Cyrillic
        {u"\u03B1\u03B2\u0391\u0392", false, true},                    // the first language's, in both cases
        {u"\u2026\U0001F600", false, true},                            // the second language's
        {u"\u2116", false, false},                                     // only in the "-rus" copy
        {u"\u2116", true, true},
        {u"\u03B3\u0460\u0180", false, false},  // in no language and no typed block
    };
    for (const Case& c : cases) {
        TestApp app;
        // Has to be set before the characters are gathered, since it decides whether
        // string_rus.xml counts.
        if (c.russianStrings) app.SetUseRussianStrings();
        ASSERT_TRUE(app.LoadLanguages());
        const std::u16string characters = app.FontCharacters();
        // Goes by UTF-16 unit, so U+1F600 is looked up as its two halves, D83D and DE00.
        for (const char16_t unit : c.characters)
            EXPECT_EQ(characters.find(unit) != std::u16string::npos, c.held)
                << std::hex << int(unit) << (c.russianStrings ? " with -rus" : "");
    }
    enginetest::run("rm -rf res");
}

TEST(SexyAppBase, WithoutAnApplicationLanguageTextsAreEmpty)
{
    EXPECT_EQ(Sexy::GetGlobalString("GAME_WINDOW_TITLE"), u"");
}

TEST(SexyAppBase, FatalBoxesNeedAWindowAndReturn)
{
    enginetest::LogCapture log;
    TestApp app;
    // Without a window the call returns and its text does not reach the log.
    app.FatalError("before the window");
    EXPECT_FALSE(log.contains("before the window"));
    fakes::FakeWindow* window = new fakes::FakeWindow();
    app.SetWindow(window);
    app.FatalError("");
    // The window is taken out of full screen for the box, once per error.
    EXPECT_EQ(window->log.count("leaveFullScreenTemporarily"), 1);
    const std::string text = log.text();
    const size_t caption = text.find("FATAL ERROR\n");
    ASSERT_NE(caption, std::string::npos);
    // The caption line, then an empty text line (each line starts with its time stamp).
    const size_t next = text.find('\n', caption) + 1;
    const size_t end = text.find('\n', next);
    ASSERT_NE(end, std::string::npos);
    // A time stamp ends in a space, so a space right before the line break means that no text
    // follows the stamp.
    EXPECT_EQ(text.substr(end - 1, 1), " ") << text.substr(next, end - next);
    app.ShowFatalError("through the bridge");
    EXPECT_TRUE(log.contains("through the bridge"));
}

// A fatal error once a member of a registered archive was found damaged: the damage is its cause, so the box
// names the archive and the member before the error, and the program ends at once with a failure status,
// from a script's fatal error too. Before any member was found damaged the box returns.
TEST(SexyAppBase, AFatalErrorAfterADamagedArchiveMemberEndsTheProgram)
{
    enginetest::ScratchFolder folder("fatal-archive");
    folder.write("src/res/a.txt", "a whole member");
    // The option -0 stores the member uncompressed, so its text can be found as it is among the
    // archive's bytes.
    ASSERT_TRUE(enginetest::run("cd '" + (folder / "src") + "' && zip -q -0 ../damaged.rfa res/a.txt"));
    const std::string archive = folder / "damaged.rfa";
    std::string bytes = enginetest::readText(archive);
    // Flips one bit of the member's fourth character: 'h' (0x68) becomes 'x' (0x78). The length
    // stays the same, but the stored CRC no longer matches.
    bytes[bytes.find("a whole member") + 3] ^= 0x10;
    enginetest::writeText(archive, bytes);

    TestApp app;
    // Adding the archive succeeds in spite of the damage, which comes to light when the member is
    // read.
    ASSERT_EQ(KResource::addArchive(archive.c_str(), K_RES_ARCHIVE_QUIET, nullptr), K_RES_OK);
    // No damaged member has been met yet, so the call returns and the test goes on.
    app.FatalError("nothing damaged read yet");
    std::vector<unsigned char> data;
    // The failed read is what makes the fatal errors below end the program.
    EXPECT_FALSE(KResource::loadFile("res/a.txt", data));
    // A regular expression, hence the escaped brackets. The ".*" at its end lets the error's own
    // text follow, which also fixes the order: damage first, then the error.
    const std::string named =
        "damaged and cannot be read \\('res/a.txt' is unreadable \\(CRC mismatch\\)\\): the game cannot go on.*";
    // EXPECT_EXIT runs the call in a child process, so the exit with status 1 does not end the
    // test itself.
    EXPECT_EXIT(app.FatalError("the level's picture"), testing::ExitedWithCode(1), named + "the level's picture");
    // A script's fatal error goes through the script host to the same ending, here without a
    // machine.
    EXPECT_EXIT(tinypy::tp_fatal(nullptr, "(tp_load) IOError"), testing::ExitedWithCode(1), named + "IOError");
    // The list of archives is global, so the damaged one is taken out again.
    KResource::removeAllArchives();
}

TEST(SexyAppBase, OpenLogWritesIntoTheDataFolder)
{
    UseProfile(u"log-folder");
    TestApp app;
    app.OpenLog();
    EngineLog("a line of the test");
    // Closing the log first makes sure that its lines are in the file when it is read.
    EngineLogClose();
    const std::string text = enginetest::readText(WStringToString(GetUserDataFolder()) + "log.txt");
    EXPECT_NE(text.find("Start log: Harrowind 1.0"), std::string::npos);
    EXPECT_NE(text.find("a line of the test"), std::string::npos);
}

namespace {

// Kept out of line and free of sanitizer checks, so that the bad write really happens and raises
// the signal the crash handler waits for. The volatile access keeps the compiler from dropping the
// write.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteToAddress(std::uintptr_t address)
{
    *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace

TEST(SexyAppBase, CrashReportInAForkedChild)
{
    const std::string logPath = "crash-log-" + std::to_string(getpid()) + ".txt";
    // The crash ends the process it happens in, so it is left to a child and the parent reads the
    // log afterwards.
    pid_t child = fork();
    if (child == 0) {
        // The crash is intended, so it should leave no core file behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // The log, the application and the handler all have to be in place before the fault, as
        // the report needs each of them.
        EngineLogOpen(logPath.c_str(), "Crash", "1.0", false);
        TestApp app;
        setCrashHandler(&SexyAppBase::CrashCallback);
        // Address 0x10 lies in the first page, which is not mapped, so the write raises SIGSEGV.
        // The report names it as C0000005, an access violation.
        WriteToAddress(0x10);
        // Reached only when the write did not end the process; the status 0 then makes the check
        // in the parent fail.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal and an exit with another status both pass; only a clean exit with 0 does
    // not.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = enginetest::readText(logPath);
    std::remove(logPath.c_str());
    const size_t walker = text.find("#0 ");
    const size_t dashes = text.find("---\n");
    const size_t summary = text.find("Sexy: EXCEPTION CAUGHT: \n\tIsAssert = false\n\tException Code: C0000005\n\t"
                                     "EXCEPTION_ACCESS_VIOLATION\n\tOccurred in (null)\n\tOn Line: 0\n\t");
    const size_t begin = text.find("Begin Stack Dump:");
    // Searched from the start of the stack dump, so an earlier " @ " in the log is not taken for a
    // frame.
    const size_t frame = text.find(" @ ", begin);
    const size_t dump = text.find("LEVEL DUMP");
    ASSERT_NE(walker, std::string::npos) << text;
    ASSERT_NE(dashes, std::string::npos) << text;
    ASSERT_NE(summary, std::string::npos) << text;
    ASSERT_NE(begin, std::string::npos) << text;
    ASSERT_NE(frame, std::string::npos) << text;
    ASSERT_NE(dump, std::string::npos) << text;
    // The parts have to come in this order: the walker's frames, the dashes, the summary, the
    // stack dump and last the application's own dump.
    EXPECT_LT(walker, dashes);
    EXPECT_LT(dashes, summary);
    EXPECT_LT(summary, begin);
    EXPECT_LT(frame, dump);
    // Frame addresses are written whole: the shared libraries' frames lie above 4 GiB, so a dump cut to
    // 32 bits would show no address of more than eight hexadecimal digits.
    size_t longest = 0;
    // Steps from one " @ " to the next, 3 characters each, and counts the hexadecimal digits that
    // follow: "7f12a4c01000" would count 12.
    for (size_t at = frame; at != std::string::npos; at = text.find(" @ ", at + 3)) {
        longest = std::max(longest, text.find_first_not_of("0123456789abcdef", at + 3) - (at + 3));
    }
    EXPECT_GT(longest, 8u) << text.substr(begin, 400);
}

TEST(ArchivePassword, TheEnvironmentOverridesTheBuiltInValueAndNothingLogsIt)
{
    enginetest::LogCapture log;
    // The variable may be set where the tests run, so it is cleared before the built-in value is
    // checked.
    unsetenv(ArchivePassword::kEnvironmentName);
    EXPECT_STREQ(ArchivePassword::BuiltIn(), HARROWIND_TEST_RFA_PASSWORD);
    EXPECT_EQ(ArchivePassword::Get(), HARROWIND_TEST_RFA_PASSWORD);
    setenv(ArchivePassword::kEnvironmentName, "", 1);
    EXPECT_EQ(ArchivePassword::Get(), HARROWIND_TEST_RFA_PASSWORD);  // empty does not count
    setenv(ArchivePassword::kEnvironmentName, "from-environment", 1);
    EXPECT_EQ(ArchivePassword::Get(), "from-environment");
    unsetenv(ArchivePassword::kEnvironmentName);
    {
        // Reading and writing the settings puts the application to work while the log is captured,
        // so the checks below cover its messages too.
        TestApp app;
        app.ReadSettings();
        app.WriteSettings();
    }
    EXPECT_FALSE(log.contains(HARROWIND_TEST_RFA_PASSWORD));
    EXPECT_FALSE(log.contains("from-environment"));
}
