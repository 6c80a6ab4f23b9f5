// Whether a level's guard keeps its tasks payable whatever the player buys. A level names in its settings'
// "keep_for_tasks" what its tasks ask for (buildings, repairs of places on its maps); the shop and an
// upgrade ask the game's guard (the scripts' tasks_kept_back, run here through ScriptGuard) whether a
// purchase would leave the stock short of what these still cost. This check plays every order of purchases
// that guard lets through from the level's start stock (the buildings the level lets be built, each copy
// anew while it spends something that does not come back, the repairs of its places, the upgrades its best
// levels allow) and proves that in each state reached the tasks can still all be paid in some order, a farm
// only once a well waters it; the first order that strands them is reported, with the stock it leaves. So a
// level whose data the guard cannot keep, and a guard that lets through what it should keep back, both show.

#include "tools/datacheck/DataCheck.h"
#include "tools/datacheck/ScriptGuard.h"

#include <pugixml.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace datacheck {

namespace fs = std::filesystem;

namespace {

const char* const kGuardKinds[] = {"food", "boards", "bricks", "coins"};
constexpr int kKindCount = 4;
// A resource a standing building yields without end.
constexpr int32_t kEndless = 1 << 20;
// Copies of a building bought with endless resources only change nothing more than the first few do.
constexpr int kCopiesAtMost = 3;
// The sawmill whose price the guard keeps while the boards fall short, and the building that waters.
const char* const kSawmill = "sawmill1";
const char* const kWaterSubtype = "well";

using Amounts = std::array<int32_t, kKindCount>;

int KindIndex(const std::string& name)
{
    for (int i = 0; i < kKindCount; ++i)
        if (name == kGuardKinds[i]) return i;
    return -1;
}

std::string AmountsText(const Amounts& amounts)
{
    std::string text;
    for (int i = 0; i < kKindCount; ++i) {
        text += (text.empty() ? "" : " ") + std::string(kGuardKinds[i]) + " ";
        text += amounts[i] >= kEndless / 2 ? std::string("endless") : std::to_string(amounts[i]);
    }
    return text;
}

struct GuardTemplate {
    std::string subtype;
    bool needWater = false;
    bool hasBuild = false;
    Amounts build{};
    bool hasRepair = false;
    Amounts repair{};
    std::map<int, Amounts> upgrade;  // from the variant of this index to the next
    std::map<std::string, int> variantIndex;
    std::set<int> yields;
};

std::map<std::string, GuardTemplate> ReadGuardTemplates(const fs::path& file)
{
    std::map<std::string, GuardTemplate> out;
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return out;
    for (pugi::xml_node group : doc.child("root").child("templates").children()) {
        for (pugi::xml_node item : group.children("template")) {
            GuardTemplate& t = out[item.attribute("name").value()];
            t.subtype = item.attribute("subtype").value();
            for (pugi::xml_node variant : item.children("variant")) {
                const int index = variant.attribute("index").as_int();
                t.variantIndex[variant.attribute("name").value()] = index;
                for (pugi::xml_node a : variant.child("attributes").children("a"))
                    if (a.attribute("need_water")) t.needWater = t.needWater || a.attribute("need_water").as_bool();
                for (pugi::xml_node list : variant.child("res_values").children("r")) {
                    const std::string name = list.attribute("name").value();
                    Amounts amounts{};
                    for (pugi::xml_attribute a : list.attributes()) {
                        const int kind = KindIndex(a.name());
                        if (kind >= 0 && a.as_int() > 0) amounts[kind] = a.as_int();
                    }
                    if (name == "normal_needs_1" && index == 0) t.hasBuild = true, t.build = amounts;
                    if (name == "repair_needs") t.hasRepair = true, t.repair = amounts;
                    if (name == "upgrade_needs") t.upgrade[index] = amounts;
                    if (name == "reward" && index == 0)
                        for (int i = 0; i < kKindCount; ++i)
                            if (amounts[i] > 0) t.yields.insert(i);
                }
            }
        }
    }
    return out;
}

// What the level's shop and maps offer: buildings with their best variant's index, places to repair.
struct GuardLevel {
    Amounts start{};
    std::vector<std::string> keep;
    std::map<std::string, int> buildings;  // name -> best variant index
    std::map<std::string, int> places;     // name -> places on the maps waiting for a repair
};

// One state of the level: the stock, the buildings standing (copies per variant index) and the places
// still waiting. The purchases that led to it ride along for the report.
struct GuardState {
    Amounts stock{};
    std::map<std::string, std::vector<int>> standing;
    std::map<std::string, int> waiting;
    std::vector<std::string> path;

