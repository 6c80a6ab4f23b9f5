// The level machine's board module and the globals the level board reads.

#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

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

bool ListsModule(const std::string& list, const std::string& module)
{
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ';'))
        if (name == module) return true;
    return false;
}

}  // namespace

void CheckLevelScript(CheckContext& ctx)
{
    pugi::xml_document globals;
    if (!globals.load_file(ctx.Res("res/xml/globals.xml").c_str())) {
        ctx.Problem("res/xml/globals.xml is missing or not well-formed");
        return;
    }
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

}  // namespace datacheck
