// The sample game's user-interface scripts against what native code calls on them: every module
// function, method and dialog handler the program calls exists (a missing one would be a KeyError at
// the first call). The scripts are loaded into a machine with the real native classes registered.

#include "app/DialogScriptClass.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "game/hud/MainWidget.h"
#include "game/items/NRes.h"
#include "game/level/LBoardSaveFunctions.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/profile/ProfileManager.h"
#include "script/bridge/NVm.h"
#include "script/bridge/TpClassTools.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/FSMScriptClass.h"
#include "script/services/SignalsScriptClass.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

struct Contract {
    const char* owner;  // a module-level name of the scripts
    const char* name;   // the attribute native code uses
};

// What native code calls on the user-interface scripts.
const Contract kContract[] = {
    {"create_dlg_mgr", nullptr},
    {"DlgMgr", "on_create"},
    {"DlgMgr", "on_update"},
    {"DlgMgr", "on_msg"},
    {"DlgMgr", "Create_dlg_wrapper"},
    {"DlgMgr", "Allow_single_dialogs"},
    {"DlgMgr", "Show_try_to_close_dlg"},
    {"DlgMgr", "prepare_serialization"},
    {"DlgMgr", "deserialization"},
    {"DlgMgr", "Open_dialog"},
    {"DlgMgr", "Close_shop_dlg"},
    {"DlgMgr", "Get_debug_dlg_info"},
    {"Profiles", "set_current_user"},
    {"Profiles", "Get_user_info"},
    {"Profiles", "Get_user_setting"},
    {"Profiles", "Set_user_setting"},
    {"Profiles", "dispose"},
};

// What native code calls on the level machine's managers (every manager answers the first four).
const Contract kManagerContract[] = {
    {"create_manager", nullptr},
    {"BuildingsManager", "Is_build_action_possible"},
    {"BuildingsManager", "Has_active_building"},
    {"BuildingsManager", "Has_building"},
    {"BuildingsManager", "Has_accessible_building"},
    {"BuildingsManager", "Remove_item"},
    {"BuildingsManager", "is_shop_red"},
    {"BuildingsManager", "cancel_build_mode"},
    {"BuildingsManager", "Add_build_item"},
    {"BuildingsManager", "Build_fixed_item"},
    {"UnitsManager", "Get_free_real_units_count"},
    {"UnitsManager", "Get_total_units_text"},
    {"UnitsManager", "Is_units_count_critical"},
    {"TasksManager", "cancel_tasks"},
    {"TasksManager", "Inform_pause_state"},
    {"TasksManager", "Get_debug_tasks_info"},
    {"QuestsManager", "is_quest_started"},
    {"QuestsManager", "is_quest_complete"},
    {"QuestsManager", "Has_started_quests"},
    {"EventsManager", "Send_event"},
};
const char* const kManagerClasses[] = {"BuildingsManager", "UnitsManager", "TasksManager", "QuestsManager",
                                       "EventsManager"};
const char* const kManagerHandlers[] = {"setup", "on_update", "on_rare_update", "Reset_cache", "on_msg"};

// What every dialog class answers.
const char* const kDialogHandlers[] = {"on_update", "on_mouse_move", "on_msg", "Get_tip_position"};

std::string CheckerModule()
{
    std::string text = "from dlg_mgr import *\n\nMISSING = []\n\n";
    for (const Contract& c : kContract) {
        const std::string what = c.name ? std::string(c.owner) + "." + c.name : std::string(c.owner);
        text += "try:\n    x = " + what + "\nexcept:\n    MISSING.append('" + what + "')\n";
    }
    text +=
        "\nCLASSES = {'GenericDlg': GenericDlg}\nfor key in DIALOG_CLASSES:\n    CLASSES[key] = DIALOG_CLASSES[key]\n";
    // Every dialog the scripts open has its own class.
    text += "for key in MENU_DIALOGS + LEVEL_DIALOGS:\n    if not (key in DIALOG_CLASSES):\n"
            "        MISSING.append('DIALOG_CLASSES.' + key)\n";
    text += "for key in CLASSES:\n    cls = CLASSES[key]\n";
    for (const char* handler : kDialogHandlers)
        text += std::string("    try:\n        x = cls.") + handler + "\n    except:\n        MISSING.append(key + '." +
                handler + "')\n";
    text += "\n\ndef missing_text():\n    text = ''\n    for name in MISSING:\n        text = text + name + ','\n"
            "    return text\n\n\ndef dialog_count():\n    return len(CLASSES)\n";
    return text;
}

std::string ManagerCheckerModule()
{
    std::string text = "from managers import *\n\nMISSING = []\n\n";
    auto check = [&text](const std::string& what) {
        text += "try:\n    x = " + what + "\nexcept:\n    MISSING.append(\"" + what + "\")\n";
    };
    for (const Contract& c : kManagerContract) check(c.name ? std::string(c.owner) + "." + c.name : c.owner);
    for (const char* cls : kManagerClasses)
        for (const char* handler : kManagerHandlers) check(std::string(cls) + "." + handler);
    for (const char* name : {"buildings_mgr", "units_mgr", "tasks_mgr", "quests_mgr", "events_mgr"})
        check(std::string("MANAGER_CLASSES['") + name + "']");
    text += "\n\ndef missing_text():\n    text = ''\n    for name in MISSING:\n        text = text + name + ','\n"
            "    return text\n";
    return text;
}

// Copies the sample scripts into a folder of this process and works there until it goes.
class ScriptFolder {
public:
    explicit ScriptFolder(const char* prefix, const std::vector<std::string>& modules)
        : mHome(std::filesystem::current_path()),
          mFolder(mHome / (std::string(prefix) + "." + std::to_string(getpid())))
    {
        std::filesystem::create_directories(mFolder / "res/scripts");
        const std::filesystem::path sources = std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/scripts";
        for (const std::string& name : modules)
            std::filesystem::copy_file(sources / (name + ".py"), mFolder / "res/scripts" / (name + ".py"));
        std::filesystem::current_path(mFolder);
    }
    ~ScriptFolder()
    {
        std::filesystem::current_path(mHome);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

private:
    std::filesystem::path mHome;
    std::filesystem::path mFolder;
};

class ContractApp : public GameApp {
public:
    ContractApp() { mScriptPrecompiler = new NPrecompileTP(); }
};

// The native classes the user-interface scripts subclass.
void RegisterUiClasses(NVm& vm)
{
    RegisterSignalsClass(&vm);
    RegisterFSMClass(&vm);
    TpRegisterClass(vm.GetMachine(), "NRes_class", NRes::RegisterScriptClass(&vm));
    ProfileManager::RegisterScriptClass(&vm);
    DialogsMgr::RegisterScriptClass(&vm);
    RegisterDialogScriptClass(&vm);
}

// Runs the checker, as the module "contract" beside the user-interface scripts with the native classes
// they subclass, in a folder of this process.
void WithUiChecker(const char* folderName, const std::string& checker, const std::function<void(NVm&)>& run)
{
    ScriptFolder folder(folderName, {"common", "profiles", "ui_dialogs", "dlg_mgr"});
    std::ofstream("res/scripts/contract.py") << checker;
    const std::string modules = "common;profiles;ui_dialogs;dlg_mgr;contract";
    ContractApp app;
    app.GetPrecompiler()->AddScripts(modules);
    app.GetPrecompiler()->Run();
    NVm vm;
    vm.Init();
    RegisterUiClasses(vm);
    vm.LoadModule(modules);
    run(vm);
}

// A text the checker's function ("s>s") is given, and the text it must answer.
struct TextCase {
    std::string argument;
    std::string answer;
};

// The checker's function called once per case, in order, each answer checked.
void ExpectAnswers(const char* folderName, const std::string& checker, const char* function,
                   const std::vector<TextCase>& cases)
{
    std::vector<std::string> answers;
    WithUiChecker(folderName, checker, [&](NVm& vm) {
        for (const TextCase& c : cases) {
            std::string text = "not run";
            vm.Call("contract", function, "s>s", c.argument, &text);
            answers.push_back(text);
        }
    });
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], cases[i].answer) << cases[i].argument;
}

// Runs the checker's text function (">s"), as the module "contract" beside the level rules and the managers
// with the native classes they subclass, in a folder of this process; its answer.
std::string RunManagersChecker(const char* folderName, const std::string& checker, const char* function = "run")
{
    std::string result = "not run";
    ScriptFolder folder(folderName, {"common", "lvl_rules", "managers"});
    std::ofstream("res/scripts/contract.py") << checker;
    ContractApp app;
    app.GetPrecompiler()->AddScripts("common;lvl_rules;managers;contract");
    app.GetPrecompiler()->Run();
    NVm vm;
    vm.Init();
    RegisterManagerScriptClasses(vm.GetMachine());
    vm.LoadModule("common;lvl_rules;managers;contract");
    vm.Call("contract", function, ">s", &result);
    return result;
}

// Runs the checker, as the module "contract" beside the level machine's interface script and the modules
// it imports, with every native class the level board registers, in a folder of this process.
void WithHudChecker(const char* folderName, const std::string& checker, const std::function<void(NVm&)>& run)
{
    const char* const modules = "common;lvl_rules;managers;items;serializer;hud;contract";
    ScriptFolder folder(folderName, {"common", "lvl_rules", "managers", "items", "serializer", "hud"});
    std::ofstream("res/scripts/contract.py") << checker;
    ContractApp app;
    app.GetPrecompiler()->AddScripts(modules);
    app.GetPrecompiler()->Run();
    NVm vm;
    vm.Init();
    for (const char* const* name = LevelBoard::kScriptClassOrder; *name; ++name) {
        if (std::string(*name) == "UI_class")
            TpRegisterClass(vm.GetMachine(), "UI_class", MainWidget::RegisterScriptClass(vm.GetMachine()));
        else if (const std::function<void(NVm*)>& registration = LevelBoard::ScriptClassHook(*name))
            registration(&vm);
    }
    vm.LoadModule(modules);
    run(vm);
}

// Runs the checker's text function (">s") with WithHudChecker; its answer.
std::string RunHudChecker(const char* folderName, const std::string& checker, const char* function = "run")
{
    std::string result = "not run";
    WithHudChecker(folderName, checker, [&](NVm& vm) { vm.Call("contract", function, ">s", &result); });
    return result;
}

// The checker's function ("s>s") beside the level rules and the managers, called once per case, in order,
// each answer checked.
void ExpectManagersAnswers(const char* folderName, const std::string& checker, const char* function,
                           const std::vector<TextCase>& cases)
{
    std::vector<std::string> answers;
    {
        ScriptFolder folder(folderName, {"common", "lvl_rules", "managers"});
        std::ofstream("res/scripts/contract.py") << checker;
        ContractApp app;
        app.GetPrecompiler()->AddScripts("common;lvl_rules;managers;contract");
        app.GetPrecompiler()->Run();
        NVm vm;
        vm.Init();
        RegisterManagerScriptClasses(vm.GetMachine());
        vm.LoadModule("common;lvl_rules;managers;contract");
        for (const TextCase& c : cases) {
            std::string text = "not run";
            vm.Call("contract", function, "s>s", c.argument, &text);
            answers.push_back(text);
        }
    }
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], cases[i].answer) << cases[i].argument;
}

}  // namespace

TEST(ScriptContractTest, UserInterfaceScriptsDefineEveryNameTheProgramCalls)
{
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path folder = home / ("script_contract." + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "res/scripts");
    const std::filesystem::path sources = std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/scripts";
    const std::string modules = "common;profiles;ui_dialogs;dlg_mgr";
    for (const char* name : {"common", "profiles", "ui_dialogs", "dlg_mgr"})
        std::filesystem::copy_file(sources / (std::string(name) + ".py"),
                                   folder / "res/scripts" / (std::string(name) + ".py"));
    std::filesystem::current_path(folder);
    std::ofstream("res/scripts/contract.py") << CheckerModule();

    std::string missing = "not run";
    int32_t dialogs = 0;
    {
        ContractApp app;
        app.GetPrecompiler()->AddScripts(modules + ";contract");
        app.GetPrecompiler()->Run();
        NVm vm;
        vm.Init();
        RegisterUiClasses(vm);
        vm.LoadModule(modules + ";contract");
        vm.Call("contract", "missing_text", ">s", &missing);
        vm.Call("contract", "dialog_count", ">i", &dialogs);
    }
    std::filesystem::current_path(home);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    EXPECT_EQ(missing, "");
    EXPECT_GT(dialogs, 1) << "the dialog table was read";
}

TEST(ScriptContractTest, LevelManagersDefineEveryNameTheProgramCalls)
{
    EXPECT_EQ(RunManagersChecker("manager_contract", ManagerCheckerModule(), "missing_text"), "");
}

namespace {

// The workers' jobs of the units manager against stand-in workers (one of them without a way to the
// building) and buildings: who sets off, when the work starts and ends, who is free afterwards.
const char* const kWorkerJobsChecker = R"(from managers import *


class Place:
    def __init__(self, uid):
        self.uid = uid

    def get(self, key):
        if key == 'uid':
            return self.uid
        if key == 'cell':
            return {'row': 10, 'col': 10}
        return 'place'

    def HasAttr(self, name):
        return 0

    def FixAddCell(self, a, b):
        return {'row': a['row'] + b['row'], 'col': a['col'] + b['col']}

    def IsCellFree(self, cell):
        return 1

    def IsCellAccessible(self, cell):
        return 1


class Worker:
    def __init__(self, name, way):
        self.name = name
        self.way = way
        self.job = ''

    def go_to_job(self, cell, uid):
        if self.way:
            self.job = uid
        return self.way


def jobs_text(workers, jobs, done):
    text = ''
    for worker in workers:
        text = text + worker.name + '=' + worker.job + ' '
    for uid in jobs:
        text = text + uid + ':' + str(int(jobs[uid]['arrived'])) + ' '
    for entry in done:
        text = text + 'done ' + entry[0] + ' ' + entry[1] + ' '
    return text


def run():
    stuck = Worker('stuck', 0)
    a = Worker('a', 1)
    b = Worker('b', 1)
    c = Worker('c', 1)
    workers = [stuck, a, b, c]
    jobs = {}
    out = []
    out.append(str(send_to_job(jobs, workers, Place('7'), 'repair', 2)))
    out.append(str(send_to_job(jobs, [stuck], Place('8'), 'build', 1)))
    out.append(jobs_text(workers, jobs, advance_jobs(jobs, 5000)))
    note_arrival(jobs, '7')
    note_arrival(jobs, '9')
    out.append(jobs_text(workers, jobs, advance_jobs(jobs, JOB_WORK_MS - 1)))
    done = advance_jobs(jobs, 1)
    release_workers({0: workers}, '7')
    out.append(jobs_text(workers, jobs, done))
    text = ''
    for line in out:
        text = text + line + '|'
    return text
)";

// The work cells of one job's workers against stand-ins: a bridge worked on from the cell its
// "action_cell" names, a house without one, the map's free cells (the staggered grid's offsets as the
// native "FixAddCell" adds them) and workers that record where they were sent.
const char* const kWorkCellsChecker = R"(from managers import *


class Site:
    def __init__(self, uid, row, col, action, blocked):
        self.uid = uid
        self.row = row
        self.col = col
        self.action = action
        self.blocked = blocked

    def get(self, key):
        if key == 'uid':
            return self.uid
        if key == 'cell':
            return {'row': self.row, 'col': self.col}
        return 'site'

    def HasAttr(self, name):
        return name == 'action_cell' and self.action != None

    def GetAttrCellFixed(self, name):
        return self.FixAddCell({'row': self.row, 'col': self.col}, self.action)

    def FixAddCell(self, a, b):
        return {'row': a['row'] + b['row'], 'col': a['col'] + b['col'] + (a['row'] & b['row'] & 1)}

    def IsCellFree(self, cell):
        return not (str(cell['col']) + ';' + str(cell['row']) in self.blocked)

    # All of the site's land is opened.
    def IsCellAccessible(self, cell):
        return 1


class Walker:
    def __init__(self, name, way):
        self.name = name
        self.way = way
        self.cell = '-'

    def go_to_job(self, cell, uid):
        if self.way:
            self.cell = str(cell['col']) + ';' + str(cell['row'])
        return self.way


def cells_text(workers):
    text = ''
    for worker in workers:
        text = text + worker.name + '=' + worker.cell + ' '
    return text


def run():
    out = []
    bridge = Site('bridge', 100, 45, {'row': 0, 'col': -4}, ['41;98'])
    workers = [Walker('stuck', 0), Walker('a', 1), Walker('b', 1), Walker('c', 1)]
    out.append(str(send_to_job({}, workers, bridge, 'repair', 3)) + ' ' + cells_text(workers))
    # On an odd row the cells above and below the place shift by the grid's stagger.
    ford = Site('ford', 51, 20, {'row': 0, 'col': -2}, ['18;49', '18;53', '18;50'])
    workers = [Walker('a', 1), Walker('b', 1)]
    out.append(str(send_to_job({}, workers, ford, 'repair', 2)) + ' ' + cells_text(workers))
    house = Site('house', 50, 20, None, ['20;50'])
    workers = [Walker('a', 1), Walker('b', 1)]
    out.append(str(send_to_job({}, workers, house, 'build', 2)) + ' ' + cells_text(workers))
    # Nowhere free around the place: every worker goes to the place itself.
    walled = Site('walled', 50, 20, None, ['20;52', '20;50', '20;54', '19;51', '19;53', '20;51', '20;53', '19;52',
                                           '21;52'])
    workers = [Walker('a', 1), Walker('b', 1)]
    out.append(str(send_to_job({}, workers, walled, 'build', 2)) + ' ' + cells_text(workers))
    text = ''
    for line in out:
        text = text + line + '|'
    return text
)";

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

// A place's repair against stand-ins of the stock, the workers and the interface: what the stock pays
// ("-20" taken now, "apply" the shop's reservation, "undo" it given back), where the place stands after
// it and what the player is told, for each case of the table in run().
const char* const kRepairChecker = R"(import managers
from managers import *


class Price:
    def __init__(self, amounts):
        self.amounts = amounts

    def Get(self, kind):
        if kind in self.amounts:
            return self.amounts[kind]
        return 0

    def Set(self, kind, amount):
        self.amounts[kind] = amount

    def Clone(self):
        copy = {}
        for kind in self.amounts:
            copy[kind] = self.amounts[kind]
        return Price(copy)


class Stock:
    def __init__(self, boards):
        self.boards = boards
        self.said = ''

    def IsResEnough(self, cost):
        return self.boards >= cost.Get('boards')

    def GetResCount(self, kind):
        if kind == 'boards':
            return self.boards
        return 0

    def SubRes(self, cost):
        self.boards = self.boards - cost.Get('boards')
        self.said = self.said + '-' + str(int(cost.Get('boards')))
        if cost.Get('bricks') > 0:
            self.said = self.said + '-' + str(int(cost.Get('bricks'))) + 'bricks'

    def ApplyReserveRes(self):
        self.said = self.said + 'apply'

    def UndoReserveRes(self):
        self.said = self.said + 'undo'


class Screen:
    def __init__(self):
        self.said = ''

    def show_refusal(self, obj, reason):
        self.said = self.said + rich_trace(reason)

    def CrossNoToLastClick(self):
        pass


class Workers:
    def send_workers(self, item, kind, count):
        return count


class Place:
    def __init__(self, name, status):
        self.name = name
        self.status = status
        self.paid = None

    def get(self, key):
        return self.name


