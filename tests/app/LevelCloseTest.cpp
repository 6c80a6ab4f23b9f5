// Closing the program while a level's scripts run, through the real application and dialog manager: a
// close while the loading thread's board loads its script modules cancels the load (no call reaches the
// modules never loaded); a loading thread stuck in the level's start-up script is stopped by the
// shutdown's wait; a level update stuck in a script is stopped when the window is closed, and only the
// level's machine is.

#include "LevelAppSupport.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "engine/TestFiles.h"
#include "fakes/render/FakeWindow.h"
#include "game/level/Game.h"
#include "game/level/IGameHud.h"
#include "game/level/LevelBoard.h"
#include "script/bridge/NVm.h"
#include "script/lib/NPrecompileTP.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace Sexy;

namespace {

// Records the messages it gets and starts a loaded level.
const char* const kCloseUiScript = R"(
LOG = []

class DlgMgr(DialogsMgr_class):
    def on_create(self):
        pass

    def on_update(self, dt):
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        LOG.append(name + ':' + p1)
        if name == 'level_loading_complete' and p1 == '':
            self.StartLoadedGame()

    def Create_dlg_wrapper(self, name, dlg, params):
        return None

    def Allow_single_dialogs(self, flag):
        pass

    def Show_try_to_close_dlg(self):
        LOG.append('try_close')


def create_dlg_mgr(mgr, profiles):
    return DlgMgr(mgr)


def log_text():
    text = ''
    for line in LOG:
        text = text + line + ','
    return text
)";

// The level's modules: the fixture's level script and, around it, the module a test adds.
std::string Globals(const std::string& scripts)
{
    return "<globals>\n  <String id=\"SCRIPTS\" value=\"" + scripts +
           "\"/>\n  <Float id=\"CHEAT_BOOST_VALUE\" value=\"3\"/>\n</globals>";
}

// Loaded before the level script: the window is closed while the board loads its modules.
const char* const kClosesNow = "tools.Exit()\n";

// Loaded after it: the level's start-up (on the loading thread) never returns.
const char* const kStuckStart = R"(
import level_board

def never_returns(location):
    trace('start-up never returns')
    while 1:
        pass

level_board.On_init_complete = never_returns
)";

// Loaded after it: once stick() was called, the units manager's update closes the window and never
// returns.
const char* const kStuckUpdate = R"(
import level_board

STICK = [0]

def stuck_on_update(self, dt):
    if STICK[0]:
        close_the_window()
        while 1:
            pass

def stick():
    STICK[0] = 1

level_board.FixUnitsMgr.on_update = stuck_on_update
)";

fakes::FakeWindow* gClosedWindow = nullptr;

// The player's close arriving while the script runs.
tinypy::tp_obj CloseTheWindow(tinypy::tp_machine*)
{
    if (gClosedWindow) gClosedWindow->closePending = true;
    return tinypy::tp_None;
}

class LevelCloseTest : public ::testing::Test {
protected:
    // The world with the level modules given and the extra module's text under its name.
    void MakeWorld(const std::string& scripts, const std::string& module, const char* text)
    {
        world = std::make_unique<apptest::LevelAppWorld>("level_close", kCloseUiScript, Globals(scripts).c_str(), [] {
            return static_cast<IGameHud*>(new apptest::ScriptHud());
        });
        app = world->app.get();
        manager = world->manager;
        std::ofstream("res/scripts/" + module + ".py") << text;
        app->GetPrecompiler()->AddScripts(module.c_str());
        app->GetPrecompiler()->Run();
    }
    void TearDown() override
    {
        world.reset();
        gClosedWindow = nullptr;
    }

