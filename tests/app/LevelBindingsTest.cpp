// The dialog manager's and the script dialogs' level methods through a real user-interface machine: the
// tests' fixture level opened on the loading thread and started, then every level question asked with
// and without the running level (never an exception without one), the level's state changed through the
// dialog methods, and the level statistics (full statistics keys, gems, the end-of-level record).

#include "../game/level/LevelFixture.h"
#include "LevelAppSupport.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "app/LevelStatBindings.h"
#include "engine/TestFiles.h"
#include "game/level/Game.h"
#include "game/level/IGameHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/level/PriorityCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/LetterItem.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

using Strings = std::vector<std::string>;

const char* const kDialogs = R"(<root><styles/><dialogs>
  <dialog id="Box"><rect x="0" y="0" w="200" h="100"/><controls/></dialog>
</dialogs></root>)";

const char* const kGlobals = R"(<globals>
  <String id="SCRIPTS" value="level_board"/>
</globals>)";

// The user-interface script: starts a loaded level, and asks the level questions of the manager and of
// one dialog ("answers"), changes the level through them ("act") and reads the statistics.
const char* const kUiScript = R"(
class Box(Dialog_class):
    pass


class DlgMgr(DialogsMgr_class):
    def on_create(self):
        pass

    def on_update(self, dt):
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'level_loading_complete' and p1 == '':
            self.StartLoadedGame()

    def Create_dlg_wrapper(self, name, dlg, params):
        return Box(dlg)

    def Allow_single_dialogs(self, flag):
        pass

    def Show_try_to_close_dlg(self):
        pass


S = {}


def create_dlg_mgr(mgr, profiles):
    S['mgr'] = DlgMgr(mgr)
    return S['mgr']


def box():
    if 'box' not in S:
        S['box'] = S['mgr'].CreateDlg('Box', 'Box', {})
    return S['box']


def joined(items):
    out = ''
    for item in items:
        out = out + str(item) + ';'
    return out


def names(entries):
    out = []
    for entry in entries:
        # name/subtype/ then the flags can_build, is_visible, is_new, has_no_water
        out.append(entry['name'] + '/' + entry['subtype'] + '/' + str(entry['can_build']) + str(entry['is_visible']) + str(entry['is_new']) + str(entry['has_no_water']))
    return out


def answers():
    m = S['mgr']
    d = box()
    out = ''
    out = out + 'IsGamePaused=' + str(m.IsGamePaused()) + '|'
    out = out + 'GetBuildableList=' + joined(names(m.GetBuildableList())) + '|'
    out = out + 'GetLettersList=' + str(len(m.GetLettersList())) + '|'
    out = out + 'IsGeneralCloudShown=' + str(m.IsGeneralCloudShown()) + '|'
    out = out + 'AddXmlOverEffect=' + str(m.AddXmlOverEffect('spark', {'x': 3, 'y': 4})) + '|'
    out = out + 'ULI_CanBuildPriority=' + str(d.ULI_CanBuildPriority('well')) + '|'
    out = out + 'HasEnoughBuilders=' + str(d.HasEnoughBuilders('well')) + '|'
    out = out + 'GetBuildTaskTemplate=' + joined(d.GetBuildTaskTemplate()) + '|'
    out = out + 'IsException=' + str(d.IsException('well')) + '|'
    out = out + 'HasBuilding=' + str(d.HasBuilding('well', 'level_1')) + '|'
    out = out + 'WasBuilding=' + str(d.WasBuilding('well')) + '|'
    out = out + 'GetLevelSettings=' + str(len(d.GetLevelSettings())) + '|'
    out = out + 'GetTotalGems=' + joined(d.GetTotalGems()) + '|'
    out = out + 'GetFullStats=' + str(len(d.GetFullStats()) > 0) + '|'
    out = out + 'HasActiveMapPlaces=' + str(d.HasActiveMapPlaces('farm1', 'farm')) + '|'
    out = out + 'HasOnlyDeactivatedMapPlaces=' + str(d.HasOnlyDeactivatedMapPlaces('farm1', 'farm')) + '|'
    out = out + 'HasGranite=' + str(d.HasGranite()) + '|'
    return out


