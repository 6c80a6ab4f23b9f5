/*
 * Checks that an installed log hook receives lines in order until it is removed, and that the test
 * process has the environment its runner must set.
 */
#include "core/LogHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The hook is a plain function pointer without a context argument, so its lines are collected in a
// global.
std::vector<std::string> gLines;
void Collect(const char* line)
{
    gLines.emplace_back(line);
}
}  // namespace

TEST(LogHook, InstalledHookReceivesLinesUntilRemoved)
{
    gLines.clear();
    Sexy::SetLogHook(&Collect);
    Sexy::LogHookWrite("first");
    Sexy::LogHookWrite("second");
    Sexy::SetLogHook(nullptr);
    Sexy::LogHookWrite("to stderr");
    EXPECT_EQ(gLines, (std::vector<std::string>{"first", "second"}));
}

#include <cstdlib>

TEST(TestRunner, EveryTestRunsWithoutDisplayOrSoundAndWithAPrivateHome)
{
    const char* video = std::getenv("SDL_VIDEODRIVER");
    const char* audio = std::getenv("SDL_AUDIODRIVER");
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    // These assertions stop the test before a null pointer could reach std::string.
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(video, "offscreen");
    EXPECT_STREQ(audio, "dummy");
    EXPECT_EQ(std::string(data), std::string(home) + "/xdg");
}
