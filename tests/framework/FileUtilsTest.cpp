/*
 * Checks path helpers, folder creation and file removal, the user data folder and the rotating
 * trace log against the real file system. Path results are compared as wide strings, and file
 * effects are read back from disk. The data folder and the trace log keep state for the whole
 * process, so their tests need to run before anything else in it names the profile folder or
 * traces.
 */
#include "framework/FileUtils.h"
#include "FrameworkTestFiles.h"
#include "framework/Trace.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/ProfileFolderName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace Sexy;
using namespace frameworktest;

TEST(FileUtils, PathHelpers)
{
    struct Case {
        std::u16string path, extension, withoutTrailingSlash;
    };
    // The extension follows the last dot of the last path component, so the dot in "dir.d" does
    // not count. Only one trailing slash goes: "a//" becomes "a/".
    const Case cases[] = {
        {u"b.tar.gz", u"gz", u"b.tar.gz"},
        {u"dir.d\\file", u"", u"dir.d\\file"},
        {u"a/b.png", u"png", u"a/b.png"},
        {u"\\", u"", u""},
        {u"a//", u"", u"a/"},
        {u"x.", u"", u"x."},
        {u"", u"", u""},
        {u"dir\\", u"", u"dir"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << WStringToString(c.path);
        EXPECT_EQ(RemoveTrailingSlash(c.path), c.withoutTrailingSlash) << WStringToString(c.path);
    }
}

TEST(FileUtils, FoldersAreMadeAlongThePathAndFilesRemoved)
{
    enginetest::ScratchFolder folder("file-utils");
    MkDir(Wide(folder.path() + "/a\\b/c"));
    // Both separators split: on this system a backslash is a plain character of a folder's name.
    EXPECT_TRUE(FileExists(Wide(folder.path() + "/a\\b")));
    EXPECT_TRUE(FileExists(Wide(folder.path() + "/a\\b/c")));
    folder.write("gone.txt", "x");
    EXPECT_TRUE(RemoveFile(Wide(folder / "gone.txt")));
    EXPECT_FALSE(FileExists(Wide(folder / "gone.txt")));
    // A second removal finds no file and reports false.
    EXPECT_FALSE(RemoveFile(Wide(folder / "gone.txt")));
    EXPECT_FALSE(FileExists(u""));
}

TEST(UserDataFolder, ComposedOnceUnderTheDataHomeWithPrivateMode)
{
    const char* home = std::getenv("XDG_DATA_HOME");
    // Stops here if the variable is unset, since a std::string must not be built from null below.
    ASSERT_NE(home, nullptr);
    // The empty answer is not kept as the composed path: the call after naming the profile gives
    // the real one.
    EXPECT_EQ(GetUserDataFolder(), u"");  // no profile folder name yet: nothing to compose
    ASSERT_TRUE(SetProfileFolderName(u"Data Folder"));
    const std::u16string folder = GetUserDataFolder();
    EXPECT_EQ(folder, Wide(std::string(home) + "/Data Folder/"));
    struct stat status {};
    ASSERT_EQ(stat(WStringToString(folder).c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask drops the file type bits and leaves the permissions: access for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The path is composed once: a later name does not move it.
    ASSERT_TRUE(SetProfileFolderName(u"Other"));
    EXPECT_EQ(GetUserDataFolder(), folder);
    EXPECT_EQ(GetWindowsFontsFolder(), u"res/fonts/sys/");
}

TEST(Trace, RotatesAfterOneHundredThousandCharacters)
{
    // Files left by an earlier run would upset the sizes and contents checked below.
    std::remove("trace1.txt");
    std::remove("trace2.txt");
    const std::string chunk(25000, 'a');
    // Line ends do not count toward the limit: with them the total would be 100004, and "passes"
    // would already go to the second file.
    for (int i = 0; i < 4; ++i) Trace(chunk);  // exactly 100000: still the first file
    Trace("passes");                           // passes the limit, still written there
    Trace("next");                             // starts the second file
    const std::string first = enginetest::readText("trace1.txt");
    // Each chunk takes 25001 bytes with its line end and "passes" takes 7, which makes 100011.
    EXPECT_EQ(first.size(), 4 * (chunk.size() + 1) + 7);
    EXPECT_EQ(first.substr(first.size() - 7), "passes\n");
    EXPECT_EQ(enginetest::readText("trace2.txt"), "next\n");
    std::remove("trace1.txt");
    std::remove("trace2.txt");
}
