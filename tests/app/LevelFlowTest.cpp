// A level's flow through the application: the tests' fixture level opened on the dialog manager's
// loading thread and handed back to a user-interface script that starts it, stepped, paused and
// stopped; an unreadable level file back in the menu; a location switch behind the sublevel fade; focus
// loss in a level and in the menus; a level load while the menus post global events; what the board
// and the level timer ask of the real application: time up, the red gem, build mode and the close
// request through the board's entry points, and the level dump.

#include "../game/level/LevelFixture.h"
#include "LevelAppSupport.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "engine/TestFiles.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/WidgetManager.h"
#include "game/items/ILevelBoard.h"
#include "game/items/TemplatesReader.h"
#include "game/level/Game.h"
#include "game/level/IGameHud.h"
#include "game/level/ILevelUi.h"
#include "game/level/LevelBoard.h"
#include "game/map/MapCluster.h"
#include "game/map/MapTargetSpares.h"
#include "game/map/PassMap.h"
#include "game/profile/ScriptMachine.h"
#include "game/profile/UserStat.h"
#include "platform/yasper.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/lib/NPlayer.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/EventsManager.h"
#include "script/services/NGlobals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Sexy;

namespace {

using Strings = std::vector<std::string>;

// The user-interface script: records the messages it gets, starts a loaded level, and goes back to the
// menu when the load failed.
const char* const kUiScript = R"(
LOG = []

class DlgMgr(DialogsMgr_class):
    def on_create(self):
        pass

    def on_update(self, dt):
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        LOG.append(name + ':' + p1)
        if name == 'level_loading_complete':
            if p1 == '':
                self.StartLoadedGame()
            else:
                LOG.append('menu')

    def Create_dlg_wrapper(self, name, dlg, params):
        return None

    def Allow_single_dialogs(self, flag):
        LOG.append('single:' + str(flag))

    def Show_try_to_close_dlg(self):
        LOG.append('try_close')

    def Open_dialog(self, name, param, params):
        LOG.append('open:' + name)


def create_dlg_mgr(mgr, profiles):
    return DlgMgr(mgr)


def pause_on():
    DLG.PauseGame(1)


def pause_off():
    DLG.PauseGame(0)


def stop():
    DLG.StopGame()


def log_text():
    text = ''
    for line in LOG:
        text = text + line + ','
    return text
)";

const char* const kGlobals = R"(<globals>
  <String id="SCRIPTS" value="level_board"/>
  <Float id="CHEAT_BOOST_VALUE" value="3"/>
  <Integer id="DAY_START_TIME" value="50"/>
  <Integer id="NIGHT_ALPHA" value="150"/>
</globals>)";

Strings* gHudLog = nullptr;

// The in-level interface of these tests: records what the level game asks of it, and hands the board
// the level script's interface object as its script holder.
class RecordingHud : public apptest::ScriptHud {
public:
    RecordingHud() { Record("made"); }
    ~RecordingHud() override { Record("deleted"); }
    void Record(const std::string& text)
    {
        if (gHudLog) gHudLog->push_back(text);
    }
    void LoadEffects(bool fromSave, const yasper::ptr<LevelBoard>& board) override
    {
        Record(std::string("effects:") + (fromSave ? "1" : "0") + (board.IsValid() ? ":board" : ""));
    }
    void ReleaseBoard() override { Record("release_board"); }
    void ReleaseScriptObject() override { Record("release_script"); }
    void PostMessage(const AvString& name, const AvString&, const AvString&,
                     const AvHashDict<std::string, std::string>&) override
    {
        Record("post:" + name);
    }
    void Update() override { ++updates; }
    void HideTipsBox() override { Record("hide_tips"); }

    int updates = 0;
};

class LevelFlowTest : public ::testing::Test {
protected:
    void SetUp() override { MakeWorld(nullptr); }
    // The world anew, with the dialog descriptions when given.
    void MakeWorld(const char* dialogsXml)
    {
        world.reset();
        world = std::make_unique<apptest::LevelAppWorld>(
            "level_flow", kUiScript, kGlobals, [] { return static_cast<IGameHud*>(new RecordingHud()); }, dialogsXml);
        fixture = world->fixture.get();
        app = world->app.get();
        manager = world->manager;
        gHudLog = &hudLog;
    }
    void TearDown() override
    {
        world.reset();
        gHudLog = nullptr;
    }