    std::string Key() const
    {
        std::string key = AmountsText(stock);
        for (const auto& entry : standing) {
            key += "|" + entry.first;
            for (int count : entry.second) key += ":" + std::to_string(count);
        }
        for (const auto& entry : waiting) key += "|" + entry.first + "=" + std::to_string(entry.second);
        return key;
    }

    bool Stands(const std::string& name) const
    {
        const auto found = standing.find(name);
        if (found == standing.end()) return false;
        for (int count : found->second)
            if (count > 0) return true;
        return false;
    }
};

class GuardModel {
public:
    GuardModel(const std::map<std::string, GuardTemplate>& templates, const GuardLevel& level, ScriptGuard& guard)
        : mTemplates(templates), mLevel(level), mGuard(guard)
    {}

    // The first order of purchases the guard lets through after which the tasks cannot all be paid, or an
    // empty text.
    std::string FindStrand()
    {
        GuardState start;
        start.stock = mLevel.start;
        start.waiting = mLevel.places;
        Settle(start);
        std::vector<GuardState> queue{start};
        std::set<std::string> seen{start.Key()};
        for (size_t at = 0; at < queue.size(); ++at) {
            const GuardState state = queue[at];
            if (!Payable(state)) {
                std::string path;
                for (const std::string& step : state.path) path += (path.empty() ? "" : ", ") + step;
                return "after " + (path.empty() ? std::string("no purchase") : path) + " (stock " +
                       AmountsText(state.stock) + ") the tasks (keep_for_tasks) can no longer all be paid";
            }
            ForEachPurchase(state, true, [&](GuardState next) {
                if (seen.insert(next.Key()).second) queue.push_back(next);
            });
        }
        return "";
    }

private:
    const GuardTemplate* Template(const std::string& name) const
    {
        const auto found = mTemplates.find(name);
        return found == mTemplates.end() ? nullptr : &found->second;
    }

    bool Keeps(const std::string& name) const
    {
        for (const std::string& kept : mLevel.keep)
            if (kept == name) return true;
        return false;
    }

    bool Watered(const GuardState& state) const
    {
        for (const auto& entry : state.standing) {
            const GuardTemplate* t = Template(entry.first);
            if (t && t->subtype == kWaterSubtype && state.Stands(entry.first)) return true;
        }
        return false;
    }

    // A resource becomes endless once a building that yields it stands (and is watered where it needs it).
    void Settle(GuardState& state) const
    {
        for (const auto& entry : state.standing) {
            const GuardTemplate* t = Template(entry.first);
            if (!t || !state.Stands(entry.first) || (t->needWater && !Watered(state))) continue;
            for (int kind : t->yields) state.stock[kind] = kEndless;
        }
    }

    // What a name of the keep list still costs, as the scripts' still_needed answers; false once paid.
    bool StillNeeded(const GuardState& state, const std::string& name, Amounts* cost) const
    {
        const GuardTemplate* t = Template(name);
        if (!t) return false;
        if (t->hasRepair) {
            const auto found = state.waiting.find(name);
            if (found == state.waiting.end() || found->second <= 0) return false;
            *cost = t->repair;
            return true;
        }
        if (state.Stands(name)) return false;
        *cost = t->build;
        return true;
    }

    // Whether the game's guard (the scripts' tasks_kept_back) lets the purchase through, asked with what the
    // tasks still need and what stands in this state.
    bool GuardAllows(const GuardState& state, const std::string& bought, const Amounts& price) const
    {
        const auto named = [](const Amounts& amounts) {
            ScriptGuard::Amounts out;
            for (int i = 0; i < kKindCount; ++i) out[kGuardKinds[i]] = amounts[i];
            return out;
        };
        ScriptGuard::Purchase purchase;
        purchase.keep = mLevel.keep;
        purchase.bought = bought;
        purchase.stock = named(state.stock);
        purchase.price = named(price);
        const GuardTemplate* mill = Template(kSawmill);
        purchase.sawmill = named(mill ? mill->build : Amounts{});
        for (const std::string& name : mLevel.keep) {
            Amounts cost{};
            if (StillNeeded(state, name, &cost)) purchase.stillNeeded[name] = named(cost);
        }
        for (const auto& entry : state.standing)
            if (state.Stands(entry.first)) purchase.standing.insert(entry.first);
        return mGuard.Allows(purchase);
    }

