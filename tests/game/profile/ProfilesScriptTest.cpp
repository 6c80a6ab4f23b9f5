// "Profiles_class" in a real user-interface script machine, with the profile script object of the
// fixture: the thirteen methods, their argument checks, and native calls into the object.

#include "game/profile/ProfileManager.h"

#include "ProfileFiles.h"
#include "ScriptMachine.h"
#include "engine/TestFiles.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Sexy;
using profiletest::DataPath;
using profiletest::Printed;
using Lines = std::vector<std::string>;

namespace {

// Reads the whole script through the stream buffer, line ends included. A file that cannot be
// opened gives an empty string here and no error.
std::string FixtureScript()
{
    std::ifstream in(std::string(HARROWIND_FIXTURES_DIR) + "/profile/profiles.py");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs scripts in a complete NVm against a ProfileManager that the fixture owns. Each test talks
// to the same manager from both sides: natively through "manager" and from script lines through
// the "profiles" object that Run creates.
class ProfilesScriptTest : public profiletest::ProfileFilesTest {
protected:
    void SetUp() override
    {
        ProfileFilesTest::SetUp();
        vm.Init();
        // The shared pointer refers to a member of this fixture, so TearDown has to clear it
        // before the manager is destroyed.
        ProfileManager::SetInstance(&manager);
        ProfileManager::RegisterScriptClass(&vm);
        // Passing the machine in means ScriptMachine only borrows it: it replaces "print" and the
        // fatal hook but leaves freeing the machine to vm.
        machine.reset(new profiletest::ScriptMachine(vm.GetMachine()));
        tinypy::tp_machine* tp = vm.GetMachine();
        // Stored among the builtins, the wrapped manager pointer is visible to the script as the
        // plain name PROFILE_DATA, which Run hands to make_profiles.
        tinypy::tp_set(tp, tinypy::tp_get_builtins(tp), tinypy::tp_make_string("PROFILE_DATA"),
                       WrapRawAsTpData(tp, &manager, kItemMagic));
    }
    void TearDown() override { ProfileManager::SetInstance(nullptr); }

    // The fixture, the profile object "profiles", then the test's lines.
    bool Run(const std::string& lines)
    {
        // Each call makes a new profile object, so state kept in the object does not pass from one
        // Run to the next; only files and stored strings do. The leading newline ends the last
        // line of the fixture text even if the file has no final newline.
        return machine->Run(FixtureScript() + "\nprofiles = make_profiles(PROFILE_DATA)\n" + lines);
    }

    // Members are destroyed in reverse order: machine restores the fatal hook while vm, whose
    // machine it borrows, still exists. Keep vm declared before machine.
    NVm vm;
    ProfileManager manager;
    std::unique_ptr<profiletest::ScriptMachine> machine;
};

TEST_F(ProfilesScriptTest, NativeCallsReachTheProfileObject)
{
    // Before the object exists nothing is called.
    EXPECT_EQ(manager.GetUserInfo("game_mode"), "");
    EXPECT_EQ(manager.GetCurrentUserName(), u"");

    ASSERT_TRUE(Run("")) << machine->ExceptionText();
    EXPECT_TRUE(manager.GetScriptHandle()->IsInitialized());
    EXPECT_EQ(manager.GetUserInfo("game_mode"), "normal");
    EXPECT_EQ(manager.GetUserInfo("game_mode_folder"), "campaign");
    EXPECT_EQ(manager.GetUserSetting("music"), 0);
    manager.SetUserSetting("music", 7);
    EXPECT_EQ(manager.GetUserSetting("music"), 7);

    // An existing profile object alone gives no name; it appears only after RestoreCurrentUser.
    EXPECT_EQ(manager.GetCurrentUserName(), u"");
    // The last character lies above U+FFFF and takes two UTF-16 units, so the name has four units
    // for three characters. The round trip through the script must keep both halves in order.
    manager.RestoreCurrentUser(u"\u0418\u044f\U0001F600");
    EXPECT_EQ(manager.GetCurrentUserName(), u"\u0418\u044f\U0001F600");

    manager.GetScriptHandle()->Call("dispose", ">");
    EXPECT_EQ(manager.GetScriptHandle()->GetInt("disposed"), 1);
}

TEST_F(ProfilesScriptTest, CurUserNameThatIsNotAListGivesEmpty)
{
    // A name in the script is a list of character codes, so even a string that looks like a good
    // name is not converted.
    ASSERT_TRUE(Run("profiles.cur_user_name = 'Abc'\n")) << machine->ExceptionText();
    EXPECT_EQ(manager.GetCurrentUserName(), u"");
}

TEST_F(ProfilesScriptTest, PlayerListMethods)
{
    // Names cross into the script as lists of codes: [65, 98, 99] is "Abc" and [1048, 1103] is two
    // Cyrillic letters. SaveUsersNames replaces the whole list, so "Abc" is gone after the second
    // save and two names remain.
    ASSERT_TRUE(Run("print(len(profiles.LoadUsersNames()))\n"
                    "profiles.SaveUsersNames([])\n"
                    "print(len(profiles.LoadUsersNames()))\n"
                    "print(profiles.AddUser([65, 98, 99]))\n"
                    "print(profiles.AddUser([65, 98, 99]))\n"
                    "print(profiles.IsUserExist([65, 98, 99]), profiles.IsUserExist([97]))\n"
                    "profiles.SaveUsersNames([[66], [1048, 1103]])\n"
                    "names = profiles.LoadUsersNames()\n"
                    "print(len(names), names[0][0], names[1][0], names[1][1])\n"
                    "print(profiles.RenameUser([], [66]))\n"))
        << machine->ExceptionText();
    // The second AddUser of the same name prints 0, as does the rename from an empty name.
    EXPECT_EQ(Printed(), (Lines{"0", "0", "1", "0", "1 0", "2 66 1048 1103", "0"}));
    // Each name is a two-byte count, low byte first, followed by UTF-8. The count 2 stands before
    // four bytes, so it counts characters and not bytes.
    EXPECT_EQ(profiletest::ReadBytes(DataPath(u"users.dat")),
              (std::vector<unsigned char>{1, 0, 'B', 2, 0, 0xD0, 0x98, 0xD1, 0x8F}));
}

TEST_F(ProfilesScriptTest, StatsScoresCurrentUserAndFiles)
{
    // Statistics belong to a name: what was saved for "A" is found under "B" after the rename and
    // reads as an empty string after the delete. Leaderboard text ends at the first zero
    // character, so 'top', zero, 'x' comes back as "top".
    ASSERT_TRUE(Run("profiles.SaveUserStat([65], 'lvl=3')\n"
                    "print(profiles.LoadUserStat([65]))\n"
                    "print(profiles.RenameUser([65], [66]))\n"
                    "print(profiles.LoadUserStat([66]))\n"
                    "profiles.DeleteUser([66])\n"
                    "print(profiles.LoadUserStat([66]) == '')\n"
                    "profiles.SaveLeaderboard('top' + chr(0) + 'x')\n"
                    "print(profiles.LoadLeaderboard())\n"
                    "profiles.SetCurrentUser([46, 46, 47, 120])\n"))
        << machine->ExceptionText();
    EXPECT_EQ(Printed(), (Lines{"lvl=3", "1", "lvl=3", "1", "top"}));
    std::u16string stored;
    ASSERT_TRUE(app.ReadStoredString(u"UserName", &stored));
    // The codes 46, 46, 47, 120 are stored character for character.
    EXPECT_EQ(stored, u"../x");
}

TEST_F(ProfilesScriptTest, PredefinedNames)
{
    struct Case {
        const char16_t* language;  // null: no "DEFAULT_L"
        bool cyrillic;
    };
    // Only the single letter R, in either case, selects the Cyrillic names; "ru" and a missing
    // entry give the others.
    const Case cases[] = {{nullptr, false}, {u"R", true}, {u"r", true}, {u"ru", false}, {u"E", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? WStringToString(c.language) : "none");
        app.languageStrings.reset(new SexyProperties());
        if (c.language) app.languageStrings->SetString(u"DEFAULT_L", c.language);
        // Run does not empty the captured lines, so without this the second case would also see
        // the output of the first.
        Printed().clear();
        // The first six names must not be empty, and their codes must lie in 1024 to 1279, the
        // Cyrillic block, exactly when CYRILLIC is 1. The seventh entry is an empty name.
        ASSERT_TRUE(Run(std::string("CYRILLIC = ") + (c.cyrillic ? "1\n" : "0\n") +
                        "names = profiles.GetPredefinedNames()\n"
                        "print(len(names), len(names[6]))\n"
                        "for i in range(6):\n"
                        "    ok = len(names[i]) > 0\n"
                        "    for u in names[i]:\n"
                        "        if (u >= 1024 and u < 1280) != CYRILLIC:\n"
                        "            ok = 0\n"
                        "    print(ok)\n"))
            << machine->ExceptionText();
        EXPECT_EQ(Printed(), (Lines{"7 0", "1", "1", "1", "1", "1", "1"}));
    }
}

TEST_F(ProfilesScriptTest, NameListsSurviveACollectionAtEveryAllocation)
{
    // The lists are built from native values: each one made must stay reachable while the next is made.
    ProfileManager::Names names;
    // Names are "P" followed by one to five copies of a letter: i = 0 gives "Pa" and i = 27 gives
    // "Pbbb". The varying lengths and last letters make a lost or mixed-up list show in the total.
    for (int i = 0; i < 300; ++i) names.push_back(u"P" + std::u16string(size_t(1 + i % 5), char16_t(u'a' + i % 26)));
    ASSERT_TRUE(manager.SaveUsersList(names));
    // Switched on before Run, so it also covers the compile and the fixture script, not just the
    // two list calls.
    tinypy::tp_set_gc_stress(vm.GetMachine(), true);
    ASSERT_TRUE(Run("names = profiles.LoadUsersNames()\n"
                    "total = 0\n"
                    "for n in names:\n"
                    "    total = total + len(n) + n[len(n) - 1]\n"
                    "print(len(names), total)\n"
                    "predefined = profiles.GetPredefinedNames()\n"
                    "print(len(predefined), len(predefined[0]) > 0, len(predefined[6]))\n"))
        << machine->ExceptionText();
    tinypy::tp_set_gc_stress(vm.GetMachine(), false);
    int64_t total = 0;
    // The same sum as in the script, length plus last code for each name: "Pa" adds 2 + 97 = 99.
    for (const std::u16string& name : names) total += int64_t(name.size()) + name.back();
    EXPECT_EQ(Printed(), (Lines{"300 " + std::to_string(total), "7 1 0"}));
}

TEST_F(ProfilesScriptTest, TextArgumentsMustBeStrings)
{
    enginetest::LogCapture log;
    // A valid save first, so that the checks at the end can tell a refused call from one that
    // overwrote the file.
    ASSERT_TRUE(Run("profiles.SaveLeaderboard('kept')\n")) << machine->ExceptionText();
    const char* calls[] = {"profiles.SaveLeaderboard(5)\n", "profiles.SaveUserStat([65], 5)\n"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_FALSE(Run(call));
        EXPECT_NE(machine->ExceptionText().find("TypeError: unexpected type"), std::string::npos);
    }
    EXPECT_TRUE(log.contains("unexpected type: 1, 2"));
    EXPECT_EQ(manager.LoadScores(), "kept");
    // The type is checked before the file is opened for writing: [65] is a valid name, yet no file
    // for "A" appears.
    EXPECT_FALSE(profiletest::Exists(DataPath(u"profile_A.dat")));
}

}  // namespace