def act(name):
    m = S['mgr']
    d = box()
    if name == 'draw_off':
        m.DrawGame(0)
    if name == 'draw_on':
        m.DrawGame(1)
    if name == 'pause':
        m.PauseGame(1)
    if name == 'fake_bg_on':
        d.ShowFakeBG(1)
    if name == 'fake_bg_off':
        d.ShowFakeBG(0)
    if name == 'tips_off':
        m.DisableGameTips(1)
    if name == 'camera_stop':
        m.DisableCameraMove()
    if name == 'focus':
        m.SetFocusLB()
    if name == 'camera_to_well':
        m.MoveCameraToUID('well')
    if name == 'tasks_msg':
        d.SendMsgTasks('go', 'a', 'b', {'k': 'v'})
    if name == 'tasks_msg_short':
        d.SendMsgTasks('stop')
    if name == 'clicked_well':
        m.SetBuildingClicked('well')
    if name == 'letters_read':
        m.ResetLettersUnread()
    if name == 'gem_ruby':
        d.AppendGem('ruby')
    if name == 'apply_keep':
        d.ApplyLevelStat(1)
    if name == 'apply_drop':
        d.ApplyLevelStat(0)
    return ''


def has_building(a, b, c, e, f, count):
    d = box()
    if count == 2:
        return str(d.HasBuilding(a, b))
    if count == 3:
        return str(d.HasBuilding(a, b, c))
    if count == 4:
        return str(d.HasBuilding(a, b, c, e))
    return str(d.HasBuilding(a, b, c, e, f))


def letters():
    out = ''
    for letter in S['mgr'].GetLettersList():
        out = out + str(letter['index']) + ':' + letter['uid'] + ':' + str(letter['cur_location']) + ':' + str(letter['is_dlg']) + ':' + letter['secret_header'] + ':' + letter['secret_body'] + ';'
    return out


def total_gems():
    return joined(box().GetTotalGems())


def stat(key):
    stats = box().GetFullStats()
    if key not in stats:
        return 'missing'
    return str(stats[key])


def stat_count():
    return str(len(box().GetFullStats()))


def close():
    if 'box' in S:
        S['mgr'].CloseDialog(S['box'])
    return ''
)";

Strings* gHudLog = nullptr;

// The in-level interface of these tests: records what the dialogs ask of it, shows the general's cloud and
// answers 7 for an effect id.
class StatsHud : public apptest::ScriptHud {
public:
    int AddXmlOverEffect(const AvString& name, TPoint<float> point) override
    {
        Record("xml_effect:" + std::string(name) + ":" + std::to_string(int(point.x)) + ":" +
               std::to_string(int(point.y)));
        return 7;
    }
    void ShowFakeBG(bool show, const AvString& id) override
    {
        Record(std::string("fake_bg:") + (show ? "1:" : "0:") + std::string(id));
    }
    bool IsGeneralCloudShown() override { return true; }
    void DisableTipsBox(bool disabled) override { Record(std::string("tips_box:") + (disabled ? "1" : "0")); }

private:
    static void Record(const std::string& text)
    {
        if (gHudLog) gHudLog->push_back(text);
    }
};

class LevelBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<apptest::LevelAppWorld>(
            "level_bindings", kUiScript, kGlobals, [] { return static_cast<IGameHud*>(new StatsHud()); }, kDialogs);
        app = world->app.get();
        manager = world->manager;
        gHudLog = &hudLog;
    }
    void TearDown() override
    {
        // The dialog goes before the machine that holds its script object.
        app->StopGame();
        Ui("close");
        world.reset();
        gHudLog = nullptr;
    }

    std::string Ui(const char* function)
    {
        std::string text;
        manager->GetVm()->Call("dlg_mgr", function, ">s", &text);
        return text;
    }
    std::string Ui(const char* function, const std::string& argument)
    {
        std::string text;
        manager->GetVm()->Call("dlg_mgr", function, "s>s", argument.c_str(), &text);
        return text;
    }
    void Act(const std::string& name) { Ui("act", name); }

    // "name=value|..." of the script's answers.
    std::map<std::string, std::string> Answers()
    {
        std::map<std::string, std::string> out;
        const std::string text = Ui("answers");
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('|', start);
            const std::string part = text.substr(start, end - start);
            const size_t equals = part.find('=');
            out[part.substr(0, equals)] = part.substr(equals + 1);
            start = end + 1;
        }
        return out;
    }

    void OpenAndStart() { ASSERT_NO_FATAL_FAILURE(world->OpenAndStart()); }
    Game& LevelGame() { return *app->GetLevelGameObject(); }
    LevelBoard& Board() { return *LevelGame().GetBoard(); }
    BuildingsMgr& Buildings() { return *Board().GetBuildingsMgr(); }
    tinypy::tp_machine* LevelMachine() { return Board().GetVm()->GetMachine(); }
    UserStat& Stock() { return *app->GetUserStat(); }

    std::unique_ptr<apptest::LevelAppWorld> world;
    apptest::LevelApp* app = nullptr;
    DialogsMgr* manager = nullptr;  // owned by the application
    Strings hudLog;
};

