// The sample game's user-interface scripts against what native code calls on them: every module
// function, method and dialog handler the program calls exists (a missing one would be a KeyError at
// the first call). The scripts are loaded into a machine with the real native classes registered.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// Looks up by name what the tables below list and reports the names the sample scripts lack. The
// tables are turned into the text of a Python module whose top level tries each name as it loads
// and collects the failures in MISSING. A test loads that module after the game's scripts, then
// asks missing_text for the list, which must come back empty. Names are looked up but not called,
// so argument lists stay unchecked.
struct Contract {
    const char* owner;  // a module-level name of the scripts
    // Null when the owner is itself the name to look up, as with create_dlg_mgr.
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
// Crossed with kManagerClasses, so a handler added here is looked up on all five classes.
const char* const kManagerHandlers[] = {"setup", "on_update", "on_rare_update", "Reset_cache", "on_msg"};

// What every dialog class answers.
const char* const kDialogHandlers[] = {"on_update", "on_mouse_move", "on_msg", "Get_tip_position"};

std::string CheckerModule()
{
    std::string text = "from dlg_mgr import *\n\nMISSING = []\n\n";
    // Each lookup gets its own try block, so one run reports all the missing names instead of
    // stopping at the first.
    for (const Contract& c : kContract) {
        const std::string what = c.name ? std::string(c.owner) + "." + c.name : std::string(c.owner);
        text += "try:\n    x = " + what + "\nexcept:\n    MISSING.append('" + what + "')\n";
    }
    // GenericDlg is put in by hand, so it is checked for the handlers along with the classes of
    // the table.
    text +=
        "\nCLASSES = {'GenericDlg': GenericDlg}\nfor key in DIALOG_CLASSES:\n    CLASSES[key] = DIALOG_CLASSES[key]\n";
    // Every dialog the scripts open has its own class.
    text += "for key in MENU_DIALOGS + LEVEL_DIALOGS:\n    if not (key in DIALOG_CLASSES):\n"
            "        MISSING.append('DIALOG_CLASSES.' + key)\n";
    // Opens a Python loop whose body is the try blocks appended next, hence their four-space
    // indent. The class name is joined in when the script runs, since only the scripts know the
    // table's keys.
    text += "for key in CLASSES:\n    cls = CLASSES[key]\n";
    for (const char* handler : kDialogHandlers)
        text += std::string("    try:\n        x = cls.") + handler + "\n    except:\n        MISSING.append(key + '." +
                handler + "')\n";
    // Every name is followed by a comma, so two failures read "DlgMgr.on_msg,Profiles.dispose,"
    // and none gives an empty text.
    text += "\n\ndef missing_text():\n    text = ''\n    for name in MISSING:\n        text = text + name + ','\n"
            "    return text\n\n\ndef dialog_count():\n    return len(CLASSES)\n";
    return text;
}

std::string ManagerCheckerModule()
{
    std::string text = "from managers import *\n\nMISSING = []\n\n";
    // The recorded name stands in double quotes because the table lookups below contain single
    // quotes, as in MANAGER_CLASSES['units_mgr'].
    auto check = [&text](const std::string& what) {
        text += "try:\n    x = " + what + "\nexcept:\n    MISSING.append(\"" + what + "\")\n";
    };
    for (const Contract& c : kManagerContract) check(c.name ? std::string(c.owner) + "." + c.name : c.owner);
    for (const char* cls : kManagerClasses)
        for (const char* handler : kManagerHandlers) check(std::string(cls) + "." + handler);
    // These are keys of a table rather than attributes; an absent key raises too, and is caught
    // the same way.
    for (const char* name : {"buildings_mgr", "units_mgr", "tasks_mgr", "quests_mgr", "events_mgr"})
        check(std::string("MANAGER_CLASSES['") + name + "']");
    text += "\n\ndef missing_text():\n    text = ''\n    for name in MISSING:\n        text = text + name + ','\n"
            "    return text\n";
    return text;
}

}  // namespace

TEST(ScriptContractTest, UserInterfaceScriptsDefineEveryNameTheProgramCalls)
{
    // Stops before any folder is made or entered, so an early return leaves nothing to undo.
    ASSERT_FALSE(UiModules().empty()) << "globals.xml names the user-interface scripts";
    const std::filesystem::path home = std::filesystem::current_path();
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path folder = home / ("script_contract." + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "res/scripts");
    const std::filesystem::path sources = std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/scripts";
    const std::string modules = ModuleList(UiModules());
    for (const std::string& name : UiModules())
        std::filesystem::copy_file(sources / (name + ".py"), folder / "res/scripts" / (name + ".py"));
    std::filesystem::current_path(folder);
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the precompiler runs.
    std::ofstream("res/scripts/contract.py") << CheckerModule();

    // A starting text that is not empty makes the test fail if the call never fills it in.
    std::string missing = "not run";
    int32_t dialogs = 0;
    {
        // The inner block destroys the machine, then the app, before the folder they worked in is
        // left and deleted.
        ContractApp app;
        app.GetPrecompiler()->AddScripts(modules + ";contract");
        app.GetPrecompiler()->Run();
        NVm vm;
        vm.Init();
        // Must come before LoadModule, because the scripts subclass these native classes while
        // they load.
        RegisterUiClasses(vm);
        vm.LoadModule(modules + ";contract");
        vm.Call("contract", "missing_text", ">s", &missing);
        vm.Call("contract", "dialog_count", ">i", &dialogs);
    }
    std::filesystem::current_path(home);
    // With an error code, a failed cleanup does not throw and hide the results checked below.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    EXPECT_EQ(missing, "");
    // GenericDlg alone counts as 1, so only a larger number shows that DIALOG_CLASSES had entries.
    EXPECT_GT(dialogs, 1) << "the dialog table was read";
}

TEST(ScriptContractTest, LevelManagersDefineEveryNameTheProgramCalls)
{
    EXPECT_EQ(RunManagersChecker("manager_contract", ManagerCheckerModule(), "missing_text"), "");
}
