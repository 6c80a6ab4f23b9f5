// The script machine object: what Init puts into a machine and in which order, the module loading order
// and its log lines, trailing ';', empty lists, shutdown between modules, and modules without code.

#include "script/bridge/NVm.h"
#include "engine/EngineLog.h"
#include "script/bridge/IGlobalsClassRegistrar.h"
#include "script/lib/ModulePrivateFolder.h"
#include "script/lib/NPrecompileTP.h"
#include "script/lib/ToolsFakeHost.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Sexy;
using namespace tinypy;

namespace {

// Installed as the fatal hook for each test here. It only returns, so a fatal error goes on to the
// tp_fatal_error that ModuleWithoutStoredCodeIsFatal expects to catch.
void ReturnOnFatal(tp_machine*, const char*) {}

// Asks tp_has instead of fetching the value, so an absent key is simply false and the negative
// checks below can use it too.
bool Has(tp_machine* tp, const tp_obj& dict, const char* key)
{
    return tp_truth(tp, tp_has(tp, dict, tp_make_string(key)));
}

// Records the registration and what the machine already held at that moment.
class RecordingRegistrar : public IGlobalsClassRegistrar {
public:
    // Runs inside NVm::Init. It samples the builtins before adding its own entry, so the two flags
    // show that "tools" and "compile" were there first. The empty "Globals" dict is what the Init
    // test looks for afterwards.
    void RegisterGlobalsClass(NVm* vm) override
    {
        calls++;
        sawTools = Has(vm->GetMachine(), tp_get_builtins(vm->GetMachine()), "tools");
        sawCompiler = Has(vm->GetMachine(), tp_get_builtins(vm->GetMachine()), "compile");
        vm->SetBuiltin("Globals", tp_make_dict(vm->GetMachine()));
    }
    // Compared with 1 after two Init calls, so it also shows that the refused second call
    // registers nothing.
    int calls = 0;
    bool sawTools = false;
    bool sawCompiler = false;
};

// Gives each test its own folder, log and script files. Every path is relative, so the folder
// object is made before anything is written and released after the files are removed.
class NVmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = std::make_unique<tptest::PrivateFolder>();
        // The process id keeps test processes that run side by side from writing to the same log
        // name.
        mLog = "nvm-log-" + std::to_string(getpid()) + ".txt";
        EngineLogOpen(mLog.c_str(), "nvm", "tests", false);
        // The hook outlives the fixture unless it is put back, so the old one is kept for
        // TearDown.
        mPreviousHook = tp_set_fatal_hook(&ReturnOnFatal);
        // mkdir makes one level at a time, so the parent comes first. The results are ignored,
        // which lets a folder that already exists pass.
        mkdir("res", 0700);
        mkdir("res/scripts", 0700);
    }
    void TearDown() override
    {
        // Undoes SetUp: the log is closed before its file is removed, and the folder is let go
        // last, once it holds none of these files.
        for (const std::string& f : mFiles) std::remove(f.c_str());
        tp_set_fatal_hook(mPreviousHook);
        EngineLogClose();
        std::remove(mLog.c_str());
        mFolder.reset();
    }

    // The temporary stream closes at the end of its statement, so the text is on disk before
    // Precompile reads it. The path is remembered for TearDown.
    void Script(const std::string& name, const std::string& text)
    {
        const std::string path = "res/scripts/" + name + ".py";
        std::ofstream(path) << text;
        mFiles.push_back(path);
    }
    // Call it after Script has written the files and before LoadModule. The names form one list
    // separated by ';'. The host gets a pointer to the fixture's precompiler, not a copy.
    void Precompile(const char* names)
    {
        mPrecompiler.AddScripts(names);
        mPrecompiler.Run();
        mHost.precompiler = &mPrecompiler;
    }
    // Reads the whole file again on each call, so the result is a snapshot: a check on later lines
    // needs a new call.
    std::string Log() const
    {
        std::ifstream in(mLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Positions of the texts in the log, in the order given; -1 for a missing one.
    std::vector<long> Positions(std::initializer_list<const char*> texts) const
    {
        // One snapshot serves all the texts, so their positions can be compared with each other.
        const std::string log = Log();
        std::vector<long> at;
        for (const char* t : texts) {
            // Finds the first occurrence from the start of the log, not from the previous match.
            // Texts out of order therefore give falling positions instead of -1.
            const size_t p = log.find(t);
            at.push_back(p == std::string::npos ? -1 : static_cast<long>(p));
        }
        return at;
    }

    tptest::FakeScriptHost mHost;
    NPrecompileTP mPrecompiler;

private:
    std::unique_ptr<tptest::PrivateFolder> mFolder;
    std::string mLog;
    std::vector<std::string> mFiles;
    tp_fatal_hook mPreviousHook = nullptr;
};

TEST_F(NVmTest, InitBuildsTheMachineInOrder)
{
    RecordingRegistrar registrar;
    // The registrar is a local object installed globally, so the previous one is put back at the
    // end, after the inner block has destroyed the machine.
    IGlobalsClassRegistrar* previous = SetGlobalsClassRegistrar(&registrar);
    {
        NVm vm;
        EXPECT_FALSE(vm.IsStarted());
        vm.Init();
        vm.Init();  // refused: one machine per object
        tp_machine* tp = vm.GetMachine();
        ASSERT_NE(tp, nullptr);
        for (const char* m : {"tokenize", "parse", "encode", "py2bc", "sys"})
            EXPECT_TRUE(Has(tp, tp_get_modules(tp), m)) << m;
        for (const char* b : {"mbox", "trace", "to_str", "tools", "Globals", "compile", "import"})
            EXPECT_TRUE(Has(tp, tp_get_builtins(tp), b)) << b;
        // "tools" is reached as a builtin only; it is not entered among the modules.
        EXPECT_FALSE(Has(tp, tp_get_modules(tp), "tools"));
        // An exact count: adding or removing an entry of "tools" means changing this number.
        EXPECT_EQ(tp_len_raw(tp, tp_get(tp, tp_get_builtins(tp), tp_make_string("tools"))), 30);
        EXPECT_EQ(tp_len_raw(tp, tp_get(tp, tp_get_builtins(tp), tp_make_string("ARGV"))), 0);
    }
    EXPECT_EQ(registrar.calls, 1);
    EXPECT_TRUE(registrar.sawTools);
    EXPECT_TRUE(registrar.sawCompiler);
    SetGlobalsClassRegistrar(previous);
}

TEST_F(NVmTest, ModulesLoadInListOrderWithTheirLogLines)
{
    // The second module imports the first and adds 1 to its 41, so "second sees 42" proves that
    // the first had already run and kept its value.
    Script("first_mod", "print('first runs')\nvalue = 41\n");
    Script("second_mod", "import first_mod\nprint('second sees ' + str(first_mod.value + 1))\n");
    Precompile("first_mod;second_mod");
    NVm vm;
    vm.Init();
    EXPECT_TRUE(vm.LoadModule("first_mod;second_mod"));
    const std::vector<long> at = Positions(
        {"Module 'first_mod' loading started >>>", "first runs", "Module 'first_mod' loading complete <<<",
         "Module 'second_mod' loading started >>>", "second sees 42", "Module 'second_mod' loading complete <<<"});
    // Each text must be present and lie after the one before it. This places a module's own output
    // between its started and complete lines, and the whole of the first module before the second.
    for (size_t i = 0; i < at.size(); i++) {
        ASSERT_GE(at[i], 0) << i << "\n" << Log();
        if (i > 0) {
            EXPECT_GT(at[i], at[i - 1]) << i;
        }
    }
    tp_machine* tp = vm.GetMachine();
    EXPECT_TRUE(Has(tp, tp_get_modules(tp), "first_mod"));
    EXPECT_TRUE(Has(tp, tp_get_modules(tp), "second_mod"));
    ASSERT_EQ(vm.GetModuleNames().size(), 2u);
    EXPECT_EQ(vm.GetModuleNames()[1], "second_mod");
}

TEST_F(NVmTest, TrailingSemicolonAndEmptyListsLoadNothingExtra)
{
    Script("only_mod", "print('only runs')\n");
    Precompile("only_mod;");
    NVm vm;
    vm.Init();
    vm.LoadModule("");
    // Checked before the real load below, which writes such lines itself.
    EXPECT_EQ(Log().find("Module '"), std::string::npos);
    vm.LoadModule("only_mod;");
    EXPECT_NE(Log().find("Module 'only_mod' loading complete <<<"), std::string::npos);
    // The piece after the last ';' is empty and must not be taken for a module with an empty name.
    EXPECT_EQ(Log().find("Module '' loading"), std::string::npos);
    EXPECT_EQ(vm.GetModuleNames().size(), 1u);
}

TEST_F(NVmTest, ShutdownStopsBeforeTheNextModule)
{
    // The print after tools.Exit() shows that the request does not cut the running module short;
    // it takes effect before the next one.
    Script("quits", "tools.Exit()\nprint('quits ran to its end')\n");
    Script("later", "print('later runs')\n");
    Precompile("quits;later");
    NVm vm;
    vm.Init();
    vm.LoadModule("quits;later");
    EXPECT_TRUE(mHost.shuttingDown);
    const std::string log = Log();
    EXPECT_NE(log.find("quits ran to its end"), std::string::npos);
    EXPECT_NE(log.find("Module 'quits' loading complete <<<"), std::string::npos);
    EXPECT_EQ(log.find("later runs"), std::string::npos);
    EXPECT_EQ(log.find("Module 'later'"), std::string::npos);
    EXPECT_FALSE(Has(vm.GetMachine(), tp_get_modules(vm.GetMachine()), "later"));
}

// The modules loaded before a close call into the ones never loaded: the machine is stopped, and calls
// into it are refused instead of ending the program with a missing module's KeyError.
TEST_F(NVmTest, AMachineWhoseLoadingTheShutdownStoppedIsCalledNoMore)
{
    Script("closes", "tools.Exit()\n");
    Script("board_mod", "def set_board(board):\n    print('set_board ran')\n");
    Precompile("closes;board_mod");
    NVm vm;
    vm.Init();
    EXPECT_FALSE(vm.LoadModule("closes;board_mod"));
    EXPECT_TRUE(tp_is_interrupted(vm.GetMachine()));
    EXPECT_NE(Log().find("Module loading stopped before 'board_mod': the program is closing"), std::string::npos);
    // board_mod was never loaded, so a lookup would raise a KeyError. No exception here means that
    // the call was refused before the lookup.
    EXPECT_NO_THROW(vm.Call("board_mod", "set_board", "t>", tp_None));
    // A value the call could not have produced by chance: still 5 afterwards, so a refused call
    // leaves the result argument alone.
    int32_t result = 5;
    EXPECT_NO_THROW(vm.Call("board_mod", "count", ">i", &result));
    EXPECT_EQ(result, 5);
    const std::string log = Log();
    EXPECT_EQ(log.find("set_board ran"), std::string::npos);
    EXPECT_EQ(log.find("KeyError"), std::string::npos) << log;
}

namespace {

// Interrupts the machine at its first poll.
void InterruptAtOnce(tp_machine* tp)
{
    // The scripts under test loop forever, so without this the load or call would not return.
    tp_interrupt(tp);
}

}  // namespace

TEST_F(NVmTest, AModuleOrACallThatNeverEndsStopsAtAnInterruptAndTheCallerGoesOn)
{
    Script("endless_load", "print('endless starts')\nwhile 1:\n    pass\n");
    Script("after_endless", "print('after runs')\n");
    Script("endless_call", "def spin():\n    while 1:\n        pass\n    return 1\n");
    Precompile("endless_load;after_endless;endless_call");
    const tp_poll_hook previous = tp_set_poll_hook(&InterruptAtOnce);
    {
        NVm vm;
        vm.Init();
        // The interrupt ends the whole list, not just the endless module: after_endless is never
        // run.
        EXPECT_FALSE(vm.LoadModule("endless_load;after_endless"));
        EXPECT_NE(Log().find("Module 'endless_load' loading stopped: its machine was interrupted"), std::string::npos);
        EXPECT_EQ(Log().find("after runs"), std::string::npos);
    }
    {
        NVm vm;
        vm.Init();
        // The hook is off while the module loads, so that the interrupt cannot hit the load and
        // spin() is defined. It goes back on just before the call.
        tp_set_poll_hook(nullptr);
        EXPECT_TRUE(vm.LoadModule("endless_call"));
        tp_set_poll_hook(&InterruptAtOnce);
        int32_t result = 7;
        vm.Call("endless_call", "spin", ">i", &result);
        EXPECT_EQ(result, 7);
        EXPECT_NE(Log().find("NVm::Call - 'spin' stopped: its machine was interrupted"), std::string::npos);
    }
    // The hook is not tied to one machine, so later tests would be interrupted too if it stayed.
    tp_set_poll_hook(previous);
}

TEST_F(NVmTest, ModuleWithoutStoredCodeIsFatal)
{
    // An empty list still gives the host a precompiler, so the load below fails for want of the
    // module's code and not for want of a precompiler.
    Precompile("");
    NVm vm;
    vm.Init();
    EXPECT_THROW(vm.LoadModule("never_compiled"), tp_fatal_error);
    EXPECT_NE(Log().find("TPE: Exception:"), std::string::npos);
}

TEST_F(NVmTest, AnUnstartedObjectFreesNothingButItsArrays)
{
    // A started machine beside it: the unstarted object's end must not reach into any machine.
    NVm working;
    working.Init();
    tp_machine* tp = working.GetMachine();
    // 10 is the length in bytes of "still here".
    working.SetBuiltin("kept", tp_make_string_copy(tp, "still here", 10));
    // Taken after the setup, so any collection counted later was run by the idle object's life or
    // its end.
    const int32_t collections = tp_gc_count(tp);
    auto idle = std::make_unique<NVm>();
    // While the program shuts down, LoadModule records the names and stops before it touches a machine: the
    // object's arrays hold something, and it still has no machine.
    mHost.shuttingDown = true;
    idle->LoadModule("first;second");
    mHost.shuttingDown = false;
    ASSERT_EQ(idle->GetModuleNames().size(), 2u);
    EXPECT_EQ(idle->GetModuleNames()[1], "second");
    EXPECT_FALSE(idle->IsStarted());
    EXPECT_EQ(idle->GetMachine(), nullptr);
    // Measured after LoadModule, so only what the destructor writes can change it.
    const size_t logged = Log().size();
    idle.reset();
    EXPECT_EQ(Log().size(), logged) << "destroying it wrote to the log";
    EXPECT_EQ(tp_gc_count(tp), collections) << "a collection ran";
    const tp_obj kept = tp_get(tp, tp_get_builtins(tp), tp_make_string("kept"));
    // Built from the pointer and the length, so the comparison covers exactly the bytes the script
    // value holds.
    EXPECT_EQ(std::string(kept.chars, static_cast<size_t>(kept.len)), "still here");
}

}  // namespace