TEST_F(LevelBindingsTest, EveryLevelQuestionAnswersWithoutALevelAndFromTheRunningLevel)
{
    // Without a level: the "no level" answers, no exception (the script would stop at the first one).
    const std::map<std::string, std::string> none = Answers();
    const std::map<std::string, std::string> noLevel = {
        {"IsGamePaused", "1"},       {"GetBuildableList", ""},
        {"GetLettersList", "0"},     {"IsGeneralCloudShown", "0"},
        {"AddXmlOverEffect", "-1"},  {"ULI_CanBuildPriority", "0"},
        {"HasEnoughBuilders", "0"},  {"GetBuildTaskTemplate", ";;"},
        {"IsException", "0"},        {"HasBuilding", "0"},
        {"WasBuilding", "0"},        {"GetLevelSettings", "0"},
        {"GetTotalGems", ""},        {"GetFullStats", "0"},
        {"HasActiveMapPlaces", "0"}, {"HasOnlyDeactivatedMapPlaces", "0"},
        {"HasGranite", "0"},
    };
    EXPECT_EQ(none, noLevel);

    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    leveltest::SetModuleValue(LevelMachine(), "HAS_BUILDINGS", tinypy::tp_make_dict(LevelMachine()));
    const bool canBuildWell = Buildings().GetLevelPriorityCluster()->CanBuildPriority("well");
    UserLevelInfo::Instance()->buildingRecords["well"] = "level_1";
    Stock().levelStats[1]->gems.Add("amber");  // the stored record of episode 1, level 1
    const std::map<std::string, std::string> running = Answers();
    const std::map<std::string, std::string> levelAnswers = {
        {"IsGamePaused", "0"},
        // The fixture's buildable entries in priority order: no well or pump gives water, no need for it.
        {"GetBuildableList", "well/well/1100;farm1/farm/0100;"},
        {"GetLettersList", "0"},
        {"IsGeneralCloudShown", "1"},
        {"AddXmlOverEffect", "7"},
        {"ULI_CanBuildPriority", canBuildWell ? "1" : "0"},
        {"HasEnoughBuilders", "1"},
        {"GetBuildTaskTemplate", ";;"},
        {"IsException", "0"},
        {"HasBuilding", "0"},
        {"WasBuilding", "1"},
        {"GetLevelSettings", std::to_string(Board().GetCurrentPassMap()->settings.size())},
        // The current record has no gems yet and stands for the stored one of its level.
        {"GetTotalGems", ""},
        {"GetFullStats", "1"},
        // The board's own answers for the current location.
        {"HasActiveMapPlaces", Board().HasActiveMapPlaces("farm1", "farm") ? "1" : "0"},
        {"HasOnlyDeactivatedMapPlaces", Board().HasOnlyDeactivatedMapPlaces("farm1", "farm") ? "1" : "0"},
        {"HasGranite", Board().HasGranite() ? "1" : "0"},
    };
    EXPECT_EQ(running, levelAnswers);
    EXPECT_EQ(hudLog, Strings{"xml_effect:spark:3:4"});
}

