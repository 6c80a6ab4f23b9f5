// What the script contract tests share: a folder of the sample scripts for one test, the machines that
// load a checker beside the user-interface scripts, the managers or the level's interface script, and the
// stand-ins several checkers build on.

#pragma once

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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ScriptContract {

using namespace Sexy;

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
inline void RegisterUiClasses(NVm& vm)
{
    RegisterSignalsClass(&vm);
    RegisterFSMClass(&vm);
    TpRegisterClass(vm.GetMachine(), "NRes_class", NRes::RegisterScriptClass(&vm));
    ProfileManager::RegisterScriptClass(&vm);
    DialogsMgr::RegisterScriptClass(&vm);
    RegisterDialogScriptClass(&vm);
}

// The user-interface scripts in the order the game loads them: "UI_SCRIPTS" of the sample's globals.
inline std::vector<std::string> UiModules()
{
    std::ifstream file(std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/xml/globals.xml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string key = "id=\"UI_SCRIPTS\" value=\"";
    const size_t at = text.find(key);
    std::vector<std::string> modules;
    if (at == std::string::npos) return modules;
    std::stringstream list(text.substr(at + key.size(), text.find('"', at + key.size()) - at - key.size()));
    for (std::string name; std::getline(list, name, ';');) modules.push_back(name);
    return modules;
}

// The modules joined as the precompiler and the machine take them.
inline std::string ModuleList(const std::vector<std::string>& modules)
{
    std::string list;
    for (const std::string& name : modules) list += (list.empty() ? "" : ";") + name;
    return list;
}

// What every checker finds in its module, ahead of its own text: its steps (DONE) as one text, each
// followed by ";", a text of the scripts' parts (words, and [kind, value] pairs shown by their value) as
// the words it shows, and the amounts a case writes "kind=n,kind=n" as a dict.
const char* const kCheckerKit = R"(def done_text():
    text = ''
    for step in DONE:
        text = text + step + ';'
    return text

def parts_text(parts):
    out = []
    for part in parts:
        if istype(part, 'list'):
            out.append(str(part[1]))
        else:
            out.append(part)
    return ' '.join(out)

def parsed_amounts(text):
    out = {}
    for pair in text.split(','):
        if pair != '':
            kv = pair.split('=')
            out[kv[0]] = int(kv[1])
    return out

)";

// Runs the checker, as the module "contract" after the given modules, with the native classes the
// registration gives the machine, in a folder of this process.
inline void WithChecker(const char* folderName, const std::string& checker, const std::vector<std::string>& modules,
                        const std::function<void(NVm&)>& registerClasses, const std::function<void(NVm&)>& run)
{
    ScriptFolder folder(folderName, modules);
    std::ofstream("res/scripts/contract.py") << kCheckerKit << checker;
    const std::string list = ModuleList(modules) + ";contract";
    ContractApp app;
    app.GetPrecompiler()->AddScripts(list);
    app.GetPrecompiler()->Run();
    NVm vm;
    vm.Init();
    registerClasses(vm);
    vm.LoadModule(list);
    run(vm);
}

// Runs the checker beside the user-interface scripts with the native classes they subclass.
inline void WithUiChecker(const char* folderName, const std::string& checker, const std::function<void(NVm&)>& run)
{
    WithChecker(folderName, checker, UiModules(), RegisterUiClasses, run);
}

// Runs the checker beside the level rules and the managers with the native classes they subclass.
inline void WithManagersChecker(const char* folderName, const std::string& checker,
                                const std::function<void(NVm&)>& run)
{
    WithChecker(
        folderName, checker, {"common", "lvl_rules", "managers"},
        [](NVm& vm) { RegisterManagerScriptClasses(vm.GetMachine()); }, run);
}

// Runs the checker beside the level machine's interface script and the modules it imports, with every
// native class the level board registers.
inline void WithHudChecker(const char* folderName, const std::string& checker, const std::function<void(NVm&)>& run)
{
    WithChecker(
        folderName, checker, {"common", "lvl_rules", "managers", "items", "serializer", "hud"},
        [](NVm& vm) {
            for (const char* const* name = LevelBoard::kScriptClassOrder; *name; ++name) {
                if (std::string(*name) == "UI_class")
                    TpRegisterClass(vm.GetMachine(), "UI_class", MainWidget::RegisterScriptClass(vm.GetMachine()));
                else if (const std::function<void(NVm*)>& registration = LevelBoard::ScriptClassHook(*name))
                    registration(&vm);
            }
        },
        run);
}

// A text the checker's function ("s>s") is given, and the text it must answer.
struct TextCase {
    std::string argument;
    std::string answer;
};

using CheckerRunner = void (*)(const char*, const std::string&, const std::function<void(NVm&)>&);

// The checker's function run by the runner, called once per case, in order, each answer checked.
inline void ExpectAnswersOf(CheckerRunner runner, const char* folderName, const std::string& checker,
                            const char* function, const std::vector<TextCase>& cases)
{
    std::vector<std::string> answers;
    runner(folderName, checker, [&](NVm& vm) {
        for (const TextCase& c : cases) {
            std::string text = "not run";
            vm.Call("contract", function, "s>s", c.argument, &text);
            answers.push_back(text);
        }
    });
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], cases[i].answer) << cases[i].argument;
}

// The checker's function ("s>s") beside the user-interface scripts, once per case.
inline void ExpectAnswers(const char* folderName, const std::string& checker, const char* function,
                          const std::vector<TextCase>& cases)
{
    ExpectAnswersOf(WithUiChecker, folderName, checker, function, cases);
}

// The checker's function ("s>s") beside the level rules and the managers, once per case.
inline void ExpectManagersAnswers(const char* folderName, const std::string& checker, const char* function,
                                  const std::vector<TextCase>& cases)
{
    ExpectAnswersOf(WithManagersChecker, folderName, checker, function, cases);
}

// The checker's text function (">s") run by the runner; its answer.
inline std::string RunCheckerOf(CheckerRunner runner, const char* folderName, const std::string& checker,
                                const char* function)
{
    std::string result = "not run";
    runner(folderName, checker, [&](NVm& vm) { vm.Call("contract", function, ">s", &result); });
    return result;
}

// The checker's text function beside the level rules and the managers; its answer.
inline std::string RunManagersChecker(const char* folderName, const std::string& checker, const char* function = "run")
{
    return RunCheckerOf(WithManagersChecker, folderName, checker, function);
}

// The checker's text function beside the level's interface script; its answer.
inline std::string RunHudChecker(const char* folderName, const std::string& checker, const char* function = "run")
{
    return RunCheckerOf(WithHudChecker, folderName, checker, function);
}

// The native amounts (a stock, a price, a reward) as the scripts read them, ahead of the checkers that use them: a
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

// The checker after the amounts' stand-in (which imports nothing), so that its classes may build on it.
inline std::string WithAmounts(const std::string& checker)
{
    return kAmountsStandIn + checker;
}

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

}  // namespace ScriptContract
