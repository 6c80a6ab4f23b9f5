// The script precompiler: list order and log lines, loading steps, ".tpc" before ".py", unknown names,
// empty names, a compile error's text in the log, and shutdown while compiling.

#include "ModuleFixture.h"
#include "ToolsFakeHost.h"
#include "script/lib/NPrecompileTP.h"

using namespace Sexy;
using namespace tinypy;
using namespace tptest;

namespace {

// A host that starts shutting down when the given loading step is reported.
class ShutdownAtStep : public FakeScriptHost {
public:
    // Steps count from 1: with 2, shutdown begins at the second report.
    explicit ShutdownAtStep(int step) : mStep(step) {}
    void IncLoadingProgress() override
    {
        // The base class counts the step, so it must run before the comparison below.
        FakeScriptHost::IncLoadingProgress();
        if (loadingSteps == mStep) shuttingDown = true;
    }

private:
    int mStep;
};

// Adds helpers for the folder the precompiler reads from and for comparing stored code as strings.
class PrecompileTest : public ScriptMachineTest {
protected:
    void Script(const std::string& name, const std::string& source)
    {
        WriteFile("res/scripts/" + name + ".py", source);
    }
    // Gives an empty string when no code is stored; otherwise copies by length, as compiled code
    // can hold zero bytes.
    std::string Code(const NPrecompileTP& p, const char* name)
    {
        const NPrecompileTP::Code c = p.GetCode(name);
        return c.bytes ? std::string(c.bytes, static_cast<size_t>(c.len)) : std::string();
    }
};

TEST_F(PrecompileTest, CompilesEveryListedModuleInOrder)
{
    FakeScriptHost host;
    const char* names[] = {"ui_one", "ui_two", "lv_one", "lv_two", "lv_three"};
    for (const char* n : names) Script(n, std::string("name = '") + n + "'\n");
    NPrecompileTP p;
    p.AddScripts("ui_one;ui_two");
    // A second list is added to the first rather than replacing it: 2 + 3 = 5 scripts.
    p.AddScripts("lv_one;lv_two;lv_three");
    EXPECT_EQ(p.GetScriptCount(), 5);
    p.Run();
    EXPECT_EQ(host.loadingSteps, p.GetScriptCount()) << "the count is the progress Run reports";
    const std::string log = Log();
    size_t last = 0;
    for (const char* n : names) {
        // The closing quote is part of the search, so a name cannot match a longer one that begins
        // with it.
        const size_t at = log.find(std::string("Start script precompiling '") + n + "'");
        ASSERT_NE(at, std::string::npos) << n;
        // Each start line must come later in the log than the one before, which proves the order.
        EXPECT_GT(at, last) << n;
        last = at;
        EXPECT_EQ(Code(p, n), ScriptCompiler::Compile(std::string("name = '") + n + "'\n",
                                                      std::string("res/scripts/") + n + ".py", false));
    }
    EXPECT_EQ(p.GetCode("never_listed").len, 0);
    EXPECT_EQ(p.GetCode("never_listed").bytes, nullptr);
}

TEST_F(PrecompileTest, CompiledFileBeforeSourceAndEmptyNamesSkipped)
{
    FakeScriptHost host;
    // Other source text and another file name make these bytes differ from what "dual.py" would
    // compile to, so the comparison below tells the two files apart.
    const std::string compiled = ScriptCompiler::Compile("origin = 'tpc'\n", "x.py", true);
    WriteFile("res/scripts/dual.tpc", compiled);
    Script("dual", "origin = 'py'\n");
    NPrecompileTP p;
    // The trailing ";" adds nothing, while the repeated name counts again: 1 + 1 = 2, with two
    // loading steps to match.
    p.AddScripts("dual;");
    p.AddScripts("dual");
    EXPECT_EQ(p.GetNames().size(), 2u);
    EXPECT_EQ(p.GetScriptCount(), 2) << "empty names are not counted";
    p.Run();
    EXPECT_EQ(Code(p, "dual"), compiled);
    EXPECT_EQ(host.loadingSteps, 2);
}

TEST_F(PrecompileTest, CompileErrorIsFatalWithItsTextInTheLog)
{
    FakeScriptHost host;
    Script("broken", "x = 1\ny = = 2\n");
    NPrecompileTP p;
    p.AddScripts("broken");
    EXPECT_THROW(p.Run(), tp_fatal_error);
    const std::string log = Log();
    EXPECT_NE(log.find("Start script precompiling 'broken'"), std::string::npos);
    EXPECT_NE(log.find("error: unknown \"=\"\n   2: y = = 2\n"), std::string::npos) << log;
    // A module that failed to compile must look the same as one never listed.
    EXPECT_EQ(p.GetCode("broken").bytes, nullptr);
}

TEST_F(PrecompileTest, MissingScriptIsFatal)
{
    FakeScriptHost host;
    NPrecompileTP p;
    p.AddScripts("nowhere");
    // Neither "nowhere.tpc" nor "nowhere.py" exists, and the failure surfaces as a load error.
    EXPECT_THROW(p.Run(), tp_fatal_error);
    EXPECT_NE(Log().find("(tp_load) IOError: ?"), std::string::npos);
}

TEST_F(PrecompileTest, ShutdownStopsWithoutStoringTheModuleAtHand)
{
    // s1 is stored before the second report; that report starts the shutdown, so s2 is dropped and
    // s3 is never reached.
    ShutdownAtStep host(2);
    Script("s1", "a = 1\n");
    Script("s2", "a = 2\n");
    Script("s3", "a = 3\n");
    NPrecompileTP p;
    p.AddScripts("s1;s2;s3");
    p.Run();
    EXPECT_GT(p.GetCode("s1").len, 0);
    EXPECT_EQ(p.GetCode("s2").len, 0);
    EXPECT_EQ(p.GetCode("s3").len, 0);
    // No start line means the loop was left, not that s3 was compiled and thrown away.
    EXPECT_EQ(Log().find("Start script precompiling 's3'"), std::string::npos);
}

}  // namespace