    std::string UiLog()
    {
        std::string text;
        manager->GetVm()->Call("dlg_mgr", "log_text", ">s", &text);
        return text;
    }
    void CallUi(const char* function) { manager->GetVm()->Call("dlg_mgr", function, ">"); }

    void LoadLevel() { ASSERT_NO_FATAL_FAILURE(world->LoadLevel()); }
    void OpenAndStart() { ASSERT_NO_FATAL_FAILURE(world->OpenAndStart()); }
    LevelBoard& Board() { return *app->GetLevelGameObject()->GetBoard(); }
    Strings LevelCalls() { return leveltest::Calls(Board().GetVm()->GetMachine()); }

    enginetest::LogCapture mLog;
    std::unique_ptr<apptest::LevelAppWorld> world;
    leveltest::FixtureLevel* fixture = nullptr;
    apptest::LevelApp* app = nullptr;
    DialogsMgr* manager = nullptr;  // owned by the application
    Strings hudLog;
};

// The names of the level script's calls that preparing a level makes, in order; item creations count
// once, as "items".
Strings PrepareOrder(const Strings& calls)
{
    Strings out;
    for (const std::string& call : calls) {
        const std::string name = call.substr(0, call.find(':'));
        if (name == "create_building" || name == "create_item" || name == "create_unit") {
            if (out.empty() || out.back() != "items") out.push_back("items");
        } else if (name == "create_mgr" || name == "create_ui" || name == "Set_level_board" || name == "reset" ||
                   name == "On_init_complete" || name == "Hardcode_on_start" || name == "show_start_dlg") {
            out.push_back(call);
        }
    }
    return out;
}

TEST_F(LevelFlowTest, FixtureLevelOpensOnTheLoadingThreadStartsStepsPausesAndStops)
{
    LoadLevel();
    // Built, but not handed back: the main thread sees no level game yet.
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);
    EXPECT_FALSE(app->GetUserStat().IsValid());
    EXPECT_EQ(app->GetCurrentGameBoard(), nullptr);
    EXPECT_FALSE(app->IsLevelGameRegistered());
    EXPECT_EQ(app->GetHud(), nullptr);

    app->UpdateFrames();
    EXPECT_EQ(UiLog(), "level_loading_complete:,single:1,");
    Game* game = app->GetLevelGameObject();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(app->GetCurrentGameBoard(), static_cast<ILevelBoard*>(game->GetBoard().get()));
    EXPECT_TRUE(app->IsGameStarted());
    EXPECT_EQ(PrepareOrder(LevelCalls()),
              (Strings{"create_mgr:buildings_mgr", "create_mgr:units_mgr", "create_mgr:tasks_mgr",
                       "create_mgr:quests_mgr", "create_mgr:events_mgr", "create_ui", "Set_level_board", "reset",
                       "items", "On_init_complete:0", "Hardcode_on_start:1:1", "show_start_dlg:1"}));
    EXPECT_EQ(hudLog, (Strings{"made", "effects:0:board", "post:on_create"}));

    // Start resources and time come from the level settings (a missing one gives 0).
    const yasper::ptr<UserStat> stat = app->GetUserStat();
    ASSERT_TRUE(stat.IsValid());
    EXPECT_EQ(stat->GetResValue("food"), 40);
    EXPECT_EQ(stat->GetResValue("coins"), 0);
    EXPECT_EQ(stat->normTime, 900000);

    // Every item the reader handed over knows its board.
    LevelBoard& board = Board();
    const yasper::ptr<MapCluster> cluster = board.FindCluster(0);
    ASSERT_TRUE(cluster.IsValid());
    EXPECT_GE(cluster->mapItems.size() + cluster->units.size(), 10u);
    for (const yasper::ptr<CoreItem>& item : cluster->mapItems) EXPECT_EQ(item->board, &board) << item->uid;
    for (const yasper::ptr<Unit>& unit : cluster->units) EXPECT_EQ(unit->board, &board) << unit->uid;

    // Running: board and interface in the widget tree, the board steps every update.
    EXPECT_TRUE(game->HasWidget(&board));
    const int32_t tick = board.tick;
    for (int i = 0; i < 5; ++i) app->UpdateFrames();
    EXPECT_EQ(board.tick, tick + 5);

    // Paused by the script: neither the board nor the level timer moves.
    CallUi("pause_on");
    EXPECT_TRUE(game->IsPaused());
    const int elapsed = stat->timeElapsed;
    for (int i = 0; i < 5; ++i) app->UpdateFrames();
    EXPECT_EQ(board.tick, tick + 5);
    EXPECT_EQ(stat->timeElapsed, elapsed);
    CallUi("pause_off");
    app->UpdateFrames();
    EXPECT_EQ(board.tick, tick + 6);

    // Stopped: no level game, no board in the item slot, the interface gone.
    hudLog.clear();
    CallUi("stop");
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);
    EXPECT_EQ(ILevelBoard::GetCurrentGameBoard(), nullptr);
    EXPECT_FALSE(app->GetUserStat().IsValid());
    EXPECT_FALSE(app->IsGameRunning());
    EXPECT_EQ(hudLog, (Strings{"release_board", "release_script", "deleted"}));
}