class Buildings(BuildingsManager):
    def __init__(self):
        self.reserved = 0

    def GetTemplateRes(self, name, res):
        if name == 'bridge1' and res == 'repair_needs':
            return Price({'boards': 20})
        if name == 'house2' and res == 'repair_needs':
            return Price({'boards': 20, 'bricks': 5})
        return None


def repair(name, status, boards, reserved):
    stock = Stock(boards)
    screen = Screen()
    managers.UStats = stock
    managers.UI = screen
    managers.LBoard = screen
    managers.UMgr = Workers()
    mgr = Buildings()
    mgr.reserved = reserved
    place = Place(name, status)
    mgr.Build_fixed_item(place)
    return stock.said + ' ' + place.status + ' ' + screen.said + ' ' + str(int(stock.boards)) + ' ' + \
        str(int(mgr.reserved)) + '|'


def run():
    # Paid from the stock; too little stock refused with what it lacks; the shop's reservation taken; a place
    # repaired meanwhile gives the reservation back; a place without a price is repaired free.
    return repair('bridge1', 'map_place', 30, 0) + repair('bridge1', 'map_place', 19, 0) + \
        repair('bridge1', 'map_place', 10, 1) + repair('bridge1', 'repairing', 30, 1) + \
        repair('house1', 'map_place', 0, 0) + repair('house2', 'map_place', 35, 0)
)";

// A building's cancel question against the moment its workers finish it: the question stops the level,
// but its answer reaches the level a moment after the level runs again, and the workers' last stroke may
// come first. What the stock got back, the building's status and what was done, for each case of run().
const char* const kCancelChecker = R"(import managers
from managers import *


class Paid:
    def Get(self, kind):
        return 10


class Stock:
    def __init__(self):
        self.said = ''

    def AddRes(self, res):
        self.said = self.said + '+' + str(int(res.Get('food')))

    def AddLevelValue(self, name, amount):
        self.said = self.said + ' ' + name


class Hut:
    def __init__(self, uid):
        self.uid = uid
        self.status = 'building'
        self.paid = Paid()
        self.done = ''

    def get(self, key):
        if key == 'uid':
            return self.uid
        return 'hut'

    def finish_work(self):
        self.done = self.done + 'finished '

    def fade_away(self):
        self.done = self.done + 'faded '

    def IsSubTypeOf(self, subtype):
        return 0


class Buildings(BuildingsManager):
    def __init__(self):
        self.cancel_asked = None
        self.held_work = None


def case(steps):
    stock = Stock()
    managers.UStats = stock
    mgr = Buildings()
    hut = Hut('7')
    for step in steps.split(' '):
        if step == 'ask':
            mgr.cancel_asked = hut
        elif step == 'finish':
            mgr.work_done(hut, 'build')
        elif step == 'yes':
            mgr.cancel_confirmed('7')
        elif step == 'no':
            mgr.cancel_declined('7')
    return stock.said + ' ' + hut.status + ' ' + hut.done + '|'


def run():
    # Finished before the "Yes" arrives: still given up, the price back, never finished. Before a "No": done
    # on the answer. Without a question: done at once. A "Yes" for a building already done changes nothing.
    return case('ask finish yes') + case('ask finish no') + case('finish') + case('ask no finish') + \
        case('finish ask yes')
)";

// The native amounts (a stock, a price, a reward) as the scripts read them, for the checkers to append: a
// kind's amount (0 for a kind not given), whether none is given, and what a price lacks of these amounts
// (None when they cover it).
const char* const kAmountsStandIn = R"(

class Amounts:
    def __init__(self, amounts):
        self.amounts = amounts

    def Get(self, kind):
        if kind in self.amounts:
            return self.amounts[kind]
        return 0

    def Empty(self):
        return len(self.amounts) == 0

    def GetNotEnoughRes(self, price):
        missing = {}
        short = 0
        for kind in price.amounts:
            missing[kind] = price.amounts[kind] - self.Get(kind)
            if missing[kind] > 0:
                short = 1
        if short == 0:
            return None
        return Amounts(missing)
)";

// The checker with the amounts' stand-in appended.
std::string WithAmounts(const std::string& checker)
{
    return checker + kAmountsStandIn;
}

// A farm's yield at each of its levels, against a template whose list is the first level's: what floats up
// over the farm, "food <amount>", once its first wait is over.
const char* const kYieldChecker = R"(import managers
from managers import *


class Farm:
    def __init__(self, level):
        self.level = level
        self.status = 'normal'
        self.produced = 0
        self.first_done = 0
        self.has_water = 1

    def get(self, key):
        return 'farm1'

    def GetRes(self, res, variant=''):
        if res == 'reward' and self.level == 'level_2':
            return Amounts({'food': 10})
        if res == 'reward':
            return Amounts({'food': 5})
        return None

    def GetAttrBool(self, name):
        return 0

    def GetBoostMultiplier(self):
        return 1


class Buildings(BuildingsManager):
    def __init__(self):
        self.reserved = 0

    def GetTemplateRes(self, name, res):
        if res == 'reward':
            return Amounts({'food': 5})
        return None


FLOWN = []


def flown(obj, reward):
    FLOWN.append('food ' + str(int(reward.Get('food'))))


def run():
    managers.fly_yield = flown
    mgr = Buildings()
    for level in ['level_1', 'level_2']:
        mgr.produce(Farm(level), FIRST_PRODUCE_MS)
    return ' '.join(FLOWN)
)";

// Stand-ins of a sawmill's world for the managers' script: the trees its reach finds (TREES, the nearest
// taken first), the stumps a felled tree leaves (STUMPS, by uid), the cells a building took (TAKEN), the
// floating yields and the texts told beside it (SAID), and a buildings manager whose map takes a planted
// tree (which then stands in reach). A checker appends its own run().
const char* const kSawmillStandIns = R"(import managers
from managers import *

TREES = []
SAID = []
STUMPS = {}
TAKEN = {}


class Tree:
    def __init__(self, uid, cell):
        self.uid = uid
        self.cell = cell
        self.fading = 0

    def get(self, key):
        return {'uid': self.uid, 'cell': self.cell}[key]

    def PlaySound(self, name):
        pass

    def fade_away(self):
        STUMPS[self.uid] = self


class Sawmill:
    def __init__(self):
        self.status = 'normal'
        self.produced = 0
        self.first_done = 1
        self.has_water = 1
        self.idle = ''
        self.felled = []

    def get(self, key):
        return {'name': 'sawmill1', 'uid': 'mill_7', 'cell': 0, 'locind': 0}[key]

    def GetRes(self, res, variant=''):
        return Amounts({'boards': 5})

    def GetAttrBool(self, name):
        return 0

    def GetAttrInt(self, name):
        return 4

    def GetBoostMultiplier(self):
        return 1

    def GetNearestTreeInRadius(self, kind, subtype, cell, radius):
        if len(TREES) == 0:
            return None
        return [TREES.pop()]

    def IsPlaceFreeFor(self, cell, template, ignore_fog=1):
        return not (cell in TAKEN)


def stump_of(uid):
    if uid in STUMPS:
        return STUMPS[uid]
    return None


class Cloud:
    def show_idle_text(self, obj, text_id):
        SAID.append('told ' + text_id + ' ' + obj.get('uid'))


def flown(obj, reward):
    SAID.append('+' + str(int(reward.Get('boards'))))


class Mills(BuildingsManager):
    def __init__(self):
        self.reserved = 0

    def RemoveItemFromMap(self, item):
        SAID.append('stump gone ' + item.uid)
        del STUMPS[item.uid]

    def AddItemToMap(self, location, template, variant, cell, flag):
        SAID.append(template + ' ' + variant + ' on ' + cell)
        TREES.append(Tree('young', cell))
        return 1


def sawmill_world():
    managers.fly_yield = flown
    managers.UI = Cloud()
    managers.FIND['item'] = stump_of
    return Mills()
)";

// A sawmill whose reach has run out of trees: at each of its waits it finds none, but the player is told
// beside it only once; a tree within reach again sets it working (and its About right), and the next
// stop is told anew. Each wait's outcome: "told <text> <uid>", "idle <text>" (silent), "+<boards>".
const char* const kIdleChecker = R"(

# The felled trees' stumps are gone from the map: nothing is left to plant.
def no_stump(uid):
    return None


def run():
    mgr = sawmill_world()
    managers.FIND['item'] = no_stump
    mill = Sawmill()
    for trees in [1, 0, 0, 0, 1, 0]:
        if trees:
            TREES.append(Tree('tree_1', 'c1'))
        before = len(SAID)
        mgr.produce(mill, PRODUCE_MS)
        if len(SAID) == before:
            SAID.append('idle ' + mill.idle)
    return '|'.join(SAID)
)";

// A sawmill out of trees plants where it felled: the stump goes, a young tree stands on its cell, and the
// sawmill fells it at its next turn; a stump whose ground a building took since waits, and with nothing to
// plant the sawmill says it stands idle. Its area counts the ground it felled as within reach.
const char* const kPlantChecker = R"(

def run():
    mgr = sawmill_world()
    mill = Sawmill()
    TREES.append(Tree('tree_1', 'c1'))
    TREES.append(Tree('tree_2', 'c2'))
    for turn in [0, 1, 2, 3]:
        mgr.produce(mill, PRODUCE_MS)
    SAID.append('reach ' + str(int(mgr.raw_in_reach(mill))))
    # The young tree felled, a building stands on both stumps' ground.
    TAKEN['c1'] = 1
    TAKEN['c2'] = 1
    for turn in [0, 1]:
        mgr.produce(mill, PRODUCE_MS)
    SAID.append('waiting ' + str(len(mill.felled)))
    return '|'.join(SAID)
)";

// A finished farm sows its fields only where the map takes them: a field cell under the fog is passed over
// (the map refuses an item on fogged ground and logs an error), the next free one sown instead.
const char* const kSowChecker = R"(from managers import *

FOGGED = '2'
DONE = []


class Farm:
    def get(self, key):
        return {'locind': 0, 'name': 'farm1'}[key]

    def HasAttr(self, key):
        return key in ['field1_cell', 'field2_cell', 'field3_cell']

    def GetAttrCellFixed(self, key):
        return key[5]

    # As the map answers: ground under the fog counts as free unless the fog is asked about.
    def IsPlaceFreeFor(self, cell, template, ignore_fog=1):
        return cell != FOGGED or not ignore_fog == 0


class Buildings(BuildingsManager):
    def __init__(self):
        pass

    def GetMaxBuildingVariant(self, name, location):
        return 'level_2'

    def AddItemToMap(self, location, template, variant, cell, flag):
        if cell == FOGGED:
            DONE.append('refused ' + cell)
            return None
        DONE.append('sown ' + cell)
        return 1


def run():
    Buildings().sow_fields(Farm(), 'farm_field1')
    return ' '.join(DONE)
)";

// A saved game rebuilds the map items before the managers: the buildings and workers made first wait for
// their manager and are counted in when it is made; the ones made after it are counted in at once.
const char* const kRollsChecker = R"(from managers import *


class Units(UnitsManager):
    def __init__(self):
        pass


class Buildings(BuildingsManager):
    def __init__(self):
        pass


class Worker:
    def __init__(self):
        self.job = ''


def run():
    count_in('units', [Worker(), 0])
    count_in('units', [Worker(), 1])
    count_in('buildings', 'hq')
    text = str(len(ROLLS['units'][1])) + ' ' + str(len(ROLLS['buildings'][1])) + ' '
    units = Units()
    units.setup()
    buildings = Buildings()
    buildings.setup()
    count_in('units', [Worker(), 0])
    count_in('buildings', 'farm')
    text = text + str(units.Get_free_real_units_count(0)) + ' ' + str(units.Get_free_real_units_count(1)) + ' '
    text = text + str(len(buildings.buildings)) + ' ' + str(len(ROLLS['units'][1])) + ' '
    return text + str(len(ROLLS['buildings'][1]))
)";

// The saved game's script module against a stand-in of the board's stream functions that keeps the
// values in a list (a position is an index into it): what "save", "save_lboard" and "save_objects" write,
// "initialize"(1) reads back and "load" rebuilds through the registered class with the native data of the
// saved id, its state, its resource bag and, for a single object, its global. Then streams a reader must
// refuse (a class nobody registered, a layout newer than the module's, a damaged record) and one whose
// record carries what a later version added after the body (stepped over).
const char* const kSerializerChecker = R"(import serializer
from serializer import *

SEEN = []


class FakeStream:
    def __init__(self):
        self.items = []
        self.at = 0

    def put(self, kind, value):
        self.items.append([kind, value])

    def take(self, kind):
        item = self.items[self.at]
        self.at = self.at + 1
        if item[0] != kind:
            raise 'wrong record'
        return item[1]

    def SaveClassname(self, name):
        self.put('s', name)

    def LoadClassname(self):
        return self.take('s')

    def WriteStr(self, name):
        self.put('s', name)

    def ReadStr(self):
        return self.take('s')

    def SaveSimple(self, value):
        self.put('v', value)

    def LoadSimple(self):
        return self.take('v')

    def AppendInt(self, value):
        self.put('i', value)

    def ReadInt(self):
        return self.take('i')

    def SaveCount(self, value):
        self.put('i', value)

    def LoadCount(self):
        return self.take('i')

    def AppendByte(self, value):
        self.put('b', value)

    def ReadByte(self):
        return self.take('b')

    def AppendSTSPECIAL(self):
        self.put('b', 15)

    def AppendSTINT(self):
        self.put('b', 3)

    def DoRes(self, res=None):
        if res == None:
            self.take('b')
            return self.take('r')
        self.put('b', 16)
        self.put('r', res)

    def GetAppendPos(self):
        return len(self.items)

    def WriteIntAt(self, pos, value):
        self.items[pos] = ['i', value]

    def GetReadPos(self):
        return self.at

    def SetOffset(self, pos):
        self.at = pos

    def MovePos(self, delta):
        self.at = self.at + delta

    def GetCDataByUIID(self, id):
        return 'native ' + str(int(id))


class Thing:
    def __init__(self, data):
        self.data = data

    def setup(self):
        self.value = 0
        self.res = None

    def save_state(self):
        return {'value': self.value}

    def load_state(self, state):
        self.value = state['value']

    def saved_res(self):
        return self.res

    def load_res(self, res):
        self.res = res

    def AddSelfToGlobal(self, name):
        SEEN.append(name)


register_class('thing', Thing)
register_class('single', Thing, 'UI')
register_class('building', Thing, '', 1)


def make(key, value):
    obj = Thing('first life')
    obj.serial_name = key
    obj.setup()
    obj.value = value
    return obj


def round_trip():
    stream = FakeStream()
    serializer.LBoard = stream
    a = make('thing', 7)
    b = make('single', 9)
    c = make('building', 4)
    c.res = 'boards=20'
    d = make('building', 5)
    initialize(0)
    ha = save(a, 11)
    hb = save(b, 12)
    hc = save(c, 13)
    hd = save(d, 14)
    start_level(1, 2)
    complete_task('build_quarry')
    save_lboard()
    save_objects()
    dispose()
    reset_rules()
    stream.at = 0
    initialize(1)
    la = load(ha)
    lb = load(hb)
    lc = load(hc)
    ld = load(hd)
    again = load(ha)
    load_lboard(1)
    out = [ha, hb, la.data, la.value, lb.data, lb.value, len(SEEN), SEEN[0], again == la, lc.value, lc.res,
           ld.res, state()['level'], tasks_done_count(), state()['loaded'], stream.at == len(stream.items)]
    text = ''
    for value in out:
        text = text + str(value) + ' '
    return text


# A stream of one object record of the class given, written by hand: the board record (its layout
# version given), the count, the record's marks, handle, id, class key and body length, the body, and
# what a later version adds after it ('extra' bytes).
def hand_made(key, version, extra, mark):
    stream = FakeStream()
    serializer.LBoard = stream
    stream.SaveClassname('board')
    stream.AppendByte(version)
    stream.SaveSimple({})
    stream.SaveCount(1)
    stream.AppendByte(mark)
    stream.AppendByte(3)
    stream.AppendInt(1)
    stream.AppendInt(5)
    stream.WriteStr(key)
    stream.AppendInt(2 + extra)
    stream.SaveSimple({'value': 3})
    stream.AppendByte(0)
    for i in range(extra):
        stream.AppendByte(99)
    return stream


def read(stream):
    try:
        initialize(1)
    except:
        return 'refused'
    return 'read ' + str(load(1).value) + ' ' + str(stream.at == len(stream.items))


def streams():
    return read(hand_made('ghost', 2, 0, 15)) + '|' + read(hand_made('thing', 3, 0, 15)) + '|' + \
        read(hand_made('thing', 2, 0, 7)) + '|' + read(hand_made('thing', 2, 2, 15))
)";

// What a sawmill's "Show its area" lights, against stand-ins of the map's items: of the trees, only those the
// sawmill would fell (a stump, a falling tree and one half in the fog stay dark, and a tree lit before it
// fell goes dark); other items light as asked. Each case: "<uid> lit" or "<uid> dark", then the felled one.
const char* const kAreaChecker = R"(import items
from items import *


class Thing:
    def __init__(self, uid, name, variant, fading, fogged):
        self.values = {'uid': uid, 'name': name, 'variant_name': variant}
        self.fading = fading
        self.fogged = fogged
        self.lit = 0
        self.Drawer = self

    def get(self, key):
        return self.values[key]

    def HighlightImages(self, member, on):
        self.lit = on

    def IsPartiallyInFog(self):
        return self.fogged


def run():
    things = [Thing('standing', 'tree', 'level_1', 0, 0), Thing('stump', 'tree', 'cut', 0, 0),
              Thing('falling', 'tree', 'level_1', 1, 0), Thing('fogged', 'tree', 'level_1', 0, 1),
              Thing('rock', 'granite', 'level_1', 0, 1)]
    said = []
    for thing in things:
        area_highlight(thing, 1)
        said.append(thing.get('uid') + ' ' + ['dark', 'lit'][thing.lit])
    # Felled while lit: the highlight's off reaches it.
    things[0].fading = 1
    area_highlight(things[0], 0)
    said.append('felled ' + ['dark', 'lit'][things[0].lit])
    return '|'.join(said)
)";

// The tip over a unit on the map, against stand-ins of the units: the raider's while he is in the valley,
// none once he is going home, none over a worker. Each case: the tip's background, then its text ids.
const char* const kUnitTipChecker = R"(import items
from items import *


class FakeUnit:
    def __init__(self, uid, going):
        self.uid = uid
        self.is_going_home = going

    def get(self, key):
        if key == 'uid':
            return self.uid
        return ''


def tip(unit):
    text = UnitObject.Get_tip_image(unit) + ' '
    for part in UnitObject.Get_tip_text(unit, 0):
        text = text + part[1]
    return text


def run():
    return tip(FakeUnit('raider', 0)) + '|' + tip(FakeUnit('raider', 1)) + '|' + tip(FakeUnit('worker_1', 0))
)";

// The interface script's tutorial cloud and task cards against stand-ins of the native interface and of the
// map's items: a saved game brings the step cloud back beside what it speaks of (with its arrow), or keeps
// it closed when the player had closed it, and the step done after the load still takes the arrow away;
// each task card is aimed at what its task needs on the map as the level goes on, and its tip promises a
// view only where the card has one.
const char* const kHudChecker = R"(import hud
from hud import *

SAID = []


class Thing:
    def __init__(self, uid, name, row, col):
        self.uid = uid
        self.name = name
        self.cell = {'row': row, 'col': col}
        self.opened = 0
        self.status = 'map_place'
        self.Drawer = self
        ITEMS['by_uid'][uid] = self

    def get(self, key):
        if key == 'uid':
            return self.uid
        if key == 'name':
            return self.name
        if key == 'cell':
            return self.cell
        return 0

    def ShowImages(self, names, show):
        SAID.append('arrow ' + self.uid + ' ' + str(int(show)))


