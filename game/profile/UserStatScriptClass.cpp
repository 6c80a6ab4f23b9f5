// The script dictionary "UStats": the scripts' access to the player stock and the level values. Both
// script machines get it; outside a level game there is no stock, and every function that needs one
// raises a script error instead of reaching a null pointer.

#include "game/profile/IProgressHost.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpMethodTable.h"
#include "script/bridge/TpStrings.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace Sexy {

using namespace tinypy;

namespace {

// Finds the stock for a script function or raises a script error that names it, such as
// "(UStats.AddRes) RuntimeError: no player stock outside a level game". The last line relies on
// tp_throw not returning, as stat is null in that case.
UserStat& Stat(tp_machine* tp, const char* function)
{
    UserStat* stat = UserStat::OfLevelGame();
    if (!stat) {
        const std::string text =
            std::string("(UStats.") + function + ") RuntimeError: no player stock outside a level game";
        tp_throw(tp, tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size())));
    }
    return *stat;
}

// The counterpart of Stat for the level values. A valid level info is not enough: the level game
// must also be registered with the host, the same condition OfLevelGame sets for the stock.
UserLevelInfo& Info(tp_machine* tp, const char* function)
{
    IProgressHost* host = IProgressHost::Get();
    yasper::ptr<UserLevelInfo>& info = UserLevelInfo::Instance();
    if (!host || !host->IsLevelGameRegistered() || !info.IsValid()) {
        const std::string text =
            std::string("(UStats.") + function + ") RuntimeError: no level info outside a level game";
        tp_throw(tp, tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size())));
    }
    return *info;
}

std::string TakeString(tp_machine* tp)
{
    return TpStringToStd(tp_next_param(tp, TP_STRING));
}

// Script numbers are doubles, and converting one outside the int range is undefined in C++, so the
// ends are clamped first: 3e9 becomes 2147483647. NaN fails both comparisons and needs its own
// test. Other values are cut toward zero, 2.9 to 2 and -2.9 to -2.
int NumberToInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(value);
}

int TakeInt(tp_machine* tp)
{
    return NumberToInt(tp_next_param(tp, TP_NUMBER).num);
}

// A missing count means 1, so AddLevelValue with only a name counts up by one and SetLevelValue
// with only a name sets a flag.
int TakeOptionalInt(tp_machine* tp)
{
    return tp_params_left(tp) > 0 ? TakeInt(tp) : 1;
}

// Takes the next argument as a native resource set; kResMagic is the same tag that Wrap puts on
// the sets handed to scripts.
yasper::ptr<NRes> TakeRes(tp_machine* tp)
{
    return GetNativePtrFromScript<NRes>(tp, tp_next_param(tp), kResMagic);
}

tp_obj Wrap(tp_machine* tp, const yasper::ptr<NRes>& res)
{
    return CallTPMethodWithPtr(tp, kResMagic, res, "NRes_class");
}

// (resource set): the stock changed by the set.
tp_obj ChangeByRes(tp_machine* tp, UserStat& stat, void (UserStat::*change)(const yasper::ptr<NRes>&))
{
    (stat.*change)(TakeRes(tp));
    return tp_None;
}

// (name, count): the named value of the stock or of the level info changed by the count. The target is
// found before any argument is read, so a call outside a level game fails on that first.
template <typename Target, typename Name>
tp_obj ChangeNamedValue(tp_machine* tp, Target& target, void (Target::*change)(const Name&, int),
                        int (*takeCount)(tp_machine*))
{
    // Read in its own statement because C++ does not fix the order in which call arguments are
    // evaluated; inside the call below, the count could be taken from the parameters before the
    // name.
    const std::string name = TakeString(tp);
    (target.*change)(Name(name), takeCount(tp));
    return tp_None;
}

tp_obj ScriptReserveRes(tp_machine* tp)
{
    // Stat runs before ChangeByRes reads the argument, so outside a level game the error is about
    // the missing stock, whatever was passed.
    return ChangeByRes(tp, Stat(tp, "ReserveRes"), &UserStat::Reserve);
}

