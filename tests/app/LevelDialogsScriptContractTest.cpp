// The level's own dialogs' scripts (pause menu, won level and its gems, the building dialog) against
// stand-ins of the managers they talk to.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// The pause menu's time and the won level's count over a stand-in dialog: "time:<level ms>,<elapsed
// ms>,<clock ms>" answers the time bar's text; "won:<built>,<repaired>" the level-complete count's words;
// "gems:<names>" the won level's gem pictures (picture, line under it, shift of its place), "; " between;
// "award:<untimed>,<level ms>,<clock ms>" the gems the won level gives; "carried:<episode>,<level>,<key>=<n>..."
// the gems the foreman brings into that level from a profile holding those settings.
const char* const kLevelCountChecker = R"(from dlg_mgr import *

class FakeSettings:
    def __init__(self):
        self.settings = {}

    def Get_user_setting(self, key):
        if key in self.settings:
            return self.settings[key]
        return 0

class BarsDlg:
    def __init__(self):
        self.texts = {}

    def SetProgress(self, id, value):
        pass

    def SetText(self, id, text):
        self.texts[id] = parts_text(text)

def count(argument):
    kind = argument.split(':')[0]
    values = argument.split(':')[1].split(',')
    if kind == 'time':
        dlg = BarsDlg()
        show_level_progress(dlg, {'level_time': int(values[0]), 'cur_time': int(values[1]),
                                  'clock_left': int(values[2]), 'gold': 1, 'gold_need': 5})
        return dlg.texts['time_bar']
    if kind == 'award':
        # A minute played: the level file's time less it, as the native count gives it.
        stats = {'untimed': int(values[0]), 'level_time': int(values[1]), 'clock_left': int(values[2]),
                 'cur_time': 60000, 'time_left': 0}
        if stats['level_time'] > 0:
            stats['time_left'] = int((stats['level_time'] - 60000) / 1000)
        return ','.join(level_gems(stats))
    if kind == 'carried':
        profile = FakeSettings()
        for setting in values[2:]:
            profile.settings[setting.split('=')[0]] = int(setting.split('=')[1])
        counts = carried_gems(profile, int(values[0]), int(values[1]))
        shown = []
        for gem in GEM_KINDS:
            shown.append(gem + '=' + str(int(counts[gem])))
        return ' '.join(shown)
    if kind == 'record':
        profile = FakeSettings()
        profile.settings['gems_1_2'] = int(values[0])
        if better_gem_record(profile, 1, 2, values[1:]):
            return 'replace'
        return 'keep'
    if kind == 'gems':
        shown = []
        for entry in gem_row(values):
            shown.append(entry[0] + ' ' + entry[1] + ' ' + str(int(entry[2])))
        return '; '.join(shown)
    stats = {'player_built': int(values[0]), 'player_repaired': int(values[1]), 'buildings': 9}
    return parts_text(level_complete_text(stats, 2, 3))
)";

}  // namespace

// The pause menu tells the time the level's clock shows (which stands still during the hourglass's bonus,
// while the elapsed time runs on); the won level counts what the player built and repaired, not the
// buildings standing, and says what gems are for.
TEST(ScriptContractTest, ThePauseMenuTellsTheClocksTimeAndTheWonLevelCountsThePlayersWork)
{
    ExpectAnswers("level_count_contract", kLevelCountChecker, "count",
                  {
                      {"time:1200000,9000,1197000", "UI_TIME_LEFT space 19:57"},
                      {"time:1200000,1210000,0", "UI_TIME_LEFT space 0:00"},
                      {"won:2,1", "UI_ALL_TASKS_DONE newline UI_BUILT space 2     UI_REPAIRED space 1 newline UI_GEMS "
                                  "space 2     UI_GEMS_ALL space 3 newline UI_GEMS_ABOUT"},
                  });
}

// The won level shows a picture for each of its gems, in the gem's own colour and with where it came from,
// the row centred on the dialog: the pictures and the count agree.
TEST(ScriptContractTest, TheWonLevelShowsAPictureForEachOfItsGems)
{
    ExpectAnswers("level_gems_contract", kLevelCountChecker, "count",
                  {
                      {"gems:gem_green", "IMG_GEMS,1 UI_GEM_WON 170"},
                      {"gems:gem_green,gem_blue", "IMG_GEMS,1 UI_GEM_WON 85; IMG_GEMS,2 UI_GEM_TIME 85"},
                      {"gems:gem_red,gem_green,gem_blue",
                       "IMG_GEMS,0 UI_GEM_FOUND 0; IMG_GEMS,1 UI_GEM_WON 0; IMG_GEMS,2 UI_GEM_TIME 0"},
                  });
}

// A won level gives its blue gem only for time its clock still shows: a level without a time limit (the first
// level, the relaxed mode) has no time to spare, whatever time its level file gives.
TEST(ScriptContractTest, AWonLevelGivesTheBlueGemOnlyForTimeItsClockStillShows)
{
    ExpectAnswers("level_award_contract", kLevelCountChecker, "count",
                  {
                      {"award:0,1200000,300000", "gem_green,gem_blue"},
                      {"award:1,900000,0", "gem_green"},
                      {"award:0,1200000,0", "gem_green"},
                      {"award:0,0,0", "gem_green"},
                  });
}

