#include "core/LogHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> gLines;
void Collect(const char* line) { gLines.emplace_back(line); }
} // namespace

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