// A dialog shown over the running level (the dialog manager tells the level so): the interface's tip box
// goes with the board's item under the pointer; an old tip of a panel stood behind the shop.
TEST_F(LevelFlowTest, ADialogOverTheLevelTakesAwayTheInterfacesTip)
{
    LoadLevel();
    app->UpdateFrames();
    ILevelUi* level = app->GetLevelUi();
    ASSERT_NE(level, nullptr);
    hudLog.clear();
    level->ResetHoverItem();
    EXPECT_EQ(hudLog, (Strings{"hide_tips"}));
}

TEST_F(LevelFlowTest, RenderTargetsMadeWhileALevelLoadsGoToItsMapAndNoneAreMadeForARunningLevel)
{
    LoadLevel();
    // What each update does while the loader runs.
    app->PrepareWhileLevelLoads();
    EXPECT_EQ(MapTargetSpares::HeldCount(), 2);
    app->UpdateFrames();
    ASSERT_NE(app->GetLevelGameObject(), nullptr);
    EXPECT_EQ(MapTargetSpares::HeldCount(), 0);
    const yasper::ptr<PassMap> map = Board().GetCurrentPassMap();
    ASSERT_TRUE(map.IsValid());
    EXPECT_TRUE(map->mainTarget.IsValid());
    EXPECT_TRUE(map->alphaTarget.IsValid());
    // A running level has its targets: nothing is made to wait for the next one.
    app->PrepareWhileLevelLoads();
    EXPECT_EQ(MapTargetSpares::HeldCount(), 0);
}

TEST_F(LevelFlowTest, TheDialogsFontsTakenUpWhileALevelLoadsStayThroughTheTurnsPurges)
{
    FontManager* fonts = app->GetFontManager();
    ASSERT_NE(fonts, nullptr);
    const auto takenAsNew = [&] {
        // A dialog's request for its two fonts: how many of them were made anew (the handles go at once,
        // so only the font manager can keep them).
        SharedItemRef<SexyFont> header;
        SharedItemRef<SexyFont> body;
        bool headerNew = false;
        bool bodyNew = false;
        const std::u16string path = app->GetSystemFontsFolder() + u"arial.ttf";
        fonts->GetSharedFont(header, u"14", path, std::u16string(), &headerNew);
        fonts->GetSharedFont(body, u"12", path, std::u16string(), &bodyNew);
        return int(headerNew) + int(bodyNew);
    };
    LoadLevel();
    app->PrepareWhileLevelLoads();
    app->UpdateFrames();
    ASSERT_NE(app->GetLevelGameObject(), nullptr);
    for (int turn = 0; turn < 3; ++turn) {
        fonts->PurgeUnused(false);
        EXPECT_EQ(takenAsNew(), 0) << "turn " << turn;
    }
}

