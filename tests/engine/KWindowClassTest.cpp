#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/KWindowClass.h"

namespace {

std::string narrow(const char16_t* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

TEST(WindowClass, SecondCheckFindsTheFirstInstance)
{
    EXPECT_EQ(narrow(getWindowClassName()), "__vizid_default_wclass_");
    std::string text = "Harrowind-c7644180-afc5-11e1-" + std::to_string(getpid());
    EXPECT_FALSE(checkSingleInstance(text.c_str()));
    EXPECT_EQ(narrow(getWindowClassName()), "__vizid_wclass_" + text + "__");

    // Another process asking for the same instance is told one runs.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(checkSingleInstance(text.c_str()) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const char* home = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(access((std::string(home) + "/__vizid_wclass_" + text + "__.lock").c_str(), F_OK), 0);
}

}  // namespace