    static bool Covers(const GuardState& state, const Amounts& price)
    {
        for (int i = 0; i < kKindCount; ++i)
            if (state.stock[i] < price[i]) return false;
        return true;
    }

    // Each purchase the stock pays (and the guard lets through, when guarded): a building of the shop, a
    // repair, an upgrade.
    void ForEachPurchase(const GuardState& state, bool guarded, const std::function<void(GuardState)>& visit) const
    {
        const auto buy = [&](const std::string& step, const Amounts& price,
                             const std::function<void(GuardState&)>& change) {
            GuardState next = state;
            for (int i = 0; i < kKindCount; ++i)
                if (next.stock[i] < kEndless) next.stock[i] -= price[i];
            change(next);
            Settle(next);
            next.path.push_back(step);
            visit(next);
        };
        for (const auto& entry : mLevel.buildings) {
            const GuardTemplate* t = Template(entry.first);
            if (!t || !t->hasBuild || !Covers(state, t->build) || (t->needWater && !Watered(state))) continue;
            if (guarded && !GuardAllows(state, entry.first, t->build)) continue;
            // Paying the tasks needs no building twice, nor one that neither yields, waters nor is asked for.
            const bool helps =
                (t->subtype == kWaterSubtype || !t->yields.empty() || Keeps(entry.first)) && !state.Stands(entry.first);
            if (!guarded && !helps) continue;
            int copies = 0;
            const auto found = state.standing.find(entry.first);
            if (found != state.standing.end())
                for (int count : found->second) copies += count;
            bool spends = false;
            for (int i = 0; i < kKindCount; ++i) spends = spends || (t->build[i] > 0 && state.stock[i] < kEndless);
            if (!spends && copies >= kCopiesAtMost) continue;
            buy(entry.first, t->build, [&](GuardState& next) {
                std::vector<int>& levels = next.standing[entry.first];
                levels.resize(static_cast<size_t>(entry.second) + 1, 0);
                ++levels[0];
            });
        }
        // The upgrades of the buildings standing, from each level below the best the level allows: they
        // pay nothing the tasks ask for.
        for (const auto& entry : state.standing) {
            if (!guarded) break;
            const GuardTemplate* t = Template(entry.first);
            const auto best = mLevel.buildings.find(entry.first);
            if (!t || best == mLevel.buildings.end()) continue;
            for (const auto& step : t->upgrade) {
                const int from = step.first;
                if (from >= best->second || from >= static_cast<int>(entry.second.size()) ||
                    entry.second[static_cast<size_t>(from)] <= 0 || !Covers(state, step.second))
                    continue;
                if (guarded && !GuardAllows(state, "", step.second)) continue;
                buy(entry.first + " upgrade", step.second, [&](GuardState& next) {
                    std::vector<int>& levels = next.standing[entry.first];
                    --levels[static_cast<size_t>(from)];
                    ++levels[static_cast<size_t>(from) + 1];
                });
            }
        }
        // Repairs are not guarded: a repair the tasks ask for is always let through, another is the player's.
        for (const auto& entry : state.waiting) {
            const GuardTemplate* t = Template(entry.first);
            if (!t || entry.second <= 0 || !Covers(state, t->repair) || (!guarded && !Keeps(entry.first))) continue;
            buy(entry.first + " repair", t->repair, [&](GuardState& next) {
                --next.waiting[entry.first];
                next.standing[entry.first].resize(1, 0);
                ++next.standing[entry.first][0];
            });
        }
    }

    // Whether some order of purchases, the guard aside, still pays everything the tasks ask for.
    bool Payable(const GuardState& state)
    {
        bool left = false;
        for (const std::string& name : mLevel.keep) {
            Amounts cost{};
            left = left || StillNeeded(state, name, &cost);
        }
        if (!left) return true;
        const std::string key = state.Key();
        const auto known = mPayable.find(key);
        if (known != mPayable.end()) return known->second;
        mPayable[key] = false;
        bool found = false;
        ForEachPurchase(state, false, [&](GuardState next) {
            if (!found && next.Key() != key) found = Payable(next);
        });
        mPayable[key] = found;
        return found;
    }

