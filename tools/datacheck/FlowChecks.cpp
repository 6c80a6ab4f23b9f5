// The start-up flow's data: the logo list, the logo animation, the script modules the two machines
// load and the dialogs the user-interface scripts open.

#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace datacheck {

namespace fs = std::filesystem;

namespace {

// Empty names between separators are kept, while a trailing ';' adds none: "a;;b" gives "a", ""
// and "b", but "a;" gives just "a". An empty list gives no names at all.
std::vector<std::string> SplitModules(const std::string& list)
{
    std::vector<std::string> names;
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ';')) names.push_back(name);
    return names;
}

}  // namespace

// The parts run one after another and report through ctx.Problem, so a fault in one does not stop
// the next. The dialog part at the end returns early when its table is not found, so a check
// placed after it would be skipped in that case.
void CheckStartupFlow(CheckContext& ctx)
{
    pugi::xml_document splash;
    if (ctx.LoadXml(splash, "res/splash.xml")) {
        int frames = 0;
        for (pugi::xml_node frame : splash.child("splash").children("frame")) {
            ++frames;
            const std::string path = frame.attribute("image_path").value();
            // The fallback of -1 makes an absent time_ms fail the same test as a negative one,
            // while 0 passes. The path carries no extension, so either a .png or a .jpg beside it
            // is enough.
            if (path.empty() || frame.attribute("time_ms").as_int(-1) < 0)
                ctx.Problem("res/splash.xml: a frame without image_path or time_ms");
            else if (!fs::exists(ctx.Res(path + ".png")) && !fs::exists(ctx.Res(path + ".jpg")))
                ctx.Problem("res/splash.xml: no picture " + path);
        }
        if (frames == 0) ctx.Problem("res/splash.xml has no frame");
    }

    pugi::xml_document logo;
    if (ctx.LoadXml(logo, "res/animations/logo.xml")) {
        // The searches start with "//", so the elements count at any depth of the file. The wait
        // action must carry both the id and the type.
        if (!logo.select_node("//action[@id='wait_logo'][@type='wait']"))
            ctx.Problem("res/animations/logo.xml has no wait action \"wait_logo\"");
        if (!logo.select_node("//block[@id='start']")) ctx.Problem("res/animations/logo.xml has no block \"start\"");
        if (!logo.select_node("//command[@on_complete='stop']"))
            ctx.Problem("res/animations/logo.xml never completes with \"stop\"");
    }

    pugi::xml_document globals;
    // The result of the load is not tested: a file that cannot be read leaves an empty document,
    // and then both lists are reported as having no String.
    globals.load_file(ctx.Res("res/xml/globals.xml").c_str());
    for (const char* list : {"UI_SCRIPTS", "SCRIPTS"}) {
        const pugi::xml_node node = globals.select_node((std::string("//String[@id='") + list + "']").c_str()).node();
        if (!node) {
            ctx.Problem(std::string("res/xml/globals.xml has no String ") + list);
            continue;
        }
        // One of the two forms of a script satisfies the check, .tpc or .py. The empty name is
        // tested first, as it would otherwise be looked up as a bare ".tpc" or ".py".
        for (const std::string& module : SplitModules(node.attribute("value").value())) {
            if (module.empty()) {
                ctx.Problem(std::string(list) + " names an empty module");
            } else if (!fs::exists(ctx.Res("res/scripts/" + module + ".tpc")) &&
                       !fs::exists(ctx.Res("res/scripts/" + module + ".py"))) {
                ctx.Problem(std::string(list) + " names the module " + module + ", which has no script");
            }
        }
    }

    // The dialogs of the user-interface scripts' table MENU_DIALOGS exist in the dialog descriptions.
    std::ifstream common(ctx.Res("res/scripts/common.py"));
    std::stringstream text;
    // When common.py cannot be opened nothing is copied and the text stays empty, which the search
    // below treats like a file without the table.
    text << common.rdbuf();
    pugi::xml_document dialogs;
    dialogs.load_file(ctx.Res("res/xml/dialogs.xml").c_str());
    std::set<std::string> ids;
    for (const pugi::xpath_node& dialog : dialogs.select_nodes("//dialog"))
        ids.insert(dialog.node().attribute("id").value());
    const std::string source = text.str();
    const size_t open = source.find("MENU_DIALOGS = [");
    // A missing opening passes its npos on to close, so the one test on close covers both a
    // missing table and an unclosed one. The table ends at the first ']' after its opening, so an
    // entry must not contain that character.
    const size_t close = open == std::string::npos ? open : source.find(']', open);
    if (close == std::string::npos) {
        if (fs::exists(ctx.Res("res/scripts/common.py")))
            ctx.Problem("res/scripts/common.py has no MENU_DIALOGS table");
        return;
    }
    const std::string items = source.substr(open, close - open);
    // Quotes are taken in pairs: in "'a', 'b'" the first pair yields a, then the search resumes
    // behind its closing quote and finds b. Only single quotes are recognised, and an unpaired
    // last quote ends the scan.
    for (size_t quote = items.find('\''); quote != std::string::npos;) {
        const size_t end = items.find('\'', quote + 1);
        if (end == std::string::npos) break;
        const std::string id = items.substr(quote + 1, end - quote - 1);
        if (!ids.count(id)) ctx.Problem("MENU_DIALOGS names the dialog " + id + ", which dialogs.xml lacks");
        quote = items.find('\'', end + 1);
    }
}

}  // namespace datacheck
