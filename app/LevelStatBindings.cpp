// The level-statistics methods of "Dialog_class". The player's stock and level info exist while a level
// game is open; outside one AppendGem and ApplyLevelStat do nothing, GetTotalGems gives an empty list and
// GetFullStats an empty dictionary.

#include "app/LevelStatBindings.h"

#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "app/LevelAccess.h"
#include "app/TPDialog.h"
#include "core/AvArray.h"
#include "core/AvString.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/NRes.h"
#include "game/level/Game.h"
#include "game/level/LevelBoard.h"
#include "game/map/PassMap.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpLists.h"

#include <algorithm>
#include <cstdint>

namespace Sexy {

using namespace tinypy;
using namespace ItemScriptArgs;

namespace {

GameApp* TakeApp(tp_machine* tp)
{
    return AppOf(GetNativeFromScript<TPDialog>(tp, tp_next_param(tp), kDialogMagic));
}

tp_obj StatText(tp_machine* tp, const std::string& text)
{
    return tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size()));
}

// Sums of amounts wrap like the stock's own arithmetic.
int Wrapped(int64_t value)
{
    return static_cast<int>(static_cast<uint32_t>(value));
}

}  // namespace

std::map<std::string, int> CollectFullStats(const UserStat& stat, const UserLevelInfo& info, LevelBoard& board)
{
    std::map<std::string, int> stats;
    for (const AvString& name : NRes::AllNames()) stats[name] = 0;
    if (stat.stock.IsValid()) {
        const yasper::ptr<NRes> stock = stat.stock->Clone();
        const auto& names = NRes::NameByHash();
        for (const auto& amount : stock->amounts) {
            const auto name = names.find(amount.first);
            if (name != names.end()) stats[name->second] = amount.second;
        }
    }
    for (const auto& value : info.levelValues) stats[value.first] = value.second;

    const yasper::ptr<PassMap> mainMap = board.GetPassMap(0);
    const auto setting = [&](const char* key) { return mainMap.IsValid() ? mainMap->GetSettingInt(key) : 0; };
    const auto levelValue = [&](const char* key) { return info.HasLevelValue(key) ? info.GetLevelValue(key) : 0; };
    const int elapsed = stat.timeElapsed;
    // The level file's seconds, as milliseconds kept within the int range.
    const int levelTime = static_cast<int>(std::clamp<int64_t>(int64_t(setting("time")) * 1000, INT32_MIN, INT32_MAX));
    const int secrets = levelValue("secrets");
    const int secretsTotal = setting("total_secrets");
    const int red = stat.stock.IsValid() ? stat.stock->GetValue("gem_red") : 0;
    const int green = stat.stock.IsValid() ? stat.stock->GetValue("gem_green") : 0;
    const int blue = stat.stock.IsValid() ? stat.stock->GetValue("gem_blue") : 0;
    stats["cur_time"] = elapsed;
    stats["level_time"] = levelTime;
    stats["gold_need"] = stat.needGold;
    stats["secrets"] = secrets;
    stats["secrets_total"] = secretsTotal;
    stats["secrets_left"] =
        static_cast<int>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(0, int64_t(secretsTotal) - secrets)));
    stats["survived_found"] = levelValue("survived");
    stats["survived_total"] = setting("total_survived");
    stats["buildings"] = board.CountWorkingBuildings();
    stats["episode_index"] = board.GetEpisodeIndex();
    stats["level_index"] = board.GetLevelIndex();
    stats["sub_index"] = board.GetCurrentLocation();
    stats["power"] = Wrapped(int64_t(blue) + 1);
    stats["speed"] = Wrapped(int64_t(red) + 1);
    stats["oratory"] = Wrapped(int64_t(green) + 1);
    stats["total_gems"] = Wrapped(int64_t(blue) + red + green);
    stats["time_min"] = elapsed / 60000;
    stats["time_left"] = levelTime > 0 ? static_cast<int>((int64_t(levelTime) - elapsed) / 1000) : 0;
    stats["score"] = 0;
    stats["score_total"] = 0;
    // The pause menu tells a level without a time limit (the relaxed mode, the first level) from one whose
    // clock runs: the level file's time alone does not say whether its clock runs.
    stats["untimed"] = stat.levelTime == 0 ? 1 : 0;
    // The time the level's clock shows (ms): it stands still while a bonus stops the clock, which the
    // elapsed time does not, so the pause menu tells the same time as the clock only from this.
    stats["clock_left"] = stat.timeRefilling ? stat.levelTime : std::max(0, stat.timeLeft);
    stats["relax_mode"] = stat.relaxMode ? 1 : 0;
    return stats;
}

tp_obj DlgAppendGem(tp_machine* tp)
{
    const yasper::ptr<UserStat> stat = StockOf(TakeApp(tp));
    const AvString gem = TakeString(tp);
    if (stat.IsValid()) stat->AppendGem(gem);
    return tp_None;
}

tp_obj DlgApplyLevelStat(tp_machine* tp)
{
    const yasper::ptr<UserStat> stat = StockOf(TakeApp(tp));
    const bool keep = TakeFlag(tp);
    if (!stat.IsValid()) return tp_None;
    if (keep)
        stat->ApplyLevelStat();
    else
        stat->DropLevelStat();
    return tp_None;
}

tp_obj DlgGetTotalGems(tp_machine* tp)
{
    const yasper::ptr<UserStat> stat = StockOf(TakeApp(tp));
    AvArray<AvString> gems;
    if (stat.IsValid()) stat->GetAllGems(gems);
    return ItemsToTpList(tp, gems, [&](const AvString& gem) { return StatText(tp, gem); });
}

tp_obj DlgGetFullStats(tp_machine* tp)
{
    GameApp* app = TakeApp(tp);
    const yasper::ptr<UserStat> stat = StockOf(app);
    const yasper::ptr<UserLevelInfo> info = LevelInfoOf(app);
    LevelBoard* board = BoardOf(app);
    return MakeTpDict(tp, [&](const tp_obj& dict) {
        if (!stat.IsValid() || !info.IsValid() || !board) return;
        for (const auto& entry : CollectFullStats(*stat, *info, *board))
            tp_set(tp, dict, StatText(tp, entry.first), tp_number(entry.second));
    });
}

}  // namespace Sexy
