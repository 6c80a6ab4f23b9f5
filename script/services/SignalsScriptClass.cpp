#include "script/services/SignalsScriptClass.h"

#include "script/services/NSignalsSystem.h"
#include "script/bridge/NVm.h"
#include "script/services/ServiceScriptClass.h"
#include "script/vm/Tinypy.h"

#include <iterator>

namespace Sexy {

using namespace tinypy;

namespace {

AvString TakeName(tp_machine* tp)
{
    const tp_obj name = tp_next_param(tp, TP_STRING);
    return AvString(name.chars, static_cast<size_t>(name.len));
}

std::int32_t TakeTime(tp_machine* tp)
{
    return tp_int32(tp_next_param(tp, TP_NUMBER).num);
}

tp_obj SignalsInit(tp_machine* tp)
{
    return InitServiceCData(tp, kSignalsMagic);
}

tp_obj SignalsAdd(tp_machine* tp)
{
    NSignalsSystem* signals = TakeServiceSelf<NSignalsSystem>(tp, kSignalsMagic);
    const AvString name = TakeName(tp);
    signals->AddSignal(name, TakeTime(tp));
    return tp_None;
}

tp_obj SignalsCancel(tp_machine* tp)
{
    NSignalsSystem* signals = TakeServiceSelf<NSignalsSystem>(tp, kSignalsMagic);
    signals->RemoveSignal(TakeName(tp));
    return tp_None;
}

tp_obj SignalsRestart(tp_machine* tp)
{
    NSignalsSystem* signals = TakeServiceSelf<NSignalsSystem>(tp, kSignalsMagic);
    const AvString name = TakeName(tp);
    signals->RestartSignal(name, TakeTime(tp));
    return tp_None;
}

tp_obj SignalsGetProgress(tp_machine* tp)
{
    NSignalsSystem* signals = TakeServiceSelf<NSignalsSystem>(tp, kSignalsMagic);
    return tp_number(signals->GetProgress(TakeName(tp)));
}

tp_obj SignalsGetTimeLeft(tp_machine* tp)
{
    NSignalsSystem* signals = TakeServiceSelf<NSignalsSystem>(tp, kSignalsMagic);
    return tp_number(signals->GetTimeLeft(TakeName(tp)));
}

tp_obj SignalsHas(tp_machine* tp)
{
    NSignalsSystem* signals = TakeServiceSelf<NSignalsSystem>(tp, kSignalsMagic);
    return tp_number(signals->HasSignal(TakeName(tp)) ? 1 : 0);
}

tp_obj SignalsSetTimeMul(tp_machine* tp)
{
    NSignalsSystem* signals = TakeServiceSelf<NSignalsSystem>(tp, kSignalsMagic);
    const AvString name = TakeName(tp);
    signals->SetTimeMul(name, static_cast<float>(tp_next_param(tp, TP_NUMBER).num));
    return tp_None;
}

constexpr ServiceMethod kMethods[] = {
    {"__init__", SignalsInit},
    {"Add", SignalsAdd},
    {"Cancel", SignalsCancel},
    {"Restart", SignalsRestart},
    {"GetProgress", SignalsGetProgress},
    {"GetTimeLeft", SignalsGetTimeLeft},
    {"Has", SignalsHas},
    {"SetTimeMul", SignalsSetTimeMul},
};

} // namespace

void RegisterSignalsClass(tp_machine* tp)
{
    RegisterServiceClass(tp, "Signals_class", kMethods, static_cast<int>(std::size(kMethods)));
}

void RegisterSignalsClass(NVm* vm)
{
    RegisterSignalsClass(vm->GetMachine());
}

} // namespace Sexy
