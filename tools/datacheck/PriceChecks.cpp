// The prices of a level's buildings against what the level can have: a price in a resource that the level
// neither starts with nor yields anywhere (a building it lets the player build, an item on its maps) is a
// price the player can never pay, listed beside counters that never show that resource.
// What a level keeps back for its tasks must be in its start stock.

#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace datacheck {

namespace fs = std::filesystem;

namespace {

// The stock's resources that prices ask for and counters show; the raw materials are tallies, never paid.
const char* const kPaidResources[] = {"food", "boards", "bricks", "coins"};

// The price lists a building's variants may carry: what the shop, a repair and an upgrade cost.
const char* const kPriceLists[] = {"normal_needs_1", "repair_needs", "upgrade_needs"};

struct PriceList {
    std::string variant;
    int32_t index;  // the variant's
    std::string list;
    std::map<std::string, int32_t> amounts;
};

struct TemplateGoods {
    std::vector<PriceList> prices;
    std::map<std::string, int32_t> variantIndex;
    std::set<std::string> yields;  // the resources any of its variants' rewards hand out
};

bool IsPaid(const std::string& resource)
{
    for (const char* name : kPaidResources)
        if (resource == name) return true;
    return false;
}

std::map<std::string, TemplateGoods> ReadGoods(const fs::path& file)
{
    std::map<std::string, TemplateGoods> goods;
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return goods;  // the "items" check reports it
    for (pugi::xml_node group : doc.child("root").child("templates").children()) {
        for (pugi::xml_node item : group.children("template")) {
            TemplateGoods& entry = goods[item.attribute("name").value()];
            for (pugi::xml_node variant : item.children("variant")) {
                entry.variantIndex[variant.attribute("name").value()] = variant.attribute("index").as_int();
                for (pugi::xml_node list : variant.child("res_values").children("r")) {
                    const std::string name = list.attribute("name").value();
                    PriceList price{variant.attribute("name").value(), variant.attribute("index").as_int(), name, {}};
                    for (pugi::xml_attribute a : list.attributes()) {
                        const std::string resource = a.name();
                        if (resource == "name" || !IsPaid(resource) || a.as_int() <= 0) continue;
                        if (name == "reward") entry.yields.insert(resource);
                        price.amounts[resource] = a.as_int();
                    }
                    for (const char* kind : kPriceLists)
                        if (name == kind) entry.prices.push_back(price);
                }
            }
        }
    }
    return goods;
}

// The names of the items on a level's maps: its main map and its sublevels ("level1_2.xml",
// "level1_2_1.xml" for "level_settings1_2.xml").
std::set<std::string> MapItemNames(const fs::path& folder, const std::string& levelKey)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (!IsLevelFileName(file)) continue;
        const std::string key = file.substr(5, file.size() - 9);
        if (key != levelKey && key.rfind(levelKey + "_", 0) != 0) continue;
        pugi::xml_document doc;
        if (!doc.load_file(entry.path().c_str())) continue;
        for (pugi::xml_node item : doc.child("root").child("items").children("item"))
            names.insert(item.attribute("name").value());
    }
    return names;
}