tp_obj ScriptUndoReserveRes(tp_machine* tp)
{
    Stat(tp, "UndoReserveRes").UndoReserve();
    return tp_None;
}

tp_obj ScriptApplyReserveRes(tp_machine* tp)
{
    Stat(tp, "ApplyReserveRes").ApplyReserve();
    return tp_None;
}

tp_obj ScriptIsResEnough(tp_machine* tp)
{
    UserStat& stat = Stat(tp, "IsResEnough");
    const tp_obj value = tp_next_param(tp);
    // None is answered with 0, not enough, before the conversion to a native set is tried.
    if (value.type == TP_NONE) return tp_number(0);
    const yasper::ptr<NRes> needed = GetNativePtrFromScript<NRes>(tp, value, kResMagic);
    return tp_number(stat.stock->IsEnough(*needed) ? 1 : 0);
}

// Returns None when the stock covers the set, so a script can test the result directly; otherwise
// it returns a new set with what is missing.
tp_obj ScriptGetNotEnoughRes(tp_machine* tp)
{
    UserStat& stat = Stat(tp, "GetNotEnoughRes");
    const yasper::ptr<NRes> needed = TakeRes(tp);
    if (stat.stock->IsEnough(*needed)) return tp_None;
    // The subtraction works on a clone, which leaves the script's own set as it was passed.
    yasper::ptr<NRes> shortfall = needed->Clone();
    shortfall->SubtractWherePositive(*stat.stock);
    return Wrap(tp, shortfall);
}

tp_obj ScriptAddRes(tp_machine* tp)
{
    return ChangeByRes(tp, Stat(tp, "AddRes"), &UserStat::AddRes);
}

tp_obj ScriptSubRes(tp_machine* tp)
{
    return ChangeByRes(tp, Stat(tp, "SubRes"), &UserStat::SubRes);
}

tp_obj ScriptAddResValue(tp_machine* tp)
{
    // The count is required here, as TakeInt has no default, unlike the functions that change
    // level values.
    return ChangeNamedValue(tp, Stat(tp, "AddResValue"), &UserStat::AddResValue, TakeInt);
}

tp_obj ScriptSubResValue(tp_machine* tp)
{
    return ChangeNamedValue(tp, Stat(tp, "SubResValue"), &UserStat::SubResValue, TakeInt);
}

tp_obj ScriptGetResCount(tp_machine* tp)
{
    UserStat& stat = Stat(tp, "GetResCount");
    return tp_number(stat.GetResValue(TakeString(tp)));
}

tp_obj ScriptGetCurRes(tp_machine* tp)
{
    // The script gets a clone, so changing it does not touch the stock; changes have to go through
    // functions such as AddRes, which also send the events.
    return Wrap(tp, Stat(tp, "GetCurRes").GetCurrentRes());
}

// Builds a set holding one named amount. It uses neither the stock nor the level info, so it also
// works outside a level game.
tp_obj ScriptCreateRes(tp_machine* tp)
{
    const std::string name = TakeString(tp);
    yasper::ptr<NRes> res(new NRes());
    res->SetValue(name, TakeInt(tp));
    return Wrap(tp, res);
}

tp_obj ScriptGetLevelValue(tp_machine* tp)
{
    UserLevelInfo& info = Info(tp, "GetLevelValue");
    // A name never set gives 0 and is not created by asking.
    return tp_number(info.GetLevelValue(TakeString(tp)));
}

tp_obj ScriptAddLevelValue(tp_machine* tp)
{
    return ChangeNamedValue(tp, Info(tp, "AddLevelValue"), &UserLevelInfo::AddLevelValue, TakeOptionalInt);
}

tp_obj ScriptSubtractLevelValue(tp_machine* tp)
{
    return ChangeNamedValue(tp, Info(tp, "SubtractLevelValue"), &UserLevelInfo::SubtractLevelValue, TakeOptionalInt);
}

tp_obj ScriptSetLevelValue(tp_machine* tp)
{
    return ChangeNamedValue(tp, Info(tp, "SetLevelValue"), &UserLevelInfo::SetLevelValue, TakeOptionalInt);
}