TEST_F(LevelBindingsTest, BuildQuestionsFollowTheBuildingsManager)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    BuildingsMgr& buildings = Buildings();
    buildings.SetException("well", false);
    buildings.AddBuildTemplate("farm1");
    std::map<std::string, std::string> answers = Answers();
    EXPECT_EQ(answers["IsException"], "1");
    EXPECT_EQ(answers["GetBuildTaskTemplate"], "farm1;farm;");
    buildings.SuspendBuildTemplate("farm1", true);
    buildings.ClearException();
    answers = Answers();
    EXPECT_EQ(answers["IsException"], "0");
    EXPECT_EQ(answers["GetBuildTaskTemplate"], ";;") << "suspended: two empty texts";

    // A name announced as new shows as new until the player clicks it in the build menu.
    buildings.GetLevelPriorityCluster()->AnnounceNew("well");
    EXPECT_NE(Answers()["GetBuildableList"].find("well/well/1110"), std::string::npos);
    Act("clicked_well");
    EXPECT_FALSE(buildings.GetLevelPriorityCluster()->IsNewName("well"));
    EXPECT_NE(Answers()["GetBuildableList"].find("well/well/1100"), std::string::npos) << "clicked: no longer new";

    // "Has_building" gets the defaults (flag 0, any location: -1, count -1) or what the script gives; a
    // fourth argument 0 asks for the board's current location.
    struct Case {
        int arguments;
        int flag, anyLocation, count;
        std::string call;
    };
    const Case cases[] = {
        {2, 0, 0, 0, "Has_building:well:level_1:0:-1:-1"}, {3, 1, 0, 0, "Has_building:well:level_1:1:-1:-1"},
        {4, 0, 0, 0, "Has_building:well:level_1:0:0:-1"},  {4, 0, 7, 0, "Has_building:well:level_1:0:-1:-1"},
        {5, 1, 0, 3, "Has_building:well:level_1:1:0:3"},
    };
    tinypy::tp_machine* level = LevelMachine();
    for (const Case& c : cases) {
        leveltest::ClearCalls(level);
        std::string answer;
        manager->GetVm()->Call("dlg_mgr", "has_building", "ssiiii>s", "well", "level_1", c.flag, c.anyLocation, c.count,
                               c.arguments, &answer);
        EXPECT_EQ(leveltest::CallsStartingWith(level, "Has_building"), Strings{c.call}) << c.arguments;
        EXPECT_EQ(answer, "0");
    }
    // The script's answer is the result.
    const tinypy::tp_obj answers2 = tinypy::tp_make_dict(level);
    tinypy::tp_set(level, answers2, tinypy::tp_make_string("well"), tinypy::tp_number(1));
    leveltest::SetModuleValue(level, "HAS_BUILDINGS", answers2);
    std::string answer;
    manager->GetVm()->Call("dlg_mgr", "has_building", "ssiiii>s", "well", "x", 0, 0, 0, 2, &answer);
    EXPECT_EQ(answer, "1");
}

TEST_F(LevelBindingsTest, DialogMethodsChangeTheRunningLevel)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    enginetest::LogCapture log;
    Game& game = LevelGame();
    LevelBoard& board = Board();

    Act("draw_off");
    EXPECT_FALSE(game.IsLocationActive());
    EXPECT_FALSE(board.locationActive);
    Act("draw_on");
    EXPECT_TRUE(game.IsLocationActive());
    EXPECT_TRUE(board.locationActive);

    Act("fake_bg_on");
    Act("fake_bg_off");
    Act("tips_off");
    EXPECT_EQ(hudLog, (Strings{"fake_bg:1:res_food", "fake_bg:0:res_food", "tips_box:1"}));
    EXPECT_TRUE(board.tipsDisabled);

    NCamera& camera = *board.camera;
    camera.speed = 40.0f;
    camera.requestedDirection = TPoint<float>(1.0f, -1.0f);
    camera.position = TPoint<float>(10.6f, 20.4f);
    Act("camera_stop");
    EXPECT_EQ(camera.speed, 0.0f);
    EXPECT_EQ(camera.requestedDirection.x, 0.0f);
    EXPECT_EQ(camera.requestedDirection.y, 0.0f);
    EXPECT_EQ(camera.position.x, 11.0f);
    EXPECT_EQ(camera.position.y, 20.0f);

    Act("focus");
    EXPECT_EQ(app->GetWidgetManager()->mFocusWidget, &board);
    EXPECT_TRUE(log.contains("SetFocusLB"));
    EXPECT_FALSE(board.syntheticMove) << "the replay flag is set only during the replayed move";

    Act("camera_to_well");
    EXPECT_TRUE(log.contains("Camera.MoveToUID(well)"));
    EXPECT_TRUE(log.contains("MoveToUID: well")) << "the board moved its camera to the item";

    // Messages for the tasks manager reach its script on its next update, missing parts empty.
    for (int i = 0; i < 3; ++i) app->UpdateFrames();
    leveltest::ClearCalls(LevelMachine());
    Act("tasks_msg");
    Act("tasks_msg_short");
    for (int i = 0; i < 3; ++i) app->UpdateFrames();
    EXPECT_EQ(leveltest::CallsStartingWith(LevelMachine(), "on_msg:tasks_mgr"),
              (Strings{"on_msg:tasks_mgr:go:a:b:k=v;", "on_msg:tasks_mgr:stop:::"}));

    Act("pause");
    EXPECT_EQ(Answers()["IsGamePaused"], "1");
}