class Buildings:
    def __init__(self):
        self.placed = []

    def find(self, name, subtype):
        found = []
        for building in self.placed:
            if building.name == name:
                found.append(building)
        return found


class Clock:
    def __init__(self):
        self.level_time = 1000

    def GetTimeInfo(self):
        return {'level_time': self.level_time}


class Dialogs:
    def Open(self, name, param):
        SAID.append('open ' + name)


class Screen(Hud):
    def __init__(self):
        self.cloud = 0
        self.where = [1, 1, 0]

    def GetLocationInfo(self):
        return self.where

    def ShowHelpText(self, x, y, texts, ms, cel):
        SAID.append('help')
        for text in texts:
            SAID.append(text[9:])

    def HideHelpText(self):
        SAID.append('help hidden')

    def ShowTutorialText(self, x, y, text, ms, kind, about):
        self.cloud = 1
        SAID.append('cloud ' + text + ' ' + about)

    def HideTutorialText(self):
        self.cloud = 0
        SAID.append('cloud gone')

    def IsGeneralCloudShown(self):
        return self.cloud

    def ShowWidget(self, id, show):
        SAID.append('arrow ' + id + ' ' + str(int(show)))

    def SetTaskInfo(self, panel, key, value):
        if key == 'uid':
            SAID.append(panel + '=' + value)

    def IsTotalHidden(self, panel):
        return 0

    def GetWidget(self, panel):
        return panel

    def GetWidth(self, panel):
        return 260

    def GetHeight(self, panel):
        return 60

    def ShowTips(self, text, x, y):
        ids = []
        for part in text:
            if istype(part, 'list'):
                ids.append(part[1])
        SAID.append('+'.join(ids))

    def HideTips(self):
        pass

    def SlideH(self, panel):
        SAID.append('in ' + panel)


def new_screen():
    screen = Screen()
    screen.setup()
    return screen


def phase():
    SAID.append('|')


def tutorial():
    reset_items()
    start_level(1, 1)
    Thing('bridge', 'bridge1', 100, 45)
    shown = new_screen()
    shown.show_tutorial()
    phase()
    # Saved with the cloud up: it comes back, and the step done takes it and the arrow away.
    loaded = new_screen()
    loaded.load_state(shown.save_state())
    loaded.restore_tutorial()
    phase()
    complete_task('repair_bridge')
    loaded.tutorial_task_done('repair_bridge')
    phase()
    # The next step's cloud closed by the player before the save stays closed; its arrow still goes.
    closed = new_screen()
    closed.show_tutorial()
    closed.cloud = 0
    phase()
    loaded = new_screen()
    loaded.load_state(closed.save_state())
    loaded.restore_tutorial()
    note_deed('well_built')
    loaded.tutorial_task_done('well_built')
    return ' '.join(SAID)


def cards():
    reset_items()
    start_level(1, 1)
    hud.BMgr = Buildings()
    set_task_slot('build_farm', 2)
    set_task_slot('repair_bridge', 1)
    set_task_slot('gold', 0)
    Thing('hq', 'hq1', 50, 20)
    Thing('bridge', 'bridge1', 100, 45)
    chest = Thing('chest', 'chest1', 108, 57)
    house = Thing('house', 'house1', 88, 51)
    screen = new_screen()
    for panel in ['task_1', 'task_2', 'task_3']:
        screen.on_zone(panel)
    phase()
    hud.BMgr.placed.append(Thing('1000001', 'well', 60, 30))
    chest.opened = 1
    screen.on_zone('task_2')
    screen.on_zone('task_1')
    screen.on_zone('task_3')
    phase()
    hud.BMgr.placed.append(Thing('1000002', 'farm1', 64, 30))
    house.status = 'normal'
    screen.on_zone('task_2')
    screen.on_zone('task_1')
    screen.on_zone('task_3')
    phase()
    # Lantern Hollow: the lantern post, and the granite nearest the headquarters until the quarry stands.
    reset_items()
    start_level(1, 2)
    hud.BMgr = Buildings()
    set_task_slot('light_lantern', 2)
    set_task_slot('build_quarry', 1)
    Thing('hq', 'hq1', 48, 12)
    Thing('lantern_post', 'lantern_post1', 70, 30)
    Thing('1000003', 'granite', 62, 63)
    Thing('1000004', 'granite', 100, 14)
    screen.on_zone('task_2')
    screen.on_zone('task_1')
    screen.on_zone('task_3')
    hud.BMgr.placed.append(Thing('1000005', 'quarry1', 98, 16))
    screen.on_zone('task_2')
    return ' '.join(SAID)


def advice():
    reset_items()
    start_level(1, 1)
    hud.UStats = Clock()
    Thing('bridge', 'bridge1', 100, 45)
    chest = Thing('chest', 'chest1', 108, 57)
    house = Thing('house', 'house1', 88, 51)
    screen = new_screen()
    # The foreman's step is up: the help button leaves it be.
    screen.cloud = 1
    screen.show_help()
    phase()
    complete_task('repair_bridge')
    note_deed('well_built')
    screen.show_help()
    chest.opened = 1
    screen.show_help()
    house.status = 'normal'
    screen.show_help()
    phase()
    complete_task('build_farm')
    complete_task('gold')
    screen.show_help()
    phase()
    # Lantern Hollow with its clock, then without one (the relaxed mode).
    reset_items()
    start_level(1, 2)
    chest = Thing('chest', 'chest1', 40, 26)
    house = Thing('house', 'house1', 96, 30)
    screen.where = [1, 2, 0]
    screen.show_help()
    hud.UStats.level_time = 0
    screen.show_help()
    complete_task('light_lantern')
    screen.show_help()
    # Gold still lacking with none left on the map: the level's own text, not a word of all being done.
    complete_task('build_quarry')
    chest.opened = 1
    house.status = 'normal'
    screen.show_help()
    phase()
    # A level without advice of its tasks has the text of its own.
    screen.where = [2, 1, 0]
    screen.show_help()
    return ' '.join(SAID)


def panels():
    reset_items()
    start_level(1, 2)
    raider = Thing('raider', 'raider1', 10, 10)
    raider.is_going_home = 0
    screen = new_screen()
    screen.show_panels()
    phase()
    raider.is_going_home = 1
    screen.show_panels()
    return ' '.join(SAID)


def inventory_tips():
    reset_items()
    start_level(1, 2)
    screen = new_screen()
    for held in [0, 1, 0]:
        if held:
            add_quest_item(LANTERN_ITEM)
        else:
            remove_quest_item(LANTERN_ITEM)
        screen.zone = ''
        screen.on_zone('inventory')
    return ' '.join(SAID)


def menu():
    hud.dlg = Dialogs()
    screen = new_screen()
    screen.on_button('idMenu')
    phase()
    screen.on_msg('escape_pressed')
    phase()
    screen.Open_game_menu()
    return ' '.join(SAID)


class TimeLeft:
    def __init__(self, ms):
        self.ms = ms

    def GetTimeInfo(self):
        return {'time': self.ms, 'level_time': 1200000, 'norm_left_time': 0.5}


# The clock's tip as it is written: its minutes and seconds.
class ClockScreen(Screen):
    def ShowTips(self, text, x, y, normal=1):
        numbers = []
        for part in text:
            if istype(part, 'list') and part[0] == 'digit':
                numbers.append(str(int(part[1])))
        SAID.append('tip ' + ':'.join(numbers))


# The interface's panels at their sizes on the screen, the tip box the size of a counter's long tip: where
# the native interface, asking Get_tip_position, puts each tip of the top row.
class TipScreen(Screen):
    def GetWidth(self, panel):
        if panel == 'competitor_slide':
            return 298
        if panel == 'workers_bar':
            return 88
        return 120

    def GetHeight(self, panel):
        if panel == 'competitor_slide':
            return 122
        if panel == 'workers_bar':
            return 90
        return 44

    def ShowTips(self, text, x, y, normal=1):
        at = self.Get_tip_position({'x': x, 'y': y}, {'w': 510, 'h': 125})
        SAID.append(str(int(at['x'])) + ',' + str(int(at['y'])))


def row_tips():
    reset_items()
    start_level(1, 2)
    screen = TipScreen()
    screen.setup()
    for name in ['res_food', 'res_boards', 'res_bricks', 'res_coins']:
        screen.show_panel_tip(panel_tip(name))
    return ' '.join(SAID)


def clock():
    reset_items()
    start_level(1, 1)
    AUTOPLAY['mode'] = ''
    hud.UStats = TimeLeft(868400)
    screen = ClockScreen()
    screen.setup()
    screen.on_zone('time')
    # Within the same second the tip stands as it is.
    hud.UStats.ms = 868100
    screen.on_update(30)
    phase()
    hud.UStats.ms = 867900
    screen.on_update(30)
    hud.UStats.ms = 568000
    screen.on_update(30)
    screen.on_update(30)
    phase()
    # The pointer gone, the clock's tip is not written again.
    screen.on_zone('')
    hud.UStats.ms = 500000
    screen.on_update(30)
    return ' '.join(SAID)
)";

}  // namespace

TEST(ScriptContractTest, SentWorkersWorkFromTheFirstArrivalAndAreFreeWhenTheJobIsDone)
{
    const std::string result = RunManagersChecker("worker_jobs_contract", kWorkerJobsChecker);
    // Two of the three workers with a way go (the one without stays free); a job nobody can reach is
    // not kept; the time counts only once a worker has arrived (an arrival at an unknown job changes
    // nothing); the job ends after the whole work time and frees exactly its workers.
    EXPECT_EQ(result, "2|0|stuck= a=7 b=7 c= 7:0 |stuck= a=7 b=7 c= 7:1 |stuck= a= b= c= done 7 repair |");
}

TEST(ScriptContractTest, WorkersOfOneJobStandOnCellsOfTheirOwn)
{
    const std::string result = RunManagersChecker("work_cells_contract", kWorkCellsChecker);
    // The bridge's bank cell, then (the cell above it being water) the one below it, then the one up and
    // to the left; the worker with no way takes no cell. On an odd row the diagonal steps shift right. A
    // building without a work cell is worked on from below its footprint (not from its own cell); with
    // no free cell left around the place the workers share it.
    EXPECT_EQ(result, "3 stuck=- a=41;100 b=41;102 c=40;99 |"
                      "2 a=18;51 b=18;52 |"
                      "2 a=20;52 b=20;54 |"
                      "2 a=20;52 b=20;52 |");
}

// The workers' dial in each location: the valley's two workers, one busy; the cave has none of its own and
// shows the valley's count (not "0/0"), which is not critical while one of them is free.
const char* const kWorkersDialChecker = R"(from managers import *


class Units(UnitsManager):
    def __init__(self):
        pass


class Worker:
    def __init__(self, job):
        self.job = job


def dial(units, location):
    text = ''
    for part in units.Get_total_units_text(location):
        text = text + str(part[1])
    return text + ' ' + str(int(units.Is_units_count_critical(location)))


def run():
    units = Units()
    units.setup()
    count_in('units', [Worker(''), 0])
    count_in('units', [Worker('build'), 0])
    text = dial(units, 0) + ';' + dial(units, 1) + ';'
    units.workers[0][0].job = 'repair'
    return text + dial(units, 1)
)";

TEST(ScriptContractTest, WorkersDialInALocationWithoutWorkersCountsTheValleys)
{
    EXPECT_EQ(RunManagersChecker("workers_dial_contract", kWorkersDialChecker), "1/2 0;1/2 0;0/2 1");
}

TEST(ScriptContractTest, BuildingsAndWorkersMadeBeforeTheirManagerAreCountedInWhenItIsMade)
{
    const std::string result = RunManagersChecker("rolls_contract", kRollsChecker);
    // Two workers and a building wait; made, the managers hold them and the ones made afterwards (two free
    // workers in location 0, one in 1, two buildings), and nothing waits any more.
    EXPECT_EQ(result, "2 1 2 1 2 0 0");
}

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