// The foreman brings into a level the gems of every other level won, each kind apart (the general's panel
// shows them as his skills); the level's own gems from an earlier win of it are won again, not brought.
// The foreman brings every gem the episode's won levels gave, each level's best win once, the level played
// now included: a gem won in a level is there when that level is played again, as in every other level. A
// win replaces its level's record only when it gives more gems, so a replay never takes one away.
TEST(ScriptContractTest, TheForemanBringsTheGemsOfEveryLevelWonAndAReplayKeepsTheBestWin)
{
    ExpectAnswers(
        "carried_gems_contract", kLevelCountChecker, "count",
        {
            {"carried:1,1", "gem_red=0 gem_green=0 gem_blue=0"},
            {"carried:1,2,gem_red_1_1=1,gem_green_1_1=1,gem_blue_1_1=2", "gem_red=1 gem_green=1 gem_blue=2"},
            {"carried:1,1,gem_red_1_1=1,gem_green_1_1=1,gem_green_1_2=1,gem_blue_1_2=1",
             "gem_red=1 gem_green=2 gem_blue=1"},
            {"carried:1,2,gem_green_1_1=1,gem_green_1_2=1,gem_blue_1_2=1", "gem_red=0 gem_green=2 gem_blue=1"},
            {"carried:2,1,gem_green_1_1=1,gem_blue_1_2=1", "gem_red=0 gem_green=0 gem_blue=0"},
            {"record:0,gem_green", "replace"},
            {"record:1,gem_green,gem_blue", "replace"},
            {"record:2,gem_green", "keep"},
            {"record:2,gem_green,gem_blue", "keep"},
        });
}

namespace {

// The building dialog's lines from what the building's level gives it ("key=value,..." after the
// variant), against a template whose first level makes less: the lines written as their ids, "/" between
// lines.
const char* const kAboutChecker = R"(from ui_dialogs import *

class FirstLevel:
    def GetTemplateRes(self, template, res):
        return None

    def GetTemplateAttr(self, template, attr):
        if attr == 'need_water':
            return '1'
        return ''

class AboutDlg:
    def __init__(self):
        self.mgr = FirstLevel()

    def GetTextIDFromTemplate(self, template, key):
        return 'ABOUT_FARM1'

def about(argument):
    parts = argument.split(';')
    params = {}
    for pair in parts[1].split(','):
        kv = pair.split('=')
        params[kv[0]] = kv[1]
    text = ''
    for item in building_about(AboutDlg(), 'farm1', parts[0], params):
        if item == 'newline':
            text = text + '/ '
        elif item == 'comma':
            text = text + ', '
        elif item[0] == 'text':
            text = text + item[1] + ' '
        else:
            text = text + str(int(item[1])) + ' '
    return text
)";

}  // namespace

// A building's dialog tells what the building makes at its own level, and before an upgrade its price and
// what the building makes after it (the upgraded farm once said the first level's yield).
TEST(ScriptContractTest, TheBuildingDialogTellsTheYieldOfTheBuildingsLevelAndOfItsUpgrade)
{
    ExpectAnswers("about_contract", kAboutChecker, "about",
                  {
                      {"level_1;every=20,makes_food=5,upgrade=1,upgrade_boards=30,upgrade_bricks=10,next_food=10",
                       "ABOUT_FARM1 / UI_ABOUT_LEVEL 1 / UI_ABOUT_MAKES FOOD 5 UI_ABOUT_EVERY 20 UI_ABOUT_SECONDS "
                       "/ UI_ABOUT_WATER / UI_ABOUT_UPGRADE WOOD 30 STONES 10 "
                       "/ UI_ABOUT_NEXT FOOD 10 UI_ABOUT_EVERY 20 UI_ABOUT_SECONDS "},
                      {"level_2;idle=,every=20,makes_food=10,upgrade=0",
                       "ABOUT_FARM1 / UI_ABOUT_LEVEL 2 / UI_ABOUT_MAKES FOOD 10 UI_ABOUT_EVERY 20 UI_ABOUT_SECONDS "
                       "/ UI_ABOUT_WATER "},
                      // Stopped for want of trees: it says so instead of promising its yield.
                      {"level_1;idle=TIP_SAWMILL_NO_TREE,every=20,makes_boards=5,upgrade=0",
                       "ABOUT_FARM1 / UI_ABOUT_LEVEL 1 / UI_ABOUT_IDLE_NO_TREE / UI_ABOUT_WATER "},
                  });
}

namespace {

// The won level's count with the line a replay adds (argument 1) or without it (0), as words.
const char* const kBestKeptChecker = R"(from dlg_mgr import *

def kept(argument):
    stats = {'player_built': 2, 'player_repaired': 1}
    return parts_text(level_complete_text(stats, 2, 3, int(argument)))
)";

}  // namespace

// A win that gives no more gems than the level's best win (a replay) says that the level keeps its best, so
// that "In all" not growing reads as the rule it is, where a first or a better win says what gems are for.
TEST(ScriptContractTest, AReplayThatGivesNoMoreGemsSaysTheLevelKeepsItsBest)
{
    ExpectAnswers(
        "best_kept_contract", kBestKeptChecker, "kept",
        {
            {"1", "UI_ALL_TASKS_DONE newline UI_BUILT space 2     UI_REPAIRED space 1 newline UI_GEMS space 2 "
                  "    UI_GEMS_ALL space 3 newline UI_GEMS_BEST_KEPT"},
            {"0", "UI_ALL_TASKS_DONE newline UI_BUILT space 2     UI_REPAIRED space 1 newline UI_GEMS space 2 "
                  "    UI_GEMS_ALL space 3 newline UI_GEMS_ABOUT"},
        });
}
