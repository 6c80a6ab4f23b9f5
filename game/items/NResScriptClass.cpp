// The script class "NRes_class": scripts read, change and compare the bag of resource amounts held in the
// instance's "cdata" (a counted holder, magic kResMagic). Native code hands a bag to a script with
// CallTPMethodWithPtr(tp, kResMagic, bag, "NRes_class").

#include "game/items/NRes.h"

#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/ScriptMethod.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/vm/Tinypy.h"

#include <cmath>

namespace Sexy {

using namespace tinypy;

namespace {

// Consumes the next script parameter, so the Take functions must be called in the order of the
// script's arguments.
yasper::ptr<NRes> TakeBag(tp_machine* tp)
{
    return GetNativePtrFromScript<NRes>(tp, tp_next_param(tp), kResMagic);
}

std::string TakeName(tp_machine* tp)
{
    return TpStringToStd(tp_next_param(tp, TP_STRING));
}

// A script number truncated toward zero; out of range saturates and NaN gives 0.
int TakeInt(tp_machine* tp)
{
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined. NaN goes first, as it would pass both comparisons unnoticed. 3.9 gives 3, -3.9
    // gives -3 and 1e10 gives INT32_MAX.
    const double value = tp_next_param(tp, TP_NUMBER).num;
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(value);
}

tp_obj Wrap(tp_machine* tp, const yasper::ptr<NRes>& bag)
{
    return CallTPMethodWithPtr(tp, kResMagic, bag, "NRes_class");
}

tp_obj Flag(bool value)
{
    return tp_number(value ? 1 : 0);
}

tp_obj ResHas(tp_machine* tp)
{
    // A statement of its own fixes the order: bag first, then name.
    const yasper::ptr<NRes> bag = TakeBag(tp);
    return Flag(bag->GetValue(TakeName(tp)) >= 1);
}

tp_obj ResGetSingleName(tp_machine* tp)
{
    return StdStringToTp(tp, TakeBag(tp)->GetSingleName());
}

tp_obj ResGetSingleValue(tp_machine* tp)
{
    // Kept in a local because the bag is used twice and a second TakeBag would move on to the next
    // parameter.
    const yasper::ptr<NRes> bag = TakeBag(tp);
    return tp_number(bag->GetValue(bag->GetSingleName()));
}

tp_obj ResEmpty(tp_machine* tp)
{
    // The sum covers raw materials and food kinds as well, unlike "MainResEmpty".
    return Flag(TakeBag(tp)->SumOfValues() == 0);
}

tp_obj ResClone(tp_machine* tp)
{
    return Wrap(tp, TakeBag(tp)->Clone());
}

// The first bag is the stock and the second the price. With 2 food in stock and a price of 5, the
// result holds 3 food. Working on a clone leaves the price bag unchanged.
tp_obj ResGetNotEnoughRes(tp_machine* tp)
{
    const yasper::ptr<NRes> bag = TakeBag(tp);
    const yasper::ptr<NRes> other = TakeBag(tp);
    // IsEnough looks at main resources, so a shortage of raw materials alone returns None.
    if (bag->IsEnough(*other)) return tp_None;
    const yasper::ptr<NRes> missing = other->Clone();
    missing->SubtractWherePositive(*bag);
    return Wrap(tp, missing);
}

}  // namespace

// ScriptMethod lists its readers in script argument order, so "Set" takes the bag, a name and a
// number. The caller still has to register the returned class.
tp_obj NRes::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", &InitWithCData);
    TpSetFunc(tp, cls, "Get", ScriptMethod<TakeBag, &NRes::GetValue, TakeName>);
    TpSetFunc(tp, cls, "Has", ResHas);
    TpSetFunc(tp, cls, "Set", ScriptMethod<TakeBag, &NRes::SetValue, TakeName, TakeInt>);
    TpSetFunc(tp, cls, "GetSingleName", ResGetSingleName);
    TpSetFunc(tp, cls, "GetSingleValue", ResGetSingleValue);
    TpSetFunc(tp, cls, "MultiplyValues", ScriptMethod<TakeBag, &NRes::MultiplyValues, TakeInt>);
    TpSetFunc(tp, cls, "Empty", ResEmpty);
    TpSetFunc(tp, cls, "MainResEmpty", ScriptMethod<TakeBag, &NRes::IsMainEmpty>);
    TpSetFunc(tp, cls, "FixFood", ScriptMethod<TakeBag, &NRes::FixFood>);
    TpSetFunc(tp, cls, "Clone", ResClone);
    TpSetFunc(tp, cls, "GetNotEnoughRes", ResGetNotEnoughRes);
    return cls;
}

tp_obj NRes::RegisterScriptClass(NVm* vm)
{
    return RegisterScriptClass(vm->GetMachine());
}

}  // namespace Sexy
