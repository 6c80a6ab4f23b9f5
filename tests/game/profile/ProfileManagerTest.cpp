// The player files: the bytes of "users.dat", adding, renaming and deleting players, statistics and
// score texts, and names that must not become paths as they stand.

#include "game/profile/ProfileManager.h"
#include "framework/FileUtils.h"
#include "game/profile/PlayerFileName.h"

#include "ProfileFiles.h"
#include "engine/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Sexy;
using profiletest::DataPath;
using profiletest::Exists;
using profiletest::ReadBytes;
using Bytes = std::vector<unsigned char>;

namespace {

// Takes every name a damaged copy of the file could be kept under, from the numbered one given on, with
// folders (the first name is "<file>.damaged", the n-th "<file>.damaged.n"); the folders made.
std::vector<std::string> TakeDamagedCopyNames(const std::string& path, int from)
{
    std::vector<std::string> made;
    for (int number = from; number <= kMaxDamagedCopies; ++number) {
        const std::string name = path + ".damaged" + (number == 1 ? "" : "." + std::to_string(number));
        EXPECT_EQ(mkdir(name.c_str(), 0700), 0) << name;
        made.push_back(name);
    }
    return made;
}

class ProfileManagerTest : public profiletest::ProfileFilesTest {
protected:
    ProfileManager manager;
};

TEST_F(ProfileManagerTest, UsersListBytes)
{
    const ProfileManager::Names names = {u"Abc", u"\u0418\u044f"};
    EXPECT_TRUE(manager.SaveUsersList(names));
    EXPECT_EQ(ReadBytes(DataPath(u"users.dat")),
              (Bytes{0x03, 0x00, 0x41, 0x62, 0x63, 0x02, 0x00, 0xD0, 0x98, 0xD1, 0x8F}));
    ProfileManager::Names loaded = {u"stale"};
    manager.LoadUsersList(loaded);
    EXPECT_EQ(loaded, names);

    EXPECT_TRUE(manager.SaveUsersList({}));
    EXPECT_EQ(ReadBytes(DataPath(u"users.dat")).size(), 0u);
    manager.LoadUsersList(loaded);
    EXPECT_TRUE(loaded.empty());

    std::remove(DataPath(u"users.dat").c_str());
    loaded = {u"kept"};
    manager.LoadUsersList(loaded);
    EXPECT_EQ(loaded, (ProfileManager::Names{u"kept"}));
    EXPECT_FALSE(manager.IsUserInList(u"kept"));
}

TEST_F(ProfileManagerTest, AddUserCreatesAppendsAndRefusesRepeats)
{
    EXPECT_TRUE(manager.AddUserToList(u"Abc"));
    EXPECT_EQ(ReadBytes(DataPath(u"users.dat")), (Bytes{0x03, 0x00, 0x41, 0x62, 0x63}));
    EXPECT_FALSE(manager.AddUserToList(u"Abc"));
    EXPECT_EQ(ReadBytes(DataPath(u"users.dat")).size(), 5u);
    EXPECT_TRUE(manager.AddUserToList(u"abc"));
    EXPECT_TRUE(manager.IsUserInList(u"Abc"));
    EXPECT_TRUE(manager.IsUserInList(u"abc"));
    EXPECT_FALSE(manager.IsUserInList(u"ABC"));
    ProfileManager::Names loaded;
    manager.LoadUsersList(loaded);
    EXPECT_EQ(loaded, (ProfileManager::Names{u"Abc", u"abc"}));
}

TEST_F(ProfileManagerTest, TextsAreCutAtTheirFirstZeroByte)
{
    const std::string text("stats\0tail", 10);
    EXPECT_TRUE(manager.SaveUserProfile(u"Abc", text));
    EXPECT_EQ(ReadBytes(DataPath(u"profile_Abc.dat")).size(), 10u);
    EXPECT_EQ(manager.LoadUserProfile(u"Abc"), "stats");
    EXPECT_EQ(manager.LoadUserProfile(u"Nobody"), "");

    EXPECT_EQ(manager.LoadScores(), "");
    EXPECT_TRUE(manager.SaveScores(std::string("top\0x", 5)));
    EXPECT_EQ(manager.LoadScores(), "top");
}

TEST_F(ProfileManagerTest, DamagedListEntriesAreLeftOutAloneAndTheDamagedFileIsKept)
{
    // "Anna", "Boris", "Clara": one damaged byte must cost at most the entry it is in.
    const Bytes good = {0x04, 0x00, 'A', 'n',  'n',  'a', 0x05, 0x00, 'B', 'o',
                        'r',  'i',  's', 0x05, 0x00, 'C', 'l',  'a',  'r', 'a'};
    struct Case {
        const char* what;
        size_t at;  // the damaged byte (past the end: the file is cut to that length)
        unsigned char value;
        ProfileManager::Names names;
    };
    const Case cases[] = {
        {"a count past the end", 6, 0x45, {u"Anna", u"Clara"}},
        {"a count that swallows the next entry", 6, 0x0C, {u"Anna", u"Clara"}},
        {"a count beyond any name", 7, 0x04, {u"Anna", u"Clara"}},
        {"a byte that is no UTF-8", 9, 0xFF, {u"Anna", u"Clara"}},
        {"a cut last entry", 18, 0, {u"Anna", u"Boris"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good;
        if (c.at >= 18)
            damaged.resize(c.at);
        else
            damaged[c.at] = c.value;
        profiletest::WriteBytes(DataPath(u"users.dat"), damaged);
        std::remove(DataPath(u"users.dat.damaged").c_str());
        enginetest::LogCapture log;
        ProfileManager::Names loaded;
        manager.LoadUsersList(loaded);
        EXPECT_EQ(loaded, c.names);
        EXPECT_TRUE(log.contains("ProfileManager: users.dat holds a damaged entry at byte")) << log.text();
        EXPECT_TRUE(manager.IsUserInList(c.names.back()));

        // Adding a player writes the list back without the damaged entry, with the file as it was kept.
        std::remove(DataPath(u"users.dat.damaged").c_str());
        EXPECT_TRUE(manager.AddUserToList(u"Dora"));
        EXPECT_EQ(ReadBytes(DataPath(u"users.dat.damaged")), damaged);
        manager.LoadUsersList(loaded);
        ProfileManager::Names expected = c.names;
        expected.push_back(u"Dora");
        EXPECT_EQ(loaded, expected);
    }
}

// The bytes of a list of n names "P0", "P1", ...
Bytes NumberedList(int32_t n)
{
    Bytes out;
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = "P" + std::to_string(i);
        out.push_back(static_cast<unsigned char>(name.size()));
        out.push_back(0);
        out.insert(out.end(), name.begin(), name.end());
    }
    return out;
}

TEST_F(ProfileManagerTest, LongAndZeroFilledListsAreBoundedAndKeptAsDamaged)
{
    const int32_t bound = ProfileManager::kMaxPlayers;
    Bytes zerosBetween = NumberedList(2);
    zerosBetween.insert(zerosBetween.begin() + 4, 64, 0);  // after "P0"
    struct Case {
        const char* what;
        Bytes bytes;
        size_t names;  // the first names of the list, "P0" on
        bool damaged;
    };
    const Case cases[] = {
        {"the longest list", NumberedList(bound), size_t(bound), false},
        {"three names past it", NumberedList(bound + 3), size_t(bound), true},
        {"ten thousand names past it", NumberedList(bound + 10003), size_t(bound), true},
        {"20 KB of zero bytes", Bytes(20 * 1024, 0), 0, true},
        {"200 KB of zero bytes", Bytes(200 * 1024, 0), 0, true},
        {"zero bytes between two names", zerosBetween, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profiletest::WriteBytes(DataPath(u"users.dat"), c.bytes);
        std::remove(DataPath(u"users.dat.damaged").c_str());
        enginetest::LogCapture log;
        ProfileManager::Names loaded;
        manager.LoadUsersList(loaded);
        ASSERT_EQ(loaded.size(), c.names);
        for (size_t i = 0; i < loaded.size(); ++i) ASSERT_EQ(loaded[i], u"P" + StringToWString(std::to_string(i)));
        EXPECT_EQ(Exists(DataPath(u"users.dat.damaged")), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(ReadBytes(DataPath(u"users.dat.damaged")), c.bytes);
        }
        EXPECT_EQ(log.contains("ProfileManager: users.dat holds"), c.damaged) << log.text();
        // A full list takes no one more; a damaged one is written back without its damage.
        EXPECT_EQ(manager.AddUserToList(u"Dora"), c.names < size_t(bound));
        manager.LoadUsersList(loaded);
        EXPECT_EQ(loaded.size(), std::min(c.names + 1, size_t(bound)));
    }
}

TEST_F(ProfileManagerTest, NoEmptyOrControlCharacterNameEntersTheList)
{
    enginetest::LogCapture log;
    EXPECT_FALSE(manager.AddUserToList(u""));
    EXPECT_FALSE(manager.AddUserToList(u"a\nb"));
    EXPECT_FALSE(Exists(DataPath(u"users.dat")));
    EXPECT_TRUE(manager.SaveUsersList({u"Anna", u"", u"b\x01", u"Clara"}));
    EXPECT_EQ(ReadBytes(DataPath(u"users.dat")),
              (Bytes{0x04, 0x00, 'A', 'n', 'n', 'a', 0x05, 0x00, 'C', 'l', 'a', 'r', 'a'}));
    EXPECT_TRUE(log.contains("a name of 0 units is left out of users.dat")) << log.text();
}

TEST_F(ProfileManagerTest, AListThatIsNoRegularFileIsNotRead)
{
    // A named pipe would hold the reader until something writes to it; a folder reads as nothing.
    for (const char* kind : {"pipe", "folder"}) {
        SCOPED_TRACE(kind);
        const std::string path = DataPath(u"users.dat");
        ASSERT_EQ(std::string(kind) == "pipe" ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
        enginetest::LogCapture log;
        ProfileManager::Names loaded = {u"kept"};
        manager.LoadUsersList(loaded);
        EXPECT_TRUE(loaded.empty());
        EXPECT_FALSE(manager.IsUserInList(u"kept"));
        EXPECT_FALSE(manager.AddUserToList(u"Dora"));
        EXPECT_FALSE(manager.WasListNotKept());
        EXPECT_TRUE(log.contains("users.dat' is not a regular file; it is not read")) << log.text();
        EXPECT_EQ(std::remove(path.c_str()), 0);
    }
}

TEST_F(ProfileManagerTest, ADamagedListIsNotWrittenBackWhenItCannotBeKept)
{
    const Bytes damaged = {0x04, 0x00, 'A', 'n', 'n', 'a', 0x45, 0x00, 'B'};
    profiletest::WriteBytes(DataPath(u"users.dat"), damaged);
    const std::vector<std::string> taken = TakeDamagedCopyNames(DataPath(u"users.dat"), 1);
    enginetest::LogCapture log;
    EXPECT_FALSE(manager.AddUserToList(u"Dora"));
    EXPECT_TRUE(manager.WasListNotKept());
    EXPECT_EQ(ReadBytes(DataPath(u"users.dat")), damaged);
    EXPECT_TRUE(log.contains("could not keep the damaged users.dat")) << log.text();
    for (const std::string& folder : taken) rmdir(folder.c_str());
}

// A profile value the game cannot take: the file as it was is kept beside it once, the mended text takes its
// place and is what the scripts read; with every name for a copy taken, the mended text is read and the file
// is not written over.
TEST_F(ProfileManagerTest, AProfileWithDamagedValuesIsKeptAsideOnceAndReadMended)
{
    const std::string path = DataPath(u"profile_Abc.dat");
    const char raw[] = "done_1_1=nan\ngems_1_1=0000000000000000000000000000000000000002\ngem_red_1_1=-5\n"
                       "story_1_2=1\0garbage\ntutorial_seen=1\n";
    const Bytes damaged(raw, raw + sizeof raw - 1);
    const std::string mended = "done_1_1=1\ngems_1_1=2\ngem_red_1_1=0\nstory_1_2=1\ntutorial_seen=1\n";
    profiletest::WriteBytes(path, damaged);
    {
        enginetest::LogCapture log;
        EXPECT_EQ(manager.LoadUserProfile(u"Abc"), mended);
        EXPECT_TRUE(log.contains("profile_Abc.dat holds a damaged value: 'done_1_1' read as 1")) << log.text();
        EXPECT_TRUE(log.contains("profile_Abc.dat.damaged")) << log.text();
    }
    EXPECT_EQ(ReadBytes(path + ".damaged"), damaged);
    EXPECT_EQ(ReadBytes(path), Bytes(mended.begin(), mended.end()));
    // Read again, it is sound: no second copy.
    EXPECT_EQ(manager.LoadUserProfile(u"Abc"), mended);
    EXPECT_FALSE(Exists(path + ".damaged.2"));
    EXPECT_TRUE(manager.SaveUserProfile(u"Abc", mended));

    std::remove((path + ".damaged").c_str());
    profiletest::WriteBytes(path, damaged);
    const std::vector<std::string> taken = TakeDamagedCopyNames(path, 1);
    {
        enginetest::LogCapture log;
        EXPECT_EQ(manager.LoadUserProfile(u"Abc"), mended);
        EXPECT_TRUE(log.contains("is damaged and no copy of it can be kept (100 kept already)")) << log.text();
    }
    EXPECT_FALSE(manager.SaveUserProfile(u"Abc", mended));
    EXPECT_EQ(ReadBytes(path), damaged);
    for (const std::string& folder : taken) rmdir(folder.c_str());
    std::remove(path.c_str());
}

// A statistics file the game cannot read loads as an empty profile, and the empty profile the scripts then
// save must not replace the player's progress: the file stays as it is until it reads again.
TEST_F(ProfileManagerTest, AnUnreadableProfileIsNotWrittenOver)
{
    const std::string path = DataPath(u"profile_Abc.dat");
    struct Case {
        const char* name;
        bool (*make)(const std::string& path);  // false when the case cannot be made here
    };
    const Case cases[] = {
        {"a named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        // Mode 000 keeps out every user but the superuser.
        {"mode 000",
         [](const std::string& p) {
             profiletest::WriteBytes(p, {'l', 'e', 'v', 'e', 'l'});
             return chmod(p.c_str(), 0) == 0 && geteuid() != 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(path.c_str());
        if (!c.make(path)) continue;
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        enginetest::LogCapture log;
        EXPECT_EQ(manager.LoadUserProfile(u"Abc"), "");
        EXPECT_FALSE(manager.SaveUserProfile(u"Abc", ""));
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(log.contains("could not be read; it is not written over")) << log.text();
        // Once it reads again, it is written as before.
        std::remove(path.c_str());
        profiletest::WriteBytes(path, {'o', 'k'});
        EXPECT_EQ(manager.LoadUserProfile(u"Abc"), "ok");
        EXPECT_TRUE(manager.SaveUserProfile(u"Abc", "new"));
        EXPECT_EQ(ReadBytes(path), (Bytes{'n', 'e', 'w'}));
    }
    std::remove(path.c_str());
}

TEST_F(ProfileManagerTest, AProfilePastItsCapIsMovedAsideAndTheGameGoesOnWithAnEmptyOne)
{
    const std::string path = DataPath(u"profile_Abc.dat");
    Bytes longest(size_t(ProfileManager::kMaxProfileBytes), 'a');
    profiletest::WriteBytes(path, longest);
    EXPECT_EQ(manager.LoadUserProfile(u"Abc").size(), longest.size());

    longest.push_back('b');
    profiletest::WriteBytes(path, longest);
    enginetest::LogCapture log;
    EXPECT_EQ(manager.LoadUserProfile(u"Abc"), "");
    EXPECT_TRUE(log.contains("holds more than 1048576 bytes; it is not read")) << log.text();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(ReadBytes(path + ".damaged"), longest);
    EXPECT_TRUE(manager.SaveUserProfile(u"Abc", "fresh"));
    EXPECT_EQ(manager.LoadUserProfile(u"Abc"), "fresh");

    // Moved aside once more, it takes the next name: the earlier copy stays.
    longest.push_back('c');
    profiletest::WriteBytes(path, longest);
    EXPECT_EQ(manager.LoadUserProfile(u"Abc"), "");
    EXPECT_EQ(ReadBytes(path + ".damaged").size(), longest.size() - 1);
    EXPECT_EQ(ReadBytes(path + ".damaged.2"), longest);

    // Where it cannot be moved aside (every name for a copy taken), it stays and is not written over.
    longest.push_back('d');
    profiletest::WriteBytes(path, longest);
    const std::vector<std::string> taken = TakeDamagedCopyNames(path, 3);
    EXPECT_EQ(manager.LoadUserProfile(u"Abc"), "");
    EXPECT_FALSE(manager.SaveUserProfile(u"Abc", "fresh"));
    EXPECT_EQ(ReadBytes(path).size(), longest.size());
    for (const std::string& folder : taken) rmdir(folder.c_str());
    std::remove((path + ".damaged").c_str());
    std::remove((path + ".damaged.2").c_str());
    std::remove(path.c_str());
}

TEST_F(ProfileManagerTest, DeleteRemovesTheProfileAndTheSave)
{
    EXPECT_TRUE(manager.DeleteUserFiles(u""));
    manager.SaveUserProfile(u"Abc", "s");
    EXPECT_TRUE(manager.DeleteUserFiles(u"Abc"));
    EXPECT_FALSE(Exists(DataPath(u"profile_Abc.dat")));

    manager.SaveUserProfile(u"Abc", "s");
    profiletest::WriteBytes(DataPath(u"save_Abc.dat"), {1, 2});
    manager.AddUserToList(u"Abc");
    EXPECT_TRUE(manager.DeleteUserFiles(u"Abc"));
    EXPECT_FALSE(Exists(DataPath(u"save_Abc.dat")));
    EXPECT_TRUE(manager.IsUserInList(u"Abc"));  // the scripts save the shortened list themselves
}

TEST_F(ProfileManagerTest, RenameCases)
{
    enginetest::LogCapture log;
    EXPECT_FALSE(manager.RenameUserFiles(u"", u"New"));
    manager.SaveUserProfile(u"Old", "p");
    EXPECT_FALSE(manager.RenameUserFiles(u"Old", u""));
    EXPECT_TRUE(Exists(DataPath(u"profile_Old.dat")));

    profiletest::WriteBytes(DataPath(u"save_Old.dat"), {7});
    EXPECT_TRUE(manager.RenameUserFiles(u"Old", u"New"));
    EXPECT_EQ(manager.LoadUserProfile(u"New"), "p");
    EXPECT_EQ(ReadBytes(DataPath(u"save_New.dat")), (Bytes{7}));
    EXPECT_FALSE(Exists(DataPath(u"profile_Old.dat")));

    // A saved game but no statistics: the save moves, the answer is false.
    profiletest::WriteBytes(DataPath(u"save_Solo.dat"), {9});
    EXPECT_FALSE(manager.RenameUserFiles(u"Solo", u"Duo"));
    EXPECT_TRUE(Exists(DataPath(u"save_Duo.dat")));

    // Onto an existing player: refused, both players' files untouched.
    manager.SaveUserProfile(u"Other", "o");
    EXPECT_FALSE(manager.RenameUserFiles(u"New", u"Other"));
    EXPECT_TRUE(log.contains("RenameUserFiles refused"));
    EXPECT_EQ(manager.LoadUserProfile(u"New"), "p");
    EXPECT_EQ(manager.LoadUserProfile(u"Other"), "o");
    EXPECT_EQ(ReadBytes(DataPath(u"save_New.dat")), (Bytes{7}));
}

TEST_F(ProfileManagerTest, UnsafeAndNonLatinNamesStayInsideTheFolder)
{
    struct Case {
        std::u16string name;
        std::u16string fileName;
    };
    const Case cases[] = {
        {u"Abc", u"profile_Abc.dat"},
        {u"\u0418\u044f \u5c71", u"profile_\u0418\u044f \u5c71.dat"},
        {u"../x", u"profile_..%002Fx.dat"},
        {u"..\\..\\x", u"profile_..%005C..%005Cx.dat"},
        {u"50%", u"profile_50%0025.dat"},
        {std::u16string(u"a\0b\nc", 5), u"profile_a%0000b%000Ac.dat"},
        {u"\U0001F600", u"profile_\U0001F600.dat"},
        {std::u16string(1, char16_t(0xD800)) + u"x", u"profile_%D800x.dat"},
        {u"x" + std::u16string(1, char16_t(0xDC00)), u"profile_x%DC00.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WStringToString(c.fileName));
        std::u16string path;
        ASSERT_TRUE(PlayerFilePath(profiletest::DataFolder(), "profile_", c.name, ".dat", &path));
        EXPECT_EQ(path, profiletest::DataFolder() + c.fileName);
        EXPECT_TRUE(manager.SaveUserProfile(c.name, "s"));
        EXPECT_TRUE(Exists(DataPath(c.fileName)));
        EXPECT_EQ(manager.LoadUserProfile(c.name), "s");
        EXPECT_TRUE(manager.DeleteUserFiles(c.name));
        EXPECT_FALSE(Exists(DataPath(c.fileName)));
    }
    EXPECT_TRUE(profiletest::FolderEntries().empty());
}

TEST_F(ProfileManagerTest, TooLongNamesFailWithALogLine)
{
    enginetest::LogCapture log;
    const std::u16string longName(300, u'a');
    EXPECT_FALSE(manager.SaveUserProfile(longName, "s"));
    EXPECT_EQ(manager.LoadUserProfile(longName), "");
    EXPECT_FALSE(manager.DeleteUserFiles(longName));
    EXPECT_FALSE(manager.RenameUserFiles(u"a", longName));
    EXPECT_TRUE(log.contains("too long for a file name")) << log.text();
    // With "profile_" and ".dat", 239 units make 251 bytes, which still fit beside the safe write's ".tmp".
    EXPECT_TRUE(manager.SaveUserProfile(std::u16string(239, u'b'), "s"));
    EXPECT_FALSE(manager.SaveUserProfile(std::u16string(240, u'b'), "s"));
    // Three UTF-8 bytes per unit count: 80 units of U+5C71 make 252 bytes.
    EXPECT_FALSE(manager.SaveUserProfile(std::u16string(80, u'\u5c71'), "s"));
}

TEST_F(ProfileManagerTest, StoredUserNameStaysInsideTheFolder)
{
    EXPECT_TRUE(manager.StoreCurrentUserName(u"../../x"));
    std::u16string stored;
    ASSERT_TRUE(app.ReadStoredString(u"UserName", &stored));
    EXPECT_EQ(stored, u"../../x");
    EXPECT_EQ(manager.GetSaveFileName(), profiletest::DataFolder() + u"save_..%002F..%002Fx.dat");
}

TEST_F(ProfileManagerTest, FailedWritesReportFailure)
{
    enginetest::LogCapture log;
    // A folder where the file should be makes every write of it fail.
    ASSERT_EQ(mkdir(DataPath(u"users.dat").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(DataPath(u"scores.dat").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(DataPath(u"profile_Abc.dat").c_str(), 0700), 0);
    EXPECT_FALSE(manager.SaveUsersList({u"a"}));
    EXPECT_FALSE(manager.SaveScores("x"));
    EXPECT_FALSE(manager.SaveUserProfile(u"Abc", "x"));
    EXPECT_TRUE(log.contains("could not write"));
    rmdir(DataPath(u"users.dat").c_str());
    rmdir(DataPath(u"scores.dat").c_str());
    rmdir(DataPath(u"profile_Abc.dat").c_str());
}

// A full disk: every write's temporary file is /dev/full. The list and the saved game stay as they were,
// and the failure says why.
TEST_F(ProfileManagerTest, AFullDiskIsNamed)
{
    ASSERT_TRUE(manager.AddUserToList(u"Anna"));
    const std::string list = DataPath(u"users.dat");
    const Bytes before = ReadBytes(list);
    ASSERT_EQ(symlink("/dev/full", (list + ".tmp").c_str()), 0);
    enginetest::LogCapture log;
    EXPECT_FALSE(manager.AddUserToList(u"Dora"));
    EXPECT_TRUE(manager.WasOutOfRoom());
    EXPECT_TRUE(log.contains("could not write " + list + " (no room left on the disk)")) << log.text();
    EXPECT_EQ(ReadBytes(list), before);
    // A refusal that wrote nothing is no full disk.
    EXPECT_FALSE(manager.AddUserToList(u"Anna"));
    EXPECT_FALSE(manager.WasOutOfRoom());
    std::remove((list + ".tmp").c_str());
    EXPECT_TRUE(manager.AddUserToList(u"Dora"));
    EXPECT_FALSE(manager.WasOutOfRoom());
}

}  // namespace
