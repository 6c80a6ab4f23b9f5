// The data of the whole sample game: the saved game's script module, the autoplay switch and archive,
// the text ids of the scripts' tables, the dialog classes of the scripts, the campaign's levels and the
// pages of its stories.

#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace datacheck {

namespace {

// The module functions the board calls on the module "serializer" when it saves and loads.
const char* const kSerializerFunctions[] = {"initialize",  "save",         "load",   "save_lboard",
                                            "load_lboard", "save_objects", "dispose"};

// The values SAMPLE_AUTOPLAY takes in the autoplay archive.
const char* const kAutoplayValues[] = {"menu", "level1", "all"};

std::string ReadFileText(const std::string& path, bool* ok = nullptr)
{
    std::ifstream file(path);
    if (ok) *ok = static_cast<bool>(file);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int PlaceInList(const std::string& list, const std::string& module)
{
    std::stringstream in(list);
    std::string name;
    for (int place = 0; std::getline(in, name, ';'); ++place)
        if (name == module) return place;
    return -1;
}

std::string GlobalValue(const pugi::xml_document& globals, const char* kind, const char* id)
{
    const std::string path = std::string("//") + kind + "[@id='" + id + "']";
    return globals.select_node(path.c_str()).node().attribute("value").value();
}

// The quoted words of a script table "NAME = [...]" or "NAME = {...}" (keys and values alike), or
// nothing when the source has no such table.
std::vector<std::string> TableWords(const std::string& source, const std::string& name, bool* found)
{
    std::vector<std::string> words;
    const size_t at = source.find("\n" + name + " = ");
    *found = at != std::string::npos;
    if (!*found) return words;
    const size_t open = source.find_first_of("[{", at);
    if (open == std::string::npos) return words;
    const char closer = source[open] == '[' ? ']' : '}';
    int depth = 0;
    size_t end = open;
    for (; end < source.size(); ++end) {
        if (source[end] == '[' || source[end] == '{') ++depth;
        if (source[end] == ']' || source[end] == '}') --depth;
        if (depth == 0 && source[end] == closer) break;
    }
    const std::string body = source.substr(open, end - open);
    for (size_t quote = body.find('\''); quote != std::string::npos;) {
        const size_t close = body.find('\'', quote + 1);
        if (close == std::string::npos) break;
        words.push_back(body.substr(quote + 1, close - quote - 1));
        quote = body.find('\'', close + 1);
    }
    return words;
}

// The stories of the script table "STORIES = [[...], ...]": the quoted page names of each inner list, in
// order, or nothing when the source has no such table.
std::vector<std::vector<std::string>> StoryLists(const std::string& source, bool* found)
{
    std::vector<std::vector<std::string>> stories;
    const size_t at = source.find("\nSTORIES = [");
    *found = at != std::string::npos;
    if (!*found) return stories;
    int depth = 0;
    for (size_t i = source.find('[', at); i < source.size(); ++i) {
        const char c = source[i];
        if (c == '[') {
            if (++depth == 2) stories.emplace_back();
        } else if (c == ']') {
            if (--depth == 0) break;
        } else if (c == '\'' && depth == 2) {
            const size_t close = source.find('\'', i + 1);
            if (close == std::string::npos) break;
            stories.back().push_back(source.substr(i + 1, close - i - 1));
            i = close;
        }
    }
    return stories;
}

std::set<std::string> StringIds(const std::string& path)
{
    std::set<std::string> ids;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return ids;
    for (const pugi::xpath_node& node : doc.select_nodes("//String")) ids.insert(node.node().attribute("id").value());
    return ids;
}

// The items the tutorial's steps point their yellow arrow at (TUTORIAL_STEPS: [text, about, task, arrow]; an
// arrow quoted is an item's uid, else the shop's button), each with its step's text.
std::vector<std::pair<std::string, std::string>> TutorialArrowItems(const std::string& rules)
{
    std::vector<std::pair<std::string, std::string>> items;
    const size_t at = rules.find("\nTUTORIAL_STEPS = [");
    if (at == std::string::npos) return items;
    const size_t end = rules.find("]]", at);
    for (size_t open = rules.find('[', rules.find('[', at) + 1); open != std::string::npos && open < end;
         open = rules.find('[', open + 1)) {
        std::vector<std::string> fields;
        std::stringstream in(rules.substr(open + 1, rules.find(']', open) - open - 1));
        for (std::string field; std::getline(in, field, ',');) {
            field.erase(0, field.find_first_not_of(" \n"));
            field.erase(field.find_last_not_of(" \n") + 1);
            fields.push_back(field);
        }
        const auto unquoted = [](const std::string& field) { return field.substr(1, field.size() - 2); };
        if (fields.size() == 4 && fields[0].size() > 2 && fields[3].size() > 2 && fields[3].front() == '\'')
            items.emplace_back(unquoted(fields[0]), unquoted(fields[3]));
    }
    return items;
}

// Whether the template's first variant has a picture named "arrow" (the step's arrow shows that group).
bool FirstVariantHasArrow(const pugi::xml_document& templates, const std::string& name)
{
    const std::string path = "//template[@name='" + name + "']/variant[1]/images/i[@name='arrow']";
    return static_cast<bool>(templates.select_node(path.c_str()));
}

// Every item a tutorial step points its arrow at carries an arrow where a level has it (the chest across the
// river had none, and the step that asked for it marked nothing).
void CheckTutorialArrows(CheckContext& ctx, const fs::path& campaign)
{
    bool ok = false;
    const std::string rules = ReadFileText(ctx.Res("res/scripts/lvl_rules.py"), &ok);
    pugi::xml_document templates;
    if (!ok || !templates.load_file((campaign / "templates.xml").c_str())) return;
    for (const auto& step : TutorialArrowItems(rules)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(campaign)) {
            const std::string file = entry.path().filename().string();
            pugi::xml_document level;
            if (!IsLevelFileName(file) || !level.load_file(entry.path().c_str())) continue;
            const std::string path = "//item[@uid='" + step.second + "']";
            const std::string name = level.select_node(path.c_str()).node().attribute("name").value();
            if (!name.empty() && !FirstVariantHasArrow(templates, name))
                ctx.Problem(file + ": the tutorial's step " + step.first + " points its arrow at " + step.second +
                            ", whose template " + name + " has no \"arrow\" picture");
        }
    }
}

}  // namespace

