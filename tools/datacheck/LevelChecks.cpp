// Checks of the level map files' items against their game-mode folder: every item names a template of the
// folder's templates file and a variant that template has, every item stands inside the level's grid, and
// the templates the level start needs by name exist.

#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace datacheck {

namespace fs = std::filesystem;

namespace {

// Templates the level start creates or looks up by name.
const char* const kNeededTemplates[] = {"farm_field1", "forester_field1", "farm1", "forester1"};

struct TemplateVariants {
    std::set<int32_t> indices;
    std::set<std::string> names;
};

// The templates of a game-mode folder with their variants; false when the folder has no readable file.
bool ReadTemplates(CheckContext& ctx, const fs::path& folder, const std::string& relFolder,
                   std::map<std::string, TemplateVariants>* out)
{
    const fs::path file = folder / "templates.xml";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        ctx.Problem(relFolder + " has level files but no templates.xml");
        return false;
    }
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) {
        ctx.Problem(relFolder + "/templates.xml is not well-formed XML");
        return false;
    }
    for (pugi::xml_node group : doc.child("root").child("templates").children()) {
        for (pugi::xml_node item : group.children("template")) {
            TemplateVariants& t = (*out)[item.attribute("name").value()];
            for (pugi::xml_node v : item.children("variant")) {
                t.indices.insert(v.attribute("index").as_int());
                t.names.insert(v.attribute("name").value());
            }
        }
    }
    for (const char* name : kNeededTemplates)
        if (!out->count(name)) ctx.Problem(relFolder + "/templates.xml lacks the template " + name);
    return true;
}

// Reads "col;row" as two whole numbers.
bool ReadCell(const std::string& text, int32_t* col, int32_t* row)
{
    char tail = 0;
    return std::sscanf(text.c_str(), "%d;%d%c", col, row, &tail) == 2;
}

void CheckItem(CheckContext& ctx, const std::string& rel, pugi::xml_node item, int32_t rows, int32_t columns,
               const std::map<std::string, TemplateVariants>& templates)
{
    const std::string name = item.attribute("name").value();
    const std::string uid = item.attribute("uid").value();
    const std::string who = rel + " item " + name + (uid.empty() ? "" : " (uid " + uid + ")");
    const auto t = templates.find(name);
    if (t == templates.end()) {
        ctx.Problem(who + " names no template");
    } else if (item.attribute("variant")) {
        if (!t->second.indices.count(item.attribute("variant").as_int()))
            ctx.Problem(who + " asks for variant index " + item.attribute("variant").value() + ", which it lacks");
    } else if (*item.attribute("variant_name").value() &&
               !t->second.names.count(item.attribute("variant_name").value())) {
        ctx.Problem(who + " asks for variant " + item.attribute("variant_name").value() + ", which it lacks");
    }
    int32_t col = 0, row = 0;
    if (item.attribute("pos") && !ReadCell(item.attribute("pos").value(), &col, &row)) {
        ctx.Problem(who + " has the position \"" + item.attribute("pos").value() + "\", not \"column;row\"");
        return;
    }
    const bool inside = col >= 0 && col < columns && row >= 0 && row < rows;
    if (!inside)
        ctx.Problem(who + " stands at " + std::to_string(col) + ";" + std::to_string(row) + ", outside the grid");
}

}  // namespace

void CheckLevelItems(CheckContext& ctx)
{
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(ctx.Res("res/xml"), ec)) {
        if (!folder.is_directory()) continue;
        const std::string relFolder = "res/xml/" + folder.path().filename().string();
        std::vector<fs::path> levels;
        for (const auto& entry : fs::directory_iterator(folder.path(), ec))
            if (IsLevelFileName(entry.path().filename().string())) levels.push_back(entry.path());
        if (levels.empty()) continue;
        std::sort(levels.begin(), levels.end());
        std::map<std::string, TemplateVariants> templates;
        if (!ReadTemplates(ctx, folder.path(), relFolder, &templates)) continue;
        for (const fs::path& level : levels) {
            const std::string rel = relFolder + "/" + level.filename().string();
            pugi::xml_document doc;
            if (!doc.load_file(level.c_str())) continue;  // the "levels" check reports it
            const pugi::xml_node root = doc.child("root");
            const int32_t rows = root.child("passabilities").attribute("rows").as_int();
            const int32_t columns = root.child("passabilities").attribute("columns").as_int();
            for (pugi::xml_node item : root.child("items").children("item")) {
                if (!item.attribute("name")) continue;  // the reader skips an item without a name
                CheckItem(ctx, rel, item, rows, columns, templates);
            }
        }
    }
}

}  // namespace datacheck
