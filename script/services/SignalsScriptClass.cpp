#include "script/services/SignalsScriptClass.h"

#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/services/NSignalsSystem.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

namespace {

NSignalsSystem* TakeSignals(tp_machine* tp)
{
    return GetNative<NSignalsSystem>(tp, tp_next_param(tp), kSignalsMagic);
}

AvString TakeSignalName(tp_machine* tp)
{
    return TpToAvString(tp_next_param(tp, TP_STRING));
}

int32_t TakeTime(tp_machine* tp)
{
    return tp_int32(tp_next_param(tp, TP_NUMBER).num);
}

tp_obj SignalsAdd(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    const AvString name = TakeSignalName(tp);
    signals->AddSignal(name, TakeTime(tp));
    return tp_None;
}

tp_obj SignalsCancel(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    signals->RemoveSignal(TakeSignalName(tp));
    return tp_None;
}

tp_obj SignalsRestart(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    const AvString name = TakeSignalName(tp);
    signals->RestartSignal(name, TakeTime(tp));
    return tp_None;
}

tp_obj SignalsGetProgress(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    return tp_number(signals->GetProgress(TakeSignalName(tp)));
}

tp_obj SignalsGetTimeLeft(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    return tp_number(signals->GetTimeLeft(TakeSignalName(tp)));
}

tp_obj SignalsHas(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    return tp_number(signals->HasSignal(TakeSignalName(tp)) ? 1 : 0);
}

tp_obj SignalsSetTimeMul(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    const AvString name = TakeSignalName(tp);
    signals->SetTimeMul(name, static_cast<float>(tp_next_param(tp, TP_NUMBER).num));
    return tp_None;
}

}  // namespace

void RegisterSignalsClass(tp_machine* tp)
{
    const tp_obj cls = tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", &WrapNativeAsCData<kSignalsMagic>);
    TpSetFunc(tp, cls, "Add", SignalsAdd);
    TpSetFunc(tp, cls, "Cancel", SignalsCancel);
    TpSetFunc(tp, cls, "Restart", SignalsRestart);
    TpSetFunc(tp, cls, "GetProgress", SignalsGetProgress);
    TpSetFunc(tp, cls, "GetTimeLeft", SignalsGetTimeLeft);
    TpSetFunc(tp, cls, "Has", SignalsHas);
    TpSetFunc(tp, cls, "SetTimeMul", SignalsSetTimeMul);
    TpRegisterClass(tp, "Signals_class", cls);
}

void RegisterSignalsClass(NVm* vm)
{
    RegisterSignalsClass(vm->GetMachine());
}

}  // namespace Sexy