void CheckLevelSaving(CheckContext& ctx)
{
    pugi::xml_document globals;
    if (!ctx.LoadXml(globals, "res/xml/globals.xml")) return;
    const std::string list = GlobalValue(globals, "String", "SCRIPTS");
    const int serializer = PlaceInList(list, "serializer");
    const int board = PlaceInList(list, "level_board");
    if (serializer < 0) {
        ctx.Problem("SCRIPTS does not name the module serializer");
        return;
    }
    if (board >= 0 && board < serializer) ctx.Problem("SCRIPTS names level_board before serializer, which it imports");
    bool ok = false;
    const std::string source = "\n" + ReadFileText(ctx.Res("res/scripts/serializer.py"), &ok);
    if (!ok) {
        ctx.Problem("res/scripts/serializer.py is missing");
        return;
    }
    for (const char* function : kSerializerFunctions)
        if (source.find(std::string("\ndef ") + function + "(") == std::string::npos)
            ctx.Problem(std::string("serializer.py does not define ") + function);
}

void CheckAutoplay(CheckContext& ctx)
{
    pugi::xml_document globals;
    if (!ctx.LoadXml(globals, "res/xml/globals.xml")) return;
    if (!globals.select_node("//String[@id='SAMPLE_AUTOPLAY']")) {
        ctx.Problem("globals.xml has no String SAMPLE_AUTOPLAY");
        return;
    }
    if (!GlobalValue(globals, "String", "SAMPLE_AUTOPLAY").empty())
        ctx.Problem("SAMPLE_AUTOPLAY is set in the run folder: the game would play itself");

    // The autoplay archive beside the run folder, once the build made it.
    const fs::path autoplay = fs::path(ctx.runDir).parent_path() / "run-autoplay";
    if (!fs::exists(autoplay / "stage")) return;
    if (!fs::exists(autoplay / "game.rfa")) ctx.Problem("run-autoplay/game.rfa is missing");
    pugi::xml_document staged;
    if (!staged.load_file((autoplay / "stage/res/xml/globals.xml").c_str())) {
        ctx.Problem("run-autoplay/stage/res/xml/globals.xml is missing or not well-formed");
        return;
    }
    const std::string value = GlobalValue(staged, "String", "SAMPLE_AUTOPLAY");
    bool known = false;
    for (const char* v : kAutoplayValues) known = known || value == v;
    if (!known) ctx.Problem("run-autoplay sets SAMPLE_AUTOPLAY to \"" + value + "\", not menu, level1 or all");
}