TEST_F(LevelBindingsTest, LettersListMarksTheCurrentLocationsLetters)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    UserStat& stock = Stock();
    const struct {
        const char* uid;
        int location;
        bool dialog;
    } letters[] = {{"l_here", 0, false}, {"l_cave", 1, true}};
    for (const auto& entry : letters) {
        yasper::ptr<LetterItem> letter(new LetterItem());
        letter->uid = entry.uid;
        letter->location = entry.location;
        letter->is_dlg = entry.dialog;
        letter->secret_header = std::string("h_") + entry.uid;
        letter->secret_body = std::string("b_") + entry.uid;
        stock.AppendLetter(letter);
    }
    EXPECT_EQ(Ui("letters"), "0:l_here:1:0:h_l_here:b_l_here;1:l_cave:0:1:h_l_cave:b_l_cave;");
    EXPECT_EQ(stock.unreadLetters, 2);
    Act("letters_read");
    EXPECT_EQ(stock.unreadLetters, 0);
    for (const yasper::ptr<LetterItem>& letter : stock.letters) EXPECT_FALSE(letter->unread);
}

TEST_F(LevelBindingsTest, FullStatsKeys)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    UserStat& stock = Stock();
    UserLevelInfo& info = *UserLevelInfo::Instance();
    PassMap& mainMap = *Board().GetPassMap(0);
    stock.stock->SetValue("gold", 7);
    info.SetLevelValue("buildings", 99);  // named like a fixed key: the fixed key wins
    info.SetLevelValue("bonus_kills", 4);
    stock.needGold = 300;

    struct Case {
        const char* name;
        const char* time;  // the main location's "time" setting, null: none
        int elapsedMs;
        int secretsFound;
        const char* secretsTotal;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"time over",
         "600",
         610000,
         5,
         "2",
         {{"time_left", "-10"},
          {"level_time", "600000"},
          {"cur_time", "610000"},
          {"time_min", "10"},
          {"secrets", "5"},
          {"secrets_total", "2"},
          {"secrets_left", "0"}}},
        {"time running", "600", 1500, 1, "3", {{"time_left", "598"}, {"time_min", "0"}, {"secrets_left", "2"}}},
        {"no time setting",
         nullptr,
         1500,
         0,
         nullptr,
         {{"time_left", "0"}, {"level_time", "0"}, {"secrets_total", "0"}}},
    };
    for (const Case& c : cases) {
        mainMap.settings.erase("time");
        mainMap.settings.erase("total_secrets");
        if (c.time) mainMap.settings["time"] = c.time;
        if (c.secretsTotal) mainMap.settings["total_secrets"] = c.secretsTotal;
        stock.timeElapsed = c.elapsedMs;
        info.SetLevelValue("secrets", c.secretsFound);
        for (const auto& entry : c.expected)
            EXPECT_EQ(Ui("stat", entry.first), entry.second) << c.name << " " << entry.first;
    }

    const std::map<std::string, std::string> fixed = {
        // Every resource name, a stock amount over its 0, a level value, the fixed keys over a level value.
        {"_fish_sm", "0"},
        {"gem_red", "0"},
        {"gold", "7"},
        {"food", "40"},
        {"bonus_kills", "4"},
        {"buildings", std::to_string(Board().CountWorkingBuildings())},
        {"gold_need", "300"},
        {"survived_found", "0"},
        {"survived_total", "0"},
        {"episode_index", "1"},
        {"level_index", "1"},
        {"sub_index", "0"},
        // No gems: each skill from its base of 1.
        {"power", "1"},
        {"speed", "1"},
        {"oratory", "1"},
        {"total_gems", "0"},
        {"score", "0"},
        {"score_total", "0"},
    };
    for (const auto& entry : fixed) EXPECT_EQ(Ui("stat", entry.first), entry.second) << entry.first;
    EXPECT_NE(Ui("stat", "buildings"), "99");

    // The clock the pause menu shows follows the stock's timer, not the level file's time.
    struct Mode {
        bool relax;
        int levelTime;
        const char* untimed;
    };
    for (const Mode& m : {Mode{false, 600000, "0"}, Mode{true, 0, "1"}, Mode{false, 0, "1"}}) {
        stock.relaxMode = m.relax;
        stock.levelTime = m.levelTime;
        EXPECT_EQ(Ui("stat", "untimed"), m.untimed) << m.levelTime;
        EXPECT_EQ(Ui("stat", "relax_mode"), m.relax ? "1" : "0");
    }
    // The time the clock shows: it stands still under a bonus while the elapsed time runs on, is whole
    // while the bar fills at the start, and never goes below 0.
    struct Clock {
        int left;
        bool refilling;
        const char* shown;
    };
    stock.relaxMode = false;
    stock.levelTime = 600000;
    stock.timeElapsed = 30000;
    for (const Clock& c : {Clock{597000, false, "597000"}, Clock{1000, true, "600000"}, Clock{-10, false, "0"}}) {
        stock.timeLeft = c.left;
        stock.timeRefilling = c.refilling;
        EXPECT_EQ(Ui("stat", "clock_left"), c.shown) << c.left;
    }
    stock.timeRefilling = false;

    stock.stock->SetValue("gem_blue", 2);
    stock.stock->SetValue("gem_red", 1);
    stock.stock->SetValue("gem_green", 4);
    const std::map<std::string, std::string> gems = {
        {"power", "3"}, {"speed", "2"}, {"oratory", "5"}, {"total_gems", "7"}};
    for (const auto& entry : gems) EXPECT_EQ(Ui("stat", entry.first), entry.second) << entry.first;
}