// While the first level loads, the fonts of its first frame are taken up once: the interface's (here only
// the raw materials' counts: the file gives the panels no looks), then those the dialog file gives the
// start dialog the level script opens in that frame. A file without that dialog adds none, and says
// nothing.
TEST_F(LevelFlowTest, TheStartDialogsFontsAreTakenUpOnceWhileTheFirstLevelLoads)
{
    const std::string styles = R"(<styles>
        <style name="TextTitle"><font name="FONT_TITLE_26"/></style>
        <style name="TextBody"><font name="FONT_16"/></style>
        <style name="BtnStd"><font name="FONT_MENU_20"/></style>
      </styles>)";
    const std::string otherDialog = R"(<dialog id="LevelCompleteDlg"><controls>
          <control id="title" type="text" style="TextTitle"><font name="FONT_OTHER"/></control>
        </controls></dialog>)";
    const std::string startDialog = R"(<dialog id="LevelStartDlg"><controls>
          <control id="title" type="text" style="TextTitle"/>
          <control id="goal" type="text" style="TextBody"/>
          <control id="ID_OK" type="button" style="BtnStd"/>
        </controls></dialog>)";
    const struct {
        std::string dialogs;
        std::vector<std::u16string> fonts;
    } cases[] = {
        {otherDialog + startDialog, {u"FONT_14", u"FONT_TITLE_26", u"FONT_16", u"FONT_MENU_20"}},
        {otherDialog, {u"FONT_14"}},
    };
    for (const auto& c : cases) {
        MakeWorld(("<root>" + styles + "<dialogs>" + c.dialogs + "</dialogs></root>").c_str());
        LoadLevel();
        app->TakeFontsAsked();
        const size_t logged = mLog.text().size();
        app->PrepareWhileLevelLoads();
        EXPECT_EQ(app->TakeFontsAsked(), c.fonts) << c.dialogs;
        const std::string lines = mLog.text().substr(logged);
        EXPECT_EQ(lines.find("ERROR"), std::string::npos) << lines;
        app->PrepareWhileLevelLoads();
        EXPECT_TRUE(app->TakeFontsAsked().empty()) << "once a process";
        app->UpdateFrames();
        ASSERT_NE(app->GetLevelGameObject(), nullptr);
    }
}

// The dialogs' shared fonts (the buttons' own one among them) are made ready while the first level loads,
// off the drawing thread: their glyphs are placed before any frame measures or draws them.
TEST_F(LevelFlowTest, TheDialogsSharedFontsAreMadeReadyWhileTheFirstLevelLoads)
{
    const char* installed = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(installed)) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
    const std::string folder = "flow_system_fonts_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(installed, folder + "arial.ttf", std::filesystem::copy_options::overwrite_existing);
    app->UseSystemFontsFolder(std::u16string(folder.begin(), folder.end()));
    // The shared fonts an earlier test kept (from a folder without the file) go.
    app->GetFontManager()->PurgeUnused(true);
    LoadLevel();
    app->PrepareWhileLevelLoads();
    SharedItemRef<SexyFont> header;
    SharedItemRef<SexyFont> body;
    Dialog::GetSharedFonts(app, header, body);
    ASSERT_TRUE(header.Get() && body.Get());
    ASSERT_TRUE(header->HasFace() && body->HasFace());
    app->WaitForFirstFrameFonts();
    EXPECT_TRUE(body->IsFacePrepared()) << "the buttons' font is placed before the level's first frame";
    EXPECT_TRUE(header->IsFacePrepared());
    app->UpdateFrames();
    EXPECT_NE(app->GetLevelGameObject(), nullptr);
    header.Release();
    body.Release();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

TEST_F(LevelFlowTest, AnUnreadableLevelFileGoesBackToTheMenuAndTheNextLoadWorks)
{
    const std::string map = enginetest::readText(fixture->MapPath(0));
    fixture->Write("level1_1.xml", "<root><passabilities rows=");
    LoadLevel();
    app->UpdateFrames();
    EXPECT_EQ(UiLog(), "level_loading_complete:error,menu,");
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);
    EXPECT_EQ(ILevelBoard::GetCurrentGameBoard(), nullptr) << "the half-built board left the item slot";
    EXPECT_EQ(hudLog, (Strings{"made", "release_board", "release_script", "deleted"}));
    EXPECT_FALSE(app->IsGameRunning());

    // A start request without a built game only logs.
    enginetest::LogCapture log;
    app->StartLoadedGame();
    EXPECT_TRUE(log.contains("no level game was built"));
    EXPECT_FALSE(app->IsGameRunning());

    fixture->Write("level1_1.xml", map);
    OpenAndStart();
}

// The level's settings, its map and the templates its items are made from: the one that cannot be read is
// named to the player (after the text id of the main menu's line) and in the log.
TEST_F(LevelFlowTest, ALevelFileThatCannotBeReadIsNamedToThePlayer)
{
    const std::string folder = "res/xml/" + fixture->Mode() + "/";
    for (const char* file : {"level_settings1_1.xml", "level1_1.xml", "templates.xml"}) {
        SCOPED_TRACE(file);
        const std::string text = enginetest::readText(folder + file);
        fixture->Write(file, "<root><level");
        // The templates are read at the first level's start.
        TemplatesReader::ReleaseInstance();
        EXPECT_FALSE(app->OpenLevel(1, 1));
        EXPECT_EQ(app->GetLevelGameObject(), nullptr);
        EXPECT_EQ(app->TakeLevelLoadFailure(), "UI_LEVEL_NOT_LOADED " + folder + file);
        EXPECT_TRUE(
            mLog.contains("Game::PreStart: the level file '" + folder + file + "' of location 0 could not be read"));
        fixture->Write(file, text);
        TemplatesReader::ReleaseInstance();
    }
    OpenAndStart();
    EXPECT_EQ(app->TakeLevelLoadFailure(), "");
}