void CheckScriptTexts(CheckContext& ctx)
{
    const std::set<std::string> en = StringIds(ctx.Res("res/xml/strings_en.xml"));
    const std::set<std::string> ru = StringIds(ctx.Res("res/xml/strings_ru.xml"));
    const struct {
        const char* module;
        const char* table;
    } tables[] = {{"common", "UI_STRINGS"}, {"lvl_rules", "RULES_STRINGS"}};
    for (const auto& t : tables) {
        bool ok = false;
        const std::string source = "\n" + ReadFileText(ctx.Res(std::string("res/scripts/") + t.module + ".py"), &ok);
        if (!ok) continue;
        bool found = false;
        for (const std::string& id : TableWords(source, t.table, &found)) {
            if (!en.count(id))
                ctx.Problem(std::string(t.table) + " names the text " + id + ", which strings_en.xml lacks");
            if (!ru.count(id))
                ctx.Problem(std::string(t.table) + " names the text " + id + ", which strings_ru.xml lacks");
        }
    }
}

void CheckDialogClasses(CheckContext& ctx)
{
    bool ok = false;
    const std::string classes = "\n" + ReadFileText(ctx.Res("res/scripts/ui_dialogs.py"), &ok);
    if (!ok) return;
    bool found = false;
    const std::vector<std::string> words = TableWords(classes, "DIALOG_CLASSES", &found);
    if (!found) {
        ctx.Problem("ui_dialogs.py has no DIALOG_CLASSES table");
        return;
    }
    const std::set<std::string> keys(words.begin(), words.end());
    pugi::xml_document dialogs;
    dialogs.load_file(ctx.Res("res/xml/dialogs.xml").c_str());
    std::set<std::string> ids;
    for (const pugi::xpath_node& dialog : dialogs.select_nodes("//dialog"))
        ids.insert(dialog.node().attribute("id").value());
    const std::string common = "\n" + ReadFileText(ctx.Res("res/scripts/common.py"));
    for (const char* table : {"MENU_DIALOGS", "LEVEL_DIALOGS"}) {
        for (const std::string& id : TableWords(common, table, &found)) {
            if (!ids.count(id))
                ctx.Problem(std::string(table) + " names the dialog " + id + ", which dialogs.xml lacks");
            if (!keys.count(id)) ctx.Problem(std::string(table) + " names the dialog " + id + ", which has no class");
        }
    }
    // The in-game menu reads the answer of "SaveGame" and has the text that says the save failed.
    if (ids.count("IngameMenu")) {
        if (!dialogs.select_node("//dialog[@id='IngameMenu']//control[@id='save_failed']"))
            ctx.Problem("IngameMenu has no control save_failed");
        // The dialogs' classes stand in ui_dialogs.py and the families of dialogs it imports (ui_*.py).
        std::string scripts = classes;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(ctx.Res("res/scripts"), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("ui_", 0) == 0 && entry.path().extension() == ".py" && name != "ui_dialogs.py")
                scripts += ReadFileText(entry.path().string());
        }
        if (scripts.find("SaveGame()") == std::string::npos)
            ctx.Problem("the dialogs' scripts never read the answer of SaveGame");
    }
}

