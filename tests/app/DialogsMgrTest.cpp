// The dialog manager over a real user-interface machine with a small script of its own: message order
// across the level-loading thread and the main thread, the thread parameter, refused and failed loads,
// and the messages the script never sees.

#include "app/DialogsMgr.h"
#include "HandBackWait.h"
#include "app/GameApp.h"
#include "engine/KSysThread.h"
#include "engine/TestFiles.h"
#include "game/level/ILevelUi.h"
#include "game/level/LevelScriptModules.h"
#include "script/bridge/NVm.h"
#include "script/lib/NPrecompileTP.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using namespace Sexy;

namespace {

// Each message is logged as "name:p1:p2" and log_text ends each entry with a comma, so
// SendMsg("after", "", "") reads "after::,". LOG is never cleared, so expected strings grow over a
// test. on_create would leave an entry too; the exact logs expected below have none.
const char* const kScript = R"(
LOG = []

class DlgMgr(DialogsMgr_class):
    def on_create(self):
        LOG.append('on_create')

    def on_update(self, dt):
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        LOG.append(name + ':' + p1 + ':' + p2)

    def Create_dlg_wrapper(self, name, dlg, params):
        return None

    def Allow_single_dialogs(self, flag):
        LOG.append('single:' + str(flag))

    def Show_try_to_close_dlg(self):
        LOG.append('try_close')

    def prepare_serialization(self):
        return [{'dlg': 'shop', 'param': '1'}, {'dlg': 'letter'}]

    def deserialization(self, waiting):
        for entry in waiting:
            LOG.append('waiting:' + entry['dlg'])

    def Open_dialog(self, name, param, params):
        text = 'open:' + name + ':' + param + ':' + str(len(params))
        for key in ['n', 's']:
            if key in params:
                text = text + ':' + key + '=' + str(params[key])
        LOG.append(text)


def create_dlg_mgr(mgr, profiles):
    return DlgMgr(mgr)


def log_text():
    text = ''
    for line in LOG:
        text = text + line + ','
    return text
)";

// The level script's side of the waiting dialogs.
const char* const kLevelScript = R"(
STATE = {'stored': []}

def Set_awaiting_dlg_info(waiting):
    STATE['stored'] = waiting

def Get_awaiting_dlg_info():
    result = []
    for entry in STATE['stored']:
        result.append(entry)
    result.append({'dlg': 'from_save'})
    return result

def stored_text():
    text = ''
    for entry in STATE['stored']:
        text = text + entry['dlg'] + ','
    return text
)";

// A level script that opens dialogs, with and without parameters.
const char* const kLevelDialogScript = R"(
def open_shop():
    dlg.Open('Shop', 'farm1', {'n': 2.5, 's': 'x'})

def open_menu():
    dlg.Open('IngameMenu', '')
)";

// Opens up protected state of the application, so that a case can pretend a level is open or
// install a manager without running the game.
class TestApp : public GameApp {
public:
    TestApp() { mScriptPrecompiler = new NPrecompileTP(); }
    void OpenLevel(bool open) { mLevelGameOpen = open; }
    void SetDialogsMgr(const yasper::ptr<DialogsMgr>& manager) { mDialogsMgr = manager; }
};

// The open level's board and interface as the dialog manager reaches them.
class LevelUiStub : public ILevelUi {
public:
    // One entry for each call in the order of arrival, prefixed by its route ("board:", "hud:" or
    // plain "hover"), so a message sent down the wrong route shows in the comparison.
    std::vector<std::string> calls;
    void OnBoardMessage(const AvString& name, const AvString& param1,
                        const AvHashDict<std::string, std::string>&) override
    {
        calls.push_back("board:" + name + ":" + param1);
    }
    void ResetHoverItem() override { calls.push_back("hover"); }
    bool PostInterfaceMessage(const AvString& name, const AvString& param1) override
    {
        calls.push_back("hud:" + name + ":" + param1);
        return true;
    }
};