TEST_F(LevelBindingsTest, GemsAndTheEndOfLevelRecord)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    UserStat& stock = Stock();
    ASSERT_TRUE(stock.currentLevelStat.IsValid()) << "the level's first start opened its record";
    stock.levelStats[0]->gems.Add("opal");  // episode 0, level 0

    // Two finds of one gem stay two; the current record already counts for its stored level.
    leveltest::ClearCalls(LevelMachine());
    Act("gem_ruby");
    Act("gem_ruby");
    EXPECT_EQ(Ui("total_gems"), "opal;ruby;ruby;");
    EXPECT_EQ(leveltest::CallsStartingWith(LevelMachine(), "Send_event:gems_changed"),
              (Strings{"Send_event:gems_changed", "Send_event:gems_changed"}));

    // Kept: the record takes its level's place in the stored list.
    Act("apply_keep");
    EXPECT_FALSE(stock.currentLevelStat.IsValid());
    EXPECT_EQ(Ui("total_gems"), "opal;ruby;ruby;");
    const size_t stored = stock.levelStats.size();

    // A level that matches no stored record: its gems are not kept, the stored list stays.
    stock.BeginLevelStat(3, 9);
    Act("gem_ruby");
    EXPECT_EQ(Ui("total_gems"), "opal;ruby;ruby;");
    Act("apply_keep");
    EXPECT_FALSE(stock.currentLevelStat.IsValid());
    EXPECT_EQ(stock.levelStats.size(), stored);
    EXPECT_EQ(Ui("total_gems"), "opal;ruby;ruby;");

    // Dropped: the level's new gems are gone, the stored record stays as it was.
    stock.BeginLevelStat(1, 1);
    Act("gem_ruby");
    EXPECT_EQ(Ui("total_gems"), "opal;ruby;");
    Act("apply_drop");
    EXPECT_FALSE(stock.currentLevelStat.IsValid());
    EXPECT_EQ(Ui("total_gems"), "opal;ruby;ruby;");

    // After the level: nothing to record, nothing raised.
    app->StopGame();
    Act("gem_ruby");
    Act("apply_keep");
    EXPECT_EQ(Ui("total_gems"), "");
    EXPECT_EQ(Ui("stat_count"), "0");
}

}  // namespace