TEST_F(LevelFlowTest, WithoutAnInLevelInterfaceNoLevelOpens)
{
    Game::HudFactory() = nullptr;
    LoadLevel();
    app->UpdateFrames();
    EXPECT_EQ(UiLog(), "level_loading_complete:error,menu,");
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);
    EXPECT_TRUE(hudLog.empty());
}

TEST_F(LevelFlowTest, OpeningALevelWhileOneIsOpenIsRefused)
{
    OpenAndStart();
    Game* game = app->GetLevelGameObject();
    enginetest::LogCapture log;
    EXPECT_FALSE(app->OpenLevel(1, 2));
    EXPECT_TRUE(log.contains("refused, a level game is open"));
    EXPECT_EQ(app->GetLevelGameObject(), game);
    EXPECT_EQ(app->GetCurrentGameBoard(), static_cast<ILevelBoard*>(game->GetBoard().get()));
}

TEST_F(LevelFlowTest, SublevelFadeBlocksInputInBothHalvesAndTheMainLocationIsNeverACave)
{
    OpenAndStart();
    LevelBoard& board = Board();
    // The sublevel is a cave; so, by its settings, is the main location, which still gets game music.
    auto underlevel = [](std::string text) {
        const std::string at = "<settings>";
        return text.insert(text.find(at) + at.size(), "<a name=\"level_type\" value=\"underlevel\"/>");
    };
    fixture->Write("level_settings1_1_1.xml",
                   underlevel(enginetest::readText(leveltest::FixturePath("level_settings1_1_1.xml"))));

    WidgetManager& widgets = app->Widgets();
    auto stepMs = [&](int ms) {
        for (int i = 0; i < ms / 10; ++i) app->UpdateFrames();
    };

    app->StartSublevelFade(1);
    EXPECT_EQ(NPlayer::Instance()->GetCurrentTrack(), 5) << "cave music";
    EXPECT_TRUE(app->IsInputBlocked());
    EXPECT_FALSE(widgets.MouseDown(300, 300, 1));
    stepMs(240);
    EXPECT_EQ(board.currentLocation, 0) << "still fading out";
    stepMs(20);
    EXPECT_EQ(board.currentLocation, 1) << "faded out: switched";
    EXPECT_TRUE(app->IsInputBlocked());
    EXPECT_FALSE(widgets.MouseDown(300, 300, 1));
    EXPECT_FALSE(widgets.MouseUp(300, 300, 1));
    stepMs(260);
    EXPECT_FALSE(app->IsInputBlocked()) << "faded in";
    EXPECT_FLOAT_EQ(app->ScreenFade(), 0.0f);

    fixture->Write("level_settings1_1.xml",
                   underlevel(enginetest::readText(leveltest::FixturePath("level_settings1_1.xml"))));
    app->StartSublevelFade(0);
    const int track = NPlayer::Instance()->GetCurrentTrack();
    EXPECT_GE(track, 1);
    EXPECT_LE(track, 4) << "game music, never the cave's";
    stepMs(520);
    EXPECT_EQ(board.currentLocation, 0);
    EXPECT_FALSE(app->IsInputBlocked());
}

TEST_F(LevelFlowTest, ALocationThatCannotBeReadLeavesTheBoardWhereItIs)
{
    OpenAndStart();
    LevelBoard& board = Board();
    fixture->Remove("level1_1_1.xml");
    app->StartSublevelFade(1);
    for (int i = 0; i < 60; ++i) app->UpdateFrames();
    EXPECT_EQ(board.currentLocation, 0);
    EXPECT_FALSE(board.FindCluster(1).IsValid());
    EXPECT_FALSE(app->IsInputBlocked()) << "the fade ends all the same";
    EXPECT_TRUE(app->IsGameRunning());
}