void CheckLevelPrices(CheckContext& ctx, const std::string& rel, const fs::path& file, const fs::path& folder,
                      const std::string& levelKey, const std::map<std::string, TemplateGoods>& goods)
{
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return;  // the "settings" check reports it
    const pugi::xml_node level = doc.child("root").child("level");
    const pugi::xml_node buildings = level.child("buildings");
    if (!buildings) return;
    std::set<std::string> can;
    for (pugi::xml_node a : level.child("settings").children("a"))
        if (IsPaid(a.attribute("name").value()) && a.attribute("value").as_int() > 0)
            can.insert(a.attribute("name").value());
    const auto yieldOf = [&](const std::string& name) {
        const auto found = goods.find(name);
        if (found != goods.end()) can.insert(found->second.yields.begin(), found->second.yields.end());
    };
    // A building the level never lets the player build yields nothing in it.
    for (pugi::xml_node item : buildings.children("item"))
        if (std::string(item.attribute("can_build").value()) != "0") yieldOf(item.attribute("name").value());
    for (const std::string& name : MapItemNames(folder, levelKey)) yieldOf(name);
    for (pugi::xml_node item : buildings.children("item")) {
        const std::string name = item.attribute("name").value();
        const auto found = goods.find(name);
        if (found == goods.end()) continue;  // the "settings" check reports it
        // An upgrade is offered only below the best level the level allows.
        const auto best = found->second.variantIndex.find(item.attribute("max_variant").value());
        const int32_t bestIndex = best == found->second.variantIndex.end() ? 0 : best->second;
        for (const PriceList& price : found->second.prices) {
            if (price.list == "upgrade_needs" && price.index >= bestIndex) continue;
            for (const auto& amount : price.amounts) {
                if (can.count(amount.first)) continue;
                ctx.Problem(rel + ": " + name + " (" + price.variant + ") asks " + price.list + " for " + amount.first +
                            ", which the level neither starts with nor yields");
            }
        }
    }
}

// What a level keeps back for its tasks ("keep_for_tasks": the buildings they ask for, the places they
// repair) must be in its start stock: the shop and an upgrade leave it there from the start on, and a start
// that cannot pay it leaves the tasks unpaid however the level is played. Each name is a building the level
// lets be built or an item on its maps.
void CheckKeptForTasks(CheckContext& ctx, const std::string& rel, const fs::path& file, const fs::path& folder,
                       const std::string& levelKey, const std::map<std::string, TemplateGoods>& goods)
{
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return;
    const pugi::xml_node level = doc.child("root").child("level");
    std::string keep;
    std::map<std::string, int32_t> start;
    for (pugi::xml_node a : level.child("settings").children("a")) {
        const std::string name = a.attribute("name").value();
        if (name == "keep_for_tasks") keep = a.attribute("value").value();
        if (IsPaid(name)) start[name] = a.attribute("value").as_int();
    }
    if (keep.empty()) return;
    std::set<std::string> known = MapItemNames(folder, levelKey);
    for (pugi::xml_node item : level.child("buildings").children("item")) known.insert(item.attribute("name").value());
    std::map<std::string, int32_t> need;
    size_t from = 0;
    while (from <= keep.size()) {
        const size_t end = std::min(keep.find(';', from), keep.size());
        const std::string name = keep.substr(from, end - from);
        from = end + 1;
        if (name.empty()) continue;
        const auto found = goods.find(name);
        if (found == goods.end() || known.count(name) == 0) {
            ctx.Problem(rel + ": keep_for_tasks names " + name +
                        ", which the level neither lets be built nor has on its maps");
            continue;
        }
        // A place is paid by its repair, a building by its shop price.
        bool repaired = false;
        for (const PriceList& price : found->second.prices) repaired = repaired || price.list == "repair_needs";
        for (const PriceList& price : found->second.prices) {
            if (price.list != (repaired ? "repair_needs" : "normal_needs_1")) continue;
            for (const auto& amount : price.amounts) need[amount.first] += amount.second;
        }
    }
    for (const auto& amount : need) {
        if (start[amount.first] >= amount.second) continue;
        ctx.Problem(rel + ": the level starts with " + std::to_string(start[amount.first]) + " " + amount.first +
                    ", less than the " + std::to_string(amount.second) + " its tasks need (keep_for_tasks)");
    }
}

}  // namespace

void CheckPrices(CheckContext& ctx)
{
    ForEachLevelSettings(ctx, [&](const fs::path& folder) {
        return [&ctx, goods = ReadGoods(folder / "templates.xml")](const LevelSettingsFile& file) {
            CheckLevelPrices(ctx, file.rel, file.path, file.folder, file.levelKey, goods);
            CheckKeptForTasks(ctx, file.rel, file.path, file.folder, file.levelKey, goods);
        };
    });
}

}  // namespace datacheck