// A time-up loss where the rival's bar reached its end says the rival won; without a rival, or with the rival
// behind, the plain loss text stays.
TEST(ScriptContractTest, TheTimeUpLossSaysTheRivalWonWhenItsBarReachedTheEnd)
{
    EXPECT_EQ(RunManagersChecker("rival_won_contract", kRivalWonChecker), "0 0 1 | 0 0 0 | 0 ");
    ExpectAnswers("time_up_contract", kTimeUpChecker, "open_box",
                  {
                      {"1", "reason UI_LEVEL_FAILED_RIVAL"},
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

// A game saved with the foreman's step cloud up shows it again after the load, beside what it speaks of and
// with its arrow; a step the player had closed stays closed. Either way the step done after the load takes
// its arrow away.
TEST(ScriptContractTest, ASavedGameBringsTheTutorialStepsCloudBack)
{
    EXPECT_EQ(RunHudChecker("hud_tutorial_contract", kHudChecker, "tutorial"),
              "cloud TUT_REPAIR_BRIDGE bridge arrow bridge 1 | "
              "arrow bridge 0 cloud TUT_REPAIR_BRIDGE bridge arrow bridge 1 | "
              "cloud gone arrow bridge 0 | "
              "cloud TUT_BUILD_WELL idBuildings arrow idTutArrow 1 | "
              "cloud gone arrow idTutArrow 0");
}

// Each task card is aimed at what its task needs on the map (its "uid" for the native click) whenever the
// pointer comes onto it, and its tip says a click shows where only when it does: the farm's card at the
// well, then at the farm; the gold's at the unopened chest, then at the house whose repair pays gold, then
// nowhere, its tip also saying where the level's gold comes from; the quarry's at the granite nearest the
// headquarters, then at the quarry.
TEST(ScriptContractTest, EachTaskCardShowsWhereItsTaskIsOnTheMap)
{
    EXPECT_EQ(
        RunHudChecker("hud_cards_contract", kHudChecker, "cards"),
        "task_1= TIP_TASK_CARD_NO_MAP task_2=bridge TIP_TASK_CARD task_3=chest TIP_TASK_CARD+TIP_GOLD_WHERE_1_1 | "
        "task_2=bridge TIP_TASK_CARD task_1=1000001 TIP_TASK_CARD task_3=house TIP_TASK_CARD+TIP_GOLD_WHERE_1_1 | "
        "task_2=bridge TIP_TASK_CARD task_1=1000002 TIP_TASK_CARD task_3= TIP_TASK_CARD_NO_MAP+TIP_GOLD_WHERE_1_1 | "
        "task_2=1000004 TIP_TASK_CARD task_1=lantern_post TIP_TASK_CARD task_3= TIP_TASK_CARD_NO_MAP "
        "task_2=1000005 TIP_TASK_CARD");
}

// The help button's advice follows the tasks: a text for each task not yet done, in the level's task
// order, never one for a task done. The farm's speaks of the well until one stands; the gold's of where gold
// still waits (the chest across the meadow, then the ruined house, then nowhere), of the chest's hourglass
// only while a clock runs; once every task is done the bubble says so. A level without advice of its tasks,
// or with tasks left that none speaks of, keeps its own text.
TEST(ScriptContractTest, TheHelpBubbleAdvisesOnlyTheTasksNotYetDone)
{
    EXPECT_EQ(RunHudChecker("hud_advice_contract", kHudChecker, "advice"),
              "help WELL_FARM BRIDGE GOLD_CHEST_RIVER | "
              "help FARM GOLD_CHEST_RIVER help FARM GOLD_HOUSE help FARM | "
              "help ALL_DONE | "
              "help LANTERN QUARRY GOLD_CHEST_HOURGLASS help LANTERN QUARRY GOLD_CHEST help QUARRY GOLD_CHEST "
              "help 1_2_NO_CLOCK | "
              "help 2_1");
}

// Build mode over, the panels it put away come back; the raider's portrait only while he is in the valley:
// a portrait back after he fled would speak of a raider and an arrow the map no longer shows.
TEST(ScriptContractTest, AfterBuildModeTheRaidersPortraitComesBackOnlyWhileHeIsThere)
{
    EXPECT_EQ(RunHudChecker("hud_panels_contract", kHudChecker, "panels"),
              "in workers_bar in task_1 in task_2 in task_3 in inventory in enemy_bar in face_bar | "
              "in workers_bar in task_1 in task_2 in task_3 in inventory in face_bar");
}

// The inventory's tip says what the inventory is while it is empty, without naming a thing still to be
// found; with the lantern in it, the lantern's own tip says what it is and where it is used.
TEST(ScriptContractTest, TheInventorysTipNamesOnlyTheThingsItHolds)
{
    EXPECT_EQ(RunHudChecker("hud_inventory_contract", kHudChecker, "inventory_tips"),
              "TIP_INVENTORY TIP_ITEM_LANTERN TIP_INVENTORY");
}

// The pause menu, however it opens (the HUD's menu button, Escape, the program's call when the window
// loses the focus), takes the level's hint away first: a paused level would leave it under the menu.
TEST(ScriptContractTest, ThePauseMenuOpensWithoutTheLevelsHintUnderIt)
{
    EXPECT_EQ(RunHudChecker("hud_menu_contract", kHudChecker, "menu"),
              "help hidden open IngameMenu | help hidden open IngameMenu | help hidden open IngameMenu");
}

// The clock runs on under the pointer, and its tip with it: written anew as its seconds move (a tip shown
// at 14:28 said so still five minutes later), and no more once the pointer has left the clock.
TEST(ScriptContractTest, TheClocksTipFollowsTheClockWhileItIsShown)
{
    EXPECT_EQ(RunHudChecker("hud_clock_contract", kHudChecker, "clock"), "tip 14:28 | tip 14:27 tip 9:28 |");
}

// A building the player gives up is given up even when its workers finished it while the question was
// open; one the player keeps is finished on the answer.
TEST(ScriptContractTest, ACancelQuestionsYesGivesUpABuildingItsWorkersFinishedMeanwhile)
{
    EXPECT_EQ(RunManagersChecker("cancel_contract", kCancelChecker), "+10 cancelled faded |"
                                                                     " player_built normal finished |"
                                                                     " player_built normal finished |"
                                                                     " player_built normal finished |"
                                                                     " player_built normal finished |");
}

// A repair costs its price: the stock pays it (or the shop's reservation is taken), every kind of it at once
// (the house's boards and bricks), a stock that does not cover it refuses the repair with its reason and
// keeps the place waiting.
TEST(ScriptContractTest, ARepairIsPaidFromTheStockOrRefusedWithItsReason)
{
    EXPECT_EQ(RunManagersChecker("repair_contract", kRepairChecker), "-20 repairing  10 0|"
                                                                     " map_place UI_SHOP_SHORT WOOD 1 19 0|"
                                                                     "apply repairing  10 0|"
                                                                     "undo repairing  30 0|"
                                                                     " repairing  0 0|"
                                                                     "-20-5bricks repairing  15 0|");
}

// An upgraded building yields what its new level makes, not the first level's yield.
TEST(ScriptContractTest, ABuildingYieldsWhatItsOwnLevelMakes)
{
    EXPECT_EQ(RunManagersChecker("yield_contract", WithAmounts(kYieldChecker)), "food 5 food 10");
}

TEST(ScriptContractTest, ABuildingOutOfItsRawMaterialSaysSoOncePerStop)
{
    EXPECT_EQ(RunManagersChecker("idle_contract", WithAmounts(std::string(kSawmillStandIns) + kIdleChecker)),
              "+5|told TIP_SAWMILL_NO_TREE mill_7|idle TIP_SAWMILL_NO_TREE|idle TIP_SAWMILL_NO_TREE|+5|"
              "told TIP_SAWMILL_NO_TREE mill_7");
}

namespace {

// The house's Repair row in its building menu, the repair costing boards 20 and bricks 5: the text under the
// row's name (its text ids and numbers) for stocks of boards 10 bricks 15, boards 30 none, none, and enough.
const char* const kRepairRowChecker = R"(import items
import managers
from items import *


class Amounts:
    def __init__(self, amounts):
        self.amounts = amounts

    def Get(self, kind):
        return amount_of(self.amounts, kind)


class Stock(Amounts):
    def GetResCount(self, kind):
        return self.Get(kind)

    def IsResEnough(self, price):
        for kind in KEEP_KINDS:
            if price.Get(kind) > self.Get(kind):
                return 0
        return 1


class Buildings(BuildingsManager):
    def __init__(self):
        pass

    def GetTemplateRes(self, name, res):
        return Amounts({'boards': 20, 'bricks': 5})


class House:
    def __init__(self):
        self.is_deactivated = 0
        self.status = 'map_place'

    def get(self, key):
        if key == 'name':
            return 'house1'
        return 'map_place'

    def HasAttr(self, name):
        return 0


def row(boards, bricks):
    stock = Stock({'boards': boards, 'bricks': bricks})
    items.UStats = stock
    managers.UStats = stock
    items.BMgr = Buildings()
    return rich_trace(BuildingObject.Get_menu_item_res_text(House(), 'repair', ''))


def run():
    return '|'.join([row(10, 15), row(30, 0), row(0, 0), row(20, 5)])
)";

}  // namespace

// A building menu's Repair row the stock cannot pay shows in red only what the stock lacks, as the shop's
// rows do; one it pays is plain.
TEST(ScriptContractTest, ARepairRowShowsInRedOnlyWhatTheStockLacks)
{
    EXPECT_EQ(RunHudChecker("repair_row_contract", kRepairRowChecker),
              "NEED COLOR_RED WOOD 20 COLOR_PLAIN STONES 5|NEED WOOD 20 COLOR_RED STONES 5 COLOR_PLAIN|"
              "NEED COLOR_RED WOOD 20 COLOR_PLAIN COLOR_RED STONES 5 COLOR_PLAIN|NEED WOOD 20 STONES 5");
}

// "Show its area" lights only the trees the sawmill fells: the trees beside it it would never fell stay dark.
TEST(ScriptContractTest, ASawmillsAreaLightsOnlyTheTreesItFells)
{
    EXPECT_EQ(RunHudChecker("area_contract", kAreaChecker),
              "standing lit|stump dark|falling dark|fogged dark|rock lit|felled dark");
}

// Hovered or clicked on the map, the raider says who he is, as his portrait does; a worker has no tip.
TEST(ScriptContractTest, TheRaiderOnTheMapHasATipWhileHeIsInTheValley)
{
    EXPECT_EQ(RunHudChecker("unit_tip_contract", kUnitTipChecker), "IMG_I_TIP_BG TIP_RAIDER_MAP| | ");
}

TEST(ScriptContractTest, ASawmillOutOfTreesPlantsWhereItFelled)
{
    EXPECT_EQ(RunManagersChecker("plant_contract", WithAmounts(std::string(kSawmillStandIns) + kPlantChecker)),
              "+5|+5|stump gone tree_2|tree level_1 on c2|+5|reach 1|told TIP_SAWMILL_NO_TREE mill_7|waiting 2");
}

TEST(ScriptContractTest, AFarmSowsItsFieldsOnlyWhereTheFogHasLifted)
{
    EXPECT_EQ(RunManagersChecker("sow_contract", kSowChecker), "sown 1 sown 3");
}

TEST(ScriptContractTest, SerializerRebuildsSavedObjectsThroughTheirClasses)
{
    std::string roundTrip = "not run";
    std::string handMade = "not run";
    {
        ScriptFolder folder("serializer_contract", {"common", "lvl_rules", "serializer"});
        std::ofstream("res/scripts/contract.py") << kSerializerChecker;
        ContractApp app;
        app.GetPrecompiler()->AddScripts("common;lvl_rules;serializer;contract");
        app.GetPrecompiler()->Run();
        NVm vm;
        vm.Init();
        vm.LoadModule("common;lvl_rules;serializer;contract");
        vm.Call("contract", "round_trip", ">s", &roundTrip);
        vm.Call("contract", "streams", ">s", &handMade);
    }
    // Handles from 1; each object rebuilt with the native data of its saved id and its saved state, the
    // single one's global set again, a second load of a handle the same object, a building's resource
    // bag back (None where it had none); the level rules' state back and marked as loaded; every record
    // read.
    EXPECT_EQ(roundTrip, "1 2 native 11 7 native 12 9 1 UI 1 4 boards=20 None 1_2 1 1 1 ");
    // Refused: an unknown class, a newer layout, a damaged record; a record with a later version's bytes
    // after its body is read, and the reader ends after them.
    EXPECT_EQ(handMade, "refused|refused|refused|read 3 1");
}

namespace {

// A sawmill's saved state through the board's real stream functions (module "LBoard", without an object
// table): "save" writes the states BuildingObject.save_state makes of a holder with two felled trees and of
// one with none, then states with a damaged list of felled trees; "load" reads them back in order into
// holders through BuildingObject.load_state. A state: "<felled uids> <produced> <idle>"; a damaged one
// "refused" or what was loaded.
const char* const kFelledChecker = R"(from items import *

DAMAGED = [5, 'tree_3', None, {0: 7}, {0: 'tree_3', 2: 'tree_5'}, {'0': 'tree_3'}, {0: {}}]


# A building's holder with the fields its saved state carries.
class Holder:
    def __init__(self, felled, produced, idle):
        setup_item(self)
        self.felled = felled
        self.produced = produced
        self.idle = idle


def save():
    try:
        LBoard.SaveSimple(BuildingObject.save_state(Holder(['tree_3', 'tree_12'], 250, 'TIP_SAWMILL_NO_TREE')))
        LBoard.SaveSimple(BuildingObject.save_state(Holder([], 0, '')))
    except:
        return 'refused'
    for felled in DAMAGED:
        LBoard.SaveSimple({'felled': felled})
    return 'saved'


def load():
    out = []
    for i in range(2 + len(DAMAGED)):
        mill = Holder(['left from before'], 0, '')
        try:
            BuildingObject.load_state(mill, LBoard.LoadSimple())
            out.append(','.join(mill.felled) + ' ' + str(int(mill.produced)) + ' ' + mill.idle)
        except:
            out.append('refused')
    return '|'.join(out)
)";

SerializeContainer* gFelledStream = nullptr;

SerializeContainer* FelledStream(tinypy::tp_machine*)
{
    return gFelledStream;
}

bool NoObjectTable(tinypy::tp_machine*)
{
    return false;
}

}  // namespace

// A sawmill's felled trees, where its woodcutters plant again, come back with its saved game (a saved game
// keeps simple values only, a list none); a damaged list in the file fails the load.
TEST(ScriptContractTest, ASawmillsFelledTreesComeBackWithItsSavedGame)
{
    std::string saved = "not run";
    std::string loaded = "not run";
    WithHudChecker("felled_contract", kFelledChecker, [&](NVm& vm) {
        tinypy::tp_machine* tp = vm.GetMachine();
        const tinypy::tp_obj functions = tinypy::tp_make_dict(tp);
        tinypy::tp_set(tp, tinypy::tp_get(tp, tinypy::tp_get_modules(tp), tinypy::tp_make_string("contract")),
                       tinypy::tp_make_string("LBoard"), functions);
        LBoardSaveFunctions::Register<&FelledStream, &NoObjectTable>(tp, functions);
        SerializeContainer writing;
        gFelledStream = &writing;
        vm.Call("contract", "save", ">s", &saved);
        SerializeContainer reading;
        for (unsigned char b : writing.GetBuffer()) reading.GetBuffer().push_back(b);
        reading.SetWriting(false);
        reading.SetReading(true);
        gFelledStream = &reading;
        vm.Call("contract", "load", ">s", &loaded);
        gFelledStream = nullptr;
    });
    EXPECT_EQ(saved, "saved");
    EXPECT_EQ(loaded, "tree_3,tree_12 250 TIP_SAWMILL_NO_TREE| 0 |refused|refused|refused|refused|refused|refused|"
                      "refused");
}

namespace {

// The in-game menu's "save and quit" against a stand-in manager whose "SaveGame" answers as given:
// what the menu did, in order.
const char* const kSaveMenuChecker = R"(from dlg_mgr import *

DONE = []


class FakeProfiles:
    def Set_user_setting(self, key, value):
        DONE.append(key + '=' + str(int(value)))


class FakeQuestion:
    def ask(self, menu, saved):
        DONE.append('ask ' + saved)


class FakeMgr:
    def __init__(self, answer, saved):
        self.answer = answer
        self.saved = saved
        self.profiles = FakeProfiles()
        self.current_level = [1, 2]

    # The player's saved game: the level number of episode 1 saved, or none.
    def HasSavedGame(self):
        if self.saved == '':
            return None
        return {'episode': '1', 'level': self.saved, 'game_mode': 'normal'}

    def SaveGame(self):
        if self.answer == 'none':
            return None
        return self.answer

    def close(self, name):
        DONE.append('close ' + name)

    def open(self, name, params=None):
        DONE.append('open ' + name)
        return FakeQuestion()

    def StopGame(self):
        DONE.append('stop')


class FakeMenu:
    def __init__(self, answer, where, saved):
        self.mgr = FakeMgr(answer, saved)
        self.name = 'IngameMenu'
        self.where = where

    # The settings of the location the player saves in: a cave's say "underlevel".
    def GetLevelSettings(self):
        if self.where == '':
            return {}
        return {'level_type': self.where}

    def ShowWidget(self, id, shown):
        DONE.append('show ' + id + ' ' + str(int(shown)))

    def SetText(self, id, parts):
        DONE.append('text ' + id + ' ' + parts[0][1])

    def save_replacing(self):
        IngameMenu.save_replacing(self)


def save_and_quit(answer, where, saved):
    while len(DONE) > 0:
        DONE.pop()
    IngameMenu.save_and_quit(FakeMenu(answer, where, saved))
    text = ''
    for step in DONE:
        text = text + step + ';'
    return text
)";

}  // namespace

TEST(ScriptContractTest, InGameMenuLeavesOnlyASavedGameAndSaysWhenTheSaveFailed)
{
    struct Case {
        const char* answer;  // what SaveGame answers: a number, or "none" for no answer
        const char* where;   // the "level_type" of the location saved in ("" for none)
        const char* saved;   // the level of episode 1 the player's saved game holds ("" for none)
        const char* done;
    };
    const Case cases[] = {
        // The save itself writes the saved level into the player's statistics; the player's settings note
        // whether it was saved down in a cave, for the level choice to say so.
        {"1", "", "", "saved_below=0;close IngameMenu;stop;open MainMenu;open LevelChoiceDlg;"},
        {"1", "underlevel", "", "saved_below=1;close IngameMenu;stop;open MainMenu;open LevelChoiceDlg;"},
        {"0", "underlevel", "", "text save_failed UI_SAVE_FAILED;show save_failed 1;"},
        {"none", "", "", "text save_failed UI_SAVE_FAILED;show save_failed 1;"},
        // A full disk: the menu says so.
        {"2", "", "", "text save_failed UI_SAVE_FAILED_NO_ROOM;show save_failed 1;"},
        // The player keeps one saved game: the level's own is saved over, another level's is not replaced
        // before the question (which names that level) is answered.
        {"1", "", "2", "saved_below=0;close IngameMenu;stop;open MainMenu;open LevelChoiceDlg;"},
        {"1", "", "1", "open ConfirmReplaceSaveDlg;ask level_1_1;"},
    };
    std::vector<std::string> done;
    WithUiChecker("save_menu_contract", kSaveMenuChecker, [&](NVm& vm) {
        for (const Case& c : cases) {
            std::string text = "not run";
            if (std::string(c.answer) == "none")
                vm.Call("contract", "save_and_quit", "sss>s", c.answer, c.where, c.saved, &text);
            else
                vm.Call("contract", "save_and_quit", "iss>s", std::atoi(c.answer), c.where, c.saved, &text);
            done.push_back(text);
        }
    });
    for (size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(done[i], cases[i].done) << "SaveGame answered " << cases[i].answer;
}

namespace {

// The level choice's script over a stand-in of its native half and of the dialog manager: the player's
// progress ("done_1_1,done_1_2", and "left=<row>" for the level last left before its end), then "|" and what the player does ("fill", "play" for the Play button,
// a card's button id); what the dialog showed and did, in order.
const char* const kLevelChoiceChecker = R"(from dlg_mgr import *

DONE = []


def texts(value):
    if not istype(value, 'list'):
        return str(value)
    text = ''
    for part in value:
        if istype(part, 'list'):
            text = text + str(part[1]) + ' '
    return text


class FakeProfiles:
    def __init__(self, done):
        self.done = done
        self.mode = 'normal'

    def Get_user_setting(self, key):
        if key in self.done:
            return 1
        return 0

    def Set_user_setting(self, key, value):
        DONE.append('set ' + key + ' ' + str(int(value)))
        if value:
            self.done.append(key)

    def Get_user_info(self, key):
        return self.mode

    def set_game_mode(self, mode):
        self.mode = mode


class FakeMgr:
    def __init__(self, done):
        self.profiles = FakeProfiles(done)
        self.level_left = ''
        for key in done:
            if key[0:5] == 'left=':
                self.level_left = key[5:]

    # "saved=1_2" in the progress: the player's saved game holds level 2 of episode 1.
    def HasSavedGame(self):
        for key in self.profiles.done:
            if key[0:6] == 'saved=':
                return {'episode': int(key[6]), 'level': int(key[8]), 'game_mode': 'normal'}
        return None

    def GetLevelSettings(self, episode, level, location):
        return {'time': str(int(level) * 600)}

    def close(self, name):
        DONE.append('close ' + name)

    # A story opened names its first page.
    def open(self, name, params=None):
        if params != None and 'comics' in params:
            DONE.append('open ' + name + ' ' + params['comics'])
        else:
            DONE.append('open ' + name)

    def StartLoadGame(self, episode, level, from_save=0):
        DONE.append('start ' + str(int(episode)) + '_' + str(int(level)))

    def StopGame(self):
        DONE.append('stop')


# The won level's dialog, its OK pressed: the story after the level, or the way back to the level choice.
class FakeWon(LevelCompleteDlg):
    def __init__(self, mgr, level):
        self.mgr = mgr
        self.name = 'LevelCompleteDlg'
        self.sparkle = -1
        mgr.current_level = [int(level[0]), int(level[2])]

    def RemoveEffectByID(self, id):
        pass


class FakeChoice(LevelChoiceDlg):
    def __init__(self, done):
        self.mgr = FakeMgr(done)
        self.name = 'LevelChoiceDlg'
        self.params = {}
        self.selected = -1
        self.tip_for = ''

    def EnableMouseMoveEvents(self, on):
        pass

    def ListClear(self, id):
        pass

    def ListAddLevel(self, id, row, title, second, image, frame, clickable, kind):
        DONE.append('row ' + row + ' ' + str(int(clickable)) + ' ' + texts(second))

    def SetListSelectedItem(self, id, at):
        self.selected = at
        DONE.append('select ' + str(int(at)))

    def List_GetSelectedIndex(self, id):
        return self.selected

    # The level choice's cards and their marks.
    def HasWidget(self, id):
        return id in ['card_level_1_1', 'card_level_1_2', 'mark_level_1_1', 'mark_level_1_2', 'name_level_1_1',
                      'name_level_1_2']

    def SetText(self, id, value):
        DONE.append('text ' + id + ' ' + texts(value))

    def SetImage(self, id, spec):
        DONE.append('image ' + id + ' ' + spec)

    def ShowWidget(self, id, shown):
        if id != 'BtnContinue':
            DONE.append('show ' + id + ' ' + str(int(shown)))

    def SetCheckboxValue(self, id, value, notify=1):
        pass

    def GetCheckboxValue(self, id):
        return 0

    # Continue and Play one above the other, as the dialog file has them; any other control at the card.
    def GetWidgetRect(self, id):
        if id == 'BtnContinue':
            return {'x': 362, 'y': 577, 'w': 300, 'h': 48}
        if id == 'BtnPlay':
            return {'x': 362, 'y': 637, 'w': 300, 'h': 48}
        return {'x': 720, 'y': 120, 'w': 240, 'h': 180}

    def IsWidgetVisible(self, id):
        return 1

    def DisableWidget(self, id, disabled):
        DONE.append('disable ' + id + ' ' + str(int(disabled)))

    def ShowTips(self, text, x, y, normal=1):
        DONE.append('tip ' + texts(text) + str(int(x)) + ',' + str(int(y)) + ' normal ' + str(int(normal)))
        # Where the tip of 400 x 40 then stands.
        at = self.Get_tip_position({'x': x, 'y': y}, {'w': 400, 'h': 40})
        DONE.append('at ' + str(int(at['x'])) + ',' + str(int(at['y'])))

    def HideTips(self):
        pass


def choose(argument):
    while len(DONE) > 0:
        DONE.pop()
    parts = argument.split('|')
    dlg = FakeChoice(parts[0].split(','))
    dlg.fill()
    # Each step after "|": "play" (the Play button), "row_<id>" and "dbl_<id>" (a click and a double click
    # on the level's row), or a button's id.
    for step in parts[1].split(','):
        if step == 'play':
            dlg.on_button('BtnPlay')
        elif step[0:4] == 'row_':
            dlg.on_list_click('levels', step[4:], {})
        elif step[0:4] == 'dbl_':
            dlg.on_list_dbl_click('levels', step[4:], {})
        elif step[0:4] == 'won_':
            FakeWon(dlg.mgr, step[4:]).on_button('ID_OK')
        elif step == 'relax':
            dlg.on_checkbox_change('chk_relax', 1)
        elif step == 'over_play':
            dlg.on_mouse_move(512, 660)
        elif step == 'over_continue':
            dlg.on_mouse_move(512, 600)
        elif step == 'over_card':
            dlg.on_mouse_move(800, 200)
        elif step != 'fill':
            dlg.on_button(step)
    text = ''
    for step in DONE:
        text = text + step + ';'
    return text
)";

// The comics dialog's command handler against the events its control sends while a chain plays, and
// the keys sent to it: what the dialog did after each event, in order.
const char* const kComicsEventsChecker = R"(from dlg_mgr import *


class FakeComicsDlg:
    def __init__(self):
        self.name = 'ComicsDlg'
        self.done = []
        self.turning = 0
        self.page_ms = 0
        self.page = 1

    def GetComicsTextID(self, id):
        return 'COMICS_TEXT'

    def turn_page(self):
        ComicsDlg.turn_page(self)

    def finish(self):
        self.done.append('finish')

    def SwitchToNextComics(self, id):
        self.done.append('switch')

    def HasNextComics(self, id):
        return 1

    def show_text(self):
        self.turning = 0
        self.done.append('text')

    def on_command(self, sender, command, params):
        ComicsDlg.on_command(self, sender, command, params)

    def key_button(self, key):
        return ComicsDlg.key_button(self, key)

    def on_button(self, id):
        ComicsDlg.on_button(self, id)


def play(events):
    dlg = FakeComicsDlg()
    text = ''
    for event in events.split(','):
        if event == 'keycode':
            GenericDlg.on_msg(dlg, 'on_command', '', 'keycode', {'param': 'space'})
        elif event == 'escape':
            GenericDlg.on_msg(dlg, 'on_command', '', 'keycode', {'param': 'escape'})
        elif event == 'enter':
            GenericDlg.on_msg(dlg, 'on_command', '', 'keycode', {'param': 'enter'})
        elif event == 'none':
            ComicsDlg.on_command(dlg, 'comics', 'comics_event', None)
        else:
            ComicsDlg.on_command(dlg, 'comics', 'comics_event', {'param': event})
        text = text + event + ':' + str(len(dlg.done)) + ';'
    return text
)";

