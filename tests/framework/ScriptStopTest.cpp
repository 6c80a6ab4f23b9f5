// Scripts that never return, and the window's close: a script that holds the main loop is stopped once a
// close waits and the loop has stood still for the stall limit, and the program shuts down; without a
// close, or on another thread, it runs on. The shutdown interrupts a level-loading thread stuck in a
// script and goes on when it ends; a thread stuck outside any script ends the program after the bound.

#include "LoopTestApp.h"
#include "engine/TestFiles.h"
#include "script/bridge/NVm.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace Sexy;
using namespace looptest;

namespace {

const char* const kSpinModule = R"(
def spin():
    while 1:
        pass


def count_to(n):
    i = 0
    while i < n:
        i = i + 1
    return i
)";

// A started machine with the module "spin" loaded (on the thread that makes it).
class SpinMachine {
public:
    SpinMachine()
    {
        vm.Init();
        const std::string code = tinypy::ScriptCompiler::Compile(kSpinModule, "spin.py", false);
        tinypy::tp_import_cstr(vm.GetMachine(), nullptr, "spin", code.data(), static_cast<int32_t>(code.size()));
    }
    // count_to(n) through the bridge; -1 when the call did not return a number.
    int32_t CountTo(int32_t n)
    {
        int32_t result = -1;
        vm.Call("spin", "count_to", "i>i", n, &result);
        return result;
    }

    NVm vm;
};

class ScriptStopTest : public testing::Test {
protected:
    void SetUp() override { app.UsePacedWindow(window); }
    bool Ran(const std::string& call) const
    {
        return std::find(app.calls.begin(), app.calls.end(), call) != app.calls.end();
    }

    enginetest::LogCapture log;
    PacedWindow window;
    LoopApp app;
};

}  // namespace

TEST_F(ScriptStopTest, AnUpdateStuckInAScriptStopsWhenTheWindowIsClosedAndTheProgramShutsDown)
{
    app.SetScriptStopLimits(200, 1000);
    SpinMachine machine;
    const int32_t longCount = 200000;
    int32_t updates = 0;
    int32_t counted = 0;
    int32_t countedElsewhere = 0;
    app.onUpdate = [&] {
        if (++updates != 3) return;
        // The loop has stood still longer than the limit: without a close, a long script still ends.
        app.engineTime += 500;
        counted = machine.CountTo(longCount);
        // A close waits: a script on another thread runs on all the same.
        window.closePending = true;
        std::thread([&] { countedElsewhere = SpinMachine().CountTo(longCount); }).join();
        // The main thread's endless script is stopped; the update goes on and the loop ends.
        machine.vm.Call("spin", "spin", ">");
        app.calls.push_back("spin returned");
    };
    app.RunMainLoop();
    EXPECT_EQ(counted, longCount);
    EXPECT_EQ(countedElsewhere, longCount);
    EXPECT_TRUE(Ran("spin returned"));
    EXPECT_TRUE(app.IsShuttingDown());
    EXPECT_TRUE(Ran("ShutdownHook"));
    EXPECT_EQ(updates, 3);
    EXPECT_TRUE(tinypy::tp_is_interrupted(machine.vm.GetMachine()));
    EXPECT_TRUE(log.contains("the window is being closed: the script is stopped and the program closes"));
    EXPECT_TRUE(log.contains("Interrupted: the machine was stopped"));
    // The stopped machine is called no more.
    EXPECT_EQ(machine.CountTo(3), -1);
}

TEST_F(ScriptStopTest, AStalledLoopWithoutACloseLeavesTheScriptRunning)
{
    app.SetScriptStopLimits(0, 1000);
    SpinMachine machine;
    app.onUpdate = [&] {
        app.engineTime += 10000;
        EXPECT_EQ(machine.CountTo(200000), 200000);
        app.Shutdown();
    };
    app.RunMainLoop();
    EXPECT_FALSE(tinypy::tp_is_interrupted(machine.vm.GetMachine()));
    EXPECT_FALSE(log.contains("the script is stopped"));
}

TEST_F(ScriptStopTest, TheShutdownInterruptsTheLevelLoadersScriptAndWaitsForItsEnd)
{
    app.SetScriptStopLimits(5000, 60000);
    std::atomic<bool> spinning{false};
    std::thread loader([&] {
        app.SetLevelLoaderRunning(true);
        {
            SpinMachine machine;
            spinning = true;
            machine.vm.Call("spin", "spin", ">");
        }
        app.SetLevelLoaderRunning(false);
    });
    while (!spinning) std::this_thread::yield();
    window.onTurn = [&] { app.Shutdown(); };
    app.RunMainLoop();
    loader.join();
    EXPECT_TRUE(Ran("ShutdownHook"));
    EXPECT_TRUE(log.contains("Shutdown: waiting for the level-loading thread"));
    EXPECT_FALSE(log.contains("did not stop"));
}

TEST(ScriptStopDeathTest, ALevelLoaderStuckOutsideAnyScriptEndsTheProgramAfterTheBound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PacedWindow window;
            LoopApp app;
            app.UsePacedWindow(window);
            app.SetScriptStopLimits(5000, 50);
            std::mutex lock;
            std::condition_variable never;
            std::atomic<bool> running{false};
            std::thread([&] {
                app.SetLevelLoaderRunning(true);
                running = true;
                std::unique_lock<std::mutex> hold(lock);
                never.wait(hold, [] { return false; });
            }).detach();
            while (!running) std::this_thread::yield();
            window.onTurn = [&] { app.Shutdown(); };
            app.RunMainLoop();
        },
        testing::ExitedWithCode(1), "");
}
