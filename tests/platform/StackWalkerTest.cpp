/*
 * Checks how call stacks become text, one line for each frame, and where those lines go. A walker
 * passes its lines to a virtual output method, which a recording subclass collects; the program's
 * own walkers are followed through the global log hook instead. Frame descriptions are checked
 * separately, on addresses looked up in the C++ runtime, so the expected names do not depend on
 * the symbols of the test program.
 */
#include "platform/StackWalker.h"
#include "platform/SexyStackWalkerPre.h"
#include "platform/TPStackWalker.h"

#include "core/LogHook.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

class Recorder : public StackWalker {
public:
    std::vector<std::string> lines;

protected:
    void OnOutput(const char* line) override { lines.emplace_back(line); }
};

// The log hook is a plain function pointer and cannot carry an object, so the lines go into a
// global that a test must clear first.
std::vector<std::string> gLog;
void Collect(const char* line)
{
    gLog.emplace_back(line);
}

}  // namespace

TEST(StackWalker, WritesOneNumberedLinePerFrame)
{
    Recorder walker;
    EXPECT_EQ(walker.Options(), StackWalker::OptionsAll);
    ASSERT_TRUE(walker.ShowCallstack());
    ASSERT_GE(walker.lines.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    for (std::size_t i = 0; i < walker.lines.size(); ++i)
        EXPECT_EQ(walker.lines[i].rfind("#" + std::to_string(i) + " ", 0), 0u) << walker.lines[i];
}

TEST(StackWalker, NamesLibraryFunctionsDemangled)
{
    // Functions of the C++ runtime are always exported under their mangled names; a frame inside one
    // is named in source form, with the offset into the function and the library it lives in.
    struct Case {
        const char* symbol;
        const char* name;
    };
    const Case cases[] = {
        {"_ZSt9terminatev", "std::terminate()"},
        {"_ZSt20__throw_length_errorPKc", "std::__throw_length_error(char const*)"},
    };
    for (const Case& c : cases) {
        void* address = dlsym(RTLD_DEFAULT, c.symbol);
        ASSERT_NE(address, nullptr) << c.symbol;
        // One byte past the entry point is still inside the function, which gives the offset 0x1
        // expected below.
        const std::string line = StackWalker::DescribeFrame(3, static_cast<char*>(address) + 1);
        EXPECT_EQ(line.rfind(std::string("#3 ") + c.name + " + 0x1 [", 0), 0u) << line;
        EXPECT_EQ(line.find("_Z"), std::string::npos) << line;
        EXPECT_NE(line.find("libstdc++"), std::string::npos) << line;
    }
}

TEST(StackWalker, ProgramWalkersWriteToTheLog)
{
    gLog.clear();
    Sexy::SetLogHook(&Collect);
    StackWalker::Prepare();
    {
        SexyStackWalkerPre walker;
        walker.ShowCallstack();
    }
    // The length of the real stack is unknown, so the count is noted here. The single frame shown
    // next must add exactly one line, with no heading around it.
    const std::size_t first = gLog.size();
    EXPECT_GT(first, 0u);
    {
        TPStackWalker walker;
        void* frames[] = {reinterpret_cast<void*>(&Sexy::LogHookWrite)};
        walker.ShowFrames(frames, 1);
    }
    // The hook is global, so it is removed before the last check.
    Sexy::SetLogHook(nullptr);
    EXPECT_EQ(gLog.size(), first + 1);
}