// Each case gets a fresh application, script folder and manager. Messages sent with SendMsg reach
// the script in Update, so a case sends, calls Update and then compares Log().
class DialogsMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CTest runs the cases of this program side by side: each process compiles its script in a folder
        // of its own, so one case never reads a file another is writing or removing.
        mHome = std::filesystem::current_path();
        mFolder = mHome / ("dialogs_mgr." + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder / "res/scripts");
        std::filesystem::current_path(mFolder);
        std::ofstream("res/scripts/dlg_mgr.py") << kScript;
        std::ofstream("res/scripts/level_board.py") << kLevelScript;
        std::ofstream("res/scripts/level_dialogs.py") << kLevelDialogScript;
        app.GetPrecompiler()->AddScripts("dlg_mgr;level_board;level_dialogs");
        app.GetPrecompiler()->Run();
        // Built only after the precompiler has run, since the manager takes its script by module
        // name.
        manager = std::make_unique<DialogsMgr>(&app, "dlg_mgr");
    }
    void TearDown() override
    {
        // The manager and its machine go while the script folder still exists and is still the
        // working directory.
        manager.reset();
        std::filesystem::current_path(mHome);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::filesystem::path mHome;
    std::filesystem::path mFolder;

    // Calls into the script directly, past the message queue: it shows what has been delivered so
    // far, and messages still waiting are absent.
    std::string Log()
    {
        std::string text;
        manager->GetVm()->Call("dlg_mgr", "log_text", ">s", &text);
        return text;
    }

    // Waits (bounded) until the loading thread has queued its hand-back.
    void WaitForHandBack() { ASSERT_TRUE(apptest::WaitForHandBack(*manager)); }

    // Declared before the manager, which holds its address: members are destroyed in reverse
    // order, so the application outlives it.
    TestApp app;
    std::unique_ptr<DialogsMgr> manager;
};

TEST_F(DialogsMgrTest, HandBackKeepsItsPlaceAmongTheMainThreadsMessages)
{
    enginetest::LogCapture log;
    std::atomic<int32_t> param{0};
    // The builder runs on the loading thread and captures locals by reference. They are atomic for
    // that reason, and a case must wait for the hand-back before it returns.
    manager->SetLevelBuilder([&](int32_t p) {
        param = p;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    });
    manager->SendMsg("first", "a", "b", nullptr);
    ASSERT_TRUE(manager->OnThreadStart(2, 7, true));
    WaitForHandBack();
    manager->SendMsg("after", "", "", nullptr);
    manager->Update(10);

    // The parameter packs episode and level as episode * 100 + level, here 2 * 100 + 7 = 207, and
    // its negative sign marks a load from a save.
    EXPECT_EQ(param.load(), -207);
    EXPECT_EQ(Log(), "first:a:b,level_loading_complete::,after::,");
    EXPECT_FALSE(manager->IsAwaiting());
    EXPECT_FALSE(manager->IsLoadingLevel()) << "the delivered hand-back deletes the thread";
    EXPECT_TRUE(log.contains("(episode:2, level:7, index:207)"));
}