// The story dialog's bar over a story's pages: each page turned and each update, what the bar and the
// count beside it were given (the bar's share in percent, the count's text).
const char* const kComicsPagesChecker = R"(from dlg_mgr import *


class FakePagesDlg(ComicsDlg):
    def __init__(self, name):
        self.params = {'comics': name}
        self.name = 'ComicsDlg'
        self.done = []

    def SetComics(self, id, name):
        pass

    def GetComicsTextID(self, id):
        return 'COMICS_TEXT'

    def GetComicsTime(self, id):
        return 3000

    def SetText(self, id, value):
        if id == 'page_count':
            self.done.append(value[0][1])

    def SetProgress(self, id, value):
        self.done.append(str(int(value * 100)) + '%')


def read(argument):
    parts = argument.split(',')
    dlg = FakePagesDlg(parts[0])
    dlg.on_added()
    for event in parts[1:]:
        if event == 'update':
            dlg.on_update(2000)
        else:
            ComicsDlg.on_command(dlg, 'comics', 'comics_event', {'param': event})
    text = ''
    for step in dlg.done:
        text = text + step + ';'
    return text
)";

}  // namespace

// The level choice lists every level and names each on its card: the ones not open yet greyed, with a lock on their cards and the
// level that opens them, the ones won with a check and "won". Its Play starts the level the player has
// come to (1_2 once 1_1 is won, not 1_1's comics again); each level's story is told once, the episode's
// ending at the first win of its last level. A click on a card or a row only chooses its level
// (a locked one says why in a red tip under its card); Play or a double click on the row starts the
// level chosen.
TEST(ScriptContractTest, LevelChoicePlaysTheLevelReachedAndMarksWonAndLockedLevels)
{
    const char* const fresh =
        "row level_1_1 1 UI_NO_TIME_LIMIT ;text name_level_1_1 LVL_1_1 ;show mark_level_1_1 0;"
        "row level_1_2 0 UI_LEVEL_LOCKED LVL_1_1 ;text name_level_1_2 LVL_1_2 ;image mark_level_1_2 IMG_LVL_MARKS,1;"
        "show mark_level_1_2 1;select 0;disable BtnPlay 0;";
    const char* const afterFirst =
        "row level_1_1 1 UI_LEVEL_DONE     UI_NO_TIME_LIMIT ;text name_level_1_1 LVL_1_1 ;"
        "image mark_level_1_1 IMG_LVL_MARKS,0;show mark_level_1_1 1;row level_1_2 1 UI_TIME_LIMIT 20:00 ;"
        "text name_level_1_2 LVL_1_2 ;show mark_level_1_2 0;select 1;disable BtnPlay 0;";
    const char* const afterBoth =
        "row level_1_1 1 UI_LEVEL_DONE     UI_NO_TIME_LIMIT ;text name_level_1_1 LVL_1_1 ;"
        "image mark_level_1_1 IMG_LVL_MARKS,0;show mark_level_1_1 1;row level_1_2 1 UI_LEVEL_DONE     UI_TIME_LIMIT "
        "20:00 ;text name_level_1_2 LVL_1_2 ;image mark_level_1_2 IMG_LVL_MARKS,0;show mark_level_1_2 1;row end_1 0 ;"
        "select 1;disable BtnPlay 0;";
    // The level chosen: Play grey for one not open yet.
    const char* const openChosen = "select 0;disable BtnPlay 0;";
    const char* const lockedChosen = "select 1;disable BtnPlay 1;";
    const std::string locked = "tip COLOR_RED UI_LEVEL_LOCKED LVL_1_1 840,308 normal 0;at 624,308;";
    // The rows as shown, another row chosen.
    const auto chosen = [](std::string shown, const char* select) {
        return shown.replace(shown.rfind("select "), std::string::npos, select);
    };
    // The relaxed mode, switched on, is the player's mode at once: no row has a time limit any more, and
    // the level chosen stays chosen. The level without a clock of its own says so as before; the timed one
    // names the mode that takes its clock off.
    const std::string relaxed =
        "row level_1_1 1 UI_LEVEL_DONE     UI_NO_TIME_LIMIT ;text name_level_1_1 LVL_1_1 ;"
        "image mark_level_1_1 IMG_LVL_MARKS,0;show mark_level_1_1 1;row level_1_2 1 UI_RELAX_SHORT ;"
        "text name_level_1_2 LVL_1_2 ;show mark_level_1_2 0;";
    // The rows with a saved game: in place of the saved level's second line, where it was saved (a level won
    // before keeps its check).
    const auto saved = [](std::string shown, const char* limit, const char* note) {
        return shown.replace(shown.find(limit), std::string(limit).size(), note);
    };
    const std::string savedBelow = saved(afterFirst, "UI_TIME_LIMIT 20:00", "UI_LEVEL_SAVED_BELOW");
    const std::string savedWon = saved(afterBoth, "UI_LEVEL_DONE     UI_NO_TIME_LIMIT", "UI_LEVEL_SAVED");
    ExpectAnswers(
        "level_choice_contract", kLevelChoiceChecker, "choose",
        {
            {"|fill", fresh},
            {"|play", std::string(fresh) + "close LevelChoiceDlg;set story_1_1 1;open ComicsDlg intro1;"},
            {"|card_level_1_2", std::string(fresh) + lockedChosen + locked},
            {"|row_level_1_2", std::string(fresh) + lockedChosen + locked},
            {"|card_level_1_2,play", std::string(fresh) + lockedChosen + locked + locked},
            {"|card_level_1_1", std::string(fresh) + openChosen},
            // The pointer over the card of a level not open yet: the tip a click gives, once while it stays.
            {"|over_card,over_card", std::string(fresh) + locked},
            // Over a grey Play, why it is grey; Play's tip stands under it, Continue's above it, so that
            // neither covers the other button.
            {"|card_level_1_2,over_play",
             std::string(fresh) + lockedChosen + locked +
                 "tip COLOR_RED TIP_PLAY_LOCKED UI_LEVEL_LOCKED LVL_1_1 512,693 normal 0;at 312,693;"},
            {"|over_play", std::string(fresh) + "tip TIP_PLAY_ANEW 512,693 normal 1;at 312,693;"},
            {"done_1_1,saved=1_2|over_continue", saved(afterFirst, "UI_TIME_LIMIT 20:00", "UI_LEVEL_SAVED") +
                                                     "tip TIP_CONTINUE_SAVED LVL_1_2 512,569 normal 1;at 312,529;"},
            // Continue takes up the saved game whatever level is chosen, and its tip names that game's
            // level, not the chosen one.
            {"done_1_1,saved=1_2|card_level_1_1,over_continue,BtnContinue",
             saved(afterFirst, "UI_TIME_LIMIT 20:00", "UI_LEVEL_SAVED") + openChosen +
                 "tip TIP_CONTINUE_SAVED LVL_1_2 512,569 normal 1;at 312,529;"
                 "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_2;"},
            {"|dbl_level_1_1", std::string(fresh) + "close LevelChoiceDlg;set story_1_1 1;open ComicsDlg intro1;"},
            // Every level's story is told the first time the level starts, the profile keeping that it was;
            // then (and once the level is won) Play starts the level at once.
            {"story_1_1|play",
             std::string(fresh) + "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_1;"},
            {"done_1_1|play", std::string(afterFirst) + "close LevelChoiceDlg;set story_1_2 1;open ComicsDlg hollow1;"},
            {"done_1_1,story_1_2|play",
             std::string(afterFirst) + "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_2;"},
            // The episode's ending follows the first win of its last level only; a level without one, and
            // that level won again, go back to the level choice.
            {"done_1_1|won_1_2",
             std::string(afterFirst) + "close LevelCompleteDlg;stop;set ending_1_2 1;open ComicsDlg outro1;"},
            {"done_1_1,done_1_2,ending_1_2|won_1_2",
             std::string(afterBoth) + "close LevelCompleteDlg;stop;open MainMenu;open LevelChoiceDlg;"},
            {"|won_1_1", std::string(fresh) + "close LevelCompleteDlg;stop;open MainMenu;open LevelChoiceDlg;"},
            {"done_1_1|card_level_1_1", std::string(afterFirst) + openChosen},
            {"done_1_1|relax", std::string(afterFirst) + relaxed + "select 1;"},
            {"done_1_1|card_level_1_1,relax", std::string(afterFirst) + openChosen + relaxed + "select 0;"},
            {"done_1_1|row_level_1_1,play", std::string(afterFirst) + openChosen +
                                                "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_1;"},
            {"done_1_1,done_1_2|play",
             std::string(afterBoth) + "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_2;"},
            // Back from a level left before its end, that level is the one chosen, while it can be played.
            {"done_1_1,left=level_1_1|fill", chosen(afterFirst, openChosen)},
            {"done_1_1,left=level_1_2|fill", afterFirst},
            {"left=level_1_2|fill", fresh},
            // The saved game's level says so in place of its time limit, and where ("saved_below": in the
            // cave); a level won before says that too.
            {"done_1_1,saved=1_2,saved_below|fill", savedBelow},
            {"done_1_1,done_1_2,saved=1_1|fill", savedWon},
        });
}

namespace {

// The shop's rows under the pointer: the pointer comes in screen coordinates, the panel's buttons in the
// dialog's (the shop centred on the 1024 x 768 screen, its corner at 256, 124; each button 50 high from
// the panel's top at 122). What the shop showed for each move: the tip's building and its corner, or none.
const char* const kShopTipChecker = R"(from dlg_mgr import *

DONE = []


class FakeRes:
    def Get(self, kind):
        return 10

    def GetNotEnoughRes(self, price):
        return None


class FakeShopMgr:
    def GetTemplateRes(self, template, kind):
        return FakeRes()

    def GetCurrentRes(self):
        return FakeRes()

    def GetTemplateAttr(self, template, name):
        return ''


class FakeShop(BuildingsMenu):
    def __init__(self):
        self.mgr = FakeShopMgr()
        self.tip_for = ''
        self.new_hover = ''
        self.pointer = [0, 0]
        self.corner = {'x': 256, 'y': 124, 'w': 80, 'h': 24}
        self.entries = {}

    def GetWidgetRect(self, id):
        at = 0
        for button in SHOP_ORDER:
            if button == id:
                return {'x': 0, 'y': 122 + 50 * at, 'w': 512, 'h': 50}
            at = at + 1
        return None

    def IsWidgetVisible(self, id):
        return 1

    def GetLevelSettings(self):
        return {}

    def GetTextIDFromTemplate(self, template, attr):
        return template

    def ULI_CanBuildPriority(self, template):
        return 1

    def IsException(self, template):
        return 0

    def GetBuildTaskTemplate(self):
        return ['']

    def HasActiveBuilding(self, name):
        return 0

    def HasEnoughBuilders(self, template):
        return 1

    def HasBuilding(self, template, variant, a, b, c):
        return 0

    def HasActiveMapPlaces(self, template, subtype):
        return 0

    def ShowTips(self, text, x, y, normal=1):
        place = self.Get_tip_position({'x': x, 'y': y}, {'w': 300, 'h': 80})
        DONE.append(str(text[0][1]) + ' at ' + str(int(place['x'])) + ',' + str(int(place['y'])))

    def HideTips(self):
        DONE.append('none')


def hover(argument):
    while len(DONE) > 0:
        DONE.pop()
    dlg = FakeShop()
    for point in argument.split(';'):
        # "new=<building>": the list of new buildings lights that row under the pointer ("new=" alone: none).
        if point[0:4] == 'new=':
            row = point[4:]
            index = 0
            if row == '':
                index = -1
            dlg.on_msg('on_list_selection_change', 'shop_new', row, {'selected_index': index, 'old_index': -1})
            continue
        xy = point.split(',')
        dlg.on_mouse_move(int(xy[0]), int(xy[1]))
    text = ''
    for step in DONE:
        text = text + step + ';'
    return text
)";

}  // namespace

namespace {

// What the stock keeps back of a purchase for the level's tasks, with the prices of level 1_2 (a sawmill
// costs food 10 and silver 10; the quarry food 15 and boards 25; the house's repair boards 20 and bricks 5).
// "kept": stock | price | what the tasks still need | the resources a standing building yields without
// end. "tasks_kept", the map asked through a view as the shop and the buildings manager ask it: the names
// still to be paid for | the buildings standing | the purchase | stock | price. The answer: the amounts
// kept that the purchase would take, then "mill" when they are a sawmill's price alone, "and mill" when
// they hold one among what the tasks need.
const char* const kKeptBackChecker = R"(from common import *

PRICES = {'quarry1': {'food': 15, 'boards': 25}, 'house1': {'boards': 20, 'bricks': 5}}
SAWMILL = {'food': 10, 'coins': 10}


def amounts(text):
    out = {}
    for pair in text.split(','):
        if pair != '':
            kv = pair.split('=')
            out[kv[0]] = int(kv[1])
    return out


def words(short):
    out = []
    for kind in KEEP_KINDS:
        if kind in short:
            out.append(kind + ' ' + str(int(short[kind])))
    if KEEP_FOR_SAWMILL in short and short[KEEP_FOR_SAWMILL] == KEEP_SAWMILL_ALONE:
        out.append('mill')
    elif KEEP_FOR_SAWMILL in short:
        out.append('and mill')
    return ' '.join(out)


def kept(argument):
    parts = argument.split('|')
    sources = {}
    for name in parts[3].split(','):
        if name != '':
            sources[name] = 1
    return words(kept_back(amounts(parts[0]), amounts(parts[1]), amounts(parts[2]), sources, SAWMILL))


class Price:
    def __init__(self, amounts):
        self.amounts = amounts

    def Get(self, kind):
        return amount_of(self.amounts, kind)


class View:
    def __init__(self, waiting, standing):
        self.waiting = waiting.split(',')
        self.standing = standing.split(',')

    def still_needed(self, name):
        if name in self.waiting:
            return Price(PRICES[name])
        return None

    def stands(self, name):
        return name in self.standing


def tasks_kept(argument):
    parts = argument.split('|')
    return words(tasks_kept_back(View(parts[0], parts[1]), ['quarry1', 'house1'], parts[2], amounts(parts[3]),
                                 amounts(parts[4]), SAWMILL))
)";

}  // namespace

// The shop and an upgrade leave in the stock what the level's tasks still need: the quarry (food 15, boards
// 25) and the house's repair (boards 20, bricks 5). Boards the tasks lack are no loss while a sawmill stands
// (its woodcutters plant where they fell), or while the stock still pays one; food none while a farm has a
// well; bricks none while the quarry stands or is still to be built.
TEST(ScriptContractTest, ThePurchasesLeaveWhatTheLevelsTasksStillNeed)
{
    const char* const needs = "food=15,boards=45,bricks=5";
    const auto at = [&](const std::string& stock, const std::string& price, const std::string& sources) {
        return stock + "|" + price + "|" + needs + "|" + sources;
    };
    ExpectAnswers("kept_back_contract", kKeptBackChecker, "kept",
                  {
                      // A well at the start leaves the boards the tasks need.
                      {at("food=30,boards=60,bricks=10,coins=15", "boards=10,coins=5", "bricks"), ""},
                      // A farm by the well, no sawmill: the boards fall short, the silver still pays a sawmill.
                      {at("food=30,boards=50,bricks=10,coins=10", "food=10,boards=20", "bricks,food"), ""},
                      // The farm's upgrade after it takes every board and brick: the same.
                      {at("food=20,boards=30,bricks=10,coins=10", "boards=30,bricks=10", "bricks,food"), ""},
                      // A second well takes the sawmill's silver while the boards fall short.
                      {at("food=30,boards=50,bricks=10,coins=10", "boards=10,coins=5", "bricks"), "coins 10 mill"},
                      // Boards short without a sawmill: the food for the quarry and for a sawmill is kept.
                      {at("food=30,boards=50,bricks=10,coins=15", "food=10,boards=15", "bricks"), "food 25 and mill"},
                      // A sawmill stands: boards may go, the quarry's food not while no farm has water.
                      {at("food=20,boards=50,bricks=10", "food=10,boards=15", "bricks,boards"), "food 15"},
                      {at("food=20,boards=50,bricks=10", "food=10,boards=15", "bricks,boards,food"), ""},
                      // Without a quarry to come, the house's bricks are kept.
                      {at("food=30,boards=60,bricks=10", "boards=10,bricks=10", ""), "bricks 5"},
                  });
}

// The tasks' needs are what the named buildings and repairs still cost, summed; what stands decides which
// resources are endless; the purchase of one the tasks ask for is never kept back.
TEST(ScriptContractTest, WhatTheTasksStillNeedComesFromTheMap)
{
    ExpectAnswers("tasks_kept_back_contract", kKeptBackChecker, "tasks_kept",
                  {
                      // Boards short and no sawmill standing: a sawmill's silver is kept; one standing, none.
                      {"quarry1,house1||well|food=30,boards=30,bricks=10,coins=5|boards=10", "coins 10 mill"},
                      {"quarry1,house1|sawmill1|well|food=30,boards=30,bricks=10,coins=5|boards=10", ""},
                      // The quarry's food is kept until a farm and a well stand.
                      {"quarry1,house1|sawmill1,farm1|farm1|food=20,boards=50,bricks=10|food=10", "food 15"},
                      {"quarry1,house1|sawmill1,farm1,well|farm1|food=20,boards=50,bricks=10|food=10", ""},
                      // The quarry paid for: its food no longer kept, and the house's bricks only while no
                      // quarry stands.
                      {"house1|sawmill1|well|food=0,boards=50,bricks=5|bricks=5", "bricks 5"},
                      {"house1|sawmill1,quarry1|well|food=0,boards=50,bricks=5|bricks=5", ""},
                      // The quarry itself may be bought with what it needs.
                      {"quarry1,house1||quarry1|food=15,boards=25,bricks=0|food=15,boards=25", ""},
                  });
}

// A row's tip belongs to the row under the pointer, and stays whole on the screen.
TEST(ScriptContractTest, TheShopsTipIsTheRowsUnderThePointerAndStaysOnTheScreen)
{
    ExpectAnswers("shop_tip_contract", kShopTipChecker, "hover",
                  {
                      {"400,271", "farm1 at 420,291;"},
                      {"400,421", "quarry1 at 420,441;"},
                      {"400,471", "well at 420,491;"},
                      // Within the same row nothing new; off the rows the tip goes.
                      {"400,271;420,280;400,230", "farm1 at 420,291;none;"},
                      // At the row's right end the tip moves left to stand on the screen.
                      {"760,321", "forester1 at 724,341;"},
                      // A row of the list of new buildings (its button hidden) has its building's tip too,
                      // whether the list or the dialog hears of the pointer first; off the row it goes.
                      {"400,600;new=sawmill1", "sawmill1 at 420,620;"},
                      {"400,590;new=sawmill1;400,600", "sawmill1 at 420,610;"},
                      {"400,600;new=sawmill1;new=;400,610", "sawmill1 at 420,620;none;"},
                      // Over a button the button's tip, whatever the list says.
                      {"400,600;new=sawmill1;400,271", "sawmill1 at 420,620;farm1 at 420,291;"},
                  });
}

