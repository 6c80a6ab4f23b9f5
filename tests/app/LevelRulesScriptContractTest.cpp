// The level rules script (progress, the rival, the tutorial's steps) against stand-ins of what the level
// gives it.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// Our side of the race against the level rules: the share after each step of level 1_2 (its tasks the
// lantern, the quarry and eight gold), in percent.
const char* const kProgressChecker = R"(from lvl_rules import *

def percent(gold):
    return str(int(our_progress(gold) * 100 + 0.5)) + ' '

def run():
    start_level(1, 2)
    text = percent(0)
    text = text + percent(3)
    complete_task('light_lantern')
    text = text + percent(3)
    # More gold than the task asks for counts as the task's whole share.
    text = text + percent(11)
    complete_task('gold')
    text = text + percent(8)
    complete_task('build_quarry')
    text = text + percent(8)
    # A level without tasks has nothing to show.
    start_level(1, 2)
    state()['level'] = '1_2_1'
    return text + percent(8)
)";

// The tutorial's steps against the level rules, after each thing the player does: the step then due (its
// text id, "-" when none), in three orders of play, after a saved state comes back, and in a level
// without the tutorial.
const char* const kTutorialChecker = R"(from lvl_rules import *

def due():
    step = tutorial_step()
    if step == None:
        return '- '
    return step[0][4:] + ' '

def run():
    # The steps' own order: the well's step waits for the well, no task of the level.
    start_level(1, 1)
    text = due()
    complete_task('repair_bridge')
    text = text + due()
    text = text + str(note_deed('well_built')) + str(note_deed('well_built')) + ' ' + due()
    complete_task('build_farm')
    text = text + due()
    complete_task('gold')
    text = text + due() + '| '
    # The chest opened before the well: the gold's step is passed over.
    start_level(1, 1)
    complete_task('gold')
    text = text + due()
    complete_task('repair_bridge')
    text = text + due()
    note_deed('well_built')
    text = text + due()
    complete_task('build_farm')
    text = text + due() + '| '
    # The well built before the bridge: the bridge, then the farm.
    start_level(1, 1)
    note_deed('well_built')
    text = text + due()
    complete_task('repair_bridge')
    text = text + due() + '| '
    # A saved state keeps its deeds; one saved before deeds were noted has none.
    saved = rules_state()
    restore_rules_state(saved)
    text = text + due()
    restore_rules_state({'level': '1_1', 'tasks_done': {'repair_bridge': 1}})
    text = text + due() + '| '
    start_level(1, 2)
    return text + due()
)";

}  // namespace

// The rival's panel shows our share of the level's tasks, the gold task counting by the gold gathered.
TEST(ScriptContractTest, OurProgressCountsTasksAndTheGoldGathered)
{
    // 3 of 8 gold is an eighth of the whole (a third of a third); the lantern adds a third; then the gold
    // task done, then every task.
    EXPECT_EQ(RunManagersChecker("progress_contract", kProgressChecker), "0 13 46 67 67 100 0 ");
}

namespace {

// Whether the rival has won (its bar at its end), as level time passes: in level 1_2, which has a rival, in
// 1_1, which has none, and in 1_2 in the relaxed mode, which has no race.
const char* const kRivalWonChecker = R"(from lvl_rules import *

def won():
    return str(int(rival_won())) + ' '

def run():
    step = RIVAL_STEP_SECONDS * 1000
    text = ''
    for level in [2, 1]:
        start_level(1, level)
        text = text + won()
        rival_update(step * (RIVAL_STEPS - 1))
        text = text + won()
        rival_update(step)
        text = text + won() + '| '
    start_level(1, 2)
    state()['relax'] = 1
    rival_update(step * RIVAL_STEPS)
    return text + won()
)";

// The time-up box over stand-ins: the lines it writes given what the level says of the rival.
const char* const kTimeUpChecker = R"(from dlg_mgr import *

DONE = []

def words(text):
    out = []
    for part in text:
        out.append(str(part[1]))
    return ' '.join(out)

class TimeUpMgr:
    def __init__(self):
        self.current_level = [1, 2]

class TimeUpDlg(LevelFailedDlg):
    def __init__(self, params):
        self.setup(TimeUpMgr(), 'LevelFailedDlg', params)

    def HasWidget(self, id):
        return 0

    def ApplyLevelStat(self, won):
        pass

    def SetText(self, id, text):
        DONE.append(id + ' ' + words(text))

def open_box(argument):
    while len(DONE) > 0:
        DONE.pop()
    params = None
    if argument != 'none':
        params = {'rival_won': int(argument)}
    TimeUpDlg(params).on_added()
    return ';'.join(DONE)
)";

}  // namespace

// A time-up loss where the rival's bar reached its end says the rival won, in its title and its text alike;
// without a rival, or with the rival behind, the plain loss title and text stay.
TEST(ScriptContractTest, TheTimeUpLossSaysTheRivalWonWhenItsBarReachedTheEnd)
{
    EXPECT_EQ(RunManagersChecker("rival_won_contract", kRivalWonChecker), "0 0 1 | 0 0 0 | 0 ");
    ExpectAnswers("time_up_contract", kTimeUpChecker, "open_box",
                  {
                      {"1", "title UI_LEVEL_FAILED_RIVAL_TITLE;reason UI_LEVEL_FAILED_RIVAL"},
                      {"0", ""},
                      {"none", ""},
                  });
}

// The tutorial leads the way the level can be played (the well before the farm, whose water it needs) and
// follows the player: a step whose task or deed is already done is passed over.
TEST(ScriptContractTest, TutorialStepsFollowWhatThePlayerDoes)
{
    EXPECT_EQ(RunManagersChecker("tutorial_contract", kTutorialChecker),
              "REPAIR_BRIDGE BUILD_WELL 10 BUILD_FARM GATHER_GOLD - | "
              "REPAIR_BRIDGE BUILD_WELL BUILD_FARM - | "
              "REPAIR_BRIDGE BUILD_FARM | "
              "BUILD_FARM BUILD_WELL | - ");
}

namespace {

// The rival panel's tip over the level rules: "<half>,<rival's share>,<our share>" answers its text ids.
const char* const kRivalTipChecker = R"(from lvl_rules import *

def tip(argument):
    values = argument.split(',')
    return ' '.join(rival_tip(int(values[0]), float(values[1]), float(values[2])))
)";

}  // namespace

// The rival panel's tip speaks only of what the panel shows: the two shares always, the bars once one is
// drawn (an empty share draws none, and the panel folded in the cave has no bars).
TEST(ScriptContractTest, TheRivalsTipSpeaksOfTheBarsOnlyWhenOneShows)
{
    ExpectManagersAnswers("rival_tip_contract", kRivalTipChecker, "tip",
                          {
                              {"0,0,-1", "TIP_RIVAL TIP_RIVAL_SHARES"},
                              {"0,0,0", "TIP_RIVAL TIP_RIVAL_SHARES"},
                              {"0,0.001,0", "TIP_RIVAL TIP_RIVAL_SHARES"},
                              {"0,0.25,0", "TIP_RIVAL TIP_RIVAL_SHARES TIP_RIVAL_BARS"},
                              {"0,0,0.13", "TIP_RIVAL TIP_RIVAL_SHARES TIP_RIVAL_BARS"},
                              {"1,0.25,0.5", "TIP_RIVAL TIP_RIVAL_SHARES"},
                          });
}
