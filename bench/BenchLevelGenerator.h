#pragma once
// The benchmarks' generated level: a templates file of 200 templates with three variants each (houses,
// workers, trees, stones, bridges ...), a settings file with a rule for every building and ten quests,
// and map files of seeded terrain with buildings on a lattice and the other items on single dry cells.
// All of it is text for the level reader, written into a game-mode folder by the benchmark, which
// BenchProfile names to the reader.

#include "BenchTerrain.h"
#include "game/items/NRes.h"
#include "game/map/IPriorityCluster.h"
#include "game/map/MapCell.h"
#include "game/world/IPlayerProgress.h"
#include "tests/game/world/StubProgress.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Sexy::CELL_FREE_EARTH;
using Sexy::CELL_FREE_SLOW;

struct TemplateKind {
    const char* group;  // the templates file's section
    const char* type;
    const char* subtype;
    const char* prefix;  // names are prefix + number, or the prefix alone for a count of 1
    int32_t count;
    const char* footprint;  // "pass_map", empty for none
};

// 200 templates.
inline const TemplateKind kKinds[] = {
    {"buildings", "building", "hq", "hq1", 1, "0;0;3;2;72;72"},
    {"buildings", "building", "house", "house", 59, "0;0;3;2;72;72"},
    {"units", "unit", "worker", "worker", 20, ""},
    {"different", "different", "main_no_fog", "main_no_fog", 1, ""},
    {"different", "different", "bridge", "bridge", 3, "0;0;2;1;71"},
    {"different", "tree", "tree", "tree", 90, "0;0;1;1;70"},
    {"different", "tree", "no_fog", "fogtree", 10, "0;0;1;1;70"},
    {"different", "different", "stone", "stone", 16, "0;0;1;1;70"},
};

inline std::string TemplateName(const TemplateKind& kind, int32_t number)
{
    return kind.count == 1 ? kind.prefix : kind.prefix + std::to_string(number);
}

inline std::string TemplatesFile(const std::string& variantExtras = std::string())
{
    std::string out = "<root><templates>\n";
    for (const char* group : {"buildings", "units", "different"}) {
        out += "<" + std::string(group) + ">\n";
        for (const TemplateKind& kind : kKinds) {
            if (std::string(kind.group) != group) continue;
            for (int32_t n = 0; n < kind.count; ++n) {
                out += "<template type=\"" + std::string(kind.type) + "\" subtype=\"" + kind.subtype + "\" name=\"" +
                       TemplateName(kind, n) + "\" variants_count=\"3\">\n";
                for (int32_t v = 0; v < 3; ++v) {
                    const std::string level = std::to_string(v + 1);
                    out += " <variant index=\"" + std::to_string(v) + "\" name=\"level_" + level + "\"><attributes>";
                    out += "<a hp=\"" + std::to_string(100 * (v + 1)) + "\" t=\"int\"/><a fog_r=\"" +
                           std::to_string(3 + v) + "\" t=\"int\"/><a label=\"" + kind.prefix + " " + level +
                           "\" t=\"str\"/><a cost_gold=\"" + std::to_string(10 * v) +
                           "\" t=\"int\"/><a cost_wood=\"5\" t=\"int\"/><a work_time=\"3000\" t=\"int\"/>"
                           "<a is_road_through=\"0\" t=\"bool\"/><a entry=\"1;2\" t=\"cell\"/>";
                    if (*kind.footprint) out += "<a pass_map=\"" + std::string(kind.footprint) + "\"/>";
                    out += "</attributes>" + variantExtras + "</variant>\n";
                }
                out += "</template>\n";
            }
        }
        out += "</" + std::string(group) + ">\n";
    }
    return out + "</templates></root>\n";
}

// The settings file: named settings, a rule for every building template, quests.
inline std::string SettingsFile(const char* resSection)
{
    std::string out = "<root><level><settings>";
    out += "<a name=\"res_section\" value=\"" + std::string(resSection) + "\"/>";
    for (int32_t i = 0; i < 30; ++i)
        out += "<a name=\"setting" + std::to_string(i) + "\" value=\"" + std::to_string(i * 7) + "\"/>";
    out += "</settings><buildings>";
    for (int32_t n = 0; n < 59; ++n)
        out += "<item name=\"house" + std::to_string(n) + "\" max_variant=\"level_" + std::to_string(1 + n % 3) +
               "\" is_buildable=\"1\" can_build=\"" + std::to_string(n % 2) + "\" priority=\"" + std::to_string(n) +
               "\"/>";
    out += "</buildings><quests>";
    for (int32_t q = 0; q < 10; ++q)
        out += "<quest name=\"q" + std::to_string(q) + "\"><a goal=\"" + std::to_string(q) +
               "\" t=\"int\"/><attr text=\"quest\"/></quest>";
    return out + "</quests></level></root>\n";
}

// Pairs of base-36 digits (value, count - 1); runs longer than 36 are split.
inline std::string EncodeRow(const std::vector<int32_t>& codes)
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    for (size_t i = 0; i < codes.size();) {
        size_t run = 1;
        while (i + run < codes.size() && codes[i + run] == codes[i] && run < 36) ++run;
        out += kDigits[codes[i]];
        out += kDigits[run - 1];
        i += run;
    }
    return out;
}

struct LocationPlan {
    int32_t rows, columns;
    int32_t buildings, units, trees, noFogTrees, stones, bridges;
    bool headquarters;
};

