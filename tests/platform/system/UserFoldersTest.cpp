#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "platform/system/UserFolders.h"

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(UserFolders, DataHomeFollowsXdgThenHome) {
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

TEST(UserFolders, ProfileFolderIsPrivateAndNamesStayPlain) {
    std::string folder = plat::UserFolders::profileFolder("Harrowind");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, plat::UserFolders::dataHome() + "/Harrowind");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    for (const char* bad : {"", ".", "..", "a/b", "../up", "a\\b"})
        EXPECT_EQ(plat::UserFolders::profileFolder(bad), "") << bad;
}

} // namespace