void CheckCampaign(CheckContext& ctx)
{
    const fs::path campaign = ctx.Res("res/xml/campaign");
    if (!fs::exists(campaign)) return;
    // Every level the campaign table of the scripts names has its map and settings files.
    const std::string common = ReadFileText(ctx.Res("res/scripts/common.py"));
    for (size_t at = common.find("'episode': "); at != std::string::npos; at = common.find("'episode': ", at + 1)) {
        const size_t levelAt = common.find("'level': ", at);
        if (levelAt == std::string::npos) break;
        const std::string episode = std::to_string(std::atoi(common.c_str() + at + 11));
        const std::string level = std::to_string(std::atoi(common.c_str() + levelAt + 9));
        for (const std::string& name :
             {"level" + episode + "_" + level + ".xml", "level_settings" + episode + "_" + level + ".xml"})
            if (!fs::exists(campaign / name))
                ctx.Problem("the campaign names level " + episode + "_" + level + ", which has no file " + name);
    }
    // Every settings file's sun rays have both animations; a sublevel's settings say it is underground.
    for (const fs::directory_entry& entry : fs::directory_iterator(campaign)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("level_settings", 0) != 0) continue;
        pugi::xml_document doc;
        if (!doc.load_file(entry.path().c_str())) continue;
        const std::string rays =
            doc.select_node("//settings/*[@name='sun_rays_name']").node().attribute("value").value();
        for (const char* n : {"1", "2"})
            if (!rays.empty() && !fs::exists(ctx.Res("res/animations/" + rays + n + ".xml")))
                ctx.Problem(name + ": no animation res/animations/" + rays + n + ".xml for its sun rays");
        const size_t parts = std::count(name.begin(), name.end(), '_');
        const std::string type = doc.select_node("//settings/*[@name='level_type']").node().attribute("value").value();
        if (parts == 3 && type != "underlevel") ctx.Problem(name + ": a sublevel whose level_type is not underlevel");
    }
    CheckTutorialArrows(ctx, campaign);
}

void CheckStories(CheckContext& ctx)
{
    bool ok = false;
    const std::string common = "\n" + ReadFileText(ctx.Res("res/scripts/common.py"), &ok);
    if (!ok) return;
    bool found = false;
    const std::vector<std::vector<std::string>> stories = StoryLists(common, &found);
    if (!found) return;
    // The story dialog counts a story's pages from the table: the comics' "next" chain must be the same
    // pages, one for one.
    std::set<std::string> firsts;
    for (const std::vector<std::string>& story : stories) {
        if (story.empty()) continue;
        firsts.insert(story.front());
        std::string listed, chain;
        for (const std::string& page : story) listed += " " + page;
        std::set<std::string> seen;
        for (std::string page = story.front(); !page.empty() && seen.insert(page).second;) {
            chain += " " + page;
            pugi::xml_document doc;
            if (!doc.load_file(ctx.Res("res/xml/comics/" + page + ".xml").c_str())) {
                chain += " (no file)";
                break;
            }
            page = doc.child("comics").attribute("next").value();
        }
        if (listed != chain)
            ctx.Problem("STORIES lists the pages" + listed + ", but the comics chain from " + story.front() + " is" +
                        chain);
    }
    // Every story the campaign tells before or after a level is in the table, or its pages go uncounted.
    for (const std::string key : {"'intro': '", "'outro': '"}) {
        for (size_t at = common.find(key); at != std::string::npos; at = common.find(key, at + 1)) {
            const size_t from = at + key.size();
            const std::string name = common.substr(from, common.find('\'', from) - from);
            if (!name.empty() && !firsts.count(name))
                ctx.Problem("the campaign tells the story " + name + ", which STORIES does not list");
        }
    }
}

}  // namespace datacheck