namespace {

// The foreman's advice in a shop row's tip, over a stand-in whose build order lets one building through
// (the head; none at night) and whose farm needs the water no well gives yet ("watered": a well stands).
// Every price is food 10, which a "poor" stock lacks (no price without it).
// The argument is "<head>[+<head>],<row's building>[,<task's building>][,watered][,raider][,poor]"; the answer, the
// tip's text ids under its first line (the row's name), a template's texts as "<attribute>:<template>".
// A further ",has=<building>" says the player has one of that building (standing or going up).
const char* const kShopAdviceChecker = R"(from dlg_mgr import *


class Food:
    def __init__(self, amount):
        self.amount = amount

    def Get(self, kind):
        if kind == 'food':
            return self.amount
        return 0


class PoorStock:
    def GetNotEnoughRes(self, price):
        return Food(price.Get('food'))


class AdviceMgr:
    def __init__(self, poor):
        self.poor = poor

    def GetTemplateRes(self, template, kind):
        if self.poor:
            return Food(10)
        return None

    def GetCurrentRes(self):
        if self.poor:
            return PoorStock()
        return None

    def GetTemplateAttr(self, template, name):
        if template == 'farm1' and name == 'need_water':
            return '1'
        return ''


class AdviceShop(BuildingsMenu):
    def __init__(self, head, task, watered, raider, poor):
        self.mgr = AdviceMgr(poor)
        self.head = head
        self.task = task
        self.raider = raider
        self.entries = {}
        for name in ['farm1', 'forester1', 'sawmill1', 'quarry1', 'well', 'house1']:
            self.entries[name] = {'name': name, 'is_new': 0, 'has_no_water': flag(not watered)}

    def GetLevelSettings(self):
        return {}

    def GetTextIDFromTemplate(self, template, attr):
        return attr + ':' + template

    def ULI_CanBuildPriority(self, template):
        return flag(template in self.head.split('+'))

    def IsException(self, template):
        return 0

    def GetBuildTaskTemplate(self):
        return [self.task]

    def HasActiveBuilding(self, name):
        return 0

    def HasEnoughBuilders(self, template):
        return 1

    # Ready or not: a building still going up counts when "ready" is 0.
    def HasBuilding(self, template, variant, ready, anywhere, count):
        return flag(not ready and ('has=' + template) in self.has)

    def HasOnlyDeactivatedMapPlaces(self, template, subtype):
        return flag(self.raider)


def advice(argument):
    parts = argument.split(',')
    task = ''
    if len(parts) > 2 and parts[2] != 'watered' and parts[2] != 'raider' and parts[2] != 'poor' and \
            parts[2][:4] != 'has=':
        task = parts[2]
    dlg = AdviceShop(parts[0], task, 'watered' in parts, 'raider' in parts, 'poor' in parts)
    dlg.has = parts
    ids = []
    lines = 0
    for part in shop_tip(dlg, parts[1]):
        if not istype(part, 'list'):
            if part == 'newline':
                lines = lines + 1
        elif lines > 0 and istype(part, 'list'):
            ids.append(str(part[1]))
    return ' '.join(ids)
)";

}  // namespace

// A row's tip says what its building gives (its About's words) and never advises against what the player is
// asked to do: the well the farm at the head of the order waits for (the tutorial asks for it first), the
// task's building; a shop shut for the night advises nothing; a repair is no part of the build order, and
// the house's names the raider that keeps it waiting. Advice against a building names those to build first.
TEST(ScriptContractTest, TheShopAdvisesAgainstNothingThePlayerIsAskedFor)
{
    ExpectAnswers(
        "shop_advice_contract", kShopAdviceChecker, "advice",
        {
            {"farm1,well", "item_about:well"},
            {"farm1,forester1", "item_about:forester1 UI_SHOP_LATER_FIRST item_name:farm1 UI_SHOP_LATER_STILL"},
            {"farm1,farm1", "item_about:farm1 UI_SHOP_NEEDS_WATER"},
            {"farm1,well,watered", "item_about:well UI_SHOP_LATER_FIRST item_name:farm1 UI_SHOP_LATER_STILL"},
            {"farm1,quarry1,quarry1", "item_about:quarry1 UI_SHOP_FOR_TASK"},
            {",forester1", "item_about:forester1"},
            {"farm1,house1", "item_about:house1"},
            {"farm1,house1,raider", "item_about:house1 UI_SHOP_REPAIR_RAIDER"},
            // Two buildings the order lets through: the advice names both.
            {"sawmill1+well,quarry1",
             "item_about:quarry1 UI_SHOP_LATER_FIRST item_name:sawmill1 ,  item_name:well UI_SHOP_LATER_STILL"},
            // A row the stock cannot pay is not one that "may still be built now": the advice stays, that
            // line goes.
            {"farm1,forester1,poor",
             "item_about:forester1 NEED FOOD 10 UI_SHOP_SHORT FOOD 10 UI_SHOP_LATER_FIRST item_name:farm1"},
            // A building the player already has (standing or going up) is not advised; with none left to
            // advise, no advice at all.
            {"sawmill1+well,quarry1,has=well",
             "item_about:quarry1 UI_SHOP_LATER_FIRST item_name:sawmill1 UI_SHOP_LATER_STILL"},
            {"farm1,forester1,has=farm1", "item_about:forester1"},
        });
}

namespace {

// The shop's rows over a stand-in of its native half: a stock of food 40 and boards 5, every price food 10
// and boards 20, a farm that needs water where none is. "grey" greys the rows; a button's id clicks it.
// What the shop did, in order: each row greyed, each price set aside, each tip's words, build mode.
const char* const kShopRowsChecker = R"(from dlg_mgr import *

DONE = []
PRICES = []


def words(text):
    out = []
    for part in text:
        if istype(part, 'list'):
            out.append(str(part[1]))
        else:
            out.append(part)
    return ' '.join(out)


class RowsMgr:
    def GetTemplateRes(self, template, kind):
        if kind == SHOP_PRICE and template == 'well':
            return Amounts({'food': 10})
        if kind == SHOP_PRICE:
            return Amounts({'food': 10, 'boards': 20})
        return None

    def GetBuildableList(self):
        return [{'name': 'farm1', 'is_new': 0, 'has_no_water': 1}, {'name': 'forester1', 'is_new': 0},
                {'name': 'sawmill1', 'is_new': 1}, {'name': 'well', 'is_new': 1}, {'name': 'bridge1', 'is_new': 0}]

    def SetBuildingClicked(self, template):
        DONE.append('no longer new ' + template)

    def GetCurrentRes(self):
        return Amounts({'food': 40, 'boards': 5})

    def GetTemplateAttr(self, template, name):
        if template == 'farm1' and name == 'need_water':
            return '1'
        return ''

    def SendMsg(self, name, param):
        DONE.append(name + ' ' + param)

    def close(self, name):
        pass


class RowsShop(BuildingsMenu):
    def __init__(self):
        self.mgr = RowsMgr()
        self.name = 'BuildingsMenu'
        self.pointer = [400, 300]
        self.settings = {}
        self.entries = {}
        for name in ['farm1', 'forester1', 'well']:
            self.entries[name] = {'name': name, 'is_new': 0, 'has_no_water': 1}

    def GetLevelSettings(self):
        return self.settings

    def HasBuilding(self, template, variant, a, b, c):
        return 0

    def HasGranite(self):
        return 1

    def HasActiveMapPlaces(self, template, subtype):
        return flag((self.bridge and template == 'bridge1') or (self.house and template == 'house1'))

    def DisableWidget(self, id, off):
        if off:
            DONE.append('grey ' + id)

    def TryReserveRes(self, template, variant, key):
        DONE.append('set aside ' + template)
        return flag(self.mgr.GetCurrentRes().GetNotEnoughRes(self.mgr.GetTemplateRes(template, key)) == None)

    def SendMsgTasks(self, name, param):
        pass

    def ShowTips(self, text, x, y, normal=1):
        DONE.append('tip ' + words(text))

    def HideTips(self):
        pass

    def GetWidgetRect(self, id):
        return {'x': 0, 'y': 0, 'w': 512, 'h': 50}

    def EnableMouseMoveEvents(self, on):
        pass

    def SetTemplate(self, id, template, variant, shown):
        pass

    def SetText(self, id, text):
        if id[:6] == 'price_' or id == 'btn_repair':
            PRICES.append(id + ' ' + words(text))

    def ListClear(self, id):
        DONE.append('clear ' + id)

    def ListAddBuilding(self, id, info):
        DONE.append('row ' + info['name'] + ' can build ' + str(info['can_build']) + ' new ' + str(info['is_new']))

    def ShowWidget(self, id, shown):
        if not shown:
            DONE.append('hide ' + id)
        else:
            DONE.append('show ' + id)

    def ShiftWidget(self, id, dx, dy):
        DONE.append('move ' + id + ' ' + str(dy))

    def MoveControl(self, id, x, y):
        DONE.append('place ' + id + ' ' + str(x) + ',' + str(y))

    def HasOnlyDeactivatedMapPlaces(self, template, subtype):
        return flag(self.raider and template == 'house1' and subtype == 'house')

    def WasBuilding(self, template):
        return 0


def act(argument):
    while len(DONE) > 0:
        DONE.pop()
    while len(PRICES) > 0:
        PRICES.pop()
    dlg = RowsShop()
    dlg.raider = 0
    dlg.bridge = 0
    dlg.house = 0
    # The house waits for its repair, which the level does not let the shop do (no entry of its own).
    if argument[:6] == 'house ':
        dlg.house = 1
        argument = argument[6:]
    # The bridge waits for its repair.
    if argument[:7] == 'bridge ':
        dlg.bridge = 1
        argument = argument[7:]
    # The raider camps by the house: the workers cannot reach it.
    if argument[:7] == 'raider ':
        dlg.raider = 1
        argument = argument[7:]
    # A level whose task asks for a quarry: the stock keeps what it costs.
    if argument[:5] == 'keep ':
        dlg.settings = {'keep_for_tasks': 'quarry1'}
        argument = argument[5:]
    if argument == 'prices':
        dlg.on_added()
        return ';'.join(PRICES)
    if argument == 'grey':
        dlg.grey_rows()
    elif argument == 'open':
        dlg.on_added()
    elif argument[:4] == 'row ':
        dlg.on_added()
        while len(DONE) > 0:
            DONE.pop()
        dlg.on_list_click('shop_new', '', {'selected_index': argument[4:]})
    else:
        dlg.on_button(argument)
    text = ''
    for step in DONE:
        text = text + step + ';'
    return text
)";

}  // namespace

// A row whose building can stand nowhere yet is greyed and a click takes nothing from the stock; a row the
// stock cannot pay says what it lacks, and how much.
TEST(ScriptContractTest, TheShopRefusesARowThatCanStandNowhereAndNamesWhatTheStockLacks)
{
    ExpectAnswers("shop_rows_contract", WithAmounts(kShopRowsChecker), "act",
                  {
                      // The farm needs water and none is; the repair has no place waiting.
                      {"grey", "grey btn_farm;grey btn_repair;"},
                      {"btn_farm", ""},
                      // The house the raider keeps the workers off: its row is refused and takes nothing.
                      {"raider btn_repair", ""},
                      // A house the level lets only its own menu repair: the row is refused, and says so.
                      {"house grey", "grey btn_farm;grey btn_repair;"},
                      {"house btn_repair", ""},
                      // Boards 20 asked, 5 held: 15 missing; the food is covered.
                      {"btn_forester", "set aside forester1;tip COLOR_RED UI_SHOP_SHORT WOOD 15;"},
                      // The well is paid, but the boards fall short of the quarry and a sawmill's boards are
                      // kept: nothing is set aside, and the red tip says what is kept, and that it is kept
                      // for a sawmill (no task asks for what a sawmill costs).
                      {"btn_well", "set aside well;switch_to_build_mode well;"},
                      {"keep btn_well", "tip COLOR_RED UI_SHOP_KEEP_FOR_TASKS FOOD 10 UI_SHOP_KEEP_SHORT WOOD 15 space "
                                        "UI_SHOP_KEEP_SAWMILL;"},
                      // A price the stock cannot pay at all says what it lacks, as the row's tip does, even
                      // where the tasks would keep some of it too.
                      {"keep btn_forester", "set aside forester1;tip COLOR_RED UI_SHOP_SHORT WOOD 15;"},
                  });
}

// A building just announced shows once: a row of the list of new buildings (its flag "can build" set only
// when it can stand somewhere and the stock pays it, which turns its price red or not) in place of its
// button, the buttons under it moved up into its place with their pictures and prices, and the list under
// the last of them. A click on the row picks the building as its button did.
TEST(ScriptContractTest, TheShopShowsANewBuildingOnceAsARowOfItsList)
{
    ExpectAnswers("shop_rows_contract", WithAmounts(kShopRowsChecker), "act",
                  {
                      {"open", "clear shop_new;"
                               "row sawmill1 can build 0 new 1;hide btn_sawmill;hide pic_sawmill;hide price_sawmill;"
                               "move btn_quarry -50;move pic_quarry -50;move price_quarry -50;"
                               "row well can build 1 new 1;hide btn_well;hide pic_well;hide price_well;"
                               "move btn_repair -100;move pic_repair -100;move price_repair -100;"
                               "place lbl_new 0,-100;show lbl_new;place shop_new 0,-100;show shop_new;"
                               "grey btn_farm;grey btn_repair;"},
                      {"row 1", "set aside well;no longer new well;switch_to_build_mode well;"},
                      // The stock lacks boards for the sawmill: its row says what, as its button did.
                      {"row 0", "set aside sawmill1;tip COLOR_RED UI_SHOP_SHORT WOOD 15;"},
                      {"row 2", ""},
                  });
}