    // Waits (at most two minutes: a sanitizer build on a busy machine) until the log holds the text.
    bool WaitForLog(const std::string& text)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!log.contains(text) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return log.contains(text);
    }
    std::string UiLog()
    {
        std::string text;
        manager->GetVm()->Call("dlg_mgr", "log_text", ">s", &text);
        return text;
    }

    enginetest::LogCapture log;
    std::unique_ptr<apptest::LevelAppWorld> world;
    apptest::LevelApp* app = nullptr;
    DialogsMgr* manager = nullptr;  // owned by the application
};

}  // namespace

TEST_F(LevelCloseTest, ACloseWhileTheBoardLoadsItsModulesCancelsTheLoad)
{
    MakeWorld("closes_now;level_board", "closes_now", kClosesNow);
    ASSERT_TRUE(manager->OnThreadStart(1, 1, false));
    ASSERT_TRUE(WaitForLog("GameApp::OpenLevel: level 1-1 could not be prepared")) << log.text();
    app->StopLevelLoaderNow();
    EXPECT_FALSE(app->IsLevelLoaderRunning());
    EXPECT_TRUE(app->IsShuttingDown());
    EXPECT_TRUE(log.contains("Module loading stopped before 'level_board': the program is closing"));
    // Nothing called into the module that never loaded, and nothing was handed back.
    EXPECT_FALSE(log.contains("KeyError")) << log.text();
    EXPECT_FALSE(log.contains("Exception was thrown in a script"));
    EXPECT_FALSE(manager->IsAwaiting());
    app->UpdateFrames();
    EXPECT_EQ(UiLog(), "");
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);
}

TEST_F(LevelCloseTest, TheShutdownStopsALoadingThreadStuckInTheLevelsStartUpScript)
{
    MakeWorld("level_board;stuck_start", "stuck_start", kStuckStart);
    ASSERT_TRUE(manager->OnThreadStart(1, 1, false));
    ASSERT_TRUE(WaitForLog("start-up never returns")) << log.text();
    app->Shutdown();
    app->StopLevelLoaderNow();
    EXPECT_FALSE(app->IsLevelLoaderRunning());
    EXPECT_TRUE(log.contains("Shutdown: waiting for the level-loading thread"));
    EXPECT_TRUE(log.contains("Interrupted: the machine was stopped"));
    EXPECT_TRUE(log.contains("never_returns"));
    EXPECT_FALSE(log.contains("Exception was thrown in a script"));
    EXPECT_FALSE(manager->IsAwaiting());
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);
}

TEST_F(LevelCloseTest, AnUpdateStuckInTheLevelsScriptStopsWhenTheWindowIsClosed)
{
    MakeWorld("level_board;stuck_update", "stuck_update", kStuckUpdate);
    ASSERT_NO_FATAL_FAILURE(world->OpenAndStart());
    LevelBoard& board = *app->GetLevelGameObject()->GetBoard();
    NVm* levelVm = board.GetVm();
    levelVm->AddBuiltinFunction("close_the_window", &CloseTheWindow);
    fakes::FakeWindow window;
    gClosedWindow = &window;
    app->UseWindow(&window);
    app->SetScriptStopLimits(0, 30000);
    levelVm->Call("stuck_update", "stick", ">");
    // The units manager's script runs on every second update.
    app->UpdateFrames();
    app->UpdateFrames();
    ASSERT_TRUE(window.closePending);
    window.closePending = false;
    EXPECT_TRUE(app->IsShuttingDown());
    EXPECT_TRUE(log.contains("the window is being closed: the script is stopped and the program closes"));
    EXPECT_TRUE(log.contains("stuck_on_update"));
    EXPECT_TRUE(tinypy::tp_is_interrupted(levelVm->GetMachine()));
    // The user-interface machine was not stopped: it still answers.
    EXPECT_FALSE(tinypy::tp_is_interrupted(manager->GetVm()->GetMachine()));
    EXPECT_EQ(UiLog(), "level_loading_complete:,");
    // The level goes as at every shutdown, its machine called no more.
    app->StopGame();
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);
    EXPECT_FALSE(log.contains("Exception was thrown in a script"));
}