// The map file: earth with patches of stones, slow ground and water and a few roads; buildings on a
// lattice so that their footprints do not overlap, the other items on single dry cells.
inline std::string MapFile(const LocationPlan& plan, std::mt19937& rng)
{
    const int32_t rows = plan.rows, columns = plan.columns;
    std::vector<int32_t> codes = bench::GenerateTerrain(rows, columns, rng);
    auto at = [&](int32_t r, int32_t c) -> int32_t& { return codes[static_cast<size_t>(r * columns + c)]; };
    std::uniform_int_distribution<int32_t> rowOf(0, rows - 1);
    std::uniform_int_distribution<int32_t> colOf(0, columns - 1);

    std::vector<bool> taken(codes.size(), false);
    // Items stand on free ground: earth or slow ground, not yet under another item.
    auto dry = [&](int32_t r, int32_t c) {
        const int32_t code = at(r, c);
        return (code == CELL_FREE_EARTH || code == CELL_FREE_SLOW) && !taken[static_cast<size_t>(r * columns + c)];
    };
    std::string items;
    int32_t uid = 0;
    auto item = [&](const std::string& name, int32_t r, int32_t c, const std::string& children) {
        ++uid;
        items += "<item name=\"" + name + "\" uid=\"" + std::to_string(uid) + "\" pos=\"" + std::to_string(c) + ";" +
                 std::to_string(r) + "\" variant=\"" + std::to_string(uid % 3) + "\">" + children + "</item>\n";
    };
    // Buildings: lattice slots of 4 rows by 5 columns, the footprint's 2 x 3 cells dry.
    std::vector<std::pair<int32_t, int32_t>> slots;
    for (int32_t r = 0; r + 2 <= rows; r += 4)
        for (int32_t c = 0; c + 3 <= columns; c += 5) slots.emplace_back(r, c);
    std::shuffle(slots.begin(), slots.end(), rng);
    int32_t built = 0;
    for (const auto& slot : slots) {
        if (built == plan.buildings + (plan.headquarters ? 1 : 0)) break;
        bool fits = true;
        for (int32_t r = slot.first; r < slot.first + 2; ++r)
            for (int32_t c = slot.second; c < slot.second + 3; ++c) fits = fits && dry(r, c);
        if (!fits) continue;
        for (int32_t r = slot.first; r < slot.first + 2; ++r)
            for (int32_t c = slot.second; c < slot.second + 3; ++c) taken[static_cast<size_t>(r * columns + c)] = true;
        const bool hq = plan.headquarters && built == 0;
        // Every tenth building has an attribute value of its own and a game action.
        const std::string children =
            built % 10 == 1 ? "<a hp=\"250\"/><attr label=\"own\"/><gaction name=\"g" + std::to_string(built) +
                                  "\"><events><ev id=\"built\"/></events><actions><act id=\"msg\"/></actions></gaction>"
                            : "";
        item(hq ? "hq1" : "house" + std::to_string(built % 59), slot.first, slot.second, children);
        ++built;
    }
    auto single = [&](const std::string& name) {
        for (;;) {
            const int32_t r = rowOf(rng), c = colOf(rng);
            if (!dry(r, c)) continue;
            taken[static_cast<size_t>(r * columns + c)] = true;
            item(name, r, c, "");
            return;
        }
    };
    if (plan.headquarters) single("main_no_fog");
    for (int32_t n = 0; n < plan.bridges; ++n) single("bridge" + std::to_string(n % 3));
    for (int32_t n = 0; n < plan.units; ++n) single("worker" + std::to_string(n % 20));
    for (int32_t n = 0; n < plan.trees; ++n) single("tree" + std::to_string(n % 90));
    for (int32_t n = 0; n < plan.noFogTrees; ++n) single("fogtree" + std::to_string(n % 10));
    for (int32_t n = 0; n < plan.stones; ++n) single("stone" + std::to_string(n % 16));

    std::string out = "<root><passabilities rows=\"" + std::to_string(rows) + "\" columns=\"" +
                      std::to_string(columns) + "\" algo=\"1\">\n";
    for (int32_t r = 0; r < rows; ++r) {
        const std::vector<int32_t> row(codes.begin() + r * columns, codes.begin() + (r + 1) * columns);
        out += "<row tiles=\"" + EncodeRow(row) + "\"/>\n";
    }
    return out + "</passabilities><items>\n" + items + "</items></root>\n";
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A build-priority cluster that counts the settings' building rules handed to it.
class CountingCluster : public Sexy::IPriorityCluster {
public:
    void AddBuildingInfo(const BuildingInfoFields&) override { ++rules; }
    void Complete() override {}
    void InheritFrom(Sexy::IPriorityCluster*) override {}
    bool CanBeRepaired(const Sexy::AvString&) override { return true; }
    Sexy::AvString GetMaxVariant(const Sexy::AvString&) override { return Sexy::AvString(); }
    bool CanBuild(const Sexy::AvString&) override { return true; }
    int32_t rules = 0;
};

// The player as the level reader asks it: the game-mode folder the level was written into, no level
// values, no stock.
class BenchProfile : public worldtest::StubProgress {
public:
    explicit BenchProfile(const std::string& name) : folder(name) {}
    Sexy::AvString GetGameModeFolder() override { return folder; }
    Sexy::AvString folder;
};

}  // namespace bench
