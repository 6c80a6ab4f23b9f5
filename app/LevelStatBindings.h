#pragma once
// The level-statistics methods of the script class "Dialog_class": the gems found in the level, the end of
// the level's record and the full statistics of the running level. They work on the player's stock and
// level info of the open level game; without one they answer their empty value.

#include "platform/yasper.h"
#include "script/vm/Tinypy.h"

#include <map>
#include <string>

namespace Sexy {

class LevelBoard;
class UserLevelInfo;
class UserStat;

// The full statistics of a running level: every resource name at 0, the stock's amounts, the level
// values, then the fixed keys (location 0's "time", "total_secrets" and "total_survived" settings, the
// clock, the gold quota, the buildings in use, the board's numbers and the gem-based skills). A later
// entry replaces an earlier one of the same name.
std::map<std::string, int> CollectFullStats(const UserStat& stat, const UserLevelInfo& info, LevelBoard& board);

// "AppendGem"(name), "ApplyLevelStat"(keep), "GetTotalGems"() and "GetFullStats"() on a dialog (self).
tinypy::tp_obj DlgAppendGem(tinypy::tp_machine* tp);
tinypy::tp_obj DlgApplyLevelStat(tinypy::tp_machine* tp);
tinypy::tp_obj DlgGetTotalGems(tinypy::tp_machine* tp);
tinypy::tp_obj DlgGetFullStats(tinypy::tp_machine* tp);

}  // namespace Sexy