// Of a button's price, the amounts the stock cannot give are red and the rest plain; a price it pays is
// plain; a building that can stand nowhere says why in its place.
TEST(ScriptContractTest, TheShopsButtonsShowAPriceTheStockCannotPayInRed)
{
    ExpectAnswers("shop_rows_contract", WithAmounts(kShopRowsChecker), "act",
                  {
                      // The food is covered and reads plain; only the boards the stock lacks are red.
                      {"prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                 "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                 "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                 "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                 "price_well FOOD 10;"
                                 "price_repair FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                 "btn_repair UI_REPAIR_HOUSE"},
                      // A sawmill's boards kept for the quarry's task, outside the well's price: the well
                      // cannot be paid, and its whole price is red.
                      {"keep prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                      "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                      "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                      "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                      "price_well COLOR_PRICE_SHORT FOOD 10 COLOR_PLAIN;"
                                      "price_repair FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                      "btn_repair UI_REPAIR_HOUSE"},
                      // The house the raider keeps the workers off: its repair row says so in place of its
                      // price, as the farm's says it needs water.
                      {"raider prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                        "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_well FOOD 10;"
                                        "price_repair space UI_SHOP_ROW_RAIDER;btn_repair UI_REPAIR_HOUSE"},
                      // The house waits for a repair the shop may not do: the row says where it is done.
                      {"house prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                       "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                       "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                       "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                       "price_well FOOD 10;"
                                       "price_repair space UI_SHOP_ROW_BY_MENU;btn_repair UI_REPAIR_HOUSE"},
                      // The bridge waits for its repair: the repair button names it.
                      {"bridge prices", "price_farm space UI_SHOP_ROW_NEEDS_WATER;"
                                        "price_forester FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_sawmill FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_quarry FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "price_well FOOD 10;"
                                        "price_repair FOOD 10 COLOR_PRICE_SHORT WOOD 20 COLOR_PLAIN;"
                                        "btn_repair UI_REPAIR_BRIDGE"},
                  });
}

namespace {

// The pause menu's time and the won level's count over a stand-in dialog: "time:<level ms>,<elapsed
// ms>,<clock ms>" answers the time bar's text; "won:<built>,<repaired>" the level-complete count's words;
// "gems:<names>" the won level's gem pictures (picture, line under it, shift of its place), "; " between;
// "award:<untimed>,<level ms>,<clock ms>" the gems the won level gives; "carried:<episode>,<level>,<key>=<n>..."
// the gems the foreman brings into that level from a profile holding those settings.
const char* const kLevelCountChecker = R"(from dlg_mgr import *


def words(text):
    out = []
    for part in text:
        if istype(part, 'list'):
            out.append(str(part[1]))
        else:
            out.append(part)
    return ' '.join(out)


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
        self.texts[id] = words(text)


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
    return words(level_complete_text(stats, 2, 3))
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

// A reward paid (managers' pay_reward) by a thing of a subtype, "<subtype>,<gold>,<food>": what was told
// beside it ("told <its words> at <uid>") after what floated up, or "silent".
const char* const kPaidGoldChecker = R"(import managers
from managers import *

SAID = []


class Thing:
    def __init__(self, subtype, reward):
        self.subtype = subtype
        self.reward = reward

    def get(self, key):
        return {'name': self.subtype + '1', 'uid': 'the_' + self.subtype, 'subtype': self.subtype}[key]

    def GetRes(self, res, variant=''):
        if res == 'reward':
            return self.reward
        return None


class Cloud:
    # The cloud receives the text in its flat form, as the program passes it on: what that form cannot
    # carry is lost on the way to the screen.
    def show_paid_gold(self, obj, text):
        SAID.append('told ' + tools.ListToStr(text) + ' at ' + obj.get('uid'))


def flown(obj, reward):
    SAID.append('flown')


def paid(argument):
    values = argument.split(',')
    amounts = {}
    if int(values[1]) > 0:
        amounts['gold'] = int(values[1])
    if int(values[2]) > 0:
        amounts['food'] = int(values[2])
    managers.fly_yield = flown
    managers.UI = Cloud()
    while len(SAID) > 0:
        SAID.pop()
    pay_reward(Thing(values[0], Amounts(amounts)))
    if len(SAID) == 0:
        return 'silent'
    return '|'.join(SAID)


def card(argument):
    values = argument.split(',')
    return ' '.join(task_card_tip(values[0], int(values[1]), values[2]))
)";

}  // namespace

// Gold that a repair or the lit lantern pays fills the gold task as a chest's does: it is told beside the
// thing that paid it, with the amount and the task it counts toward; a reward without gold says nothing.
// The gold task's card tells where the level's gold comes from.
TEST(ScriptContractTest, GoldPaidByARepairOrTheLanternIsToldWhereItIsPaid)
{
    // The flat form the cloud receives: the source's text, the amount, its full stop, the task's line.
    const auto told = [](const std::string& source, int gold, const std::string& uid) {
        return "flown|told #text#TIP_GOLD_FROM_" + source + "#space#digit#" + std::to_string(gold) +
               "#text#TIP_GOLD_AMOUNT_END#newline#text#TIP_GOLD_COUNTS at " + uid;
    };
    ExpectManagersAnswers("paid_gold_contract", WithAmounts(kPaidGoldChecker), "paid",
                          {
                              {"bridge,2,0", told("BRIDGE", 2, "the_bridge")},
                              {"house,2,0", told("HOUSE", 2, "the_house")},
                              {"lantern,3,0", told("LANTERN", 3, "the_lantern")},
                              {"farm,1,5", told("WORK", 1, "the_farm")},
                              {"farm,0,5", "flown"},
                              {"bridge,0,0", "silent"},
                          });
    ExpectManagersAnswers("gold_card_contract", WithAmounts(kPaidGoldChecker), "card",
                          {
                              {"gold,1,1_1", "TIP_TASK_CARD TIP_GOLD_WHERE_1_1"},
                              {"gold,0,1_2", "TIP_TASK_CARD_NO_MAP TIP_GOLD_WHERE_1_2"},
                              {"build_farm,1,1_1", "TIP_TASK_CARD"},
                              {"light_lantern,0,1_2", "TIP_TASK_CARD_NO_MAP"},
                          });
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

namespace {

// The players dialog over a stand-in of its native half and of the stored players: the names stored
// (comma-separated, "" for none), then "|" and what the player does ("new:<typed>", "select", "cancel",
// "type:<name>" for a field the keys changed, "same" for a key that left it as it was, "refused" for a key
// the field refused); after each step, the line under the buttons ("-" hidden) and the name left in the
// field.
const char* const kPlayersChecker = R"(from dlg_mgr import *


def codes_text(codes):
    text = ''
    for c in codes:
        text = text + chr(c)
    return text


class FakeProfiles:
    def __init__(self, names):
        self.names = names
        self.cur_user_name = []

    def LoadUsersNames(self):
        return self.names

    def IsUserExist(self, name):
        for n in self.names:
            if same_name(n, name):
                return 1
        return 0

    def AddUser(self, name):
        self.names.append(name)
        return 1

    def DeleteUser(self, name):
        pass

    def SaveUsersNames(self, names):
        self.names = names


class FakeMgr:
    def __init__(self, names):
        self.profiles = FakeProfiles(names)

    def close(self, name):
        pass


class FakePlayers(PlayersDlg):
    def __init__(self, names):
        self.mgr = FakeMgr(names)
        self.name = 'PlayersDlg'
        self.rows = []
        self.chosen = -1
        self.typed = []
        self.note = '-'

    def EnableMouseMoveEvents(self, on):
        pass

    def Edit_SetMaxChars(self, id, count):
        pass

    def SetFocus(self, id):
        pass

    def SetImage(self, id, spec):
        pass

    def DisableWidget(self, id, disabled):
        pass

    def List_GetLinesCount(self, id):
        return len(self.rows)

    def List_SetUserLine(self, id, at, row, name):
        self.rows[at] = name

    def ListAddUser(self, id, row, name):
        self.rows.append(name)

    def List_RemoveLine(self, id, at):
        self.rows.pop()

    def SetListSelectedItem(self, id, at):
        self.chosen = at

    def List_GetSelectedIndex(self, id):
        return self.chosen

    def List_GetSelectedLine(self, id):
        if self.chosen < 0:
            return None
        return self.rows[self.chosen]

    def List_GetLineIndex(self, id, name):
        at = 0
        for n in self.rows:
            if same_name(n, name):
                return at
            at = at + 1
        return -1

    def Edit_GetText(self, id):
        return self.typed

    def Edit_SetText(self, id, codes):
        self.typed = codes

    def SetText(self, id, parts):
        self.note = parts[0][1]

    def ShowWidget(self, id, shown):
        if not shown:
            self.note = '-'


def play(argument):
    parts = argument.split('|')
    names = []
    current = []
    for n in parts[0].split(','):
        # A star marks the current player.
        if n[0:1] == '*':
            n = n[1:]
            current = text_codes(n)
        if n != '':
            names.append(text_codes(n))
    dlg = FakePlayers(names)
    dlg.mgr.profiles.cur_user_name = current
    dlg.on_added()
    text = dlg.note + ';'
    for step in parts[1].split(','):
        if step[0:4] == 'new:':
            # The name is typed into the field, then New pressed.
            dlg.typed = text_codes(step[4:])
            dlg.on_own_msg('on_edit_text')
            dlg.on_button('BtnNew')
        elif step == 'select':
            dlg.on_button('BtnSelect')
        elif step == 'cancel':
            dlg.on_button('BtnCancel')
        elif step[0:5] == 'type:':
            dlg.typed = text_codes(step[5:])
            dlg.on_own_msg('on_edit_text')
        elif step == 'same':
            dlg.on_own_msg('on_edit_text')
        elif step == 'refused':
            dlg.on_own_msg('on_edit_refused')
        elif step[0:7] == 'choose:':
            dlg.on_list_click('players', '', {'selected_index': step[7:]})
        elif step == 'delete':
            # The current player, asked and answered Yes.
            dlg.delete_player(dlg.mgr.profiles.cur_user_name)
        text = text + step + ' ' + dlg.note + ' ' + codes_text(dlg.typed) + ';'
    return text
)";

// A tip placed among the panels drawn over it, and a price listed: the argument is
// "x,y,w,h[,screen width,reach];cover x,y,w,h;..." for the tip (with the screen's width, a tip that keeps
// its height), or the amounts "food,boards,bricks,coins" for the price.
const char* const kTipAndPriceChecker = R"(from common import *


def numbers(text):
    out = []
    for n in text.split(','):
        out.append(int(n))
    return out


def place(argument):
    parts = argument.split(';')
    tip = numbers(parts[0])
    covers = []
    for part in parts[1:]:
        r = numbers(part)
        covers.append({'x': r[0], 'y': r[1], 'w': r[2], 'h': r[3]})
    keep_height_within = 0
    reach = 0
    if len(tip) > 4:
        keep_height_within = tip[4]
        reach = tip[5]
    at = tip_clear_of({'x': tip[0], 'y': tip[1]}, {'w': tip[2], 'h': tip[3]}, covers, 768, keep_height_within, reach)
    return str(int(at['x'])) + ',' + str(int(at['y']))


# The amounts given in the order of PRICE_TEXTS' kinds.
def amounts_of(text):
    given = {}
    at = 0
    for n in numbers(text):
        given[PRICE_TEXTS[at][0]] = n
        at = at + 1
    return Amounts(given)


def price(argument):
    text = ''
    for item in price_text(amounts_of(argument)):
        if item == 'comma':
            text = text + ', '
        elif item[0] == 'text':
            text = text + item[1] + ' '
        else:
            text = text + str(int(item[1]))
    return text
)";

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

// Each press the players dialog refuses says why in the line under its buttons, and so does the dialog
// whose Select and Delete are grey: no player yet, or none chosen.
TEST(ScriptContractTest, ThePlayersDialogSaysWhyAPressDidNothing)
{
    ExpectAnswers("players_contract", kPlayersChecker, "play",
                  {
                      // No player: Select and Cancel are grey, and the line says how to add one.
                      {"|select,cancel", "UI_PLAYER_NONE_YET;select UI_PLAYER_NONE_YET ;cancel UI_PLAYER_NONE_YET ;"},
                      {"|new:", "UI_PLAYER_NONE_YET;new: UI_PLAYER_NAME_EMPTY ;"},
                      // Added: the line goes; the same name again is refused, the typed name kept.
                      {"|new:ANN,new:ANN", "UI_PLAYER_NONE_YET;new:ANN - ;new:ANN UI_PLAYER_EXISTS ANN;"},
                      // Players, none of them the current one and none chosen: Cancel is grey, and the line
                      // says a player must be chosen; once one is, Select is the way on.
                      {"ANN,BORIS|new:,choose:1", "UI_PLAYER_NEEDED;new: UI_PLAYER_NAME_EMPTY ;choose:1 - ;"},
                      // The current player chosen: nothing to say; none chosen, the usual line.
                      {"*ANN,BORIS|choose:1,choose:-1", "-;choose:1 - ;choose:-1 UI_PLAYER_CHOOSE ;"},
                      // The current player deleted, the chosen row gone with it: a player must be chosen.
                      {"*ANN,BORIS|choose:-1,delete", "-;choose:-1 UI_PLAYER_CHOOSE ;delete UI_PLAYER_NEEDED ;"},
                  });
}

// What the line under the buttons said of the typed name goes once the name changes, and the usual line
// comes back; a key the name field refused says why while the player types on, until New is pressed or the
// field is emptied.
TEST(ScriptContractTest, ThePlayersDialogTakesBackWhatItSaidOfAChangedName)
{
    ExpectAnswers(
        "players_typing_contract", kPlayersChecker, "play",
        {
            {"|new:ANN,new:ANN,same,type:ANNA",
             "UI_PLAYER_NONE_YET;new:ANN - ;new:ANN UI_PLAYER_EXISTS ANN;same UI_PLAYER_EXISTS ANN;"
             "type:ANNA - ANNA;"},
            {"|new:,type:B", "UI_PLAYER_NONE_YET;new: UI_PLAYER_NAME_EMPTY ;type:B UI_PLAYER_NONE_YET B;"},
            {"|type:A,refused,same,type:AB,type:",
             "UI_PLAYER_NONE_YET;type:A UI_PLAYER_NONE_YET A;refused UI_PLAYER_NAME_RULE A;"
             "same UI_PLAYER_NAME_RULE A;type:AB UI_PLAYER_NAME_RULE AB;type: UI_PLAYER_NONE_YET ;"},
            {"ANN,BORIS|refused,type:C", "UI_PLAYER_NEEDED;refused UI_PLAYER_NAME_RULE ;type:C UI_PLAYER_NAME_RULE C;"},
            {"*ANN,BORIS|refused,type:C,new:C",
             "-;refused UI_PLAYER_NAME_RULE ;type:C UI_PLAYER_NAME_RULE C;new:C - ;"},
        });
}

// A tip is never drawn under a panel drawn over it (the rival's panel, the stock's counters): it moves just
// below or above one of them, whichever clear place is nearest; clear of them it stays where it was asked.
TEST(ScriptContractTest, ATipKeepsOffThePanelsDrawnOverIt)
{
    ExpectAnswers("tip_place_contract", WithAmounts(kTipAndPriceChecker), "place",
                  {
                      // The rival's tip asked above (600, 250), the rival's panel at (724, 44).
                      {"600,210,420,40;724,44,298,202", "600,250"},
                      {"600,300,420,40;724,44,298,202", "600,300"},
                      // The clock's tip, a few pixels into the rival's panel: above it.
                      {"780,12,200,36;724,44,298,202", "780,4"},
                      // A counter's tip: just below the counters it would meet the rival's panel.
                      {"540,10,300,40;530,0,130,44;724,44,298,202", "540,250"},
                      // A panel at the screen's foot: the tip goes above it.
                      {"100,700,200,40;50,690,300,60", "100,646"},
                      {"100,100,200,40", "100,100"},
                  });
}

// The tips under the top row's counters all hang at one height under their counters: one that would meet
// the rival's panel moves left of it, still under its counter (the bricks' and the silver's tips once
// dropped below the rival's panel, far under the boards' tip). One that cannot stay under its point so
// (the clock's, over the rival's panel) moves above or below the panel, whichever is nearer, as before.
TEST(ScriptContractTest, TheCountersTipsHangAtOneHeightUnderTheirCounters)
{
    EXPECT_EQ(RunHudChecker("hud_row_tips_contract", kHudChecker, "row_tips"), "92,50 140,50 210,50 210,50");
    const std::string row = ";0,44,88,90;10,0,120,44;140,0,120,44;270,0,120,44;400,0,120,44;724,44,298,122";
    ExpectAnswers("tip_row_contract", kTipAndPriceChecker, "place",
                  {
                      // Right of the workers' dial, still under the food counter.
                      {"10,50,510,125,1024,120" + row, "92,50"},
                      {"140,50,510,125,1024,120" + row, "140,50"},
                      {"270,50,510,125,1024,120" + row, "210,50"},
                      {"400,50,510,125,1024,120" + row, "210,50"},
                      {"780,48,250,30,1024,0" + row, "780,10"},
                      // A tip too wide to stay under its counter beside the rival's panel moves down.
                      {"400,50,700,125,1024,120" + row, "400,170"},
                      // Without the screen's width the tip moves down, as every other tip.
                      {"400,50,510,125" + row, "400,170"},
                  });
}

// A price lists its resources each after its name, one after another, as the list of new buildings does.
TEST(ScriptContractTest, APriceListsItsResourcesAsTheListOfNewBuildingsDoes)
{
    ExpectAnswers("price_contract", WithAmounts(kTipAndPriceChecker), "price",
                  {
                      {"10,20,0,0", "FOOD 10WOOD 20"},
                      {"0,20,5,0", "WOOD 20STONES 5"},
                      {"0,0,0,7", "SILVER 7"},
                      {"0,0,0,0", ""},
                  });
}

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

TEST(ScriptContractTest, ComicsDialogFinishesOnlyAtTheEndOfItsChain)
{
    // Each event with the number of things the dialog did by then.
    ExpectAnswers(
        "comics_contract", kComicsEventsChecker, "play",
        {
            // intro1 -> intro2: the switch shows the next comics' text and leaves the dialog playing,
            // as does the last comics; its end finishes it.
            {"comics_switched,no_next_comics,comics_complete", "comics_switched:1;no_next_comics:1;comics_complete:2;"},
            {"comics_complete", "comics_complete:1;"},
            // Keys other than Escape and Return do nothing; Escape finishes it as "Skip" does.
            {"keycode,none,comics_switched", "keycode:0;none:0;comics_switched:1;"},
            {"keycode,escape", "keycode:0;escape:1;"},
            // Return turns the page as "Next" does, once until the next page is up.
            {"enter,enter,comics_switched,enter", "enter:1;enter:1;comics_switched:2;enter:3;"},
        });
}

// The bar under a story's picture shows how much of the story is read: the page shown out of the story's
// pages, full on the last page, and the count beside it says so; time spent on a page does not move it.
TEST(ScriptContractTest, TheStoryBarShowsThePageReadOutOfTheStorysPages)
{
    ExpectAnswers("comics_pages_contract", kComicsPagesChecker, "read",
                  {
                      {"intro1,update,comics_switched,update", "50%;1 / 2;100%;2 / 2;"},
                      {"outro1,comics_switched,update,comics_switched", "33%;1 / 3;66%;2 / 3;100%;3 / 3;"},
                      {"hollow1,update", "50%;1 / 2;"},
                      // A comics no story lists is a story of one page; a switch past the last page keeps the
                      // bar full.
                      {"lone,update,comics_switched", "100%;1 / 1;100%;1 / 1;"},
                  });
}

namespace {

// Escape sent to each dialog as the program sends keys (a "keycode" command): what the dialog did.
const char* const kEscapeChecker = R"(from dlg_mgr import *

DONE = []


class FakeProfiles:
    def __init__(self):
        self.cur_user_name = text_codes('TESTER')

    def LoadUsersNames(self):
        return [text_codes('ANOTHER'), text_codes('TESTER')]


class FakeMgr:
    def __init__(self):
        self.profiles = FakeProfiles()

    def close(self, name):
        DONE.append('close ' + name)

    def open(self, name, params=None):
        DONE.append('open ' + name)

    def PauseGame(self, paused):
        DONE.append('pause ' + str(int(paused)))

    def SetFocusLB(self):
        DONE.append('board')


# The dialog's name, or "enter:" and its name for Return in place of Escape.
def escape(argument):
    while len(DONE) > 0:
        DONE.pop()
    key = 'escape'
    name = argument
    if argument[0:6] == 'enter:':
        key = 'enter'
        name = argument[6:]
    cls = GenericDlg
    if name in DIALOG_CLASSES:
        cls = DIALOG_CLASSES[name]

    # The dialog's own class without its native half: only the script's methods run.
    class Fake(cls):
        def __init__(self, name):
            self.mgr = FakeMgr()
            self.name = name
            self.params = {}

        def SendMsgTasks(self, message, param=''):
            DONE.append('tasks ' + message)

    Fake(name).on_msg('on_command', '', 'keycode', {'param': key})
    return done_text()


def done_text():
    text = ''
    for step in DONE:
        text = text + step + ';'
    return text


class FakeDlg:
    def __init__(self, name):
        self.name = name

    def SetFocusSelf(self):
        DONE.append('focus ' + self.name)


class FakeDlgMgr(DlgMgr):
    def __init__(self):
        self.dialogs = {}
        self.opened = []
        self.paused_under = {}

    def CloseDialog(self, dlg):
        DONE.append('closed ' + dlg.name)

    def SetFocusLB(self):
        DONE.append('board')


# The dialogs open (in the order opened, comma-separated), then "|" and the one closed: where the keys go.
def close_one(closing):
    while len(DONE) > 0:
        DONE.pop()
    parts = closing.split('|')
    name = parts[1]
    mgr = FakeDlgMgr()
    for n in parts[0].split(','):
        mgr.dialogs[n] = FakeDlg(n)
        mgr.opened.append(n)
    mgr.close(name)
    return done_text()


class PausingDlgMgr(FakeDlgMgr):
    def __init__(self, paused):
        self.dialogs = {}
        self.opened = []
        self.paused = paused
        self.paused_under = {}
        self.autoplay = ''

    def CreateDlg(self, name, id, params):
        return FakeDlg(name)

    def AddDialog(self, dlg, flag):
        DONE.append('shown ' + dlg.name)

    def IsGamePaused(self):
        return self.paused

    def PauseGame(self, flag):
        self.paused = flag
        DONE.append('pause ' + str(flag))

    def DisableGameTips(self, flag):
        pass


# A dialog opened over the level ("paused:" first when the level was paused before) and closed again: the
# pauses it asked for, and the level's pause left behind.
def open_and_close(case):
    while len(DONE) > 0:
        DONE.pop()
    parts = case.split(':')
    name = parts[len(parts) - 1]
    paused = 0
    if len(parts) > 1:
        paused = 1
    mgr = PausingDlgMgr(paused)
    mgr.open(name)
    mgr.close(name)
    return done_text() + 'left ' + str(mgr.paused)


class LettersMgr(FakeMgr):
    def __init__(self, letters):
        self.letters = letters

    def GetLettersList(self):
        return self.letters

    def ResetLettersUnread(self):
        pass

    def MoveCameraToUID(self, uid):
        DONE.append('view ' + uid)


# One letter, "uid:cur_location[:title text id]" (an empty uid before the colon for a letter naming no
# place): the line the letters box adds for it (clickable, greyed), the body it shows under the list, then
# what a click on that line does.
def letter_line(case):
    while len(DONE) > 0:
        DONE.pop()
    parts = case.split(':')
    title = ''
    if len(parts) > 2:
        title = '#text#' + parts[2]
    letter = {'index': 0, 'uid': parts[0], 'cur_location': int(parts[1]), 'is_dlg': 0, 'secret_header': '',
              'secret_body': '', 'text': title}

    base = DIALOG_CLASSES['LettersDlg']

    class Fake(base):
        def __init__(self, letter):
            self.mgr = LettersMgr([letter])
            self.name = 'LettersDlg'
            self.params = {}

        def ListClear(self, list_id):
            pass

        def ListAddLetter(self, list_id, index, clickable, greyed):
            DONE.append('line clickable ' + str(int(clickable)) + ' greyed ' + str(int(greyed)))

        def SetText(self, id, text):
            DONE.append(id + ' ' + str(text[0][1]))

    dlg = Fake(letter)
    dlg.on_added()
    dlg.on_list_click('letters', '0', {'selected_index': 0})
    return done_text()


# The players dialog (its language button at 456,628, 112 x 40 on the screen) under pointer moves "x,y"
# and presses ("press"): the tips it showed (text id and corner for a tip 200 x 40), hid, and what opened.
def players_tip(steps):
    while len(DONE) > 0:
        DONE.pop()

    base = DIALOG_CLASSES['PlayersDlg']

    class Fake(base):
        def __init__(self):
            self.mgr = FakeMgr()
            self.name = 'PlayersDlg'
            self.params = {}
            self.language_tip = 0

        def GetWidgetRect(self, id):
            if id == 'BtnLanguage':
                return {'x': 456, 'y': 628, 'w': 112, 'h': 40}
            return None

        def IsWidgetVisible(self, id):
            return 1

        def ShowTips(self, text, x, y, normal=1):
            place = self.Get_tip_position({'x': x, 'y': y}, {'w': 200, 'h': 40})
            DONE.append(text[0][1] + ' at ' + str(int(place['x'])) + ',' + str(int(place['y'])))

        def HideTips(self):
            DONE.append('none')

    dlg = Fake()
    for step in steps.split(';'):
        if step == 'press':
            dlg.on_button('BtnLanguage')
        else:
            xy = step.split(',')
            dlg.on_mouse_move(int(xy[0]), int(xy[1]))
    return done_text()
)";

}  // namespace

