// The tpscript command-line tool: compiling to ".tpc" and running it, running sources directly, the
// script's print output on standard output, an uncaught exception's traceback and exit status, compile
// errors, arguments, and usage errors.

#include "script/lib/ModulePrivateFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// Drives the tpscript program through the shell and checks its exit status and the text it writes.
// A test writes small scripts into the current folder, calls Tool(), then looks at mOut and mErr,
// which hold the latest run alone and must be checked before the next call. The expected statuses
// are 0 for success, 1 for script errors, compile errors and refused files, and 2 for wrong usage
// or a missing script.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ScriptToolTest : public ::testing::Test {
protected:
    // Runs the tool with the arguments; returns its exit status, its output in mOut and mErr.
    int Tool(const std::string& args)
    {
        const char* tool = std::getenv("TPSCRIPT");
        EXPECT_NE(tool, nullptr);
        const std::string command = std::string(tool ? tool : "tpscript") + " " + args + " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        mOut = ReadFile("out.txt");
        mErr = ReadFile("err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool starts.
    void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    tptest::PrivateFolder mFolder;
    std::string mOut;
    std::string mErr;
};

TEST_F(ScriptToolTest, CompilesAndRunsCompiledFiles)
{
    // print puts each argument on a line of its own, so this gives "hello" and then 42, from 21 *
    // 2.
    Write("hello.py", "def twice(x):\n    return x * 2\nprint('hello', twice(21))\n");
    ASSERT_EQ(Tool("compile hello.py hello.tpc"), 0) << mErr;
    EXPECT_GT(ReadFile("hello.tpc").size(), 0u);
    EXPECT_EQ(Tool("run hello.tpc"), 0) << mErr;
    EXPECT_EQ(mOut, "hello\n42\n");
    EXPECT_EQ(Tool("run hello.py"), 0);
    EXPECT_EQ(mOut, "hello\n42\n");
}

TEST_F(ScriptToolTest, ImportsFindCompiledModulesInTheCurrentFolder)
{
    Write("helper.py", "value = 'from helper'\n");
    ASSERT_EQ(Tool("compile helper.py helper.tpc"), 0);
    Write("main.py", "import helper\nprint(helper.value)\n");
    EXPECT_EQ(Tool("run main.py"), 0) << mErr;
    EXPECT_EQ(mOut, "from helper\n");
}

TEST_F(ScriptToolTest, UncaughtExceptionShowsTheTracebackAndFails)
{
    Write("fails.py", "print('before')\ndef f():\n    raise 'it broke'\nf()\nprint('after')\n");
    EXPECT_EQ(Tool("run fails.py"), 1);
    EXPECT_EQ(mOut, "before\n");
    EXPECT_NE(mErr.find("TPE: File \"fails.py\", line 3, in"), std::string::npos) << mErr;
    EXPECT_NE(mErr.find("it broke"), std::string::npos);
}

TEST_F(ScriptToolTest, CompileErrorsFail)
{
    Write("bad.py", "x = 1\ny y\n");
    EXPECT_EQ(Tool("compile bad.py bad.tpc"), 1);
    // The caret stands under the second y: the prefix before the source text takes six columns,
    // the first y and the blank two more.
    EXPECT_EQ(mErr, "error: invalid statement\n   2: y y\n        ^\n");
    EXPECT_EQ(Tool("run bad.py"), 1);
    EXPECT_NE(mErr.find("error: invalid statement"), std::string::npos);
}

TEST_F(ScriptToolTest, NoPosAndRecordedFileName)
{
    Write("named.py", "def f():\n    raise 'x'\nf()\n");
    ASSERT_EQ(Tool("compile named.py with.tpc --name res/scripts/named.py"), 0);
    ASSERT_EQ(Tool("compile named.py without.tpc --nopos"), 0);
    // --nopos leaves out the positions, so the file is smaller and the error has no File line, yet
    // the run still fails with 1.
    EXPECT_LT(ReadFile("without.tpc").size(), ReadFile("with.tpc").size());
    EXPECT_EQ(Tool("run with.tpc"), 1);
    EXPECT_NE(mErr.find("TPE: File \"res/scripts/named.py\", line 2"), std::string::npos) << mErr;
    EXPECT_EQ(Tool("run without.tpc"), 1);
    EXPECT_EQ(mErr.find("TPE: File"), std::string::npos);
}

TEST_F(ScriptToolTest, ArgumentsAndUsage)
{
    // ARGV[0] is the script as named on the command line, so two arguments make a length of 3 and
    // "two" is ARGV[2].
    Write("args.py", "print(len(ARGV))\nprint(ARGV[0])\nprint(ARGV[2])\n");
    EXPECT_EQ(Tool("run args.py one two"), 0);
    EXPECT_EQ(mOut, "3\nargs.py\ntwo\n");
    EXPECT_EQ(Tool(""), 2);
    EXPECT_EQ(Tool("frobnicate x"), 2);
    EXPECT_EQ(Tool("run missing.py"), 2);
    EXPECT_NE(mErr.find("cannot read missing.py"), std::string::npos);
}

TEST_F(ScriptToolTest, RefusesWhatIsNotARegularFileAndOversizedFiles)
{
    ASSERT_EQ(std::system("mkdir folder.py"), 0);
    // 16 MiB of comment lines and one byte more.
    {
        std::ofstream big("big.py", std::ios::binary);
        // One line is 1 + 1022 + 1 = 1024 bytes; 16 * 1024 of them make 16777216, the limit, and
        // the last newline goes one byte over. The inner block closes the stream, so the whole
        // file is written before the tool reads it.
        const std::string line = "#" + std::string(1022, 'x') + "\n";
        for (int i = 0; i < 16 * 1024; i++) big << line;
        big << "\n";
    }
    struct Case {
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        {"run folder.py", "tpscript: folder.py is not a regular file\n"},
        {"compile folder.py out.tpc", "tpscript: folder.py is not a regular file\n"},
        {"run /dev/zero", "tpscript: /dev/zero is not a regular file\n"},
        {"run big.py", "tpscript: big.py is larger than 16777216 bytes\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tool(c.args), 1) << c.args;
        EXPECT_EQ(mErr, c.error) << c.args;
        EXPECT_EQ(mOut, "") << c.args;
    }
}

}  // namespace