tp_obj ScriptSaveExpertResources(tp_machine* tp)
{
    // Does nothing if a snapshot is already stored, for example by UpdateTime when the time ended.
    Stat(tp, "SaveExpertResources").SaveExpertResources();
    return tp_None;
}

// Returns a dictionary with the milliseconds left, the level's length and the share left. While
// the clock is filling, "time" climbs from 0 but "norm_left_time" is already 1. An untimed level
// reports 0 for both "level_time" and "norm_left_time".
tp_obj ScriptGetTimeInfo(tp_machine* tp)
{
    UserStat& stat = Stat(tp, "GetTimeInfo");
    tp_obj dict = tp_make_dict(tp);
    tp_set(tp, dict, tp_make_string("time"), tp_number(stat.timeLeft));
    tp_set(tp, dict, tp_make_string("level_time"), tp_number(stat.levelTime));
    tp_set(tp, dict, tp_make_string("norm_left_time"), tp_number(stat.GetTimeLeftRatio()));
    return dict;
}

tp_obj ScriptStopTime(tp_machine* tp)
{
    // UpdateTime then stops counting both remaining and elapsed time, though a clock still filling
    // goes on until full. ResetForLevel clears the flag.
    Stat(tp, "StopTime").timeStopped = true;
    return tp_None;
}

tp_obj ScriptAppendGem(tp_machine* tp)
{
    UserStat& stat = Stat(tp, "AppendGem");
    // Has no effect unless a level record has been begun.
    stat.AppendGem(TakeString(tp));
    return tp_None;
}

}  // namespace

// Returns a plain pointer that does not add to the count, so it is meant for use within a call and
// must not be kept past ReleaseInstance.
UserStat* UserStat::OfLevelGame()
{
    IProgressHost* host = IProgressHost::Get();
    yasper::ptr<UserStat>& stat = Instance();
    return host && host->IsLevelGameRegistered() && stat.IsValid() ? stat.get() : nullptr;
}

tp_obj UserStat::RegisterScriptClass(tp_machine* tp)
{
    // Names here are what scripts call. The same name is repeated as a literal in each function's
    // Stat or Info call for its error text, so a rename has to change both.
    static const TpMethod kFunctions[] = {
        {"ReserveRes", ScriptReserveRes},
        {"UndoReserveRes", ScriptUndoReserveRes},
        {"ApplyReserveRes", ScriptApplyReserveRes},
        {"IsResEnough", ScriptIsResEnough},
        {"GetNotEnoughRes", ScriptGetNotEnoughRes},
        {"AddRes", ScriptAddRes},
        {"SubRes", ScriptSubRes},
        {"AddResValue", ScriptAddResValue},
        {"SubResValue", ScriptSubResValue},
        {"GetResCount", ScriptGetResCount},
        {"GetCurRes", ScriptGetCurRes},
        {"CreateRes", ScriptCreateRes},
        {"AddLevelValue", ScriptAddLevelValue},
        {"SubtractLevelValue", ScriptSubtractLevelValue},
        {"GetLevelValue", ScriptGetLevelValue},
        {"SetLevelValue", ScriptSetLevelValue},
        {"SaveExpertResources", ScriptSaveExpertResources},
        {"GetTimeInfo", ScriptGetTimeInfo},
        {"StopTime", ScriptStopTime},
        {"AppendGem", ScriptAppendGem},
    };
    // The functions are made one by one into the dict.
    const tp_obj dict = MakeTpDict(tp, [&](const tp_obj& made) { TpSetFuncs(tp, made, kFunctions); });
    // Placing the dictionary in the builtins makes it reachable by name in this machine only; each
    // machine needs its own call.
    tp_set(tp, tp_get_builtins(tp), tp_make_string("UStats"), dict);
    return dict;
}

tp_obj UserStat::RegisterScriptClass(NVm* vm)
{
    return RegisterScriptClass(vm->GetMachine());
}

}  // namespace Sexy