TEST_F(LevelFlowTest, FocusLossPausesALevelAndOnlySuspendsSoundInTheMenus)
{
    app->LostFocus();  // the menus: nothing to pause
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);

    OpenAndStart();
    Game* game = app->GetLevelGameObject();
    leveltest::ClearCalls(Board().GetVm()->GetMachine());
    app->LostFocus();
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(LevelCalls(), Strings{"Open_game_menu"});

    // Already paused: the menu is not opened again, the game stays paused.
    app->LostFocus();
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(LevelCalls(), Strings{"Open_game_menu"});
}

// Records the global events a menu queue receives.
class MenuQueue : public IMsgListener {
public:
    MenuQueue() { mQueue.AddListener(this); }
    void Register() { EventsManager::Instance()->AddMsgSystem(&mQueue); }
    ~MenuQueue() override
    {
        if (EventsManager::Instance().IsValid()) EventsManager::Instance()->RemoveMsgSystem(&mQueue);
    }
    void OnMsg(const AvString&, const AvString&, const AvString&, const AvHashDict<std::string, std::string>&) override
    {
        ++received;
    }
    void Deliver() { mQueue.Update(10); }
    NMsgSystem mQueue;
    int received = 0;
};

TEST_F(LevelFlowTest, ALevelLoadsWhileTheMenusPostGlobalEvents)
{
    MenuQueue menu;
    menu.Register();
    ASSERT_TRUE(manager->OnThreadStart(1, 1, false));
    // The main thread keeps posting and delivering events while the loading thread clears the events
    // manager and registers the new level's queues.
    int posted = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!manager->IsAwaiting() && std::chrono::steady_clock::now() < until) {
        EventsManager::Instance()->AddEvent("menu_tick", "", "", nullptr);
        EventsManager::Instance()->Update(10);
        menu.Deliver();
        ++posted;
    }
    ASSERT_TRUE(manager->IsAwaiting());
    EXPECT_GT(posted, 0);
    app->UpdateFrames();
    ASSERT_NE(app->GetLevelGameObject(), nullptr);
    EXPECT_EQ(UiLog(), "level_loading_complete:,single:1,");
    EXPECT_TRUE(app->IsGameRunning());
}

// The fixture's level served as level 1_2: by its numbers a timed level with night (level 1_1 has
// neither), loaded, handed back and started by the script.
void OpenAsLevelOneTwo(leveltest::FixtureLevel& fixture, DialogsMgr& manager, apptest::LevelApp& app)
{
    for (const char* name : {"level_settings1_1.xml", "level1_1.xml"}) {
        std::string target = name;
        target.replace(target.find("1_1"), 3, "1_2");
        fixture.Write(target, enginetest::readText(leveltest::FixturePath(name)));
    }
    ASSERT_TRUE(manager.OnThreadStart(1, 2, false));
    ASSERT_TRUE(apptest::WaitForHandBack(manager));
    app.UpdateFrames();
    ASSERT_NE(app.GetLevelGameObject(), nullptr);
    ASSERT_TRUE(app.IsGameRunning());
}

