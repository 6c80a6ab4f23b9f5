// The dialect's conformance table: every program in tests/fixtures/script/ (each with its expected output
// in a ".out" file beside it) is compiled and run in a fresh machine, with the normal collector and with a
// collection at every allocation. A line "# uses: a, b" compiles those fixture modules to ".tpc" files
// first, so the program's imports go through the compiler's file search.

#include "ModulePrivateFolder.h"
#include "PrintCapture.h"
#include "engine/EngineLog.h"
#include "script/lib/ScriptCompileError.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tinypy;

namespace {

const std::string kDir = std::string(HARROWIND_FIXTURES_DIR) + "/script/";

// A file that cannot be opened gives an empty string and no error. Binary mode lets outputs be
// compared byte for byte.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Picks the ".py" files that have a ".out" beside them, so helper modules without one are not run
// as programs. An unreadable folder gives an empty list, which the test's minimum count catches.
std::vector<std::string> Programs()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(kDir.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".py") == 0) {
                const std::string base = name.substr(0, name.size() - 3);
                if (std::ifstream(kDir + base + ".out")) names.push_back(base);
            }
        }
        closedir(dir);
    }
    // readdir gives no fixed order; sorting makes runs comparable.
    std::sort(names.begin(), names.end());
    return names;
}

using tptest::CapturePrint;
using tptest::ReturnOnFatal;

// Reads the first "# uses:" line only. From "# uses: a, b" the 7 marker characters are skipped,
// and the parts " a" and " b" are trimmed to "a" and "b".
std::vector<std::string> UsedModules(const std::string& source)
{
    std::vector<std::string> names;
    const size_t at = source.find("# uses:");
    if (at == std::string::npos) return names;
    // Without a line end, find returns npos and the length becomes huge, which substr cuts to the
    // end of the source.
    std::stringstream line(source.substr(at + 7, source.find('\n', at) - at - 7));
    std::string name;
    while (std::getline(line, name, ',')) {
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

// A warning fails the test but does not stop it, so the program still runs and its output is
// compared too.
std::string Compile(const std::string& source, const std::string& file)
{
    std::vector<std::string> warnings;
    const std::string code = ScriptCompiler::Compile(source, file, false, &warnings);
    EXPECT_TRUE(warnings.empty()) << file << ": " << (warnings.empty() ? "" : warnings[0]);
    return code;
}

// The parameter switches collection at every allocation on or off.
class CompilerConformanceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Comes first because the log and the ".tpc" files are opened by relative names.
        mFolder = std::make_unique<tptest::PrivateFolder>();
        EngineLogOpen("conformance-log.txt", "conformance", "tests", false);
        mPrevious = tp_set_fatal_hook(&ReturnOnFatal);
    }
    void TearDown() override
    {
        tp_set_fatal_hook(mPrevious);
        EngineLogClose();
        mFolder.reset();
    }

    // Runs one program; returns its output, or the log when it failed.
    std::string Run(const std::string& name)
    {
        const std::string source = ReadFile(kDir + name + ".py");
        // Modules named by a used module are not followed, so a program has to list every one it
        // needs.
        for (const std::string& used : UsedModules(source)) {
            std::ofstream out(used + ".tpc", std::ios::binary);
            out << Compile(ReadFile(kDir + used + ".py"), used + ".py");
        }
        const std::string code = Compile(source, name + ".py");
        // The captured output is shared by all runs and would otherwise still hold the previous
        // program's text.
        tptest::PrintedOutput().clear();
        tp_machine* tp = tp_setup_machine(0, nullptr);
        // Switched on after the setup, so only the steps from here on run under stress.
        tp_set_gc_stress(tp, GetParam());
        // Replaced before the import, so the program's prints are captured from its first
        // statement.
        tp_set(tp, tp_get_builtins(tp), tp_make_string("print"), tp_make_native_function(tp, CapturePrint));
        std::string result;
        try {
            // The machine may go on pointing into code, so the string has to live until tp_deinit
            // below.
            tp_import_cstr(tp, nullptr, "__main__", code.data(), static_cast<int32_t>(code.size()));
            result = tptest::PrintedOutput();
        } catch (const tp_fatal_error&) {
            // Closed before reading, so that everything logged has reached the file.
            EngineLogClose();
            result = "FAILED:\n" + ReadFile("conformance-log.txt");
        }
        tp_deinit(tp);
        return result;
    }

    std::unique_ptr<tptest::PrivateFolder> mFolder;
    tp_fatal_hook mPrevious = nullptr;
};

TEST_P(CompilerConformanceTest, EveryProgramPrintsItsExpectedOutput)
{
    const std::vector<std::string> programs = Programs();
    // Without this, a wrong folder would give an empty loop and a passing test.
    ASSERT_GE(programs.size(), 10u);
    for (const std::string& name : programs) EXPECT_EQ(Run(name), ReadFile(kDir + name + ".out")) << name << ".py";
}

INSTANTIATE_TEST_SUITE_P(Collector, CompilerConformanceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Stress" : "Normal"; });

}  // namespace
