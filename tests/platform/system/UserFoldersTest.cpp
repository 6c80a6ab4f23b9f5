/*
 * Checks where user data goes: an absolute XDG_DATA_HOME wins, otherwise .local/share below HOME
 * is used, and a profile gets a private folder inside. ScopedEnv sets the variables per block, so
 * no case sees another's values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "platform/system/UserFolders.h"

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        // The text is copied before the variable changes, as setenv may invalidate the pointer
        // from getenv. mHad tells an unset variable from an empty one, so each is restored as it
        // was.
        if (mHad) mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mHad)
            setenv(mName, mOld.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

TEST(UserFolders, DataHomeFollowsXdgThenHome)
{
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-here/");
        EXPECT_EQ(plat::UserFolders::dataHome(), "/tmp/xdg-here");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/not/allowed");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(plat::UserFolders::dataHome(), "/home/someone/.local/share");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/other");
        EXPECT_EQ(plat::UserFolders::dataHome(), "/home/other/.local/share");
    }
}

TEST(UserFolders, ProfileFolderIsPrivateAndNamesStayPlain)
{
    // No variable is replaced here, so the environment of the run must itself give a usable data
    // home.
    std::string folder = plat::UserFolders::profileFolder("Harrowind");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, plat::UserFolders::dataHome() + "/Harrowind");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Names that are empty, mean a folder itself or its parent, or hold a separator of either kind
    // give an empty path.
    for (const char* bad : {"", ".", "..", "a/b", "../up", "a\\b"})
        EXPECT_EQ(plat::UserFolders::profileFolder(bad), "") << bad;
}

}  // namespace