TEST_F(DialogsMgrTest, ASecondLoadIsRefusedUntilTheHandBackIsDelivered)
{
    // Holds the first build open until the test lets it go, so the refusal "while the thread runs"
    // doesn't depend on timing.
    std::atomic<bool> release{false};
    std::atomic<int32_t> builds{0};
    manager->SetLevelBuilder([&](int32_t) {
        ++builds;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    ASSERT_TRUE(manager->OnThreadStart(1, 1, false));
    EXPECT_FALSE(manager->OnThreadStart(1, 2, false)) << "while the thread runs";
    release = true;
    WaitForHandBack();
    EXPECT_FALSE(manager->OnThreadStart(1, 2, false)) << "while the hand-back waits";
    manager->Update(10);
    // The two refused requests are dropped, not queued: delivering the hand-back starts no further
    // build.
    EXPECT_EQ(builds.load(), 1);
    EXPECT_TRUE(manager->OnThreadStart(1, 2, false)) << "once it was delivered";
    WaitForHandBack();
    manager->Update(10);
    EXPECT_EQ(builds.load(), 2);
}

TEST_F(DialogsMgrTest, WhileALevelLoadsTheApplicationDrawsAFrameATenthOfASecond)
{
    // The test moves this clock by hand, so the frame intervals are exact however slowly the test
    // runs.
    int32_t clock = 5000;
    app.SetClock([&] { return clock; }, nullptr);
    // A second manager beside the fixture's, held by the shared pointer type that the application
    // takes.
    yasper::ptr<DialogsMgr> loading(new DialogsMgr(&app, "dlg_mgr"));
    app.SetDialogsMgr(loading);
    std::atomic<bool> release{false};
    loading->SetLevelBuilder([&](int32_t) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    EXPECT_TRUE(app.IsFrameWanted());
    EXPECT_TRUE(app.IsFrameWanted()) << "every frame without a level loading";
    ASSERT_TRUE(loading->OnThreadStart(1, 1, false));
    EXPECT_TRUE(app.IsFrameWanted()) << "the load's first frame at once";
    // One millisecond short of the interval gives no frame and the next one does. Asking again at
    // the same time gives none, because the granted frame restarts the interval.
    clock += GameApp::kLoadingFrameMs - 1;
    EXPECT_FALSE(app.IsFrameWanted());
    clock += 1;
    EXPECT_TRUE(app.IsFrameWanted());
    EXPECT_FALSE(app.IsFrameWanted());
    clock -= 50;
    EXPECT_TRUE(app.IsFrameWanted()) << "a clock that went back";
    release = true;
    ASSERT_TRUE(apptest::WaitForHandBack(*loading));
    // The clock hasn't moved since the last frame, so the refusal shows that the slower rate lasts
    // while the hand-back is still queued, although the build is over.
    EXPECT_FALSE(app.IsFrameWanted()) << "until the hand-back is delivered";
    loading->Update(10);
    EXPECT_TRUE(app.IsFrameWanted());
    EXPECT_TRUE(app.IsFrameWanted()) << "every frame once the level is handed back";
    app.SetDialogsMgr(yasper::ptr<DialogsMgr>());
}

TEST_F(DialogsMgrTest, AFailedBuildOrThreadIsReportedToTheScript)
{
    manager->SetLevelBuilder([](int32_t) { return false; });
    ASSERT_TRUE(manager->OnThreadStart(1, 3, false));
    WaitForHandBack();
    manager->Update(10);

    // The builder never runs this time: the thread itself is refused. OnThreadStart returns false,
    // yet the script still gets the same error message at the next Update, so its loading screen
    // isn't left waiting for an answer.
    KSysThread::refuseNextForTesting(1);
    EXPECT_FALSE(manager->OnThreadStart(1, 4, false));
    manager->Update(10);
    EXPECT_EQ(Log(), "level_loading_complete:error:,level_loading_complete:error:,");
    EXPECT_FALSE(manager->IsLoadingLevel());
}

// Accepted levels are 1 to 99 and episodes 1 to 21474835. Level 100 of episode 1 would give 200,
// the same index as episode 2 with level 0. Episode 21474835 with level 99 gives 2147483599, which
// fits 32 bits, while episode 21474836 would overflow from level 48 on and is refused whole.
TEST_F(DialogsMgrTest, ANumberNoLevelCanHaveIsRefusedWithoutAThread)
{
    std::atomic<int32_t> builds{0};
    manager->SetLevelBuilder([&](int32_t) {
        ++builds;
        return true;
    });
    // A saved game's header names the level Continue asks for: one naming none is a damaged save.
    const struct {
        int32_t episode;
        int32_t level;
    } numbers[] = {{0, 1}, {1, 0}, {-1, 1}, {1, 100}, {21474836, 1}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 1}};
    std::string expected;
    for (const auto& n : numbers) {
        SCOPED_TRACE(std::to_string(n.episode) + "_" + std::to_string(n.level));
        for (const bool fromSave : {true, false}) {
            EXPECT_FALSE(manager->OnThreadStart(n.episode, n.level, fromSave));
            EXPECT_FALSE(manager->IsLoadingLevel());
            manager->Update(10);
            // Each refusal adds exactly one message to the growing log. Only a load from a save
            // names a reason, in the second parameter.
            expected +=
                fromSave ? "level_loading_complete:error:UI_SAVE_REFUSED_DAMAGED," : "level_loading_complete:error:,";
            EXPECT_EQ(Log(), expected);
        }
    }
    EXPECT_EQ(builds.load(), 0);
    // The highest numbers the thread's parameter holds still start a thread.
    ASSERT_TRUE(manager->OnThreadStart(21474835, 99, true));
    WaitForHandBack();
    manager->Update(10);
    EXPECT_EQ(builds.load(), 1);
}

// The build-mode message leaves no trace in the log, as no level is open to take it.
TEST_F(DialogsMgrTest, ScriptCallsOfTheManager)
{
    manager->SendMsg("switch_to_build_mode", "x", "", nullptr);
    manager->AllowSingleDialogs(true);  // no loaded game was started: the script hears false
    manager->TryToClose();              // saving is not allowed: shuts down without asking
    EXPECT_TRUE(app.IsShuttingDown());
    manager->Update(10);
    EXPECT_EQ(Log(), "single:0,");

    manager->SetSaveAllowed(true);
    manager->TryToClose();
    // No Update comes between the call and this check: TryToClose reaches the script at once, not
    // through the queue.
    EXPECT_EQ(Log(), "single:0,try_close,");
}

TEST_F(DialogsMgrTest, NoLoadStartsWhileShuttingDown)
{
    app.Shutdown();
    EXPECT_FALSE(manager->OnThreadStart(1, 1, false));
    EXPECT_FALSE(manager->IsLoadingLevel());
}

TEST_F(DialogsMgrTest, BuildModeMessageGoesToTheOpenLevelsBoardOnly)
{
    LevelUiStub level;
    app.SetLevelUi(&level);
    manager->SendMsg("switch_to_build_mode", "on", "", nullptr);
    manager->Update(10);
    // The message is used up here, not kept for later: after the level opens, the board hears only
    // the second one.
    EXPECT_TRUE(level.calls.empty()) << "no level game is open";

    app.OpenLevel(true);
    manager->SendMsg("switch_to_build_mode", "on", "", nullptr);
    manager->SendMsg("other", "", "", nullptr);
    manager->Update(10);
    app.OpenLevel(false);
    // The stub is a local that dies before the application, so its pointer is taken back here.
    app.SetLevelUi(nullptr);
    EXPECT_EQ(level.calls, std::vector<std::string>{"board:switch_to_build_mode:on"});
    EXPECT_EQ(Log(), "other::,") << "the script never sees the build-mode message";
}

// The list goes from the manager's script into the level's and back. The level script adds
// "from_save" to its answer, which proves that the restored list was read from there and not
// remembered by the manager.
TEST_F(DialogsMgrTest, WaitingDialogsTravelThroughTheLevelScript)
{
    NVm level;
    level.Init();
    level.LoadModule("level_board");
    manager->PrepareSerialization(&level);
    std::string stored;
    level.Call("level_board", "stored_text", ">s", &stored);
    EXPECT_EQ(stored, "shop,letter,");

    manager->RestoreAwaitingDialogs(&level);
    EXPECT_EQ(Log(), "waiting:shop,waiting:letter,waiting:from_save,");

    // Without a level board nothing is asked.
    manager->PrepareSerialization();
    manager->RestoreAwaitingDialogs();
    EXPECT_EQ(Log(), "waiting:shop,waiting:letter,waiting:from_save,");
}

TEST_F(DialogsMgrTest, LevelScriptsOpenDialogsOfTheUserInterfaceMachine)
{
    // The application hands "dlg.Open" of a level machine to this manager's script.
    const yasper::ptr<DialogsMgr> shared(manager.release());
    app.SetDialogsMgr(shared);
    manager.reset();
    {
        NVm level;
        level.Init();
        // The level script uses "dlg" without importing it, so the modules are registered before
        // it is loaded.
        LevelScriptModules::Register(&level);
        level.LoadModule("level_dialogs");
        level.Call("level_dialogs", "open_shop", ">");
        level.Call("level_dialogs", "open_menu", ">");
    }
    std::string text;
    // The fixture's pointer has given up the manager, so Log() can't be used here. The entries
    // outlive the level machine because they are held by the manager's own.
    shared->GetVm()->Call("dlg_mgr", "log_text", ">s", &text);
    // The 2 after "farm1" counts the parameters. The number 2.5 shows up as 2, without its
    // fraction, and the call without a dictionary arrives with an empty one.
    EXPECT_EQ(text, "open:Shop:farm1:2:n=2:s=x,open:IngameMenu::0,");
    app.SetDialogsMgr(yasper::ptr<DialogsMgr>());
}

}  // namespace
