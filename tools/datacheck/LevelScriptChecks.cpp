// The level machine's board module, its managers module and the globals the level board reads.

#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace datacheck {

namespace {

// The functions of the module "level_board" that the board calls.
const char* const kBoardFunctions[] = {"create_mgr",
                                       "create_ui",
                                       "Set_level_board",
                                       "reset",
                                       "create_building",
                                       "create_item",
                                       "create_unit",
                                       "show_ui",
                                       "hide_ui",
                                       "Time_is_up",
                                       "Cheat_level_complete",
                                       "On_init_complete",
                                       "Hardcode_on_start",
                                       "Hardcode_on_start_sublevel",
                                       "Set_awaiting_dlg_info",
                                       "Get_awaiting_dlg_info"};

// The globals the board reads, with the element each is declared with.
struct Global {
    const char* kind;
    const char* id;
};
const Global kBoardGlobals[] = {
    {"Float", "UNIT_SPEED"},        {"Float", "GENERAL_SPEED"},    {"Float", "BARB_SPEED"},
    {"Float", "BARB_RUN_SPEED"},    {"Float", "RAPTOR_SPEED"},     {"Float", "RAPTOR_RUN_SPEED"},
    {"Float", "CHEAT_BOOST_VALUE"}, {"Integer", "DAY_START_TIME"}, {"Integer", "NIGHT_ALPHA"}};

// The place of a module in a ';'-separated list, -1 when it is not listed.
int ModulePlace(const std::string& list, const std::string& module)
{
    std::stringstream in(list);
    std::string name;
    for (int place = 0; std::getline(in, name, ';'); ++place)
        if (name == module) return place;
    return -1;
}

bool ListsModule(const std::string& list, const std::string& module)
{
    return ModulePlace(list, module) >= 0;
}

// The classes of the module "managers", with the methods native code calls on each (besides the ones
// every manager answers).
struct ManagerClass {
    const char* name;
    std::vector<const char*> methods;
};
const ManagerClass kManagerClasses[] = {
    {"BuildingsManager",
     {"Is_build_action_possible", "Has_active_building", "Has_building", "Has_accessible_building", "Remove_item",
      "is_shop_red", "cancel_build_mode", "Add_build_item", "Build_fixed_item"}},
    {"UnitsManager", {"Get_free_real_units_count", "Get_total_units_text", "Is_units_count_critical"}},
    {"TasksManager", {"cancel_tasks", "Inform_pause_state", "Get_debug_tasks_info"}},
    {"QuestsManager", {"is_quest_started", "is_quest_complete", "Has_started_quests"}},
    {"EventsManager", {"Send_event"}},
};
const char* const kEveryManager[] = {"setup", "on_update", "on_rare_update", "Reset_cache", "on_msg"};

std::string ReadText(const std::string& path, bool* ok)
{
    std::ifstream file(path);
    *ok = static_cast<bool>(file);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The block of the top-level statement that starts at the place (a "\n" before "class" or "def"): up to
// the next line that is not indented, blank lines aside.
std::string TopLevelBlock(const std::string& source, size_t start)
{
    size_t end = start + 1;
    for (;;) {
        end = source.find('\n', end);
        if (end == std::string::npos || end + 1 >= source.size()) return source.substr(start);
        const char next = source[end + 1];
        if (next != ' ' && next != '\n' && next != '#') return source.substr(start, end - start);
        ++end;
    }
}

// The block of a class or function of the module named by the class's parent, when its parent is one:
// "class A(base(Native)):" or "class A(Base):" with base or Base defined in the module. Empty otherwise.
std::string ParentBlock(const std::string& source, const std::string& classBlock)
{
    const size_t open = classBlock.find('(');
    const size_t lineEnd = classBlock.find('\n', 1);
    if (open == std::string::npos || (lineEnd != std::string::npos && open > lineEnd)) return std::string();
    const size_t nameEnd = classBlock.find_first_of("()", open + 1);
    if (nameEnd == std::string::npos) return std::string();
    const std::string parent = classBlock.substr(open + 1, nameEnd - open - 1);
    if (parent.empty()) return std::string();
    for (const char* keyword : {"\ndef ", "\nclass "}) {
        const size_t at = source.find(keyword + parent + "(");
        if (at != std::string::npos) return TopLevelBlock(source, at);
    }
    return std::string();
}

// Whether the block defines the method at any indentation.
bool DefinesMethod(const std::string& block, const char* method)
{
    const std::string def = std::string("def ") + method + "(";
    for (size_t at = block.find(def); at != std::string::npos; at = block.find(def, at + 1))
        if (at > 0 && block[at - 1] == ' ') return true;
    return false;
}

}  // namespace

void CheckLevelScript(CheckContext& ctx)
{
    pugi::xml_document globals;
    if (!ctx.LoadXml(globals, "res/xml/globals.xml")) return;
    for (const Global& global : kBoardGlobals) {
        const std::string path = std::string("//") + global.kind + "[@id='" + global.id + "']";
        if (!globals.select_node(path.c_str()))
            ctx.Problem(std::string("globals.xml has no ") + global.kind + " " + global.id);
    }
    const pugi::xml_node scripts = globals.select_node("//String[@id='SCRIPTS']").node();
    if (!ListsModule(scripts.attribute("value").value(), "level_board"))
        ctx.Problem("SCRIPTS does not name the module level_board");

    std::ifstream file(ctx.Res("res/scripts/level_board.py"));
    if (!file) {
        ctx.Problem("res/scripts/level_board.py is missing");
        return;
    }
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = "\n" + text.str();
    for (const char* function : kBoardFunctions) {
        if (source.find(std::string("\ndef ") + function + "(") == std::string::npos)
            ctx.Problem(std::string("level_board.py does not define ") + function);
    }
}

void CheckLevelManagers(CheckContext& ctx)
{
    pugi::xml_document globals;
    if (!ctx.LoadXml(globals, "res/xml/globals.xml")) return;
    const std::string list = globals.select_node("//String[@id='SCRIPTS']").node().attribute("value").value();
    const int managers = ModulePlace(list, "managers");
    const int board = ModulePlace(list, "level_board");
    if (managers < 0)
        ctx.Problem("SCRIPTS does not name the module managers");
    else if (board >= 0 && board < managers)
        ctx.Problem("SCRIPTS names level_board before managers, which it imports");

    bool ok = false;
    const std::string source = "\n" + ReadText(ctx.Res("res/scripts/managers.py"), &ok);
    if (!ok) {
        ctx.Problem("res/scripts/managers.py is missing");
        return;
    }
    if (source.find("\ndef create_manager(") == std::string::npos)
        ctx.Problem("managers.py does not define create_manager");
    for (const ManagerClass& cls : kManagerClasses) {
        const size_t start = source.find(std::string("\nclass ") + cls.name + "(");
        if (start == std::string::npos) {
            ctx.Problem(std::string("managers.py does not define the class ") + cls.name);
            continue;
        }
        // A method counts when the class defines it or the shared base it names does.
        const std::string body = TopLevelBlock(source, start);
        const std::string parent = ParentBlock(source, body);
        std::vector<const char*> methods(std::begin(kEveryManager), std::end(kEveryManager));
        methods.insert(methods.end(), cls.methods.begin(), cls.methods.end());
        for (const char* method : methods)
            if (!DefinesMethod(body, method) && !DefinesMethod(parent, method))
                ctx.Problem(std::string("managers.py: ") + cls.name + " does not define " + method);
    }
}

}  // namespace datacheck