// Escape over a dialog answers as its close or cancel button where it has one (the options also store the
// settings, the pause menu goes back to the level); the others keep the key. Return answers the level's
// start box too.
TEST(ScriptContractTest, EscapeClosesADialogThatHasACloseOrCancel)
{
    ExpectAnswers("escape_contract", kEscapeChecker, "escape",
                  {
                      {"OptionsDlg", "close OptionsDlg;"},
                      {"ConfirmExitDlg", "close ConfirmExitDlg;"},
                      {"ConfirmQuitDlg", "close ConfirmQuitDlg;"},
                      {"LevelChoiceDlg", "close LevelChoiceDlg;"},
                      {"BuildingInfoDlg", "close BuildingInfoDlg;"},
                      {"BuildingsMenu", "close BuildingsMenu;"},
                      {"LettersDlg", "close LettersDlg;"},
                      {"IngameMenu", "close IngameMenu;pause 0;board;"},
                      {"ComicsDlg", "close ComicsDlg;open MainMenu;open LevelChoiceDlg;"},
                      {"MainMenu", ""},
                      {"PlayersDlg", "close PlayersDlg;"},
                      {"ConfirmDeleteDlg", "close ConfirmDeleteDlg;"},
                      {"LevelStartDlg", "close LevelStartDlg;pause 0;tasks start_dialog_closed;"},
                      // Return answers the level's start box as its OK does (it is the only way on).
                      {"enter:LevelStartDlg", "close LevelStartDlg;pause 0;tasks start_dialog_closed;"},
                      // Return answers the letters box as its OK does, its only button.
                      {"enter:LettersDlg", "close LettersDlg;"},
                      // Return goes back to the level from the pause menu, as Escape does.
                      {"enter:IngameMenu", "close IngameMenu;pause 0;board;"},
                      {"LoadingLevelDlg", ""},
                  });
}

// A letter's line lights up under the mouse only when a click on it does something: a letter naming a place
// of the location in view shows that place; a letter of the other location, or one naming no place, is a
// plain line that a click leaves alone. Under the list the box shows the body of the newest letter with one.
TEST(ScriptContractTest, ALetterLineIsClickableOnlyWhenAClickShowsItsPlaceAndTheBoxShowsItsBody)
{
    ExpectAnswers("letters_contract", kEscapeChecker, "letter_line",
                  {
                      {"lantern_post:1", "line clickable 1 greyed 0;body ;close LettersDlg;view lantern_post;"},
                      {"lantern_post:0", "line clickable 0 greyed 1;body ;"},
                      {":1", "line clickable 0 greyed 0;body ;"},
                      {":0", "line clickable 0 greyed 1;body ;"},
                      // The lantern's letter has a body under the list; a title without one leaves it empty.
                      {"lantern_post:1:LETTER_ELDER", "line clickable 1 greyed 0;body LETTER_ELDER_BODY;"
                                                      "close LettersDlg;view lantern_post;"},
                      {":1:LETTER_OTHER", "line clickable 0 greyed 0;body ;"},
                  });
}

// The players dialog's language button tells what it chooses while the pointer is over it, centred above it;
// the tip goes when the pointer leaves the button or the button opens the languages.
TEST(ScriptContractTest, ThePlayersLanguageButtonHasATipWhileThePointerIsOnIt)
{
    ExpectAnswers("players_tip_contract", kEscapeChecker, "players_tip",
                  {
                      {"500,640", "TIP_LANGUAGE at 412,580;"},
                      {"500,640;510,650", "TIP_LANGUAGE at 412,580;"},
                      {"500,640;500,600", "TIP_LANGUAGE at 412,580;none;"},
                      {"500,600", ""},
                      {"500,640;press", "TIP_LANGUAGE at 412,580;none;open LanguageDlg;"},
                  });
}

// A closed dialog hands the keys to the dialog opened before it that is still open, so that Escape reaches
// that one next; the dialogs over a running level hand them back to the level board.
TEST(ScriptContractTest, AClosedDialogHandsTheKeysToTheDialogBeneath)
{
    // The dialogs open, in the order opened; after "|" the one closed.
    ExpectAnswers("focus_contract", kEscapeChecker, "close_one",
                  {
                      {"MainMenu,IngameMenu,OptionsDlg|OptionsDlg", "closed OptionsDlg;focus IngameMenu;"},
                      {"MainMenu,OptionsDlg|OptionsDlg", "closed OptionsDlg;focus MainMenu;"},
                      {"MainMenu,OptionsDlg,ConfirmExitDlg|OptionsDlg", "closed OptionsDlg;focus ConfirmExitDlg;"},
                      {"MainMenu,BuildingInfoDlg|BuildingInfoDlg", "closed BuildingInfoDlg;board;"},
                      {"OptionsDlg|OptionsDlg", "closed OptionsDlg;"},
                      {"MainMenu|OptionsDlg", ""},
                  });
}

// The level's clock stands still while a box the player reads covers the level (the letters, a building's
// "About", the shop, the close question); closed, the level runs again, unless it was paused before.
TEST(ScriptContractTest, ABoxThePlayerReadsStopsTheLevelsClockUntilItCloses)
{
    ExpectAnswers("pause_contract", kEscapeChecker, "open_and_close",
                  {
                      {"LettersDlg", "pause 1;shown LettersDlg;pause 0;closed LettersDlg;board;left 0"},
                      {"BuildingInfoDlg", "pause 1;shown BuildingInfoDlg;pause 0;closed BuildingInfoDlg;board;left 0"},
                      {"BuildingsMenu", "pause 1;shown BuildingsMenu;pause 0;closed BuildingsMenu;board;left 0"},
                      {"ConfirmExitDlg", "pause 1;shown ConfirmExitDlg;pause 0;closed ConfirmExitDlg;left 0"},
                      {"paused:LettersDlg", "pause 1;shown LettersDlg;pause 1;closed LettersDlg;board;left 1"},
                      {"OptionsDlg", "shown OptionsDlg;closed OptionsDlg;left 0"},
                  });
}

namespace {

// The main menu's events, one after the other, with the player's name (codes, "" for none) and the texts
// the language strings give as their ids: what the welcome line was set to after each.
const char* const kGreetingChecker = R"(from dlg_mgr import *

DONE = []


class FakeProfiles:
    def __init__(self, name):
        self.cur_user_name = text_codes(name)


class FakeMgr:
    def __init__(self, name):
        self.profiles = FakeProfiles(name)

    def GlobalGetString(self, id):
        return text_codes(id)

    def StartUnfade(self):
        pass


class FakeMenu(MainMenu):
    def __init__(self, name):
        self.mgr = FakeMgr(name)
        self.name = 'MainMenu'
        self.params = {}

    def SetTextRaw(self, id, codes):
        text = ''
        for c in codes:
            text = text + chr(c)
        DONE.append(id + '=' + text)


# "name|event,event,...": the welcome texts set, each followed by ';', and '/' after each event.
def play(steps):
    while len(DONE) > 0:
        DONE.pop()
    parts = steps.split('|')
    menu = FakeMenu(parts[0])
    answer = ''
    for event in parts[1].split(','):
        menu.on_msg(event)
        for step in DONE:
            answer = answer + step + ';'
        while len(DONE) > 0:
            DONE.pop()
        answer = answer + '/'
    return answer
)";

}  // namespace

// A language switch gives the main menu's welcome line its language text again; the menu names the player
// in the new language's greeting, as it did when it opened.
TEST(ScriptContractTest, TheMainMenuGreetsThePlayerAgainAfterALanguageSwitch)
{
    ExpectAnswers("greeting_contract", kGreetingChecker, "play",
                  {
                      {"TESTER|on_added,on_language_reloaded,10th_draw,on_language_reloaded",
                       "welcome=UI_HELLO TESTER;/welcome=UI_HELLO TESTER;//welcome=UI_HELLO TESTER;/"},
                      // Without a player the language file's own line stays.
                      {"|on_added,on_language_reloaded", "//"},
                  });
}

namespace {

// Each level whose chest holds an hourglass: its key, the chest's text and the seconds the hourglass stops
// the clock for, as "key text seconds;".
const char* const kHourglassChecker = R"(
from common import *
from lvl_rules import *

def run():
    out = ''
    for key in LEVEL_RULES:
        ms = LEVEL_RULES[key]['time_bonus']
        if ms > 0:
            out = out + key + ' ' + chest_text(1) + ' ' + str(int(ms / 1000)) + ';'
    return out
)";

// The text of the string id in the sample's strings file of a language; empty when there is none.
std::string SampleString(const char* file, const std::string& id)
{
    std::ifstream in(std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/xml" / file);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string start = "id=\"" + id + "\">";
    const size_t at = all.find(start);
    if (at == std::string::npos) return "";
    const size_t from = at + start.size();
    return all.substr(from, all.find("</String>", from) - from);
}

}  // namespace

TEST(ScriptContractTest, TheChestsHourglassSaysHowLongItStopsTheClock)
{
    const std::string result = RunManagersChecker("hourglass_contract", kHourglassChecker);
    ASSERT_FALSE(result.empty()) << "no level's chest holds an hourglass";
    size_t at = 0;
    while (at < result.size()) {
        const size_t end = result.find(';', at);
        std::istringstream entry(result.substr(at, end - at));
        at = end + 1;
        std::string level, text, seconds;
        entry >> level >> text >> seconds;
        for (const char* file : {"strings_en.xml", "strings_ru.xml"}) {
            const std::string said = SampleString(file, text);
            EXPECT_NE(said.find(" " + seconds + " "), std::string::npos)
                << "level " << level << ": the hourglass stops the clock for " << seconds << " s; " << file
                << " says: " << said;
        }
    }
}

namespace {

// What the shop keeps for level 1_1's tasks as its settings name them (the bridge's repair, the well, the
// farm), with the level's prices. "refusal": the places still waiting | the buildings standing | the
// purchase | the stock; the answer: "bought", or the refusal's text ids and amounts.
const char* const kStrandChecker = R"(from common import *

STRAND_PRICES = {'bridge1': {'boards': 20}, 'well': {'boards': 10, 'coins': 5}, 'farm1': {'food': 10, 'boards': 20},
                 'sawmill1': {'food': 10, 'coins': 10}, 'forester1': {'food': 10, 'boards': 15}}


def strand_amounts(text):
    out = {}
    for pair in text.split(','):
        if pair != '':
            kv = pair.split('=')
            out[kv[0]] = int(kv[1])
    return out


class StrandPrice:
    def __init__(self, amounts):
        self.amounts = amounts

    def Get(self, kind):
        return amount_of(self.amounts, kind)


class StrandView:
    def __init__(self, waiting, standing):
        self.waiting = waiting.split(',')
        self.standing = standing.split(',')

    def still_needed(self, name):
        if name == 'bridge1' and not (name in self.waiting):
            return None
        if name in self.standing:
            return None
        return StrandPrice(STRAND_PRICES[name])

    def stands(self, name):
        return name in self.standing


def refusal(argument):
    parts = argument.split('|')
    price = STRAND_PRICES[parts[2]]
    short = tasks_kept_back(StrandView(parts[0], parts[1]), ['bridge1', 'well', 'farm1'], parts[2],
                            strand_amounts(parts[3]), price, STRAND_PRICES['sawmill1'])
    if len(short) == 0:
        return 'bought'
    out = []
    for part in kept_back_text(short, StrandPrice(price)):
        if istype(part, 'list'):
            out.append(str(part[1]))
        else:
            out.append(part)
    return ' '.join(out)
)";

}  // namespace

// Level 1_1 cannot be stranded by the shop: wells bought before any sawmill leave the silver one costs, the
// boards the bridge and the farm need come from it; a farm still to be built brings no food for its own
// price. The refusal names what the purchase takes and what the tasks would then lack (not what is kept).
TEST(ScriptContractTest, TheShopKeepsLevelOneOnesTasksPayableAndSaysWhatAPurchaseTakesAndWhatWouldLack)
{
    ExpectAnswers(
        "strand_contract", kStrandChecker, "refusal",
        {
            // The first well is one the tasks ask for.
            {"bridge1||well|food=40,boards=50,bricks=15,coins=20", "bought"},
            // A second leaves a sawmill's silver: the boards the tasks lack come from it.
            {"bridge1|well|well|food=40,boards=40,bricks=15,coins=15", "bought"},
            // A third would leave none for one: it takes boards 10 and silver 5, and 5 silver would
            // be missing, all of it for the sawmill.
            {"bridge1|well|well|food=40,boards=30,bricks=15,coins=10",
             "UI_SHOP_KEEP_FOR_TASKS WOOD 10 SILVER 5 UI_SHOP_KEEP_SHORT SILVER 5 space UI_SHOP_KEEP_SAWMILL"},
            // A third forester would leave 10 food of the 20 the farm and a sawmill need: the farm
            // still to be built is no food for its own price.
            {"bridge1||forester1|food=20,boards=20,bricks=15,coins=20",
             "UI_SHOP_KEEP_FOR_TASKS FOOD 10 WOOD 15 UI_SHOP_KEEP_SHORT FOOD 10 space UI_SHOP_KEEP_WITH_SAWMILL"},
            // Once a well waters the farm bought, its food is endless.
            {"|well|farm1|food=10,boards=20,bricks=15,coins=15", "bought"},
        });
}

namespace {

// The won level's count with the line a replay adds (argument 1) or without it (0), as words.
const char* const kBestKeptChecker = R"(from dlg_mgr import *


def kept(argument):
    out = []
    stats = {'player_built': 2, 'player_repaired': 1}
    for part in level_complete_text(stats, 2, 3, int(argument)):
        if istype(part, 'list'):
            out.append(str(part[1]))
        else:
            out.append(part)
    return ' '.join(out)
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

namespace {

// Return and Escape sent to a dialog as the program sends keys (a "keycode" command): the button each
// pressed, through the dialog's own key rule, or "-" for a key the dialog kept. "PlayersDlg:NAME" types
// NAME into the players dialog's name field first.
const char* const kDialogKeysChecker = R"(from dlg_mgr import *


def keys(argument):
    name = argument
    typed = []
    if argument[0:11] == 'PlayersDlg:':
        name = 'PlayersDlg'
        typed = text_codes(argument[11:])
    cls = GenericDlg
    if name in DIALOG_CLASSES:
        cls = DIALOG_CLASSES[name]

    # The dialog's own class, its buttons only noted.
    class Fake(cls):
        def __init__(self, name):
            self.name = name
            self.pressed = '-'

        def on_button(self, id):
            self.pressed = id

        def on_command(self, sender, command, params):
            pass

        def Edit_GetText(self, id):
            return self.typed

    text = ''
    for key in ['enter', 'escape']:
        dlg = Fake(name)
        dlg.typed = typed
        dlg.on_msg('on_command', '', 'keycode', {'param': key})
        text = text + key + ' ' + dlg.pressed + ';'
    return text


def names(argument):
    text = ''
    for name in DIALOG_CLASSES:
        text = text + name + ';'
    return text
)";

// The buttons of a dialog's description in the sample's dialogs.xml, each followed by ";".
std::string SampleDialogButtons(const std::string& dialog)
{
    std::ifstream in(std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/xml/dialogs.xml");
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t from = all.find("<dialog id=\"" + dialog + "\"");
    if (from == std::string::npos) return "";
    const std::string body = all.substr(from, all.find("</dialog>", from) - from);
    std::string buttons;
    for (size_t at = body.find("<control id=\""); at != std::string::npos; at = body.find("<control id=\"", at + 1)) {
        const size_t idFrom = at + 13;
        const std::string id = body.substr(idFrom, body.find('"', idFrom) - idFrom);
        const size_t end = body.find('>', at);
        if (body.substr(at, end - at).find("type=\"button\"") != std::string::npos) buttons += id + ";";
    }
    return buttons;
}

}  // namespace

// One rule for the keys of every box: Return presses the button that goes on, Escape the one that goes back
// (Yes and No, OK and Close, Next and Skip), a box with one way out takes both; the main menu and the
// loading box keep both keys. Every other dialog of the sample answers both keys with buttons it has.
TEST(ScriptContractTest, ReturnAndEscapePressTheButtonsOfEveryBox)
{
    ExpectAnswers("dialog_keys_contract", kDialogKeysChecker, "keys",
                  {
                      {"ConfirmExitDlg", "enter ID_YES;escape ID_NO;"},
                      {"ConfirmDeleteDlg", "enter ID_YES;escape ID_NO;"},
                      {"ConfirmQuitDlg", "enter ID_YES;escape ID_NO;"},
                      {"ConfirmCancelBuildDlg", "enter ID_YES;escape ID_NO;"},
                      {"OptionsDlg", "enter BtnOk;escape BtnClose;"},
                      {"BuildingInfoDlg", "enter ID_OK;escape BtnInfoClose;"},
                      {"LevelCompleteDlg", "enter ID_OK;escape ID_OK;"},
                      {"LevelFailedDlg", "enter ID_OK;escape ID_OK;"},
                      {"ComicsDlg", "enter ID_NEXT;escape ID_SKIP;"},
                      {"LevelChoiceDlg", "enter BtnPlay;escape BtnBack;"},
                      {"IngameMenu", "enter BtnResume;escape BtnResume;"},
                      // The players dialog: Return presses New while a name is typed, else Select.
                      {"PlayersDlg", "enter BtnSelect;escape BtnCancel;"},
                      {"PlayersDlg:ANN", "enter BtnNew;escape BtnCancel;"},
                      {"MainMenu", "enter -;escape -;"},
                      {"LoadingLevelDlg", "enter -;escape -;"},
                  });
    std::vector<std::string> dialogs;
    std::vector<std::string> answers;
    WithUiChecker("dialog_keys_all", kDialogKeysChecker, [&](NVm& vm) {
        std::string names;
        vm.Call("contract", "names", "s>s", "", &names);
        for (size_t at = 0, end; (end = names.find(';', at)) != std::string::npos; at = end + 1)
            dialogs.push_back(names.substr(at, end - at));
        for (const std::string& dialog : dialogs) {
            std::string text;
            vm.Call("contract", "keys", "s>s", dialog.c_str(), &text);
            answers.push_back(text);
        }
    });
    ASSERT_FALSE(dialogs.empty());
    ASSERT_EQ(answers.size(), dialogs.size());
    for (size_t i = 0; i < dialogs.size(); ++i) {
        if (dialogs[i] == "MainMenu" || dialogs[i] == "LoadingLevelDlg") continue;
        const std::string buttons = SampleDialogButtons(dialogs[i]);
        for (const std::string key : {"enter ", "escape "}) {
            const size_t at = answers[i].find(key);
            ASSERT_NE(at, std::string::npos) << dialogs[i] << ": " << answers[i];
            const size_t from = at + key.size();
            const std::string button = answers[i].substr(from, answers[i].find(';', from) - from);
            EXPECT_NE(buttons.find(button + ";"), std::string::npos)
                << dialogs[i] << ": " << key << "presses \"" << button << "\", not one of its buttons " << buttons;
        }
    }
}
