/*
 * Checks that a program can tell whether an instance of itself is already running. The first check
 * claims a name and answers false; a forked process that asks for the same name is told true and
 * leaves a request for the first instance to collect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/KWindowClass.h"
#include "platform/system/InstanceChannel.h"

namespace {

// Keeps the low byte of each unit, which is enough for ASCII names.
std::string narrow(const char16_t* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

TEST(WindowClass, SecondCheckFindsTheFirstInstance)
{
    EXPECT_EQ(narrow(getWindowClassName()), "__vizid_default_wclass_");
    // The process id keeps test runs at the same time from finding each other.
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
    // Before it ended, it asked this instance to come forward.
    int requests = 0;
    // The request arrives on its own time, so it is polled for up to about five seconds.
    for (int i = 0; i < 500 && requests == 0; ++i) {
        requests = plat::InstanceChannel::takeRequests();
        if (requests == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(requests, 1);

    const char* home = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(access((std::string(home) + "/__vizid_wclass_" + text + "__.lock").c_str(), F_OK), 0);
    const std::string socket = plat::InstanceChannel::socketPath(home, "__vizid_wclass_" + text + "__");
    EXPECT_EQ(access(socket.c_str(), F_OK), 0);
    plat::InstanceChannel::stop();
}

}  // namespace