int CountOf(const Strings& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

TEST_F(LevelFlowTest, TimeUpOpensTheLevelFailedDialogAndNightFalls)
{
    ASSERT_NO_FATAL_FAILURE(OpenAsLevelOneTwo(*fixture, *manager, *app));
    LevelBoard& board = Board();
    ASSERT_FALSE(board.night.disabled);
    const yasper::ptr<UserStat> stat = app->GetUserStat();
    ASSERT_TRUE(stat.IsValid());
    ASSERT_GT(stat->levelTime, 0) << "a timed level";
    // Day has come (after 50 ms); the clock has filled up and shows 30 ms.
    for (int i = 0; i < 10; ++i) app->UpdateFrames();
    ASSERT_EQ(board.night.nightLevel, 0.0f);
    stat->timeRefilling = false;
    stat->timeLeft = 30;

    enginetest::LogCapture log;
    for (int i = 0; i < 3; ++i) app->UpdateFrames();
    EXPECT_FALSE(board.timeIsUp);
    EXPECT_EQ(UiLog().find("open:"), std::string::npos);
    app->UpdateFrames();
    // The level timer reached the board through the application: the level script's "Time_is_up"
    // asked the user-interface scripts for the level-failed dialog, and night falls.
    EXPECT_TRUE(log.contains("__TIME IS UP!__"));
    EXPECT_TRUE(board.timeIsUp);
    EXPECT_EQ(CountOf(LevelCalls(), "Time_is_up"), 1);
    EXPECT_NE(UiLog().find("open:LevelFailedDlg,"), std::string::npos) << UiLog();
    EXPECT_TRUE(board.night.falling);
    for (int i = 0; i < 100; ++i) app->UpdateFrames();
    EXPECT_GT(board.night.nightLevel, 0.0f);
    EXPECT_LT(board.night.nightLevel, 150.0f);
    for (int i = 0; i < 200; ++i) app->UpdateFrames();
    EXPECT_EQ(board.night.nightLevel, 150.0f) << "full night after 2500 ms";
    EXPECT_EQ(CountOf(LevelCalls(), "Time_is_up"), 1) << "the time is up once";
}

TEST_F(LevelFlowTest, ARedGemInTheStockRaisesTheBoardsCoefficient)
{
    OpenAndStart();
    LevelBoard& board = Board();
    const yasper::ptr<UserStat> stat = app->GetUserStat();
    ASSERT_TRUE(stat.IsValid());
    stat->AddResValue("gem_red", 3);
    EXPECT_FLOAT_EQ(board.redGemCoefficient, 1.5f);
    stat->SubResValue("gem_red", 1);
    EXPECT_FLOAT_EQ(board.redGemCoefficient, 1.375f);
}

TEST_F(LevelFlowTest, BuildModeAndTheCloseRequestGoThroughTheBoardsEntryPoints)
{
    OpenAndStart();
    LevelBoard& board = Board();
    // The user-interface script's "switch_to_build_mode" goes into the board's queue, never to the
    // script's "on_msg", and the board enters build mode on its own update.
    manager->SendMsg("switch_to_build_mode", "well", "", nullptr);
    EXPECT_EQ(board.GetGameState(), "game_default");
    for (int i = 0; i < 3; ++i) app->UpdateFrames();
    EXPECT_EQ(board.GetGameState(), "game_build");
    EXPECT_EQ(board.buildTemplateName, "well");
    EXPECT_EQ(UiLog().find("switch_to_build_mode"), std::string::npos) << UiLog();

    // The window's close button asks the player while saving is allowed...
    manager->SetSaveAllowed(true);
    app->OnClose();
    EXPECT_NE(UiLog().find("try_close,"), std::string::npos) << UiLog();
    EXPECT_FALSE(app->IsShuttingDown());
    // ...and otherwise closes as without a level.
    manager->SetSaveAllowed(false);
    app->OnClose();
    EXPECT_TRUE(app->IsShuttingDown());
}

// What the null guard does when a native function of the level script meets an empty pointer: it asks
// for the level dump.
tinypy::tp_obj AskForTheLevelDump(tinypy::tp_machine*)
{
    yasper::GetNullGuardDumpHook()();
    return tinypy::tp_None;
}

TEST_F(LevelFlowTest, TheLevelDumpWritesTheLevelScriptsCallStack)
{
    enginetest::LogCapture log;
    app->DumpLevel();
    EXPECT_FALSE(log.contains("+++++++")) << "no level game: no dump";
    OpenAndStart();
    ASSERT_NE(yasper::GetNullGuardDumpHook(), nullptr);
    Board().GetVm()->AddBuiltinFunction("ask_for_the_level_dump", &AskForTheLevelDump);
    profiletest::ScriptMachine runner(Board().GetVm()->GetMachine());
    ASSERT_TRUE(runner.Run("def failing_rule():\n    ask_for_the_level_dump()\nfailing_rule()\n"))
        << runner.ExceptionText();
    const std::string text = log.text();
    const size_t begin = text.find("+++++++ level=1 >>");
    const size_t end = text.find("<< +++++++");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string dump = text.substr(begin, end - begin);
    EXPECT_NE(dump.find("episode=1 location=0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("TPE: File \"test.py\", line 2"), std::string::npos) << dump;
    EXPECT_NE(dump.find("failing_rule"), std::string::npos) << dump;
}

}  // namespace

// At the menus (no level open) the window's close button asks the question the main menu's Exit asks, as
// in a level; the program goes on until it is answered.
TEST_F(LevelFlowTest, TheCloseRequestAtTheMenusAsksFirst)
{
    ASSERT_EQ(app->GetLevelGameObject(), nullptr);
    app->OnClose();
    EXPECT_NE(UiLog().find("try_close,"), std::string::npos) << UiLog();
    EXPECT_FALSE(app->IsShuttingDown());
}