    const std::map<std::string, GuardTemplate>& mTemplates;
    const GuardLevel& mLevel;
    ScriptGuard& mGuard;
    std::map<std::string, bool> mPayable;
};

std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t end = std::min(list.find(';', from), list.size());
        if (end > from) names.push_back(list.substr(from, end - from));
        from = end + 1;
    }
    return names;
}

// The game's guard, made once for the levels that need it: a run folder whose levels let nothing be bought
// needs no scripts for it. A guard that cannot be asked is reported once.
class GuardOnce {
public:
    explicit GuardOnce(CheckContext& ctx) : mCtx(ctx) {}

    ScriptGuard* Get()
    {
        if (!mGuard) {
            mGuard = std::make_unique<ScriptGuard>(mCtx.Res("res/scripts/common.py"));
            Report();
        }
        return mGuard->Error().empty() ? mGuard.get() : nullptr;
    }

    // Once, what keeps the guard from answering.
    void Report()
    {
        if (mGuard && !mGuard->Error().empty() && !mReported) {
            mReported = true;
            mCtx.Problem("the game's guard (tasks_kept_back of res/scripts/common.py) cannot be asked: " +
                         mGuard->Error());
        }
    }

private:
    CheckContext& mCtx;
    std::unique_ptr<ScriptGuard> mGuard;
    bool mReported = false;
};

void CheckLevelGuard(CheckContext& ctx, const std::string& rel, const fs::path& file, const fs::path& folder,
                     const std::string& levelKey, const std::map<std::string, GuardTemplate>& templates,
                     GuardOnce& once)
{
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return;  // the "settings" check reports it
    const pugi::xml_node level = doc.child("root").child("level");
    GuardLevel guard;
    bool underlevel = false;
    for (pugi::xml_node a : level.child("settings").children("a")) {
        const std::string name = a.attribute("name").value();
        const int kind = KindIndex(name);
        if (kind >= 0) guard.start[kind] = a.attribute("value").as_int();
        if (name == "keep_for_tasks") guard.keep = SplitNames(a.attribute("value").value());
        if (name == "level_type") underlevel = std::string(a.attribute("value").value()) == "underlevel";
    }
    for (pugi::xml_node item : level.child("buildings").children("item")) {
        const std::string name = item.attribute("name").value();
        const auto t = templates.find(name);
        if (t == templates.end() || std::string(item.attribute("can_build").value()) == "0") continue;
        const auto best = t->second.variantIndex.find(item.attribute("max_variant").value());
        guard.buildings[name] = best == t->second.variantIndex.end() ? 0 : best->second;
    }
    // A sublevel takes its main level's rules; a level that lets nothing be built spends nothing.
    if (underlevel || guard.buildings.empty()) return;
    // A level where the player buys names what its tasks ask for: without the list nothing is kept.
    if (guard.keep.empty()) {
        ctx.Problem(rel + ": the level lets buildings be bought but names no keep_for_tasks");
        return;
    }
    // The places on the level's maps that wait for a repair.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsLevelFileName(name)) continue;
        const std::string key = name.substr(5, name.size() - 9);
        if (key != levelKey && key.rfind(levelKey + "_", 0) != 0) continue;
        pugi::xml_document map;
        if (!map.load_file(entry.path().c_str())) continue;
        for (pugi::xml_node item : map.child("root").child("items").children("item")) {
            const auto t = templates.find(item.attribute("name").value());
            if (t != templates.end() && t->second.hasRepair &&
                std::string(item.attribute("variant_name").value()) == "map_place")
                ++guard.places[t->first];
        }
    }
    ScriptGuard* scripts = once.Get();
    if (!scripts) return;
    GuardModel model(templates, guard, *scripts);
    const std::string strand = model.FindStrand();
    // A guard that failed on the way answered nothing the search could trust.
    if (!scripts->Error().empty())
        once.Report();
    else if (!strand.empty())
        ctx.Problem(rel + ": " + strand);
}

}  // namespace

void CheckTaskGuard(CheckContext& ctx)
{
    GuardOnce guard(ctx);
    ForEachLevelSettings(ctx, [&](const fs::path& folder) {
        return [&ctx, &guard, templates = ReadGuardTemplates(folder / "templates.xml")](const LevelSettingsFile& file) {
            CheckLevelGuard(ctx, file.rel, file.path, file.folder, file.levelKey, templates, guard);
        };
    });
}

}  // namespace datacheck
